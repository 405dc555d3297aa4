// The sheets of an exam of 50 questions, every fifth with a picture in its
// question text: both sheets built (as "Texte der Arbeit erzeugen" does) and
// printed into one PDF file, best of three.
//
//   bench_exam_sheets [--cli PATH] [--dir DIR]
//
// The catalog comes from `quorvat-cli sample --areas 1 --topics 5
// --questions 10`; the collection beside it holds one exam whose 50 entries
// name the 50 questions. Goal: under 1 s.

#include "BenchPicture.h"
#include "BenchUtil.h"
#include "printing/ExamSheetPrint.h"
#include "printing/ExamSheets.h"
#include "richedit/RichEditObject.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/CatalogNodes.h"
#include "store/ExamSelection.h"
#include "store/TavExam.h"
#include "store/TavFile.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"

#include <QApplication>
#include <QImage>
#include <QPageSize>
#include <QPrinter>

#include <cstdio>

using namespace Bench;

int main(int argc, char** argv)
{
    auto options = Options(argc, argv, {{"cli", "./tools/quorvat-cli"}, {"dir", "/tmp"}});
    const std::string dir = options["dir"];
    // The offscreen platform has to be chosen before QApplication is built, so the benchmark runs
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const std::string kat = dir + "/bench_sheets.kat", arb = dir + "/bench_sheets.arb";
    // One area of 5 topics with 10 questions each gives the 50 questions that the exam below names
    // one by one.
    if (!Shell(options["cli"] + " sample " + kat + " --areas 1 --topics 5 --questions 10"))
        return 1;
    {
        auto catalog = OpenTavDocument(kat, TOpenMode::ReadWrite);
        auto step = catalog->BeginTransaction();
        auto window = RichEditWindow();
        // The counter i runs across all topics, so only questions 0, 5, 10, …, 45 get a picture:
        // 10 of the 50, as the report states.
        int i = 0;
        for (TTavObj* topic = Child(catalog->Root, MakeKey("G001"))->FirstOfLetter('T'); topic;
             topic = topic->NextOfKind())
            for (TTavObj* q = topic->FirstOfLetter('F'); q; q = q->NextOfKind(), ++i) {
                if (i % 5)
                    continue;
                LoadFullTextIntoMemo(*window, q, Keys::frag);
                // The caret goes to the end of the loaded text, so the picture follows the
                // question text.
                int end = window->GetTextLength();
                window->SetSelection(end, end);
                window->InsertObject(StaticPictureObject(Picture()));
                SaveFullTextFromMemo(*window, q, Keys::frag, false);
            }
        step->Commit("Bilder");
        // The catalog is saved with its pictures because the collection below names it by file and
        // reads it from disk.
        catalog->SaveToFile(catalog->FileName, false);
    }
    {
        auto file = TTavFile::CreateNew(TTavExam::ClassInfo());
        file->SetFileName(arb);
        TTavObj* root = file->Root;
        // Catalog reference 1 holds the catalog's bare file name, which lies in the same folder as
        // the collection; DefaultExamSelection(1) below uses this number.
        AddChild(root, MAKETYPE_NO('k', 1))->SetString(TStoredText::FromBytes("bench_sheets.kat"));
        TTavObj* exam = AddChild(root, MAKETYPE_NO('A', 1));
        int n = 0;
        // The entries run topic by topic, so topic 2, question 3 becomes entry a13.
        for (int topic = 1; topic <= 5; ++topic)
            for (int question = 1; question <= 10; ++question) {
                TExamSelection r = DefaultExamSelection(1);
                r.Area = 1;
                r.Topic = uint16_t(topic);
                r.Question = uint16_t(question);
                WriteExamSelection(AddChild(exam, MAKETYPE_NO('a', ++n)), r);
            }
        file->SaveToFile(arb, false);
    }
    // Reopening the saved collection makes the rounds work on the files as stored.
    auto file = OpenTavDocument(arb, TOpenMode::ReadWrite);
    TTavObj* exam = Child(file->Root, MAKETYPE_NO('A', 1));
    const QString pdf = QString::fromStdString(dir + "/bench_sheets.pdf");
    int pages = 0;
    // The build and print times keep their own minima, which may come from different rounds, so
    // they need not add up to the best total.
    double build = 1e30, print = 1e30;
    double total = BestTime(3, [&] {
        auto start = Clock::now();
        GenerateExamTexts(exam);
        build = std::min(build, Seconds(start));
        start = Clock::now();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // With full-page mode, the sheets are drawn relative to the whole A4 paper rather than
        // inside the printer's margins.
        printer.setFullPage(true);
        printer.setOutputFileName(pdf);
        // The page count reported is the one from the last round.
        pages = PrintExamSheets(printer, exam, Keys::frgx, Keys::antx,
                                TExamPrintMode::QuestionsAndAnswers);
        print = std::min(print, Seconds(start));
    });
    std::printf("exam of 50 questions (10 pictures), %d pages\n", pages);
    std::printf("  build both sheets      %8.3f s\n", build);
    std::printf("  print both to PDF      %8.3f s\n", print);
    std::printf("  together (best round)  %8.3f s   goal < 1 s\n", total);
    return 0;
}
