#pragma once
// Printing the stored sheets of an exam (question sheet, solution sheet or
// both) within the margins of the exam's page layout. The solution sheet
// begins on a page of its own after the question sheet. The print preview
// and the command line print through here.

#include "store/TavDefs.h"

#include <QString>

#include <cstdint>

class QPrinter;
class TTavObj;

// Which sheets are shown and printed: the preview's print mode.
enum class TExamPrintMode : uint8_t { QuestionsAndAnswers = 0, QuestionsOnly = 1, AnswersOnly = 2 };

struct TExamPrintRange {
    int FromPage = 0; // 1-based; 0 with ToPage 0: all pages
    int ToPage = 0;
};

// The page layout margins of the node (its `slay` child; the defaults
// without one) in millimetres: left, top, right, bottom.
struct TExamMarginsMm {
    double Left, Top, Right, Bottom;
};
TExamMarginsMm ExamMarginsMm(TTavObj* node);

// Number of pages the sheets take on the printer's paper.
int CountExamSheetPages(QPrinter& printer, TTavObj* textNode, TTavKey questionKey,
                        TTavKey answerKey, TExamPrintMode mode);

// Prints the pages in the range of the sheets of `textNode` (a key of 0:
// that sheet is left out) on the printer, which is not yet begun, and
// returns the number of pages printed. The sheets are printed as stored;
// they are not generated here. Raises ETavError when the printer cannot
// be opened.
int PrintExamSheets(QPrinter& printer, TTavObj* textNode, TTavKey questionKey, TTavKey answerKey,
                    TExamPrintMode mode, TExamPrintRange range = {},
                    const QString& jobTitle = QString());

// Records today's local date as the print date of the node (its `ddat`
// child, year * 65536 + month * 256 + day) in one quiet undo step
// "Druckdatum". Called only after the pages were really printed.
void StampPrintDate(TTavObj* node);
