/*
 * Lays out a private copy of a rich text at a column width and cuts it into strips so pages can be
 * filled band by band. The constructor does all the layout work. StripsOfBlocks maps a paragraph
 * range to a strip range. Height and Fitting measure strips in device units through FScaleY, and
 * Draw paints a strip range from the clone's layout, scaled to the device.
 */
#include "printing/RichTextBands.h"

#include "richedit/RichEditPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

TRichTextBands::TRichTextBands(const QTextDocument& source, int widthTwips, int dpiX, int dpiY)
    : FClone(CloneForDevice(source))
{
    // The scale is device dots per layout dot. With a layout dpi of 96 and a 600-dpi printer it is
    // 6.25.
    double dpi = RichTextLayoutDpi();
    FScaleX = dpiX / dpi;
    FScaleY = dpiY / dpi;
    QTextFrameFormat frame = FClone->rootFrame()->frameFormat();
    // The root frame's margin, padding and border are cleared, so the text starts at layout y 0
    // and uses the full column width.
    frame.setMargin(0);
    frame.setPadding(0);
    frame.setBorder(0);
    FClone->rootFrame()->setFrameFormat(frame);
    // Twips are converted to layout units at 1440 per inch, with at least 1 twip. At 96 dpi, 2880
    // twips give a width of 192.
    FWidth = std::max(1, widthTwips) * dpi / 1440;
    FClone->setTextWidth(FWidth);
    QAbstractTextDocumentLayout* layout = FClone->documentLayout();
    std::vector<TStrip> lines;
    for (QTextBlock b = FClone->begin(); b.isValid(); b = b.next()) {
        QTextLayout* tl = b.layout();
        if (!tl)
            continue;
        QRectF rect = layout->blockBoundingRect(b);
        // line.y() is relative to the block's own layout, so this origin turns each line into
        // document coordinates.
        double origin = rect.top() - tl->boundingRect().top();
        int n = b.blockNumber();
        for (int i = 0; i < tl->lineCount(); ++i) {
            QTextLine line = tl->lineAt(i);
            lines.push_back({origin + line.y(), origin + line.y() + line.height(), n, n});
        }
        // A block with no lines still contributes its bounding rectangle, so its vertical space
        // stays in a strip.
        if (tl->lineCount() == 0)
            lines.push_back({rect.top(), rect.bottom(), n, n});
    }
    // Lines are sorted by top because blocks such as table cells can lie side by side out of
    // document order. The stable sort keeps document order when two tops are equal.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TStrip& a, const TStrip& b) { return a.Top < b.Top; });
    for (const TStrip& line : lines) {
        if (!FStrips.empty() && line.Top < FStrips.back().Bottom - 0.5) {
            TStrip& s = FStrips.back();
            s.Bottom = std::max(s.Bottom, line.Bottom);
            s.FirstBlock = std::min(s.FirstBlock, line.FirstBlock);
            s.LastBlock = std::max(s.LastBlock, line.LastBlock);
        } else {
            FStrips.push_back(line);
        }
    }
}

TRichTextBands::~TRichTextBands() = default;

int TRichTextBands::BlockCount() const
{
    return FClone->blockCount();
}

std::pair<int, int> TRichTextBands::StripsOfBlocks(int fromBlock, int toBlock) const
{
    // Both ends default to the strip count, so paragraphs with no strips yield the empty range
    // [size, size].
    int first = int(FStrips.size()), last = first;
    for (int i = 0; i < int(FStrips.size()); ++i) {
        const TStrip& s = FStrips[size_t(i)];
        // first is the earliest strip that reaches fromBlock, and last is one past the latest
        // strip that starts before toBlock. The max in the return keeps first <= last.
        if (s.LastBlock >= fromBlock && first == int(FStrips.size()))
            first = i;
        if (s.FirstBlock < toBlock)
            last = i + 1;
    }
    return {first, std::max(first, last)};
}

int TRichTextBands::Height(int first, int last) const
{
    if (first >= last)
        return 0;
    double h = FStrips[size_t(last - 1)].Bottom - FStrips[size_t(first)].Top;
    // The height is rounded up, so a band never measures smaller than the area it draws.
    return int(std::ceil(h * FScaleY));
}

int TRichTextBands::Fitting(int first, int last, int height) const
{
    int n = 0;
    // Strips are added one at a time while the combined height, gaps included, still fits. The
    // result is 0 when even the first strip is too tall.
    while (first + n < last && Height(first, first + n + 1) <= height)
        ++n;
    return n;
}

int TRichTextBands::Draw(QPainter& painter, int first, int last, int x, int y, double shrink) const
{
    if (first >= last)
        return 0;
    double top = FStrips[size_t(first)].Top;
    double bottom = FStrips[size_t(last - 1)].Bottom;
    painter.save();
    painter.translate(x, y);
    // The scale is applied before the shift, so the strip's layout top lands exactly at device y.
    painter.scale(FScaleX * shrink, FScaleY * shrink);
    painter.translate(0, -top);
    // pictures wider than the column are not cut at its edges
    DrawLaidOutRichText(painter, *FClone, QRectF(-FWidth, top, 3 * FWidth, bottom - top));
    painter.restore();
    // This is the device height after shrinking, rounded up in the same way as Height.
    return int(std::ceil((bottom - top) * FScaleY * shrink));
}
