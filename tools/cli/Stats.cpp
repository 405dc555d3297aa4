// The overall statistics of a learning session as the statistics window's
// first table shows it: per area and topic with results, per participant
// the number of rated questions and their average. As aligned text, or with
// --csv for spreadsheets (";" between cells, decimal comma).

#include "Cli.h"

#include "store/SessionSetup.h"
#include "store/SessionStatistics.h"
#include "store/TavSession.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Characters of a UTF-8 text.
size_t TextWidth(const std::string& text)
{
    // Counts every byte that is not a UTF-8 continuation byte: "Größe" has 7 bytes and a width of
    // 5.
    return size_t(std::count_if(text.begin(), text.end(),
                                [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

std::string Trimmed(const std::string& text)
{
    // Only spaces are trimmed; a text of spaces alone becomes empty.
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Aligned(const std::string& text, size_t width, int alignment)
{
    // A text wider than its width gets no padding.
    size_t pad = width > TextWidth(text) ? width - TextWidth(text) : 0;
    // Right alignment puts all padding on the left; centering puts the odd space on the right, so
    // a pad of 5 becomes 2 left and 3 right.
    size_t left = alignment == TStatEntry::alRight    ? pad
                  : alignment == TStatEntry::alCenter ? pad / 2
                                                      : 0;
    return std::string(left, ' ') + text + std::string(pad - left, ' ');
}

// Two spaces, which matches the 2 added when a span takes the gap between its columns.
const char* const Gap = "  ";

// The table with its columns aligned; a spanning cell takes its two
// columns and the gap between them.
std::string TableText(const TStatisticsTable& table)
{
    const TStatEntries& e = table.Entries;
    std::vector<size_t> widths(size_t(e.Columns()), 0);
    // The first pass takes widths from plain cells only; spanning and covered cells do not widen a
    // single column.
    for (int r = 0; r < e.Rows(); ++r)
        for (int c = 0; c < e.Columns(); ++c)
            if (!e(r, c).Has(TStatEntry::efSpan | TStatEntry::efCovered))
                widths[size_t(c)] = std::max(widths[size_t(c)], TextWidth(Trimmed(e(r, c).Text)));
    // A spanning cell wider than its two columns plus the gap widens both, the odd remainder going
    // to the right: need 15 with widths 5 and 4 gives 11, so each gains 2.
    for (int r = 0; r < e.Rows(); ++r)
        for (int c = 0; c + 1 < e.Columns(); ++c) {
            if (!e(r, c).Has(TStatEntry::efSpan))
                continue;
            size_t need = TextWidth(Trimmed(e(r, c).Text));
            size_t have = widths[size_t(c)] + widths[size_t(c) + 1] + 2;
            if (need > have) {
                widths[size_t(c)] += (need - have) / 2;
                widths[size_t(c) + 1] += need - have - (need - have) / 2;
            }
        }
    std::string out;
    for (int r = 0; r < e.Rows(); ++r) {
        std::string line;
        for (int c = 0; c < e.Columns(); ++c) {
            const TStatEntry& cell = e(r, c);
            // A covered cell is left out because the spanning cell before it already takes its
            // width.
            if (cell.Has(TStatEntry::efCovered))
                continue;
            size_t width = widths[size_t(c)];
            // A span in the last column has no neighbour and keeps its own width.
            if (cell.Has(TStatEntry::efSpan) && c + 1 < e.Columns())
                width += 2 + widths[size_t(c) + 1];
            if (c)
                line += Gap;
            line += Aligned(Trimmed(cell.Text), width, cell.Alignment);
        }
        // Trailing spaces are cut from each line, including lines made only of padding.
        out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return out;
}

} // namespace

int CmdStats(const TCliArgs& args)
{
    if (args.Positional.size() != 1)
        throw EUsage{"stats erwartet eine Lernsitzung (.sit)."};
    // Only --csv and --password are accepted; every other option is a usage error.
    for (const auto& option : args.Options)
        if (option.first != "csv" && option.first != "password")
            throw EUsage{"Unbekannte Option für stats: --" + option.first};
    auto session = OpenDocument(args.Positional[0], TOpenMode::ReadOnly);
    if (session->RootKey() != TTavSession::ClassInfo().RootKey)
        throw ETavError("Die Datei ist keine Lernsitzung.");
    std::string catalogName = SessionCatalogFileName(*session);
    // Unlike session, stats needs the catalog and fails when it is not named or not present.
    if (catalogName.empty())
        throw ETavError("Die Lernsitzung nennt keinen Fragenkatalog.");
    std::error_code error;
    if (!std::filesystem::is_regular_file(catalogName, error))
        throw ETavError(NewFormat("Der Fragenkatalog {0} ist nicht vorhanden.", {catalogName}));
    auto catalog = OpenDocument(catalogName, TOpenMode::ReadOnly);

    TStatisticsTable table;
    // A false result means the session holds no results yet.
    if (!ComputeTotalCatalogStatistics(session->Root, *catalog, table))
        throw ETavError("Die Lernsitzung enthält noch keine Ergebnisse.");
    std::string out = args.Flag("csv") ? StatisticsCsv(table) : TableText(table);
    if (std::fputs(out.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        throw ETavError("Die Ausgabe konnte nicht geschrieben werden.");
    return 0;
}
