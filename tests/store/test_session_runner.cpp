// The rules of a running learning session: question order, participants in
// turn, the states of "Weiter" and the rating buttons, recording at once,
// multiple-choice ratings, and deletions in the catalog during a run.

#include "SessionTestUtil.h"
#include "store/SessionResults.h"
#include "store/SessionRunner.h"
#include "store/TavRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Builds a selection with only the whole-catalog flag added to the defaults, so every question of
// the catalog is eligible whatever the other filter fields hold.
TSessionSelection WholeCatalog()
{
    TSessionSelection all;
    all.Flags |= TSessionSelection::sfWholeCatalog;
    return all;
}

// Fixture for a running session: a catalog with one area and one topic holding the given number of
// questions, a new session, a runner on it and scripted dialogs. Members are built in declaration
// order, so Session exists before Runner takes it and Ui exists before Scope points at it. Scope
// is declared last, so it is destroyed first.
struct TRun {
    TSessionCatalog Catalog;
    std::unique_ptr<TTavFile> Session;
    TSessionRunner Runner;
    TScriptedInteraction Ui;
    TUserInteractionScope Scope{&Ui};

    TRun(int questions, std::vector<std::string> names, const TSessionRating& rating = {})
        : Catalog(1, 1, questions), Session(NewSession(names)), Runner(*Session)
    {
        // Clearing the undo history after the rating and selection are stored keeps these setup
        // writes from counting as undo steps.
        StoreSessionRating(Session->Root, rating);
        StoreSessionSelection(Session->Root, WholeCatalog());
        Session->Undo->ClearHistory();
        Runner.SetCatalog(Catalog.Root());
        // The fixed date source puts every result of a run into the same day record, which the
        // tests then read back.
        SetSessionDateSource([] { return PackDate(2026, 6, 1); });
    }
    // Giving back an empty source keeps the fixed date from reaching later tests.
    ~TRun() { SetSessionDateSource({}); }

    // Answers the current text question with rating r and goes on.
    TSessionSound Rate(int r)
    {
        // The first Forward shows the answer. ChooseRating(r) then enables "Weiter", and the
        // second Forward records the rating and moves on. Rate returns that second sound:
        // sndQuestion, or sndNone when no question is left.
        EXPECT_EQ(Runner.Forward(), sndAnswer);
        EXPECT_TRUE(Runner.ChooseRating(r));
        return Runner.Forward();
    }
    // The stored byte is the rating plus one, and 0 means never rated, so rating 4 reads as 5.
    int Byte(int participant, TTavObj* question)
    {
        return StoredRatingByte(Participant(*Session, participant), QuestionNumbersOf(question));
    }
};

} // namespace

// The order is the one of drawing fresh[Random(n)] and closing the gap.
TEST(SessionRunner, QuestionOrderFollowsTheGenerator)
{
    // 3 areas × 4 topics × 50 questions gives 600 questions. The model replays the draw: each step
    // picks fresh[Random(n)] and erases it, and the last remaining question is taken without a
    // draw.
    TSessionCatalog c(3, 4, 50);
    TSessionSelection all = WholeCatalog();
    TTavObjs fresh;
    for (TTavObj* q = NextQuestion(c.Root()); q; q = NextQuestion(q))
        fresh.push_back(q);
    RandomSeed(4711);
    TTavObjs expected;
    while (fresh.size() > 1) {
        size_t i = size_t(Random(int(fresh.size())));
        expected.push_back(fresh[i]);
        fresh.erase(fresh.begin() + long(i));
    }
    expected.push_back(fresh[0]);
    // Re-seeding with the same value makes BuildQuestionList see the same random sequence as the
    // model above.
    RandomSeed(4711);
    TTavObjs questions, used;
    BuildQuestionList(c.Root(), all, questions, used);
    EXPECT_EQ(questions, expected);
}

TEST(SessionRunner, UnratedQuestionsComeFirst)
{
    TSessionCatalog c(1, 2, 2);
    TSessionSelection all = WholeCatalog();
    // There are 2 topics × 2 questions. Two of them are in the used list, so only the other two
    // are returned, and used keeps its two entries.
    TTavObjs questions, used = {c.Question(1, 1, 2), c.Question(1, 2, 1)};
    BuildQuestionList(c.Root(), all, questions, used);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(std::set<TTavObj*>(questions.begin(), questions.end()),
              (std::set<TTavObj*>{c.Question(1, 1, 1), c.Question(1, 2, 2)}));
    EXPECT_EQ(used.size(), 2u);
    // When all were used, all come again and the used list starts anew.
    used = {c.Question(1, 1, 1), c.Question(1, 1, 2), c.Question(1, 2, 1), c.Question(1, 2, 2)};
    BuildQuestionList(c.Root(), all, questions, used);
    EXPECT_EQ(questions.size(), 4u);
    EXPECT_TRUE(used.empty());
}

