// The print preview of an exam's sheets: the zoom box, the fitted views, the
// modes and the status text on the offscreen platform; printing into PDF
// files with a page range and copies (checked with pdftotext), and the print
// date stamped only when a print really ran.

#include "printing/DocumentSettingsDialog.h"
#include "printing/PagePreview.h"
#include "printing/PrintPreview.h"
#include "printing/PrintPreviewForm.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/TavExam.h"
#include "store/TavObj.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"
#include "textedit/PrintContext.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// Text of each page, without -layout. A trailing form feed would leave an empty last item, and it
// is dropped so the count equals the page count.
QStringList PageTexts(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(-1);
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The first word of a page ("Frage7", "Antwort2").
QString FirstWord(const QString& page)
{
    // simplified collapses all whitespace to single blanks. The first blank-separated word then
    // remains: "Frage7 Zeile" gives "Frage7".
    return page.simplified().section(QLatin1Char(' '), 0, 0);
}

// A sheet of numbered paragraphs, each long enough that a few fill a page.
void SetSheet(TTavObj* exam, TTavKey key, const QString& word, int paragraphs)
{
    // Each paragraph is "<word><n> Zeile", for n from 1 up. The first and last words of a sheet
    // can then be found in the PDF text.
    QStringList lines;
    for (int i = 1; i <= paragraphs; ++i)
        lines << word + QString::number(i) + QStringLiteral(" Zeile");
    auto window = RichEditWindow();
    window->Document()->setPlainText(lines.join(QLatin1Char('\n')));
    SaveFullTextFromMemo(*window, exam, key, false);
}

// A date as the print date is stored.
int64_t PackedDate(QDate d)
{
    // Same packing as the stored print date: year × 65536 + month × 256 + day.
    return int64_t(d.year()) * 65536 + d.month() * 256 + d.day();
}

// Records every notification code the file sends. The copies test uses it to check that printing
// sent no tnBusy.
class TNotifications : public ITavFileObserver {
public:
    QList<int> Codes;
    void TavFileNotify(int code, TTavBaseClass*) override { Codes << code; }
};

} // namespace

