// A list holds at most 12,959 numbered children of one letter. Every command
// that adds children stops at the last free number with one message, before
// anything changes; none reuses a taken number or hands out number 0.

#include "ExamTestUtil.h"
#include "SessionTestUtil.h"
#include "store/CatalogCommands.h"
#include "store/EditActions.h"
#include "store/NodeClipboard.h"
#include "store/NodeDrag.h"
#include "store/SessionResults.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

namespace {

// Refusal text expected whenever a command would add one more 'F' child to the full topic; other
// letters name their own kind in the same sentence, as later expectations show for 'T', 'A', 'P'
// and 's'.
const std::string FullTopicText =
    "Auf dieser Ebene ist kein Platz mehr: Es können höchstens 12.959 Aufgaben angelegt werden.";

// What a refused command must leave as it was.
struct TSnapshot {
    // Whole document saved with loadAll set, so data still on disk is compared as well as loaded
    // data.
    TBytes Bytes;
    // Whatever UndoNames reports, compared as-is, so a refused command that still left an undo
    // entry would break equality.
    int Steps;
    bool Modified;
    // Defaulted comparison checks all three members, so any changed byte, undo record or modified
    // flag counts as a change.
    bool operator==(const TSnapshot&) const = default;
};

TSnapshot Snapshot(TTavFile& file)
{
    std::vector<std::string> names;
    return {SaveToBytes(file, true), file.Undo->UndoNames(names, 0), file.Modified};
}

// Clears the undo history and the modified flag left by building the fixture, so later snapshots
// start from a clean document.
void Settle(TTavFile& file)
{
    file.Undo->ClearHistory();
    file.SetModified(false);
}

// Children of `letter` with the given numbers, appended in that order.
void AddNumbered(TTavObj* parent, char letter, const std::vector<int>& numbers)
{
    // One appender for the whole batch adds the children in the order given, so Numbers later
    // reports that order rather than a sorted one.
    TChildAppender appender(parent);
    for (int n : numbers)
        appender.Append(MAKETYPE_NO(letter, n));
}

// Both ends are included and `except` drops single numbers; Range(1, 12958, {5}) yields 12957
// numbers, leaving 5 and 12959 free.
std::vector<int> Range(int from, int to, std::set<int> except = {})
{
    std::vector<int> numbers;
    for (int n = from; n <= to; ++n)
        if (!except.count(n))
            numbers.push_back(n);
    return numbers;
}

std::vector<int> Numbers(TTavObj* parent, char letter)
{
    std::vector<int> numbers;
    // Walks the children of one letter in list order, which shows where pasted children were
    // placed and which number each got.
    for (TTavObj* c = parent->FirstOfLetter(letter); c; c = c->NextOfKind())
        numbers.push_back(GET_TYPE_NO(c->Key));
    return numbers;
}

// The message of the ETavError that `command` raises ("" when none).
std::string Refusal(const std::function<void()>& command)
{
    // Only ETavError is caught; any other exception still escapes the test.
    try {
        command();
    } catch (const ETavError& e) {
        return e.what();
    }
    return {};
}

// G1/T1 with the questions `full` (titled by number), G1/T2 with question 1.
struct TCatalog {
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* Full;
    TTavObj* Other;
    explicit TCatalog(const std::vector<int>& full)
    {
        // Layout G1/T1 (Full) and G1/T2 (Other) under the root.
        TTavObj* area = AddChild(File->Root, MAKETYPE_NO('G', 1));
        Full = AddChild(area, MAKETYPE_NO('T', 1));
        Other = AddChild(area, MAKETYPE_NO('T', 2));
        AddNumbered(Full, 'F', full);
        // The single question in Other is numbered 1, a number Full also uses, so a copy of it
        // must get a new number in Full.
        ObjSetText(AddChild(Other, MAKETYPE_NO('F', 1)), Keys::titl, "Zweite");
        // Settle is called last, so building the catalog counts as neither a change nor an undo
        // step.
        Settle(*File);
    }
    TTavObj* Stranger() const { return Other->FirstChild(); }
};

} // namespace

