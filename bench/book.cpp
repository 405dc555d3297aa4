// A catalog of 500 questions printed as a book into a PDF file, beside
// LibreOffice converting the same questions, written as one RTF file, to PDF.
//
//   bench_book [--cli PATH] [--dir DIR] [--text-bytes N] [--soffice PATH]
//
// The catalog comes from `quorvat-cli sample --areas 5 --topics 10
// --questions 10` (500 questions); every tenth question text gets a picture
// of 400 x 250 pixels. The RTF file holds every question and answer text with
// its pictures, one after the other. Both sides are timed in this run, best
// of three; LibreOffice runs headless with a profile of its own that a first,
// untimed conversion has created. Goal: the book faster than LibreOffice.

#include "BenchPicture.h"
#include "BenchUtil.h"
#include "printing/PrintAsBook.h"
#include "richedit/RichEditObject.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/TavFile.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"
#include "support/Stream.h"

#include <QApplication>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>

#include <cstdio>
#include <fstream>

#include <sys/resource.h>

namespace {

using namespace Bench;

// CPU seconds (user and system) of this process or of its waited-for children.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The best wall-clock time of `rounds` calls of `work`, and the CPU time of
// that round.
template <typename F> std::pair<double, double> BestTimes(int rounds, int who, F work)
{
    std::pair<double, double> best{1e30, 0};
    for (int i = 0; i < rounds; ++i) {
        double cpu = CpuSeconds(who);
        auto start = Clock::now();
        work();
        double wall = Seconds(start);
        if (wall < best.first)
            best = {wall, CpuSeconds(who) - cpu};
    }
    return best;
}

int PdfPages(const std::string& pdf)
{
    std::string out = pdf + ".info";
    if (!Shell("pdfinfo " + pdf + " > " + out))
        return 0;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Pages:", 0) == 0)
            return std::atoi(line.c_str() + 6);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    auto options = Options(argc, argv,
                           {{"cli", "./tools/quorvat-cli"},
                            {"dir", "/tmp"},
                            {"text-bytes", "1500"},
                            {"soffice", "soffice"}});
    const std::string dir = options["dir"];
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const std::string kat = dir + "/bench_book.kat", rtf = dir + "/bench_book.rtf";
    if (!Shell(options["cli"] + " sample " + kat + " --areas 5 --topics 10 --questions 10" +
               " --text-bytes " + options["text-bytes"]))
        return 1;
    auto file = OpenTavDocument(kat, TOpenMode::ReadWrite);
    std::vector<TTavObj*> questions = BookQuestions(file->Root);
    {
        // pictures in every tenth question text (kept in memory, not saved)
        auto step = file->BeginTransaction();
        auto window = RichEditWindow();
        for (size_t i = 0; i < questions.size(); i += 10) {
            LoadFullTextIntoMemo(*window, questions[i], Keys::frag);
            int end = window->GetTextLength();
            window->SetSelection(end, end);
            window->InsertObject(StaticPictureObject(Picture()));
            SaveFullTextFromMemo(*window, questions[i], Keys::frag, false);
        }
        step->Commit("Bilder");
    }
    {
        auto window = RichEditWindow();
        for (TTavObj* q : questions) {
            AppendFullTextToMemo(*window, q, Keys::frag);
            AppendFullTextToMemo(*window, q, Keys::antw);
        }
        TMemoryStream out;
        window->StreamOut(out, SF_RTF);
        std::ofstream(rtf, std::ios::binary)
            .write(reinterpret_cast<const char*>(out.Data().data()), std::streamsize(out.Size()));
    }

    const std::string bookPdf = dir + "/bench_book_quorvat.pdf";
    int bookPages = 0, contentsPages = 0;
    auto [book, bookCpu] = BestTimes(3, RUSAGE_SELF, [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(QString::fromStdString(bookPdf));
        TPrintAsBook printing(printer, nullptr);
        printing.PrintCatalog(file->Root);
        bookPages = printing.BookPages();
        contentsPages = printing.ContentsPages();
    });

    const std::string profile = "-env:UserInstallation=file://" + dir + "/bench_book_lo";
    const std::string convert = options["soffice"] + " " + profile +
                                " --headless --convert-to pdf --outdir " + dir + " " + rtf +
                                " > /dev/null 2>&1";
    // Every start has to end well and leave its PDF (a start that hands the
    // file to a running instance ends well and converts nothing): a failed
    // conversion gives no figure, the benchmark stops with an error.
    const std::string officePdf = dir + "/bench_book.pdf";
    bool converted = true;
    auto runOffice = [&] {
        std::remove(officePdf.c_str());
        if (!Shell(convert) || !std::ifstream(officePdf).good()) {
            std::fprintf(stderr, "failed: LibreOffice made no %s\n", officePdf.c_str());
            converted = false;
        }
    };
    runOffice(); // creates the profile
    if (!converted)
        return 1;
    auto [office, officeCpu] = BestTimes(3, RUSAGE_CHILDREN, runOffice);
    int officePages = PdfPages(officePdf);
    if (!converted || officePages == 0)
        return 1;

    std::printf("%zu questions, %d pictures\n", questions.size(), int(questions.size() + 9) / 10);
    std::printf("                                   wall       CPU\n");
    std::printf("  book to PDF (in process)         %7.3f s  %7.3f s  %d pages + %d contents\n",
                book, bookCpu, bookPages, contentsPages);
    std::printf("  LibreOffice RTF to PDF (process) %7.3f s  %7.3f s  %d pages\n", office,
                officeCpu, officePages);
    std::printf("  book / LibreOffice               %7.2f    %7.2f\n", book / office,
                bookCpu / officeCpu);
    return 0;
}
