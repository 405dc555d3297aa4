// The question text editor frame on a copy of the sample catalog: storing
// typed text with its automatic title and undo steps, what a second process
// reads back, multiple-choice boxes through edits and saving, session modes,
// font sizes, lengths with units and the paragraph dialog.

#include "richtext/RichTextStorage.h"
#include "shell/RichEditControl.h"
#include "store/CatalogNodes.h"
#include "store/TavOpen.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"
#include "textedit/Measures.h"
#include "textedit/ParagraphDialog.h"
#include "textedit/TextEditorFrame.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

namespace {

// Walks to the child with index n among the children of `node` that carry the type letter: it
// starts at the first one and steps n times with NextOfKind, so n = 2 gives the third. It returns
// null when there are fewer than n + 1 such children. `node` itself must not be null, because it
// is dereferenced first; Question chains three calls, so a missing area or topic would be
// dereferenced too.
TTavObj* Nth(TTavObj* node, char letter, int n)
{
    TTavObj* c = node->FirstOfLetter(letter);
    while (c && n-- > 0)
        c = c->NextOfKind();
    return c;
}

// Collects the names of at most 1000 undo steps. The tests only compare counts taken before and
// after an action, so the cap has to stay above the number of steps a test creates.
std::vector<std::string> UndoNames(TTavFile* file)
{
    std::vector<std::string> names;
    file->Undo->UndoNames(names, 1000);
    return names;
}

// Runs the command-line tool built at the QUORVAT_CLI path and returns only its standard output.
// Leak detection is switched off for the child process so that a sanitizer leak report at exit
// cannot disturb the run. After 60 s without an end, the marker "<no end>" comes back; it contains
// none of the expected words, so the QVERIFY2 that follows fails and prints it.
QString RunCli(const QStringList& arguments)
{
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(QUORVAT_CLI), arguments);
    if (!cli.waitForFinished(60000))
        return QStringLiteral("<no end>");
    return QString::fromUtf8(cli.readAllStandardOutput());
}

// Replaces the pane's text by `lines` (one paragraph each), typed as keys.
void TypeParagraphs(TRichEditControl* pane, const QStringList& lines)
{
    pane->setFocus();
    // Selecting everything and pressing Delete clears the old text as a real key edit before the
    // new lines are typed.
    pane->selectAll();
    QTest::keyClick(pane, Qt::Key_Delete);
    for (int i = 0; i < lines.size(); ++i) {
        // Return is pressed only between lines, so n lines give exactly n paragraphs and no empty
        // paragraph at the end.
        if (i > 0)
            QTest::keyClick(pane, Qt::Key_Return);
        QTest::keyClicks(pane, lines[i]);
    }
}

// One character per box, in box order, for example "102" for three boxes with states 1, 0 and 2.
QString States(const TMcBoxEntries& boxes)
{
    return boxes.StatesAsText();
}

} // namespace

// Each test gets a fresh copy of the sample catalog and a new, shown frame from init. cleanup
// fails the test if any user message was raised along the way.
class TestTextFrame : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object; init copies the catalog into it again for every test.
    QTemporaryDir FDir;
    QString FPath;
    // Answers user prompts by script; cleanup requires its Messages to be empty, so any unexpected
    // message makes the test fail.
    std::unique_ptr<TScriptedInteraction> FUi;
    std::unique_ptr<TTavFile> FFile;
    std::unique_ptr<TTextEditorFrame> FFrame;

    // The indices are zero-based positions among the G, T and F children, so (0, 0, 2) is the
    // third question of the first topic of the first area.
    TTavObj* Question(int area, int topic, int question)
    {
        return Nth(Nth(Nth(FFile->Root, 'G', area), 'T', topic), 'F', question);
    }
    // One-based numbers, zero-padded to three digits: (0, 0, 2) gives "G001/T001/F003", the node
    // path the command-line tool takes.
    QString PathOf(int area, int topic, int question)
    {
        return QStringLiteral("G%1/T%2/F%3")
            .arg(area + 1, 3, 10, QLatin1Char('0'))
            .arg(topic + 1, 3, 10, QLatin1Char('0'))
            .arg(question + 1, 3, 10, QLatin1Char('0'));
    }
    void Save()
    {
        // Pending edits in the panes go into the node first; without this step the file would be
        // written without them.
        FFrame->StoreText();
        FFile->SaveToFile(FPath.toStdString(), false);
    }