TEST(FullLevel, FreeNumbersFollowNewNumber)
{
    // A fixed seed keeps the shuffle, and so the gaps, the same on every run.
    std::mt19937 random(7);
    std::vector<int> dense = Range(1, 12959);
    std::shuffle(dense.begin(), dense.end(), random);
    // Keeping 12900 of the 12959 shuffled numbers leaves 59 free numbers scattered at random.
    dense.resize(12900);
    struct TCase {
        const char* Name;
        std::vector<int> Used;
    } cases[] = {
        {"1, 2, 3, 9 gives 10 first", {1, 2, 3, 9}},
        {"12959 used: the gaps from 1 upwards", Range(1, 12959, {5, 7, 100, 12958})},
        {"random, nearly full", dense},
        {"only the last number", {12959}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        TTavObj* list = AddChild(file->Root, MAKETYPE_NO('G', 1));
        AddNumbered(list, 'T', c.Used);
        TFreeNumbers numbers(list, 'T');
        TChildAppender appender(list);
        // Duplicates in Used are counted once; for {1, 2, 3, 9} this gives 12959 - 4 = 12955 free
        // numbers.
        int expectedFree =
            MaxNumberedChildren - int(std::set<int>(c.Used.begin(), c.Used.end()).size());
        EXPECT_EQ(numbers.Available(), expectedFree);
        // NewNumber and AddChild one after the other, against the numbers
        // handed out in advance and the appender, up to the last free one.
        std::vector<int> inAdvance, appended;
        // At most 80 rounds; in the random case the 59 free numbers end the loop first.
        for (int i = 0; i < std::min(expectedFree, 80); ++i) {
            inAdvance.push_back(numbers.Take());
            appended.push_back(GET_TYPE_NO(appender.AppendNumbered('T')->Key));
        }
        for (size_t i = 0; i < inAdvance.size(); ++i)
            EXPECT_EQ(inAdvance[i], appended[i]) << i;
        // Only the first case has exactly four used numbers; its first free number is 10, one
        // above the highest used, not the gap at 4.
        if (c.Used.size() == 4) {
            EXPECT_EQ(inAdvance.front(), 10);
        }
        std::set<int> all(c.Used.begin(), c.Used.end());
        for (int n : appended)
            EXPECT_TRUE(all.insert(n).second) << "number " << n << " given twice";
        // Zero must never be handed out, even when low numbers are free.
        EXPECT_EQ(all.count(0), 0u);
    }
    // The same sequence as NewNumber gives when children come one by one.
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* list = AddChild(file->Root, MAKETYPE_NO('G', 1));
    AddNumbered(list, 'T', Range(1, 12959, {3, 8, 12950, 12958}));
    TFreeNumbers numbers(list, 'T');
    // When no number above the highest is left, the gaps come in ascending order, the same from
    // NewNumber after each AddChild as from TFreeNumbers taken in advance.
    for (int expected : {3, 8, 12950, 12958}) {
        EXPECT_EQ(list->NewNumber('T'), expected);
        EXPECT_EQ(numbers.Take(), expected);
        AddChild(list, MAKETYPE_NO('T', expected));
    }
    // With every number taken, NewNumber returns NumberedKeyCount rather than a usable number.
    EXPECT_EQ(list->NewNumber('T'), NumberedKeyCount);
    EXPECT_EQ(Refusal([&] { numbers.Take(); }),
              "Auf dieser Ebene ist kein Platz mehr: Es können höchstens 12.959 Themen angelegt "
              "werden.");
    // The appender refuses with the same message that FullLevelMessage builds for 'T'.
    EXPECT_EQ(Refusal([&] { TChildAppender(list).AppendNumbered('T'); }), FullLevelMessage('T'));
    EXPECT_EQ(list->CountOfLetter('T'), MaxNumberedChildren);
}

TEST(FullLevel, CatalogCommandsRefuseAFullTopicAndChangeNothing)
{
    TCatalog cat(Range(1, 12959));
    TTavObj* inFull = cat.Full->FirstOfLetter('F');
    struct TCase {
        const char* Name;
        std::function<void()> Command;
    } cases[] = {
        {"new question", [&] { AddQuestion(cat.Full); }},
        {"new question (dialog)", [&] { AddCatalogNode(cat.Full, inFull); }},
        {"duplicate", [&] { DuplicateNodes({inFull}); }},
        {"paste",
         [&] {
             // The copy must succeed so that any refusal comes from the paste itself.
             ASSERT_TRUE(DoEditAction(eaCopy, {cat.Stranger()}, true));
             DoEditAction(eaPaste, {cat.Full}, true);
         }},
        {"paste beside",
         [&] {
             ASSERT_TRUE(DoEditAction(eaCopy, {cat.Stranger()}, true));
             DoEditAction(eaPaste, {inFull}, true);
         }},
        {"drag (move)",
         [&] {
             TTavDragObject drag({cat.Stranger()});
             // Shift state 0 drops as a move; ssCtrl below drops as a copy.
             DropObjects(drag, cat.Full, 0);
         }},
        {"drag (copy)",
         [&] {
             TTavDragObject drag({cat.Stranger()});
             DropObjects(drag, inFull, ssCtrl);
         }},
        {"move", [&] { cat.Stranger()->MoveTo(cat.Full->LinkTo(nullptr), cat.Full); }},
        {"copy", [&] { cat.Stranger()->CopyTo(cat.Full->LinkTo(nullptr), cat.Full); }},
    };
    // Taken once for all cases, so each refused case must also leave the document as the earlier
    // ones left it.
    TSnapshot before = Snapshot(*cat.File);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Refusal(c.Command), FullTopicText);
        EXPECT_TRUE(Snapshot(*cat.File) == before);
    }
    EXPECT_EQ(cat.Full->CountOfLetter('F'), MaxNumberedChildren);
    EXPECT_FALSE(HasChild(cat.Full, MAKETYPE_NO('F', 0)));
}

