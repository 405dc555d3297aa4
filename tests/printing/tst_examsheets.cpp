// The question and solution sheets of an exam from the example collection,
// composed and printed into PDF files, checked through the PDF tools: the
// numbers and texts (pdftotext), the box font (pdffonts) and the markers of
// a multiple-choice question by its answer states; the command line's sheets.

#include "printing/DocumentSettingsDialog.h"
#include "printing/ExamSheetPrint.h"
#include "printing/ExamSheets.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/PageLayout.h"
#include "store/TavExam.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"

#include <QCheckBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {

// Starts the program and waits with no time limit. A start failure or a non-zero exit only logs
// the program, its arguments and its error output as a warning. Standard output is returned either
// way, so the caller's checks judge whatever came out (empty if nothing ran).
QString Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The -layout option keeps each line as placed on the page, so a marker and its choice stay on one
// line. The "-" target sends the text to standard output, where pages are separated by form feeds.
QString PdfText(const QString& pdf)
{
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Plain text goes through an editor document and is saved from it. The stored text therefore has
// the form the editor writes, as the exam generator expects for question and answer fields.
void SetText(TTavObj* node, TTavKey key, const QString& text)
{
    auto window = RichEditWindow();
    window->Document()->setPlainText(text);
    SaveFullTextFromMemo(*window, node, key, false);
}

// The numbers at the start of lines ("1.   ..."), in order.
QList<int> Numbers(const QString& text)
{
    // Example: "1.\tWelche..." yields 1. A line such as "54 Euro" has no dot after its digits and
    // is not counted.
    QList<int> numbers;
    // MultilineOption lets ^ match after every line break, not only at the text's start. At least
    // one tab or blank must follow the dot.
    QRegularExpression re(QStringLiteral("^(\\d+)\\.[\\t ]+"), QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(text); it.hasNext();)
        numbers << it.next().captured(1).toInt();
    return numbers;
}

// Reads the layout that is stored in the exam's slay child, as the settings dialog would load it.
// It is compared with what the dialog reports.
TPageLayout dialogLayout(TTavObj* exam)
{
    TPageLayout layout;
    layout.LoadLayout(Child(exam, Keys::slay));
    return layout;
}

// The stored sheet is turned into plain text. The checks show that line breaks come out as "\r\n"
// and that tabs separate numbers and markers from the text.
QString Sheet(TTavObj* exam, TTavKey key)
{
    return StoredTextToPlain(exam, key);
}

} // namespace

