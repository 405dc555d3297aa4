// The edit actions on selections of nodes: the four moves among siblings
// of the same kind, deleting, the undo steps they make, and what they refuse.

#include "StoreTestUtil.h"
#include "store/CatalogNodes.h"
#include "store/EditActions.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One topic with questions titled "q1".."qN"; a property sits between the
// questions, which the moves pass over.
struct TTopic {
    // Each fixture owns a new catalog document, and every node pointer below points into it, so
    // those pointers are only valid while the fixture lives.
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* Topic;
    // Q[i] holds the question numbered i + 1 in creation order. It is never reordered, so Pick
    // still finds a question by its original number after a move has changed the document order.
    std::vector<TTavObj*> Q;
    explicit TTopic(int count)
    {
        Topic = AddChild(AddChild(File->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1));
        for (int i = 1; i <= count; ++i) {
            Q.push_back(AddChild(Topic, MAKETYPE_NO('F', i)));
            ObjSetText(Q.back(), Keys::titl, "q" + std::to_string(i));
            // The topic's title is set only when the second question is added, so it follows q2
            // among the children. With a count of 1 the topic gets no title, and the Moves test's
            // HasChild check would fail.
            if (i == 2)
                ObjSetText(Topic, Keys::titl, "Thema");
        }
        // This drops the steps that built the fixture, so UndoName(0), Undo and Redo in the tests
        // see only the action under test. Refusals also relies on the history then being empty.
        File->Undo->ClearHistory();
    }
    // The titles of the questions in document order, joined by blanks.
    std::string Order() const
    {
        std::string order;
        // This walks every child but keeps only the questions, so the title property never shows
        // up in the order string.
        for (TTavObj* c = Topic->FirstChild(); c; c = c->Next)
            if (IsQuestion(c))
                order += (order.empty() ? "" : " ") + ObjGetText(c, Keys::titl);
        return order;
    }
    // The questions with these 1-based numbers, in document order.
    TTavObjs Pick(std::initializer_list<int> numbers) const
    {
        TTavObjs nodes;
        // The numbers are 1-based: 1 picks Q[0]. A number of 0 or greater than the count indexes
        // outside Q.
        for (int n : numbers)
            nodes.push_back(Q[size_t(n - 1)]);
        return nodes;
    }
};

using TMove = std::function<bool(const TTavObjs&, bool)>;

} // namespace

// Each case builds its own topic, so no case sees another's moves. For example, moving {1, 2, 4}
// up on q1..q4 leaves the leading run q1 q2 where it is, and only q4 passes q3.
TEST(EditActions, Moves)
{
    struct TCase {
        const char* Name;
        TMove Move;
        int Count;
        std::initializer_list<int> Selected;
        const char* Order;
    } cases[] = {
        {"up: leading run stays", MoveObjectsUp, 4, {1, 2, 4}, "q1 q2 q4 q3"},
        {"up: each one place", MoveObjectsUp, 4, {2, 4}, "q2 q1 q4 q3"},
        {"up: at the top", MoveObjectsUp, 3, {1, 2}, "q1 q2 q3"},
        {"down: trailing run stays", MoveObjectsDown, 4, {1, 3, 4}, "q2 q1 q3 q4"},
        {"down: each one place", MoveObjectsDown, 4, {1, 3}, "q2 q1 q4 q3"},
        {"to top", MoveObjectsToTop, 5, {3, 5}, "q3 q5 q1 q2 q4"},
        {"to top: already there", MoveObjectsToTop, 3, {1, 2}, "q1 q2 q3"},
        {"to top: closing a gap", MoveObjectsToTop, 4, {1, 3}, "q1 q3 q2 q4"},
        {"to bottom", MoveObjectsToBottom, 5, {1, 3}, "q2 q4 q5 q1 q3"},
        {"to bottom: already there", MoveObjectsToBottom, 3, {2, 3}, "q1 q2 q3"},
    };
    for (const TCase& t : cases) {
        TTopic topic(t.Count);
        TTavObjs nodes = topic.Pick(t.Selected);
        std::string before = topic.Order();
        // When the expected order equals the start, as for a selection already at the top, both
        // asking and performing must answer false.
        bool expectMove = before != t.Order;
        // Asking changes nothing and tells whether a move would be made.
        EXPECT_EQ(t.Move(nodes, false), expectMove) << t.Name;
        EXPECT_EQ(topic.Order(), before) << t.Name;
        EXPECT_EQ(t.Move(nodes, true), expectMove) << t.Name;
        EXPECT_EQ(topic.Order(), t.Order) << t.Name;
        // The property stays where it was among the questions' kin.
        EXPECT_TRUE(HasChild(topic.Topic, Keys::titl)) << t.Name;
    }
}

