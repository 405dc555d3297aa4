// The catalog commands without a window: numbering of new nodes,
// duplicating, markers, attachments, the walk between questions with
// wrap-around, and the value rules of the property dialogs.

#include "NumberedCatalog.h"
#include "StoreTestUtil.h"
#include "store/CatalogCommands.h"
#include "store/CatalogNodes.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::vector<int> Numbers(TTavObj* parent, char letter)
{
    std::vector<int> numbers;
    for (TTavObj* c = parent->FirstChild(); c; c = c->Next)
        if (TYPE_IS_NUMBERED(c->Key, letter))
            numbers.push_back(GET_TYPE_NO(c->Key));
    return numbers;
}

std::string Title(TTavObj* node)
{
    // A null node gives "(none)" so that a failed expectation still prints something readable.
    return node ? ObjGetText(node, Keys::titl) : "(none)";
}

} // namespace

TEST(CatalogCommands, NewNodesTakeTheNextNumber)
{
    TNumberedCatalog c({1, 2, 7}, 1, 2);
    // Each level yields the letter of its child level; a question has none, and asking for one
    // throws.
    EXPECT_EQ(NewNodeLetter(c.Root()), 'G');
    EXPECT_EQ(NewNodeLetter(c.Area(1)), 'T');
    EXPECT_EQ(NewNodeLetter(c.Topic(1, 1)), 'F');
    EXPECT_THROW(NewNodeLetter(c.Question(1, 1, 1)), EAssertionFailed);

    // Area 8 after 1, 2 and 7, at the end; adding is named with the singular.
    {
        auto transaction = c.File->BeginTransaction();
        TTavObj* area = AddCatalogNode(c.Root());
        // 8 is one more than the highest number, 7, not the first free one, which would be 3.
        EXPECT_EQ(area->Key, MAKETYPE_NO('G', 8));
        transaction->Commit(PropertiesStepName(area->Key, 1, true));
    }
    EXPECT_EQ(c.LastStep(), "Fachgebiet hinzufügen");
    EXPECT_EQ(Numbers(c.Root(), 'G'), (std::vector<int>{1, 2, 7, 8}));

    // Placed after a given sibling.
    {
        auto transaction = c.File->BeginTransaction();
        TTavObj* area = AddCatalogNode(c.Root(), c.Area(1));
        // 9 follows the 8 just added, and the node is placed right after area 1, so the numbers no
        // longer appear in order.
        EXPECT_EQ(area->Key, MAKETYPE_NO('G', 9));
        transaction->Commit("x");
    }
    EXPECT_EQ(Numbers(c.Root(), 'G'), (std::vector<int>{1, 9, 2, 7, 8}));

    // A question is its own step; undo removes it again.
    TTavObj* question = AddQuestion(c.Topic(2, 1));
    EXPECT_EQ(question->Key, MAKETYPE_NO('F', 3));
    EXPECT_EQ(c.LastStep(), "Aufgabe hinzufügen");
    c.File->Undo->Undo(1);
    EXPECT_EQ(Numbers(c.Topic(2, 1), 'F'), (std::vector<int>{1, 2}));
}

TEST(CatalogCommands, StepNamesOfThePropertyDialogs)
{
    struct TCase {
        TTavKey Key;
        int Count;
        bool Adding;
        const char* Name;
    } cases[] = {
        {MAKETYPE_NO('F', 1), 1, false, "Aufgabe bearbeiten (Eigenschaften)"},
        {MAKETYPE_NO('F', 1), 3, false, "Aufgaben bearbeiten (Eigenschaften)"},
        {MAKETYPE_NO('T', 1), 1, true, "Thema hinzufügen"},
        {MAKETYPE_NO('G', 1), 2, false, "Fachgebiete bearbeiten (Eigenschaften)"},
        {Keys::KATL, 1, false, "Fragenkatalog bearbeiten (Eigenschaften)"},
    };
    for (const TCase& t : cases)
        EXPECT_EQ(PropertiesStepName(t.Key, t.Count, t.Adding), t.Name);
}

