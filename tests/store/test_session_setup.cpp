// The settings of a learning session: stored records with their defaults,
// the question filter, rating captions, the catalog reference, participants
// and the deletion of results when catalog or top rating change.

#include "SessionTestUtil.h"
#include "store/SessionResults.h"
#include "store/TavOpen.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

TEST(SessionSetup, GradingDefaultsAndShortRecords)
{
    // Each case stores an nsys record and reads it back in the order Flags, MaxPoints,
    // TextCaptions, BestOnLeft. A missing node gives the defaults 1, 10, 0, 1. A short record
    // keeps the bytes it has and takes defaults for the rest, and bytes past the fourth are
    // ignored.
    struct TCase {
        TBytes Stored; // empty: no nsys node
        std::array<uint8_t, 4> Read;
    } cases[] = {
        {{}, {1, 10, 0, 1}},
        {{0}, {0, 10, 0, 1}},
        {{2, 3}, {2, 3, 0, 1}},
        {{0, 5, 1}, {0, 5, 1, 1}},
        {{3, 7, 1, 0}, {3, 7, 1, 0}},
        {{0, 4, 0, 0, 9, 9}, {0, 4, 0, 0}},
        // A damaged maximum reads as the nearest allowed one.
        {{0, 0}, {0, 1, 0, 1}},
        {{0, 200}, {0, 10, 0, 1}},
    };
    for (const TCase& c : cases) {
        auto session = NewSession({});
        if (!c.Stored.empty())
            AddChild(session->Root, Keys::nsys)->SetData(c.Stored.data(), int32_t(c.Stored.size()));
        EXPECT_EQ(LoadSessionRating(session->Root).ToBytes(), c.Read) << int(c.Stored.size());
    }
    // Storing points with only Flags and MaxPoints set writes the other two bytes from the
    // defaults, 0 and 1, and the record reads back equal. Top() is MaxPoints for points and 5 for
    // the default grades.
    TSessionRating points;
    points.Flags = 0;
    points.MaxPoints = 6;
    auto session = NewSession({});
    StoreSessionRating(session->Root, points);
    EXPECT_EQ(NodeBytes(Child(session->Root, Keys::nsys)), (TBytes{0, 6, 0, 1}));
    EXPECT_EQ(LoadSessionRating(session->Root), points);
    EXPECT_EQ(points.Top(), 6);
    EXPECT_EQ(TSessionRating{}.Top(), 5);
}

TEST(SessionSetup, FilterDefaultsShortRecordsAndPairs)
{
    // spez holds five little-endian uint16 fields: Flags, DifficultyFrom, DifficultyTo,
    // DomainsRequired, DomainsExcluded, with defaults 3, 0, 99, 0, 0. A field cut short keeps the
    // bytes present, so {0x80, 0, 5} gives DifficultyFrom 5. sasw is read as pairs of uint16 area
    // and topic, and the odd trailing byte 9 is ignored.
    struct TCase {
        TBytes Spez; // empty: no node
        TBytes Sasw;
        std::array<uint16_t, 5> Header;
        std::vector<TSessionAreaTopic> Pairs;
    } cases[] = {
        {{}, {}, {3, 0, 99, 0, 0}, {}},
        {{1}, {}, {1, 0, 99, 0, 0}, {}},
        {{0x80, 0, 5}, {}, {0x80, 5, 99, 0, 0}, {}},
        {{2, 0, 5, 0, 40, 0, 3, 0, 0x10, 1},
         {3, 0, 0, 0, 1, 0, 2, 0, 9},
         {2, 5, 40, 3, 0x110},
         {{3, 0}, {1, 2}}},
    };
    for (const TCase& c : cases) {
        auto session = NewSession({});
        if (!c.Spez.empty())
            AddChild(session->Root, Keys::spez)->SetData(c.Spez.data(), int32_t(c.Spez.size()));
        if (!c.Sasw.empty())
            AddChild(session->Root, Keys::sasw)->SetData(c.Sasw.data(), int32_t(c.Sasw.size()));
        TSessionSelection s;
        LoadSessionSelection(s, session->Root);
        EXPECT_EQ((std::array<uint16_t, 5>{s.Flags, s.DifficultyFrom, s.DifficultyTo,
                                           s.DomainsRequired, s.DomainsExcluded}),
                  c.Header);
        EXPECT_EQ(s.Pairs, c.Pairs);
    }
    // Storing writes the full ten-byte header even when it holds only defaults, and writes the
    // pair (2, 7) as 2, 0, 7, 0. With no pairs the sasw node is removed.
    auto session = NewSession({});
    TSessionSelection s;
    s.Pairs = {{2, 7}};
    StoreSessionSelection(session->Root, s);
    EXPECT_EQ(NodeBytes(Child(session->Root, Keys::spez)), (TBytes{3, 0, 0, 0, 99, 0, 0, 0, 0, 0}));
    EXPECT_EQ(NodeBytes(Child(session->Root, Keys::sasw)), (TBytes{2, 0, 7, 0}));
    s.Pairs.clear();
    StoreSessionSelection(session->Root, s);
    EXPECT_FALSE(HasChild(session->Root, Keys::sasw));
}

