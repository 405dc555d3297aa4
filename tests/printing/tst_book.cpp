// A catalog printed as a book into PDF files, checked through the PDF tools:
// the text of every page (pdftotext), the pictures (pdfimages) and rendered
// pixels of the multiple-choice boxes (pdftoppm). Also the book dialog's
// settings and the command line's book.

#include "printing/PrintAsBook.h"
#include "printing/PrintCatalogDialog.h"
#include "richedit/RichEditObject.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/CatalogNodes.h"
#include "store/TavCatalog.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"
#include "support/Errors.h"

#include <QDoubleSpinBox>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

// Runs a program to the end with no timeout and returns its standard output as UTF-8. A failed
// start or a nonzero exit only logs the program, its arguments and its error output as a warning,
// so the caller still gets whatever was written and its own checks then fail.
QString Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of every page, laid out.
QStringList PageTexts(const QString& pdf)
{
    // The "-" argument makes pdftotext write to standard output. It ends each page with a form
    // feed, so splitting on '\f' yields one string per page.
    QStringList pages =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    // The form feed after the last page leaves one blank piece at the end, which is dropped here
    // so that the list's size is the page count.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The rows of pdfimages -list: page and x-ppi of every picture.
QList<QPair<int, int>> Images(const QString& pdf)
{
    QList<QPair<int, int>> images;
    // The list is read from pdfimages' standard output, one picture per line.
    const QStringList lines =
        Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
    // Skips the two header lines that pdfimages -list prints before the first picture.
    for (const QString& line : lines.mid(2)) {
        QStringList f = line.simplified().split(QLatin1Char(' '));
        // After simplified() the fields are single-space separated, with field 0 the page and
        // field 12 the x-ppi. Blank or short lines, such as the trailing empty line, have too few
        // fields and are skipped.
        if (f.size() > 13)
            images.append({f[0].toInt(), f[12].toInt()});
    }
    return images;
}

QString LastLine(const QString& page)
{
    // SkipEmptyParts drops only empty lines, so the loop below also strips lines holding nothing
    // but spaces. What remains at the end is the page's footer, where the page number is.
    QStringList lines = page.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

void PrintToPdf(TTavObj* node, const QString& pdf, IBookProgress* progress = nullptr)
{
    // The printer prints on A4 at high resolution into the given PDF file. The progress interface
    // is optional and stays null unless a test passes one.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(pdf);
    TPrintAsBook book(printer, progress);
    book.PrintCatalog(node);
}

// A catalog built in memory.
class TCatalogBuilder {
public:
    // Each builder owns a new catalog and one open transaction. The tests call Step->Commit once
    // building is done and before printing or opening the dialog.
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    std::unique_ptr<ITavTransaction> Step = File->BeginTransaction();

    TTavObj* Add(TTavObj* parent, char letter, const char* title)
    {
        // Empty titles are passed for questions and leave the title key unset.
        TTavObj* node = AddChild(parent, MAKETYPE_NO(letter, parent->NewNumber(letter)));
        if (*title)
            ObjSetText(node, Keys::titl, title);
        return node;
    }
    static void SetText(TTavObj* q, TTavKey key, const QString& text)
    {
        // Text goes through a rich edit window and SaveFullTextFromMemo, so it is stored the way
        // the editor saves it rather than as raw bytes.
        auto window = RichEditWindow();
        window->Document()->setPlainText(text);
        SaveFullTextFromMemo(*window, q, key, false);
    }
    static void SetPicture(TTavObj* q, TTavKey key, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(40, 90, 200));
        // 3780 dots per metre is about 96 dpi (3780 × 0.0254 ≈ 96). A 300 × 2400 image is
        // therefore about 3.1 by 25 inches.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        auto window = RichEditWindow();
        window->Document()->setPlainText(QStringLiteral("Bild: "));
        // Position 6 is just after the six characters of "Bild: ", so the picture follows that
        // text.
        window->SetSelection(6, 6);
        window->InsertObject(StaticPictureObject(image));
        SaveFullTextFromMemo(*window, q, key, false);
    }
};

} // namespace