// Before each slot, init builds a new collection and resets the shared printer that the
// application prints with. The scripted interaction collects messages instead of showing them, and
// cleanup removes the dialog hooks the slots set.
class TestPreview : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    std::unique_ptr<TTavFile> FFile;
    TTavObj* FExam = nullptr;
    std::unique_ptr<QPrinter> FPrinter;
    // Scripted interaction: messages land in Messages, which init clears before each slot.
    TScriptedInteraction FUi;
    std::unique_ptr<TUserInteractionScope> FUiScope;

    // The cast holds because MakeExam creates the file with TTavExam's class info.
    TTavExam* Exam() const { return static_cast<TTavExam*>(FFile.get()); }

    // A collection saved under a name holding "|", its exam with both sheets.
    void MakeExam(int questions, int answers)
    {
        FFile = TTavFile::CreateNew(TTavExam::ClassInfo());
        auto step = FFile->BeginTransaction();
        // NewNumber gives the next free number for 'A'. In a new file the exam is then found again
        // below as number 1.
        FExam = AddChild(FFile->Root, MAKETYPE_NO('A', FFile->Root->NewNumber('A')));
        ObjSetText(FExam, Keys::titl, "Probe");
        if (questions > 0)
            SetSheet(FExam, Keys::frgx, QStringLiteral("Frage"), questions);
        if (answers > 0)
            SetSheet(FExam, Keys::antx, QStringLiteral("Antwort"), answers);
        step->Commit("Anlegen");
        // The file name contains "|" and it appears unchanged in the preview's title, as the
        // status checks show.
        FFile->SaveToFile(FDir.filePath(QStringLiteral("Klasse 7|8.arb")).toStdString(), false);
        FExam = Child(FFile->Root, MAKETYPE_NO('A', 1));
    }

    QString Pdf(const char* name) const { return FDir.filePath(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Points the configuration directory at the temporary directory, so settings written
        // during the run stay there.
        qputenv("XDG_CONFIG_HOME", FDir.filePath(QStringLiteral("config")).toUtf8());
        // Kept in a member so the scripted interaction stays installed for the whole run.
        FUiScope = std::make_unique<TUserInteractionScope>(&FUi);
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        FPrinter->setOutputFormat(QPrinter::PdfFormat);
        FPrinter->setPageSize(QPageSize(QPageSize::A4));
        // Preview and printing lay out and print on this printer, so init can reset it and the
        // printerChange slot can swap it.
        SetApplicationPrinter(FPrinter.get());
    }

    // 150 question and 100 answer paragraphs fill several pages. Copies, range and output file are
    // reset because earlier slots change them. out.pdf is removed so a slot can check that nothing
    // was printed.
    void init()
    {
        MakeExam(150, 100);
        FUi.Messages.clear();
        FPrinter->setCopyCount(1);
        FPrinter->setPrintRange(QPrinter::AllPages);
        FPrinter->setFromTo(0, 0);
        FPrinter->setOutputFileName(Pdf("out.pdf"));
        QFile::remove(Pdf("out.pdf"));
    }

    void cleanup()
    {
        // Hooks capture locals of the slot that set them, and must not outlive it.
        SetPrintDialogHook({});
        SetChoosePrintModeHook({});
    }

    void cleanupTestCase()
    {
        // The application printer is unset before FPrinter is destroyed with the test object.
        SetApplicationPrinter(nullptr);
        FFile.reset();
    }

    void zoomBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("mode");
        // The mode and scale expected after typing the text, and the columns of pages shown side
        // by side.
        QTest::addColumn<int>("scale"); // -1: fitted, not checked
        QTest::addColumn<int>("columns");
        QTest::newRow("number") << "300" << int(TPagePreview::smFixed) << 300 << 1;
        // Scales are clamped to 10–500: "5%" gives 10 and "1000" gives 500.
        QTest::newRow("below ten") << "5%" << int(TPagePreview::smFixed) << 10 << 1;
        QTest::newRow("above five hundred") << "1000" << int(TPagePreview::smFixed) << 500 << 1;
        QTest::newRow("blanks and percent") << " 50 % " << int(TPagePreview::smFixed) << 50 << 1;
        // Text without a number, or empty text, leaves the scale as it was: the 75 set first in
        // zoomBox.
        QTest::newRow("no number") << "groß" << int(TPagePreview::smFixed) << 75 << 1;
        QTest::newRow("empty") << "" << int(TPagePreview::smFixed) << 75 << 1;
        // View names are matched ignoring case and surrounding blanks.
        QTest::newRow("whole page")
            << "  ganze seite  " << int(TPagePreview::smWholePage) << -1 << 1;
        QTest::newRow("page width") << "SEITENBREITE" << int(TPagePreview::smPageWidth) << -1 << 1;
        QTest::newRow("two pages") << "zwei Seiten" << int(TPagePreview::smTwoPages) << -1 << 2;
    }

    void zoomBox()
    {
        QFETCH(QString, typed);
        QFETCH(int, mode);
        QFETCH(int, scale);
        QFETCH(int, columns);
        TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A known scale is set first, so the rows that keep the scale have a value to compare.
        form.ApplyZoomText(QStringLiteral("75"));
        QCOMPARE(form.ZoomBox()->currentText(), QStringLiteral("75%"));
        form.ApplyZoomText(typed);
        TPagePreview* preview = form.Preview();
        QCOMPARE(int(preview->ScaleMode()), mode);
        if (scale >= 0)
            QCOMPARE(preview->Scale(), scale);
        QCOMPARE(preview->Columns(), columns);
        QCOMPARE(preview->Rows(), 1);
        // Whatever was typed, the box ends up showing the scale actually in use, with a percent
        // sign.
        QCOMPARE(form.ZoomBox()->currentText(), QString::number(preview->Scale()) + "%");
    }

    // Each fitted view shows its pages whole at the largest scale that fits,
    // and follows the window's size; a fixed scale stays.
    void fitViews()
    {
        TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
        form.resize(700, 600);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TPagePreview* preview = form.Preview();
        QCOMPARE(preview->ScaleMode(), TPagePreview::smWholePage); // on showing
        QCOMPARE(form.ZoomBox()->currentText(), QString::number(preview->Scale()) + "%");
        QSize view = preview->viewport()->size();
        // Width of an A4 page in pixels at a scale of 1%: 210 mm / 25.4 gives inches, times the
        // dots per inch, divided by 100.
        double pageW = 210 / 25.4 * preview->logicalDpiX() / 100;
        double pageH = 297 / 25.4 * preview->logicalDpiY() / 100;
        // The pages fit when their widths plus a 12-pixel gap at each side and between them stay
        // within the viewport. Two columns need 3 × 12 = 36 pixels of gaps. The height check
        // allows one page plus two gaps of 12.
        auto fits = [&](int scale, int columns, bool height) {
            return columns * pageW * scale + (columns + 1) * 12 <= view.width() &&
                   (!height || pageH * scale + 24 <= view.height());
        };
        struct TCase {
            const char* Text;
            int Columns;
            bool Height;
        };
        for (TCase c : {TCase{"Ganze Seite", 1, true}, TCase{"Seitenbreite", 1, false},
                        TCase{"Zwei Seiten", 2, true}}) {
            form.ApplyZoomText(QString::fromUtf8(c.Text));
            QVERIFY2(fits(preview->Scale(), c.Columns, c.Height), c.Text);
            // At one step more the pages no longer fit, so the scale found is the largest that
            // fits.
            QVERIFY2(!fits(preview->Scale() + 1, c.Columns, c.Height), c.Text);
        }
        int before = preview->Scale();
        form.resize(900, 800);
        // The last view applied is two pages, which is fitted. Resizing is handled through events,
        // so QTRY waits for the scale to grow.
        QTRY_VERIFY(preview->Scale() > before); // two pages follow the window
        form.ApplyZoomText(QStringLiteral("80"));
        form.resize(700, 600);
        QTRY_COMPARE(form.size(), QSize(700, 600));
        // A fixed scale of 80 stays when the window size changes.
        QCOMPARE(preview->Scale(), 80);
    }

    // "Zwei Seiten" from the toolbar leaves the zoom box as it was; "Ganze
    // Seite" from the toolbar refreshes it.
    void toolbarViews()
    {
        TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.ApplyZoomText(QStringLiteral("150"));
        // The toolbar switches columns but keeps the fixed scale in the zoom box. One page, by
        // contrast, refits and updates it.
        form.Action("TwoPagesAction")->trigger();
        QCOMPARE(form.Preview()->Columns(), 2);
        QVERIFY(form.Action("TwoPagesAction")->isChecked());
        QVERIFY(!form.Action("OnePageAction")->isChecked());
        QCOMPARE(form.ZoomBox()->currentText(), QStringLiteral("150%"));
        form.Action("OnePageAction")->trigger();
        QCOMPARE(form.Preview()->Columns(), 1);
        QCOMPARE(form.ZoomBox()->currentText(), QString::number(form.Preview()->Scale()) + "%");
    }

    // The pages of each mode, the answers on pages of their own.
    void modes()
    {
        TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
        int both = form.PageCount();
        // Mode 1 shows questions only. Mode 2 shows answers only, as the title "Nur Antworten"
        // shows.
        form.Action("QuestionsOnlyAction")->trigger();
        QCOMPARE(form.PrintMode(), 1);
        QVERIFY(form.Action("QuestionsOnlyAction")->isChecked());
        int questions = form.PageCount();
        form.Action("AnswersOnlyAction")->trigger();
        int answers = form.PageCount();
        QVERIFY(questions >= 3);
        QVERIFY(answers >= 2);
        // The answers begin on a page of their own, so both sheets together take exactly the sum
        // of their pages.
        QCOMPARE(both, questions + answers);
        QVERIFY(form.Title().find("Nur Antworten") != std::string::npos);
        form.Action("QuestionsAndAnswersAction")->trigger();
        QCOMPARE(form.PageCount(), both);

        // Accepting the dialog without showing it prints to the printer's file, out.pdf.
        SetPrintDialogHook([](QPrintDialog&) { return true; });
        form.Print();
        QStringList pages = PageTexts(Pdf("out.pdf"));
        QCOMPARE(pages.size(), both);
        QCOMPARE(FirstWord(pages[0]), QStringLiteral("Frage1"));
        // Index questions is the first page after the question pages, and it opens with the first
        // answer.
        QCOMPARE(FirstWord(pages[questions]), QStringLiteral("Antwort1"));
        QVERIFY(pages[questions - 1].contains(QStringLiteral("Frage150")));
    }

    void statusText()
    {
        TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QString title = QStringLiteral("Arbeit in Klasse 7|8.arb - Fragen und Antworten");
        QCOMPARE(QString::fromStdString(form.Title()), title);
        int n = form.PageCount();
        QVERIFY(n >= 5);
        QCOMPARE(form.StatusLabel()->text(), title + QStringLiteral(": Seite 1 von %1").arg(n));
        form.ApplyZoomText(QStringLiteral("Zwei Seiten"));
        // With two pages per row, row 1 holds pages 3 and 4.
        form.Preview()->ScrollToRow(1);
        QCOMPARE(form.StatusLabel()->text(), title + QStringLiteral(": Seiten 3-4 von %1").arg(n));
        // the last row at the top: its pages, or the last page alone
        form.Preview()->ScrollToRow((n - 1) / 2);
        QString expected = n % 2 == 0 ? QStringLiteral(": Seiten %1-%2 von %2").arg(n - 1).arg(n)
                                      : QStringLiteral(": Seite %1 von %1").arg(n);
        QCOMPARE(form.StatusLabel()->text(), title + expected);
    }

    // The first sheet shows at once, the solution sheet follows when the
    // window is idle; a rebuild in the meantime shows every page once.
    void answersFollowWhenIdle()
    {
        int questions = 0;
        int both = 0;
        {
            TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
            both = form.PageCount();
            form.SetPrintMode(1);
            questions = form.PageCount();
        }
        auto pages = [](const TPrintPreviewForm& form) {
            // The status ends with the page count ("... von 9"), so its last word gives the pages
            // known so far.
            return form.StatusLabel()->text().section(QLatin1Char(' '), -1).toInt();
        };
        TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
        // Right after construction only the question pages are counted. The answers come from work
        // done when the event loop is idle, which QTRY lets run.
        QCOMPARE(pages(form), questions);
        QTRY_COMPARE(pages(form), both);

        TPrintPreviewForm rebuilt(Exam(), FExam, Keys::frgx, Keys::antx);
        // Switching modes before the idle work ran must still end with each page counted once, not
        // the answers added twice.
        rebuilt.SetPrintMode(2);
        rebuilt.SetPrintMode(0);
        QTRY_COMPARE(pages(rebuilt), both);
        QCOMPARE(rebuilt.PageCount(), both);
    }

    void statusWithoutPages()
    {
        // Key 0 gives no solution sheet, so answers-only has no pages and the status reads "0
        // Seiten".
        TPrintPreviewForm form(Exam(), FExam, Keys::frgx, 0);
        form.SetPrintMode(2);
        QCOMPARE(form.PageCount(), 0);
        QCOMPARE(form.StatusLabel()->text(),
                 QStringLiteral("Arbeit in Klasse 7|8.arb - Nur Antworten: 0 Seiten"));
        // One paragraph per sheet fills one page, and the singular "Seite 1 von 1" is shown.
        MakeExam(1, 1);
        TPrintPreviewForm one(Exam(), FExam, Keys::frgx, 0);
        QCOMPARE(one.StatusLabel()->text(), QStringLiteral("Arbeit in Klasse 7|8.arb - "
                                                           "Fragen und Antworten: Seite 1 von 1"));
    }

    // The print dialog offers all pages; the chosen range is printed as often
    // as asked, the printer keeps its number of copies, and today's date is
    // stamped in one quiet step "Druckdatum".
    void printRangeAndCopies_data()
    {
        QTest::addColumn<bool>("collate");
        QTest::newRow("collated") << true;
        QTest::newRow("not collated") << false;
    }

    void printRangeAndCopies()
    {
        QFETCH(bool, collate);
        TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
        int n = form.PageCount();
        bool offered = false;
        // The dialog must first offer the full range 1..n. It then asks for pages 2–3 in 2 copies.
        SetPrintDialogHook([&](QPrintDialog& dialog) {
            offered = dialog.minPage() == 1 && dialog.maxPage() == n && dialog.fromPage() == 1 &&
                      dialog.toPage() == n;
            dialog.printer()->setPrintRange(QPrinter::PageRange);
            dialog.printer()->setFromTo(2, 3);
            dialog.printer()->setCopyCount(2);
            dialog.printer()->setCollateCopies(collate);
            return true;
        });
        TNotifications notes;
        FFile->AddObserver(&notes);
        QDate before = QDate::currentDate();
        form.Print();
        QDate after = QDate::currentDate();
        FFile->RemoveObserver(&notes);
        QVERIFY(offered);
        QStringList words;
        for (const QString& page : PageTexts(Pdf("out.pdf")))
            words << FirstWord(page);
        // 2 pages × 2 copies gives 4 pages. Collated they come as 2, 3, 2, 3, and uncollated as 2,
        // 2, 3, 3. In both orders the first is page 2 and the last is page 3.
        QCOMPARE(words.size(), 4);
        if (collate)
            QCOMPARE(words[0], words[2]);
        else
            QCOMPARE(words[0], words[1]);
        QVERIFY(words[0] != words[3]);
        // The printer keeps the number of copies chosen in the dialog after printing.
        QCOMPARE(FPrinter->copyCount(), 2);
        // the day it printed on: either day when printing went past midnight
        int64_t stamped = ObjGetInteger(FExam, Keys::ddat, 0);
        QVERIFY2(stamped == PackedDate(before) || stamped == PackedDate(after),
                 qPrintable(QString::number(stamped)));
        QCOMPARE(FFile->Undo->UndoName(0), std::string("Druckdatum"));
        // A quiet step sends no busy notification while the date is stored.
        QVERIFY(!notes.Codes.contains(tnBusy));
        QVERIFY(!form.IsPrinting());
        // Undoing the single step removes the date again.
        FFile->Undo->Undo();
        QVERIFY(!HasChild(FExam, Keys::ddat));
    }

    // Nothing printed, nothing stamped: a cancelled dialog, a read-only
    // document, a printer that cannot be opened, no pages.
    void noPrintNoDate()
    {
        TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
        std::vector<std::string> names;
        // Undo steps before any print attempt. The count must be the same at the end.
        int steps = FFile->Undo->UndoNames(names, 0);
        int asked = 0;
        SetPrintDialogHook([&](QPrintDialog&) {
            ++asked;
            return false;
        });
        // A dialog returning false cancels: nothing is printed.
        form.Print();
        QCOMPARE(asked, 1);

        // Access 1 makes the document read-only. Print aborts before the dialog, so asked stays 1,
        // and shows one message. Access 3 is restored below.
        FFile->Access = 1;
        QVERIFY_THROWS_EXCEPTION(EAbort, form.Print());
        QCOMPARE(asked, 1);
        QCOMPARE(FUi.Messages.size(), size_t(1));
        QCOMPARE(FUi.Messages[0].Text,
                 std::string("Zum Drucken der Arbeit benötigen Sie Schreibzugriff!"));
        FFile->Access = 3;

        SetPrintDialogHook([](QPrintDialog& dialog) {
            dialog.printer()->setCopyCount(3);
            return true;
        });
        // The directory does not exist, so the printer cannot open its file. Print throws
        // ETavError, yet the copies from the dialog stay set and printing has ended.
        FPrinter->setOutputFileName(Pdf("kein/Ordner/out.pdf"));
        QVERIFY_THROWS_EXCEPTION(ETavError, form.Print());
        QCOMPARE(FPrinter->copyCount(), 3);
        QVERIFY(!form.IsPrinting());

        FPrinter->setOutputFileName(Pdf("out.pdf"));
        TPrintPreviewForm noPages(Exam(), FExam, Keys::frgx, 0);
        // Answers-only without a solution sheet has no pages, so Print produces nothing.
        noPages.SetPrintMode(2);
        noPages.Print();

        // None of the attempts wrote the file, stamped a date or added an undo step.
        QVERIFY(!QFile::exists(Pdf("out.pdf")));
        QVERIFY(!HasChild(FExam, Keys::ddat));
        QCOMPARE(FFile->Undo->UndoNames(names, 0), steps);
    }

    // Sheets the exam lacks are generated before the preview shows them.
    void generatesMissingSheets()
    {
        // An exam without a solution sheet gets both texts generated when the form is built, as
        // one undo step.
        MakeExam(3, 0);
        TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
        QVERIFY(HasChild(FExam, Keys::antx));
        QCOMPARE(FFile->Undo->UndoName(0), std::string("Texte der Arbeit erzeugen"));
        MakeExam(3, 3);
        std::vector<std::string> names;
        int steps = FFile->Undo->UndoNames(names, 0);
        // With both sheets present, building the form adds no undo step.
        TPrintPreviewForm complete(Exam(), FExam, Keys::frgx, Keys::antx);
        QCOMPARE(FFile->Undo->UndoNames(names, 0), steps);
    }

    // A changed printer lays the pages out on its paper.
    void printerChange()
    {
        TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
        int a4 = form.PageCount();
        QPrinter a5(QPrinter::HighResolution);
        a5.setOutputFormat(QPrinter::PdfFormat);
        a5.setPageSize(QPageSize(QPageSize::A5));
        SetApplicationPrinter(&a5);
        // PageCount follows the current application printer: the smaller A5 paper gives more
        // pages, and switching back restores the A4 count.
        int small = form.PageCount();
        SetApplicationPrinter(FPrinter.get());
        QVERIFY(small > a4);
        QCOMPARE(form.PageCount(), a4);
    }

    // A confirmed page layout lays the pages out inside the new margins.
    void pageLayoutDialog()
    {
        TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
        int before = form.PageCount();
        bool seen = false;
        // The zero timer fires once the dialog's modal loop processes events. It fills the dialog
        // and accepts it, and trigger returns afterwards.
        QTimer::singleShot(0, &form, [&] {
            auto* dialog =
                qobject_cast<TDocumentSettingsDialog*>(QApplication::activeModalWidget());
            // If no settings dialog is active, seen stays false and the check below reports it.
            if (!dialog)
                return;
            seen = true;
            dialog->TopBorderEdit->setValue(8);
            dialog->BottomBorderEdit->setValue(8);
            dialog->accept();
        });
        // Larger top and bottom borders leave less height per page, so the page count grows, and
        // the layout is stored in slay.
        form.Action("DocumentSetupAction")->trigger();
        QVERIFY(seen);
        QVERIFY(form.PageCount() > before);
        QVERIFY(HasChild(FExam, Keys::slay));
    }

    // The print command without a window: the range dialog chooses the mode.
    void printDocument()
    {
        int questions = 0;
        {
            TPrintPreviewForm form(Exam(), FExam, Keys::frgx, Keys::antx);
            form.SetPrintMode(1);
            questions = form.PageCount();
        }
        int shownMode = -1;
        // The hook records which option the range dialog shows checked (Radio0 at first) and then
        // picks Radio1. The output shows Radio1 prints questions only.
        SetChoosePrintModeHook([&](QDialog& dialog) {
            shownMode = dialog.findChild<QRadioButton*>("Radio0")->isChecked() ? 0 : 1;
            dialog.findChild<QRadioButton*>("Radio1")->setChecked(true);
            return true;
        });
        SetPrintDialogHook([](QPrintDialog&) { return true; });
        PrintExamDocument(Exam(), FExam, nullptr);
        QCOMPARE(shownMode, 0);
        QStringList pages = PageTexts(Pdf("out.pdf"));
        QCOMPARE(pages.size(), questions);
        QVERIFY(!pages.join(QString()).contains(QStringLiteral("Antwort")));
        // The print ran, so the print date was stored.
        QVERIFY(HasChild(FExam, Keys::ddat));

        // Cancelling the range dialog aborts with EAbort.
        SetChoosePrintModeHook([](QDialog&) { return false; });
        QVERIFY_THROWS_EXCEPTION(EAbort, PrintExamDocument(Exam(), FExam, nullptr));
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
