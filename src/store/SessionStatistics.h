#pragma once
// The statistics of a learning session, as tables of cells and as the
// numbers of the charts drawn from them. Three tables exist:
//  - the overall statistics of the catalog (kind 1): per area and topic with
//    results, per participant the number of rated questions and their
//    average, from the rating bytes (the latest rating of each question);
//  - the development over the 25 latest dates of an area or the whole
//    catalog (kind 2), per participant, from the day records;
//  - the development of one participant over its 25 latest dates (kind 3),
//    per area, from the day records.
// A bar chart (kind 4) derives from the overall table, line charts (kinds 5
// and 6) from the two time tables. Texts are UTF-8.

#include "store/SessionSetup.h"
#include "store/TavObj.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TTavFile;

enum TStatisticsKind {
    skTotalCatalog = 1,
    skAreaTime = 2,
    skParticipantTime = 3,
    skBarGraphics = 4,
    skAreaGraphics = 5,
    skParticipantGraphics = 6,
};

// The chart kind that a table kind offers with "Grafik...", 0 for none.
int GraphicsKindOf(int tableKind);

// One cell of a statistics table.
struct TStatEntry {
    enum TAlignment : uint8_t { alLeft = 0, alRight = 1, alCenter = 2 };
    enum TPicture : uint8_t { pkNone = 0, pkCatalog, pkArea, pkTopic, pkParticipant };
    enum TBackground : uint8_t { bgGrid = 0, bgCount = 1, bgAverage = 2 };
    enum TFlag : uint16_t {
        efLineRight = 1,
        efLineBottom = 2,
        efSpan = 4,    // spans this and the next column
        efCovered = 8, // covered by the cell to its left
        efBold = 16,
        efTimeMenu = 32,     // offers "&Zeitstatistik..."
        efGraphicsMenu = 64, // offers "&Grafik..."
    };
    std::string Text;
    uint8_t Alignment = alLeft;
    uint8_t Picture = pkNone;
    uint8_t Background = bgGrid;
    // Count or sum of ratings for totals and charts; a date header holds the
    // packed date.
    int64_t Value = 0;
    // The catalog, area, topic or participant node a title cell stands for.
    TTavObj* Object = nullptr;
    uint16_t Flags = 0;

    bool Has(uint16_t flag) const { return Flags & flag; }
    bool OffersMenu() const { return Flags & (efTimeMenu | efGraphicsMenu); }
};

class TStatEntries {
public:
    void Resize(int rows, int columns);
    int Rows() const { return FRows; }
    int Columns() const { return FColumns; }
    TStatEntry& operator()(int row, int column) { return FCells[Index(row, column)]; }
    const TStatEntry& operator()(int row, int column) const { return FCells[Index(row, column)]; }

private:
    size_t Index(int row, int column) const;
    int FRows = 0;
    int FColumns = 0;
    std::vector<TStatEntry> FCells;
};

struct TStatisticsTable {
    int Kind = 0;
    std::string Title;
    // The area or catalog root (kind 2), the participant (kind 3), or none.
    TTavObj* Scope = nullptr;
    TSessionRating Rating;
    TStatEntries Entries;
};

// The current date and time as the overall table's header shows it
// ("13.12.2026 09:05:00"). Tests replace the clock; an empty function
// restores it.
std::string StatisticsTimeText();
void SetStatisticsTimeSource(std::function<std::string()> now);
// A packed date (year * 65536 + month * 256 + day) as "dd.mm.yyyy".
std::string StatisticsDateText(uint32_t packedDate);
// The number of days from a fixed origin to the packed date.
int64_t DaysLinear(uint32_t packedDate);
// The number of all questions under a catalog, area or topic (no filter).
int NumQuestions(TTavObj* node);

// The tables. Each returns false when there is nothing to show (then the
// table is undefined). `catalog` is the session's catalog; an `e###` node
// that is a list raises ETavError "Keine Daten verfügbar".
bool ComputeTotalCatalogStatistics(TTavObj* sessionRoot, TTavFile& catalog,
                                   TStatisticsTable& table);
// `scope`: a subject area of the catalog, or the catalog root.
bool ComputeAreaTimeStatistics(TTavObj* sessionRoot, TTavFile& catalog, TTavObj* scope,
                               TStatisticsTable& table);
// `participant`: a `P###` node, none for the first participant.
bool ComputeParticipantTimeStatistics(TTavObj* sessionRoot, TTavFile& catalog, TTavObj* participant,
                                      TStatisticsTable& table);
// Kinds 1 to 3 by number.
bool ComputeGridStatistics(int kind, TTavObj* sessionRoot, TTavFile& catalog, TTavObj* scope,
                           TStatisticsTable& table);

// The numbers (count n, sum s of the ratings r) of one chart value.
struct TStatValue {
    int64_t Count = 0;
    int64_t Sum = 0;
    bool operator==(const TStatValue&) const = default;
};

// The numbers of one chart: categories (participants of a bar chart, dates
// of a line chart) and series (rows of the table), a value per pair.
struct TStatisticsValues {
    struct TItem {
        std::string Name;
        TTavObj* Object = nullptr;
        int64_t Days = 0; // dates: the distance in days from the first date
    };
    int Kind = 0;
    std::string Title; // "Grafik: " and the table's title
    TSessionRating Rating;
    std::vector<TItem> Categories;
    std::vector<TItem> Series;
    std::vector<TStatValue> Values; // category-major

    int Top() const { return Rating.Top(); }
    const TStatValue& Value(int category, int series) const;
    bool Empty() const { return Categories.empty() || Series.empty(); }
};

// Bar chart from the overall table: the rows directly under `scope` (an
// area: its topics; anything else: the catalog's areas) and the scope's own
// row, per participant.
TStatisticsValues BarChartValues(const TStatisticsTable& total, TTavObj* scope);
// Line chart from a time table: the area or participant rows and then the
// total row, per date.
TStatisticsValues LineChartValues(const TStatisticsTable& timeTable);
// The height of a value in a chart of full height H: -1 (nothing) for
// n < 1, else H * (n + s) / (n * (top + 1)), i.e. proportional to
// (average + 1) / (top + 1). A damaged rating above the top is cut at H.
int64_t ValueHeight(const TStatValue& value, int top, int64_t fullHeight);

// A table as text: one line per row ("\r\n"), the cells separated by tabs.
std::string StatisticsTabText(const TStatisticsTable& table);
// A table as an HTML table (spanning cells as colspan, bold cells in <b>).
std::string StatisticsHtml(const TStatisticsTable& table);
// A table as CSV for spreadsheets with the decimal comma: ";" between the
// cells (trimmed), a cell quoted only when it holds ";", a quote or a line
// break, "\r\n" after each row.
std::string StatisticsCsv(const TStatisticsTable& table);
