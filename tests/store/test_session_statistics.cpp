// The statistics tables of a learning session and the chart values drawn
// from them, on hand-built sessions.

#include "SessionTestUtil.h"
#include "store/SessionResults.h"
#include "store/SessionStatistics.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

namespace {

// Two consecutive packed dates; Rate uses Day1 unless told otherwise, and tests that use both get
// two date columns in the time tables.
constexpr uint32_t Day1 = PackDate(2026, 3, 2);
constexpr uint32_t Day2 = PackDate(2026, 3, 3);

// Judging by the expected question counts (60 for the catalog, 20 per area, 10 per topic), the
// catalog has 3 areas of 2 topics of 10 questions. The session has Anna as participant 1 and Ben
// as participant 2.
struct TStatisticsTest : ::testing::Test {
    TSessionCatalog Catalog{3, 2, 10};
    std::unique_ptr<TTavFile> Session = NewSession({"Anna", "Ben"});
    // Members are initialized in declaration order, so Session must stay above Anna and Ben, or
    // Participant would dereference an empty pointer.
    TTavObj* Anna = Participant(*Session, 1);
    TTavObj* Ben = Participant(*Session, 2);

    TStatisticsTest()
    {
        // A fixed clock makes the "vom ..." header cell predictable; the destructor clears it
        // again with an empty function so later tests do not inherit it.
        SetStatisticsTimeSource([] { return std::string("02.03.2026 10:00:00"); });
        // Only areas 1 to 3 and the two topics of area 1 get titles; other topics show as "Thema
        // ohne Bezeichnung".
        ObjSetText(Catalog.Area(1), Keys::titl, "Algebra");
        ObjSetText(Catalog.Area(2), Keys::titl, "Geometrie");
        ObjSetText(Catalog.Area(3), Keys::titl, "Stochastik");
        ObjSetText(Catalog.Topic(1, 1), Keys::titl, "Terme");
        ObjSetText(Catalog.Topic(1, 2), Keys::titl, "Gleichungen");
        // The catalog row shows only the base name of this path, "Mathe.kat".
        Catalog.File->SetFileName("/tmp/Mathe.kat");
        Catalog.File->SetModified(false);
    }
    ~TStatisticsTest() override { SetStatisticsTimeSource({}); }

    // g, t and f pick area, topic and question; r is the raw rating byte. In grade mode the calls'
    // comments show r as grade 6 - r, so 5 is grade 1 and 0 is grade 6.
    void Rate(TTavObj* who, int g, int t, int f, int r, uint32_t date = Day1)
    {
        WriteRating(who, QuestionNumbersOf(Catalog.Question(g, t, f)), r, date);
    }
    // Stores a session rating whose second field is the maximum points; with it the tables label
    // averages " Punkte " instead of "  Note  ".
    void UsePoints(int maximum)
    {
        StoreSessionRating(Session->Root, TSessionRating{0, uint8_t(maximum), 0, 1});
    }
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; on failure the empty table makes the caller's row checks fail too.
    TStatisticsTable Total()
    {
        TStatisticsTable table;
        EXPECT_TRUE(ComputeTotalCatalogStatistics(Session->Root, *Catalog.File, table));
        return table;
    }
    TStatisticsTable AreaTime(TTavObj* scope)
    {
        TStatisticsTable table;
        EXPECT_TRUE(ComputeAreaTimeStatistics(Session->Root, *Catalog.File, scope, table));
        return table;
    }
};

// The texts of one row.
std::vector<std::string> RowTexts(const TStatisticsTable& table, int row)
{
    std::vector<std::string> texts;
    for (int c = 0; c < table.Entries.Columns(); ++c)
        texts.push_back(table.Entries(row, c).Text);
    return texts;
}

using Texts = std::vector<std::string>;

} // namespace

