#pragma once
// A rich text laid out at a column width and cut into strips between its
// lines: the bands a page can take. Lines that overlap (the cells of a table
// row, a picture beside text) form one strip, so no band cuts through them.
// Heights are device units of the device the bands are drawn on.

#include <QRectF>

#include <memory>
#include <vector>

class QPainter;
class QTextDocument;

class TRichTextBands {
public:
    // Lays the text out `widthTwips` wide for a device of `dpiX` x `dpiY`.
    TRichTextBands(const QTextDocument& source, int widthTwips, int dpiX, int dpiY);
    ~TRichTextBands();
    TRichTextBands(const TRichTextBands&) = delete;
    TRichTextBands& operator=(const TRichTextBands&) = delete;

    int BlockCount() const;
    // The strips of paragraphs [fromBlock, toBlock), as [first, last).
    std::pair<int, int> StripsOfBlocks(int fromBlock, int toBlock) const;
    // Device height of strips [first, last) drawn together.
    int Height(int first, int last) const;
    // How many strips from `first` (up to `last`) fit into `height`.
    int Fitting(int first, int last, int height) const;
    // Draws strips [first, last) with their top at `x`, `y`; `shrink` below 1
    // scales them down. Returns the device height drawn.
    int Draw(QPainter& painter, int first, int last, int x, int y, double shrink = 1) const;

private:
    struct TStrip {
        double Top, Bottom; // layout units
        int FirstBlock, LastBlock;
    };
    std::unique_ptr<QTextDocument> FClone;
    std::vector<TStrip> FStrips;
    double FScaleX, FScaleY; // device units per layout unit
    double FWidth;
};
