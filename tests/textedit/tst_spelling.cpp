// Spelling with the real German dictionary: live marks in a pane, the
// context menu, the user dictionary across a restart of the program (a
// second process), and the spell-check run over stored question texts with
// its one undo step.

#include "TextToolsTestUtil.h"

#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/TavCatalog.h"
#include "store/TavFile.h"
#include "textedit/SpellCheckDialog.h"
#include "textedit/SpellChecker.h"
#include "textedit/TextTools.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include "support/Stream.h"

namespace {

// Whether the word starting at `start` of the pane's first paragraph wears
// the red wave.
bool Marked(TRichEditControl* pane, int blockNumber, int start)
{
    // Looks in the block layout's own format ranges, which are kept apart from the document's
    // text. A range counts when it covers `start` and uses the wave underline. For example, in
    // "Das Hauss", a range starting at 4 with length 5 covers start 4.
    QTextBlock block = pane->document()->findBlockByNumber(blockNumber);
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.start <= start && start < range.start + range.length &&
            range.format.underlineStyle() == QTextCharFormat::WaveUnderline)
            return true;
    return false;
}

// Any layout format counts, whatever its style, so this returns false only when every block has
// none.
bool AnyMarks(TRichEditControl* pane)
{
    for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next())
        if (!b.layout()->formats().isEmpty())
            return true;
    return false;
}

// Writes the string's UTF-16 code units as raw bytes, two per unit, so "Haus" is 8 bytes. It
// rewinds to 0 so StreamIn reads from the first byte, not from the end left by the write.
void SetPlain(IRichEditWindow& window, const QString& text)
{
    TMemoryStream in;
    in.WriteBuffer(text.utf16(), int64_t(text.size()) * 2);
    in.SetPosition(0);
    window.StreamIn(in, SF_TEXT | SF_UNICODE);
}

// Builds a fresh file with Root, then G1, then topic T1. File is declared before Topic, so
// File->Root already exists when Topic's initializer runs; swapping the two members would break
// that.
struct TCatalog {
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* Topic = AddChild(AddChild(File->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1));

    // One window is reused: the question is streamed in and saved under Keys::frag, then the
    // answer under Keys::antw, both on a new F n child of the topic.
    TTavObj* AddQuestion(int n, const QString& question, const QString& answer)
    {
        TTavObj* node = AddChild(Topic, MAKETYPE_NO('F', n));
        auto window = RichEditWindow();
        SetPlain(*window, question);
        SaveFullTextFromMemo(*window, node, Keys::frag, false);
        SetPlain(*window, answer);
        SaveFullTextFromMemo(*window, node, Keys::antw, false);
        return node;
    }
};

// The tests below show that a "\r" given to AddQuestion comes back here as "\r\n".
QString Stored(TTavObj* node, TTavKey key)
{
    return StoredTextToPlain(node, key);
}

} // namespace

class TestSpelling : public QObject {
    Q_OBJECT

    QTemporaryDir FFolder;

private slots:
    // The user folder is a temporary one, so dictionary additions go there. The German dictionary
    // must be present: without one every word counts as right and no test here could see a mark.
    void initTestCase()
    {
        UseUserFolder(FFolder.path());
        QVERIFY(AppSpellChecker().HasDictionary());
    }