TEST(CatalogCommands, DuplicateCopiesEachNodeRightAfterItself)
{
    TNumberedCatalog c({1}, 1, 3);
    TTavObj* topic = c.Topic(1, 1);
    // The selection is given in reverse document order on purpose.
    TTavObjs copies = DuplicateNodes({c.Question(1, 1, 2), c.Question(1, 1, 1)});
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> titles;
    for (TTavObj* q = topic->FirstChild(); q; q = q->Next)
        if (IsQuestion(q))
            titles.push_back(Title(q));
    EXPECT_EQ(titles, (std::vector<std::string>{"F1.1.1", "F1.1.1", "F1.1.2", "F1.1.2", "F1.1.3"}));
    // The copies come in the order of the selection (document order) with new numbers.
    EXPECT_EQ(copies[0]->Key, MAKETYPE_NO('F', 5));
    // The copy of question 1 comes first yet got 5, the copy of question 2 got 4: the numbers
    // follow the order the nodes were passed, counting up from the highest 3.
    EXPECT_EQ(copies[1]->Key, MAKETYPE_NO('F', 4));
    // The first copy sits just before question 2, that is, right after the question 1 it copies.
    EXPECT_EQ(copies[0]->Next, c.Question(1, 1, 2));
    // Both copies form a single undo step.
    EXPECT_EQ(c.Steps(), 1);
    EXPECT_EQ(c.LastStep(), "Duplizieren");
    c.File->Undo->Undo(1);
    EXPECT_EQ(Numbers(topic, 'F'), (std::vector<int>{1, 2, 3}));

    // The root has no parent; nodes of two parents are no selection to duplicate.
    EXPECT_TRUE(DuplicateNodes({c.Root()}).empty());
    // The failing call records no step: the count stays 0 after the earlier undo.
    EXPECT_THROW(DuplicateNodes({c.Topic(1, 1), c.Question(1, 1, 1)}), ETavError);
    EXPECT_EQ(c.Steps(), 0);
}

TEST(CatalogCommands, MarkersChangeAllQuestionsBelowTheSelection)
{
    struct TCase {
        TMarkerCommand Command;
        int Before;
        int After;
        const char* Name;
    } cases[] = {
        {mcSetMarker, 0, 1, "Markierung setzen"},
        {mcSetMarker, 2, 3, "Markierung setzen"},
        {mcClearMarker, 3, 2, "Markierung entfernen"},
        {mcClearMarker, 1, 0, "Markierung entfernen"},
        {mcClearRevision, 3, 1, "Bearbeitungskennzeichen entfernen"},
        {mcClearRevision, 6, 4, "Bearbeitungskennzeichen entfernen"},
    };
    for (const TCase& t : cases) {
        TNumberedCatalog c({1, 2}, 2, 2);
        TTavObjs all = ExpandSelection({c.Root()}, 'F');
        // Every question first gets the Before value, and the history is cleared so that the
        // command is the only step.
        ObjsSetBits(all, Keys::revs, uint32_t(t.Before), 0);
        c.File->Undo->ClearHistory();
        // mcSetMarker sets bit 0 (2 becomes 3), mcClearMarker clears bit 0 (3 becomes 2), and
        // mcClearRevision clears bit 1 (6 becomes 4).
        ASSERT_TRUE(ChangeMarkers({c.Area(2), c.Question(1, 1, 1)}, t.Command));
        EXPECT_EQ(c.LastStep(), t.Name);
        EXPECT_EQ(c.Steps(), 1);
        for (TTavObj* q : all) {
            // The selected questions are question 1.1.1 and every question whose grandparent is
            // area 2.
            bool selected = q == c.Question(1, 1, 1) || q->Parent->Parent == c.Area(2);
            EXPECT_EQ(ObjGetInteger(q, Keys::revs, 0), selected ? t.After : t.Before) << Title(q);
            // A value of 0 is no property at all.
            EXPECT_EQ(HasChild(q, Keys::revs), (selected ? t.After : t.Before) != 0);
        }
    }
    TNumberedCatalog empty({1}, 1, 0);
    // An area without questions gives nothing to change, so the call returns false.
    EXPECT_FALSE(ChangeMarkers({empty.Area(1)}, mcSetMarker));
}