TEST(SessionSetup, FilterTests)
{
    // The catalog has 3 areas × 2 topics × 2 questions. In area 3, plain has no mcls, choice has a
    // three-byte mcls that counts as multiple choice, noChoice has a two-byte one that does not,
    // and hard has difficulty 60 and domain bits 0x5.
    TSessionCatalog c(3, 2, 2);
    TTavObj* plain = c.Question(3, 1, 1);
    TTavObj* choice = c.Question(3, 1, 2);
    TTavObj* noChoice = c.Question(3, 2, 1);
    TTavObj* hard = c.Question(3, 2, 2);
    TBytes right = {0, 1, 2}, none = {2, 2};
    AddChild(choice, Keys::mcls)->SetData(right.data(), 3);
    AddChild(noChoice, Keys::mcls)->SetData(none.data(), 2);
    ObjSetInteger(hard, Keys::grad, 60, 1);
    ObjSetInteger(hard, Keys::berx, 0x5, 0);

    // Flags bit 1 admits text questions and bit 2 multiple choice, so 3 admits both; 0x80 selects
    // the whole catalog. A pair with topic 0 stands for its whole area.
    auto make = [](uint16_t flags, std::vector<TSessionAreaTopic> pairs) {
        TSessionSelection s;
        s.Flags = flags;
        s.Pairs = std::move(pairs);
        return s;
    };
    TSessionSelection area3 = make(3, {{3, 0}});
    TSessionSelection textOnly = make(1, {{3, 0}});
    TSessionSelection choiceOnly = make(2, {{3, 0}});
    TSessionSelection topic2 = make(3, {{3, 2}});
    TSessionSelection difficult = area3;
    difficult.DifficultyFrom = 50;
    // hard's domain bits 0x5 contain the required 0x1 and not the excluded 0x2, so it passes,
    // while plain lacks 0x1. The excluded filter uses 0x4, which hard has.
    TSessionSelection domains = area3;
    domains.DomainsRequired = 0x1;
    domains.DomainsExcluded = 0x2;
    TSessionSelection excluded = area3;
    excluded.DomainsExcluded = 0x4;
    TSessionSelection whole = make(0x80, {});
    struct TCase {
        const char* Name;
        const TSessionSelection& Filter;
        TTavObj* Node;
        bool Question, Subject, Area;
    } cases[] = {
        {"pair with topic 0 takes the area", area3, plain, true, true, true},
        {"other area", area3, c.Question(1, 1, 1), false, false, false},
        {"both types take a list without choice", area3, noChoice, true, true, true},
        {"text only", textOnly, plain, true, true, true},
        {"text only refuses multiple choice", textOnly, choice, false, true, true},
        {"text only refuses a list without choice", textOnly, noChoice, false, true, true},
        {"choice only", choiceOnly, choice, true, true, true},
        {"choice only refuses a list without choice", choiceOnly, noChoice, false, true, true},
        {"choice only refuses text", choiceOnly, plain, false, true, true},
        {"named topic", topic2, hard, true, true, true},
        {"other topic", topic2, plain, false, false, true},
        {"difficulty default 1", difficult, plain, false, true, true},
        {"difficulty 60", difficult, hard, true, true, true},
        {"required domain", domains, hard, true, true, true},
        {"required domain missing", domains, plain, false, true, true},
        {"excluded domain", excluded, hard, false, true, true},
        {"whole catalog", whole, c.Question(2, 2, 2), true, true, true},
    };
    // Each case checks the question, its topic and its area. Passing a topic as a question, or an
    // area as a topic, must always fail.
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        EXPECT_EQ(QuestionSelected(t.Filter, t.Node), t.Question);
        EXPECT_EQ(SubjectSelected(t.Filter, t.Node->Parent), t.Subject);
        EXPECT_EQ(AreaSelected(t.Filter, t.Node->Parent->Parent), t.Area);
        EXPECT_FALSE(QuestionSelected(t.Filter, t.Node->Parent));
        EXPECT_FALSE(SubjectSelected(t.Filter, t.Node->Parent->Parent));
    }
    // Text only counts area 3, both its topics, and the two questions plain and hard. With the
    // third argument true, Questions counts all 12 questions of the catalog.
    TCatalogCounts counts = CountCatalogElements({c.Root()}, textOnly);
    EXPECT_EQ(counts.Areas, 1);
    EXPECT_EQ(counts.Topics, 2);
    EXPECT_EQ(counts.Questions, 2); // plain and hard
    counts = CountCatalogElements({c.Root()}, textOnly, true);
    EXPECT_EQ(counts.Questions, 12);

    // With true, only area 3 and its topic 2 appear; with false, all three areas appear.
    auto tree = SessionSelectionTree(c.Root(), topic2, true);
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].Area, c.Area(3));
    EXPECT_EQ(tree[0].Topics, (TTavObjs{c.Topic(3, 2)}));
    EXPECT_EQ(SessionSelectionTree(c.Root(), topic2, false).size(), 3u);
    // The explicit pairs of a tree replace a pair for the whole area.
    EXPECT_EQ(PairsOfTree(SessionSelectionTree(c.Root(), area3, true)),
              (std::vector<TSessionAreaTopic>{{3, 1}, {3, 2}}));
}

