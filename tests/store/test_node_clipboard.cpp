// Clipboard record streams, pasting, reference numbers and drops of nodes:
// the bytes of a copied selection, where pasted levels land, which
// reference numbers are kept, renewed or removed, what damaged data does,
// and the drops within and between documents with their undo steps.

#include "StoreTestUtil.h"
#include "store/CatalogNodes.h"
#include "store/EditActions.h"
#include "store/NodeClipboard.h"
#include "store/NodeDrag.h"
#include "store/RefNos.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A fixed clock and a step of one tick, so that every stamp is known.
class TFixedClock {
public:
    // Every call to the clock yields the same stamp with the given ticks, and the step source
    // always returns 0. Any difference between reference numbers must therefore come from the
    // numbering code itself, which RefNos.CreateDistinctDecreasingAndOneUndo relies on when it
    // expects the first stamp to equal the clock value.
    explicit TFixedClock(uint32_t ticks = 100000)
    {
        SetTimeRefClock([ticks] { return TTimeRef{ticks, 56, 0}; });
        SetTimeRefStepSource([] { return 0; });
    }
    ~TFixedClock()
    {
        // Both hooks get empty callables, so the fixed lambdas, including one swapped in later by
        // a test, stop applying once this object is gone.
        SetTimeRefClock({});
        SetTimeRefStepSource({});
    }
};

// A clipboard of the test alone.
class TClipboardScope {
public:
    // The board is constructed before the constructor body runs, so the pointer handed to
    // SetClipboard already refers to a live object.
    TMemoryClipboard Board;
    TClipboardScope() { SetClipboard(&Board); }
    ~TClipboardScope() { SetClipboard(nullptr); }
};

// Builds the child key from a letter and a number with MAKETYPE_NO, so Add(parent, 'T', 5) yields
// a node keyed T005. A titl record is written only for a non-empty title.
TTavObj* Add(TTavObj* parent, char letter, int number, const std::string& title = {})
{
    TTavObj* node = AddChild(parent, MAKETYPE_NO(letter, number));
    if (!title.empty())
        ObjSetText(node, Keys::titl, title);
    return node;
}

// Areas G001 "A1" (topics T001 "T1" with F001 "F1", F002 "F2"; T002 "T2"
// with F001 "F3") and G002 "A2" (topic T005 "T5" with F001 "F4").
struct TCatalog {
    // Each TCatalog owns a fresh file; the raw node pointers below point into its tree and are
    // valid only while File lives.
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj *A1, *A2, *T1, *T2, *T5, *F1, *F2, *F3, *F4;
    TCatalog()
    {
        A1 = Add(File->Root, 'G', 1, "A1");
        T1 = Add(A1, 'T', 1, "T1");
        F1 = Add(T1, 'F', 1, "F1");
        F2 = Add(T1, 'F', 2, "F2");
        T2 = Add(A1, 'T', 2, "T2");
        F3 = Add(T2, 'F', 1, "F3");
        A2 = Add(File->Root, 'G', 2, "A2");
        T5 = Add(A2, 'T', 5, "T5");
        F4 = Add(T5, 'F', 1, "F4");
        // Building the tree records undo steps, so the history is emptied here. Tests can then
        // expect UndoName(0) to be "" and one Undo to return to exactly this state.
        File->Undo->ClearHistory();
    }
    // "key:title" of every child of the node that has a title, in order.
    static std::string Children(TTavObj* node)
    {
        std::string text;
        // Only list children count, so leaf records such as titl or refn do not appear. With the
        // catalog above, Children(A1) gives "T001:T1 T002:T2".
        for (TTavObj* c = node->FirstChild(); c; c = c->Next)
            if (c->IsList())
                text += (text.empty() ? "" : " ") + KeyToString(c->Key) + ":" +
                        ObjGetText(c, Keys::titl);
        return text;
    }
};

// An 8-byte record header: the key, then the number of bytes that follow, both little-endian. A
// wrapper's size includes the headers nested inside it.
TBytes Header(TTavKey key, uint32_t size)
{
    TBytes h(8);
    WriteLE32(h.data(), key);
    WriteLE32(h.data() + 4, size);
    return h;
}

TBytes RecordOf(TTavObj* node)
{
    // RecordOf serialises one node exactly as it would be written into a document, giving the
    // expected bytes for the stream tests.
    TMemoryStream stream;
    int64_t position = 0;
    // ComputeSizes fills in the list sizes before WriteTo needs them. It advances position through
    // its reference, so position is set back to 0 before writing.
    node->ComputeSizes(position);
    position = 0;
    node->WriteTo(stream, position, true);
    return stream.Data();
}