// The title row and column heads depend on who rated: a participant gets a count column and a
// grade column under one spanning name cell. The catalog row works out as Anna 2 questions with
// grades 1 and 3 giving (1+3)/2 = 2,0, Ben grades 6 and 2 giving 4,0, and the average over all
// four, (1+3+6+2)/4 = 3,0.
TEST_F(TStatisticsTest, OverallTableWithGrades)
{
    Rate(Anna, 1, 1, 1, 5); // grade 1
    Rate(Anna, 1, 1, 2, 3); // grade 3
    Rate(Ben, 1, 2, 4, 0);  // grade 6
    Rate(Ben, 3, 1, 1, 4);  // grade 2
    TStatisticsTable table = Total();
    EXPECT_EQ(table.Title, "Gesamtstatistik");
    EXPECT_EQ(RowTexts(table, 0),
              (Texts{"Gesamtstatistik", " Anzahl ", "Anna", "", "Ben", "", "Durchschnitt"}));
    EXPECT_EQ(RowTexts(table, 1), (Texts{"vom 02.03.2026 10:00:00", "Aufgaben", " Anzahl ",
                                         "  Note  ", " Anzahl ", "  Note  ", "  Note  "}));
    // Catalog, area 1 with both topics, area 3 with its first topic; no area 2.
    EXPECT_EQ(table.Entries.Rows(), 2 + 6);
    // Area 2 has no rating and gets no row. Algebra: Anna (1+3)/2 = 2,0, Ben's one grade 6, and
    // the mean over the three ratings (1+3+6)/3 = 3,33, shown as "3,3".
    EXPECT_EQ(RowTexts(table, 2), (Texts{"Mathe.kat", "60", "2", "2,0", "2", "4,0", "3,0"}));
    EXPECT_EQ(RowTexts(table, 3), (Texts{"Algebra", "20", "2", "2,0", "1", "6,0", "3,3"}));
    EXPECT_EQ(RowTexts(table, 4), (Texts{"Terme", "10", "2", "2,0", "", "", "2,0"}));
    EXPECT_EQ(RowTexts(table, 5), (Texts{"Gleichungen", "10", "", "", "1", "6,0", "6,0"}));
    EXPECT_EQ(RowTexts(table, 6), (Texts{"Stochastik", "20", "", "", "1", "2,0", "2,0"}));
    EXPECT_EQ(table.Entries(7, 0).Text, "Thema ohne Bezeichnung");

    // Cells: pictures, menus, spans, values for totals and charts.
    const TStatEntries& e = table.Entries;
    EXPECT_EQ(e(2, 0).Picture, TStatEntry::pkCatalog);
    EXPECT_EQ(e(3, 0).Picture, TStatEntry::pkArea);
    EXPECT_EQ(e(4, 0).Picture, TStatEntry::pkTopic);
    EXPECT_TRUE(e(3, 0).Has(TStatEntry::efBold | TStatEntry::efTimeMenu));
    EXPECT_TRUE(e(3, 0).Has(TStatEntry::efGraphicsMenu));
    EXPECT_FALSE(e(4, 0).OffersMenu());
    EXPECT_EQ(e(3, 0).Object, Catalog.Area(1));
    EXPECT_TRUE(e(0, 2).Has(TStatEntry::efSpan | TStatEntry::efTimeMenu));
    EXPECT_TRUE(e(0, 3).Has(TStatEntry::efCovered));
    EXPECT_EQ(e(0, 2).Object, Anna);
    // Values hold raw sums, not grades. The text "2,0" fits them: 8/2 = 4 raw, and 6 - 4 = grade
    // 2.
    EXPECT_EQ(e(4, 2).Value, 2); // n
    EXPECT_EQ(e(4, 3).Value, 8); // s = 5 + 3
    EXPECT_EQ(e(4, 2).Background, TStatEntry::bgCount);
    EXPECT_EQ(e(4, 3).Background, TStatEntry::bgAverage);
    EXPECT_TRUE(e(7, 0).Has(TStatEntry::efLineBottom));
    EXPECT_TRUE(e(2, 6).Has(TStatEntry::efBold));
}

