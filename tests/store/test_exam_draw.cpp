// The filter tests of selection entries, the weighted draw, applying it and
// the shuffle, on collections that reference real catalog files.

#include "ExamTestUtil.h"
#include "store/DataErrors.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Difficulty g*10 + t, domains bit (f-1) % 3, question 3 of every topic
// multiple choice, question 4 a multiple-choice list without any choice.
void Shaped(TTavObj* q, int g, int t, int f)
{
    // Question g.t.f gets difficulty g*10+t, so every question of topic 2.1 has 21, the value the
    // difficulty cases below probe with From 21, From 22 and To 20.
    ObjSetInteger(q, Keys::grad, g * 10 + t, 1);
    // Domain bit (f-1)%3 gives questions 1 and 4 bit 1, questions 2 and 5 bit 2, and question 3
    // bit 4; for example, f=5 gives 4%3=1, so 1<<1=2.
    ObjSetInteger(q, Keys::berx, 1 << ((f - 1) % 3), 0);
    if (f == 3) {
        // This three-byte list is what CheckMcBox rates as 2 in FilterTests.
        const uint8_t boxes[] = {2, 1, 0};
        AddChild(q, Keys::mcls)->SetData(boxes, 3);
    } else if (f == 4) {
        // This two-byte list is what CheckMcBox rates as 3 ("no choice"), which keeps question 4
        // of every topic out of unfixed draws.
        const uint8_t boxes[] = {2, 2};
        AddChild(q, Keys::mcls)->SetData(boxes, 2);
    }
}

// Each test starts from one catalog of 3 areas, 3 topics and 5 questions per topic (45 questions),
// shaped by Shaped and registered in a fresh collection.
struct TDrawTest : ::testing::Test {
    TTempDir Dir;
    TScriptedInteraction Ui;
    // It is declared after Ui, so it is built after Ui and destroyed before it; messages and
    // answers during a test go to the scripted Ui.
    TUserInteractionScope Scope{&Ui};
    std::unique_ptr<TExamFixture> F;
    // This is the catalog number returned by AddCatalog, used as the first field of every Sel
    // below.
    int K = 0;
    void SetUp() override
    {
        WriteCatalogFile(Dir / "Bio.kat", 3, 3, 5, Shaped);
        F = std::make_unique<TExamFixture>(Dir.Path());
        K = F->AddCatalog(Dir / "Bio.kat");
    }
    TTavObj* Q(int g, int t, int f) { return F->Question(K, g, t, f); }
    // Draws that need reproducible results pass their own seeded TTavRandom; the others leave it
    // null.
    TSelection Selection(TTavRandom* random = nullptr) { return TSelection(F->Exam(), random); }
};

// The record is taken by value and changed on the copy, so a table entry can tweak one filter
// field of a Sel inline.
TExamSelection With(TExamSelection r, const std::function<void(TExamSelection&)>& change)
{
    change(r);
    return r;
}

} // namespace