TEST(CatalogCommands, Attachments)
{
    TNumberedCatalog c({1}, 1, 1);
    TTavObj* q = c.Question(1, 1, 1);
    // Each call is its own step, named after the key: mwav for the sound file, mavi for the video
    // file.
    SetAttachment(q, Keys::mwav, "/home/lehrer/Klänge/gong.wav");
    EXPECT_EQ(c.LastStep(), "Zuordnung der Klangdatei ändern");
    EXPECT_EQ(AttachmentPath(q, Keys::mwav), "/home/lehrer/Klänge/gong.wav");
    SetAttachment(q, Keys::mavi, "film.avi");
    EXPECT_EQ(c.LastStep(), "Zuordnung der Videodatei ändern");
    ClearAttachment(q, Keys::mavi);
    EXPECT_EQ(c.LastStep(), "Zuordnung der Videodatei löschen");
    // Clearing removes the property child instead of storing an empty path.
    EXPECT_FALSE(HasChild(q, Keys::mavi));
    ClearAttachment(q, Keys::mwav);
    EXPECT_EQ(c.LastStep(), "Zuordnung der Klangdatei löschen");
    c.File->Undo->Undo(1);
    EXPECT_EQ(AttachmentPath(q, Keys::mwav), "/home/lehrer/Klänge/gong.wav");
    // A path the document cannot hold is refused and changes nothing.
    EXPECT_THROW(SetAttachment(q, Keys::mwav, "/tmp/\xe2\x86\x92.wav"), ETavError);
    EXPECT_EQ(AttachmentPath(q, Keys::mwav), "/home/lehrer/Klänge/gong.wav");
}

TEST(CatalogCommands, FindQuestionWrapsAround)
{
    // Area 1: topic 1 (3 questions), topic 2 emptied, topic 3 (3 questions).
    TNumberedCatalog c({1}, 3, 3);
    {
        auto transaction = c.File->BeginTransaction();
        // The loop deletes until no question is left, which leaves topic 2 empty in one step.
        while (TTavObj* q = c.Topic(1, 2)->FirstOfLetter('F'))
            q->Delete();
        transaction->Commit("x");
    }
    // revs 1 marks questions 1.1.2 and 1.3.1, revs 2 marks 1.3.3 as edited, and Marks bit 1 on
    // 1.1.3 is what qtFound looks for.
    ObjSetInteger(c.Question(1, 1, 2), Keys::revs, 1, 0);
    ObjSetInteger(c.Question(1, 3, 1), Keys::revs, 1, 0);
    ObjSetInteger(c.Question(1, 3, 3), Keys::revs, 2, 0);
    c.Question(1, 1, 3)->Marks |= 1;
    struct TCase {
        TTavObj* From;
        bool Forward;
        TQuestionTest Test;
        const char* Expected;
    } cases[] = {
        {c.Root(), true, qtMarked, "F1.1.2"},
        {c.Question(1, 1, 2), true, qtMarked, "F1.3.1"},  // across the empty topic
        {c.Question(1, 3, 1), true, qtMarked, "F1.1.2"},  // wraps to the front
        {c.Question(1, 1, 2), false, qtMarked, "F1.3.1"}, // wraps to the end
        {c.Question(1, 3, 1), false, qtMarked, "F1.1.2"},
        {c.Topic(1, 2), true, qtMarked, "F1.3.1"},
        {c.Topic(1, 2), false, qtMarked, "F1.1.2"},
        {c.Question(1, 3, 3), true, qtEdited, "F1.3.3"}, // the only one: itself again
        {c.Question(1, 1, 1), false, qtFound, "F1.1.3"},
        {c.Area(1), true, qtFound, "F1.1.3"},
    };
    for (const TCase& t : cases)
        EXPECT_EQ(Title(FindQuestion(t.From, t.Forward, t.Test)), t.Expected)
            << Title(t.From) << " " << t.Forward << " " << t.Test;
    // With no search mark left, the search gives null instead of looping.
    c.Question(1, 1, 3)->Marks = 0;
    EXPECT_EQ(FindQuestion(c.Root(), true, qtFound), nullptr);
    TNumberedCatalog empty({1}, 1, 0);
    EXPECT_EQ(FindQuestion(empty.Root(), true, qtMarked), nullptr);
    EXPECT_EQ(FindQuestion(empty.Root(), false, qtMarked), nullptr);
}

