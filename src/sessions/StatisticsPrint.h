#pragma once
// Printing the session statistics: a table in "Arial" 10 pt with the cell
// layout and lines of the screen, in pages of column bands and row bands
// that fit the page (the header rows and the title column repeat on every
// page); a chart scaled into the page. The page area keeps 200 device units
// of the printer from every paper edge. The job's title is the statistic's.

#include "store/SessionStatistics.h"

class QPrinter;

void PrintStatisticsTable(const TStatisticsTable& table, QPrinter& printer);
void PrintStatisticsChart(const TStatisticsValues& values, QPrinter& printer);

// The pages of a table: each a list of rows and a list of columns to print.
struct TStatPrintPage {
    std::vector<int> Rows;
    std::vector<int> Columns;
};
// Splits the table for a page of `width` x `height` with the given cell
// sizes: the header rows and column 0 on every page, a spanning cell never
// split from its second column.
std::vector<TStatPrintPage> StatisticsPages(const TStatisticsTable& table,
                                            const std::vector<int>& widths,
                                            const std::vector<int>& heights, int width, int height);
