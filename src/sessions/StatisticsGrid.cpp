/*
 * Measures, draws and shows a statistics table as a grid of cells. TStatGridLayout::Measure turns
 * the table's entries into column widths and row heights, using TCellMeasure for each cell's
 * content and decorations. Prefix sums of those sizes give the cell rectangles and the hit tests.
 * DrawStatCell paints one cell into such a rectangle using either the screen or the paper colours
 * of TStatGridColors. TStatisticsGrid measures its table once when constructed, then scrolls,
 * paints only the visible cells, and moves a selected cell by mouse or arrow keys, calling OnMenu
 * when a click lands on a cell's menu glyph.
 */
#include "sessions/StatisticsGrid.h"

#include "shell/Images.h"

#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {

// Converts a length in 96 dpi screen pixels to device pixels, rounded; 16 at scale 1.25 gives 20.
int Scaled(int pixels, qreal scale)
{
    return qRound(pixels * scale);
}

// One screen pixel of a line, at least one device pixel.
int LineWidth(qreal scale)
{
    // Keeps a line visible below scale 0.5, where Scaled(1, scale) rounds to 0.
    return std::max(1, Scaled(1, scale));
}

// Per-channel weighted average with integer division, so the weights must not sum to zero; white
// and yellow at 3:1 give blue (255 * 3 + 0) / 4 = 191. The result is opaque.
QColor Mixed(const QColor& a, const QColor& b, int wa, int wb)
{
    int sum = wa + wb;
    return QColor((a.red() * wa + b.red() * wb) / sum, (a.green() * wa + b.green() * wb) / sum,
                  (a.blue() * wa + b.blue() * wb) / sum);
}

QString CellText(const TStatEntry& cell)
{
    return QString::fromUtf8(cell.Text.data(), qsizetype(cell.Text.size()));
}

// -1 means the cell has no picture; callers test for >= 0.
int ImageOf(const TStatEntry& cell)
{
    switch (cell.Picture) {
    case TStatEntry::pkCatalog:
        return Images::CatalogClosed;
    case TStatEntry::pkArea:
        return Images::AreaClosed;
    case TStatEntry::pkTopic:
        return Images::SubjectClosed;
    default:
        return -1;
    }
}

// Indent in 96 dpi pixels before scaling: areas 8, topics 16, everything else 0.
int IndentOf(const TStatEntry& cell)
{
    return cell.Picture == TStatEntry::pkArea ? 8 : cell.Picture == TStatEntry::pkTopic ? 16 : 0;
}

QFont CellFont(const QFont& font, const TStatEntry& cell)
{
    QFont f = font;
    f.setBold(cell.Has(TStatEntry::efBold));
    return f;
}

// Width of a cell's content with its decorations, in device pixels. The
// texts of a table repeat (averages, counts, headers): each is measured once.
class TCellMeasure {
public:
    TCellMeasure(const QFont& font, QPaintDevice* device, qreal scale)
        : FPlain(font, device), FBold(BoldFont(font), device), FScale(scale)
    {
    }

    // Texts are cached separately for plain and bold, since the same text has two advances. The
    // padding, menu space (16), indent, picture (16 plus a 1 pixel gap) and right line added here
    // mirror what DrawStatCell reserves.
    int Width(const TStatEntry& cell)
    {
        bool bold = cell.Has(TStatEntry::efBold);
        QHash<QString, int>& known = bold ? FBoldWidths : FPlainWidths;
        QString text = CellText(cell);
        auto found = known.constFind(text);
        int width = found != known.constEnd()
                        ? *found
                        : *known.insert(text, (bold ? FBold : FPlain).horizontalAdvance(text));
        width += Scaled(3, FScale);
        if (cell.OffersMenu())
            width += Scaled(16, FScale);
        width += Scaled(IndentOf(cell), FScale);
        if (ImageOf(cell) >= 0)
            width += Scaled(17, FScale);
        if (cell.Has(TStatEntry::efLineRight))
            width += LineWidth(FScale);
        return width;
    }

    // A row is never lower than the 16 pixel picture, and a bottom line adds one line width.
    int Height(const TStatEntry& cell) const
    {
        int height = (cell.Has(TStatEntry::efBold) ? FBold : FPlain).height();
        height = std::max(height, Scaled(16, FScale));
        return cell.Has(TStatEntry::efLineBottom) ? height + LineWidth(FScale) : height;
    }

private:
    static QFont BoldFont(QFont font)
    {
        font.setBold(true);
        return font;
    }

    QFontMetrics FPlain, FBold;
    qreal FScale;
    QHash<QString, int> FPlainWidths, FBoldWidths;
};

} // namespace