TEST(CatalogCommands, ThreeStateBits)
{
    // The OR and the AND of the values give each box's state.
    EXPECT_EQ(BitState(1, 0, 0), TTriState::Mixed);
    EXPECT_EQ(BitState(1, 1, 0), TTriState::Checked);
    EXPECT_EQ(BitState(2, 2, 0), TTriState::Unchecked);

    // Three questions, one of them marked; one edited on top.
    struct TCase {
        TTriState Marked;
        std::vector<int> After;
    } cases[] = {
        {TTriState::Mixed, {1, 2, 0}},
        {TTriState::Checked, {1, 3, 1}},
        {TTriState::Unchecked, {0, 2, 0}},
    };
    for (const TCase& t : cases) {
        TNumberedCatalog c({1}, 1, 3);
        TTavObjs qs = {c.Question(1, 1, 1), c.Question(1, 1, 2), c.Question(1, 1, 3)};
        ObjSetInteger(qs[0], Keys::revs, 1, 0);
        ObjSetInteger(qs[1], Keys::revs, 2, 0);
        uint32_t any = 0, all = 0;
        // any = 1|2|0 = 3 and all = 1&2&0 = 0, so bits 0 and 1 are both mixed.
        ObjsGetBits(qs, Keys::revs, any, all);
        EXPECT_EQ(BitState(any, all, 0), TTriState::Mixed);
        EXPECT_EQ(BitState(any, all, 1), TTriState::Mixed);
        TBitCollector bits;
        // Mixed keeps each question's own bit, Checked sets it and Unchecked clears it. With
        // Checked, the values 1, 2, 0 become 1, 3, 1.
        bits.Collect(0, t.Marked);
        bits.Collect(1, BitState(any, all, 1));
        bits.Apply(qs, Keys::revs);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(ObjGetInteger(qs[i], Keys::revs, 0), t.After[i]) << i;
        // A question whose value ends at 0 must have no revs child at all.
        EXPECT_FALSE(HasChild(qs[2], Keys::revs) && t.After[2] == 0);
    }
}

TEST(CatalogCommands, DomainCharacters)
{
    std::array<TStoredText, 16> tags;
    TStoredText stored = TStoredText::FromBytes("WXYZ");
    for (int j = 0; j < 16; ++j)
        tags[size_t(j)] = DomainTag(stored, j);
    EXPECT_EQ(tags[3].Bytes(), "Z");
    EXPECT_TRUE(tags[4].empty());
    // One character per domain, 16 in all, with a space for an empty tag. A longer tag gives only
    // its first character: "Qx" yields Q.
    EXPECT_EQ(MakeDomainChars(tags).Bytes(), "WXYZ            ");
    tags[15] = TStoredText::FromBytes("Qx");
    tags[1] = {};
    EXPECT_EQ(MakeDomainChars(tags).Bytes(), "W YZ           Q");
    // A space in the stored text counts as no tag.
    EXPECT_TRUE(DomainTag(TStoredText::FromBytes("A B"), 1).empty());
    EXPECT_EQ(DomainNameKey(0), Keys::bera);
    EXPECT_EQ(DomainNameKey(15), MakeKey("berp"));
}

