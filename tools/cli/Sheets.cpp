// quorvat-cli sheets: the question and solution sheets of an exam printed
// into a PDF file as the print preview prints them; sheets that the exam
// lacks are generated first. The print date is recorded (and the collection
// saved) only with --stamp-date.

#include "Cli.h"

#include "printing/ExamSheetPrint.h"
#include "printing/ExamSheets.h"
#include "store/ExamSelection.h"
#include "store/TavObj.h"
#include "support/Errors.h"

#include <QPageSize>
#include <QPrinter>

#include <cstdio>

int CmdSheets(const TCliArgs& args)
{
    if (args.Positional.size() != 2)
        throw EUsage{"sheets braucht DATEI.arb und eine Arbeit (A001)"};
    std::string out = args.Option("pdf");
    if (out.empty())
        throw EUsage{"sheets braucht --pdf AUS"};
    bool questions = args.Flag("questions"), answers = args.Flag("answers");
    if (questions && answers)
        throw EUsage{"--questions und --answers schließen sich aus"};
    bool stamp = args.Flag("stamp-date");
    auto file =
        OpenDocument(args.Positional[0], stamp ? TOpenMode::ReadWrite : TOpenMode::ReadOnly);
    TTavObj* exam = FindCliExamNode(*file, args.Positional[1]);
    if (GetObjType(exam) != 1)
        throw EUsage{"Nur Arbeiten haben Aufgaben- und Lösungsblätter."};
    TOffscreenApplication app;
    EnsureExamTexts(exam);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    printer.setOutputFileName(QString::fromStdString(out));
    TExamPrintMode mode = questions ? TExamPrintMode::QuestionsOnly
                          : answers ? TExamPrintMode::AnswersOnly
                                    : TExamPrintMode::QuestionsAndAnswers;
    int pages = PrintExamSheets(printer, exam, Keys::frgx, Keys::antx, mode);
    if (stamp) {
        StampPrintDate(exam);
        file->SaveToFile(file->FileName, false);
    }
    std::printf("%d Seiten\n", pages);
    return 0;
}