// Each case builds its own one-participant session so ratings never accumulate; only the catalog
// is shared. Points: (7+8+10)/3 = 8,33, shown as "8,3".
TEST_F(TStatisticsTest, AveragesWithTheDecimalComma)
{
    struct TCase {
        bool Grades;
        std::vector<int> Ratings;
        const char* Average;
    } cases[] = {
        {true, {5, 3}, "2,0"},      // grades 1 and 3
        {false, {7, 8, 10}, "8,3"}, // points
        {true, {5, 4}, "1,5"},      // rounded half up
        {false, {0}, "0,0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Average);
        auto session = NewSession({"Anna"});
        if (!c.Grades)
            StoreSessionRating(session->Root, TSessionRating{0, 10, 0, 1});
        // f counts up, so each rating goes to a distinct question of area 2, topic 1.
        int f = 1;
        for (int r : c.Ratings)
            WriteRating(Participant(*session, 1), QuestionNumbersOf(Catalog.Question(2, 1, f++)), r,
                        Day1);
        TStatisticsTable table;
        ASSERT_TRUE(ComputeTotalCatalogStatistics(session->Root, *Catalog.File, table));
        // Row 4 is that topic: two header rows, then the catalog (row 2) and area 2 (row 3).
        EXPECT_EQ(table.Entries(4, 2).Text, std::to_string(c.Ratings.size()));
        EXPECT_EQ(table.Entries(4, 3).Text, c.Average);
        EXPECT_EQ(table.Entries(1, 3).Text, c.Grades ? "  Note  " : " Punkte ");
    }
}

// Overall only the latest rating of a question counts. Over time, every dated rating counts in its
// date column.
TEST_F(TStatisticsTest, RatedTwiceCountsOnceOverallAndTwiceOverTime)
{
    Rate(Anna, 2, 1, 3, 1, Day1); // grade 5
    Rate(Anna, 2, 1, 3, 5, Day2); // the same question again: grade 1
    TStatisticsTable total = Total();
    // Only five columns, because Ben, with no ratings, gets no column pair in the overall table.
    EXPECT_EQ(RowTexts(total, 4), (Texts{"Thema ohne Bezeichnung", "10", "1", "1,0", "1,0"}));

    TStatisticsTable time = AreaTime(Catalog.Area(2));
    EXPECT_EQ(time.Title, "Zeitliche Entwicklung: Geometrie");
    EXPECT_EQ(RowTexts(time, 0), (Texts{"Zeitliche Entwicklung ", "02.03.2026", "", "03.03.2026",
                                        "", "Durchschnitt"}));
    EXPECT_EQ(RowTexts(time, 1),
              (Texts{"Geometrie", " Anzahl ", "  Note  ", " Anzahl ", "  Note  ", "  Note  "}));
    // Anna's average 3,0 is (5+1)/2 over both dated ratings, not her latest grade alone.
    EXPECT_EQ(RowTexts(time, 2), (Texts{"Anna", "1", "5,0", "1", "1,0", "3,0"}));
    EXPECT_EQ(RowTexts(time, 3), (Texts{"Gesamt", "1", "5,0", "1", "1,0", "3,0"}));
    EXPECT_EQ(time.Entries.Rows(), 4); // Ben has no records

    // The same question twice on one day: one date, count 2.
    Rate(Ben, 2, 1, 3, 2, Day2);
    Rate(Ben, 2, 1, 3, 4, Day2);
    // With the catalog root as scope the title has no suffix, and the file name heads the name
    // column.
    time = AreaTime(Catalog.Root());
    EXPECT_EQ(time.Title, "Zeitliche Entwicklung");
    EXPECT_EQ(time.Entries(1, 0).Text, "Mathe.kat");
    EXPECT_EQ(RowTexts(time, 3), (Texts{"Ben", "", "", "2", "3,0", "3,0"}));
    // Gesamt on the second date: Anna's grade 1 plus Ben's 4 and 2 make 7/3 = 2,33, shown as
    // "2,3". The overall average (5+1+4+2)/4 = 3,0.
    EXPECT_EQ(RowTexts(time, 4), (Texts{"Gesamt", "1", "5,0", "3", "2,3", "3,0"}));
    EXPECT_EQ(RowTexts(Total(), 2)[4], "1"); // Ben: one question overall

    TStatisticsTable own;
    ASSERT_TRUE(ComputeParticipantTimeStatistics(Session->Root, *Catalog.File, Ben, own));
    EXPECT_EQ(own.Title, "Zeitliche Entwicklung: Ben");
    EXPECT_EQ(RowTexts(own, 1), (Texts{"Ben", " Anzahl ", "  Note  ", "  Note  "}));
    EXPECT_EQ(RowTexts(own, 2), (Texts{"Mathe.kat", "2", "3,0", "3,0"}));
    EXPECT_EQ(RowTexts(own, 3), (Texts{"Geometrie", "2", "3,0", "3,0"}));
}

// Only the newest 25 dates become columns: one name column, a count/grade pair per date, and an
// average column.
TEST_F(TStatisticsTest, DevelopmentShowsThe25LatestDates)
{
    // 30 days in March and April, one rating each; Ben rated only in area 2,
    // on the last day, and once long before in area 3.
    std::vector<uint32_t> days;
    for (int d = 1; d <= 30; ++d)
        days.push_back(d <= 20 ? PackDate(2026, 3, 10 + d) : PackDate(2026, 4, d - 20));
    for (size_t i = 0; i < days.size(); ++i)
        Rate(Anna, 3, 1, 1 + int(i % 10), int(i % 6), days[i]);
    Rate(Ben, 2, 1, 1, 5, days.back());
    Rate(Ben, 3, 2, 1, 5, PackDate(2025, 12, 1));

    for (TTavObj* scope : {Catalog.Area(3), Catalog.Root()}) {
        TStatisticsTable time = AreaTime(scope);
        EXPECT_EQ(time.Entries.Columns(), 2 + 2 * 25);
        EXPECT_EQ(time.Entries(0, 1).Text, "16.03.2026"); // the 6th day
        EXPECT_EQ(time.Entries(0, 1).Value, days[5]);
        // Column 49 = 1 + 2*24, the count column of the 25th, newest date.
        EXPECT_EQ(time.Entries(0, 49).Text, "10.04.2026");
        // Ben is listed in area 3 with empty cells up to the last day.
        EXPECT_EQ(time.Entries.Rows(), 5);
        EXPECT_EQ(time.Entries(3, 0).Text, "Ben");
        EXPECT_EQ(time.Entries(3, 1).Text, "");
        // Ben's December rating lies before the window: in area 3 his cells stay empty, but under
        // the root his April rating in area 2 fills the last date.
        EXPECT_EQ(time.Entries(3, 49).Text, scope == Catalog.Root() ? "1" : "");
    }
    TStatisticsTable own;
    ASSERT_TRUE(ComputeParticipantTimeStatistics(Session->Root, *Catalog.File, Anna, own));
    EXPECT_EQ(own.Entries.Columns(), 2 + 2 * 25);
    EXPECT_EQ(own.Entries(0, 1).Text, "16.03.2026");
    // Ben's own development: his two days, areas 2 and 3.
    ASSERT_TRUE(ComputeParticipantTimeStatistics(Session->Root, *Catalog.File, Ben, own));
    // A participant's own development uses only his own dates, here two, not Anna's 25.
    EXPECT_EQ(RowTexts(own, 0), (Texts{"Zeitliche Entwicklung ", "01.12.2025", "", "10.04.2026", "",
                                       "Durchschnitt"}));
    EXPECT_EQ(RowTexts(own, 3), (Texts{"Geometrie", "", "", "1", "1,0", "1,0"}));
    EXPECT_EQ(RowTexts(own, 4), (Texts{"Stochastik", "1", "1,0", "", "", "1,0"}));

    // Area 1 has no records: no table.
    TStatisticsTable none;
    EXPECT_FALSE(ComputeAreaTimeStatistics(Session->Root, *Catalog.File, Catalog.Area(1), none));
}

// With no ratings at all each computation returns false, including the participant one given
// nullptr.
TEST_F(TStatisticsTest, NothingToShow)
{
    TStatisticsTable table;
    EXPECT_FALSE(ComputeTotalCatalogStatistics(Session->Root, *Catalog.File, table));
    EXPECT_FALSE(ComputeAreaTimeStatistics(Session->Root, *Catalog.File, Catalog.Root(), table));
    EXPECT_FALSE(ComputeParticipantTimeStatistics(Session->Root, *Catalog.File, nullptr, table));
    // Ratings only of an area the catalog does not hold: no area row.
    TTavObj* area = AddChild(Anna, MAKETYPE_NO('E', 9));
    uint8_t byte = 3;
    AddChild(area, MAKETYPE_NO('e', 1))->WriteAt(0, &byte, 1);
    EXPECT_FALSE(ComputeTotalCatalogStatistics(Session->Root, *Catalog.File, table));
    // A topic node without any rated byte still makes a row (with empty cells).
    AddChild(AddChild(Anna, MAKETYPE_NO('E', 2)), MAKETYPE_NO('e', 2))->WriteAt(3, "\0", 1);
    ASSERT_TRUE(ComputeTotalCatalogStatistics(Session->Root, *Catalog.File, table));
    EXPECT_EQ(RowTexts(table, 4), (Texts{"Thema ohne Bezeichnung", "10", "", "", ""}));
    // The first participant's development by default.
    Rate(Anna, 1, 1, 1, 2);
    // Once Anna has a rating, nullptr picks her as the first participant.
    ASSERT_TRUE(ComputeParticipantTimeStatistics(Session->Root, *Catalog.File, nullptr, table));
    EXPECT_EQ(table.Scope, Anna);
}

TEST_F(TStatisticsTest, TopicRatingsAsAListAreAnError)
{
    // As a damaged file reads it: the topic ratings key holding a list.
    AddChild(AddChild(Anna, MAKETYPE_NO('E', 1)), MAKETYPE_NO('e', 1))->Flags |= nfList;
    TStatisticsTable table;
    try {
        ComputeTotalCatalogStatistics(Session->Root, *Catalog.File, table);
        // Reached only if no exception was thrown, so a silent success fails the test.
        FAIL() << "no error";
    } catch (const ETavError& e) {
        EXPECT_STREQ(e.what(), "Keine Daten verfügbar");
    }
}

// The cases fit height = (average + 1) * 600 / (Top + 1), truncated, with Top being 5 for grades.
// Grade 1 is raw average 5, so 6/6 gives 600. Points 0 with Top 10 give 600/11 = 54. No count
// gives -1, and anything above the plot is clamped to 600.
TEST(StatisticsValues, BarHeights)
{
    struct TCase {
        TStatValue Value;
        int Top;
        int64_t Height;
    } cases[] = {
        {{0, 0}, 5, -1},    // nothing
        {{3, 15}, 5, 600},  // grade average 1.0 reaches the top line
        {{2, 0}, 10, 54},   // 0 points: 1/(top + 1) of 600, integer scaling
        {{1, 0}, 5, 100},   // grade 6
        {{2, 5}, 5, 350},   // (2.5 + 1) / 6
        {{3, 25}, 10, 509}, // points 7, 8, 10: (8.33 + 1) / 11
        {{1, 200}, 5, 600}, // a damaged byte does not leave the plot
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ValueHeight(c.Value, c.Top, 600), c.Height)
            << c.Value.Count << " " << c.Value.Sum << " " << c.Top;
}

TEST_F(TStatisticsTest, ChartValues)
{
    Rate(Anna, 1, 1, 1, 5);
    Rate(Anna, 1, 2, 1, 3);
    Rate(Ben, 1, 2, 2, 1, Day2);
    Rate(Ben, 2, 1, 1, 4, Day2);
    TStatisticsTable total = Total();

    // The catalog's areas and the catalog, per participant.
    TStatisticsValues bars = BarChartValues(total, nullptr);
    EXPECT_EQ(bars.Title, "Grafik: Gesamtstatistik");
    ASSERT_EQ(bars.Categories.size(), 2u);
    EXPECT_EQ(bars.Categories[1].Name, "Ben");
    EXPECT_EQ(bars.Categories[1].Object, Ben);
    ASSERT_EQ(bars.Series.size(), 3u);
    EXPECT_EQ(bars.Series[0].Name, "Algebra");
    EXPECT_EQ(bars.Series[1].Object, Catalog.Area(2));
    EXPECT_EQ(bars.Series[2].Object, Catalog.Root());
    // Value takes category first, then series: Anna's Algebra count 2 with sum 5+3. Ben's catalog
    // {2, 5} is 1+4.
    EXPECT_EQ(bars.Value(0, 0), (TStatValue{2, 8}));
    EXPECT_EQ(bars.Value(0, 1), (TStatValue{0, 0}));
    EXPECT_EQ(bars.Value(1, 2), (TStatValue{2, 5}));
    // An area's topics and the area.
    bars = BarChartValues(total, Catalog.Area(1));
    ASSERT_EQ(bars.Series.size(), 3u);
    EXPECT_EQ(bars.Series[1].Name, "Gleichungen");
    EXPECT_EQ(bars.Series[2].Name, "Algebra");
    // Ben's one rating in Gleichungen, raw 1.
    EXPECT_EQ(bars.Value(1, 1), (TStatValue{1, 1}));

    // Lines: the participants, then "Gesamt"; dates with their distance.
    TStatisticsValues lines = LineChartValues(AreaTime(Catalog.Root()));
    EXPECT_EQ(lines.Kind, skAreaGraphics);
    EXPECT_EQ(lines.Title, "Grafik: Zeitliche Entwicklung");
    ASSERT_EQ(lines.Series.size(), 3u);
    EXPECT_EQ(lines.Series[2].Name, "Gesamt");
    ASSERT_EQ(lines.Categories.size(), 2u);
    // Days is the distance from the previous date: Day1 to Day2 is 1.
    EXPECT_EQ(lines.Categories[1].Days, 1);
    EXPECT_EQ(lines.Value(1, 2), (TStatValue{2, 5}));
    EXPECT_EQ(lines.Value(0, 1), (TStatValue{0, 0}));
    // A participant's: the areas, then the catalog row.
    TStatisticsTable own;
    ASSERT_TRUE(ComputeParticipantTimeStatistics(Session->Root, *Catalog.File, Ben, own));
    lines = LineChartValues(own);
    EXPECT_EQ(lines.Kind, skParticipantGraphics);
    ASSERT_EQ(lines.Series.size(), 3u);
    EXPECT_EQ(lines.Series[0].Name, "Algebra");
    EXPECT_EQ(lines.Series[2].Object, Catalog.Root());
    // Ben rated only on Day2, so his single category holds both ratings, 1+4, in the catalog
    // series.
    EXPECT_EQ(lines.Value(0, 2), (TStatValue{2, 5}));

    // 2026 is not a leap year and 2024 is, so the step over February's end is 1 and 2 days; a
    // whole 2026 spans 365.
    EXPECT_EQ(DaysLinear(PackDate(2026, 3, 1)) - DaysLinear(PackDate(2026, 2, 28)), 1);
    EXPECT_EQ(DaysLinear(PackDate(2024, 3, 1)) - DaysLinear(PackDate(2024, 2, 28)), 2);
    EXPECT_EQ(DaysLinear(PackDate(2027, 1, 1)) - DaysLinear(PackDate(2026, 1, 1)), 365);
}

TEST_F(TStatisticsTest, TextForms)
{
    ObjSetText(Ben, Keys::titl, "Ben \"B\"; <2>");
    Rate(Anna, 1, 1, 1, 5);
    Rate(Ben, 1, 1, 2, 4);
    TStatisticsTable table = Total();
    // Tab text keeps cell texts as they are, padding included, and ends lines with CR LF.
    std::string tabs = StatisticsTabText(table);
    EXPECT_EQ(tabs.substr(0, tabs.find("\r\n")),
              "Gesamtstatistik\t Anzahl \tAnna\t\tBen \"B\"; <2>\t\tDurchschnitt");
    // Algebra: Anna raw 5 gives grade 1,0, Ben raw 4 gives 2,0, and the average (1+2)/2 = 1,5.
    EXPECT_NE(tabs.find("\r\nAlgebra\t20\t1\t1,0\t1\t2,0\t1,5\r\n"), std::string::npos) << tabs;

    // CSV separates with semicolons and trims the padding. A field holding a quote or semicolon is
    // quoted, with inner quotes doubled.
    std::string csv = StatisticsCsv(table);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "Gesamtstatistik;Anzahl;Anna;;\"Ben \"\"B\"\"; <2>\";;Durchschnitt");
    EXPECT_NE(csv.find("\r\nTerme;10;1;1,0;1;2,0;1,5\r\n"), std::string::npos) << csv;

    // HTML escapes quotes and angle brackets, turns a span into colspan="2" and writes area names
    // bold.
    std::string html = StatisticsHtml(table);
    EXPECT_NE(html.find("<td colspan=\"2\" align=\"center\">Ben &quot;B&quot;; &lt;2&gt;</td>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<td align=\"left\"><b>Algebra</b></td>"), std::string::npos);
    EXPECT_EQ(html.find("Anna</td><td"),
              html.find("Anna</td><td colspan")); // covered cell left out
}