TEST_F(TDrawTest, FilterTests)
{
    TTavObj* root = F->Exam().GetCatalog(K)->Root;
    // Each case names the record, the catalog node it is checked against and the expected verdict;
    // for example, "domain missing" requires bits 1|2=3, but question 1.1.2 carries only bit 2.
    struct TCase {
        const char* Name;
        TExamSelection Record;
        TTavObj* Node;
        bool Expected;
    } cases[] = {
        {"any area", Sel(K), Q(2, 1, 1)->Parent->Parent, true},
        {"fixed area other", Sel(K, 1), Q(2, 1, 1)->Parent->Parent, false},
        {"drawn area is open", Sel(K, 1 | DrawnFlag), Q(2, 1, 1)->Parent->Parent, true},
        {"topic of fixed area", Sel(K, 2, 1), Q(2, 1, 1)->Parent, true},
        {"topic in other area", Sel(K, 1, 1), Q(2, 1, 1)->Parent, false},
        {"text question", Sel(K, 2, 1), Q(2, 1, 1), true},
        {"text not allowed", With(Sel(K), [](auto& r) { r.Types = 2; }), Q(2, 1, 1), false},
        {"mc allowed", With(Sel(K), [](auto& r) { r.Types = 2; }), Q(2, 1, 3), true},
        {"mc not allowed", With(Sel(K), [](auto& r) { r.Types = 1; }), Q(2, 1, 3), false},
        {"no choice never", Sel(K), Q(2, 1, 4), false},
        {"no choice when fixed", Sel(K, 2, 1, 4), Q(2, 1, 4), true},
        {"fixed other question", Sel(K, 2, 1, 5), Q(2, 1, 1), false},
        {"drawn question open", Sel(K, 2, 1, 5 | DrawnFlag), Q(2, 1, 1), true},
        {"difficulty in", With(Sel(K), [](auto& r) { r.DifficultyFrom = 21; }), Q(2, 1, 1), true},
        {"difficulty low", With(Sel(K), [](auto& r) { r.DifficultyFrom = 22; }), Q(2, 1, 1), false},
        {"difficulty high", With(Sel(K), [](auto& r) { r.DifficultyTo = 20; }), Q(2, 1, 1), false},
        {"fixed beats difficulty and type",
         With(Sel(K, 2, 1, 1), [](auto& r) { r.DifficultyTo = 5, r.Types = 2; }), Q(2, 1, 1), true},
        {"domain required", With(Sel(K), [](auto& r) { r.DomainsRequired = 2; }), Q(1, 1, 2), true},
        {"domain missing", With(Sel(K), [](auto& r) { r.DomainsRequired = 3; }), Q(1, 1, 2), false},
        {"domain excluded", With(Sel(K), [](auto& r) { r.DomainsExcluded = 2; }), Q(1, 1, 2),
         false},
        {"types 0", With(Sel(K), [](auto& r) { r.Types = 0; }), Q(1, 1, 1), false},
        {"area as question", Sel(K), Q(1, 1, 1)->Parent->Parent, true},
    };
    for (const TCase& c : cases) {
        bool got = false;
        // CatalogLevel picks the filter: 1 is an area, 2 a topic, 3 a question; any other level
        // leaves got false.
        switch (CatalogLevel(c.Node)) {
        case 1:
            got = AreaSelected(c.Record, c.Node);
            // An area node must never pass the question filter, whatever the record says.
            EXPECT_FALSE(QuestionSelected(c.Record, c.Node)) << c.Name;
            break;
        case 2:
            got = SubjectSelected(c.Record, c.Node);
            break;
        case 3:
            got = QuestionSelected(c.Record, c.Node);
            break;
        }
        EXPECT_EQ(got, c.Expected) << c.Name;
    }
    // The ratings are 0 for no node, 1 for no choice list, 2 for a list with a choice, and 3 for a
    // list without a usable choice.
    EXPECT_EQ(CheckMcBox(nullptr), 0);
    EXPECT_EQ(CheckMcBox(Q(1, 1, 1)), 1);
    EXPECT_EQ(CheckMcBox(Q(1, 1, 3)), 2);
    EXPECT_EQ(CheckMcBox(Q(1, 1, 4)), 3);
    AddChild(Q(1, 1, 5), Keys::mcls); // an empty list has no choice either
    EXPECT_EQ(CheckMcBox(Q(1, 1, 5)), 3);

    // SelectedObject descends only as far as the record fixes fields, counting drawn values as
    // fixed; an area that does not exist (9) yields null, as does a catalog number not registered.
    EXPECT_EQ(SelectedObject(Sel(K), root), root);
    EXPECT_EQ(SelectedObject(Sel(K, 2), root), Q(2, 1, 1)->Parent->Parent);
    EXPECT_EQ(SelectedObject(Sel(K, 2, 3), root), Q(2, 3, 1)->Parent);
    EXPECT_EQ(SelectedObject(Sel(K, 2, 3, 4 | DrawnFlag), root), Q(2, 3, 4));
    EXPECT_EQ(SelectedObject(Sel(K, 9, 3), root), nullptr);
    EXPECT_EQ(F->Exam().ResolveSelection(Sel(K + 1, 1)), nullptr);

    // 3 areas, 9 topics, 45 questions; without the 9 choice-less ones and
    // 1.1.5 now 35; only area 2: 1 area, 3 topics, 12 questions.
    TCatalogCounts all = CountCatalogElements(TTavObjs{root}, Sel(K));
    EXPECT_EQ(all.Areas, 3);
    EXPECT_EQ(all.Topics, 9);
    EXPECT_EQ(all.Questions, 35);
    TCatalogCounts two = CountCatalogElements(TTavObjs{root}, Sel(K, 2));
    EXPECT_EQ(two.Areas, 1);
    EXPECT_EQ(two.Topics, 3);
    EXPECT_EQ(two.Questions, 12);
}