// Covered cells belong to the spanning cell on their left and add nothing. A spanning cell in the
// last column has no second column, so it counts as an ordinary cell.
TStatGridLayout TStatGridLayout::Measure(const TStatisticsTable& table, const QFont& font,
                                         QPaintDevice* device, qreal scale)
{
    const TStatEntries& e = table.Entries;
    TStatGridLayout layout;
    layout.Widths.assign(size_t(e.Columns()), 0);
    layout.Heights.assign(size_t(e.Rows()), 0);
    int spanWidth = 0;
    TCellMeasure measure(font, device, scale);
    for (int r = 0; r < e.Rows(); ++r) {
        for (int c = 0; c < e.Columns(); ++c) {
            const TStatEntry& cell = e(r, c);
            if (cell.Has(TStatEntry::efCovered))
                continue;
            int width = measure.Width(cell);
            if (cell.Has(TStatEntry::efSpan) && c + 1 < e.Columns())
                spanWidth = std::max(spanWidth, width);
            else
                layout.Widths[size_t(c)] = std::max(layout.Widths[size_t(c)], width);
            layout.Heights[size_t(r)] = std::max(layout.Heights[size_t(r)], measure.Height(cell));
        }
    }
    // Every spanning cell takes the widest span; narrower column pairs grow,
    // the first column by the smaller half.
    for (int r = 0; r < e.Rows(); ++r)
        for (int c = 0; c + 1 < e.Columns(); ++c) {
            // Each column pair is compared with the current widths, so a pair already widened by
            // an earlier row may need nothing. With spanWidth 101 and have 80, missing is 21: the
            // first column gains 10 and the second 11.
            if (!e(r, c).Has(TStatEntry::efSpan))
                continue;
            int have = layout.Widths[size_t(c)] + layout.Widths[size_t(c) + 1];
            if (spanWidth > have) {
                int missing = spanWidth - have;
                layout.Widths[size_t(c)] += missing / 2;
                layout.Widths[size_t(c) + 1] += missing - missing / 2;
            }
        }
    // Left and Top get one more entry than there are columns or rows; Widths {30, 50} give Left
    // {0, 30, 80}, and back() is the total width.
    layout.Left.assign(1, 0);
    for (int w : layout.Widths)
        layout.Left.push_back(layout.Left.back() + w);
    layout.Top.assign(1, 0);
    for (int h : layout.Heights)
        layout.Top.push_back(layout.Top.back() + h);
    return layout;
}

QRect TStatGridLayout::CellRect(const TStatisticsTable& table, int row, int column) const
{
    int right = column + 1;
    // Only a spanning cell that is not in the last column reaches into the next column's right
    // edge.
    if (table.Entries(row, column).Has(TStatEntry::efSpan) && column + 1 < int(Widths.size()))
        right = column + 2;
    return QRect(Left[size_t(column)], Top[size_t(row)], Left[size_t(right)] - Left[size_t(column)],
                 Heights[size_t(row)]);
}

// upper_bound finds the first start past the point, and the row is the one before it: with Top {0,
// 20, 40}, y = 25 gives row 1, while y = 40 falls past the end and returns false. A covered cell's
// column is returned as it is; SelectCell moves it to its spanning cell.
bool TStatGridLayout::CellAt(const QPoint& point, int& row, int& column) const
{
    auto r = std::upper_bound(Top.begin(), Top.end(), point.y());
    auto c = std::upper_bound(Left.begin(), Left.end(), point.x());
    if (point.x() < 0 || point.y() < 0 || r == Top.end() || c == Left.end())
        return false;
    row = int(r - Top.begin()) - 1;
    column = int(c - Left.begin()) - 1;
    return true;
}

// Count and average backgrounds are tints of the base colour, lines lie halfway to the window
// text, and the selection is three quarters of the way to the highlight.
TStatGridColors TStatGridColors::Screen(const QPalette& palette)
{
    TStatGridColors colors;
    colors.Grid = palette.color(QPalette::Base);
    colors.Count = Mixed(colors.Grid, QColor(Qt::yellow), 3, 1);
    colors.Average = Mixed(colors.Grid, QColor(192, 192, 192), 3, 1);
    colors.Line = Mixed(colors.Grid, palette.color(QPalette::WindowText), 1, 1);
    colors.Highlight = Mixed(colors.Grid, palette.color(QPalette::Highlight), 1, 3);
    colors.HighlightText = palette.color(QPalette::HighlightedText);
    colors.Text = palette.color(QPalette::Text);
    return colors;
}