TEST(FullLevel, PasteFillsTheLastNumbersExactly)
{
    // Free: 5 and 12959 (and the pasted question's own number 1 is taken).
    TCatalog cat(Range(1, 12958, {5}));
    // Three copies do not fit into two free numbers: nothing is pasted.
    TTavObj* other2 = cat.Other->FirstChild()->CopyTo(cat.Other->LinkTo(nullptr), cat.Other);
    TTavObj* other3 = cat.Other->FirstChild()->CopyTo(cat.Other->LinkTo(nullptr), cat.Other);
    // Settle keeps these preparatory copies out of the snapshots and the undo history.
    Settle(*cat.File);
    ASSERT_TRUE(DoEditAction(eaCopy, {cat.Stranger(), other2, other3}, true));
    TSnapshot three = Snapshot(*cat.File);
    // Three do not fit into two free numbers, and no part of the paste happens.
    EXPECT_EQ(Refusal([&] { DoEditAction(eaPaste, {cat.Full}, true); }), FullTopicText);
    EXPECT_TRUE(Snapshot(*cat.File) == three);

    // Two fit: above the highest first, then the gap.
    ASSERT_TRUE(DoEditAction(eaCopy, {cat.Stranger(), other2}, true));
    ASSERT_TRUE(DoEditAction(eaPaste, {cat.Full}, true));
    std::vector<int> numbers = Numbers(cat.Full, 'F');
    ASSERT_EQ(numbers.size(), size_t(MaxNumberedChildren));
    // Pasted children go to the end of the list; the first gets 12959 (above the highest used,
    // 12958), the second the gap 5.
    EXPECT_EQ(numbers[numbers.size() - 2], 12959);
    EXPECT_EQ(numbers.back(), 5);
    EXPECT_EQ(ObjGetText(Child(cat.Full, MAKETYPE_NO('F', 12959)), Keys::titl), "Zweite");
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, Range(1, 12959));

    // Undo takes both away; a third is refused.
    TSnapshot full = Snapshot(*cat.File);
    EXPECT_EQ(Refusal([&] { DoEditAction(eaPaste, {cat.Full}, true); }), FullTopicText);
    EXPECT_TRUE(Snapshot(*cat.File) == full);
    // One undo step removes both pasted questions: 12959 - 2 children remain.
    cat.File->Undo->Undo();
    EXPECT_EQ(cat.Full->CountOfLetter('F'), MaxNumberedChildren - 2);
}