// The template's any-entry makes every question a candidate, so its weight depends only on how
// many existing exams use it.
TEST_F(TDrawTest, WeightsFollowTheExamsThatUseAQuestion)
{
    TTavObj* templ = F->AddTemplate();
    F->AddEntry(templ, Sel(K));
    TTavObj* drawn = F->AddExam();
    // This exam already holds drawn question 1.1.1; it is later redrawn to show that its own use
    // counts differently.
    F->AddEntry(drawn, Sel(K, 1 | DrawnFlag, 1 | DrawnFlag, 1 | DrawnFlag));
    // Exams using question 2.2.2: through the drawn value, through a fixed
    // topic, through an entry of any question of that area.
    const TExamSelection uses[] = {Sel(K, 2 | DrawnFlag, 2 | DrawnFlag, 2 | DrawnFlag),
                                   Sel(K, 2, 2), Sel(K, 2)};
    // Each further exam using 2.2.2 scales its weight by about two thirds, rounded: 1000, 667
    // (from 666.7), 445 (from 444.7), 297 (from 296.7).
    std::vector<int> expected = {1000, 667, 445, 297};
    // The index and the direct scan of every exam must yield the same weights.
    for (bool index : {true, false}) {
        for (int used = 0; used <= 3; ++used) {
            TSelection s = Selection();
            s.UseIndex = index;
            s.LoadEntries(templ);
            EXPECT_EQ(s.QuestionWeight(Q(2, 2, 2), 0), expected[size_t(used)]) << used;
            // One exam is added after each check, so the next check sees one more user of 2.2.2.
            if (used < 3) {
                TTavObj* exam = F->AddExam();
                // An earlier entry that does not match and one that does:
                // the exam counts once.
                F->AddEntry(exam, Sel(K, 3));
                F->AddEntry(exam, uses[used]);
                // The duplicate matching entry still adds only one user.
                F->AddEntry(exam, uses[used]);
            }
        }
        // The exam being redrawn halves; the three others take two thirds.
        TSelection s = Selection();
        s.UseIndex = index;
        s.LoadEntries(drawn);
        // Question 1.1.1 is used only by the exam being redrawn, which gives it half weight: 500.
        EXPECT_EQ(s.QuestionWeight(Q(1, 1, 1), 0), 500);
        EXPECT_EQ(s.QuestionWeight(Q(2, 2, 2), 0), 297);
        // This removes the exams added in the loop, so the second pass starts from the same
        // collection.
        for (TTavObj* exam = F->Root()->FirstOfLetter('A')->NextOfKind(); exam;) {
            TTavObj* next = exam->NextOfKind();
            exam->Delete();
            exam = next;
        }
        F->File->Undo->ClearHistory();
    }
}

TEST_F(TDrawTest, DrawErrorsNameTheOneBasedPosition)
{
    struct TCase {
        std::vector<TExamSelection> Slots;
        const char* Message;
    } cases[] = {
        // Types 0 has no candidates even when processed first (area 1
        // sorts before any area).
        {{Sel(K, 2), With(Sel(K, 1), [](auto& r) { r.Types = 0; })},
         "Die Anzahl der verwendbaren Fragen für die Auswahl 2 ist 0!"},
        // Topic 1.1 with only text questions of difficulty 11 at most one:
        // question 1.1.5 is the only one of domain 2... after it, nothing.
        {{With(Sel(K, 1, 1), [](auto& r) { r.DomainsRequired = 2; }),
          With(Sel(K, 1, 1), [](auto& r) { r.DomainsRequired = 2; }),
          With(Sel(K, 1, 1), [](auto& r) { r.DomainsRequired = 2; })},
         "Die Auswahl 3 ließe sich nur mit einer bereits vorhandenen Frage belegen! (Sie "
         "haben zu viele Fragen aus dem gleichen Bereich ausgewählt)"},
    };
    for (const TCase& c : cases) {
        TTavObj* templ = F->AddTemplate();
        for (const TExamSelection& r : c.Slots)
            F->AddEntry(templ, r);
        for (bool index : {true, false}) {
            TTavRandom random;
            // A fixed seed keeps the failing draw repeatable for both modes.
            random.Seed(1);
            TSelection s = Selection(&random);
            s.UseIndex = index;
            s.LoadEntries(templ);
            try {
                s.DrawQuestions();
                // Reaching this line means the draw did not throw.
                ADD_FAILURE() << c.Message;
            } catch (const ESelectionError& e) {
                EXPECT_EQ(std::string(e.what()), c.Message);
            }
        }
        // The command shows it and changes nothing.
        int before = F->Root()->CountOfLetter('A');
        // GenerateExam reports the error through the interaction layer and returns null instead of
        // throwing.
        EXPECT_EQ(GenerateExam(templ), nullptr);
        EXPECT_EQ(Ui.Messages.back().Text, c.Message);
        EXPECT_EQ(F->Root()->CountOfLetter('A'), before);
    }
}