TEST(SessionRunner, ParticipantsInTurnAndResultsRecordedAtOnce)
{
    // With three participants and five questions, turns go A, B, C, A, B. The fifth Rate returns
    // sndNone because no question is left.
    TRun run(5, {"A", "B", "C"});
    ASSERT_EQ(run.Runner.Start(), sndQuestion);
    std::vector<std::string> turns;
    std::vector<TTavObj*> asked;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(run.Runner.State(), TSessionRunner::rsQuestion);
        turns.push_back(run.Runner.CurrentParticipant()->Name);
        asked.push_back(run.Runner.CurrentQuestion());
        EXPECT_EQ(run.Rate(4), i < 4 ? sndQuestion : sndNone);
    }
    EXPECT_EQ(turns, (std::vector<std::string>{"A", "B", "C", "A", "B"}));
    EXPECT_FALSE(run.Runner.Running());
    ASSERT_EQ(run.Ui.Messages.size(), 1u);
    EXPECT_EQ(run.Ui.Messages[0].Text, "Alle Fragen sind durchgearbeitet!");
    // "Gut" (r = 4) is stored as 5 at offset question - 1.
    int participants[] = {1, 2, 3, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(run.Byte(participants[i], asked[size_t(i)]), 5);
    // Participant 1 answered two questions with rating 4, so its day record holds count 2 and sum
    // 4 + 4 = 8.
    TDayRecord day;
    ASSERT_TRUE(
        ReadDayRecord(FindDayRecord(Participant(*run.Session, 1), PackDate(2026, 6, 1)), day));
    EXPECT_EQ(day.Count, 2u);
    EXPECT_EQ(day.Sum, 8u);
    EXPECT_EQ(run.Runner.UsedQuestions().size(), 5u);
}

// Pressing "Weiter" while it is disabled (the answer of a text question is
// shown and no rating is chosen) must neither record nor move on.
TEST(SessionRunner, DisabledForwardDoesNothing)
{
    TRun run(3, {"A"});
    run.Runner.Start();
    TTavObj* question = run.Runner.CurrentQuestion();
    // CanForward is true while the question is shown. It becomes false once the answer of a text
    // question is shown and no rating is chosen.
    EXPECT_TRUE(run.Runner.CanForward());
    EXPECT_EQ(run.Runner.Forward(), sndAnswer);
    EXPECT_FALSE(run.Runner.CanForward());
    // The saved bytes before and after the refused Forward must match, and the used list stays
    // empty, so nothing was recorded.
    TBytes before = SaveToBytes(*run.Session, true);
    EXPECT_EQ(run.Runner.Forward(), sndNone);
    EXPECT_EQ(run.Runner.State(), TSessionRunner::rsAnswer);
    EXPECT_EQ(run.Runner.CurrentQuestion(), question);
    EXPECT_EQ(SaveToBytes(*run.Session, true), before);
    EXPECT_TRUE(run.Runner.UsedQuestions().empty());
    // After choosing a rating it goes on and records.
    EXPECT_FALSE(run.Runner.ChooseRating(6));
    // Rating 6 was refused above because the default grades top out at 5. Rating 0 is accepted and
    // stored as byte 1.
    EXPECT_TRUE(run.Runner.ChooseRating(0));
    EXPECT_EQ(run.Runner.Forward(), sndQuestion);
    EXPECT_EQ(run.Byte(1, question), 1);
}