TEST(SessionSetup, RatingButtonCaptions)
{
    // Collects the caption of each button from the left, mapping its position to a rating first.
    auto captionsFromLeft = [](const TSessionRating& r) {
        std::vector<std::string> texts;
        for (int k = 0; k < r.ButtonCount(); ++k)
            texts.push_back(RatingCaption(r, RatingAtPosition(r, k)));
        return texts;
    };
    TSessionRating grades;
    grades.TextCaptions = 1;
    EXPECT_EQ(captionsFromLeft(grades),
              (std::vector<std::string>{"&Sehr gut", "&Gut", "&Befriedigend", "&Ausreichend",
                                        "&Mangelhaft", "&Ungenügend"}));
    // With the best on the left, the leftmost button is rating 5, "Sehr gut".
    EXPECT_EQ(RatingAtPosition(grades, 0), 5);
    grades.TextCaptions = 0;
    grades.BestOnLeft = 0;
    EXPECT_EQ(captionsFromLeft(grades),
              (std::vector<std::string>{" &6 ", " &5 ", " &4 ", " &3 ", " &2 ", " &1 "}));
    // For points with text captions, the top rating reads "Richtig", rating 0 reads "Falsch", and
    // the ratings between show as digits.
    TSessionRating points{0, 3, 1, 1};
    EXPECT_EQ(captionsFromLeft(points),
              (std::vector<std::string>{"&Richtig", " &2 ", " &1 ", "&Falsch"}));
    TSessionRating ten{0, 10, 0, 1};
    // A caption without '&' has accelerator 0. Otherwise the accelerator is the character after
    // '&', in upper case.
    EXPECT_EQ(RatingCaption(ten, 10), "10");
    EXPECT_EQ(CaptionAccelerator("10"), 0);
    EXPECT_EQ(CaptionAccelerator("&Gut"), 'G');
    EXPECT_EQ(CaptionAccelerator(" &7 "), '7');
    EXPECT_EQ(CaptionAccelerator("&ungenügend"), 'U');
}

