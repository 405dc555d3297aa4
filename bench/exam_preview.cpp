// The print preview of a 50-question exam with pictures: from the command
// to the first page drawn on screen.
//
//   bench_exam_preview [--rounds N]
//
// The exam's question and solution sheets are made here as the sheet
// builder leaves them: 50 numbered questions of about 600 characters each,
// every second one with a picture of 400 x 250 pixels, on both sheets. One
// round creates the preview window (reading both sheets from the document
// and laying them out on A4 pages), shows it and draws its first page.
// The solution sheet is laid out once the window is idle; the time until
// all pages are there is shown too. Best of the rounds; goal: under 0.3 s.

#include "BenchUtil.h"
#include "printing/PagePreview.h"
#include "printing/PrintPreviewForm.h"
#include "richedit/RichEditObject.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/TavExam.h"
#include "store/TavObj.h"
#include "textedit/PrintContext.h"

#include <QApplication>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

namespace {

using namespace Bench;

// A checkerboard of 400 x 250 pixels at 96 per inch.
QImage Picture()
{
    QImage image(400, 250, QImage::Format_RGB32);
    image.fill(qRgb(240, 240, 250));
    for (int y = 0; y < image.height(); y += 25)
        for (int x = (y / 25) % 2 * 25; x < image.width(); x += 50)
            for (int dy = 0; dy < 25; ++dy)
                for (int dx = 0; dx < 25; ++dx)
                    image.setPixel(x + dx, y + dy, qRgb(30, 60 + x / 4, 120 + y / 4));
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
}

void SetSheet(TTavObj* exam, TTavKey key, const char* word)
{
    auto window = RichEditWindow();
    QTextCursor cursor(window->Document());
    const QString filler = QStringLiteral("Beschreiben Sie den Vorgang genau und begründen Sie "
                                          "jeden Schritt mit einem Beispiel aus dem Unterricht. ");
    for (int i = 1; i <= 50; ++i) {
        cursor.insertText(QStringLiteral("%1.\t%2 %1: ").arg(i).arg(QLatin1String(word)));
        for (int k = 0; k < 6; ++k)
            cursor.insertText(filler);
        cursor.insertBlock();
        if (i % 2 == 0) {
            int at = cursor.position();
            window->SetSelection(at, at);
            window->InsertObject(StaticPictureObject(Picture()));
            cursor.movePosition(QTextCursor::End);
            cursor.insertBlock();
        }
        cursor.insertBlock();
    }
    SaveFullTextFromMemo(*window, exam, key, false);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto options = Options(argc, argv, {{"rounds", "5"}});
    int rounds = std::stoi(options["rounds"]);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    SetApplicationPrinter(&printer);

    std::unique_ptr<TTavFile> file = TTavFile::CreateNew(TTavExam::ClassInfo());
    TTavObj* exam = nullptr;
    {
        auto step = file->BeginTransaction();
        exam = AddChild(file->Root, MAKETYPE_NO('A', 1));
        SetSheet(exam, Keys::frgx, "Frage");
        SetSheet(exam, Keys::antx, "Antwort");
        step->Commit("Anlegen");
    }
    auto* examFile = static_cast<TTavExam*>(file.get());

    int pages = 0;
    double allPages = 1e30;
    double best = Best(rounds, [&] {
        auto start = Clock::now();
        TPrintPreviewForm form(examFile, exam, Keys::frgx, Keys::antx);
        form.resize(800, 900);
        form.show();
        form.Preview()->viewport()->grab(); // the first page drawn
        double seconds = Seconds(start);
        pages = form.PageCount();
        allPages = std::min(allPages, Seconds(start));
        return seconds;
    });
    std::printf("preview of a 50-question exam with 50 pictures (%d pages): first page on "
                "screen %.3f s (goal 0.3 s)\n",
                pages, best);
    std::printf("all pages laid out (both sheets): %.3f s\n", allPages);
    SetApplicationPrinter(nullptr);
    return 0;
}
