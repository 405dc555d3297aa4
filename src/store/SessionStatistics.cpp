/*
 * Builds the session statistics tables from a session tree and a catalog, derives chart series
 * from those tables, and turns any table into tab-separated text, HTML or CSV. Each Compute
 * function resets the table, collects participants and their ratings into TStatValue pairs of
 * count and sum, and sizes the grid with TStatEntries::Resize before writing any cell. Value cells
 * keep the count in the count cell's Value and the raw sum in the average cell's Value.
 * BarChartValues and LineChartValues read those pairs back from a finished table, so they need a
 * table built by the matching Compute function.
 */
#include "store/SessionStatistics.h"

#include "store/CatalogNodes.h"
#include "store/SessionResults.h"
#include "store/TavFile.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>

namespace {

// Dates are searched backwards from this day (exclusive).
constexpr uint32_t LatestDate = PackDate(2999, 12, 31);
// Upper bound on the number of date columns in a time table; LatestDates keeps only the newest
// this many.
constexpr size_t MaxDates = 25;

// The header text carries padding spaces for the grid; Trimmed strips them in the HTML and CSV
// exports.
const char* const CountHeader = " Anzahl ";

// Function-local static that holds the optional clock replacement; while it is empty,
// StatisticsTimeText reads the system clock.
std::function<std::string()>& TimeSource()
{
    static std::function<std::string()> source;
    return source;
}

// The unit header depends only on whether the session rating uses grades.
const char* UnitText(const TSessionRating& rating)
{
    return rating.Grades() ? "  Note  " : " Punkte ";
}

TStatEntry TextCell(std::string text, uint8_t alignment = TStatEntry::alLeft, uint16_t flags = 0)
{
    TStatEntry cell;
    cell.Text = std::move(text);
    cell.Alignment = alignment;
    cell.Flags = flags;
    return cell;
}

// A row title cell that also carries an icon kind and the tree node the row stands for, which the
// chart builders later read back as the series object.
TStatEntry TitleCell(std::string text, uint8_t picture, TTavObj* object, uint16_t flags)
{
    TStatEntry cell = TextCell(std::move(text), TStatEntry::alLeft, flags);
    cell.Picture = picture;
    cell.Object = object;
    return cell;
}

// Fills the count and average cells at `column` and `column + 1`; nothing
// when no rating was counted.
void SetValueCells(TStatisticsTable& table, int row, int column, const TStatValue& value,
                   uint16_t flags = 0)
{
    TStatEntry& count = table.Entries(row, column);
    TStatEntry& average = table.Entries(row, column + 1);
    // Background, alignment and flags are set before the count check, so a cell pair with no
    // ratings is still styled but stays blank.
    count.Background = TStatEntry::bgCount;
    average.Background = TStatEntry::bgAverage;
    count.Alignment = average.Alignment = TStatEntry::alRight;
    count.Flags |= flags;
    average.Flags |= flags;
    if (value.Count < 1)
        return;
    count.Text = std::to_string(value.Count);
    count.Value = value.Count;
    average.Text = AverageText(value.Sum, value.Count, table.Rating.Grades());
    // The average cell keeps the raw sum, not the average, so CellValue can rebuild the full pair
    // from the two cells.
    average.Value = value.Sum;
}

// Unlike SetValueCells, this writes the text even when the count is zero, leaving that case to
// AverageText.
void SetAverageCell(TStatisticsTable& table, int row, int column, const TStatValue& value,
                    uint16_t flags)
{
    TStatEntry& cell = table.Entries(row, column);
    cell.Alignment = TStatEntry::alRight;
    cell.Background = TStatEntry::bgAverage;
    cell.Flags |= flags;
    cell.Text = AverageText(value.Sum, value.Count, table.Rating.Grades());
    cell.Value = value.Sum;
}

// Marks the right neighbour as covered so that the HTML export emits one cell with colspan 2 and
// skips the neighbour.
void SetSpanningHeader(TStatisticsTable& table, int column, std::string text, int64_t value,
                       TTavObj* object, uint16_t flags)
{
    TStatEntry& cell = table.Entries(0, column);
    cell = TextCell(std::move(text), TStatEntry::alCenter, TStatEntry::efSpan | flags);
    cell.Value = value;
    cell.Object = object;
    table.Entries(0, column + 1).Flags |= TStatEntry::efCovered;
}

void AddLineBelow(TStatisticsTable& table, int row)
{
    for (int c = 0; c < table.Entries.Columns(); ++c)
        table.Entries(row, c).Flags |= TStatEntry::efLineBottom;
}

void AddLineRight(TStatisticsTable& table, int column)
{
    for (int r = 0; r < table.Entries.Rows(); ++r)
        table.Entries(r, column).Flags |= TStatEntry::efLineRight;
}

// Adds counts and sums separately, so an average stays exact after merging.
TStatValue& operator+=(TStatValue& a, const TStatValue& b)
{
    a.Count += b.Count;
    a.Sum += b.Sum;
    return a;
}

// Walks the 'G' children of the catalog root in order; a null root yields an empty list.
std::vector<TTavObj*> Areas(TTavObj* catalogRoot)
{
    std::vector<TTavObj*> areas;
    for (TTavObj* g = catalogRoot ? catalogRoot->FirstOfLetter('G') : nullptr; g;
         g = g->NextOfKind())
        areas.push_back(g);
    return areas;
}

// A participant's day records, read once.
std::vector<TDayRecord> DayRecords(TTavObj* participant)
{
    std::vector<TDayRecord> records;
    for (TTavObj* node : DayRecordNodes(participant)) {
        // List nodes are skipped; only leaf nodes hold a day record.
        if (node->IsList())
            continue;
        TDayRecord record;
        ReadDayRecord(node, record); // a damaged record counts what it holds
        records.push_back(std::move(record));
    }
    return records;
}

// Returns the first entry for the area, or nullptr when the record has none.
const TDayAreaEntry* AreaEntry(const TDayRecord& record, int area)
{
    for (const TDayAreaEntry& entry : record.Areas)
        if (entry.Area == area)
            return &entry;
    return nullptr;
}

// The latest (at most 25) dates of the records, ascending; `area` > 0 takes
// only records with an entry for that area.
std::vector<uint32_t> LatestDates(const std::vector<std::vector<TDayRecord>>& records, int area)
{
    // The set removes duplicate dates across participants and keeps them ascending.
    std::set<uint32_t> dates;
    for (const auto& list : records)
        for (const TDayRecord& record : list)
            if (record.Date < LatestDate && (area <= 0 || AreaEntry(record, area)))
                dates.insert(record.Date);
    std::vector<uint32_t> latest(dates.begin(), dates.end());
    // With 30 distinct dates the 5 oldest are erased, leaving the newest 25 in ascending order.
    if (latest.size() > MaxDates)
        latest.erase(latest.begin(), latest.end() - MaxDates);
    return latest;
}

// Columns, header rows and "Durchschnitt" of a time table with `rows` body rows.
void LayOutTimeTable(TStatisticsTable& table, const std::vector<uint32_t>& dates, int rows,
                     std::string description)
{
    // One title column, a count/average pair per date and one overall average column: 3 dates give
    // 2 + 6 = 8 columns.
    int columns = 2 + 2 * int(dates.size());
    table.Entries.Resize(2 + rows, columns);
    table.Entries(0, 0) = TextCell("Zeitliche Entwicklung ");
    table.Entries(1, 0) = TextCell(std::move(description));
    for (size_t j = 0; j < dates.size(); ++j) {
        int column = 1 + 2 * int(j);
        SetSpanningHeader(table, column, StatisticsDateText(dates[j]), dates[j], nullptr, 0);
        table.Entries(1, column) = TextCell(CountHeader, TStatEntry::alCenter);
        table.Entries(1, column + 1) = TextCell(UnitText(table.Rating), TStatEntry::alCenter);
    }
    // The overall average sits alone in the last column and therefore gets no spanning header.
    table.Entries(0, columns - 1) = TextCell("Durchschnitt", TStatEntry::alCenter);
    table.Entries(1, columns - 1) = TextCell(UnitText(table.Rating), TStatEntry::alCenter);
    AddLineBelow(table, 1);
    AddLineRight(table, 0);
    // The separator goes right of each date's average column, which is column 2 + 2j.
    for (size_t j = 0; j < dates.size(); ++j)
        AddLineRight(table, 2 + 2 * int(j));
}

// The value cells of one body row of a time table: per date and the average.
void FillTimeRow(TStatisticsTable& table, int row, const std::vector<TStatValue>& perDate,
                 uint16_t flags)
{
    // Totals across all dates feed the row's last column, so the overall average is weighted by
    // count and not an average of the per-date averages.
    TStatValue total;
    for (size_t j = 0; j < perDate.size(); ++j) {
        SetValueCells(table, row, 1 + 2 * int(j), perDate[j], flags);
        total += perDate[j];
    }
    SetAverageCell(table, row, table.Entries.Columns() - 1, total, flags);
}

} // namespace

