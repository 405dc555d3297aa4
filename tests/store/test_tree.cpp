/*
 * Unit tests of the stored node tree: saving a catalog to bytes, numbering child keys per letter,
 * string, integer and font properties, the order of children, byte writes, moving and copying
 * nodes with renumbering, comparing and cleaning selections, and the names shown for objects and
 * actions. NewCatalog makes an empty catalog file. TSmallCatalog adds one area, one topic and
 * three titled questions.
 */
#include "StoreTestUtil.h"
#include "store/TavObj.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TTavFile> NewCatalog()
{
    return TTavFile::CreateNew(TTavCatalog::ClassInfo());
}

// A catalog with area 1, topic 1 and questions 1..3.
struct TSmallCatalog {
    std::unique_ptr<TTavFile> File = NewCatalog();
    TTavObj* Area;
    TTavObj* Topic;
    TTavObj* Q[3];
    // The titles "Frage 1" to "Frage 3" let a test tell the questions apart after they move or are
    // copied.
    TSmallCatalog()
    {
        Area = AddChild(File->Root, MakeKey("G001"));
        Topic = AddChild(Area, MakeKey("T001"));
        for (int i = 0; i < 3; ++i) {
            Q[i] = AddChild(Topic, MAKETYPE_NO('F', i + 1));
            ObjSetText(Q[i], Keys::titl, "Frage " + std::to_string(i + 1));
        }
    }
};

} // namespace

TEST(Tree, EmptyCatalogRecord)
{
    auto file = NewCatalog();
    EXPECT_EQ(SaveToBytes(*file), (TBytes{0x4C, 0x54, 0x41, 0x4B, 0, 0, 0, 0}));
    AddChild(file->Root, MakeKey("G001"));
    // A child under the root saves as a nested record.
    EXPECT_EQ(SaveToBytes(*file), Record("KATL", Record("G001", {})));
}

TEST(Tree, NewNumber)
{
    auto file = NewCatalog();
    for (int n : {1, 2, 3, 9})
        AddChild(file->Root, MAKETYPE_NO('G', n));
    // With 1, 2, 3 and 9 taken, the result is 10, one above the largest, not the free 4.
    EXPECT_EQ(file->Root->NewNumber('G'), 10);
    EXPECT_EQ(file->Root->NewNumber('T'), 1);
    AddChild(file->Root, MAKETYPE_NO('G', 12959));
    EXPECT_EQ(file->Root->NewNumber('G'), 4); // smallest free number from 1 upwards
    EXPECT_EQ(file->Root->CountOfLetter('G'), 5);
}

TEST(Tree, StringValues)
{
    auto file = NewCatalog();
    TTavObj* root = file->Root;
    TTavObj* title = AddChild(root, Keys::titl);
    const char withZero[] = {'a', 'b', 0, 'c'};
    // GetString stops at the first zero byte, so the four stored bytes read as "ab".
    title->SetData(withZero, 4);
    EXPECT_EQ(title->GetString().Bytes(), "ab");
    // Emptying through the node keeps it with size 0; emptying through ObjSetString on the parent
    // removes the child.
    title->SetString(TStoredText());
    EXPECT_TRUE(HasChild(root, Keys::titl)); // still exists, size 0
    EXPECT_EQ(title->GetSize(), 0);
    ObjSetString(root, Keys::titl, TStoredText());
    EXPECT_FALSE(HasChild(root, Keys::titl));
    ObjSetText(root, Keys::titl, "Größe €");
    EXPECT_EQ(ObjGetString(root, Keys::titl).Bytes(), "Gr\xf6\xdf"
                                              "e \x80");
    EXPECT_EQ(ObjGetText(root, Keys::titl), "Größe €");
    // A refused text leaves the earlier stored value in place.
    EXPECT_THROW(ObjSetText(root, Keys::titl, "Ω"), ETavError);
    EXPECT_EQ(ObjGetText(root, Keys::titl), "Größe €");
}

