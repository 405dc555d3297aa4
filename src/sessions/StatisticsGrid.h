#pragma once
// A statistics table on screen and on paper: the layout of its cells
// (column widths from the widest cell, spanning cells sharing the widest
// span, rows at least 16 pixels high), the drawing of one cell (lines,
// background, the menu glyph, the picture, the text) and the grid widget
// whose menu glyphs open the further statistics.

#include "store/SessionStatistics.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QRect>
#include <functional>
#include <vector>

class QPainter;
class QPaintDevice;

// Cell sizes of a table for a font on a device; `scale` is the device's
// resolution over 96 (the lengths of the layout are screen pixels at 96 dpi).
struct TStatGridLayout {
    std::vector<int> Widths;
    std::vector<int> Heights;
    std::vector<int> Left; // x of each column, plus the total width
    std::vector<int> Top;  // y of each row, plus the total height

    static TStatGridLayout Measure(const TStatisticsTable& table, const QFont& font,
                                   QPaintDevice* device, qreal scale);
    // A cell's rectangle (a spanning cell takes its two columns).
    QRect CellRect(const TStatisticsTable& table, int row, int column) const;
    // The cell at a point, or false.
    bool CellAt(const QPoint& point, int& row, int& column) const;
};

struct TStatGridColors {
    QColor Grid, Count, Average, Line, Highlight, HighlightText, Text;
    // Paper shows no menu glyphs.
    bool MenuGlyphs = true;
    static TStatGridColors Screen(const QPalette& palette);
    static TStatGridColors Printed();
};

// Draws one cell into `rect`.
void DrawStatCell(QPainter& painter, const TStatEntry& cell, const QRect& rect, const QFont& font,
                  qreal scale, const TStatGridColors& colors, bool selected);
// Where a click opens the cell's menu: the glyph at the lower right corner,
// 4 x 2 pixels, grown by 3 on each side.
QRect MenuGlyphHotArea(const QRect& cellRect, qreal scale);

class TStatisticsGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TStatisticsGrid(const TStatisticsTable& table, QWidget* parent = nullptr);

    const TStatisticsTable& Table() const { return FTable; }
    const TStatGridLayout& Layout() const { return FLayout; }
    // The selected cell.
    int Row() const { return FRow; }
    int Column() const { return FColumn; }
    void SelectCell(int row, int column);
    // The cell's rectangle in viewport coordinates.
    QRect VisualCellRect(int row, int column) const;
    // Called when a click hits the menu glyph of a cell that offers one.
    std::function<void(int row, int column, const QPoint& globalPos)> OnMenu;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateScrollBars();

    TStatisticsTable FTable;
    TStatGridLayout FLayout;
    QFont FFont;
    int FRow = 2;
    int FColumn = 0;
};