TBytes Copied(const TTavObjs& nodes)
{
    int format = -1;
    TByteBlock data;
    // EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in functions
    // returning void. A failed copy therefore still returns whatever data holds.
    EXPECT_TRUE(CopySelection(nodes, true, format, data));
    return data;
}

// Each refn stamp becomes one 64-bit value, with Ticks in the low 32 bits and Years above them.
// count counts every refn met, so a set size equal to count proves that no number repeats in the
// tree.
std::set<uint64_t> AllRefNos(TTavObj* tree, int* count = nullptr)
{
    std::set<uint64_t> numbers;
    int n = 0;
    std::function<void(TTavObj*)> walk = [&](TTavObj* node) {
        for (TTavObj* c = node->FirstChild(); c; c = c->Next) {
            // refn records are leaves and are counted. Only list nodes are descended into, and the
            // walk starts at the children of tree, so the root's own number is included.
            if (c->Key == Keys::refn) {
                TTimeRef s = ReadStamp(c);
                numbers.insert(uint64_t(s.Ticks) | uint64_t(s.Years) << 32);
                ++n;
            } else if (c->IsList()) {
                walk(c);
            }
        }
    };
    walk(tree);
    if (count)
        *count = n;
    return numbers;
}

// A key is counted both when it is a leaf and when it is a list, and lists are searched
// recursively at any depth.
int CountKey(TTavObj* tree, TTavKey key)
{
    int n = 0;
    for (TTavObj* c = tree->FirstChild(); c; c = c->Next) {
        if (c->Key == key)
            ++n;
        if (c->IsList())
            n += CountKey(c, key);
    }
    return n;
}

} // namespace

TEST(NodeClipboard, CopiedTopicStreamAndReadBack)
{
    TCatalog cat;
    TBytes topic = RecordOf(cat.T2);
    // A copied topic is wrapped in a placeholder area with number 0 inside a KATL record. For a
    // topic of 40 bytes, the area header carries 40 and the KATL header 48, because 8 more bytes
    // cover the area header.
    TBytes expected = Cat({Header(Keys::KATL, uint32_t(8 + topic.size())),
                           Header(MAKETYPE_NO('G', 0), uint32_t(topic.size())), topic});
    EXPECT_EQ(Copied({cat.T2}), expected);
    // With a null stream, WriteSelectionRecords only measures, and must report the same length as
    // the real copy.
    EXPECT_EQ(WriteSelectionRecords(nullptr, {cat.T2}), int64_t(expected.size()));

    TCatalog other;
    TMemoryStream stream;
    stream.WriteBuffer(expected.data(), int64_t(expected.size()));
    stream.Seek(0, TSeekOrigin::Beginning);
    // The stream is read back in the context of a different catalog. The result must be a
    // free-standing tree, with no parent and flagged as modified, whose topic record is
    // byte-identical to the original.
    std::unique_ptr<TTavObj> tree = LoadFromStream(*other.File, stream, 0);
    ASSERT_EQ(tree->Key, Keys::KATL);
    EXPECT_EQ(tree->Parent, nullptr);
    TTavObj* header = tree->Children;
    ASSERT_EQ(header->Key, MAKETYPE_NO('G', 0));
    ASSERT_EQ(header->Children->Key, MAKETYPE_NO('T', 2));
    EXPECT_EQ(ObjGetText(header->Children, Keys::titl), "T2");
    EXPECT_EQ(RecordOf(header->Children), topic);
    EXPECT_TRUE(tree->IsModified());
}

TEST(NodeClipboard, CopiedQuestionsAndRoot)
{
    TCatalog cat;
    TBytes f1 = RecordOf(cat.F1), f2 = RecordOf(cat.F2);
    uint32_t selected = uint32_t(f1.size() + f2.size());
    // The selection is given as F2, F1, yet the records come out as f1 then f2, so the copy
    // follows document order. Two wrappers are used here: a T0 header of size selected, G0 at
    // selected+8 and KATL at selected+16.
    EXPECT_EQ(Copied({cat.F2, cat.F1}),
              Cat({Header(Keys::KATL, selected + 16), Header(MAKETYPE_NO('G', 0), selected + 8),
                   Header(MAKETYPE_NO('T', 0), selected), f1, f2}));
    // Copying the root gives its plain record with no KATL wrapper around it.
    EXPECT_EQ(Copied({cat.File->Root}), RecordOf(cat.File->Root));
    int format = 0;
    TByteBlock data;
    // A refused copy also resets format to -1, even though the caller passed in 0.
    EXPECT_FALSE(CopySelection({cat.T1, cat.F1}, true, format, data)); // mixed levels
    EXPECT_EQ(format, -1);
}

