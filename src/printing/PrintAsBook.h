#pragma once
// A catalog, or the part of it below one node, printed as a book: every
// question with its number, information lines, question text, a dotted
// separator and its answer (multiple-choice answers with drawn boxes, right
// answers crossed), under area and topic headings kept with what follows,
// on pages with header, footer, rules and page numbers; then the table of
// contents with dot leaders on pages numbered in roman numerals.
//
// Rich texts are laid out once per text at the width of the text column and
// cut into bands between their lines. A line that is taller than a whole
// page (a large picture) is drawn scaled down to the page, never left out.

#include "store/BookLayout.h"

#include <QString>

#include <string>
#include <vector>

class QPrinter;
class TTavObj;

// What the book tells the user while it prints (the progress window; the
// command line prints without one).
class IBookProgress {
public:
    virtual ~IBookProgress() = default;
    virtual void SetPhase(const QString& text, bool final) = 0;
    virtual void SetTotal(int total) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void SetAreaTitle(const QString& title) = 0;
    virtual void SetTopicTitle(const QString& title) = 0;
    virtual bool CancelRequested() = 0;
};

struct TBookContentsEntry {
    TTavObj* Topic;
    int Page;
};

class TPrintAsBook {
public:
    TPrintAsBook(QPrinter& printer, IBookProgress* progress);
    ~TPrintAsBook();
    TPrintAsBook(const TPrintAsBook&) = delete;
    TPrintAsBook& operator=(const TPrintAsBook&) = delete;

    // Prints the questions in and below the node with the catalog's stored
    // settings. Raises ETavError when there are none, EAbort on cancel; any
    // other failure aborts the job (a PDF file begun is removed). A question
    // whose text cannot be read (a damaged packed block) is printed with a
    // note in place of the text; the book goes on, and at its end a warning
    // lists those questions (Unreadable()).
    void PrintCatalog(TTavObj* node);
    // "Aufgabe 1.2.3 „Titel“: reason" for each question whose text could
    // not be read, in print order.
    const std::vector<std::string>& Unreadable() const;

    int BookPages() const;
    int ContentsPages() const;
    const std::vector<TBookContentsEntry>& ContentsEntries() const;

private:
    struct TJob;
    QPrinter& FPrinter;
    IBookProgress* FProgress;
    TJob* FJob = nullptr;
    int FBookPages = 0;
    int FContentsPages = 0;
    std::vector<TBookContentsEntry> FContents;
    std::vector<std::string> FUnreadable;
    std::vector<TTavObj*> FUnreadableQuestions;
};

// The questions of a print: those in and below the node, in document order.
std::vector<TTavObj*> BookQuestions(TTavObj* node);
// What "Bereich:" of the print dialog shows for the node (UTF-8).
QString DescribePrintRange(TTavObj* node);