// FDir is a temporary directory holding every PDF and PNG the slots write, and it lives as long as
// the test object.
class TestBook : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString Pdf(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }

private slots:
    void sampleCatalog()
    {
        auto file = OpenTavDocument(QUORVAT_EXAMPLES "/Beispielkatalog.kat", TOpenMode::ReadOnly);
        const QString pdf = Pdf("sample.pdf");
        PrintToPdf(file->Root, pdf);
        QStringList pages = PageTexts(pdf);
        QVERIFY(pages.size() >= 2);

        // every question's number, in document order
        QStringList expected;
        // The expected number of each question is area.topic.question. It is built from the
        // 1-based kind index of the grandparent, the parent and the question itself.
        for (TTavObj* q : BookQuestions(file->Root))
            expected << QStringLiteral("%1.%2.%3")
                            .arg(q->Parent->Parent->IndexOfKind() + 1)
                            .arg(q->Parent->IndexOfKind() + 1)
                            .arg(q->IndexOfKind() + 1);
        QCOMPARE(expected.size(), 40);
        QStringList numbers;
        QRegularExpression number(QStringLiteral("^\\s*(\\d+\\.\\d+\\.\\d+)\\s"),
                                  QRegularExpression::MultilineOption);
        // The last page is the table of contents, so only the pages before it are scanned. The
        // regex accepts a number only at the start of a line and followed by whitespace.
        for (const QString& page : pages.mid(0, pages.size() - 1))
            for (auto it = number.globalMatch(page); it.hasNext();)
                numbers << it.next().captured(1);
        QCOMPARE(numbers, expected);

        // the contents on the last page, numbered I, with the page of each area
        const QString contents = pages.last();
        QVERIFY(contents.trimmed().startsWith(QStringLiteral("Inhaltsverzeichnis")));
        QVERIFY2(LastLine(contents).endsWith(QStringLiteral(" I")), qPrintable(contents));
        // A contents line holds the area number, its title, a leader of at least three dots and a
        // page number.
        QRegularExpression entry(QStringLiteral("^(\\d+)\\s+(\\S.*?)\\s*\\.{3,}\\s*(\\d+)$"),
                                 QRegularExpression::MultilineOption);
        int areas = 0;
        for (auto it = entry.globalMatch(contents); it.hasNext();) {
            auto m = it.next();
            int page = m.captured(3).toInt();
            // The page is 1-based and must be a book page. It cannot be the contents page, which
            // is pages.last(), so pages[page - 1] below is in range.
            QVERIFY(page >= 1 && page < pages.size());
            // the area's heading is on that page
            QRegularExpression heading(
                QStringLiteral("^%1\\s+%2\\s*$")
                    .arg(m.captured(1), QRegularExpression::escape(m.captured(2))),
                QRegularExpression::MultilineOption);
            QVERIFY2(heading.match(pages[page - 1]).hasMatch(), qPrintable(m.captured(0)));
            ++areas;
        }
        // The sample catalog has three areas, and each of them must have a contents entry.
        QCOMPARE(areas, 3);
        // the book pages count up in decimal at the foot
        for (int i = 0; i + 1 < pages.size(); ++i)
            QVERIFY(LastLine(pages[i]).endsWith(QStringLiteral(" %1").arg(i + 1)));

        // the figure questions' pictures, each once, on book pages
        int pictures = 0;
        // Counts the picture children stored under each question's question and answer text keys.
        // The PDF must hold exactly that many images, so none is dropped or drawn twice.
        for (TTavObj* q : BookQuestions(file->Root))
            for (TTavKey key : {Keys::frag, Keys::antw})
                for (TTavObj* c = q->FirstChild(); c; c = c->Next)
                    if (TYPE_IS_NUMBERED(c->Key, PictureTagFromObjectKey(key)))
                        ++pictures;
        QVERIFY(pictures > 0);
        QList<QPair<int, int>> images = Images(pdf);
        QCOMPARE(images.size(), pictures);
        for (auto& [page, ppi] : images)
            QVERIFY(page >= 1 && page < pages.size());
    }

    void answersBoxesAndATallPicture()
    {
        // One area with one topic and three questions: one with no answer, one multiple-choice
        // question with three answer lines, and one whose question is a picture taller than a
        // page.
        TCatalogBuilder b;
        TTavObj* area = b.Add(b.File->Root, 'G', "Fach");
        TTavObj* topic = b.Add(area, 'T', "Thema");
        TTavObj* empty = b.Add(topic, 'F', "");
        b.SetText(empty, Keys::frag, QStringLiteral("Frage ohne Antwort"));
        TTavObj* mc = b.Add(topic, 'F', "");
        b.SetText(mc, Keys::frag, QStringLiteral("Welche Farbe?"));
        b.SetText(mc, Keys::antw, QStringLiteral("Rotwein\nGrünkohl\nBlaubeere"));
        const uint8_t states[] = {0, 1, 2};
        // One state byte per answer line. As the rows table below checks, state 0 gives an empty
        // box, 1 a crossed box and 2 no box.
        AddChild(mc, Keys::mcls)->SetData(states, 3);
        TTavObj* tall = b.Add(topic, 'F', "");
        b.SetPicture(tall, Keys::frag, 300, 2400); // 25 inches
        b.SetText(tall, Keys::antw, QStringLiteral("Nach dem Bild"));
        b.Step->Commit("Test");

        const QString pdf = Pdf("boxes.pdf");
        PrintToPdf(b.File->Root, pdf);
        QStringList pages = PageTexts(pdf);
        // one topic: no contents
        for (const QString& page : pages)
            QVERIFY(!page.contains(QStringLiteral("Inhaltsverzeichnis")));
        QVERIFY(pages[0].contains(QStringLiteral("(keine Antwort)")));
        QVERIFY(pages.join(QString()).contains(QStringLiteral("Nach dem Bild")));

        // the picture taller than a page is printed, scaled down to the page
        QList<QPair<int, int>> images = Images(pdf);
        QCOMPARE(images.size(), 1);
        // The source image is at 96 ppi. More than 192 ppi in the PDF means the 2400-pixel height
        // takes under 12.5 inches, which is less than half its natural size.
        QVERIFY2(images[0].second > 96 * 2, qPrintable(QString::number(images[0].second)));

        // the boxes left of the answers: empty, crossed, none
        Run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf,
             FDir.filePath("page")});
        // pdftoppm names the single rendered page after the given prefix plus "-1.png".
        QImage page(FDir.filePath("page-1.png"));
        QVERIFY(!page.isNull());
        QString bbox = Run(QStringLiteral("pdftotext"),
                           {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                            QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
        // pdftotext -bbox reports coordinates in points, at 72 per inch. At 144 dpi one point is 2
        // pixels.
        const double scale = 144.0 / 72;
        // Twips are turned into points by dividing by 20. 2268 twips gives a box left edge of
        // 113.4 pt, and 198 twips gives a side of 9.9 pt.
        const double boxLeft = (1134 + 1134) / 20.0, boxSide = 198 / 20.0;
        struct {
            const char* Word;
            bool Frame, Centre;
        } rows[] = {
            {"Rotwein", true, false}, {"Grünkohl", true, true}, {"Blaubeere", false, false}};
        for (auto& row : rows) {
            // Captures the top (yMin) of the word's bounding box. The word must end right before
            // the closing '<'.
            QRegularExpression re(QStringLiteral("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                                                 "yMax=\"[\\d.]+\">%1<")
                                      .arg(QString::fromUtf8(row.Word)));
            auto m = re.match(bbox);
            QVERIFY2(m.hasMatch(), row.Word);
            double top = m.captured(1).toDouble();
            // Counts pixels darker than mid-grey in a rectangle given in points. Both bounds are
            // inclusive after scaling, so x 10 to 11 covers pixels 20 to 22.
            auto dark = [&](double x0, double y0, double x1, double y1) {
                int count = 0;
                for (int y = int(y0 * scale); y <= int(y1 * scale); ++y)
                    for (int x = int(x0 * scale); x <= int(x1 * scale); ++x)
                        count += qGray(page.pixel(x, y)) < 128;
                return count;
            };
            // the box starts at the line's top, a little above the word's
            int frame = dark(boxLeft - 1, top + 1, boxLeft + boxSide + 1, top + boxSide - 2);
            double c = boxSide / 2;
            // With c = 4.95 this is a small square of about 2 × 3 points around the box centre.
            // Any dark pixel there counts as the cross of a marked answer.
            int centre = dark(boxLeft + c - 1, top + c - 2, boxLeft + c + 1, top + c + 1);
            QCOMPARE(frame > 20, row.Frame);
            QCOMPARE(centre > 0, row.Centre);
        }
    }

    void contentsPagesCountInRomanNumerals()
    {
        TCatalogBuilder b;
        TTavObj* area = b.Add(b.File->Root, 'G', "Sammlung");
        // Seventy topics with one question each give 70 contents entries. These fill two contents
        // pages, which follow the book pages.
        for (int t = 0; t < 70; ++t) {
            TTavObj* topic = b.Add(area, 'T', "Kapitel");
            b.SetText(b.Add(topic, 'F', ""), Keys::frag, QStringLiteral("Frage"));
        }
        b.Step->Commit("Test");
        const QString pdf = Pdf("roman.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        TPrintAsBook book(printer, nullptr);
        book.PrintCatalog(b.File->Root);
        QCOMPARE(book.ContentsPages(), 2);
        QCOMPARE(int(book.ContentsEntries().size()), 70);
        QStringList pages = PageTexts(pdf);
        QCOMPARE(pages.size(), book.BookPages() + 2);
        QVERIFY(LastLine(pages[pages.size() - 2]).endsWith(QStringLiteral(" I")));
        QVERIFY(LastLine(pages.last()).endsWith(QStringLiteral(" II")));
        QVERIFY(pages.last().contains(QStringLiteral("1.70")));
    }

    void noQuestionsAndCancel()
    {
        TCatalogBuilder b;
        TTavObj* area = b.Add(b.File->Root, 'G', "Leer");
        b.Step->Commit("Test");
        // An area without questions must throw this ETavError before any PDF file is created.
        try {
            PrintToPdf(area, Pdf("none.pdf"));
            QFAIL("printed without questions");
        } catch (const ETavError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("In dem markierten Bereich befinden sich keine Fragen!"));
        }
        QVERIFY(!QFile::exists(Pdf("none.pdf")));

        // cancel during the second question: the job ends silently, no file is left
        struct TCancelAt : IBookProgress {
            int Position = 0;
            QStringList Phases;
            void SetPhase(const QString& text, bool) override { Phases << text; }
            void SetTotal(int) override {}
            void SetPosition(int p) override { Position = p; }
            void SetAreaTitle(const QString&) override {}
            void SetTopicTitle(const QString&) override {}
            // Asks to cancel once the printer has reported position 2. The test then expects
            // position to stay at 2 and only the task phase to have been announced.
            bool CancelRequested() override { return Position >= 2; }
        } cancel;
        auto file = OpenTavDocument(QUORVAT_EXAMPLES "/Beispielkatalog.kat", TOpenMode::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(EAbort, PrintToPdf(file->Root, Pdf("cancel.pdf"), &cancel));
        QCOMPARE(cancel.Position, 2);
        QCOMPARE(cancel.Phases, QStringList{QStringLiteral("Drucke Aufgaben...")});
        QVERIFY(!QFile::exists(Pdf("cancel.pdf")));
    }

    void dialogStoresOnlyWhatDiffers()
    {
        TCatalogBuilder b;
        b.Step->Commit("Test");
        TTavObj* root = b.File->Root;
        // The hook runs when the dialog is built. The zero-delay timer defers the edit and accept
        // until the dialog's event loop runs. The hook is cleared afterwards so later dialogs open
        // normally.
        auto runDialog = [root](std::function<void(TPrintCatalogDialog&)> edit) {
            SetPrintCatalogDialogHook([edit](TPrintCatalogDialog& d) {
                QTimer::singleShot(0, &d, [&d, edit] {
                    edit(d);
                    d.accept();
                });
            });
            bool ok = ShowPrintAsBookDialog(root, nullptr);
            SetPrintCatalogDialogHook({});
            return ok;
        };
        // OK on the defaults: values shown in rounded centimetres (the box
        // stroke of 18 twips shows as 0.03 cm) do not turn into a stored text
        QVERIFY(runDialog([](TPrintCatalogDialog&) {}));
        // Accepting unchanged defaults must not store a settings child. This holds even though the
        // stroke shows rounded to 0.03 cm.
        QVERIFY(!HasChild(root, Keys::kdrk));
        QVERIFY(runDialog([](TPrintCatalogDialog& d) {
            QCOMPARE(d.LengthEdit("McBoxStrokeEdit")->value(), 0.03);
            d.LengthEdit("LeftBorderEdit")->setValue(1.0);
        }));
        TPrintAsBookSettings s;
        LoadBookSettings(s, root);
        // A 1.0 cm left border is stored as 567 twips, while the untouched box stroke keeps its
        // exact 18 twips.
        QCOMPARE(s.MarginLeft, 567);
        QCOMPARE(s.BoxStroke, 18);
        QVERIFY(HasChild(root, Keys::kdrk));
        QVERIFY(runDialog([](TPrintCatalogDialog& d) {
            QCOMPARE(d.LengthEdit("LeftBorderEdit")->value(), 1.0);
            // The default button resets every value, and accepting then removes the stored
            // settings child again.
            d.findChild<QPushButton*>(QStringLiteral("DefaultButton"))->click();
        }));
        QVERIFY(!HasChild(root, Keys::kdrk));
    }

    void commandLineBookOfATopic()
    {
        const QString pdf = Pdf("cli.pdf");
        QProcess p;
        // The book command with the topic path G001/T002 prints only that topic. Its questions are
        // numbered 1.2.x, no 1.1.x question appears, and with a single topic there is no contents
        // page.
        p.start(QStringLiteral(QUORVAT_CLI),
                {QStringLiteral("book"), QStringLiteral(QUORVAT_EXAMPLES "/Beispielkatalog.kat"),
                 QStringLiteral("G001/T002"), QStringLiteral("--pdf"), pdf});
        QVERIFY(p.waitForFinished(-1));
        QCOMPARE(p.exitCode(), 0);
        QStringList pages = PageTexts(pdf);
        QString all = pages.join(QString());
        QVERIFY(all.contains(QStringLiteral("1.2.1")));
        QVERIFY(!all.contains(QStringLiteral("1.1.1")));
        QVERIFY(!all.contains(QStringLiteral("Inhaltsverzeichnis")));

        // Given only the catalog, without a topic path or --pdf, the command must end with exit
        // code 2.
        p.start(QStringLiteral(QUORVAT_CLI),
                {QStringLiteral("book"), QStringLiteral(QUORVAT_EXAMPLES "/Beispielkatalog.kat")});
        QVERIFY(p.waitForFinished(-1));
        QCOMPARE(p.exitCode(), 2);
    }
};

// QTEST_MAIN supplies main() and runs each private slot as a test. The moc include is needed
// because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestBook)
#include "tst_book.moc"