TEST_F(TDrawTest, FixedTopicIsProcessedBeforeAnyTopic)
{
    TTavObj* templ = F->AddTemplate();
    F->AddEntry(templ, Sel(K, 2));
    F->AddEntry(templ, Sel(K, 2, 3, 5));
    TSelection s = Selection();
    s.LoadEntries(templ);
    // LoadEntries gives the area-wide row Position 1 and the fixed-question row Position 0, so the
    // fixed one is handled first.
    ASSERT_EQ(s.Rows.size(), 2u);
    EXPECT_EQ(s.Rows[0].Position, 1);
    EXPECT_EQ(s.Rows[1].Position, 0);
    for (uint32_t seed = 0; seed < 40; ++seed) {
        TTavRandom random;
        random.Seed(seed);
        TSelection d = Selection(&random);
        d.LoadEntries(templ);
        d.DrawQuestions();
        // Across 40 seeds, the fixed row always holds 2.3.5, and the area-wide row never takes it,
        // because it is claimed before that row is drawn.
        EXPECT_EQ(d.Rows[1].Chosen, Q(2, 3, 5));
        EXPECT_NE(d.Rows[0].Chosen, Q(2, 3, 5));
        EXPECT_EQ(d.Rows[0].Position, 0);
        EXPECT_EQ(d.Rows[1].Record.Question, 5); // fixed: unchanged
    }
}

TEST_F(TDrawTest, FixedQuestionAlwaysAcceptedChoiceLessNeverDrawn)
{
    TTavObj* templ = F->AddTemplate();
    // Fixed 1.1.4 (no choice, difficulty 11) against a filter it fails.
    F->AddEntry(templ, With(Sel(K, 1, 1, 4), [](auto& r) {
                    r.Types = 1;
                    r.DifficultyFrom = 50;
                }));
    F->AddEntry(templ, Sel(K, 1, 1));
    std::set<TTavObj*> seen;
    for (uint32_t seed = 0; seed < 60; ++seed) {
        TTavRandom random;
        random.Seed(seed);
        TSelection d = Selection(&random);
        d.LoadEntries(templ);
        d.DrawQuestions();
        // The second row draws from topic 1.1 without the taken 1.1.4; over 60 seeds it must reach
        // all four remaining questions.
        EXPECT_EQ(d.Rows[0].Chosen, Q(1, 1, 4));
        seen.insert(d.Rows[1].Chosen);
    }
    EXPECT_EQ(seen, (std::set<TTavObj*>{Q(1, 1, 1), Q(1, 1, 2), Q(1, 1, 3), Q(1, 1, 5)}));
}