// On paper, selection looks the same as the grid, so a selected cell prints like any other.
TStatGridColors TStatGridColors::Printed()
{
    TStatGridColors colors;
    colors.Grid = Qt::white;
    colors.Count = Mixed(colors.Grid, QColor(Qt::yellow), 3, 1);
    colors.Average = Mixed(colors.Grid, QColor(192, 192, 192), 3, 1);
    colors.Line = Mixed(colors.Grid, QColor(Qt::black), 1, 1);
    colors.Highlight = colors.Grid;
    colors.HighlightText = colors.Text = Qt::black;
    colors.MenuGlyphs = false;
    return colors;
}

// QRect right() and bottom() are inclusive, so right - w + 1 gives a w wide box that ends on the
// same pixel column as the arrow DrawStatCell draws.
QRect MenuGlyphHotArea(const QRect& cellRect, qreal scale)
{
    int w = Scaled(4, scale), h = Scaled(2, scale), grow = Scaled(3, scale);
    int right = cellRect.right() - Scaled(3, scale);
    int bottom = cellRect.bottom() - Scaled(3, scale);
    return QRect(right - w + 1, bottom - h + 1, w, h).adjusted(-grow, -grow, grow, grow);
}

void DrawStatCell(QPainter& painter, const TStatEntry& cell, const QRect& rect, const QFont& font,
                  qreal scale, const TStatGridColors& colors, bool selected)
{
    // Lines are drawn first, and inner shrinks so that the background does not cover them. The
    // bottom line spans the full width, including the column of the right line.
    QRect inner = rect;
    int line = LineWidth(scale);
    if (cell.Has(TStatEntry::efLineRight)) {
        inner.setRight(inner.right() - line);
        painter.fillRect(QRect(inner.right() + 1, rect.top(), line, rect.height()), colors.Line);
    }
    if (cell.Has(TStatEntry::efLineBottom)) {
        inner.setBottom(inner.bottom() - line);
        painter.fillRect(QRect(rect.left(), inner.bottom() + 1, rect.width(), line), colors.Line);
    }
    // Selection takes precedence over the count and average backgrounds.
    QColor background = selected                                   ? colors.Highlight
                        : cell.Background == TStatEntry::bgCount   ? colors.Count
                        : cell.Background == TStatEntry::bgAverage ? colors.Average
                                                                   : colors.Grid;
    painter.fillRect(inner, background);

    QRect text = inner.adjusted(1, 0, -1, 0);
    // The arrow's base runs from right - w - 1 to right + 1 at height bottom - h, and its tip sits
    // at bottom + 1.
    if (cell.OffersMenu() && colors.MenuGlyphs) {
        // A small arrow pointing down at the lower right corner.
        int w = Scaled(4, scale), h = Scaled(2, scale);
        int right = inner.right() - Scaled(3, scale), bottom = inner.bottom() - Scaled(3, scale);
        QPolygon arrow;
        arrow << QPoint(right - w - 1, bottom - h) << QPoint(right + 1, bottom - h)
              << QPoint(right - w / 2, bottom + 1);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected ? colors.HighlightText : colors.Text);
        painter.drawPolygon(arrow);
        painter.restore();
    }
    // The glyph's 16 pixels are reserved even where it is not drawn, so printed text sits where it
    // does on screen.
    if (cell.OffersMenu())
        text.setRight(text.right() - Scaled(16, scale));
    text.setLeft(text.left() + Scaled(IndentOf(cell), scale));
    if (int image = ImageOf(cell); image >= 0) {
        int side = Scaled(16, scale);
        QRect target(text.left(), inner.top() + (inner.height() - side) / 2, side, side);
        // The pixmap is requested at a device ratio of at least 2, which keeps it sharp when
        // scaled.
        painter.drawPixmap(target, Images::ObjectPixmap(image, 0, std::max<qreal>(2.0, scale)));
        text.setLeft(text.left() + Scaled(17, scale));
    }
    painter.setFont(CellFont(font, cell));
    painter.setPen(selected ? colors.HighlightText : colors.Text);
    Qt::Alignment alignment = cell.Alignment == TStatEntry::alRight    ? Qt::AlignRight
                              : cell.Alignment == TStatEntry::alCenter ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft;
    painter.drawText(text, int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), CellText(cell));
}

// ---------------------------------------------------------------- widget

TStatisticsGrid::TStatisticsGrid(const TStatisticsTable& table, QWidget* parent)
    : QAbstractScrollArea(parent), FTable(table)
{
    setObjectName(QStringLiteral("StatisticsGrid"));
    setFocusPolicy(Qt::StrongFocus);
    FFont = font();
    // The layout is measured only here, with the viewport's font and resolution; the scale is
    // logical dpi over 96.
    FLayout = TStatGridLayout::Measure(FTable, FFont, viewport(), viewport()->logicalDpiX() / 96.0);
    // Rows are numbered from 0. When the default selected row does not exist, selection falls back
    // to row 0.
    if (FTable.Entries.Rows() <= FRow)
        FRow = 0;
    UpdateScrollBars();
}

