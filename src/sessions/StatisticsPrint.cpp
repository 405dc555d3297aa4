/*
 * Splits a statistics table into printed pages and draws them, and draws a chart onto a single
 * page. StatisticsPages works only on the cell widths and heights it is given.
 * PrintStatisticsTable therefore first measures the layout for the printer, then walks the
 * resulting page list and draws each listed cell at its own offset. Either print function opens
 * the painter through BeginPrinting. It throws ETavError when the printer refuses to start the
 * job, a further page or the end of the job.
 */
#include "sessions/StatisticsPrint.h"

#include "sessions/StatisticsChart.h"
#include "sessions/StatisticsGrid.h"
#include "support/Errors.h"
#include "textedit/PrintContext.h"

#include <QPainter>
#include <QPrinter>

namespace {

constexpr int PageMargin = 200; // device units
constexpr int HeaderRows = 2;

QRect PageAreaOf(QPrinter& printer)
{
    TPrintContext context;
    context.SetOutputDevice(&printer);
    QRect margins;
    // setCoords fills all four coordinates with the same 200, so the margin is equal on each side.
    margins.setCoords(PageMargin, PageMargin, PageMargin, PageMargin);
    context.SetMargins(margins);
    return context.PageArea();
}

void BeginPrinting(QPainter& painter, QPrinter& printer, const std::string& title)
{
    printer.setDocName(QString::fromUtf8(title.data(), qsizetype(title.size())));
    // ETavError is handled as a user error, so only this German message is shown, without a
    // problem report.
    if (!painter.begin(&printer))
        throw ETavError("Der Druckauftrag konnte nicht gestartet werden.");
}

// Column groups that stay together: a spanning cell joins its two columns.
std::vector<std::vector<int>> ColumnUnits(const TStatisticsTable& table)
{
    std::vector<std::vector<int>> units;
    const TStatEntries& e = table.Entries;
    // Column 0, the title column, is left out because StatisticsPages puts it at the front of
    // every band anyway.
    for (int c = 1; c < e.Columns(); ++c) {
        bool joined = false;
        // A column covered in any row is glued to the unit before it. With column 3 covered in one
        // row, columns 1 to 4 give {1}, {2, 3}, {4}. A covered column 1 has no unit before it and
        // starts its own.
        for (int r = 0; r < e.Rows() && !joined; ++r)
            joined = e(r, c).Has(TStatEntry::efCovered);
        if (joined && !units.empty())
            units.back().push_back(c);
        else
            units.push_back({c});
    }
    return units;
}

} // namespace

std::vector<TStatPrintPage> StatisticsPages(const TStatisticsTable& table,
                                            const std::vector<int>& widths,
                                            const std::vector<int>& heights, int width, int height)
{
    // Column bands after the title column.
    std::vector<std::vector<int>> bands;
    int used = width; // start a band with the first unit
    for (const std::vector<int>& unit : ColumnUnits(table)) {
        int unitWidth = 0;
        for (int c : unit)
            unitWidth += widths[size_t(c)];
        // Greedy fill: a unit that does not fit opens a new band, which starts again with column
        // 0. With page width 1000, title column 200 and units of 300, 400 and 500, the bands are
        // {0, u1, u2} using 900 and {0, u3} using 700. A unit wider than a band's room still gets
        // a band of its own.
        if (bands.empty() || used + unitWidth > width) {
            bands.push_back({0});
            used = widths[0];
        }
        bands.back().insert(bands.back().end(), unit.begin(), unit.end());
        used += unitWidth;
    }
    // With no columns past the title column, there is still one band holding column 0 alone.
    if (bands.empty())
        bands.push_back({0});

    // Row bands after the header rows.
    int rows = table.Entries.Rows();
    int header = 0;
    for (int r = 0; r < std::min(HeaderRows, rows); ++r)
        header += heights[size_t(r)];
    std::vector<std::vector<int>> rowBands;
    // Starting full forces the first data row to open a band. Each new band restarts at the header
    // height because the header rows are copied into it.
    int filled = height;
    // Only rows past the header rows open bands, so a table with no such rows gets no row band and
    // therefore no page.
    for (int r = std::min(HeaderRows, rows); r < rows; ++r) {
        if (rowBands.empty() || filled + heights[size_t(r)] > height) {
            rowBands.push_back({});
            for (int h = 0; h < std::min(HeaderRows, rows); ++h)
                rowBands.back().push_back(h);
            filled = header;
        }
        rowBands.back().push_back(r);
        filled += heights[size_t(r)];
    }

    std::vector<TStatPrintPage> pages;
    // Row bands are outside and column bands inside, so pages run across all column bands of a row
    // band before going down. Two row bands and three column bands give six pages in that order.
    for (const std::vector<int>& rowBand : rowBands)
        for (const std::vector<int>& band : bands)
            pages.push_back({rowBand, band});
    return pages;
}

void PrintStatisticsTable(const TStatisticsTable& table, QPrinter& printer)
{
    QPainter painter;
    BeginPrinting(painter, printer, table.Title);
    QRect page = PageAreaOf(printer);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    // The layout is measured in printer pixels, scaled up from 96 dpi; a 600 dpi printer gives
    // 6.25.
    qreal scale = printer.resolution() / 96.0;
    TStatGridLayout layout = TStatGridLayout::Measure(table, font, &printer, scale);
    TStatGridColors colors = TStatGridColors::Printed();
    std::vector<TStatPrintPage> pages =
        StatisticsPages(table, layout.Widths, layout.Heights, page.width(), page.height());
    for (size_t p = 0; p < pages.size(); ++p) {
        // The first page already exists once the painter has begun, so newPage is requested only
        // from the second page on.
        if (p && !printer.newPage())
            throw ETavError("Der Druckauftrag wurde abgebrochen.");
        int y = page.top();
        for (int r : pages[p].Rows) {
            int x = page.left();
            const std::vector<int>& columns = pages[p].Columns;
            for (size_t i = 0; i < columns.size(); ++i) {
                int c = columns[i];
                const TStatEntry& cell = table.Entries(r, c);
                int w = layout.Widths[size_t(c)];
                // A spanning cell gets its right neighbour's width only when that column is the
                // next one on this page; ColumnUnits keeps such a pair in one band.
                bool spans = cell.Has(TStatEntry::efSpan) && i + 1 < columns.size() &&
                             columns[i + 1] == c + 1;
                if (spans)
                    w += layout.Widths[size_t(c) + 1];
                // A covered cell is not drawn, because the spanning cell to its left has already
                // painted over it. x still moves by the column's own width, so later cells keep
                // their place.
                if (!cell.Has(TStatEntry::efCovered))
                    DrawStatCell(painter, cell, QRect(x, y, w, layout.Heights[size_t(r)]), font,
                                 scale, colors, false);
                x += layout.Widths[size_t(c)];
            }
            y += layout.Heights[size_t(r)];
        }
    }
    if (!painter.end())
        throw ETavError("Der Druckauftrag konnte nicht abgeschlossen werden.");
}

void PrintStatisticsChart(const TStatisticsValues& values, QPrinter& printer)
{
    QPainter painter;
    BeginPrinting(painter, printer, values.Title);
    TStatisticsChart chart(values, true);
    // The whole chart is scaled into the page area of the first page, and no further page is
    // requested.
    chart.Draw(painter, PageAreaOf(printer));
    if (!painter.end())
        throw ETavError("Der Druckauftrag konnte nicht abgeschlossen werden.");
}