TEST(FullLevel, NewExamFromTemplateRefusedWhenTheCollectionIsFull)
{
    TTempDir dir;
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    WriteCatalogFile(dir / "Bio.kat", 1, 1, 3);
    TExamFixture f(dir.Path());
    int k = f.AddCatalog(dir / "Bio.kat");
    TTavObj* templ = f.AddTemplate();
    f.AddEntry(templ, Sel(k, 1, 1));
    // Exams 1..12959 under the root leave no number for a generated exam.
    AddNumbered(f.Root(), 'A', Range(1, 12959));
    Settle(*f.File);
    TSnapshot before = Snapshot(*f.File);
    EXPECT_EQ(Refusal([&] { GenerateExam(templ); }),
              "Auf dieser Ebene ist kein Platz mehr: Es können höchstens 12.959 Arbeiten "
              "angelegt werden.");
    EXPECT_TRUE(Snapshot(*f.File) == before);

    // With one number free the draw makes the exam with the template's entry.
    Child(f.Root(), MAKETYPE_NO('A', 77))->Delete();
    TTavObj* exam = GenerateExam(templ);
    ASSERT_NE(exam, nullptr);
    EXPECT_EQ(exam->Key, MAKETYPE_NO('A', 77));
    EXPECT_EQ(Entries(exam).size(), 1u);
}

TEST(FullLevel, SessionParticipantsAndDayRecords)
{
    auto session = NewSession({"Erste"});
    TTavObj* first = session->Root->FirstOfLetter('P');
    // With the first participant and numbers 2..12958, only 12959 is free.
    AddNumbered(session->Root, 'P', Range(2, 12958));
    Settle(*session);
    TSnapshot before = Snapshot(*session);
    // Two new participants, one free number: none is added.
    std::vector<TParticipantEdit> rows = LoadParticipantEdits(session->Root, "x");
    rows.push_back({nullptr, "Jörg", true});
    rows.push_back({nullptr, "Ute", true});
    // Two new rows for one free number: the whole edit is refused, including the existing row.
    EXPECT_EQ(Refusal([&] { StoreParticipantEdits(session->Root, rows); }),
              "Auf dieser Ebene ist kein Platz mehr: Es können höchstens 12.959 Teilnehmer "
              "angelegt werden.");
    EXPECT_TRUE(Snapshot(*session) == before);
    rows.pop_back();
    // With one new row the edit fits and takes the last free number, 12959.
    StoreParticipantEdits(session->Root, rows);
    EXPECT_EQ(session->Root->CountOfLetter('P'), MaxNumberedChildren);
    EXPECT_TRUE(HasChild(session->Root, MAKETYPE_NO('P', 12959)));

    // A participant with a day record under every number: a rating on a new
    // day is refused, one on a recorded day is not.
    AddNumbered(first, 's', Range(1, 12959));
    const uint8_t day[4] = {1, 0, 0, 0};
    // Only day record s12959 gets data; the rating whose last argument is 1 finds that recorded
    // day, the one with 2 would need a new record.
    Child(first, MAKETYPE_NO('s', 12959))->SetData(day, 4);
    Settle(*session);
    before = Snapshot(*session);
    EXPECT_EQ(Refusal([&] {
                  WriteRating(first, {1, 1, 1}, 3, 2);
              }),
              "Auf dieser Ebene ist kein Platz mehr: Es können höchstens 12.959 Tageseinträge "
              "angelegt werden.");
    EXPECT_TRUE(Snapshot(*session) == before);
    WriteRating(first, {1, 1, 1}, 3, 1);
    // The accepted rating added no day record, so the count stays at the maximum.
    EXPECT_EQ(first->CountOfLetter('s'), MaxNumberedChildren);
    EXPECT_FALSE(HasChild(first, MAKETYPE_NO('s', 0)));
}
