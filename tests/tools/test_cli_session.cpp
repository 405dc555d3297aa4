// quorvat-cli session and dump on learning sessions, run as a second process
// on files that the store wrote.

#include "../store/SessionTestUtil.h"
#include "CliTestUtil.h"
#include "store/SessionResults.h"
#include "store/TavOpen.h"

#include <gtest/gtest.h>

namespace {

// The dump line of the node KEY below the participant's line.
std::string DumpLine(const std::string& dump, const std::string& key)
{
    // Only the first line with the key indented by four spaces and followed by a space is found.
    size_t at = dump.find("    " + key + " ");
    if (at == std::string::npos)
        return {};
    // The four-space indent is dropped. If the line has no trailing newline, the length wraps to a
    // huge value and substr takes the rest of the dump.
    return dump.substr(at + 4, dump.find('\n', at) - at - 4);
}

} // namespace

TEST(CliSession, DayRecordSizesAndAverages)
{
    TTempDir dir;
    TSessionCatalog catalog(3, 2, 8);
    // Only area 2 gets a title, so the report shows it in quotes while area 1 appears by number
    // alone.
    ObjSetText(catalog.Area(2), Keys::titl, "Biologie");
    catalog.File->SaveToFile(dir / "Katalog.kat", false);
    auto session = NewSession({"Anna", "Ben"});
    session->SetFileName(dir / "Klasse.sit");
    SetSessionCatalogFileName(*session, dir / "Katalog.kat");
    TTavObj* anna = Participant(*session, 1);
    const uint32_t day = PackDate(2026, 2, 9);
    // The same session file is saved and dumped again after each step, so each size seen is that
    // of the record as it stands then.
    std::string name = dir / "Klasse.sit";

    // The first rating of a day: a record of 68 bytes.
    RecordSessionResult(*session, anna, catalog.Question(2, 1, 7), 5, day);
    session->SaveToFile(name, false);
    TCliRun dump = RunCli("dump " + name);
    ASSERT_EQ(dump.Code, 0) << dump.Output;
    // rfind with position 0 only matches at the start, so this is a prefix test on the record's
    // size. The hex bytes that follow are not checked.
    EXPECT_EQ(DumpLine(dump.Output, "s001").rfind("s001 size=68 :", 0), 0u) << dump.Output;
    EXPECT_EQ(DumpLine(dump.Output, "E002"), "E002 size=15");
    EXPECT_NE(dump.Output.find("e001 size=7 : 00 00 00 00 00 00 06"), std::string::npos);

    // A rating in a second area on the same day: 122 bytes.
    RecordSessionResult(*session, anna, catalog.Question(1, 2, 1), 3, day);
    RecordSessionResult(*session, anna, catalog.Question(2, 1, 2), 2, day);
    session->SaveToFile(name, false);
    dump = RunCli("dump " + name);
    EXPECT_EQ(DumpLine(dump.Output, "s001").rfind("s001 size=122 :", 0), 0u) << dump.Output;

    // The whole report is compared exactly. Averages use a decimal comma, and a participant with
    // no ratings gets one line saying so.
    TCliRun run = RunCli("session " + name);
    ASSERT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(run.Output, "Fragenkatalog: " + (dir / "Katalog.kat") +
                              "\n"
                              "Notensystem: Schulnoten\n"
                              "Teilnehmer: 2\n"
                              "\n"
                              "Anna\n"
                              "  Fachgebiet 1: 1 Bewertungen, Durchschnitt 3,0 Note\n"
                              "  Fachgebiet 2 \"Biologie\": 2 Bewertungen, Durchschnitt 2,5 Note\n"
                              "  Gesamt: 3 Bewertungen, Durchschnitt 2,7 Note\n"
                              "  Tage: 1, alle Bewertungen dieser Tage: 3\n"
                              "\n"
                              "Ben\n"
                              "  keine Bewertungen\n");
}

TEST(CliSession, PointsAndMissingCatalog)
{
    TTempDir dir;
    TSessionCatalog catalog(1, 1, 4);
    auto session = NewSession({"Anna"});
    session->SetFileName(dir / "Punkte.sit");
    SetSessionCatalogFileName(*session, dir / "Fehlt.kat");
    // This switches the session to points with at most 10, as the expected "Punktesystem" line
    // shows.
    StoreSessionRating(session->Root, TSessionRating{0, 10, 0, 1});
    // This rates questions 1, 2 and 4 with 7, 8 and 10. The average is 25 / 3 = 8.33, which the
    // report prints as 8,3.
    for (int v : {7, 8, 10})
        RecordSessionResult(*session, Participant(*session, 1), catalog.Question(1, 1, v - 6), v,
                            PackDate(2026, 2, 9));
    session->SaveToFile(dir / "Punkte.sit", false);
    TCliRun run = RunCli("session " + (dir / "Punkte.sit"));
    // A catalog that cannot be opened still gives exit code 0; the report only marks the file as
    // not opened.
    ASSERT_EQ(run.Code, 0) << run.Output;
    EXPECT_NE(run.Output.find("Fehlt.kat (nicht geöffnet)\nNotensystem: Punktesystem, "
                              "höchstens 10 Punkte\n"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("Fachgebiet 1: 3 Bewertungen, Durchschnitt 8,3 Punkte"),
              std::string::npos)
        << run.Output;
    // Not a session: a German message and exit code 1.
    catalog.File->SaveToFile(dir / "Katalog.kat", false);
    // A catalog file named where a session is expected gives exit code 1 and exactly this one
    // line.
    run = RunCli("session " + (dir / "Katalog.kat"));
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Output, "Die Datei ist keine Lernsitzung.\n");
}

TEST(CliSession, ExampleSessionHasThreeParticipantsWithRatings)
{
    TCliRun run =
        RunCli("session " + std::string(QUORVAT_TEST_DATA) + "/../../examples/Beispielsitzung.sit");
    ASSERT_EQ(run.Code, 0) << run.Output;
    // Surrounding newlines make each name match only as a participant line of its own.
    for (const char* name : {"\nLena\n", "\nJonas\n", "\nMia\n"})
        EXPECT_NE(run.Output.find(name), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Fachgebiet 3 \"Erdkunde\""), std::string::npos) << run.Output;
    // No participant in the sample session is without ratings.
    EXPECT_EQ(run.Output.find("keine Bewertungen"), std::string::npos);
}