TEST(Tree, IntegerWrappers)
{
    TSmallCatalog c;
    TTavObj* q = c.Q[0];
    // The last argument is the default, compared on write and returned on read when the key is
    // absent.
    ObjSetInteger(q, Keys::grad, 3, 1);
    EXPECT_EQ(ObjGetInteger(q, Keys::grad, 1), 3);
    ObjSetInteger(q, Keys::grad, 1, 1); // the default is never stored
    EXPECT_FALSE(HasChild(q, Keys::grad));
    EXPECT_EQ(ObjGetInteger(q, Keys::grad, 1), 1);
    // Keys without an integer type take the smallest width that holds the value.
    ObjSetInteger(q, MakeKey("xnum"), 300, 0);
    // 300 needs two bytes; -1 needs four and reads back unsigned, without sign extension.
    EXPECT_EQ(Child(q, MakeKey("xnum"))->GetSize(), 2);
    ObjSetInteger(q, MakeKey("xnum"), -1, 0);
    EXPECT_EQ(Child(q, MakeKey("xnum"))->GetSize(), 4);
    EXPECT_EQ(ObjGetInteger(q, MakeKey("xnum"), 0), 0xFFFFFFFF);
    ObjOrInteger(q, Keys::revs, 2, 0);
    ObjOrInteger(q, Keys::revs, 1, 0);
    EXPECT_EQ(ObjGetInteger(q, Keys::revs, 0), 3);
    ObjsSetBits({c.Q[0], c.Q[1]}, Keys::revs, 4, 1);
    uint32_t any, all;
    // any is the OR and all the AND of the objects' values; with no objects all stays with every
    // bit set.
    ObjsGetBits({c.Q[0], c.Q[1]}, Keys::revs, any, all);
    EXPECT_EQ(any, 5u);
    EXPECT_EQ(all, 4u);
    ObjsGetBits({}, Keys::revs, any, all);
    EXPECT_EQ(any, 0u);
    EXPECT_EQ(all, 0xFFFFFFFFu);
    // Typed access refuses other types.
    EXPECT_THROW(Child(q, Keys::titl)->GetLong(), ETavError);
    EXPECT_THROW(Child(q, Keys::revs)->SetWord(1), ETavError);
    EXPECT_THROW(Child(q, Keys::revs)->SetData("ab", 2), ETavError);
    // A question holds children, so raw data cannot be set on it; FindChild on a leaf text node
    // throws likewise.
    EXPECT_THROW(q->SetData("a", 1), ETavError);
    EXPECT_THROW(Child(q, Keys::titl)->FindChild(Keys::titl, false), ETavError);
}

TEST(Tree, FontProperty)
{
    auto file = NewCatalog();
    TScriptedInteraction ui;
    // The scripted interaction records the warning instead of showing it.
    TUserInteractionScope scope(&ui);
    EXPECT_EQ(FontToString(ObjGetFont(file->Root, Keys::stdf)), "Arial,10,S");
    ObjSetFont(file->Root, Keys::stdf, FontFromString("Times New Roman,12,bR"));
    EXPECT_EQ(ObjGetText(file->Root, Keys::stdf), "Times New Roman,12,bR");
    Child(file->Root, Keys::stdf)->SetString(TStoredText::FromBytes("kaputt"));
    // An unparsable font falls back to Arial 10 and warns once, but leaves the stored text as it
    // was.
    EXPECT_EQ(EasyFontToString(Child(file->Root, Keys::stdf)->GetFont()), "Arial,10,S");
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Text, "Ungültige Schriftangabe in der Datei, nehme Arial 10");
    EXPECT_EQ(ObjGetText(file->Root, Keys::stdf), "kaputt"); // not changed
}

TEST(Tree, KprfComesFirst)
{
    TSmallCatalog c;
    TTavObj* kprf = AddChild(c.Topic, Keys::kprf);
    // kprf is added after the questions, yet it is placed first among the topic's children.
    EXPECT_EQ(c.Topic->FirstChild(), kprf);
    EXPECT_EQ(kprf->Next, c.Q[0]);
}

TEST(Tree, WriteAt)
{
    TSmallCatalog c;
    TTavObj* mc = AddChild(c.Q[0], Keys::mcls);
    // Writing past the end pads with zero bytes; offset -1 appends, and a zero byte stays after
    // the last byte.
    mc->WriteAt(2, "xy", 2);
    EXPECT_EQ(mc->GetSize(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mc->GetData()), 4),
              std::string("\0\0xy", 4));
    mc->WriteAt(-1, "z", 1);
    EXPECT_EQ(mc->GetSize(), 5);
    mc->WriteAt(0, "A", 1);
    EXPECT_EQ(mc->GetData()[0], 'A');
    EXPECT_EQ(mc->GetData()[5], 0); // the terminating zero
    EXPECT_THROW(AddChild(c.Q[0], Keys::titl)->WriteAt(0, "a", 1), ETavError);
}