TEST(CatalogCommands, CommonValues)
{
    TNumberedCatalog c({1}, 1, 3);
    TTavObjs qs = {c.Question(1, 1, 1), c.Question(1, 1, 2), c.Question(1, 1, 3)};
    // Question 3 gets no grad, so it falls back to the default 1 given to CommonInteger, which
    // makes the values mixed.
    ObjSetInteger(qs[0], Keys::grad, 2, 1);
    ObjSetInteger(qs[1], Keys::grad, 2, 1);
    bool mixed = false;
    EXPECT_EQ(CommonInteger({qs[0], qs[1]}, Keys::grad, 1, mixed), 2);
    EXPECT_FALSE(mixed);
    // When the values differ, CommonInteger still returns the first value, 2, and sets mixed.
    EXPECT_EQ(CommonInteger(qs, Keys::grad, 1, mixed), 2);
    EXPECT_TRUE(mixed);
    // Differing strings give an empty text.
    EXPECT_TRUE(CommonString(qs, Keys::titl, mixed).empty());
    EXPECT_TRUE(mixed);
    EXPECT_EQ(CommonString({qs[1]}, Keys::titl, mixed).Bytes(), "F1.1.2");
    EXPECT_FALSE(mixed);
}

TEST(CatalogCommands, DuplicatesGetReferenceNumbersOfTheirOwn)
{
    TNumberedCatalog c({1}, 2, 2);
    c.File->HasRefNos = true;
    // Every list node numbered, decreasing in document order.
    uint32_t ticks = 5000;
    std::vector<TTavObj*> work = {c.Root()};
    while (!work.empty()) {
        TTavObj* node = work.back();
        work.pop_back();
        uint8_t stamp[8] = {};
        // Each stamp is 8 bytes: the counter little-endian from 5000 downwards, then 50 in byte 4,
        // and zeros after that.
        WriteLE32(stamp, ticks--);
        stamp[4] = 50;
        AddChild(node, Keys::refn)->SetData(stamp, 8);
        for (TTavObj* child = node->FirstChild(); child; child = child->Next)
            if (child->IsList())
                work.push_back(child);
    }
    c.File->Undo->ClearHistory();
    auto stamps = [&] {
        std::vector<std::string> all;
        std::vector<TTavObj*> nodes = {c.Root()};
        while (!nodes.empty()) {
            TTavObj* node = nodes.back();
            nodes.pop_back();
            TTavObj* refn = Child(node, Keys::refn);
            // Only the first 6 bytes of each stamp are compared, so bytes 6 and 7 play no part in
            // the uniqueness check.
            all.emplace_back(reinterpret_cast<const char*>(refn->GetData()), 6);
            for (TTavObj* child = node->FirstChild(); child; child = child->Next)
                if (child->IsList())
                    nodes.push_back(child);
        }
        return all;
    };
    std::vector<std::string> before = stamps();
    TTavObjs copies = DuplicateNodes({c.Topic(1, 1)});
    ASSERT_EQ(copies.size(), 1u);
    std::vector<std::string> after = stamps();
    // Three new stamps: the copied topic and its two questions, all distinct from each other and
    // from the existing ones.
    EXPECT_EQ(after.size(), before.size() + 3); // the topic and its two questions
    std::set<std::string> unique(after.begin(), after.end());
    EXPECT_EQ(unique.size(), after.size());
    EXPECT_NE(Child(copies[0], Keys::refn)->GetData()[0],
              Child(c.Topic(1, 1), Keys::refn)->GetData()[0]);
    // Stored stamps keep bytes 6 and 7 zero.
    EXPECT_EQ(Child(copies[0], Keys::refn)->GetData()[6], 0);
    EXPECT_EQ(c.Steps(), 1);
    c.File->Undo->Undo(1);
    // One undo restores every stamp exactly, so the new stamps were part of the same step.
    EXPECT_EQ(stamps(), before);
}