TEST(NodeClipboard, TextReference)
{
    TCatalog cat;
    cat.File->FileName = "C:\\K.kat";
    TTavObj* t2 = cat.T2; // T002 of G001
    TTavObj* t5 = Add(cat.A1, 'T', 5, "T5b");
    std::string format;
    TByteBlock data;
    // References are joined with '|' and end with a NUL. Each one is a level letter, the file name
    // in angle brackets, then the key numbers down the path. T5b is keyed T005 and is shown as
    // 1.5, so key numbers are used, not positions.
    ASSERT_TRUE(cat.File->TextClipboardData({t2, t5}, 1, format, data));
    EXPECT_EQ(format, "TAV3 FK Referenz");
    std::string text = "T<C:\\K.kat>1.2|T<C:\\K.kat>1.5";
    text.push_back('\0');
    EXPECT_EQ(std::string(data.begin(), data.end()), text);
    // The same single topic with mode 2 instead of 1 produces no reference.
    EXPECT_FALSE(cat.File->TextClipboardData({t2}, 2, format, data));
    EXPECT_EQ(CatalogTextReference(cat.File->Root), "K<C:\\K.kat>");
    EXPECT_EQ(CatalogTextReference(cat.F3), "F<C:\\K.kat>1.2.1");
    auto fresh = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    // The root shows no numbers, and a file without a name gives empty brackets.
    EXPECT_EQ(CatalogTextReference(fresh->Root), "K<>");
}

// Where pasted data lands: copy `what` from one catalog, paste onto
// `where` of another (or the same), compare the children of `parent`.
TEST(NodeClipboard, PasteTable)
{
    struct TCase {
        const char* Name;
        std::function<TTavObjs(TCatalog&)> What;
        std::function<TTavObjs(TCatalog&)> Where;
        std::function<TTavObj*(TCatalog&)> Parent;
        bool Accepted;
        const char* Children; // of Parent after the paste
    } cases[] = {
        {"topic onto an area without its number: keeps it",
         [](TCatalog& c) -> TTavObjs { return {c.T2}; },
         [](TCatalog& c) -> TTavObjs { return {c.A2}; }, [](TCatalog& c) { return c.A2; }, true,
         "T005:T5 T002:T2"},
        {"topic onto an area with its number: next free",
         [](TCatalog& c) -> TTavObjs { return {c.T2}; },
         [](TCatalog& c) -> TTavObjs { return {c.A1}; }, [](TCatalog& c) { return c.A1; }, true,
         "T001:T1 T002:T2 T003:T2"},
        {"topics onto two topics: in front of the first",
         [](TCatalog& c) -> TTavObjs { return {c.T5}; },
         [](TCatalog& c) -> TTavObjs {
             // The targets are listed out of order, but the paste still lands before T1, the first
             // in document order. The topic keeps T005 because that number is free in A1.
             return {c.T2, c.T1};
         },
         [](TCatalog& c) { return c.A1; }, true, "T005:T5 T001:T1 T002:T2"},
        {"topic onto a question: refused", [](TCatalog& c) -> TTavObjs { return {c.T5}; },
         [](TCatalog& c) -> TTavObjs { return {c.F1}; }, [](TCatalog& c) { return c.T1; }, false,
         "F001:F1 F002:F2"},
        {"topics onto two areas: refused (one parent needed)",
         [](TCatalog& c) -> TTavObjs { return {c.T5}; },
         [](TCatalog& c) -> TTavObjs {
             // Two areas are two different parents, so the paste has no single place to go.
             return {c.A1, c.A2};
         },
         [](TCatalog& c) { return c.A1; }, false, "T001:T1 T002:T2"},
        {"questions onto a question: in front of it",
         [](TCatalog& c) -> TTavObjs {
             // F001 is taken in T2, so the pasted questions get F002 and F003 and are placed
             // before F001.
             return {c.F1, c.F2};
         },
         [](TCatalog& c) -> TTavObjs { return {c.F3}; }, [](TCatalog& c) { return c.T2; }, true,
         "F002:F1 F003:F2 F001:F3"},
        {"area onto the catalog: appended", [](TCatalog& c) -> TTavObjs { return {c.A2}; },
         [](TCatalog& c) -> TTavObjs { return {c.File->Root}; },
         [](TCatalog& c) { return c.File->Root; }, true, "G001:A1 G002:A2 G003:A2"},
        {"whole catalog onto an area: its areas in front",
         [](TCatalog& c) -> TTavObjs { return {c.File->Root}; },
         [](TCatalog& c) -> TTavObjs { return {c.A2}; }, [](TCatalog& c) { return c.File->Root; },
         true, "G001:A1 G003:A1 G004:A2 G002:A2"},
    };
    // Each case runs with its own clipboard and freshly built catalogs, so no case sees data left
    // by another.
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        TClipboardScope clipboard;
        TCatalog source, target;
        ASSERT_TRUE(DoEditAction(eaCopy, t.What(source), true));
        EXPECT_EQ(source.File->Undo->UndoName(0), ""); // copying makes no step
        TTavObjs where = t.Where(target);
        // The call with false must only answer whether a paste is possible. If it pasted, Children
        // would list two copies.
        EXPECT_EQ(DoEditAction(eaPaste, where, false), t.Accepted);
        EXPECT_EQ(DoEditAction(eaPaste, where, true), t.Accepted);
        EXPECT_EQ(TCatalog::Children(t.Parent(target)), t.Children);
        if (t.Accepted) {
            EXPECT_EQ(target.File->Undo->UndoName(0), "Einfügen");
            // After one undo the target must be byte-identical to a catalog that was never
            // touched, so the paste was exactly one step.
            target.File->Undo->Undo();
            TCatalog pristine;
            EXPECT_EQ(SaveToBytes(*target.File), SaveToBytes(*pristine.File));
        }
    }
}