TEST_F(TDrawTest, ApplyToTemplateAndExam)
{
    TTavObj* templ = F->AddTemplate();
    ObjSetText(templ, Keys::titl, "Klassenarbeit");
    F->AddEntry(templ, Sel(K, 1));
    F->AddEntry(templ, Sel(K, 2, 2));
    F->AddEntry(templ, Sel(K, 3, 1, 2));
    // Clearing the history makes UndoName(0) below refer to the draw alone.
    F->File->Undo->ClearHistory();
    // The global RandomSeed is set here because this draw receives no TTavRandom of its own.
    RandomSeed(99);
    TSelection s = Selection();
    // Applying to a template creates a new exam (type 1) with the template's title as one undo
    // step, and leaves the template untouched.
    TTavObj* exam = s.ApplySelection(templ);
    ASSERT_EQ(GetObjType(exam), 1);
    EXPECT_EQ(F->File->Undo->UndoName(0), "Neue Arbeit");
    EXPECT_EQ(ObjGetText(exam, Keys::titl), "Klassenarbeit");
    std::vector<TExamSelection> got = Entries(exam);
    ASSERT_EQ(got.size(), 3u);
    // Fields the template left open come back marked with DrawnFlag, fixed fields stay plain, and
    // the fully fixed third entry is stored unchanged.
    EXPECT_EQ(got[0].Area, 1);
    EXPECT_TRUE(got[0].Topic & DrawnFlag);
    EXPECT_TRUE(got[0].Question & DrawnFlag);
    EXPECT_EQ(got[1].Area, 2);
    EXPECT_EQ(got[1].Topic, 2);
    EXPECT_TRUE(got[1].Question & DrawnFlag);
    EXPECT_EQ(got[2], Sel(K, 3, 1, 2));
    // Every stored record must resolve back to the question the draw chose for that row.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(F->Exam().ResolveSelection(got[i]), s.Rows[i].Chosen);
    EXPECT_EQ(Entries(templ)[0], Sel(K, 1)); // the template is unchanged

    // Redrawing an exam asks first; No changes nothing.
    auto bytes = SaveToBytes(*F->File, true);
    Ui.Answers = {idNo};
    EXPECT_EQ(GenerateExam(exam), nullptr);
    EXPECT_EQ(Ui.Messages.back().Kind, TMsgKind::Confirmation);
    EXPECT_EQ(SaveToBytes(*F->File, true), bytes);
    Ui.Answers = {idYes};
    // Yes redraws in place, returns the same exam and keeps its fixed entry; one Undo restores the
    // earlier records.
    EXPECT_EQ(GenerateExam(exam), exam);
    EXPECT_EQ(F->File->Undo->UndoName(0), "Aufgabenauswahl ändern");
    EXPECT_EQ(Entries(exam)[2], Sel(K, 3, 1, 2));
    F->File->Undo->Undo();
    EXPECT_EQ(Entries(exam), got);
}

TEST_F(TDrawTest, SameSeedSameExam)
{
    TTavObj* templ = F->AddTemplate();
    // Entries alternate between any area (i%3==0) and areas 1 and 2: 0,1,2,0,1,2,0,1.
    for (int i = 0; i < 8; ++i)
        F->AddEntry(templ, Sel(K, i % 3 == 0 ? 0 : i % 3));
    std::vector<TExamSelection> first;
    for (int round = 0; round < 2; ++round) {
        TTavRandom random;
        // Both rounds use seed 4711, so the stored records must match exactly.
        random.Seed(4711);
        TSelection s = Selection(&random);
        s.LoadEntries(templ);
        s.DrawQuestions();
        std::vector<TExamSelection> records;
        for (const auto& row : s.Rows)
            records.push_back(row.Record);
        if (round == 0)
            first = records;
        else
            EXPECT_EQ(records, first);
    }
}

TEST_F(TDrawTest, ShortEntryIsADataError)
{
    TTavObj* exam = F->AddExam();
    // Entry slot 1 gets 10 bytes where a record needs 15, ahead of the valid entry added below.
    TTavObj* bad = AddChild(exam, MAKETYPE_NO('a', 1));
    const uint8_t shortData[10] = {1, 0};
    bad->SetData(shortData, 10);
    F->AddEntry(exam, Sel(K));
    TSelection s = Selection();
    try {
        s.LoadEntries(exam);
        // Reaching this line means loading did not throw.
        ADD_FAILURE();
    } catch (const EAssertionFailed&) {
        ADD_FAILURE() << "an internal error";
    } catch (const EDataError& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("ist beschädigt. Folgende Teile konnten nicht gelesen werden"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Arbeit 1, Aufgabenauswahl 1: Sie hat 10 statt 15 Bytes."),
                  std::string::npos)
            << text;
    }
    // The weight scan reads every exam's entries: the same error.
    TTavObj* templ = F->AddTemplate();
    F->AddEntry(templ, Sel(K));
    for (bool index : {true, false}) {
        TSelection t = Selection();
        t.UseIndex = index;
        t.LoadEntries(templ);
        EXPECT_THROW(t.DrawQuestions(), ETavError);
    }
}

