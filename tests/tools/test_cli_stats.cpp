// quorvat-cli stats: the overall statistics of a session that the store
// wrote, as aligned text and as CSV.

#include "../store/SessionTestUtil.h"
#include "CliTestUtil.h"
#include "store/SessionResults.h"

#include <gtest/gtest.h>

namespace {

// A temporary folder with the catalog Mathe.kat and the session "Klasse 7b.sit" that refers to it.
// The space in the name is why every command quotes it in single quotes.
struct TStatsFiles {
    TTempDir Dir;
    std::string Name = Dir / "Klasse 7b.sit";

    // Anna: grades 1 and 3 in "Terme"; Ben: grade 2 in area 2.
    explicit TStatsFiles(bool withResults = true)
    {
        // The table below shows what these sizes give: 20 questions in total, 10 per area and 5
        // per topic.
        TSessionCatalog catalog(2, 2, 5);
        ObjSetText(catalog.Area(1), Keys::titl, "Algebra");
        ObjSetText(catalog.Topic(1, 1), Keys::titl, "Terme");
        // The semicolon forces the CSV writer to quote this title.
        ObjSetText(catalog.Area(2), Keys::titl, "Geometrie; Flächen");
        catalog.File->SaveToFile(Dir / "Mathe.kat", false);
        auto session = NewSession({"Anna", "Ben"});
        session->SetFileName(Name);
        SetSessionCatalogFileName(*session, Dir / "Mathe.kat");
        if (withResults) {
            uint32_t day = PackDate(2026, 3, 2);
            TTavObj* anna = Participant(*session, 1);
            // Anna's two results lie in topic 1 of area 1, so Algebra and Terme each show 2
            // results with mean (1+3)/2 = 2,0.
            RecordSessionResult(*session, anna, catalog.Question(1, 1, 1), 5, day);
            RecordSessionResult(*session, anna, catalog.Question(1, 1, 2), 3, day);
            // Area 2, topic 2 has no title, so its row reads "Thema ohne Bezeichnung"; Ben's
            // single grade 2 gives 2,0 there.
            RecordSessionResult(*session, Participant(*session, 2), catalog.Question(2, 2, 5), 4,
                                day);
        }
        session->SaveToFile(Name, false);
    }
};

// Every line of the output but the second (which holds the time).
std::string WithoutTimeLine(const std::string& text)
{
    // When there is no newline at all, first + 1 wraps to 0; second is then npos as well, and the
    // text comes back unchanged.
    size_t first = text.find('\n');
    size_t second = text.find('\n', first + 1);
    if (second == std::string::npos)
        return text;
    // Keeps the first line, including its newline, and everything after the second line.
    return text.substr(0, first + 1) + text.substr(second + 1);
}

} // namespace

TEST(CliStats, OverallTableAsTextAndCsv)
{
    TStatsFiles files;
    TCliRun run = RunCli("stats '" + files.Name + "'");
    ASSERT_EQ(run.Code, 0) << run.Output;
    // The second line starts with "vom " and the time. It also carries the column subheadings, so
    // those are checked here against the raw output rather than in the comparison below.
    EXPECT_EQ(run.Output.substr(run.Output.find('\n') + 1, 4), "vom ") << run.Output;
    EXPECT_NE(run.Output.find("  Aufgaben  Anzahl  Note  Anzahl  Note      Note\n"),
              std::string::npos)
        << run.Output;
    EXPECT_EQ(WithoutTimeLine(run.Output),
              "Gesamtstatistik           Anzahl       Anna          Ben       Durchschnitt\n"
              "Mathe.kat                      20       2   2,0       1   2,0           2,0\n"
              "Algebra                        10       2   2,0                         2,0\n"
              "Terme                           5       2   2,0                         2,0\n"
              "Geometrie; Flächen             10                     1   2,0           2,0\n"
              "Thema ohne Bezeichnung          5                     1   2,0           2,0\n")
        << run.Output;

    run = RunCli("stats --csv '" + files.Name + "'");
    ASSERT_EQ(run.Code, 0) << run.Output;
    // The CSV version uses semicolons, CRLF line ends and empty fields where a participant has no
    // results.
    EXPECT_EQ(WithoutTimeLine(run.Output), "Gesamtstatistik;Anzahl;Anna;;Ben;;Durchschnitt\r\n"
                                           "Mathe.kat;20;2;2,0;1;2,0;2,0\r\n"
                                           "Algebra;10;2;2,0;;;2,0\r\n"
                                           "Terme;5;2;2,0;;;2,0\r\n"
                                           "\"Geometrie; Flächen\";10;;;1;2,0;2,0\r\n"
                                           "Thema ohne Bezeichnung;5;;;1;2,0;2,0\r\n")
        << run.Output;
    // As in the text form, the time and the subheadings share the second line.
    EXPECT_NE(run.Output.find("\r\nvom "), std::string::npos);
    EXPECT_NE(run.Output.find(";Aufgaben;Anzahl;Note;Anzahl;Note;Note\r\n"), std::string::npos);
}

TEST(CliStats, Failures)
{
    // The session is saved without results, which is the first failure case.
    TStatsFiles empty(false);
    struct TCase {
        std::string Arguments;
        int Code;
        std::string Output;
    } cases[] = {
        {"stats '" + empty.Name + "'", 1, "Die Lernsitzung enthält noch keine Ergebnisse.\n"},
        {"stats '" + (empty.Dir / "Mathe.kat") + "'", 1, "Die Datei ist keine Lernsitzung.\n"},
        {"stats '" + empty.Name + "' --cvs", 2, "Unbekannte Option für stats: --cvs\n"},
        {"stats", 2, "stats erwartet eine Lernsitzung (.sit).\n"},
    };
    for (const TCase& c : cases) {
        TCliRun run = RunCli(c.Arguments);
        EXPECT_EQ(run.Code, c.Code) << c.Arguments << "\n" << run.Output;
        // Only the start of the output is compared, so anything printed after the message does not
        // matter.
        EXPECT_EQ(run.Output.substr(0, c.Output.size()), c.Output) << c.Arguments;
    }
    // With its catalog gone, the session still opens, and the message names the catalog by its
    // full path; this time the whole output is compared.
    std::filesystem::remove(empty.Dir / "Mathe.kat");
    TCliRun run = RunCli("stats '" + empty.Name + "'");
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Output,
              "Der Fragenkatalog " + (empty.Dir / "Mathe.kat") + " ist nicht vorhanden.\n");
}
