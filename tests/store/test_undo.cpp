/*
 * Exercises the document's undo history through TTavFile, its transactions and TTavUndo. Each test
 * builds a small catalog, changes it inside or outside named transactions, then checks step names,
 * step counts, observer codes, the Modified flag and the saved bytes after undo and redo. Equal
 * SaveToBytes output is the proof that a state was restored exactly. A transaction is a scoped
 * object: Commit names a step, and leaving the scope without it rolls the changes back. The last
 * test runs random edits over 40 seeds and requires that undoing everything gives the original
 * bytes and redoing everything gives the changed ones.
 */
#include "StoreTestUtil.h"
#include "store/TavObj.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Builds root, G001, T001 and F001 as a chain and hands back the innermost node through the
// reference. Clearing the history afterwards puts the setup out of reach of Undo, so each test
// starts with an empty history.
std::unique_ptr<TTavFile> CatalogWithQuestion(TTavObj*& question)
{
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    question =
        AddChild(AddChild(AddChild(file->Root, MakeKey("G001")), MakeKey("T001")), MakeKey("F001"));
    file->Undo->ClearHistory();
    return file;
}

} // namespace

TEST(Undo, ValueChangeAndMirroredNotifications)
{
    TTavObj* q;
    auto file = CatalogWithQuestion(q);
    // The title is set before any transaction and before the observer is attached, so the old
    // value is in place and its notifications are not recorded.
    ObjSetText(q, Keys::titl, "alt");
    TRecordingObserver observer;
    file->AddObserver(&observer);
    {
        auto t = file->BeginTransaction();
        Child(q, Keys::titl)->SetString(TStoredText::FromBytes("neu"));
        EXPECT_TRUE(t->HasChanges());
        t->Commit("Titel ändern");
    }
    // Committing reports the pair 0, 1 framed by 4096 and 4097, whereas the undo and redo below
    // report only the pair.
    EXPECT_EQ(observer.Codes(true), (std::vector<int>{4096, 0, 1, 4097}));
    observer.Seen.clear();
    // Index 0 names the step the next Undo would revert. Undo returns how many steps it moved,
    // here 1.
    EXPECT_EQ(file->Undo->UndoName(0), "Titel ändern");
    EXPECT_EQ(file->Undo->Undo(), 1);
    EXPECT_EQ(ObjGetText(q, Keys::titl), "alt");
    EXPECT_EQ(observer.Codes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(file->Undo->RedoName(0), "Titel ändern");
    observer.Seen.clear();
    EXPECT_EQ(file->Undo->Redo(), 1);
    EXPECT_EQ(ObjGetText(q, Keys::titl), "neu");
    EXPECT_EQ(observer.Codes(), (std::vector<int>{0, 1}));
    file->RemoveObserver(&observer);
}

TEST(Undo, DeleteUndoRedoAndDiscard)
{
    TTavObj* q;
    auto file = CatalogWithQuestion(q);
    ObjSetText(q, Keys::titl, "Frage");
    TTavObj* topic = q->Parent;
    TBytes before = SaveToBytes(*file);
    // Delete opens its own step, named "Löschen", without an explicit transaction.
    q->Delete();
    EXPECT_EQ(file->Undo->UndoName(0), "Löschen");
    TBytes after = SaveToBytes(*file);
    // Two rounds check that undo and redo can repeat. The pointer comparison shows that undo puts
    // back the same node object.
    for (int i = 0; i < 2; ++i) {
        file->Undo->Undo();
        EXPECT_EQ(SaveToBytes(*file), before);
        EXPECT_EQ(topic->FirstChild(), q);
        file->Undo->Redo();
        EXPECT_EQ(SaveToBytes(*file), after);
    }
    file->Undo->ClearHistory(); // destroys the question (the sanitizer checks the memory)
    // After redo the question is deleted again, so clearing the history leaves the topic without
    // children.
    EXPECT_EQ(topic->FirstChild(), nullptr);
}

TEST(Undo, StepsAndMerging)
{
    TTavObj* q;
    auto file = CatalogWithQuestion(q);
    TTavUndo& undo = *file->Undo;
    // An unnamed change on an empty history cannot be undone.
    ObjSetText(q, Keys::titl, "eins");
    // Undo moves 0 steps and the text stays, because an unnamed change with no step to join
    // creates no entry.
    EXPECT_EQ(undo.Undo(), 0);
    EXPECT_EQ(ObjGetText(q, Keys::titl), "eins");
    // A step without records leaves no entry.
    {
        auto t = file->BeginTransaction();
        ObjSetText(q, Keys::titl, "eins");
        // Writing the value the node already holds records nothing, so this commit adds no entry.
        EXPECT_FALSE(t->HasChanges());
        t->Commit("Nichts");
    }
    EXPECT_EQ(undo.UndoName(0), "");
    // Nested steps: the inner name is ignored.
    {
        auto outer = file->BeginTransaction();
        ObjSetText(q, Keys::titl, "zwei");
        {
            auto inner = file->BeginTransaction();
            ObjSetInteger(q, Keys::grad, 4, 1);
            inner->Commit("Innen");
        }
        EXPECT_EQ(undo.UndoName(0), ""); // names read empty while a step is open
        // Undo while a transaction is open throws ETavError.
        EXPECT_THROW(undo.Undo(), ETavError);
        outer->Commit("Außen");
    }
    std::vector<std::string> names;
    // UndoNames returns the number of available steps and fills the vector; only the outer name is
    // kept.
    EXPECT_EQ(undo.UndoNames(names, 10), 1);
    EXPECT_EQ(names, std::vector<std::string>{"Außen"});
    // An unnamed change after a named step is undone with it.
    ObjSetText(q, Keys::kmnt, "Kommentar");
    // The unnamed comment joins the "Außen" step, so one Undo reverts the comment, the title and
    // grad together.
    EXPECT_EQ(undo.Undo(), 1);
    EXPECT_EQ(ObjGetText(q, Keys::titl), "eins");
    EXPECT_EQ(ObjGetInteger(q, Keys::grad, 1), 1);
    EXPECT_FALSE(HasChild(q, Keys::kmnt));
    // EndStep with no open step throws.
    EXPECT_THROW(undo.EndStep("x"), ETavError);
    // Undo(2) moves three steps.
    undo.ClearHistory();
    for (int i = 0; i < 4; ++i) {
        auto t = file->BeginTransaction();
        ObjSetInteger(q, Keys::grad, i + 2, 1);
        t->Commit("Schritt " + std::to_string(i));
    }
    // The four steps set grad to 2, 3, 4 and 5. Undo(2) reverts the last three, which leaves 2
    // from step 0, so the argument counts steps beyond the first.
    EXPECT_EQ(undo.Undo(2), 3);
    EXPECT_EQ(ObjGetInteger(q, Keys::grad, 1), 2);
    // RedoNames returns the total redo count, 3, but fills at most 2 names, with the next redo
    // first.
    EXPECT_EQ(undo.RedoNames(names, 2), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"Schritt 1", "Schritt 2"}));
}

