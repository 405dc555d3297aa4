/*
 * Prints an exam's question and answer texts as paginated sheets. TSheetPages loads each requested
 * text, applies the node's stored page margins, paginates it at the printer's paper size and
 * flattens all pages into one list. Page counting and printing both build this same list, so their
 * page numbers agree. StampPrintDate records the current date on the node in its own transaction.
 */
#include "printing/ExamSheetPrint.h"

#include "printing/ExamSheets.h"
#include "richedit/RichEditPrint.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/DataErrors.h"
#include "store/PageLayout.h"
#include "store/TavFile.h"
#include "store/TavObj.h"
#include "support/Errors.h"

#include <QDate>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>

#include <memory>
#include <vector>

TExamMarginsMm ExamMarginsMm(TTavObj* node)
{
    TPageLayout layout;
    layout.LoadLayout(Child(node, Keys::slay));
    // 1440 twips per inch and 25.4 mm per inch, so 1134 twips become about 20.0 mm.
    auto mm = [](int32_t twips) { return twips * 25.4 / 1440; };
    return {mm(layout.Margins.Left), mm(layout.Margins.Top), mm(layout.Margins.Right),
            mm(layout.Margins.Bottom)};
}

namespace {

// The sheets laid out on the printer's paper, each from a page of its own.
struct TSheetPages {
    std::vector<std::unique_ptr<QTextDocument>> Sheets;
    std::vector<std::pair<QTextDocument*, int>> Pages; // sheet and its page
    QSizeF Page;                                       // layout units

    TSheetPages(QPrinter& printer, TTavObj* textNode, TTavKey questionKey, TTavKey answerKey,
                TExamPrintMode mode)
    {
        double dpi = RichTextLayoutDpi();
        QSizeF pagePt = printer.pageLayout().fullRectPoints().size();
        // The full paper size in points, at 72 per inch, is converted to layout units at
        // RichTextLayoutDpi.
        Page = QSizeF(pagePt.width() * dpi / 72, pagePt.height() * dpi / 72);
        TExamMarginsMm m = ExamMarginsMm(textNode);
        // The question sheet comes first, then the answer sheet; a zero key or a mode that
        // excludes it skips that sheet.
        if (questionKey && mode != TExamPrintMode::AnswersOnly)
            Add(textNode, questionKey, m);
        if (answerKey && mode != TExamPrintMode::QuestionsOnly)
            Add(textNode, answerKey, m);
    }

    void Add(TTavObj* textNode, TTavKey key, const TExamMarginsMm& m)
    {
        auto window = RichEditWindow();
        ReadingNode(Child(textNode, key), [&] { LoadFullTextIntoMemo(*window, textNode, key); });
        // Sheets owns each clone; Pages keeps raw pointers to it, which stay valid because moving
        // a unique_ptr does not move the document.
        std::unique_ptr<QTextDocument> clone(CloneForDevice(*window->Document()));
        // Qt scales frame margins to the layout's resolution itself
        auto px = [](double mm) { return mm * 96 / 25.4; };
        QTextFrameFormat frame = clone->rootFrame()->frameFormat();
        frame.setLeftMargin(px(m.Left));
        frame.setRightMargin(px(m.Right));
        frame.setTopMargin(px(m.Top));
        frame.setBottomMargin(px(m.Bottom));
        // Padding and border are zeroed so that the content begins exactly at the layout's
        // margins.
        frame.setPadding(0);
        frame.setBorder(0);
        clone->rootFrame()->setFrameFormat(frame);
        // Setting the page size paginates the document, which is what makes pageCount meaningful.
        clone->setPageSize(Page);
        int count = clone->pageCount();
        for (int i = 0; i < count; ++i)
            Pages.emplace_back(clone.get(), i);
        Sheets.push_back(std::move(clone));
    }
};

} // namespace

int CountExamSheetPages(QPrinter& printer, TTavObj* textNode, TTavKey questionKey,
                        TTavKey answerKey, TExamPrintMode mode)
{
    return int(TSheetPages(printer, textNode, questionKey, answerKey, mode).Pages.size());
}

int PrintExamSheets(QPrinter& printer, TTavObj* textNode, TTavKey questionKey, TTavKey answerKey,
                    TExamPrintMode mode, TExamPrintRange range, const QString& jobTitle)
{
    RegisterBoxFont();
    TSheetPages sheets(printer, textNode, questionKey, answerKey, mode);
    int n = int(sheets.Pages.size());
    int from = 1, to = n;
    // Both bounds at zero print everything; otherwise each is clamped, so with 5 pages, 3 to 0
    // prints 3 to 5 and 4 to 9 prints 4 to 5.
    if (range.FromPage > 0 || range.ToPage > 0) {
        from = std::max(1, range.FromPage);
        to = range.ToPage > 0 ? std::min(n, range.ToPage) : n;
    }
    // Also covers a text with no pages, so no print job is started for nothing.
    if (from > to)
        return 0;
    if (!jobTitle.isEmpty())
        printer.setDocName(jobTitle);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ETavError("Der Druckauftrag konnte nicht gestartet werden.");
    double dpi = RichTextLayoutDpi();
    // the device's origin is its printable area, the layout's the sheet
    QRectF paintRect = printer.pageLayout().paintRectPixels(printer.logicalDpiX());
    const QSizeF& page = sheets.Page;
    for (int p = from; p <= to; ++p) {
        // The first page needs no newPage call; the painter is ended before throwing so the job is
        // not left open.
        if (p > from && !printer.newPage()) {
            painter.end();
            throw ETavError("Die Seite konnte nicht begonnen werden.");
        }
        auto [sheet, i] = sheets.Pages[size_t(p - 1)];
        painter.save();
        painter.translate(-paintRect.left(), -paintRect.top());
        // Scales layout units to device pixels.
        painter.scale(printer.logicalDpiX() / dpi, printer.logicalDpiY() / dpi);
        // Shifting up by i page heights brings page i of the continuous layout to the top of the
        // sheet, and the rectangle limits drawing to that page.
        painter.translate(0, -i * page.height());
        DrawLaidOutRichText(painter, *sheet,
                            QRectF(0, i * page.height(), page.width(), page.height()));
        painter.restore();
    }
    painter.end();
    return to - from + 1;
}

void StampPrintDate(TTavObj* node)
{
    QDate today = QDate::currentDate();
    auto transaction = node->File->BeginTransaction(true);
    AddChild(node, Keys::ddat)
        ->SetLong(uint32_t(today.year()) * 65536 + uint32_t(today.month()) * 256 +
                  uint32_t(today.day()));
    transaction->Commit("Druckdatum");
}