    void WordsOfAText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << "Das Haus ist groß." << QStringList{"Das", "Haus", "ist", "groß"};
        QTest::newRow("hyphen and apostrophe")
            << "E-Mail geht's -x" << QStringList{"E-Mail", "geht's"};
        // "a" is a single letter, and "3D", "B12" and "Zahl7" contain digits, so only "Text"
        // remains.
        QTest::newRow("digits and single letters") << "a 3D B12 Zahl7 Text" << QStringList{"Text"};
        QTest::newRow("object and tab")
            << QString("Bild\tvor") + QChar(0xFFFC) + "Text" << QStringList{"Bild", "vor", "Text"};
    }
    void WordsOfAText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QStringList found;
        // SpellWords gives offsets into the text; mid() rebuilds each word from its Start and
        // Length.
        for (const TSpellWord& w : SpellWords(text))
            found << text.mid(w.Start, w.Length);
        QCOMPARE(found, words);
    }

    // A dictionary in Latin-1 (its SET line says so, or it has none) and one
    // in UTF-8 read the same words; without a dictionary every word is right.
    void DictionaryEncodings_data()
    {
        QTest::addColumn<QByteArray>("set");
        QTest::addColumn<QByteArray>("codec");
        QTest::newRow("Latin-1") << QByteArray("SET ISO8859-1\n") << QByteArray("latin1");
        QTest::newRow("no SET line") << QByteArray() << QByteArray("latin1");
        QTest::newRow("UTF-8") << QByteArray("SET UTF-8\n") << QByteArray("utf8");
    }
    void DictionaryEncodings()
    {
        QFETCH(QByteArray, set);
        QFETCH(QByteArray, codec);
        QTemporaryDir folder;
        const QString base = folder.path() + QStringLiteral("/klein");
        // The first line of the .dic is its entry count, 3 here.
        const QString words = QStringLiteral("3\nGrüße\nStraße\nHaus\n");
        QFile aff(base + ".aff"), dic(base + ".dic");
        QVERIFY(aff.open(QIODevice::WriteOnly) && dic.open(QIODevice::WriteOnly));
        aff.write(set + "TRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZäöüßÄÖÜ\n");
        // The word list's bytes follow the encoding named by the SET line; with no SET line,
        // Latin-1 is used.
        dic.write(codec == "utf8" ? words.toUtf8() : words.toLatin1());
        aff.close();
        dic.close();
        TSpellChecker checker(base, folder.path());
        QVERIFY(checker.HasDictionary());
        QVERIFY(checker.IsCorrect(QStringLiteral("Grüße")));
        QVERIFY(checker.IsCorrect(QStringLiteral("Straße")));
        QVERIFY(!checker.IsCorrect(QStringLiteral("Grüsse")));
        QVERIFY(!checker.IsCorrect(QStringLiteral("Ωmega"))); // beyond Latin-1
        QVERIFY(checker.Suggestions(QStringLiteral("Grüsse")).contains(QStringLiteral("Grüße")));

        // With no dictionary at the given base, every word passes and nothing is suggested.
        TSpellChecker none(folder.path() + QStringLiteral("/fehlt"), folder.path());
        QVERIFY(!none.HasDictionary());
        QVERIFY(none.IsCorrect(QStringLiteral("Hauss")));
        QVERIFY(none.Suggestions(QStringLiteral("Hauss")).isEmpty());
    }

    // Checkers made and dropped (a dictionary in each encoding) leave the
    // program's checker working: it still knows capitalised words.
    void DroppedCheckersLeaveOthersWorking()
    {
        QTemporaryDir folder;
        for (int round = 0; round < 3; ++round)
            for (const char* set : {"SET ISO8859-1\n", "", "SET UTF-8\n"}) {
                const QString base = folder.path() + QStringLiteral("/d%1").arg(round) + set[0];
                QFile aff(base + ".aff"), dic(base + ".dic");
                QVERIFY(aff.open(QIODevice::WriteOnly) && dic.open(QIODevice::WriteOnly));
                aff.write(set);
                dic.write("1\nHaus\n");
                aff.close();
                dic.close();
                // Each checker is destroyed at the end of its iteration, so nine are built and
                // dropped before the program's checker is asked.
                TSpellChecker dropped(base, folder.path());
                QVERIFY(dropped.IsCorrect(QStringLiteral("Haus")));
            }
        QVERIFY(AppSpellChecker().IsCorrect(QStringLiteral("Fenster")));
        // "Der" is capitalised and must still be accepted.
        QVERIFY(AppSpellChecker().IsCorrect(QStringLiteral("Der")));
        QVERIFY(!AppSpellChecker().IsCorrect(QStringLiteral("Fensster")));
    }

    void MisspeltWordIsMarkedLive()
    {
        auto pane = ShownPane();
        SetLiveSpelling(pane.get(), true);
        pane->setPlainText(QStringLiteral("Das Hauss steht neben dem Haus."));
        // QTRY_VERIFY polls, because marking happens after setPlainText returns. Offset 4 is
        // "Hauss".
        QTRY_VERIFY(Marked(pane.get(), 0, 4));
        QVERIFY(!Marked(pane.get(), 0, 0));
        QVERIFY(!Marked(pane.get(), 0, 26)); // "Haus"
        // Typing a correction removes the mark.
        QTextCursor cursor(pane->document());
        // In "Das Hauss", offset 8 is the last "s", so deleting it leaves "Haus".
        cursor.setPosition(8);
        cursor.deleteChar();
        QTRY_VERIFY(!AnyMarks(pane.get()));
        // Marks are layout only: the text and its undo history are untouched.
        QCOMPARE(pane->toPlainText(), QStringLiteral("Das Haus steht neben dem Haus."));
    }

    void ReadOnlyAndSwitchedOffPanesHaveNoMarks()
    {
        auto pane = ShownPane();
        pane->setPlainText(QStringLiteral("Hauss"));
        // Live spelling is switched on while the pane is read-only. processEvents lets any posted
        // marking run before the check that nothing was marked.
        pane->setReadOnly(true);
        SetLiveSpelling(pane.get(), true);
        QCoreApplication::processEvents();
        QVERIFY(!AnyMarks(pane.get()));
        pane->setReadOnly(false);
        SetLiveSpelling(pane.get(), true);
        QTRY_VERIFY(Marked(pane.get(), 0, 0));
        SetLiveSpelling(pane.get(), false);
        QVERIFY(!AnyMarks(pane.get()));
        // Marking neither modifies the text nor adds to its undo history.
        pane->SetModify(false);
        const int undoSteps = pane->document()->availableUndoSteps();
        SetLiveSpelling(pane.get(), true);
        QTRY_VERIFY(Marked(pane.get(), 0, 0));
        QVERIFY(!pane->GetModify());
        QCOMPARE(pane->document()->availableUndoSteps(), undoSteps);
    }

    void ContextMenuOffersSuggestionsAndReplaces()
    {
        auto pane = ShownPane();
        SetLiveSpelling(pane.get(), true);
        pane->setPlainText(QStringLiteral("Ein Hauss"));
        QTRY_VERIFY(Marked(pane.get(), 0, 4));
        QTextCursor at(pane->document());
        // Offset 6 lies inside "Hauss" (offsets 4 to 8); the centre of its cursor rectangle is a
        // point on that word.
        at.setPosition(6);
        QPoint point = pane->cursorRect(at).center();
        QMenu menu;
        // This entry exists beforehand; it must still be last, so the spelling entries go in front
        // of it.
        QAction* own = menu.addAction(QStringLiteral("Kopieren"));
        QVERIFY(AddSpellingActions(&menu, pane.get(), point));
        QStringList texts;
        QAction* haus = nullptr;
        for (QAction* a : menu.actions()) {
            texts << a->text();
            if (a->text() == QStringLiteral("Haus"))
                haus = a;
        }
        QVERIFY2(haus, qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("Hinzufügen zum Wörterbuch")));
        QVERIFY(texts.contains(QStringLiteral("Ignorieren")));
        QCOMPARE(menu.actions().last(), own);
        // Suggestions come first and the first separator has empty text, so its index is the
        // number of suggestions.
        int suggestions = int(texts.indexOf(QString())); // up to the first separator
        QVERIFY(suggestions >= 1 && suggestions <= 8);
        haus->trigger();
        QCOMPARE(pane->toPlainText(), QStringLiteral("Ein Haus"));
        // A single undo restores the word, so the replacement was one undo step.
        pane->undo();
        QCOMPARE(pane->toPlainText(), QStringLiteral("Ein Hauss"));

        // A right word adds nothing.
        at.setPosition(1);
        QMenu plain;
        QVERIFY(!AddSpellingActions(&plain, pane.get(), pane->cursorRect(at).center()));
        QVERIFY(plain.actions().isEmpty());
    }

    void IgnoredWordLosesItsMarks()
    {
        auto pane = ShownPane();
        SetLiveSpelling(pane.get(), true);
        pane->setPlainText(QStringLiteral("Quaxelbrot"));
        QTRY_VERIFY(Marked(pane.get(), 0, 0));
        QMenu menu;
        QVERIFY(AddSpellingActions(&menu, pane.get(), pane->cursorRect().center()));
        for (QAction* a : menu.actions())
            if (a->text() == QStringLiteral("Ignorieren"))
                a->trigger();
        QTRY_VERIFY(!AnyMarks(pane.get()));
    }

    // The word is added through the context menu; a new start of the program
    // (a second process with the same user folder) does not mark it.
    void AddedWordStaysKnownAfterRestart()
    {
        const QString word = QStringLiteral("Schnorpelwurz");
        // The child process starts the program afresh; the result 1 shows the made-up word is
        // unknown before it is added.
        QCOMPARE(RunChild(word), 1); // marked before
        auto pane = ShownPane();
        SetLiveSpelling(pane.get(), true);
        pane->setPlainText(word);
        QTRY_VERIFY(Marked(pane.get(), 0, 0));
        QMenu menu;
        QVERIFY(AddSpellingActions(&menu, pane.get(), pane->cursorRect().center()));
        for (QAction* a : menu.actions())
            if (a->text() == QStringLiteral("Hinzufügen zum Wörterbuch"))
                a->trigger();
        QTRY_VERIFY(!AnyMarks(pane.get()));
        // Adding the word writes the user dictionary file; the second child run must then find no
        // mark.
        QVERIFY(QFile::exists(AppSpellChecker().UserDictionaryFile()));
        QCOMPARE(RunChild(word), 0);
        // A checker reading the same folder knows it too.
        TSpellChecker fresh(GermanDictionaryBase(),
                            QFileInfo(AppSpellChecker().UserDictionaryFile()).path());
        QVERIFY(fresh.IsCorrect(word));
        // The fresh checker still rejects "Hauss", so it is not simply a checker without a
        // dictionary.
        QVERIFY(!fresh.IsCorrect(QStringLiteral("Hauss")));
    }

    void SpellCheckRunIsOneUndoStep()
    {
        TCatalog c;
        TTavObj* q1 = c.AddQuestion(1, QStringLiteral("Das Hauss ist alt.\rNoch ein Hauss."),
                                    QStringLiteral("Ein Baum."));
        TTavObj* q2 = c.AddQuestion(2, QStringLiteral("Der Bauum."),
                                    QStringLiteral("Die Blume und das Hauss."));
        std::vector<std::string> names;
        // The number of undo steps before the run; exactly one more is expected afterwards.
        int steps = c.File->Undo->UndoNames(names, 0);
        QStringList asked;
        TSpellRunResult result =
            RunSpellCheck(c.File.get(), {q1, q2}, AppSpellChecker(), [&](const TSpellQuery& q) {
                asked << q.Word;
                if (q.Word == QStringLiteral("Hauss")) {
                    // QVERIFY returns from the function it is in, so it sits in a void lambda
                    // called at once; the callback itself must return a TSpellAnswer.
                    [&] { QVERIFY(q.Suggestions.contains(QStringLiteral("Haus"))); }();
                    return TSpellAnswer{TSpellAction::ChangeAll, QStringLiteral("Haus")};
                }
                return TSpellAnswer{TSpellAction::Change, QStringLiteral("Baum")};
            });
        QCOMPARE(asked, (QStringList{"Hauss", "Bauum"}));
        QCOMPARE(result.Corrections, 4);
        QVERIFY(!result.Cancelled);
        QCOMPARE(Stored(q1, Keys::frag), QStringLiteral("Das Haus ist alt.\r\nNoch ein Haus."));
        QCOMPARE(Stored(q2, Keys::frag), QStringLiteral("Der Baum."));
        QCOMPARE(Stored(q2, Keys::antw), QStringLiteral("Die Blume und das Haus."));
        QCOMPARE(c.File->Undo->UndoNames(names, 5), steps + 1);
        QCOMPARE(names.front(), std::string("Rechtschreibprüfung"));
        // One undo reverts all four corrections in both questions.
        c.File->Undo->Undo(1);
        QCOMPARE(Stored(q1, Keys::frag), QStringLiteral("Das Hauss ist alt.\r\nNoch ein Hauss."));
        QCOMPARE(Stored(q2, Keys::antw), QStringLiteral("Die Blume und das Hauss."));
    }

    void CancelKeepsEarlierCorrectionsAndNothingOpensNoStep()
    {
        TCatalog c;
        TTavObj* q1 = c.AddQuestion(1, QStringLiteral("Hauss Bauum"), QStringLiteral("Haus"));
        std::vector<std::string> names;
        int before = c.File->Undo->UndoNames(names, 0);
        int calls = 0;
        TSpellRunResult result =
            RunSpellCheck(c.File.get(), {q1}, AppSpellChecker(), [&](const TSpellQuery&) {
                // The first query ("Hauss") is changed and the second ("Bauum") cancels the run.
                // The earlier change is kept, and the run still adds its one step.
                return ++calls == 1 ? TSpellAnswer{TSpellAction::Change, QStringLiteral("Haus")}
                                    : TSpellAnswer{TSpellAction::Cancel, {}};
            });
        QVERIFY(result.Cancelled);
        QCOMPARE(Stored(q1, Keys::frag), QStringLiteral("Haus Bauum"));
        QCOMPARE(c.File->Undo->UndoNames(names, 0), before + 1);

        // Ignoring everything changes nothing and opens no step.
        result = RunSpellCheck(c.File.get(), {q1}, AppSpellChecker(), [](const TSpellQuery&) {
            return TSpellAnswer{TSpellAction::Ignore, {}};
        });
        QCOMPARE(result.Corrections, 0);
        // With only Ignore answers nothing changes, so the step count stays at before + 1.
        QCOMPARE(c.File->Undo->UndoNames(names, 0), before + 1);
    }

    // The dialog itself: the first suggestion is offered, "Ändern" takes it.
    void DialogChangesWithItsButtons()
    {
        TCatalog c;
        TTavObj* q1 = c.AddQuestion(1, QStringLiteral("Ein Hauss."), QString());
        TSpellCheckDialog dialog;
        QStringList shown;
        // Queued before Ask, this only runs once Ask processes events. It records the text
        // prefilled in the replacement field, selects "Haus" and presses the change button.
        auto answer = [&] {
            QListWidget* list = dialog.SuggestionList();
            shown << dialog.ReplacementField()->text();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == QStringLiteral("Haus"))
                    list->setCurrentRow(i);
            dialog.Button(TSpellAction::Change)->click();
        };
        RunSpellCheck(c.File.get(), {q1}, AppSpellChecker(), [&](const TSpellQuery& q) {
            QMetaObject::invokeMethod(&dialog, answer, Qt::QueuedConnection);
            return dialog.Ask(q);
        });
        // One recorded field text means the dialog was asked exactly once.
        QCOMPARE(shown.size(), 1);
        QVERIFY(!shown.front().isEmpty());
        QCOMPARE(Stored(q1, Keys::frag), QStringLiteral("Ein Haus."));
    }

private:
    // 1 when a second process marks `word` in a pane, 0 when not.
    int RunChild(const QString& word)
    {
        // Starts this same test binary in its "--marks" mode. It waits up to two minutes and
        // returns -1 on a timeout or crash.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--marks"), word});
        if (!child.waitForFinished(120000))
            return -1;
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }
};

// A hand-written main instead of QTEST_MAIN, so the same binary can also act as the child process.
// The offscreen platform is used unless one is already set.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--marks") {
        // A program start that shows `word` in a pane with live spelling.
        TRichEditControl pane;
        pane.show();
        SetLiveSpelling(&pane, true);
        pane.setPlainText(QString::fromLocal8Bit(argv[2]));
        // The highlighter has marked the text by the time the posted events ran.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Exit code 0 when the first block carries no layout formats (the word is not marked), 1
        // otherwise.
        return pane.document()->firstBlock().layout()->formats().isEmpty() ? 0 : 1;
    }
    TestSpelling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_spelling.moc"