TEST(SessionRunner, MultipleChoiceRatingsAreComputed)
{
    // Points with a top of 5. Evaluated results above the top are capped, so 7 stores rating 5
    // (byte 6) just as 5 does. 3 stores byte 4 with the medium sound, and 0 stores byte 1 with the
    // wrong sound.
    TSessionRating points5{0, 5, 0, 1};
    struct TCase {
        int Evaluated;
        int Stored;
        TSessionSound Sound;
    } cases[] = {{5, 6, sndCorrect}, {7, 6, sndCorrect}, {3, 4, sndMedium}, {0, 1, sndWrong}};
    for (const TCase& t : cases) {
        TRun run(2, {"A"}, points5);
        run.Runner.Start();
        TTavObj* question = run.Runner.CurrentQuestion();
        // Forward with an evaluated result records at once, so the byte is checked before "Weiter"
        // is pressed again.
        EXPECT_EQ(run.Runner.Forward(t.Evaluated), t.Sound);
        // Recorded at once, the computed rating pressed and the only one enabled.
        EXPECT_EQ(run.Byte(1, question), t.Stored);
        EXPECT_EQ(run.Runner.PressedRating(), t.Stored - 1);
        // Only the button of the computed rating stays enabled, and choosing any other rating is
        // refused.
        for (int r = 0; r <= 5; ++r)
            EXPECT_EQ(run.Runner.RatingEnabled(r), r == t.Stored - 1);
        EXPECT_FALSE(run.Runner.ChooseRating(t.Stored == 1 ? 1 : 0));
        EXPECT_TRUE(run.Runner.CanForward());
        // A day count of 1 after this Forward shows the rating was not recorded a second time.
        EXPECT_EQ(run.Runner.Forward(), sndQuestion);
        EXPECT_EQ(run.Byte(1, question), t.Stored); // recorded once only
        TDayRecord day;
        ReadDayRecord(FindDayRecord(Participant(*run.Session, 1), PackDate(2026, 6, 1)), day);
        EXPECT_EQ(day.Count, 1u);
    }
}

TEST(SessionRunner, SecondSessionAsksUnratedQuestionsFirst)
{
    // The first run rates two of the four questions. The used list keeps them across Stop and
    // Start, so the next two questions asked are the two unrated ones.
    TRun run(4, {"A"});
    run.Runner.Start();
    std::set<TTavObj*> first;
    for (int i = 0; i < 2; ++i) {
        first.insert(run.Runner.CurrentQuestion());
        run.Rate(3);
    }
    run.Runner.Stop();
    run.Runner.Start();
    std::set<TTavObj*> second;
    for (int i = 0; i < 2; ++i) {
        second.insert(run.Runner.CurrentQuestion());
        run.Rate(3);
    }
    EXPECT_EQ(second.size(), 2u);
    for (TTavObj* q : second)
        EXPECT_FALSE(first.count(q));
}

TEST(SessionRunner, StartRefusals)
{
    // Each case queues one dialog answer and expects exactly one message. Only the "too few" cases
    // ask a question: No refuses the start, and Yes starts with fewer questions than participants.
    struct TCase {
        const char* Name;
        std::vector<std::string> Participants;
        int Questions;
        bool WithCatalog;
        int Answer;
        const char* MessageStart;
        bool Started;
    } cases[] = {
        {"no participant", {}, 3, true, idYes, "Sie haben keine(n) Teilnehmer", false},
        {"no catalog", {"A"}, 3, false, idYes, "Kein Fragenkatalog ausgewählt!", false},
        {"no question", {"A"}, 0, true, idYes, "Keine Fragen für die Prüfung", false},
        {"too few, no",
         {"A", "B", "C"},
         2,
         true,
         idNo,
         "Sie haben 3 Prüfungsteilnehmer ausgewählt aber die Fragenauswahl umfasst nur 2 Fragen.",
         false},
        {"too few, yes", {"A", "B", "C"}, 2, true, idYes, "Sie haben 3", true},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        TRun run(t.Questions, t.Participants);
        if (!t.WithCatalog)
            run.Runner.SetCatalog(nullptr);
        run.Ui.Answers.push_back(t.Answer);
        EXPECT_EQ(run.Runner.Start(), t.Started ? sndQuestion : sndNone);
        EXPECT_EQ(run.Runner.Running(), t.Started);
        ASSERT_EQ(run.Ui.Messages.size(), 1u);
        // rfind with position 0 checks that the message begins with the expected text.
        EXPECT_EQ(run.Ui.Messages[0].Text.rfind(t.MessageStart, 0), 0u) << run.Ui.Messages[0].Text;
    }
}