// Only the two time tables have a chart kind; 0 means none, and LineChartValues treats it as such.
int GraphicsKindOf(int tableKind)
{
    switch (tableKind) {
    case skAreaTime:
        return skAreaGraphics;
    case skParticipantTime:
        return skParticipantGraphics;
    default:
        return 0;
    }
}

// Every cell is reset to a default entry, so a resize discards all earlier content.
void TStatEntries::Resize(int rows, int columns)
{
    FRows = rows;
    FColumns = columns;
    FCells.assign(size_t(rows) * size_t(columns), TStatEntry{});
}

// Cells are stored row-major; an index out of range trips the assertion.
size_t TStatEntries::Index(int row, int column) const
{
    TAV_ASSERT(row >= 0 && row < FRows && column >= 0 && column < FColumns);
    return size_t(row) * size_t(FColumns) + size_t(column);
}

// An installed time source replaces the clock entirely, which lets tests get stable text.
std::string StatisticsTimeText()
{
    if (TimeSource())
        return TimeSource()();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", local.tm_mday,
                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return text;
}

// Passing an empty function restores the system clock.
void SetStatisticsTimeSource(std::function<std::string()> now)
{
    TimeSource() = std::move(now);
}

// A packed date keeps the day in bits 0–7, the month in bits 8–15 and the year above; the .2 and
// .4 precisions pad with zeros.
std::string StatisticsDateText(uint32_t packedDate)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2u.%.2u.%.4u", packedDate & 0xFF, (packedDate >> 8) & 0xFF,
                  packedDate >> 16);
    return text;
}

