// Ratings as a learning session stores them: rating bytes under E###/e###,
// day records s###, repairs of damaged day records, and a random run
// compared with a model, byte for byte, after saving and reopening.

#include "SessionTestUtil.h"
#include "store/DataErrors.h"
#include "store/SessionResults.h"
#include "store/TavOpen.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

TBytes DayRecord(uint32_t date, std::vector<std::array<uint32_t, 3>> areas, int storedEntries = -1)
{
    TDayRecord record;
    record.Date = date;
    for (auto [area, v, times] : areas)
        for (uint32_t i = 0; i < times; ++i)
            AddToDayRecord(record, int(area), int(v));
    TBytes bytes = DayRecordBytes(record);
    if (storedEntries >= 0) {
        bytes[12] = uint8_t(storedEntries);
        bytes[13] = uint8_t(storedEntries >> 8);
    }
    return bytes;
}

int UndoSteps(TTavFile& file)
{
    std::vector<std::string> names;
    return file.Undo->UndoNames(names, 0) + file.Undo->RedoNames(names, 0);
}

} // namespace

TEST(SessionResults, RatingByteAndDayRecordsGrow)
{
    TSessionCatalog c(3, 3, 7);
    auto session = NewSession({"A"});
    TTavObj* a = Participant(*session, 1);
    const uint32_t day1 = PackDate(2026, 3, 2), day2 = PackDate(2026, 3, 3);

    // "Gut" is grade 2, r = 4: byte 5 at offset 6.
    EXPECT_TRUE(RecordSessionResult(*session, a, c.Question(2, 3, 7), 6 - 2, day1));
    TTavObj* e = Child(Child(a, MakeKey("E002")), MakeKey("e003"));
    EXPECT_EQ(NodeBytes(e), (TBytes{0, 0, 0, 0, 0, 0, 5}));
    TTavObj* s = Child(a, MakeKey("s001"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetSize(), 68);
    EXPECT_EQ(NodeBytes(s), DayRecord(day1, {{2, 4, 1}}));
    EXPECT_EQ(UndoSteps(*session), 0);

    // A lower question writes inside, a higher one grows with zeros.
    RecordSessionResult(*session, a, c.Question(2, 3, 2), 0, day1);
    EXPECT_EQ(NodeBytes(e), (TBytes{0, 1, 0, 0, 0, 0, 5}));
    // Another area on the same day appends an entry.
    RecordSessionResult(*session, a, c.Question(3, 1, 1), 5, day1);
    EXPECT_EQ(s->GetSize(), 122);
    EXPECT_EQ(NodeBytes(s), DayRecord(day1, {{2, 4, 1}, {2, 0, 1}, {3, 5, 1}}));
    // The next day has a record of its own.
    RecordSessionResult(*session, a, c.Question(2, 3, 7), 3, day2);
    EXPECT_EQ(NodeBytes(e), (TBytes{0, 1, 0, 0, 0, 0, 4}));
    EXPECT_EQ(NodeBytes(Child(a, MakeKey("s002"))), DayRecord(day2, {{2, 3, 1}}));
    EXPECT_EQ(FindDayRecord(a, day2), Child(a, MakeKey("s002")));

    EXPECT_EQ(StoredRatingByte(a, {2, 3, 7}), 4);
    EXPECT_EQ(StoredRatingByte(a, {2, 3, 9}), 0);
    EXPECT_EQ(StoredRatingByte(a, {1, 1, 1}), 0);
    auto results = ParticipantAreaResults(a);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Area, 2);
    EXPECT_EQ(results[0].Count, 2);
    EXPECT_EQ(results[0].Sum, 3);
    EXPECT_EQ(UndoSteps(*session), 0);
}

TEST(SessionResults, HintsAndAverages)
{
    TSessionRating grades, points{0, 10, 0, 1};
    EXPECT_EQ(LastRatingHint(grades, 0), "");
    EXPECT_EQ(LastRatingHint(grades, 5), "(letzte Note: 2)");
    EXPECT_EQ(LastRatingHint(points, 8), "(letzte Punktzahl: 7)");
    struct TCase {
        int64_t Sum, N;
        bool Grades;
        const char* Text;
    } cases[] = {
        {5 + 3, 2, true, "2,0"}, {7 + 8 + 10, 3, false, "8,3"}, {0, 0, true, ""},
        {0, 1, true, "6,0"},     {5, 3, false, "1,7"},
    };
    for (const TCase& t : cases)
        EXPECT_EQ(AverageText(t.Sum, t.N, t.Grades), t.Text);
}