TEST(SessionRunner, InactiveParticipantsAndHints)
{
    TRun run(1, {"A", "B"});
    // A revs value of 0 marks participant A as inactive, so only B takes part.
    ObjSetInteger(Participant(*run.Session, 1), Keys::revs, 0, -1);
    run.Runner.Start();
    EXPECT_EQ(run.Runner.Participants().size(), 1u);
    EXPECT_EQ(run.Runner.CurrentParticipant()->Name, "B");
    TTavObj* q = run.Runner.CurrentQuestion();
    EXPECT_EQ(run.Runner.LastRatingHint(), "");
    // Rating the only question ends the run.
    EXPECT_EQ(run.Rate(1), sndNone);
    EXPECT_FALSE(run.Runner.Running());
    // Every question was rated: they all come again, with the hint of grade 5.
    EXPECT_EQ(run.Runner.Start(), sndQuestion);
    EXPECT_EQ(run.Runner.CurrentQuestion(), q);
    // Rating 1 was stored as byte 2. For grades the hint gives grade 6 minus (byte - 1): byte 5
    // means grade 2, and byte 2 means grade 5.
    EXPECT_EQ(run.Runner.LastRatingByte(), 2);
    EXPECT_EQ(run.Runner.LastRatingHint(), "(letzte Note: 5)");
    // The same catalog again keeps the rated questions, another one forgets them.
    run.Runner.SetCatalog(run.Catalog.Root());
    // Setting the same catalog again keeps the run going. The used list is empty because the Start
    // above found every question used and began the list anew.
    EXPECT_TRUE(run.Runner.Running());
    EXPECT_EQ(run.Runner.UsedQuestions().size(), 0u); // all came again: the list started anew
    run.Rate(2);
    EXPECT_EQ(run.Runner.UsedQuestions().size(), 1u);
    TSessionCatalog other(1, 1, 1);
    // A different catalog stops the run and clears both the question list and the used list.
    run.Runner.SetCatalog(other.Root());
    EXPECT_FALSE(run.Runner.Running());
    EXPECT_TRUE(run.Runner.UsedQuestions().empty());
    EXPECT_TRUE(run.Runner.Questions().empty());
}

TEST(SessionRunner, DeletionsInTheCatalogLeaveTheList)
{
    TRun run(6, {"A"});
    run.Runner.Start();
    // After one rating the runner stands at index 1: list[0] has been asked, list[1] is current,
    // and list[4] lies ahead.
    run.Rate(5);
    TTavObjs list = run.Runner.Questions();
    TTavObj* passed = list[0];
    TTavObj* current = list[1];
    TTavObj* ahead = list[4];
    // A question ahead leaves the list.
    run.Runner.CatalogNodeDeleting(ahead);
    // CatalogNodeDeleting is called before Delete, while the node and its place in the list can
    // still be looked up.
    ahead->Delete();
    EXPECT_EQ(run.Runner.Questions().size(), 5u);
    EXPECT_EQ(run.Runner.CurrentQuestion(), current);
    // The current one: the next takes its place, the same participant answers.
    TTavObj* next = run.Runner.Questions()[2];
    // For the current question it returns true. The following question moves into index 1 in the
    // question state, and the same participant answers it.
    EXPECT_TRUE(run.Runner.CatalogNodeDeleting(current));
    current->Delete();
    EXPECT_EQ(run.Runner.CurrentQuestion(), next);
    EXPECT_EQ(run.Runner.State(), TSessionRunner::rsQuestion);
    EXPECT_EQ(run.Runner.QuestionIndex(), 1);
    // A question asked before keeps its place but is no longer referred to.
    EXPECT_FALSE(run.Runner.CatalogNodeDeleting(passed));
    // For a passed question it returns false. Its slot becomes nullptr so the list keeps its
    // positions, and the question leaves the used list, which held only it.
    EXPECT_EQ(run.Runner.Questions()[0], nullptr);
    EXPECT_TRUE(run.Runner.UsedQuestions().empty());
    passed->Delete();
    // Deleting the topic removes every question below it and ends the run.
    EXPECT_TRUE(run.Runner.CatalogNodeDeleting(run.Catalog.Topic(1, 1)));
    // Deleting the topic removes all remaining questions, so the run ends with the same message as
    // a finished run.
    EXPECT_FALSE(run.Runner.Running());
    EXPECT_EQ(run.Ui.Messages.back().Text, "Alle Fragen sind durchgearbeitet!");
    for (TTavObj* q : run.Runner.Questions())
        EXPECT_EQ(q, nullptr);
}

TEST(SessionRunner, DirectAnswersOnReadOnlySessionAreNotStored)
{
    TSessionCatalog c(1, 1, 2);
    auto writable = NewSession({"A"});
    StoreSessionSelection(writable->Root, WholeCatalog());
    TBytes saved = SaveToBytes(*writable, true);
    auto session = OpenBytes(saved, TTavSession::ClassInfo());
    // Access 1 makes the session read-only. The multiple-choice answer of 5 still gives sndCorrect
    // and the run goes on, but the saved bytes stay equal and no question is marked used.
    session->Access = 1;
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    TSessionRunner runner(*session);
    runner.SetCatalog(c.Root());
    ASSERT_EQ(runner.Start(), sndQuestion);
    EXPECT_EQ(runner.Forward(5), sndCorrect);
    EXPECT_EQ(runner.Forward(), sndQuestion);
    EXPECT_EQ(SaveToBytes(*session, true), saved);
    EXPECT_TRUE(runner.UsedQuestions().empty());
}
