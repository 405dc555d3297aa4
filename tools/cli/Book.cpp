// quorvat-cli book: a catalog, or the part below PATH, printed as a book
// into a PDF file with the catalog's stored book settings, the same code
// that the catalog window's print command runs.

#include "Cli.h"

#include "printing/PrintAsBook.h"
#include "store/CatalogNodes.h"
#include "store/TavObj.h"
#include "support/Errors.h"

#include <QPageSize>
#include <QPrinter>

#include <cstdio>

int CmdBook(const TCliArgs& args)
{
    if (args.Positional.empty() || args.Positional.size() > 2)
        throw EUsage{"book braucht DATEI [PFAD]"};
    std::string out = args.Option("pdf");
    if (out.empty())
        throw EUsage{"book braucht --pdf AUS"};
    auto file = OpenDocument(args.Positional[0], TOpenMode::ReadOnly);
    if (!file->Root || file->Root->Key != Keys::KATL)
        throw ETavError("Die Datei ist kein Fragenkatalog.");
    TTavObj* node = file->Root;
    if (args.Positional.size() == 2)
        node = ResolvePath(*file, args.Positional[1]).Node;
    if (!IsCatalogContainer(node) && !IsQuestion(node))
        throw EUsage{"Der Pfad muss ein Fachgebiet, ein Thema oder eine Aufgabe nennen."};
    TOffscreenApplication app;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(QString::fromStdString(out));
    TPrintAsBook book(printer, nullptr);
    book.PrintCatalog(node);
    std::printf("%d Seiten, %d Seiten Inhaltsverzeichnis, %zu Aufgaben\n", book.BookPages(),
                book.ContentsPages(), BookQuestions(node).size());
    // the questions that could not be read were listed by the book's warning
    return book.Unreadable().empty() ? 0 : 1;
}