// Every test slot works on the one fixture built by initTestCase in the temporary directory. Each
// slot opens the collection afresh with Open(), so unsaved changes made by one slot are not seen
// by the next.
class TestExamSheets : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // Path of the copied collection file, set in MakeFixture and used by Open() and the
    // command-line runs.
    QString FCollection;

    // The example collection and catalog copied; in the catalog the
    // question of A001's first entry becomes a multiple-choice question
    // (answer states 1, 0, 2; difficulty 3) and that of the second entry is
    // deleted; A001 gets a header and a footer.
    void MakeFixture()
    {
        // Both example files are copied into the temporary directory. Any earlier copy is removed
        // first, because QFile::copy does not overwrite an existing file. Owner read and write are
        // then set so the later saves can write the copies, whatever permissions the sources
        // carried.
        for (const char* name : {"Beispielarbeiten.arb", "Beispielkatalog.kat"}) {
            QString target = FDir.filePath(QString::fromLatin1(name));
            QFile::remove(target);
            QVERIFY(
                QFile::copy(QStringLiteral(QUORVAT_EXAMPLES "/") + QLatin1String(name), target));
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
        FCollection = FDir.filePath(QStringLiteral("Beispielarbeiten.arb"));
        {
            // The catalog lives only in this block. It is saved and released before the collection
            // is opened and changed.
            auto catalog =
                OpenTavDocument(FDir.filePath(QStringLiteral("Beispielkatalog.kat")).toStdString());
            // All catalog edits form one transaction, committed under one name before the save.
            auto step = catalog->BeginTransaction();
            TTavObj* area = Child(catalog->Root, MakeKey("G001"));
            TTavObj* topic = Child(area, MakeKey("T001"));
            TTavObj* mc = Child(topic, MakeKey("F004"));
            SetText(mc, Keys::frag, QStringLiteral("Welche Aussagen stimmen?"));
            SetText(mc, Keys::antw,
                    QStringLiteral("Drei Viertel von 28 sind 21.\nEin Viertel von 28 sind 8.\n"
                                   "Begründe deine Wahl."));
            // One state per line of the answer text, in order. The checks below show 1 gives X on
            // the solution sheet, 0 gives O, and 2 gives a line without a box.
            const uint8_t states[] = {1, 0, 2};
            // The length 3 matches the three lines of the answer text set just above.
            AddChild(mc, Keys::mcls)->SetData(states, 3);
            // This difficulty is what the difficulty test finds as "[3]" on the question sheet.
            AddChild(mc, Keys::grad)->SetByte(3);
            const uint8_t stamp[] = {0x10, 0x27, 0, 0, 0xE8, 0x07, 0, 0};
            // In the fixture this is the only refn child added. The reference test expects exactly
            // one reference line on the solution sheet.
            AddChild(mc, Keys::refn)->SetData(stamp, 8);
            // The exam's second entry still names this deleted question. Its number 2 is then left
            // out of the numbering on both sheets.
            Child(topic, MakeKey("F003"))->Delete();
            step->Commit("Testdaten");
            catalog->SaveToFile(catalog->FileName, false);
        }
        // Header and footer go into the collection's exam A001, in its own transaction, and the
        // collection is saved to disk so every fresh Open sees them.
        auto file = OpenTavDocument(FCollection.toStdString());
        auto step = file->BeginTransaction();
        TTavObj* exam = Child(file->Root, MakeKey("A001"));
        SetText(exam, Keys::kopf, QStringLiteral("Kopfzeile der Klassenarbeit"));
        SetText(exam, Keys::fuss, QStringLiteral("Viel Erfolg! (Fußtext)"));
        step->Commit("Testdaten");
        file->SaveToFile(file->FileName, false);
    }

    std::unique_ptr<TTavFile> Open() { return OpenTavDocument(FCollection.toStdString()); }

    // The layout is written into the exam's slay child within a transaction of its own. The file
    // is not saved, so the change lasts only for the calling slot's document.
    static void SetLayout(TTavObj* exam, const TPageLayout& layout)
    {
        auto step = exam->File->BeginTransaction();
        layout.SaveLayout(exam, Keys::slay);
        step->Commit("Seitenlayout");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        MakeFixture();
        // The box font must be registered for the marker font check and for the PDF to embed the
        // box font.
        QVERIFY(RegisterBoxFont());
    }

    void numberingSkipsTheDeletedQuestionAndMarkersFollowTheStates()
    {
        auto file = Open();
        TTavObj* exam = Child(file->Root, MakeKey("A001"));
        // Generating the texts is one undoable step, named as checked next.
        GenerateExamTexts(exam);
        QCOMPARE(QString::fromStdString(file->Undo->UndoName(0)),
                 QStringLiteral("Texte der Arbeit erzeugen"));
        // frgx holds the question sheet and antx the solution sheet.
        QString questions = Sheet(exam, Keys::frgx), answers = Sheet(exam, Keys::antx);
        // entry 2 names a deleted question: its number stays unused
        QCOMPARE(Numbers(questions), (QList<int>{1, 3, 4, 5, 6}));
        QCOMPARE(Numbers(answers), (QList<int>{1, 3, 4, 5, 6}));
        // The header opens the sheet. The footer is checked after trimming, because trailing line
        // breaks may follow it.
        QVERIFY(questions.startsWith(QStringLiteral("Kopfzeile der Klassenarbeit")));
        QVERIFY(questions.trimmed().endsWith(QStringLiteral("Viel Erfolg! (Fußtext)")));
        QVERIFY(answers.trimmed().endsWith(QStringLiteral("Viel Erfolg! (Fußtext)")));
        // a multiple-choice question shows question and choices on both sheets
        struct TCase {
            QString Sheet;
            QString First, Second;
        } cases[] = {{questions, QStringLiteral("O\t"), QStringLiteral("O\t")},
                     {answers, QStringLiteral("X\t"), QStringLiteral("O\t")}};
        for (const TCase& c : cases) {
            // The multiple-choice question is entry 1, so its question line carries number 1 and a
            // tab on both sheets.
            QVERIFY(c.Sheet.contains(QStringLiteral("1.\tWelche Aussagen stimmen?")));
            QVERIFY(c.Sheet.contains(c.First + QStringLiteral("Drei Viertel von 28 sind 21.")));
            QVERIFY(c.Sheet.contains(c.Second + QStringLiteral("Ein Viertel von 28 sind 8.")));
            // state 2: no box
            QVERIFY(c.Sheet.contains(QStringLiteral("\r\nBegründe deine Wahl.")));
        }
        // a text question: its question on the question sheet only
        QVERIFY(questions.contains(QStringLiteral("3.\tNach einer Preiserhöhung")));
        // For a text question the solution sheet holds the answer under the question's number, and
        // not the question text.
        QVERIFY(!answers.contains(QStringLiteral("Nach einer Preiserhöhung")));
        QVERIFY(answers.contains(QStringLiteral("3.\t54 Euro : 1,08 = 50 Euro.")));
    }

    void boxesIndentsAndFontsOfAChoice()
    {
        auto file = Open();
        TTavObj* exam = Child(file->Root, MakeKey("A001"));
        GenerateExamTexts(exam);
        auto window = RichEditWindow();
        // The solution sheet is loaded back into an editor document so that block and character
        // formats can be inspected.
        LoadFullTextIntoMemo(*window, exam, Keys::antx);
        QTextDocument* document = window->Document();
        // find returns a cursor at the first match. Its block is the paragraph that holds the
        // text.
        QTextBlock first = document->find(QStringLiteral("Welche Aussagen")).block();
        QTextBlock choice = document->find(QStringLiteral("Drei Viertel")).block();
        QTextBlock plain = document->find(QStringLiteral("Begründe")).block();
        QVERIFY(first.isValid() && choice.isValid() && plain.isValid());
        // twips / 15 are the document's units; the defaults: N = L = B = 425
        auto indent = [](const QTextBlock& b) { return qRound(b.blockFormat().leftMargin()); };
        // The first line starts at leftMargin + textIndent. A negative textIndent gives a hanging
        // first line.
        auto firstLine = [](const QTextBlock& b) {
            return qRound(b.blockFormat().leftMargin() + b.blockFormat().textIndent());
        };
        // Question line: the first line sits at 0, and wrapped lines at 425 / 15 ≈ 28.33, rounded
        // to 28. Choice: the first line sits at 28, and wrapped lines at 850 / 15 ≈ 56.67, rounded
        // to 57. The state-2 line has no box and starts at 57.
        QCOMPARE(firstLine(first), 0);
        QCOMPARE(indent(first), qRound(425 / 15.0));
        QCOMPARE(firstLine(choice), qRound(425 / 15.0));
        QCOMPARE(indent(choice), qRound(850 / 15.0));
        QCOMPARE(firstLine(plain), qRound(850 / 15.0));
        QCOMPARE(choice.text().left(2), QStringLiteral("X\t"));
        // Selecting only the first character reads the format of the marker itself, not that of
        // the choice text.
        QTextCursor marker(choice);
        marker.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
        QCOMPARE(marker.charFormat().fontFamilies().toStringList().value(0),
                 QString::fromUtf8(BoxFontFace));
    }

    void difficultyAndReferenceLinesWhenSwitchedOn()
    {
        auto file = Open();
        TTavObj* exam = Child(file->Root, MakeKey("A001"));
        TPageLayout layout;
        // The flags pick the sheet: 2 shows difficulties on the question sheet only, and 1 shows
        // references on the solution sheet only.
        layout.DifficultyFlags = 2; // question sheet only
        layout.ReferenceFlags = 1;  // solution sheet only
        layout.ReferencePrefix = TStoredText::FromBytes("Ref. ");
        layout.ReferenceSuffix = TStoredText::FromBytes("");
        SetLayout(exam, layout);
        GenerateExamTexts(exam);
        QString questions = Sheet(exam, Keys::frgx), answers = Sheet(exam, Keys::antx);
        QVERIFY(questions.contains(QStringLiteral("[3]")));
        // A difficulty stands on a line of its own, between line breaks.
        QVERIFY(questions.contains(QStringLiteral("\r\n[2]\r\n")));
        QVERIFY(!answers.contains(QStringLiteral("[3]")));
        QVERIFY(!questions.contains(QStringLiteral("Ref. ")));
        // Exactly one reference line, for the one question given a refn in the fixture.
        QCOMPARE(answers.count(QStringLiteral("Ref. ")), 1);
    }

    void numberingOff()
    {
        auto file = Open();
        TTavObj* exam = Child(file->Root, MakeKey("A001"));
        TPageLayout layout;
        // A number indent of 0 turns numbering off. No line starts with "n." and the question text
        // follows the line break directly.
        layout.NumberIndent = 0;
        SetLayout(exam, layout);
        GenerateExamTexts(exam);
        QString questions = Sheet(exam, Keys::frgx);
        QVERIFY(Numbers(questions).isEmpty());
        QVERIFY(questions.contains(QStringLiteral("\r\nWelche Aussagen stimmen?")));
    }

    void sheetsToPdf()
    {
        auto file = Open();
        TTavObj* exam = Child(file->Root, MakeKey("A001"));
        GenerateExamTexts(exam);
        QString pdf = FDir.filePath(QStringLiteral("sheets.pdf"));
        // HighResolution with full page puts the origin at the paper's corner. Position on the
        // sheet then comes only from the exam's layout.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setFullPage(true);
        printer.setOutputFileName(pdf);
        // Returns the number of pages printed. Here each sheet fits on one page, so the count is
        // 2.
        int pages = PrintExamSheets(printer, exam, Keys::frgx, Keys::antx,
                                    TExamPrintMode::QuestionsAndAnswers);
        QCOMPARE(pages, 2);
        // pdftotext ends every page with a form feed, so the split may leave an empty last item.
        // That is why the size check allows at least 2.
        QStringList texts = PdfText(pdf).split(QLatin1Char('\f'));
        QVERIFY(texts.size() >= 2);
        QCOMPARE(Numbers(texts[0]), (QList<int>{1, 3, 4, 5, 6}));
        QVERIFY(texts[0].contains(QStringLiteral("Kopfzeile der Klassenarbeit")));
        QVERIFY(texts[0].contains(QStringLiteral("Viel Erfolg! (Fußtext)")));
        // \s+ accepts the tab, or the blanks, that -layout puts between marker and text.
        QVERIFY(texts[0].contains(QRegularExpression(QStringLiteral("O\\s+Drei Viertel"))));
        QVERIFY(texts[1].contains(QRegularExpression(QStringLiteral("X\\s+Drei Viertel"))));
        QVERIFY(texts[1].contains(QRegularExpression(QStringLiteral("O\\s+Ein Viertel"))));
        // pdffonts lists the fonts in the PDF, among them the registered box font.
        QVERIFY(Run(QStringLiteral("pdffonts"), {pdf}).contains(QStringLiteral("Quorvat")));
        // the page range: the solution sheet alone
        QString second = FDir.filePath(QStringLiteral("second.pdf"));
        printer.setOutputFileName(second);
        // The range {2, 2} prints from page 2 to page 2, the solution sheet alone, so one page
        // results.
        QCOMPARE(PrintExamSheets(printer, exam, Keys::frgx, Keys::antx,
                                 TExamPrintMode::QuestionsAndAnswers, {2, 2}),
                 1);
        QVERIFY(PdfText(second).contains(QRegularExpression(QStringLiteral("X\\s+Drei"))));
        QVERIFY(!PdfText(second).contains(QStringLiteral("Welche Aussagen stimmen?\n\n   O")));
    }

    void pageLayoutDialog()
    {
        auto file = Open();
        TTavObj* exam = Child(file->Root, MakeKey("A001"));
        // The dialog loads the exam's layout. With no stored layout it shows the defaults: 2.0 cm
        // left border and 425 twips ≈ 0.75 cm indents.
        TDocumentSettingsDialog dialog(exam);
        QCOMPARE(dialog.LeftBorderEdit->value(), 2.0);
        QVERIFY(dialog.NumberingsCheck->isChecked());
        QCOMPARE(dialog.NumberIndentEdit->value(), 0.75);
        QCOMPARE(dialog.McBoxIndentEdit->value(), 0.75);
        dialog.LeftBorderEdit->setValue(2.5);
        dialog.NumberingsCheck->setChecked(false);
        dialog.SpacingEdit->setValue(0);
        dialog.DifficultyQuestionCheck->setChecked(true);
        dialog.DifficultyPrefixEdit->setText(QStringLiteral("Stufe, ("));
        // Accepting stores the layout in slay as one undo step, named as checked below.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The left border of 2.5 cm is 2.5 × 1440 / 2.54 ≈ 1417 twips, the first number of the
        // stored text.
        QCOMPARE(QString::fromLatin1(Child(exam, Keys::slay)->GetString().Bytes()),
                 QStringLiteral("(1417,1134,1134,1134),0,(0),(425,425),(198,198,18),2,"
                                "(8,Stufe, (),(1,]),0,(1,\u00AB),(1,\u00BB)"));
        QCOMPARE(QString::fromStdString(file->Undo->UndoName(0)),
                 QStringLiteral("Arbeit bearbeiten (Eigenschaften)"));
        // a stored layout shows as it was saved; "Standard" shows the defaults
        TDocumentSettingsDialog again(exam);
        QCOMPARE(again.LeftBorderEdit->value(), 2.5);
        QVERIFY(!again.NumberingsCheck->isChecked());
        QCOMPARE(again.NumberIndentEdit->value(), 0.75);
        QCOMPARE(again.Layout().Format(), TPageLayout(dialogLayout(exam)).Format());
        // ShowLayout only fills the controls. Layout() then reports the defaults without anything
        // being stored.
        again.ShowLayout(TPageLayout());
        QCOMPARE(again.Layout().Format(), TPageLayout().Format());
    }

    void commandLine()
    {
        // Runs the command-line program, waits with no time limit, and returns only its exit code.
        // Output is not read.
        auto run = [&](const QStringList& args) {
            QProcess p;
            p.start(QStringLiteral(QUORVAT_CLI), args);
            p.waitForFinished(-1);
            return p.exitCode();
        };
        QString pdf = FDir.filePath(QStringLiteral("cli.pdf"));
        // With --answers only the solution sheet is printed, so the question text of the text
        // question is absent.
        QCOMPARE(run({QStringLiteral("sheets"), FCollection, QStringLiteral("A001"),
                      QStringLiteral("--pdf"), pdf, QStringLiteral("--answers")}),
                 0);
        QString text = PdfText(pdf);
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("X\\s+Drei Viertel"))));
        QVERIFY(!text.contains(QStringLiteral("Nach einer Preiserhöhung")));
        // the print date only with --stamp-date
        QVERIFY(!HasChild(Child(Open()->Root, MakeKey("A001")), Keys::ddat));
        QDate before = QDate::currentDate();
        QCOMPARE(run({QStringLiteral("sheets"), FCollection, QStringLiteral("A001"),
                      QStringLiteral("--pdf"), pdf, QStringLiteral("--stamp-date")}),
                 0);
        QDate after = QDate::currentDate();
        // the day it printed on: either day when printing went past midnight
        auto packed = [](QDate d) { return int64_t(d.year()) * 65536 + d.month() * 256 + d.day(); };
        int64_t stamped = ObjGetInteger(Child(Open()->Root, MakeKey("A001")), Keys::ddat, 0);
        QVERIFY2(stamped == packed(before) || stamped == packed(after),
                 qPrintable(QString::number(stamped)));
    }
};

QTEST_MAIN(TestExamSheets)
#include "tst_examsheets.moc"