TEST(SessionResults, ReadOnlySessionStoresNothing)
{
    TSessionCatalog c(1, 1, 1);
    auto session = NewSession({"A"});
    TBytes saved = SaveToBytes(*session, true);
    auto readOnly = OpenBytes(saved, TTavSession::ClassInfo());
    readOnly->Access = 1;
    EXPECT_FALSE(RecordSessionResult(*readOnly, Participant(*readOnly, 1), c.Question(1, 1, 1), 3,
                                     PackDate(2026, 1, 1)));
    EXPECT_EQ(SaveToBytes(*readOnly, true), saved);
}

// A day record whose entry count promises more entries than it holds is
// repaired to the entries it really holds; nothing is read past its end.
TEST(SessionResults, DamagedDayRecordIsRepaired)
{
    TSessionCatalog c(3, 1, 1);
    const uint32_t day = PackDate(2026, 5, 4);
    struct TCase {
        const char* Name;
        TBytes Stored;
        int Area, V;
        TBytes Expected;
    } cases[] = {
        {"count 3, one entry, same area", DayRecord(day, {{1, 2, 1}}, 3), 1, 4,
         DayRecord(day, {{1, 2, 1}, {1, 4, 1}})},
        {"count 40000, one entry, new area", DayRecord(day, {{1, 2, 1}}, 40000), 2, 4,
         DayRecord(day, {{1, 2, 1}, {2, 4, 1}})},
        {"header only, count 2", DayRecord(day, {}, 2), 3, 5, DayRecord(day, {{3, 5, 1}})},
        {"date only",
         [&] {
             TBytes b = DayRecord(day, {});
             b.resize(5);
             return b;
         }(),
         1, 0, DayRecord(day, {{1, 0, 1}})},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        auto session = NewSession({"A"});
        TTavObj* a = Participant(*session, 1);
        AddChild(a, MakeKey("s001"))->SetData(t.Stored.data(), int32_t(t.Stored.size()));
        TDayRecord read;
        EXPECT_FALSE(ReadDayRecord(Child(a, MakeKey("s001")), read));
        RecordSessionResult(*session, a, c.Question(t.Area, 1, 1), t.V, day);
        EXPECT_EQ(NodeBytes(Child(a, MakeKey("s001"))), t.Expected);
        EXPECT_FALSE(HasChild(a, MakeKey("s002")));
    }
}