TEST(SessionSetup, CatalogReferenceInEveryPathForm)
{
    // The session file lies in Sitzungen and the catalog in the sibling folder Kataloge.
    TTempDir dir;
    std::filesystem::create_directories(dir / "Sitzungen");
    std::filesystem::create_directories(dir / "Kataloge");
    WriteFileBytes(dir / "Kataloge/Physik.kat", {});
    auto session = NewSession({});
    session->SetFileName(dir / "Sitzungen/Klasse.sit");
    struct TCase {
        std::string Stored;
    } cases[] = {
        {"..\\Kataloge\\Physik.kat"}, {"../Kataloge/Physik.kat"}, {dir / "Kataloge/Physik.kat"}};
    // A stored reference with backslashes, with slashes, or as an absolute path all resolve to the
    // same catalog file, relative to the session's folder.
    for (const TCase& c : cases) {
        ObjSetString(session->Root, Keys::katr, TStoredText::FromBytes(c.Stored));
        EXPECT_EQ(SessionCatalogFileName(*session), dir / "Kataloge/Physik.kat") << c.Stored;
    }
    // Setting the name stores it relative to the session file, with backslashes. An empty name
    // removes katr.
    SetSessionCatalogFileName(*session, dir / "Kataloge/Physik.kat");
    EXPECT_EQ(ObjGetText(session->Root, Keys::katr), "..\\Kataloge\\Physik.kat");
    SetSessionCatalogFileName(*session, "");
    EXPECT_FALSE(HasChild(session->Root, Keys::katr));
    EXPECT_EQ(SessionCatalogFileName(*session), "");
}

TEST(SessionSetup, ParticipantsNewRenamedReorderedDeleted)
{
    auto session = TTavFile::CreateNew(TTavSession::ClassInfo());
    // A new session with no participants offers one unsaved row, named after the name passed in
    // and marked active.
    auto rows = LoadParticipantEdits(session->Root, "lehrer");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Node, nullptr);
    EXPECT_EQ(rows[0].Name, "lehrer");
    EXPECT_TRUE(rows[0].Active);
    rows.push_back({nullptr, "Jörg", false});
    rows.push_back({nullptr, "Ute", true});
    // Storing creates P001, P002 and P003 in row order. revs holds 1 for active and 0 for
    // inactive, and SessionParticipants with true keeps only the active ones.
    StoreParticipantEdits(session->Root, rows);
    auto list = SessionParticipants(session->Root, false);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Node->Key, MAKETYPE_NO('P', 1));
    EXPECT_EQ(list[1].Name, "Jörg");
    EXPECT_EQ(ObjGetInteger(list[1].Node, Keys::revs, -1), 0);
    EXPECT_EQ(ObjGetInteger(list[2].Node, Keys::revs, -1), 1);
    EXPECT_EQ(SessionParticipants(session->Root, true).size(), 2u);

    // Other bits of the state stay; the second moves to the top, the first goes.
    ObjSetInteger(list[1].Node, Keys::revs, 0x40, -1);
    // Only rows[1] and rows[2] are passed, so P001 is deleted. Jörg keeps key P002 but moves to
    // the top, and setting it active adds bit 1 to the 0x40 stored before, giving 0x41.
    rows = LoadParticipantEdits(session->Root, "x");
    std::vector<TParticipantEdit> edited = {{rows[1].Node, "Jörg", true}, rows[2]};
    StoreParticipantEdits(session->Root, edited);
    list = SessionParticipants(session->Root, false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Node->Key, MAKETYPE_NO('P', 2));
    EXPECT_EQ(ObjGetInteger(list[0].Node, Keys::revs, -1), 0x41);
    EXPECT_EQ(list[1].Name, "Ute");
    EXPECT_FALSE(HasChild(session->Root, MAKETYPE_NO('P', 1)));

    // An unnamed participant is called by its index.
    ObjSetText(list[1].Node, Keys::titl, "");
    // An empty name shows as the participant's zero-based position in brackets, here [1].
    EXPECT_EQ(SessionParticipants(session->Root, false)[1].Name, "[1]");
    EXPECT_FALSE(LoggedOnUserName().empty());
}