// A damaged entry of the node being drawn (too short, or naming a catalog
// the collection does not reference) is a data error that names the file
// and the entry, never an internal error, and the collection is unchanged.
TEST_F(TDrawTest, DamagedEntriesAreDataErrorsAndChangeNothing)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Data;
        const char* Problem;
    } cases[] = {
        {"empty", {}, "Sie hat 0 statt 15 Bytes."},
        {"14 bytes", std::vector<uint8_t>(14, 0), "Sie hat 14 statt 15 Bytes."},
        {"missing catalog 7",
         [] {
             // A well-formed record whose catalog number is not registered in the collection.
             auto b = EncodeExamSelection(Sel(7));
             return std::vector<uint8_t>(b.begin(), b.end());
         }(),
         "Sie nennt den Katalog 7, der in der Arbeitensammlung nicht eingetragen ist."},
        {"catalog 0",
         [] {
             auto b = EncodeExamSelection(Sel(0));
             return std::vector<uint8_t>(b.begin(), b.end());
         }(),
         "Sie nennt den Katalog 0, der in der Arbeitensammlung nicht eingetragen ist."},
    };
    for (const TCase& c : cases) {
        for (bool exam : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (exam ? " in an exam" : " in a template"));
            // Each case adds a fresh node, so IndexOfKind()+1 gives the one-based number the
            // message must use.
            TTavObj* node = exam ? F->AddExam() : F->AddTemplate();
            F->AddEntry(node, Sel(K));
            // The damaged data is stored in entry slot 2, after a valid slot 1, so the message
            // must name Aufgabenauswahl 2.
            AddChild(node, MAKETYPE_NO('a', 2))->SetData(c.Data.data(), int32_t(c.Data.size()));
            // The history is cleared and a snapshot taken so that both the file bytes and the undo
            // list can be checked for change after the failure.
            F->File->Undo->ClearHistory();
            TBytes before = SaveToBytes(*F->File);
            TSelection s = Selection();
            try {
                s.ApplySelection(node);
                ADD_FAILURE() << "no error";
            } catch (const EAssertionFailed& e) {
                ADD_FAILURE() << "an internal error: " << e.what();
            } catch (const EDataError& e) {
                std::string text = e.what();
                EXPECT_EQ(text.find("Interner Fehler"), std::string::npos) << text;
                EXPECT_NE(text.find(F->File->FileName), std::string::npos) << text;
                EXPECT_NE(text.find("ist beschädigt. Folgende Teile konnten nicht gelesen"),
                          std::string::npos)
                    << text;
                std::string part = std::string(exam ? "Arbeit " : "Vorlage ") +
                                   std::to_string(node->IndexOfKind() + 1) +
                                   ", Aufgabenauswahl 2: " + c.Problem;
                EXPECT_NE(text.find(part), std::string::npos) << text;
            }
            EXPECT_EQ(SaveToBytes(*F->File), before);
            std::vector<std::string> names;
            // No undo step may be left behind by the failed apply.
            EXPECT_EQ(F->File->Undo->UndoNames(names, 9), 0);
        }
    }
}

TEST_F(TDrawTest, ShuffleIsAPermutationInOneStep)
{
    TTavObj* exam = F->AddExam();
    F->AddEntry(exam, Sel(K, 1));
    TTavRandom random;
    random.Seed(3);
    // With a single entry there is nothing to reorder, and no undo step is recorded.
    ShuffleEntries(exam, &random);
    std::vector<std::string> names;
    EXPECT_EQ(F->File->Undo->UndoNames(names, 0), 0);
    // Entry 1 has Question 0 and the others 1 to 5, so the Question field identifies each entry,
    // and the list starts sorted by it.
    for (int i = 2; i <= 6; ++i)
        F->AddEntry(exam, Sel(K, 1, 1, i - 1));
    std::vector<TExamSelection> before = Entries(exam);
    std::set<std::vector<uint16_t>> orders;
    for (int round = 0; round < 30; ++round) {
        ShuffleEntries(exam, &random);
        std::vector<TExamSelection> after = Entries(exam);
        std::vector<uint16_t> order;
        for (const auto& r : after)
            order.push_back(r.Question);
        orders.insert(order);
        // Sorting by Question must restore the starting list, which proves the shuffle is a
        // permutation.
        std::sort(after.begin(), after.end(),
                  [](const auto& a, const auto& b) { return a.Question < b.Question; });
        EXPECT_EQ(after, before);
    }
    // More than 20 distinct orders in 30 rounds, out of 720 possible, shows the order actually
    // varies.
    EXPECT_GT(orders.size(), 20u);
    // Each shuffle is one undo step under this name.
    EXPECT_EQ(F->File->Undo->UndoName(0), "Zufällig mischen");
}