// The step name depends on how many questions are selected: two give the plural "Aufgaben", one
// gives the singular "Aufgabe".
TEST(EditActions, StepsAndUndo)
{
    struct TCase {
        int Action;
        std::initializer_list<int> Selected;
        const char* Step;
        const char* Order;
    } cases[] = {
        {eaDelete, {2, 3}, "Aufgaben löschen", "q1 q4"},
        {eaDelete, {4}, "Aufgabe löschen", "q1 q2 q3"},
        {eaMoveToTop, {3}, "Aufgabe an den Anfang verschieben", "q3 q1 q2 q4"},
        {eaMoveUp, {2, 4}, "Aufgaben nach oben verschieben", "q2 q1 q4 q3"},
        {eaMoveDown, {1}, "Aufgabe nach unten verschieben", "q2 q1 q3 q4"},
        {eaMoveToEnd, {1, 2}, "Aufgaben an das Ende verschieben", "q3 q4 q1 q2"},
    };
    for (const TCase& t : cases) {
        TTopic topic(4);
        // This snapshot of the whole document lets the undo check cover more than the order of
        // titles.
        TBytes original = SaveToBytes(*topic.File, true);
        EXPECT_TRUE(DoEditAction(t.Action, topic.Pick(t.Selected), false)) << t.Step;
        EXPECT_TRUE(DoEditAction(t.Action, topic.Pick(t.Selected), true)) << t.Step;
        EXPECT_EQ(topic.Order(), t.Order) << t.Step;
        // Index 0 names the latest step, which must be the action just done, because the fixture
        // cleared the history.
        EXPECT_EQ(topic.File->Undo->UndoName(0), t.Step);
        topic.File->Undo->Undo();
        EXPECT_EQ(topic.Order(), "q1 q2 q3 q4") << t.Step;
        EXPECT_EQ(SaveToBytes(*topic.File, true), original) << t.Step;
        topic.File->Undo->Redo();
        EXPECT_EQ(topic.Order(), t.Order) << t.Step;
    }
}

TEST(EditActions, SelectionIsPutInDocumentOrder)
{
    TTopic topic(4);
    // Given last to first, with a duplicate: the same as in order.
    EXPECT_TRUE(DoEditAction(eaMoveUp, {topic.Q[3], topic.Q[1], topic.Q[3]}, true));
    EXPECT_EQ(topic.Order(), "q2 q1 q4 q3");
}

// Every case is only asked, never performed, and none may change the order or leave an undo step
// behind.
TEST(EditActions, Refusals)
{
    TTopic topic(3);
    TTopic other(1);
    struct TCase {
        const char* Name;
        int Action;
        TTavObjs Selection;
    } cases[] = {
        {"nothing selected", eaDelete, {}},
        {"the root", eaDelete, {topic.File->Root}},
        {"moving the root", eaMoveUp, {topic.File->Root}},
        {"cutting the root", eaCut, {topic.File->Root}},
        {"copying a topic with a question", eaCopy, {topic.Topic, topic.Q[0]}},
        {"paste with nothing to paste", eaPaste, {topic.Q[0]}},
        {"unknown action", 8, {topic.Q[0]}},
        {"negative action", -1, {topic.Q[0]}},
        {"up at the top", eaMoveUp, {topic.Q[0]}},
        {"down at the bottom", eaMoveDown, {topic.Q[2]}},
        {"to the end at the end", eaMoveToEnd, {topic.Q[1], topic.Q[2]}},
    };
    for (const TCase& t : cases) {
        EXPECT_FALSE(DoEditAction(t.Action, t.Selection, false)) << t.Name;
        EXPECT_EQ(topic.Order(), "q1 q2 q3") << t.Name;
    }
    EXPECT_EQ(topic.File->Undo->UndoName(0), "");

    // A read-only document: nothing is possible, not even deleting.
    topic.File->Access = 1;
    // With Access set to 1, deleting is refused both when asking and when performing.
    EXPECT_FALSE(DoEditAction(eaDelete, {topic.Q[1]}, false));
    EXPECT_FALSE(DoEditAction(eaDelete, {topic.Q[1]}, true));
    EXPECT_EQ(topic.Order(), "q1 q2 q3");
    // With Access set to 3, the next refusal can only come from the selection spanning two
    // documents.
    topic.File->Access = 3;

    // Nodes of two documents.
    EXPECT_THROW(DoEditAction(eaDelete, {topic.Q[0], other.Q[0]}, true), ETavError);
    EXPECT_EQ(topic.Order(), "q1 q2 q3");
    EXPECT_EQ(other.Order(), "q1");
}