TEST(SessionSetup, ChangingCatalogOrTopRatingDeletesResultsAfterYes)
{
    TSessionCatalog c(2, 1, 1);
    // The default grades top out at 5 like points5, so switching between them loses nothing, while
    // points6 changes the top.
    TSessionRating grades, points5{0, 5, 0, 1}, points6{0, 6, 0, 1};
    struct TCase {
        const char* Name;
        bool CatalogChanged;
        TSessionRating NewRating;
        bool WithResults;
        int Answer;
        TResultsLoss Loss;
        bool Accepted;
        size_t Questions;
    } cases[] = {
        {"same top", false, points5, true, idYes, TResultsLoss::None, true, 0},
        {"new top, yes", false, points6, true, idYes, TResultsLoss::GradingChanged, true, 1},
        {"new top, no", false, points6, true, idNo, TResultsLoss::GradingChanged, false, 1},
        {"new catalog, yes", true, grades, true, idYes, TResultsLoss::CatalogChanged, true, 1},
        {"new catalog, no results", true, points6, false, idYes, TResultsLoss::None, true, 0},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        auto session = NewSession({"A", "B"});
        TTavObj* a = Participant(*session, 1);
        if (t.WithResults)
            RecordSessionResult(*session, a, c.Question(2, 1, 1), 4, PackDate(2026, 3, 1));
        ObjSetText(a, MakeKey("kmnt"), "bleibt");
        EXPECT_EQ(SessionHasResults(session->Root), t.WithResults);
        TScriptedInteraction ui;
        ui.Answers.push_back(t.Answer);
        TUserInteractionScope scope(&ui);
        // SessionResultsLoss names what would be lost. ValidateSessionSettings asks a yes/no
        // question only when that loss is not None, and the answer No refuses the settings.
        EXPECT_EQ(SessionResultsLoss(session->Root, t.CatalogChanged, grades, t.NewRating), t.Loss);
        EXPECT_EQ(ValidateSessionSettings(session->Root, t.CatalogChanged, grades, t.NewRating),
                  t.Accepted);
        ASSERT_EQ(ui.Messages.size(), t.Questions);
        if (t.Questions) {
            EXPECT_NE(
                ui.Messages[0].Text.find(t.CatalogChanged ? "Fragenkataloges" : "Notensystems"),
                std::string::npos);
        }
        if (!t.Accepted)
            continue;
        auto settings = LoadSessionSettings(*session, "x");
        settings.Rating = t.NewRating;
        {
            // The settings are stored inside one transaction, so a single Undo restores the
            // deleted results.
            auto transaction = session->BeginTransaction();
            StoreSessionSettings(*session, settings, t.Loss);
            transaction->Commit("Eigenschaften");
        }
        // Results are deleted only when there was a loss. The kmnt text and both participants stay
        // either way.
        EXPECT_EQ(SessionHasResults(session->Root), t.WithResults && t.Loss == TResultsLoss::None);
        EXPECT_EQ(ObjGetText(a, MakeKey("kmnt")), "bleibt");
        EXPECT_EQ(SessionParticipants(session->Root, false).size(), 2u);
        // One undo step brings the results back.
        session->Undo->Undo();
        EXPECT_EQ(SessionHasResults(session->Root), t.WithResults);
    }
}