TEST(NodeClipboard, CutAndDeleteNamesAndUndo)
{
    TClipboardScope clipboard;
    TCatalog cat;
    TBytes original = SaveToBytes(*cat.File);
    // Cutting both questions makes one step with a plural name and leaves T1 without list
    // children.
    ASSERT_TRUE(DoEditAction(eaCut, {cat.F1, cat.F2}, true));
    EXPECT_EQ(cat.File->Undo->UndoName(0), "Aufgaben ausschneiden");
    EXPECT_EQ(TCatalog::Children(cat.T1), "");
    ASSERT_TRUE(clipboard.Board.HasFormat("TAV3 FK Aufgabe"));
    ASSERT_TRUE(clipboard.Board.HasFormat("TAV3 FK Referenz"));
    // F001 and F002 are free again after the cut, so the paste restores the original keys. The
    // later Undo(2) reverts paste and cut together.
    ASSERT_TRUE(DoEditAction(eaPaste, {cat.T1}, true));
    EXPECT_EQ(TCatalog::Children(cat.T1), "F001:F1 F002:F2");
    cat.File->Undo->Undo(2);
    EXPECT_EQ(SaveToBytes(*cat.File), original);
    // The root is never cut or deleted; a read-only document copies nothing.
    EXPECT_FALSE(DoEditAction(eaCut, {cat.File->Root}, false));
    EXPECT_FALSE(DoEditAction(eaDelete, {cat.File->Root}, false));
    EXPECT_TRUE(DoEditAction(eaCopy, {cat.File->Root}, false));
    // An Access value of 1 refuses even a copy, which was allowed a few lines earlier for the same
    // document.
    cat.File->Access = 1;
    EXPECT_FALSE(DoEditAction(eaCopy, {cat.F1}, false));
}

TEST(NodeClipboard, ProtectionAndUnnumberedKeysAreNotPasted)
{
    TCatalog cat;
    // A whole catalog with a password and a title, pasted onto the root of a
    // catalog that has a title: areas come, password and title do not.
    TBytes area = RecordOf(cat.A2);
    // The KATL size covers the area plus two records: pasa has an 8-byte header and 4 bytes, titl
    // has an 8-byte header and the 3 bytes of "Neu". The document's own title "Alt" must survive.
    TBytes data = Cat({Header(Keys::KATL, uint32_t(area.size() + 8 + 4 + 8 + 3)),
                       Record("pasa", {1, 2, 3, 4}), Record("titl", Str("Neu")), area});
    ObjSetText(cat.File->Root, Keys::titl, "Alt");
    ASSERT_TRUE(cat.File->PasteData({cat.File->Root}, &data, TTavCatalog::cfCatalog));
    EXPECT_FALSE(HasChild(cat.File->Root, Keys::pasa));
    EXPECT_EQ(ObjGetText(cat.File->Root, Keys::titl), "Alt");
    // A2 arrives as G003 because G002 is already taken.
    EXPECT_EQ(TCatalog::Children(cat.File->Root), "G001:A1 G002:A2 G003:A2");
}

