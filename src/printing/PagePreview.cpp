/*
 * Shows FCount pages of FPaper, in inches, in FColumns columns at FScale percent of the logical
 * DPI, inside a scroll area. Relayout derives the scale from the mode and sets both scroll ranges.
 * paintEvent draws only the visible pages and hands each to FPainter with a transform from inches
 * to pixels. Rows lie RowHeight pixels apart, and ViewChanged follows every relayout and scroll.
 */
#include "printing/PagePreview.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Gap = 12; // pixels around and between pages

} // namespace

TPagePreview::TPagePreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    QPalette p = palette();
    QColor a = p.color(QPalette::Dark);
    QColor b = p.color(QPalette::Button);
    p.setColor(QPalette::Base, QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2,
                                      (a.blue() + b.blue()) / 2));
    viewport()->setPalette(p);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
}

void TPagePreview::SetPages(int count, QSizeF paperInches, TPagePainter painter)
{
    // A negative count shows nothing; a paper size that is not positive in both dimensions keeps
    // the previous one.
    FCount = std::max(0, count);
    if (paperInches.width() > 0 && paperInches.height() > 0)
        FPaper = paperInches;
    FPainter = std::move(painter);
    Relayout();
}

QSizeF TPagePreview::PagePixels() const
{
    // Inches times DPI times percent: 8 in at 96 DPI and 30 % gives 230.4 pixels.
    double f = logicalDpiX() * FScale / 100.0;
    return QSizeF(FPaper.width() * f, FPaper.height() * logicalDpiY() * FScale / 100.0);
}

int TPagePreview::RowHeight() const
{
    return int(std::lround(PagePixels().height())) + Gap;
}

void TPagePreview::Relayout()
{
    QSize view = viewport()->size();
    // The largest whole percent at which the page fits both ways, 1 to 500: for 776 by 576 pixels
    // at 96 DPI and an 8 by 11 in page, width allows 101 % and height 54 %, so 54.
    auto fit = [&](double availW, double availH) {
        double byW = availW / (FPaper.width() * logicalDpiX()) * 100;
        double byH = availH / (FPaper.height() * logicalDpiY()) * 100;
        return std::clamp(int(std::floor(std::min(byW, byH))), 1, 500);
    };
    switch (FMode) {
    case smWholePage:
        FScale = fit(view.width() - 2 * Gap, view.height() - 2 * Gap);
        break;
    case smTwoPages:
        FScale = fit((view.width() - 3 * Gap) / 2.0, view.height() - 2 * Gap);
        break;
    case smPageWidth:
        FScale = std::clamp(
            int(std::floor((view.width() - 2 * Gap) / (FPaper.width() * logicalDpiX()) * 100)), 1,
            500);
        break;
    case smFixed:
        break;
    }
    // every row can be scrolled to the top, the last one too
    int rows = (FCount + FColumns - 1) / FColumns;
    int total = rows * RowHeight() + Gap;
    int range = total > view.height() ? (rows - 1) * RowHeight() : 0;
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setRange(0, std::max(0, range));
    int width = FColumns * int(std::lround(PagePixels().width())) + (FColumns + 1) * Gap;
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, std::max(0, width - view.width()));
    viewport()->update();
    emit ViewChanged();
}

void TPagePreview::ShowWholePage()
{
    FMode = smWholePage;
    FColumns = 1;
    FRows = 1;
    Relayout();
}

void TPagePreview::ShowPageWidth()
{
    FMode = smPageWidth;
    FColumns = 1;
    FRows = 1;
    Relayout();
}

void TPagePreview::ShowTwoPages()
{
    FMode = smTwoPages;
    FColumns = 2;
    FRows = 1;
    Relayout();
}

void TPagePreview::SetFixedScale(int percent)
{
    FMode = smFixed;
    // Unlike the fitted views, limited to 10 to 500 percent.
    FScale = std::clamp(percent, 10, 500);
    FRows = 1;
    Relayout();
}

int TPagePreview::TopRow() const
{
    return verticalScrollBar()->value() / RowHeight();
}

void TPagePreview::ScrollToRow(int row)
{
    // setValue clamps to the range set in Relayout.
    verticalScrollBar()->setValue(row * RowHeight());
    emit ViewChanged();
}

void TPagePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    QSizeF page = PagePixels();
    int pageW = int(std::lround(page.width()));
    int pageH = int(std::lround(page.height()));
    int width = FColumns * pageW + (FColumns - 1) * Gap;
    // Centered when narrower than the view, otherwise Gap from the left edge, then moved by the
    // scroll positions.
    int left = std::max(Gap, (viewport()->width() - width) / 2) - horizontalScrollBar()->value();
    int top = Gap - verticalScrollBar()->value();
    for (int i = 0; i < FCount; ++i) {
        QRect rect(left + (i % FColumns) * (pageW + Gap), top + (i / FColumns) * (pageH + Gap),
                   pageW, pageH);
        if (!rect.intersects(viewport()->rect()))
            continue;
        painter.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 80));
        painter.fillRect(rect, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        if (!FPainter)
            continue;
        painter.save();
        painter.setClipRect(rect);
        painter.translate(rect.topLeft());
        // Pixels per inch, so FPainter draws in inches; the clip keeps its output on the page.
        painter.scale(page.width() / FPaper.width(), page.height() / FPaper.height());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        FPainter(painter, i);
        painter.restore();
    }
}

void TPagePreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

void TPagePreview::scrollContentsBy(int, int)
{
    // The page positions come from the scroll values, so the whole viewport is repainted.
    viewport()->update();
    emit ViewChanged();
}
