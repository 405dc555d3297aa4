#include "printing/ExamSheetPrint.h"

#include "store/PageLayout.h"
#include "store/TavObj.h"

TExamMarginsMm ExamMarginsMm(TTavObj* node)
{
    TPageLayout layout;
    layout.LoadLayout(Child(node, Keys::slay));
    auto mm = [](int32_t twips) { return twips * 25.4 / 1440; };
    return {mm(layout.Margins.Left), mm(layout.Margins.Top), mm(layout.Margins.Right),
            mm(layout.Margins.Bottom)};
}

int CountExamSheetPages(QPrinter&, TTavObj*, TTavKey, TTavKey, TExamPrintMode)
{
    return 0;
}

int PrintExamSheets(QPrinter&, TTavObj*, TTavKey, TTavKey, TExamPrintMode, TExamPrintRange,
                    const QString&)
{
    return 0;
}