TEST(Undo, RollbackOnLeavingTheScope)
{
    TTavObj* q;
    auto file = CatalogWithQuestion(q);
    TBytes before = SaveToBytes(*file);
    try {
        // During unwinding the transaction is destroyed without Commit. This rolls back the title,
        // the new mcls child and the deletion of the topic.
        auto t = file->BeginTransaction();
        ObjSetText(q, Keys::titl, "halb");
        AddChild(q, Keys::mcls)->WriteAt(0, "abc", 3);
        q->Parent->Delete();
        throw std::runtime_error("Abbruch");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(SaveToBytes(*file), before);
    // BusyCount 0 shows that the rollback also closed the open step.
    EXPECT_EQ(file->Undo->BusyCount(), 0);
}

TEST(Undo, SavedMarker)
{
    TTavObj* q;
    auto file = CatalogWithQuestion(q);
    auto step = [&](int v) {
        auto t = file->BeginTransaction();
        ObjSetInteger(q, Keys::grad, v, 1);
        t->Commit("Schwierigkeit");
    };
    step(2);
    // MarkSaved ties the saved state to the current history position; Modified then follows
    // whether undo and redo return there.
    file->Undo->MarkSaved();
    EXPECT_FALSE(file->Modified);
    file->Undo->Undo();
    EXPECT_TRUE(file->Modified);
    file->Undo->Redo();
    EXPECT_FALSE(file->Modified);
    // A change that cannot be undone makes the saved state unreachable.
    file->Undo->ClearHistory();
    ObjSetInteger(q, Keys::grad, 5, 1); // unnamed, history empty
    EXPECT_TRUE(file->Modified);
    step(3);
    file->Undo->Undo();
    // Undoing step 3 returns to the state after the unnamed change, not to the saved state, so
    // Modified stays set.
    EXPECT_TRUE(file->Modified);
}

TEST(Undo, ReadOnlyDocumentRefusesChanges)
{
    TTavObj* q;
    auto file = CatalogWithQuestion(q);
    // At Access 1 both a direct edit and opening a transaction throw.
    file->Access = 1;
    EXPECT_THROW(ObjSetText(q, Keys::titl, "x"), ETavError);
    EXPECT_THROW(file->BeginTransaction(), ETavError);
    file->Access = 2;
    try {
        file->Access = 2;
        // RequireAccess(3) at Access 2 throws ETavError with the message checked below.
        file->RequireAccess(3);
        FAIL();
    } catch (const ETavError& e) {
        EXPECT_STREQ(e.what(), "Operation nicht erlaubt");
    }
}

// Random sequences of node operations, then undo everything: the document
// is byte-identical to the original; redo everything: identical to the state
// before undoing.
TEST(Undo, ModelRandomOperations)
{
    // Each seed gives a fixed mt19937 sequence, so a failing seed, which the expectations print,
    // can be rerun.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        // A start state that came from a file, partly unloaded.
        for (int g = 1; g <= 2; ++g) {
            TTavObj* area = AddChild(file->Root, MAKETYPE_NO('G', g));
            for (int t = 1; t <= 2; ++t) {
                TTavObj* topic = AddChild(area, MAKETYPE_NO('T', t));
                for (int f = 1; f <= 2; ++f) {
                    TTavObj* q = AddChild(topic, MAKETYPE_NO('F', f));
                    ObjSetText(q, Keys::titl, "Q" + std::to_string(g * 100 + t * 10 + f));
                    AddChild(q, Keys::mcls)->WriteAt(0, std::string(40, 'x').data(), 40);
                }
            }
        }
        TBytes original = SaveToBytes(*file);
        // The edits work on the reopened document, so they start from a state that was loaded from
        // bytes.
        auto reopened = OpenBytes(original);
        TTavFile& doc = *reopened;
        // Collects nodes depth-first from the root and descends only into lists. With listsOnly
        // set, only list nodes are kept as targets. The pick is random() modulo the count.
        auto pick = [&](bool listsOnly) -> TTavObj* {
            std::vector<TTavObj*> all;
            std::function<void(TTavObj*)> walk = [&](TTavObj* n) {
                if (!listsOnly || n->IsList())
                    all.push_back(n);
                if (n->IsList())
                    for (TTavObj* c = n->FirstChild(); c; c = c->Next)
                        walk(c);
            };
            walk(doc.Root);
            return all[random() % all.size()];
        };
        int steps = 0;
        for (int op = 0; op < 30; ++op) {
            auto t = doc.BeginTransaction();
            // Each step holds 1 to 3 operations.
            int inner = 1 + int(random() % 3);
            // When an operation throws, Commit is skipped. t is then destroyed at the end of the
            // iteration, which rolls back the whole step.
            try {
                for (int k = 0; k < inner; ++k) {
                    TTavObj* list = pick(true);
                    switch (random() % 7) {
                    case 0:
                        // NewNumber asks the list for a number for a new F child.
                        AddChild(list, MAKETYPE_NO('F', list->NewNumber('F')));
                        break;
                    case 1:
                        ObjSetText(list, Keys::titl, "T" + std::to_string(random() % 1000));
                        break;
                    case 2:
                        ObjSetInteger(list, Keys::grad, int(random() % 4), 1);
                        break;
                    case 3: {
                        TTavObj* n = pick(false);
                        if (n != doc.Root)
                            n->Delete();
                        break;
                    }
                    case 4: {
                        TTavObj* n = pick(false);
                        // Walking up from the target list finds out whether n is that list or one
                        // of its ancestors; moving n there would place a node inside itself.
                        bool inside = false;
                        for (TTavObj* p = list; p; p = p->Parent)
                            inside = inside || p == n;
                        if (n != doc.Root && !inside)
                            n->MoveTo(list->LinkTo(list->FirstChild()), list);
                        break;
                    }
                    case 5: {
                        TTavObj* n = pick(false);
                        if (n != doc.Root)
                            n->CopyTo(list->LinkTo(nullptr), list);
                        break;
                    }
                    case 6: {
                        // A nested transaction is committed or rolled back at random. Either way,
                        // only the outer commit makes a step.
                        auto nested = doc.BeginTransaction();
                        ObjSetText(list, Keys::kmnt, "verschachtelt");
                        if (random() % 2)
                            nested->Commit("innen");
                        else
                            nested->Rollback();
                        break;
                    }
                    }
                }
                t->Commit("Schritt");
                ++steps;
            } catch (const ETavError&) {
                // key conflicts roll the whole step back
            }
        }
        TBytes changed = SaveToBytes(doc);
        // Undo until it reports 0 steps moved.
        while (doc.Undo->Undo() > 0) {
        }
        // Undoing everything must restore exactly the loaded bytes.
        EXPECT_EQ(SaveToBytes(doc), original) << "seed " << seed;
        while (doc.Undo->Redo() > 0) {
        }
        EXPECT_EQ(SaveToBytes(doc), changed) << "seed " << seed;
        (void)steps;
    }
}