// Damaged clipboard data ends the read with "Ungültige Daten" and leaves
// the document as it was.
TEST(NodeClipboard, DamagedDataChangesNothing)
{
    TCatalog source;
    TBytes good = Copied({source.T2});
    // The copy is patched one 32-bit field at a time. Offset 4 is the KATL size, 12 the size of
    // the area placeholder, and 20 the topic's own size, since the topic record starts at 16.
    auto patched = [&](size_t at, uint32_t value) {
        TBytes b = good;
        WriteLE32(b.data() + at, value);
        return b;
    };
    TBytes topic = RecordOf(source.T2);
    struct TCase {
        const char* Name;
        TBytes Data;
    } cases[] = {
        {"shorter than a header", TBytes{1, 2, 3}},
        {"root header longer than the data", patched(4, uint32_t(good.size()))},
        {"negative root size", patched(4, 0xFFFFFFF0u)},
        {"area header longer than its list", patched(12, uint32_t(topic.size() + 1))},
        {"area header shorter than its records", patched(12, uint32_t(topic.size() - 3))},
        {"topic size beyond the data", patched(20, 0x7FFFFFF0u)},
        {"cut off in the middle", TBytes(good.begin(), good.end() - 5)},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        TCatalog target;
        TBytes before = SaveToBytes(*target.File);
        try {
            target.File->PasteData({target.A2}, &t.Data, TTavCatalog::cfTopics);
            // Reaching this line means PasteData returned instead of throwing, and that counts as
            // a failure.
            ADD_FAILURE() << "no error";
        } catch (const ETavError& e) {
            EXPECT_STREQ(e.what(), "Ungültige Daten");
        }
        // Besides the error, the document must be unchanged byte for byte, with no damage entries
        // and no undo step.
        EXPECT_EQ(SaveToBytes(*target.File), before);
        EXPECT_TRUE(target.File->Damage.empty());
        EXPECT_EQ(target.File->Undo->UndoName(0), "");
    }
}

TEST(RefNos, CreateDistinctDecreasingAndOneUndo)
{
    TFixedClock clock;
    TCatalog cat;
    TBytes original = SaveToBytes(*cat.File);
    SetHasRefNos(cat.File.get(), true);
    EXPECT_TRUE(cat.File->HasRefNos);
    EXPECT_EQ(cat.File->Undo->UndoName(0), "Referenznummern erzeugen");
    // Every list node has one, all different, decreasing in document order.
    std::vector<TTimeRef> order;
    std::function<void(TTavObj*)> walk = [&](TTavObj* n) {
        order.push_back(GetRefNo(n));
        for (TTavObj* c = n->FirstChild(); c; c = c->Next)
            if (c->IsList())
                walk(c);
    };
    walk(cat.File->Root);
    ASSERT_EQ(order.size(), 10u);
    // The root, first in document order, gets the clock's stamp unchanged; every later node has
    // fewer ticks than the one before it.
    EXPECT_EQ(order.front(), (TTimeRef{100000, 56, 0}));
    std::set<std::string> shown;
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i].Ticks, order[i - 1].Ticks);
    // Each number's display text must be distinct and must parse back to a stamp that finds the
    // same node as the original stamp.
    for (const TTimeRef& stamp : order) {
        std::string text = TimeRefMakeDisplay(stamp);
        shown.insert(text);
        TTimeRef back;
        ASSERT_TRUE(TimeRefFromDisplay(text, back));
        ASSERT_NE(FindRefNo(cat.File.get(), stamp), nullptr);
        EXPECT_EQ(FindRefNo(cat.File.get(), back), FindRefNo(cat.File.get(), stamp));
    }
    EXPECT_EQ(shown.size(), order.size());
    // One undo removes them all, and the document keeps none any more.
    cat.File->Undo->Undo();
    EXPECT_FALSE(cat.File->HasRefNos);
    EXPECT_EQ(SaveToBytes(*cat.File), original);
    cat.File->Undo->Redo();
    EXPECT_TRUE(cat.File->HasRefNos);
    SetHasRefNos(cat.File.get(), false);
    EXPECT_EQ(cat.File->Undo->UndoName(0), "Referenznummern entfernen");
    EXPECT_EQ(CountKey(cat.File->Root, Keys::refn), 0);
    // An edit after switching off and undoing writes no stamps.
    cat.File->Undo->Undo(2);
    ObjSetText(cat.F1, Keys::kmnt, "x");
    EXPECT_EQ(CountKey(cat.File->Root, Keys::refe), 0);
}