// The result counts days from a fixed epoch, so only differences are meaningful: 1 March 2000
// gives era 5, yoe 0, doy 0 and 5 × 146097 = 730485.
int64_t DaysLinear(uint32_t packedDate)
{
    // Days from the civil date (proleptic Gregorian calendar).
    int64_t y = packedDate >> 16;
    int64_t m = (packedDate >> 8) & 0xFF;
    int64_t d = packedDate & 0xFF;
    // January and February count as the end of the previous year, so the leap day falls at the end
    // of the shifted year.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// A null node counts as zero questions.
int NumQuestions(TTavObj* node)
{
    if (!node)
        return 0;
    return CountCatalogElements(TTavObjs{node}).Questions;
}

// ---------------------------------------------------------------- overall statistics

bool ComputeTotalCatalogStatistics(TTavObj* sessionRoot, TTavFile& catalog, TStatisticsTable& table)
{
    // The table is reset first, so a false return leaves an empty table of this kind.
    table = TStatisticsTable{};
    table.Kind = skTotalCatalog;
    table.Title = "Gesamtstatistik";
    table.Rating = LoadSessionRating(sessionRoot);

    // Participants with results, and their (n, s) per (area, topic).
    struct TColumn {
        TSessionParticipant Participant;
        std::map<std::pair<int, int>, TStatValue> Topics;
    };
    std::vector<TColumn> columns;
    std::set<std::pair<int, int>> withResults;
    for (TSessionParticipant& p : SessionParticipants(sessionRoot, false)) {
        // Participants without an 'E' node are left out, so they get no column.
        if (!p.Node->FirstOfLetter('E'))
            continue;
        TColumn column{std::move(p), {}};
        for (TTavObj* e = column.Participant.Node->FirstOfLetter('E'); e; e = e->NextOfKind()) {
            if (!e->IsList())
                continue;
            int area = GET_TYPE_NO(e->Key);
            for (TTavObj* t = e->FirstOfLetter('e'); t; t = t->NextOfKind()) {
                // Each nonzero byte is one rating worth the byte minus one; zero means unrated.
                // The bytes {0, 3, 1} give count 2 and sum 2.
                const uint8_t* data = t->GetData(); // a list: "Keine Daten verfügbar"
                TStatValue value;
                for (int32_t i = 0; i < t->GetSize(); ++i)
                    if (data[i]) {
                        ++value.Count;
                        value.Sum += data[i] - 1;
                    }
                // Every topic seen in results is recorded, even one with no rating, so it can
                // still get a row.
                std::pair<int, int> key{area, GET_TYPE_NO(t->Key)};
                withResults.insert(key);
                column.Topics[key] += value;
            }
        }
        columns.push_back(std::move(column));
    }
    if (columns.empty())
        return false;

    // Rows: the catalog, then each area with results followed by its topics.
    // A topic's ratings count in its row, its area's row and the catalog's
    // row; ratings of topics the catalog does not hold are not shown.
    struct TRow {
        TTavObj* Node;
        std::vector<size_t> Sums; // the rows that a topic row adds to
    };
    // Row 0 is the catalog; its Sums list is never read, because only topic rows are looked up.
    std::vector<TRow> rows{{catalog.Root, {0}}};
    std::map<std::pair<int, int>, size_t> topicRows;
    for (TTavObj* area : Areas(catalog.Root)) {
        // Zero means the area has no row yet, which is unambiguous because row 0 is always the
        // catalog.
        size_t areaRow = 0;
        for (TTavObj* t = area->FirstOfLetter('T'); t; t = t->NextOfKind()) {
            std::pair<int, int> key{GET_TYPE_NO(area->Key), GET_TYPE_NO(t->Key)};
            // Topics without results, and a topic key that repeats in the catalog, get no new row.
            if (!withResults.count(key) || topicRows.count(key))
                continue;
            if (!areaRow) {
                areaRow = rows.size();
                rows.push_back({area, {areaRow}});
            }
            topicRows[key] = rows.size();
            // A topic's ratings are added to its own row, its area's row and row 0.
            rows.push_back({t, {rows.size(), areaRow, 0}});
        }
    }
    // When only the catalog row exists, no result matched a catalog topic.
    if (rows.size() < 2)
        return false;

    int participants = int(columns.size());
    // Title, question count, one pair per participant and an overall average: 2 participants give
    // 7 columns.
    int columnCount = 3 + 2 * participants;
    int last = columnCount - 1;
    table.Entries.Resize(2 + int(rows.size()), columnCount);
    const char* unit = UnitText(table.Rating);
    table.Entries(0, 0) = TextCell("Gesamtstatistik");
    table.Entries(0, 1) = TextCell(CountHeader, TStatEntry::alCenter);
    table.Entries(1, 0) = TextCell("vom " + StatisticsTimeText());
    table.Entries(1, 1) = TextCell("Aufgaben", TStatEntry::alCenter);
    for (int j = 0; j < participants; ++j) {
        int column = 2 + 2 * j;
        SetSpanningHeader(table, column, columns[size_t(j)].Participant.Name, 0,
                          columns[size_t(j)].Participant.Node, TStatEntry::efTimeMenu);
        table.Entries(1, column) = TextCell(CountHeader, TStatEntry::alCenter);
        table.Entries(1, column + 1) = TextCell(unit, TStatEntry::alCenter);
    }
    table.Entries(0, last) = TextCell("Durchschnitt", TStatEntry::alCenter);
    table.Entries(1, last) = TextCell(unit, TStatEntry::alCenter);

    // Row-major grid of pairs, one per row and participant: entry i × participants + j.
    std::vector<TStatValue> values(rows.size() * size_t(participants));
    for (int j = 0; j < participants; ++j)
        for (const auto& [key, value] : columns[size_t(j)].Topics) {
            auto found = topicRows.find(key);
            // Results for topics not found in the catalog are dropped here.
            if (found == topicRows.end())
                continue;
            for (size_t row : rows[found->second].Sums)
                values[row * size_t(participants) + size_t(j)] += value;
        }

    for (size_t i = 0; i < rows.size(); ++i) {
        int row = 2 + int(i);
        TTavObj* node = rows[i].Node;
        int level = CatalogLevel(node);
        // The catalog (level 0) and areas (level 1) are bold and offer the time and graphics
        // menus; topics get neither.
        uint16_t bold = level < 2 ? TStatEntry::efBold : 0;
        uint16_t menus = level < 2 ? TStatEntry::efTimeMenu | TStatEntry::efGraphicsMenu : 0;
        std::string title = level == 0 ? catalog.DisplayName() : ObjDescription(node);
        uint8_t picture = level == 0   ? TStatEntry::pkCatalog
                          : level == 1 ? TStatEntry::pkArea
                                       : TStatEntry::pkTopic;
        table.Entries(row, 0) = TitleCell(title, picture, node, bold | menus);
        int questions = NumQuestions(node);
        table.Entries(row, 1) = TextCell(std::to_string(questions), TStatEntry::alRight, bold);
        table.Entries(row, 1).Value = questions;

        TStatValue rowTotal;
        for (int j = 0; j < participants; ++j) {
            const TStatValue& value = values[i * size_t(participants) + size_t(j)];
            SetValueCells(table, row, 2 + 2 * j, value);
            rowTotal += value;
        }
        // The last column averages over all participants' ratings together.
        SetAverageCell(table, row, last, rowTotal, bold);
    }
    AddLineBelow(table, 1);
    AddLineBelow(table, table.Entries.Rows() - 1);
    AddLineRight(table, 0);
    AddLineRight(table, 1);
    // The separator goes right of each participant's average column.
    for (int j = 0; j < participants; ++j)
        AddLineRight(table, 3 + 2 * j);
    return true;
}

// ---------------------------------------------------------------- development over time

bool ComputeAreaTimeStatistics(TTavObj* sessionRoot, TTavFile& catalog, TTavObj* scope,
                               TStatisticsTable& table)
{
    table = TStatisticsTable{};
    table.Kind = skAreaTime;
    // Any scope other than an area, null included, means the whole catalog, with area 0 meaning no
    // area filter.
    bool isArea = CatalogLevel(scope) == 1;
    table.Scope = isArea ? scope : catalog.Root;
    table.Rating = LoadSessionRating(sessionRoot);
    int area = isArea ? GET_TYPE_NO(scope->Key) : 0;

    auto participants = SessionParticipants(sessionRoot, false);
    std::vector<std::vector<TDayRecord>> records;
    for (const TSessionParticipant& p : participants)
        records.push_back(DayRecords(p.Node));
    std::vector<uint32_t> dates = LatestDates(records, area);
    if (dates.empty())
        return false;

    // Participants with any record from the first shown date on.
    std::vector<size_t> shown;
    // A participant is listed if they have any record on or after the first shown date, even one
    // without an entry for the selected area.
    for (size_t i = 0; i < participants.size(); ++i)
        if (std::any_of(records[i].begin(), records[i].end(),
                        [&](const TDayRecord& r) { return r.Date >= dates.front(); }))
            shown.push_back(i);
    if (shown.empty())
        return false;

    std::string description = isArea ? ObjDescription(scope) : catalog.ShortName();
    table.Title = "Zeitliche Entwicklung";
    if (isArea)
        table.Title += ": " + description;
    // One row per shown participant plus the "Gesamt" row.
    LayOutTimeTable(table, dates, int(shown.size()) + 1, description);

    std::vector<TStatValue> totals(dates.size());
    for (size_t k = 0; k < shown.size(); ++k) {
        const TSessionParticipant& p = participants[shown[k]];
        std::vector<TStatValue> perDate(dates.size());
        for (const TDayRecord& record : records[shown[k]]) {
            // Records whose dates fell outside the newest dates find no column and are skipped.
            auto at = std::lower_bound(dates.begin(), dates.end(), record.Date);
            if (at == dates.end() || *at != record.Date)
                continue;
            TStatValue& value = perDate[size_t(at - dates.begin())];
            // Catalog scope uses the record's own totals; area scope uses only that area's entry,
            // if any.
            if (!isArea)
                value += TStatValue{record.Count, record.Sum};
            else if (const TDayAreaEntry* entry = AreaEntry(record, area))
                value += TStatValue{entry->Count, entry->Sum};
        }
        int row = 2 + int(k);
        table.Entries(row, 0) = TitleCell(p.Name, TStatEntry::pkParticipant, p.Node, 0);
        FillTimeRow(table, row, perDate, 0);
        for (size_t j = 0; j < dates.size(); ++j)
            totals[j] += perDate[j];
    }
    // The last row sums every shown participant per date.
    int totalRow = table.Entries.Rows() - 1;
    table.Entries(totalRow, 0) = TextCell("Gesamt", TStatEntry::alLeft, TStatEntry::efBold);
    FillTimeRow(table, totalRow, totals, TStatEntry::efBold);
    AddLineBelow(table, totalRow - 1);
    AddLineBelow(table, totalRow);
    return true;
}

bool ComputeParticipantTimeStatistics(TTavObj* sessionRoot, TTavFile& catalog, TTavObj* participant,
                                      TStatisticsTable& table)
{
    table = TStatisticsTable{};
    table.Kind = skParticipantTime;
    table.Rating = LoadSessionRating(sessionRoot);
    auto participants = SessionParticipants(sessionRoot, false);
    auto found = std::find_if(participants.begin(), participants.end(),
                              [&](const TSessionParticipant& p) { return p.Node == participant; });
    // A null participant selects the first participant; any other pointer must match one exactly.
    if (!participant && !participants.empty())
        found = participants.begin();
    if (found == participants.end())
        return false;
    table.Scope = found->Node;

    std::vector<std::vector<TDayRecord>> records{DayRecords(found->Node)};
    std::vector<uint32_t> dates = LatestDates(records, 0);
    if (dates.empty())
        return false;
    std::vector<const TDayRecord*> shownRecords;
    // The pointers point into records[0], which is not changed afterwards, so they stay valid.
    for (const TDayRecord& record : records[0])
        if (std::binary_search(dates.begin(), dates.end(), record.Date))
            shownRecords.push_back(&record);

    std::vector<TTavObj*> areas;
    // Only areas with an entry in at least one shown record get a row.
    for (TTavObj* area : Areas(catalog.Root))
        if (std::any_of(shownRecords.begin(), shownRecords.end(), [&](const TDayRecord* r) {
                return AreaEntry(*r, GET_TYPE_NO(area->Key)) != nullptr;
            }))
            areas.push_back(area);
    if (areas.empty())
        return false;

    table.Title = "Zeitliche Entwicklung: " + found->Name;
    LayOutTimeTable(table, dates, 1 + int(areas.size()), found->Name);
    // Called only with dates of shown records, so the index always lies inside the date list.
    auto dateIndex = [&](uint32_t date) {
        return size_t(std::lower_bound(dates.begin(), dates.end(), date) - dates.begin());
    };
    std::vector<TStatValue> perDate(dates.size());
    for (const TDayRecord* record : shownRecords)
        perDate[dateIndex(record->Date)] += TStatValue{record->Count, record->Sum};
    table.Entries(2, 0) =
        TitleCell(catalog.DisplayName(), TStatEntry::pkCatalog, catalog.Root, TStatEntry::efBold);
    FillTimeRow(table, 2, perDate, TStatEntry::efBold);
    for (size_t i = 0; i < areas.size(); ++i) {
        int area = GET_TYPE_NO(areas[i]->Key);
        // The buffer is cleared before each area, so values do not carry over between rows.
        std::fill(perDate.begin(), perDate.end(), TStatValue{});
        for (const TDayRecord* record : shownRecords)
            if (const TDayAreaEntry* entry = AreaEntry(*record, area))
                perDate[dateIndex(record->Date)] += TStatValue{entry->Count, entry->Sum};
        int row = 3 + int(i);
        table.Entries(row, 0) =
            TitleCell(ObjDescription(areas[i]), TStatEntry::pkArea, areas[i], 0);
        FillTimeRow(table, row, perDate, 0);
    }
    AddLineBelow(table, table.Entries.Rows() - 1);
    return true;
}

bool ComputeGridStatistics(int kind, TTavObj* sessionRoot, TTavFile& catalog, TTavObj* scope,
                           TStatisticsTable& table)
{
    // An unknown kind asserts and returns false without touching the table.
    switch (kind) {
    case skTotalCatalog:
        return ComputeTotalCatalogStatistics(sessionRoot, catalog, table);
    case skAreaTime:
        return ComputeAreaTimeStatistics(sessionRoot, catalog, scope, table);
    case skParticipantTime:
        return ComputeParticipantTimeStatistics(sessionRoot, catalog, scope, table);
    default:
        TAV_ASSERT(false);
        return false;
    }
}

// ---------------------------------------------------------------- chart values

const TStatValue& TStatisticsValues::Value(int category, int series) const
{
    // Values are grouped by category, each holding one pair per series in series order, matching
    // what FillValues pushes.
    TAV_ASSERT(category >= 0 && size_t(category) < Categories.size() && series >= 0 &&
               size_t(series) < Series.size());
    return Values[size_t(category) * Series.size() + size_t(series)];
}

namespace {

// The count cell's Value holds the count and its right neighbour's Value holds the sum, as written
// by SetValueCells.
TStatValue CellValue(const TStatisticsTable& table, int row, int countColumn)
{
    return {table.Entries(row, countColumn).Value, table.Entries(row, countColumn + 1).Value};
}

// Values of the rows (series) at the count columns of the categories.
void FillValues(TStatisticsValues& values, const TStatisticsTable& table,
                const std::vector<int>& rows, const std::vector<int>& countColumns)
{
    // Series names and objects come from column 0 of each row, in the given row order.
    for (int row : rows)
        values.Series.push_back({table.Entries(row, 0).Text, table.Entries(row, 0).Object});
    for (int column : countColumns)
        for (int row : rows)
            values.Values.push_back(CellValue(table, row, column));
}

} // namespace

TStatisticsValues BarChartValues(const TStatisticsTable& total, TTavObj* scope)
{
    TStatisticsValues values;
    values.Kind = skBarGraphics;
    values.Title = "Grafik: " + total.Title;
    values.Rating = total.Rating;
    // A table of another kind, or one with no body row, gives values with a title but no data.
    if (total.Kind != skTotalCatalog || total.Entries.Rows() < 3)
        return values;
    const TStatEntries& e = total.Entries;
    // Any non-area scope falls back to the catalog, which is always the first body row.
    if (CatalogLevel(scope) != 1)
        scope = e(2, 0).Object; // the catalog
    std::vector<int> rows;
    int scopeRow = -1;
    for (int r = 2; r < e.Rows(); ++r) {
        TTavObj* node = e(r, 0).Object;
        // Rows whose node is a direct child of the scope become series; the scope's own row is
        // remembered separately.
        if (node && node->Parent == scope)
            rows.push_back(r);
        if (node == scope)
            scopeRow = r;
    }
    if (scopeRow < 0)
        return values;
    // The scope's own row is added last, after its children.
    rows.push_back(scopeRow);
    std::vector<int> columns;
    // Steps through the count column of each participant and stops before the overall average
    // column: with 2 participants, c takes 2 and 4, while column 6 is the average.
    for (int c = 2; c + 1 < e.Columns() - 1; c += 2) {
        values.Categories.push_back({e(0, c).Text, e(0, c).Object});
        columns.push_back(c);
    }
    FillValues(values, total, rows, columns);
    return values;
}

TStatisticsValues LineChartValues(const TStatisticsTable& timeTable)
{
    TStatisticsValues values;
    values.Kind = GraphicsKindOf(timeTable.Kind);
    values.Title = "Grafik: " + timeTable.Title;
    values.Rating = timeTable.Rating;
    const TStatEntries& e = timeTable.Entries;
    if (!values.Kind || e.Rows() < 3)
        return values;
    // The catalog row leads a participant's table, "Gesamt" ends an area's.
    int totalRow = timeTable.Kind == skParticipantTime ? 2 : e.Rows() - 1;
    std::vector<int> rows;
    for (int r = 2; r < e.Rows(); ++r)
        if (r != totalRow)
            rows.push_back(r);
    rows.push_back(totalRow);
    std::vector<int> columns;
    // Row 0 of the first date column holds the packed date, so each category's position is its day
    // distance from the first date.
    int64_t first = DaysLinear(uint32_t(e(0, 1).Value));
    for (int c = 1; c < e.Columns() - 1; c += 2) {
        uint32_t date = uint32_t(e(0, c).Value);
        // Dates two weeks apart give positions 0 and 14, so gaps between dates keep their true
        // length.
        values.Categories.push_back({e(0, c).Text, nullptr, DaysLinear(date) - first});
        columns.push_back(c);
    }
    FillValues(values, timeTable, rows, columns);
    return values;
}

int64_t ValueHeight(const TStatValue& value, int top, int64_t fullHeight)
{
    // No ratings gives -1, which is distinct from a zero-height value.
    if (value.Count < 1)
        return -1;
    // Sum counts ratings minus one, so count + sum is the rating total plus one per rating: count
    // 2, sum 6, top 4 and height 100 give 100 × 8 / 10 = 80.
    int64_t height = fullHeight * (value.Count + value.Sum) / (value.Count * (top + 1));
    return std::clamp<int64_t>(height, 0, fullHeight);
}

// ---------------------------------------------------------------- text forms

std::string StatisticsTabText(const TStatisticsTable& table)
{
    // Cells are joined by tabs and rows end in CRLF; text is not trimmed, and covered cells come
    // out as empty fields.
    std::string text;
    const TStatEntries& e = table.Entries;
    for (int r = 0; r < e.Rows(); ++r) {
        for (int c = 0; c < e.Columns(); ++c) {
            if (c)
                text += '\t';
            text += e(r, c).Text;
        }
        text += "\r\n";
    }
    return text;
}

namespace {

// Only spaces are stripped, at both ends; a text made only of spaces becomes empty.
std::string Trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::string StatisticsHtml(const TStatisticsTable& table)
{
    // The cell's Alignment modulo 3 selects the attribute, so any value falls inside this array.
    static const char* const Align[] = {"left", "right", "center"};
    std::string html = "<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(table.Title) +
                       "</title></head><body><table border=\"1\" cellspacing=\"0\">\n";
    const TStatEntries& e = table.Entries;
    for (int r = 0; r < e.Rows(); ++r) {
        html += "<tr>";
        for (int c = 0; c < e.Columns(); ++c) {
            const TStatEntry& cell = e(r, c);
            // A covered cell is the right half of a spanning header and is absorbed by colspan.
            if (cell.Has(TStatEntry::efCovered))
                continue;
            html += "<td";
            if (cell.Has(TStatEntry::efSpan) && c + 1 < e.Columns())
                html += " colspan=\"2\"";
            html += std::string(" align=\"") + Align[cell.Alignment % 3] + "\">";
            std::string text = HtmlEscape(Trimmed(cell.Text));
            // Bold applies only to non-empty text, so empty cells get no empty b tags.
            html += cell.Has(TStatEntry::efBold) && !text.empty() ? "<b>" + text + "</b>" : text;
            html += "</td>";
        }
        html += "</tr>\n";
    }
    html += "</table></body></html>\n";
    return html;
}

std::string StatisticsCsv(const TStatisticsTable& table)
{
    std::string csv;
    const TStatEntries& e = table.Entries;
    for (int r = 0; r < e.Rows(); ++r) {
        for (int c = 0; c < e.Columns(); ++c) {
            if (c)
                csv += ';';
            std::string text = Trimmed(e(r, c).Text);
            // A field is quoted only if it holds a semicolon, quote or line break, and inner
            // quotes are doubled: a"b becomes "a""b".
            if (text.find_first_of(";\"\r\n") == std::string::npos) {
                csv += text;
                continue;
            }
            csv += '"';
            for (char ch : text) {
                if (ch == '"')
                    csv += '"';
                csv += ch;
            }
            csv += '"';
        }
        csv += "\r\n";
    }
    return csv;
}