QSize TStatisticsGrid::sizeHint() const
{
    int frame = 2 * frameWidth();
    // Content plus frame plus a 20 pixel margin, capped at 1000 x 700.
    return QSize(std::min(FLayout.Left.back() + frame + 20, 1000),
                 std::min(FLayout.Top.back() + frame + 20, 700));
}

QRect TStatisticsGrid::VisualCellRect(int row, int column) const
{
    return FLayout.CellRect(FTable, row, column)
        .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

void TStatisticsGrid::SelectCell(int row, int column)
{
    const TStatEntries& e = FTable.Entries;
    row = std::clamp(row, 0, e.Rows() - 1);
    column = std::clamp(column, 0, e.Columns() - 1);
    // A covered cell selects the spanning cell to its left, which is the one that is drawn.
    if (column > 0 && e(row, column).Has(TStatEntry::efCovered))
        --column;
    FRow = row;
    FColumn = column;
    viewport()->update();
}

void TStatisticsGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    TStatGridColors colors = TStatGridColors::Screen(palette());
    painter.fillRect(viewport()->rect(), colors.Grid);
    qreal scale = viewport()->logicalDpiX() / 96.0;
    const TStatEntries& e = FTable.Entries;
    // The visible rows and columns (one more to the left for a spanning cell).
    QPoint origin(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QRect visible = viewport()->rect().translated(origin);
    // Index of the last start at or before `at`, never below 0. For a point past the end, it
    // yields the row or column count, which the loops below clamp.
    auto first = [](const std::vector<int>& starts, int at) {
        return std::max(
            0, int(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1);
    };
    int rowFrom = first(FLayout.Top, visible.top()), rowTo = first(FLayout.Top, visible.bottom());
    // Starts one column earlier because a spanning cell that begins left of the view may still
    // reach into it.
    int columnFrom = std::max(0, first(FLayout.Left, visible.left()) - 1);
    int columnTo = first(FLayout.Left, visible.right());
    for (int r = rowFrom; r <= std::min(rowTo, e.Rows() - 1); ++r)
        for (int c = columnFrom; c <= std::min(columnTo, e.Columns() - 1); ++c) {
            if (e(r, c).Has(TStatEntry::efCovered))
                continue;
            // The selection is shown only while the grid has focus.
            DrawStatCell(painter, e(r, c), VisualCellRect(r, c), FFont, scale, colors,
                         r == FRow && c == FColumn && hasFocus());
        }
}

void TStatisticsGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // Converts the click from viewport coordinates to content coordinates, the ones the layout
    // uses.
    QPoint at = event->position().toPoint() +
                QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    int row, column;
    if (!FLayout.CellAt(at, row, column))
        return;
    SelectCell(row, column);
    // Reads FRow and FColumn again because SelectCell may have moved the selection from a covered
    // cell to its spanning cell. The hot area is tested in viewport coordinates, matching
    // VisualCellRect.
    const TStatEntry& cell = FTable.Entries(FRow, FColumn);
    QRect rect = VisualCellRect(FRow, FColumn);
    qreal scale = viewport()->logicalDpiX() / 96.0;
    if (cell.OffersMenu() && OnMenu &&
        MenuGlyphHotArea(rect, scale).contains(event->position().toPoint()))
        OnMenu(FRow, FColumn, viewport()->mapToGlobal(rect.bottomRight()));
}

void TStatisticsGrid::keyPressEvent(QKeyEvent* event)
{
    int row = FRow, column = FColumn;
    switch (event->key()) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Left:
        --column;
        break;
    case Qt::Key_Right:
        // Moves past the covered partner of a spanning cell. Otherwise SelectCell would move the
        // selection straight back to the spanning cell.
        column += FTable.Entries(FRow, FColumn).Has(TStatEntry::efSpan) ? 2 : 1;
        break;
    default:
        // Other keys, such as page keys, go to the scroll area.
        return QAbstractScrollArea::keyPressEvent(event);
    }
    SelectCell(row, column);
}

void TStatisticsGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges depend on the viewport size, which has just changed.
    UpdateScrollBars();
}

void TStatisticsGrid::UpdateScrollBars()
{
    QSize area = viewport()->size();
    // The range is how far the content overhangs the viewport, and 0 when it fits; one page step
    // covers a full viewport.
    horizontalScrollBar()->setRange(0, std::max(0, FLayout.Left.back() - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, std::max(0, FLayout.Top.back() - area.height()));
    verticalScrollBar()->setPageStep(area.height());
}