TEST(RefNos, ChangeStampRenewedNumberKept)
{
    TFixedClock clock(5000);
    TCatalog cat;
    SetHasRefNos(cat.File.get(), true);
    TTimeRef number = GetRefNo(cat.F3);
    // The clock is replaced only after the numbers are made, so the change stamp and the number
    // are known to differ: 9000 ticks against a number based on 5000.
    SetTimeRefClock([] { return TTimeRef{9000, 56, 0}; });
    ObjSetText(cat.F3, Keys::kmnt, "geändert");
    EXPECT_EQ(ReadStamp(Child(cat.F3, Keys::refe)), (TTimeRef{9000, 56, 0}));
    EXPECT_EQ(GetRefNo(cat.F3), number);
}

TEST(RefNos, PasteKeepsMakesUniqueOrRemoves)
{
    TFixedClock clock;
    TCatalog with, without;
    SetHasRefNos(with.File.get(), true);
    // Editing F1 adds a refe record, so the copy carries both a number and a change stamp.
    ObjSetText(with.F1, Keys::kmnt, "x"); // gives F1 a change stamp
    TBytes question = Copied({with.F1});

    // Into the same catalog: the copy gets a new number, none repeats.
    int count = 0;
    ASSERT_TRUE(with.File->PasteData({with.T5}, &question, TTavCatalog::cfQuestions));
    std::set<uint64_t> numbers = AllRefNos(with.File->Root, &count);
    EXPECT_EQ(int(numbers.size()), count);
    // The copy is found as the last child of T5, so the paste appends it after T5's existing
    // question.
    TTavObj* copy = with.T5->FirstChild();
    while (copy->Next)
        copy = copy->Next;
    // A paste into the catalog that already holds F1 must not reuse F1's number.
    EXPECT_NE(GetRefNo(copy), GetRefNo(with.F1));
    EXPECT_FALSE(GetRefNo(copy).IsZero());

    // Into a catalog without numbers: number and change stamp are removed.
    ASSERT_TRUE(without.File->PasteData({without.T5}, &question, TTavCatalog::cfQuestions));
    EXPECT_EQ(CountKey(without.File->Root, Keys::refn), 0);
    EXPECT_EQ(CountKey(without.File->Root, Keys::refe), 0);

    // From a catalog without numbers into one with them: a fresh number.
    TBytes plain = Copied({without.F4});
    // F4 of the catalog without numbers has none, so the paste must create a non-zero one.
    ASSERT_TRUE(with.File->PasteData({with.T1}, &plain, TTavCatalog::cfQuestions));
    numbers = AllRefNos(with.File->Root, &count);
    EXPECT_EQ(int(numbers.size()), count);
    TTavObj* fresh = with.T1->FirstChild();
    while (fresh->Next)
        fresh = fresh->Next;
    EXPECT_FALSE(GetRefNo(fresh).IsZero());
}