// A day record that holds as many area entries as its count field can say
// (only a damaged file has them: areas are numbered below 12960) and none for
// the rated area: a data error naming the record, and nothing is written.
TEST(SessionResults, FullDayRecordIsADataError)
{
    TSessionCatalog c(2, 1, 1);
    const uint32_t day = PackDate(2026, 5, 4);
    auto session = NewSession({"A"});
    TTavObj* a = Participant(*session, 1);
    TBytes stored = DayRecord(day, {{1, 2, 1}});
    TBytes entry(stored.begin() + DayRecordHeaderSize, stored.end());
    stored.resize(DayRecordHeaderSize);
    for (int i = 0; i < 0xFFFF; ++i)
        stored.insert(stored.end(), entry.begin(), entry.end());
    stored[12] = stored[13] = 0xFF;
    AddChild(a, MakeKey("s001"))->SetData(stored.data(), int32_t(stored.size()));
    session->Undo->ClearHistory();
    try {
        RecordSessionResult(*session, a, c.Question(2, 1, 1), 3, day);
        ADD_FAILURE() << "no error";
    } catch (const EAssertionFailed& e) {
        ADD_FAILURE() << "an internal error: " << e.what();
    } catch (const EDataError& e) {
        EXPECT_NE(std::string(e.what()).find("P001, s001: "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Fachgebiet 2."), std::string::npos) << e.what();
    }
    EXPECT_EQ(NodeBytes(Child(a, MakeKey("s001"))), stored);
    EXPECT_FALSE(HasChild(a, MakeKey("E002")));
    // the area it has entries for is still counted
    RecordSessionResult(*session, a, c.Question(1, 1, 1), 3, day);
    EXPECT_EQ(Child(a, MakeKey("s001"))->GetSize(), int32_t(stored.size()));
}

// Random ratings of random participants on random days, saved and reopened,
// against a model of what every node must hold.
TEST(SessionResults, RandomRunMatchesModelAfterReopening)
{
    TTempDir dir;
    TSessionCatalog c(4, 3, 12);
    std::mt19937 rng(20260513);
    std::string name = dir / "Lauf.sit";
    auto session = NewSession({"A", "B", "C"});
    session->SaveToFile(name, false);
    std::map<std::tuple<int, int, int>, TBytes> ratings; // participant, area, topic
    std::map<std::pair<int, uint32_t>, TDayRecord> days; // participant, date
    std::map<int, std::vector<uint32_t>> dayOrder;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 60; ++i) {
            int p = int(rng() % 3) + 1, g = int(rng() % 4) + 1, t = int(rng() % 3) + 1;
            int f = int(rng() % 12) + 1, v = int(rng() % 11);
            uint32_t date = PackDate(2026, 1 + round, 1 + int(rng() % 3));
            ASSERT_TRUE(RecordSessionResult(*session, Participant(*session, p), c.Question(g, t, f),
                                            v, date));
            TBytes& bytes = ratings[{p, g, t}];
            if (bytes.size() < size_t(f))
                bytes.resize(size_t(f));
            bytes[size_t(f - 1)] = uint8_t(v + 1);
            auto [it, added] = days.try_emplace({p, date}, [date] {
                TDayRecord r;
                r.Date = date;
                return r;
            }());
            if (added)
                dayOrder[p].push_back(date);
            AddToDayRecord(it->second, g, v);
        }
        session->SaveToFile(name, false);
        session.reset();
        session = OpenTavDocument(name);
        ASSERT_TRUE(session);
        for (const auto& [key, bytes] : ratings) {
            auto [p, g, t] = key;
            TTavObj* e =
                Child(Child(Participant(*session, p), MAKETYPE_NO('E', g)), MAKETYPE_NO('e', t));
            EXPECT_EQ(NodeBytes(e), bytes) << p << " " << g << " " << t;
        }
        for (const auto& [p, dates] : dayOrder) {
            auto nodes = DayRecordNodes(Participant(*session, p));
            ASSERT_EQ(nodes.size(), dates.size());
            for (size_t k = 0; k < dates.size(); ++k)
                EXPECT_EQ(NodeBytes(nodes[k]), DayRecordBytes(days[{p, dates[k]}]));
        }
    }
}

// A failure at any point of recording (here: the document turns read-only
// at the k-th notification, so the next change fails) leaves the session as
// it was; the next rating is recorded as if nothing had happened.
TEST(SessionResults, FailureAtAnyPointLeavesTheSessionUnchanged)
{
    struct TFailingObserver : ITavFileObserver {
        TTavFile* File = nullptr;
        int FailAt = 0, Seen = 0;
        void TavFileNotify(int code, TTavBaseClass*) override
        {
            if (code < tnBusy && ++Seen == FailAt)
                File->Access = 1;
        }
    };
    TSessionCatalog c(2, 1, 3);
    const uint32_t day = PackDate(2026, 4, 1);
    bool completed = false;
    int failures = 0;
    for (int k = 1; !completed && k < 200; ++k) {
        SCOPED_TRACE(k);
        auto session = NewSession({"A"});
        TTavObj* a = Participant(*session, 1);
        RecordSessionResult(*session, a, c.Question(1, 1, 2), 3, day);
        TBytes before = SaveToBytes(*session, true);
        TFailingObserver observer;
        observer.File = session.get();
        observer.FailAt = k;
        session->AddObserver(&observer);
        try {
            RecordSessionResult(*session, a, c.Question(2, 1, 3), 4, day);
            completed = true;
        } catch (const ETavError&) {
            ++failures;
            session->Access = 3;
            EXPECT_EQ(SaveToBytes(*session, true), before);
        }
        session->RemoveObserver(&observer);
        session->Access = 3;
        if (completed)
            continue;
        RecordSessionResult(*session, a, c.Question(2, 1, 3), 4, day);
        EXPECT_EQ(NodeBytes(Child(a, MakeKey("s001"))), DayRecord(day, {{1, 3, 1}, {2, 4, 1}}));
        EXPECT_EQ(StoredRatingByte(a, {2, 1, 3}), 5);
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 3);
}