private slots:
    void init()
    {
        FUi = std::make_unique<TScriptedInteraction>();
        // Installed before the catalog opens, so that prompts raised while opening are answered by
        // the script as well.
        SetUserInteraction(FUi.get());
        FPath = FDir.filePath(QStringLiteral("Katalog.kat"));
        // QFile::copy does not overwrite an existing file, so a leftover copy from the previous
        // test is removed first.
        QFile::remove(FPath);
        QVERIFY(QFile::copy(QStringLiteral(QUORVAT_EXAMPLES "/Beispielkatalog.kat"), FPath));
        // The copy may carry the example file's permissions; owner read and write are set so that
        // SaveToFile can write the copy.
        QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner);
        FFile = OpenTavDocument(FPath.toStdString());
        QVERIFY(FFile);
        FFrame = std::make_unique<TTextEditorFrame>();
        FFrame->resize(500, 450);
        FFrame->show();
        // Layout and line wrapping depend on a real window size, and the box clicks and the
        // narrower-pane check rely on them.
        QVERIFY(QTest::qWaitForWindowExposed(FFrame.get()));
    }

    void cleanup()
    {
        // The frame goes before the file whose nodes it may still show.
        FFrame.reset();
        FFile.reset();
        SetUserInteraction(nullptr);
        // The interaction is uninstalled first, then checked: no test may leave an unanswered
        // message behind.
        QVERIFY(FUi->Messages.empty());
    }

    void storesTypedTextWithTitleInTwoSteps()
    {
        TTavObj* question = Question(0, 0, 0);
        {
            // The title is removed in a step of its own, so the question starts without one and
            // the frame has to make it.
            auto step = FFile->BeginTransaction();
            Child(question, Keys::titl)->Delete();
            step->Commit("Vorbereitung");
        }
        // Bit 2 of revs starts clear here and has to be set after storing.
        QVERIFY(!(ObjGetInteger(question, Keys::revs, 0) & 2));
        FFrame->ShowObject(question);
        QCOMPARE(FFrame->Node(), question);
        // Leading, trailing and doubled spaces are there on purpose. The title trims them and
        // joins the two paragraphs with one space, giving "Wie viel ist drei mal vier?", while the
        // stored text keeps "drei  mal vier?" as typed.
        TypeParagraphs(FFrame->QuestionText(),
                       {QStringLiteral("  Wie viel ist"), QStringLiteral("drei  mal vier?  ")});
        QVERIFY(FFrame->QuestionText()->GetModify());
        size_t before = UndoNames(FFile.get()).size();
        // Moving to another question stores the modified text; this adds two undo steps, one for
        // the text and one for the automatic title.
        FFrame->ShowObject(Question(0, 0, 1));
        std::vector<std::string> names = UndoNames(FFile.get());
        QCOMPARE(names.size(), before + 2);
        QVERIFY(std::find(names.begin(), names.end(), "Automatische Beschreibung") != names.end());
        QVERIFY(std::find(names.begin(), names.end(), "Text bearbeiten") != names.end());
        QCOMPARE(ObjGetText(question, Keys::titl), std::string("Wie viel ist drei mal vier?"));
        QVERIFY(ObjGetInteger(question, Keys::revs, 0) & 2);

        // Nothing modified: no step, revs untouched.
        FFrame->ShowObject(question);
        FFrame->StoreText();
        FFrame->ShowObject(nullptr);
        QCOMPARE(UndoNames(FFile.get()).size(), before + 2);

        // A question with a title keeps it.
        TTavObj* titled = Question(0, 0, 1);
        FFrame->ShowObject(titled);
        TypeParagraphs(FFrame->QuestionText(), {QStringLiteral("Neu")});
        FFrame->ShowObject(nullptr);
        // The new text "Neu" leaves the title that was already there unchanged.
        QCOMPARE(ObjGetText(titled, Keys::titl), std::string("Brüche addieren"));

        FFile->SaveToFile(FPath.toStdString(), false);
        // A separate process reads the saved file, which proves that the text reached disk rather
        // than only memory.
        QString text = RunCli({QStringLiteral("text"), FPath, PathOf(0, 0, 0) + "/frag"});
        QVERIFY2(text.contains(QStringLiteral("Wie viel ist")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("drei  mal vier?")), qPrintable(text));
    }

    void titleThatTheCodePageCannotHold()
    {
        // The text is stored even though no title can be made of it.
        TTavObj* question = Question(0, 0, 0);
        {
            auto step = FFile->BeginTransaction();
            Child(question, Keys::titl)->Delete();
            step->Commit("Vorbereitung");
        }
        FFrame->ShowObject(question);
        FFrame->QuestionText()->selectAll();
        // The arrow character cannot be held by the code page, so no title can be made from this
        // text.
        FFrame->QuestionText()->insertPlainText(QStringLiteral("x \u2192 y"));
        size_t before = UndoNames(FFile.get()).size();
        FFrame->ShowObject(nullptr);
        QVERIFY(!Child(question, Keys::titl));
        QVERIFY(StoredTextToPlain(question, Keys::frag).contains(QStringLiteral("x \u2192 y")));
        // Only the text step is added, not the title step of the case above.
        QCOMPARE(UndoNames(FFile.get()).size(), before + 1);
    }

    void undoReloadsThePanes()
    {
        TTavObj* question = Question(0, 0, 0);
        FFrame->ShowObject(question);
        // A loaded text is unmodified and has nothing to undo in its pane.
        QVERIFY(!FFrame->QuestionText()->GetModify());
        QVERIFY(!FFrame->QuestionText()->document()->isUndoAvailable());
        QString before = FFrame->QuestionText()->toPlainText();
        TypeParagraphs(FFrame->QuestionText(), {QStringLiteral("Neuer Text")});
        // Storing clears the pane's modify flag but leaves the typed text in the pane.
        FFrame->StoreText();
        QCOMPARE(FFrame->QuestionText()->toPlainText(), QStringLiteral("Neuer Text"));
        QVERIFY(!FFrame->QuestionText()->GetModify());
        // Undoing the file's last step puts the earlier text back into the pane, so the frame has
        // to follow undo on the file.
        FFile->Undo->Undo(1);
        QCOMPARE(FFrame->QuestionText()->toPlainText(), before);
        FFrame->ShowObject(nullptr);
    }

    void characterCommandsByKey()
    {
        FFrame->ShowObject(Question(0, 0, 0));
        TRichEditControl* pane = FFrame->QuestionText();
        TypeParagraphs(pane, {QStringLiteral("fett und tief")});
        pane->selectAll();
        struct Case {
            Qt::Key Key;
            std::function<bool(const QTextCharFormat&)> Has;
        } cases[] = {
            {Qt::Key_F, [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; }},
            {Qt::Key_K, [](const QTextCharFormat& f) { return f.fontItalic(); }},
            {Qt::Key_U, [](const QTextCharFormat& f) { return f.fontUnderline(); }},
            {Qt::Key_D, [](const QTextCharFormat& f) { return f.fontStrikeOut(); }},
        };
        // Ctrl+Shift with F, K, U or D sets bold, italic, underline or strike-out on the
        // selection, and the same keys again clear it.
        for (const Case& c : cases) {
            QTest::keyClick(pane, c.Key, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(c.Has(pane->textCursor().charFormat()));
            // The action states are refreshed from the selection before the second press, which
            // must turn the format off again.
            FFrame->UpdateActions();
            QTest::keyClick(pane, c.Key, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(!c.Has(pane->textCursor().charFormat()));
        }
        FFrame->Actions().Subscript->trigger();
        QCOMPARE(pane->textCursor().charFormat().verticalAlignment(),
                 QTextCharFormat::AlignSubScript);
        // Superscript replaces subscript, and a second Superscript returns the text to normal
        // alignment.
        FFrame->Actions().Superscript->trigger();
        QCOMPARE(pane->textCursor().charFormat().verticalAlignment(),
                 QTextCharFormat::AlignSuperScript);
        FFrame->Actions().Superscript->trigger();
        QCOMPARE(pane->textCursor().charFormat().verticalAlignment(), QTextCharFormat::AlignNormal);
        FFrame->Actions().AlignRight->trigger();
        // After the refresh, only the chosen alignment action is checked.
        FFrame->UpdateActions();
        QVERIFY(FFrame->Actions().AlignRight->isChecked());
        QVERIFY(!FFrame->Actions().AlignLeft->isChecked());
        FFrame->ShowObject(nullptr);
    }

    void picturesAndFiles()
    {
        TTavObj* question = Question(0, 0, 0);
        FFrame->ShowObject(question);
        TRichEditControl* pane = FFrame->QuestionText();
        pane->setFocus();
        // Some window systems refuse focus to a test window; the frame's FormatPane being this
        // pane is accepted in its place.
        QVERIFY(pane->hasFocus() || FFrame->FormatPane() == pane);
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QString picture = FDir.filePath(QStringLiteral("bild.png"));
        QVERIFY(image.save(picture));
        pane->moveCursor(QTextCursor::End);
        FFrame->InsertPictureFile(picture);
        QCOMPARE(pane->GetObjectCount(), 1);
        // A missing picture file raises ETavError rather than inserting anything.
        QVERIFY_THROWS_EXCEPTION(ETavError,
                                 FFrame->InsertPictureFile(FDir.filePath(QStringLiteral("x.png"))));

        // The selection saved as RTF and as plain text, and inserted again.
        pane->selectAll();
        QString rtf = FDir.filePath(QStringLiteral("auswahl.rtf"));
        QString txt = FDir.filePath(QStringLiteral("auswahl.txt"));
        // The same selection is written twice, once to the .rtf path and once to the .txt path.
        FFrame->SaveSelectionToFile(rtf);
        FFrame->SaveSelectionToFile(txt);
        QFile plain(txt);
        QVERIFY(plain.open(QIODevice::ReadOnly));
        // The plain file is compared as raw bytes, with a single byte for the umlaut, so it is not
        // written as UTF-8.
        QVERIFY(plain.readAll().startsWith("K\xfcrze den Bruch"));
        pane->moveCursor(QTextCursor::End);
        // The RTF file holds the picture, so inserting it at the end brings the object count from
        // 1 to 2.
        FFrame->InsertTextFile(rtf);
        QCOMPARE(pane->GetObjectCount(), 2);
        FFrame->ShowObject(nullptr);
        // When the text is stored, each of the two objects gets its own child, f001 and f002.
        QVERIFY(Child(question, MakeKey("f001")));
        QVERIFY(Child(question, MakeKey("f002")));
    }

    void multipleChoiceBoxesFollowEditsAndAreSaved()
    {
        TTavObj* question = Question(0, 0, 2);
        FFrame->ShowObject(question);
        TRichEditControl* answer = FFrame->AnswerText();
        TypeParagraphs(answer,
                       {QStringLiteral("Eins"), QStringLiteral("Zwei"), QStringLiteral("Drei")});
        TMcBox* boxes = FFrame->McBox();
        // Typed paragraphs alone create no boxes; Ctrl+M adds one per paragraph, all in state 0,
        // and marks the boxes as modified.
        QCOMPARE(boxes->Count(), 0);
        QTest::keyClick(answer, Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(boxes->Count(), 3);
        QCOMPARE(States(*boxes), QStringLiteral("000"));
        QVERIFY(boxes->Modified());

        // Clicking the boxes cycles 0 -> 1 -> 2 -> 0.
        QWidget* bar = boxes->Bar();
        // Clicks near the right edge of the bar, 5 pixels below the top of the entry's box.
        auto click = [&](int index, int times) {
            for (int i = 0; i < times; ++i)
                QTest::mouseClick(bar, Qt::LeftButton, {},
                                  QPoint(bar->width() - 5, boxes->GetEntry(index).Top + 5));
        };
        click(0, 1);
        click(2, 2);
        // Box 0 clicked once goes from 0 to 1, box 2 clicked twice goes from 0 to 2, box 1 stays
        // 0: "102".
        QCOMPARE(States(*boxes), QStringLiteral("102"));

        Save();
        QString dump = RunCli({QStringLiteral("dump"), FPath});
        // The mcls child holds one byte per box, in the same order as the states.
        QVERIFY2(dump.contains(QStringLiteral("mcls size=3 : 01 00 02")), qPrintable(dump));

        // A narrower pane breaks the first answer into more lines: the boxes
        // below move down with their paragraphs.
        TypeParagraphs(answer, {QStringLiteral("Eins ").repeated(40), QStringLiteral("Zwei"),
                                QStringLiteral("Drei")});
        // The boxes follow the text after a delay, so the count is polled until it settles.
        QTRY_COMPARE(boxes->Count(), 3);
        int top = boxes->GetEntry(1).Top;
        FFrame->resize(250, FFrame->height());
        // At 250 pixels the first paragraph takes more lines, so the second box must move down
        // with its paragraph.
        QTRY_VERIFY(boxes->GetEntry(1).Top > top);
        FFrame->resize(500, FFrame->height());
        FFrame->ShowObject(nullptr);

        // Back to a text question: the child goes.
        FFrame->ShowObject(question);
        // Showing the question again reads the states back from the stored node.
        QCOMPARE(States(*boxes), QStringLiteral("102"));
        FFrame->Actions().MultipleChoice->trigger();
        QCOMPARE(boxes->Count(), 0);
        FFrame->StoreText();
        // With multiple choice turned off and the text stored, the mcls child is deleted.
        QVERIFY(!Child(question, Keys::mcls));
    }

    void paragraphHeightRule()
    {
        TTavObj* question = Question(0, 0, 3);
        FFrame->ShowObject(question);
        TRichEditControl* answer = FFrame->AnswerText();
        TypeParagraphs(answer,
                       {QStringLiteral("Groß"), QStringLiteral("klein"), QStringLiteral("Groß")});
        // The middle paragraph in 5 pt is less than 14 pixels high.
        QTextCursor c(answer->document()->findBlockByNumber(1));
        c.select(QTextCursor::BlockUnderCursor);
        QTextCharFormat small;
        small.setFontPointSize(5);
        c.mergeCharFormat(small);
        QTextBlockFormat tight;
        tight.setLineHeight(100, QTextBlockFormat::SingleHeight);
        QTextCursor(answer->document()->findBlockByNumber(1)).mergeBlockFormat(tight);
        FFrame->ToggleMultipleChoice();
        // After toggling, only the short middle paragraph gets state 2; both "Groß" paragraphs get
        // 0.
        QCOMPARE(States(*FFrame->McBox()), QStringLiteral("020"));
    }

    void resyncKeepsStatesWithTheirParagraphs_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expected");
        // States 1, 0, 1, 0 on "Anna", "Bert", "Carl", "Dora".
        QTest::newRow("break deleted between 1 and 2") << "backspace" << 1 << 0 << "110";
        QTest::newRow("break typed inside a paragraph") << "return" << 1 << 2 << "10010";
        QTest::newRow("break typed at the start of a paragraph") << "return" << 2 << 0 << "10110";
        QTest::newRow("break typed at the start of the text") << "return" << 0 << 0 << "11010";
        QTest::newRow("break typed at the end of the text") << "return" << 3 << 4 << "10100";
    }

    void resyncKeepsStatesWithTheirParagraphs()
    {
        QFETCH(QString, action);
        QFETCH(int, block);
        QFETCH(int, offset);
        QFETCH(QString, expected);
        FFrame->ShowObject(Question(0, 0, 4));
        TRichEditControl* answer = FFrame->AnswerText();
        TypeParagraphs(answer, {QStringLiteral("Anna"), QStringLiteral("Bert"),
                                QStringLiteral("Carl"), QStringLiteral("Dora")});
        TMcBox* boxes = FFrame->McBox();
        FFrame->ToggleMultipleChoice();
        // The states are set directly to 1, 0, 1, 0 for the four paragraphs.
        boxes->ApplyStatesText(QStringLiteral("1010"));
        QTextCursor c(answer->document()->findBlockByNumber(block));
        // The offset counts from the start of the chosen block, so block 1 with offset 2 puts the
        // caret between "Be" and "rt".
        c.setPosition(c.position() + offset);
        answer->setTextCursor(c);
        QTest::keyClick(answer, action == "return" ? Qt::Key_Return : Qt::Key_Backspace);
        // The boxes resync after the key press, so the count is polled.
        QTRY_COMPARE(boxes->Count(), expected.size());
        QCOMPARE(States(*boxes), expected);
        QVERIFY(boxes->Modified());
    }

    void sessionModes()
    {
        TTavObj* text = Question(0, 0, 0);
        TTavObj* choice = Question(0, 0, 1);
        {
            auto step = FFile->BeginTransaction();
            // The choice question gets an mcls child with a single box in state 1.
            const uint8_t states[] = {1};
            AddChild(choice, Keys::mcls)->SetData(states, 1);
            step->Commit("Vorbereitung");
        }
        FFrame->SetReadOnly(true);
        FFrame->SetSessionMode(1);
        FFrame->ShowObject(text);
        // In session mode 1, the text question shows an empty answer pane that cannot be edited.
        QVERIFY(FFrame->AnswerText()->toPlainText().isEmpty());
        QVERIFY(FFrame->AnswerText()->isReadOnly());
        FFrame->ShowObject(choice);
        QString answer = FFrame->AnswerText()->toPlainText();
        QVERIFY(!answer.isEmpty());
        TMcBox* boxes = FFrame->McBox();
        QVERIFY(boxes->Count() > 0);
        // The boxes stay clickable in mode 1 even though the frame is read-only.
        QVERIFY(!boxes->ReadOnly());
        QVERIFY(boxes->ToggleAnswer(0));
        QCOMPARE(boxes->ShownValue(0), 0 + 1);
        // Mode 2 leaves the answer text as it was and shows the value 1 for the first box.
        FFrame->SetSessionMode(2);
        QCOMPARE(FFrame->AnswerText()->toPlainText(), answer);
        QCOMPARE(boxes->ShownValue(0), 1); // right and ticked
        FFrame->ShowObject(nullptr);
    }

    void fontSizeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("twips");
        // The result is in twips (20 per point), rounded to the nearest half point, with halves
        // going up. 10,3 goes to 10.5, which is 210; 10,8 goes to 11, which is 220; 10,25 goes to
        // 10.5; 10,75 goes to 11. A comma or a point may separate the decimals, and surrounding
        // spaces are ignored.
        QTest::newRow("10,3") << "10,3" << true << 210;
        QTest::newRow("10,2") << "10,2" << true << 200;
        QTest::newRow("10,8") << "10,8" << true << 220;
        QTest::newRow("10,25") << "10,25" << true << 210;
        QTest::newRow("10,7") << "10,7" << true << 210;
        QTest::newRow("10,75") << "10,75" << true << 220;
        QTest::newRow("12") << " 12 " << true << 240;
        QTest::newRow("9.5") << "9.5" << true << 190;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("letters after the separator") << "10,x" << false << 0;
    }

    void fontSizeTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, twips);
        int32_t height = 0;
        // The height is only compared when parsing succeeds.
        QCOMPARE(ParseFontSize(text, height), ok);
        if (ok)
            QCOMPARE(height, twips);
    }

    void fontSizeThroughTheFrame()
    {
        FFrame->ShowObject(Question(0, 0, 0));
        FFrame->QuestionText()->setFocus();
        FFrame->QuestionText()->selectAll();
        QString shown;
        QVERIFY(FFrame->SetFontSize(QStringLiteral("10,3"), shown));
        // The shown text uses the locale's decimal point, and GetFontSize counts half points: 10.5
        // pt gives 21.
        QCOMPARE(shown, QStringLiteral("10") + QLocale().decimalPoint() + QStringLiteral("5"));
        QCOMPARE(FFrame->GetFontSize(), 21);
        // A size that cannot be parsed is refused and leaves the shown text as it was.
        QVERIFY(!FFrame->SetFontSize(QStringLiteral("groß"), shown));
        QCOMPARE(shown, QStringLiteral("10") + QLocale().decimalPoint() + QStringLiteral("5"));
        // FontSizeText also takes half points: 24 gives "12", and 0 gives an empty text.
        QCOMPARE(FontSizeText(0), QString());
        QCOMPARE(FontSizeText(24), QStringLiteral("12"));
        FFrame->ShowObject(nullptr);
    }

    void measures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<int>("twips");
        QTest::addColumn<QString>("error");
        // 1 in is 1440 twips and 1 cm is 1440 / 2.54, about 566.93 twips, so 2 cm gives 1134 and
        // 2,5 cm gives 1417. The number is first rounded to the two decimals: 1,005 in becomes
        // 1.01 in, which is 1454.4 twips and gives 1454, not 1447. 1 pt is 20 twips and 1 pi is 12
        // pt, so 2 pi gives 480. Units are matched without regard to case, as " 1.25 IN " shows.
        QTest::newRow("cm") << "2 cm" << false << 1134 << "";
        QTest::newRow("comma") << "2,5cm" << false << 1417 << "";
        QTest::newRow("point") << " 1.25 IN " << false << 1800 << "";
        QTest::newRow("third digit rounds") << "1,005 in" << false << 1454 << "";
        QTest::newRow("mm") << "10 mm" << false << 567 << "";
        QTest::newRow("pt") << "12 pt" << false << 240 << "";
        QTest::newRow("pi") << "2 pi" << false << 480 << "";
        QTest::newRow("negative allowed") << "-1 in" << true << -1440 << "";
        QTest::newRow("negative refused") << "-1 in" << false << 0 << "Keine negative Zahl erlaubt";
        QTest::newRow("too large") << "1000000 pt" << false << 0 << "Wert zu groß";
        QTest::newRow("no number") << "cm" << false << 0 << "Keine gültige Zahl";
        QTest::newRow("no unit") << "5" << false << 0 << "Unbekannte Maßeinheit";
        QTest::newRow("unknown unit") << "5 km" << false << 0 << "Unbekannte Maßeinheit";
        QTest::newRow("trailing") << "5 cm x" << false << 0
                                  << "Ungültige Zeichen nach der Maßeinheit";
    }

    void measures()
    {
        QFETCH(QString, text);
        QFETCH(bool, negative);
        QFETCH(int, twips);
        QFETCH(QString, error);
        // The second argument is the number of decimals; the third allows negative values.
        TMeasures m(0, 2, negative);
        // Parse succeeds exactly when no error text is expected, and Value is only compared on
        // success.
        QCOMPARE(m.Parse(text), error.isEmpty());
        QCOMPARE(m.ErrorText, error);
        if (error.isEmpty())
            QCOMPARE(m.Value, twips);
    }

    void measureFormats()
    {
        struct Case {
            int Twips;
            TMeasures::TUnit Unit;
            int Decimals;
            const char* Expected;
        } cases[] = {
            {1134, TMeasures::uCm, 2, "2 cm"},    {1417, TMeasures::uCm, 2, "2,5 cm"},
            {1440, TMeasures::uCm, 2, "2,54 cm"}, {1440, TMeasures::uCm, 1, "2,5 cm"},
            {1440, TMeasures::uCm, 0, "3 cm"},    {1440, TMeasures::uInch, 2, "1 in"},
            {-100, TMeasures::uPt, 2, "0 pt"},    {567, TMeasures::uMm, 2, "10 mm"},
            {250, TMeasures::uPt, 2, "12,5 pt"},  {1134, TMeasures::uCm, 1, "2 cm"},
        };
        // Format rounds to the given decimals and drops zeros that follow. 1440 twips is 2.54 cm;
        // with one decimal it is "2,5 cm", with none "3 cm". 1134 twips with one decimal is 2.0,
        // shown as "2 cm". Without negatives allowed, -100 is shown as "0 pt".
        for (const Case& c : cases) {
            TMeasures m(0, c.Decimals);
            QCOMPARE(m.Format(c.Twips, c.Unit), QString::fromUtf8(c.Expected));
        }
        TMeasures negative(0, 2, true);
        QCOMPARE(negative.Format(-1417, TMeasures::uCm), QStringLiteral("-2,5 cm"));
    }

    void paragraphDialog()
    {
        TFormatParagraphDialog dialog;
        // A first line 1 cm further in than the others at 1 cm.
        TParaFormat f;
        f.Mask = PFM_STARTINDENT | PFM_OFFSET | PFM_ALIGNMENT;
        f.StartIndent = 1134;
        f.Offset = -567;
        dialog.LoadFrom(f);
        QCOMPARE(dialog.FirstIndentKindCombo->currentText(), QStringLiteral("Erste Zeile"));
        QCOMPARE(dialog.LeftIndentEdit->value(), 1.0);
        QCOMPARE(dialog.FirstIndentAmountEdit->value(), 1.0);
        dialog.AlignmentCombo->setCurrentText(QStringLiteral("Zentriert"));
        TParaFormat result = dialog.Result();
        QVERIFY(result.Mask & PFM_ALIGNMENT);
        QCOMPARE(result.Alignment, uint16_t(PFA_CENTER));
        QCOMPARE(result.StartIndent, 1134);
        QCOMPARE(result.Offset, -567);
        // Fields the dialog did not receive stay out of the result's mask.
        QVERIFY(!(result.Mask & PFM_SPACEBEFORE));
        QVERIFY(!(result.Mask & PFM_TABSTOPS));

        // Applied to a pane, the paragraph is centred.
        FFrame->ShowObject(Question(0, 0, 0));
        FFrame->QuestionText()->setFocus();
        FFrame->QuestionText()->SetParaFormat(result);
        // Only the horizontal bits are compared, so vertical alignment flags cannot disturb the
        // check.
        QCOMPARE(FFrame->QuestionText()->textCursor().blockFormat().alignment() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        FFrame->ShowObject(nullptr);

        // Tab stops: set, replace within 4 twips, delete.
        dialog.TabsEdit->setText(QStringLiteral("2 cm"));
        dialog.SetTab();
        dialog.TabsEdit->setText(QStringLiteral("1 cm"));
        dialog.SetTab();
        // Tab stops are kept in ascending order, whatever the order they were set in.
        QCOMPARE(dialog.Tabs(), (std::vector<int32_t>{567, 1134}));
        dialog.TabsEdit->setText(QStringLiteral("1 cm"));
        dialog.DeleteTab();
        QCOMPARE(dialog.Tabs(), (std::vector<int32_t>{1134}));
        QCOMPARE(dialog.TabsToDeleteLabel->text(), QStringLiteral("Zu löschende Tabstopps: 1 cm"));
        // After a deletion the result carries tab stops in its mask.
        QVERIFY(dialog.Result().Mask & PFM_TABSTOPS);
    }
};

QTEST_MAIN(TestTextFrame)
#include "tst_textframe.moc"