// Stamps of the wrong length, or twice in one list, are not taken over; the
// nodes get proper numbers instead.
TEST(RefNos, MalformedStampsInPastedData)
{
    TFixedClock clock;
    TCatalog cat;
    SetHasRefNos(cat.File.get(), true);
    TBytes eight = {1, 0, 0, 0, 56, 0, 0, 0};
    // The question carries one 3-byte refn, two identical 8-byte refn records and an empty refe.
    // The wrapper headers around it follow the same size rule as in CopiedQuestionsAndRoot.
    TBytes question = Record("F009", Cat({Record("refn", {1, 2, 3}), Record("refn", eight),
                                          Record("refn", eight), Record("refe", {})}));
    TBytes data = Cat({Header(Keys::KATL, uint32_t(question.size() + 16)),
                       Header(MAKETYPE_NO('G', 0), uint32_t(question.size() + 8)),
                       Header(MAKETYPE_NO('T', 0), uint32_t(question.size())), question});
    ASSERT_TRUE(cat.File->PasteData({cat.T2}, &data, TTavCatalog::cfQuestions));
    // F009 is free in T2, so the question keeps its key.
    TTavObj* pasted = Child(cat.T2, MAKETYPE_NO('F', 9));
    ASSERT_NE(pasted, nullptr);
    int numbers = 0;
    for (TTavObj* c = pasted->FirstChild(); c; c = c->Next) {
        // After the paste only one refn is left and it is 8 bytes long; the refe record is
        // dropped.
        EXPECT_NE(c->Key, Keys::refe);
        if (c->Key == Keys::refn) {
            ++numbers;
            EXPECT_EQ(c->GetSize(), 8);
        }
    }
    EXPECT_EQ(numbers, 1);
    int count = 0;
    std::set<uint64_t> all = AllRefNos(cat.File->Root, &count);
    EXPECT_EQ(int(all.size()), count);
}

// A duplicate at the very start of the time scale cannot step back; it gets
// a number counted back from now instead of failing.
TEST(RefNos, DuplicateAtTheStartOfTime)
{
    TFixedClock clock;
    TCatalog cat;
    SetHasRefNos(cat.File.get(), true);
    TBytes first = {3, 0, 0, 0, 0, 0, 0, 0};
    TBytes question = Record("F009", Cat({Record("refn", first)}));
    TBytes data = Cat({Header(Keys::KATL, uint32_t(question.size() + 16)),
                       Header(MAKETYPE_NO('G', 0), uint32_t(question.size() + 8)),
                       Header(MAKETYPE_NO('T', 0), uint32_t(question.size())), question});
    ASSERT_TRUE(cat.File->PasteData({cat.T2}, &data, TTavCatalog::cfQuestions));
    // The second paste brings the same stamp a second time, so one of the two must get a new
    // number.
    ASSERT_TRUE(cat.File->PasteData({cat.T2}, &data, TTavCatalog::cfQuestions));
    int count = 0;
    std::set<uint64_t> all = AllRefNos(cat.File->Root, &count);
    EXPECT_EQ(int(all.size()), count);
}

// Drops: which are allowed, where the nodes land, the step names, undo.
TEST(NodeDrag, WithinOneDocument)
{
    struct TCase {
        const char* Name;
        std::function<TTavObjs(TCatalog&)> Nodes;
        std::function<TTavObj*(TCatalog&)> Target;
        uint8_t Shift;
        uint8_t Flags;
        std::function<TTavObj*(TCatalog&)> Parent;
        const char* Children;
        const char* StepName;
    } cases[] = {
        {"questions onto a topic: moved to its end",
         [](TCatalog& c) -> TTavObjs {
             return {c.F1, c.F2};
         },
         [](TCatalog& c) { return c.T2; }, 0, dfAccepted | dfSeveral,
         [](TCatalog& c) { return c.T2; }, "F001:F3 F002:F1 F003:F2", "Aufgaben verschieben"},
        {"with Ctrl: copied", [](TCatalog& c) -> TTavObjs { return {c.F1}; },
         [](TCatalog& c) { return c.T2; }, ssCtrl, dfAccepted | dfCopy,
         [](TCatalog& c) { return c.T2; }, "F001:F3 F002:F1", "Aufgabe kopieren"},
        {"question onto a question: in front of it", [](TCatalog& c) -> TTavObjs { return {c.F4}; },
         [](TCatalog& c) { return c.F2; }, 0, dfAccepted | dfSiblings,
         [](TCatalog& c) { return c.T1; }, "F001:F1 F003:F4 F002:F2", "Aufgabe verschieben"},
        {"topic onto a question: refused", [](TCatalog& c) -> TTavObjs { return {c.T5}; },
         [](TCatalog& c) { return c.F1; }, 0, 0, [](TCatalog& c) { return c.T1; },
         "F001:F1 F002:F2", ""},
        {"question onto itself as a move: refused", [](TCatalog& c) -> TTavObjs { return {c.F1}; },
         [](TCatalog& c) { return c.F1; }, 0, 0, [](TCatalog& c) { return c.T1; },
         "F001:F1 F002:F2", ""},
        {"area onto the catalog", [](TCatalog& c) -> TTavObjs { return {c.A1}; },
         [](TCatalog& c) { return c.File->Root; }, 0, dfAccepted,
         [](TCatalog& c) { return c.File->Root; }, "G002:A2 G001:A1", "Fachgebiet verschieben"},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        TCatalog cat;
        TBytes original = SaveToBytes(*cat.File);
        TTavDragObject drag(t.Nodes(cat));
        ASSERT_TRUE(CanStartDrag(drag.Nodes));
        // CanDropObjects must report exactly the case's flags, and DropObjects must succeed
        // exactly when those flags are non-zero.
        EXPECT_EQ(CanDropObjects(t.Target(cat), drag.Nodes, t.Shift), t.Flags);
        EXPECT_EQ(DropObjects(drag, t.Target(cat), t.Shift), t.Flags != 0);
        EXPECT_EQ(TCatalog::Children(t.Parent(cat)), t.Children);
        // A refused drop records no step, so UndoName(0) stays "".
        EXPECT_EQ(cat.File->Undo->UndoName(0), t.StepName);
        if (t.Flags) {
            cat.File->Undo->Undo();
            EXPECT_EQ(SaveToBytes(*cat.File), original);
        }
    }
    TCatalog cat;
    // The root can never start a drag.
    EXPECT_FALSE(CanStartDrag({cat.File->Root}));
    TTavDragObject drag({cat.F1, cat.F2});
    // Update sets the target and the shift state that GetDragCursor then uses. Ctrl switches the
    // cursor from move to copy, and passing false gives the no-drop cursor.
    drag.Update(cat.T2, 0);
    EXPECT_EQ(drag.GetDragCursor(true), crDragMoveN);
    drag.Update(cat.T2, ssCtrl);
    EXPECT_EQ(drag.GetDragCursor(true), crDragCopyN);
    EXPECT_EQ(drag.GetDragCursor(false), crDragNoDrop);
}