TEST(Tree, MoveAndCopy)
{
    TSmallCatalog c;
    TRecordingObserver observer;
    c.File->AddObserver(&observer);
    // Moving to the position the node already has does nothing.
    c.File->Undo->ClearHistory();
    c.Q[1]->MoveTo(&c.Q[0]->Next, c.Topic);
    c.Q[1]->MoveTo(&c.Q[1]->Next, c.Topic);
    EXPECT_TRUE(observer.Seen.empty());
    EXPECT_EQ(c.File->Undo->UndoName(0), "");

    // The order becomes Q0, Q2, Q1, then after moving Q0 down Q2, Q0, Q1. That is why the copy's
    // first question is "Frage 3".
    c.Q[2]->MoveAmongKind(true);
    EXPECT_EQ(NumberOfObject(c.Q[2]), "1.1.2");
    EXPECT_EQ(GET_TYPE_NO(c.Q[2]->Key), 3); // same parent: the key stays
    EXPECT_FALSE(c.Q[0]->CanMoveAmongKind(true));
    EXPECT_THROW(c.Q[0]->MoveAmongKind(true), ETavError);
    c.Q[0]->MoveAmongKind(false);
    EXPECT_EQ(NumberOfObject(c.Q[0]), "1.1.2");

    // Copying topic 1 under the same area gives the next free number.
    TTavObj* copy = c.Topic->CopyTo(c.Area->LinkTo(nullptr), c.Area);
    EXPECT_EQ(copy->Key, MakeKey("T002"));
    EXPECT_EQ(copy->CountOfLetter('F'), 3);
    EXPECT_EQ(ObjGetText(copy->FirstOfLetter('F'), Keys::titl), "Frage 3");
    // An unnumbered property cannot be copied to a parent that has it.
    TTavObj* title = Child(c.Q[0], Keys::titl);
    EXPECT_THROW(title->CopyTo(c.Q[1]->LinkTo(nullptr), c.Q[1]), ETavError);
    // Moving a question to another topic renumbers it there.
    c.Q[0]->MoveTo(copy->LinkTo(nullptr), copy);
    EXPECT_EQ(c.Q[0]->Key, MakeKey("F004"));
    EXPECT_EQ(c.Q[0]->Parent, copy);
    EXPECT_THROW(title->MoveTo(c.Q[1]->LinkTo(nullptr), c.Q[1]), ETavError);
    c.File->RemoveObserver(&observer);
}

TEST(Tree, CompareAndSelections)
{
    TSmallCatalog c;
    auto other = NewCatalog();
    // An ancestor sorts before its descendants and siblings by position; null sorts before any
    // node.
    EXPECT_LT(TavObjCompare(c.Topic, c.Q[0]), 0); // ancestor first
    EXPECT_GT(TavObjCompare(c.Q[0], c.Topic), 0);
    EXPECT_LT(TavObjCompare(c.Q[0], c.Q[2]), 0);
    EXPECT_GT(TavObjCompare(c.Q[2], c.Q[1]), 0);
    EXPECT_NE(TavObjCompare(c.Q[0], other->Root), 0);
    EXPECT_EQ(TavObjCompare(nullptr, nullptr), 0);
    EXPECT_EQ(TavObjCompare(c.Q[0], nullptr), 1);

    // Nulls and duplicates are dropped and the rest sorted in tree order; the file owning them is
    // returned.
    TTavObjs selection = {c.Q[2], nullptr, c.Q[0], c.Q[2], c.Area};
    EXPECT_EQ(CleanSelection(selection), c.File.get());
    EXPECT_EQ(selection, (TTavObjs{c.Area, c.Q[0], c.Q[2]}));
    EXPECT_EQ(TavObjsIndex(selection, c.Q[2]), 2);
    TTavObjs mixed = {c.Q[0], other->Root};
    EXPECT_THROW(CleanSelection(mixed), ETavError);
    TTavObjs one = {c.Q[0]};
    EXPECT_THROW(CleanSelection(one, other.get()), ETavError);
}

TEST(Tree, Naming)
{
    TSmallCatalog c;
    EXPECT_EQ(NumberOfObject(c.Q[1]), "1.1.2");
    EXPECT_EQ(NumberOfObject(c.File->Root), "");
    EXPECT_EQ(DescribeObject(c.Q[1], false), "Aufgabe 1.1.2");
    EXPECT_EQ(DescribeObject(c.Area, false), "Fachgebiet"); // one-character numbers are left out
    EXPECT_EQ(DescribeObject(c.Q[1], true), "Aufgabe 1.1.2 in [Neuer Fragenkatalog]*");
    EXPECT_EQ(DescribeObject(c.File->Root, false), "[Neuer Fragenkatalog]*");
    // Type names come from the key's letter; a key without a known letter gives the generic
    // "Objekte".
    EXPECT_EQ(GetTypeNaming(MakeKey("T001"), 2), "Themen");
    EXPECT_EQ(GetTypeNaming(MakeKey("A001"), 2), "Arbeiten");
    EXPECT_EQ(GetTypeNaming(MakeKey("a001"), 1), "Aufgabenauswahl");
    EXPECT_EQ(GetTypeNaming(Keys::titl, 3), "Objekte");
    // NewFormat fills the action text with the type name, here "Aufgaben löschen".
    EXPECT_EQ(NewFormat(3, GetActionNaming(3, 3), {GetTypeNaming(MakeKey("F001"), 3)}),
              "Aufgaben löschen");
    EXPECT_EQ(GetActionNaming(130, 1), "Einfügen");
    // An unknown action number yields "?".
    EXPECT_EQ(GetActionNaming(9, 1), "?");
}