TEST(NodeDrag, CopyWithinADocumentGetsNewReferenceNumbers)
{
    TFixedClock clock;
    TCatalog cat;
    SetHasRefNos(cat.File.get(), true);
    TTavDragObject drag({cat.T1});
    // The Ctrl drop copies T1 with its questions into A2 of the same catalog. The set check proves
    // that every copied node got a number not used before.
    ASSERT_TRUE(DropObjects(drag, cat.A2, ssCtrl));
    int count = 0;
    std::set<uint64_t> numbers = AllRefNos(cat.File->Root, &count);
    EXPECT_EQ(int(numbers.size()), count);
}

TEST(NodeDrag, BetweenDocuments)
{
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "Shift: move" : "default: copy");
        TCatalog source, target;
        TBytes sourceBytes = SaveToBytes(*source.File), targetBytes = SaveToBytes(*target.File);
        TTavDragObject drag({source.F1, source.F2});
        uint8_t shift = move ? ssShift : 0;
        // Between documents a plain drop copies, so the result includes dfCopy. Shift moves, which
        // gives the same flags without dfCopy.
        uint8_t flags = dfAccepted | dfSeveral | (move ? 0 : dfCopy);
        EXPECT_EQ(CanDropObjects(target.T5, drag.Nodes, shift), flags);
        ASSERT_TRUE(DropObjects(drag, target.T5, shift));
        EXPECT_EQ(TCatalog::Children(target.T5), "F001:F4 F002:F1 F003:F2");
        // Each document keeps its own history. The target gets an insert step, and the source gets
        // a delete step only when moving, so each side is undone on its own.
        EXPECT_EQ(target.File->Undo->UndoName(0), "Aufgaben einfügen");
        EXPECT_EQ(TCatalog::Children(source.T1), move ? "" : "F001:F1 F002:F2");
        EXPECT_EQ(source.File->Undo->UndoName(0), move ? "Aufgaben löschen" : "");
        target.File->Undo->Undo();
        EXPECT_EQ(SaveToBytes(*target.File), targetBytes);
        if (move)
            source.File->Undo->Undo();
        EXPECT_EQ(SaveToBytes(*source.File), sourceBytes);
    }
    // Another kind of document, or a read-only target, takes nothing.
    TCatalog cat;
    auto exam = TTavFile::CreateNew(TTavExam::ClassInfo());
    // A catalog question is refused by an exam document and by a read-only catalog, both with
    // flags 0.
    EXPECT_EQ(CanDropObjects(exam->Root, {cat.F1}, 0), 0);
    TCatalog readOnly;
    readOnly.File->Access = 1;
    EXPECT_EQ(CanDropObjects(readOnly.T1, {cat.F1}, 0), 0);
}
