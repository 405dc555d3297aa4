// Exam collection documents: selection entry bytes, object kinds, catalog
// references (opening, locating, sharing, the catalog list), text
// references and the paste rules.

#include "ExamTestUtil.h"
#include "store/FileSystem.h"
#include "store/NodeClipboard.h"
#include "store/TavOpen.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each test gets a temporary directory holding the catalog K.kat and an exam fixture based in that
// directory. Scope is declared after Ui, so it is built after Ui and destroyed before it, and for
// the whole test it routes dialogs to the scripted answers.
struct TCollectionTest : ::testing::Test {
    TTempDir Dir;
    TScriptedInteraction Ui;
    TUserInteractionScope Scope{&Ui};
    std::unique_ptr<TExamFixture> F;
    void SetUp() override
    {
        // The catalog file has to exist before any test adds it as a reference by its path.
        WriteCatalogFile(Dir / "K.kat", 2, 2, 5);
        F = std::make_unique<TExamFixture>(Dir.Path());
    }
    // Emptying the clipboard keeps data one test put there from reaching the next test.
    void TearDown() override { Clipboard().SetData({}, {}); }
    // Puts catalog text references (Windows-1252, zero-terminated) on the
    // clipboard.
    static void PutReferences(const std::string& text)
    {
        TByteBlock data(text.begin(), text.end());
        // The zero byte ends the text; ConvertCatalogRef ignores whatever follows it.
        data.push_back(0);
        Clipboard().SetData({{"TAV3 FK Referenz", data}}, {});
    }
    std::string RefText(int number) const
    {
        // This is the stored text of reference record k<number> on the root, the name under which
        // the collection keeps that catalog.
        return ObjGetText(F->Root(), MAKETYPE_NO('k', number));
    }
};

// The encoded selection is copied into TBytes so it can be compared directly and placed as a
// record payload.
TBytes Entry(const TExamSelection& r)
{
    auto bytes = EncodeExamSelection(r);
    return TBytes(bytes.begin(), bytes.end());
}

} // namespace

TEST(ExamSelection, BytesAndShortData)
{
    TExamSelection r = Sel(2, 0x8003, 4, 0x3FFF);
    r.Types = 1;
    r.DifficultyFrom = 5;
    r.DifficultyTo = 60;
    r.DomainsRequired = 0x0102;
    r.DomainsExcluded = 0x8001;
    // The first four arguments of Sel are stored as four little-endian 16-bit values: 2,0 / 3,0x80
    // / 4,0 / 0xFF,0x3F. Then come Types 1, difficulty 5 to 60, required domains 2,1 (0x0102) and
    // excluded domains 1,0x80 (0x8001), fifteen bytes in all.
    TBytes expected = {2, 0, 3, 0x80, 4, 0, 0xFF, 0x3F, 1, 5, 60, 2, 1, 1, 0x80};
    EXPECT_EQ(Entry(r), expected);
    EXPECT_EQ(DecodeExamSelection(expected.data(), 15), r);
    // Longer data: the record is the first 15 bytes.
    expected.push_back(9);
    EXPECT_EQ(DecodeExamSelection(expected.data(), 16), r);
    // The default for catalog 3 leaves the other three numbers at zero, sets the types byte to 3,
    // spans difficulty 1 to 99 and has no domain bits.
    EXPECT_EQ(Entry(DefaultExamSelection(3)),
              (TBytes{3, 0, 0, 0, 0, 0, 0, 0, 3, 1, 99, 0, 0, 0, 0}));
    // Any size below 15 must raise ETavError with the user's message. Returning, or failing an
    // internal assertion instead, counts as a test failure.
    for (int32_t size : {0, 1, 14}) {
        try {
            DecodeExamSelection(expected.data(), size);
            ADD_FAILURE() << size;
        } catch (const EAssertionFailed&) {
            ADD_FAILURE() << "internal error for " << size;
        } catch (const ETavError& e) {
            EXPECT_EQ(std::string(e.what()), "Die Aufgabenauswahl ist beschädigt: sie hat " +
                                                 std::to_string(size) + " statt 15 Bytes.");
        }
    }
}

// Expected kinds: 0 for the exam file's root, 1 for an exam, 2 for a template, 3 for an entry in
// an exam and 4 for an entry in a template. Everything else is -1, including a property inside an
// exam, catalog nodes and a null pointer.
TEST(ExamSelection, ObjectKinds)
{
    auto exams = TTavFile::CreateNew(TTavExam::ClassInfo());
    auto catalog = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    BuildCatalog(*catalog, 1, 1, 1);
    TTavObj* exam = AddChild(exams->Root, MAKETYPE_NO('A', 1));
    TTavObj* templ = AddChild(exams->Root, MAKETYPE_NO('S', 1));
    struct TCase {
        TTavObj* Node;
        int Kind;
    } cases[] = {
        {exams->Root, 0},
        {exam, 1},
        {templ, 2},
        {AddChild(exam, MAKETYPE_NO('a', 1)), 3},
        {AddChild(templ, MAKETYPE_NO('a', 1)), 4},
        {AddChild(exam, Keys::titl), -1},
        {catalog->Root->FirstChild(), -1},
        {catalog->Root, -1},
        {nullptr, -1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GetObjType(c.Node), c.Kind) << (c.Node ? KeyToString(c.Node->Key) : "none");
}

TEST(ExamCollection, DivideNameAndPath)
{
    // The split happens at the last backslash or slash; a name without either comes back
    // unchanged.
    EXPECT_EQ(DivideNameAndPath("C:\\Kataloge\\Physik.kat"), "Physik.kat in C:\\Kataloge");
    EXPECT_EQ(DivideNameAndPath("/home/k/Physik.kat"), "Physik.kat in /home/k");
    EXPECT_EQ(DivideNameAndPath("Physik.kat"), "Physik.kat");
}

TEST(ExamCollection, ParseEntry)
{
    // An entry is a letter, a file in angle brackets, then dotted numbers: three for F, two for T,
    // one for G, none for K. Each number runs from 1 to 16383. In contexts 1 and 3 the question
    // number gets the drawn flag, so 3 becomes 0x8003; in context 2 it stays 3. Context 1 refuses
    // areas, and context 2 refuses topics.
    struct TCase {
        const char* Text;
        int Context;
        bool Valid;
        TExamSelection Record;
    } cases[] = {
        {"F<C:\\K.kat>1.2.3", 1, true, Sel(1, 1, 2, 0x8003)},
        {"F<C:\\K.kat>1.2.5", 3, true, Sel(1, 1, 2, 0x8005)},
        {"F<C:\\K.kat>1.2.3", 2, true, Sel(1, 1, 2, 3)},
        {"G<C:\\K.kat>1", 2, true, Sel(1, 1)},
        {"K<C:\\K.kat>", 4, true, Sel(1)},
        {"T<C:\\K.kat>16383.1", 0, true, Sel(1, 16383, 1)},
        {"G<C:\\K.kat>1", 1, false, {}},
        {"T<C:\\K.kat>1.2.3", 2, false, {}},
        {"F<C:\\K.kat>1.0.3", 2, false, {}},
        {"F<C:\\K.kat>1.2", 2, false, {}},
        {"G<C:\\K.kat>16384", 2, false, {}},
        // Topic and question numbers beyond 14 bits would set the drawn
        // flag or bit 14.
        {"T<C:\\K.kat>1.16384", 2, false, {}},
        {"F<C:\\K.kat>1.2.32771", 2, false, {}},
        {"F<C:\\K.kat>1.2.49152", 1, false, {}},
        {"F<C:\\K.kat>1.2.-3", 2, false, {}},
        {"F<C:\\K.kat>1.2. 3", 2, false, {}},
        {"X<C:\\K.kat>1", 2, false, {}},
        {"F<", 2, false, {}},
        {"FF<C:\\K.kat>1.2.3", 2, false, {}},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> files;
        TExamSelection r;
        // files collects each new catalog path, and r.Catalog is the 1-based position of the
        // entry's path in files.
        EXPECT_EQ(ParseEntry(c.Text, c.Context, files, r), c.Valid) << c.Text;
        if (c.Valid) {
            EXPECT_EQ(r, c.Record) << c.Text;
            EXPECT_EQ(files, std::vector<std::string>{"C:\\K.kat"});
        }
    }
    // Files in order of first appearance, without regard to case.
    std::vector<std::string> files;
    TExamSelection r;
    ASSERT_TRUE(ParseEntry("G<a.kat>1", 2, files, r));
    ASSERT_TRUE(ParseEntry("G<B.kat>1", 2, files, r));
    EXPECT_EQ(r.Catalog, 2);
    // A.KAT matches a.kat without regard to case, so it reuses number 1, and files keeps the first
    // spelling.
    ASSERT_TRUE(ParseEntry("G<A.KAT>2", 2, files, r));
    EXPECT_EQ(r.Catalog, 1);
    EXPECT_EQ(files, (std::vector<std::string>{"a.kat", "B.kat"}));
}

TEST(ExamCollection, ConvertCatalogRefRecords)
{
    // This wraps the text in an input stream, converts it into a fresh output stream and hands
    // back the bytes it produced.
    auto convert = [](const std::string& text, int context, TByteBlock& out) {
        TByteBlock in(text.begin(), text.end());
        TConstMemoryStream input(in.data(), false, int64_t(in.size()));
        TMemoryStream output;
        bool ok = ConvertCatalogRef(input, output, context);
        out = output.Data();
        return ok;
    };
    TByteBlock out;
    // Two missing catalogs keep their names (not empty ones), numbered in
    // order of first appearance; text after the zero byte is ignored.
    std::string text =
        std::string("F<C:\\A.kat>1.2.3|F<C:\\B.kat>1.2.5|F<c:\\a.kat>2.1.1") + '\0' + "G<x>1";
    ASSERT_TRUE(convert(text, 3, out));
    // The records are laid out flat and then resized so they nest. ARBL gets the size of
    // everything after its 8-byte header. The A000 header sits at offset 40, after that header and
    // two 16-byte reference records, and gets 3 * 23 bytes: three entries, each an 8-byte header
    // plus a 15-byte selection. c:\a.kat matches A.kat, so the third entry uses catalog 1.
    TBytes expected = Cat(
        {Record("ARBL", {}), Record("k001", Str("C:\\A.kat")), Record("k002", Str("C:\\B.kat")),
         Record("A000", {}), Record("a001", Entry(Sel(1, 1, 2, 0x8003))),
         Record("a002", Entry(Sel(2, 1, 2, 0x8005))), Record("a003", Entry(Sel(1, 2, 1, 0x8001)))});
    auto setSize = [&](size_t at, uint32_t size) { WriteLE32(&expected[at + 4], size); };
    setSize(0, uint32_t(expected.size() - 8));
    setSize(8 + 16 + 16, 3 * 23);
    EXPECT_EQ(out, expected);
    // The template side: S000 and no flags.
    ASSERT_TRUE(convert("G<K.kat>1||", 4, out));
    EXPECT_EQ(out, Cat({Record("ARBL", Cat({Record("k001", Str("K.kat")),
                                            Record("S000", Record("a001", Entry(Sel(1, 1))))}))}));
    // Input with no entry at all, or with one invalid entry such as an F with only two numbers,
    // fails as a whole.
    for (const char* bad : {"", "|", "G<K.kat>1|F<K.kat>1.2"})
        EXPECT_FALSE(convert(bad, 2, out)) << bad;
    // Context 1 refuses area entries, as in ParseEntry.
    EXPECT_FALSE(convert("G<K.kat>1", 1, out));
}

TEST_F(TCollectionTest, PasteTextReferencesOntoExamAndTemplate)
{
    TTavObj* exam = F->AddExam();
    TTavObj* templ = F->AddTemplate();
    std::string k = Dir / "K.kat";
    // Two question references to the same catalog, pasted onto an exam, so each entry gets the
    // drawn flag.
    PutReferences("F<" + k + ">1.2.3|F<" + k + ">1.2.5");
    ASSERT_TRUE(F->Exam().Paste({exam}, false));
    ASSERT_TRUE(F->Exam().Paste({exam}, true));
    EXPECT_EQ(Entries(exam),
              (std::vector<TExamSelection>{Sel(1, 1, 2, 0x8003), Sel(1, 1, 2, 0x8005)}));
    EXPECT_EQ(RefText(1), k);
    ASSERT_NE(F->Exam().GetCatalog(1), nullptr);
    EXPECT_EQ(F->Exam().GetCatalog(1)->FileName, k);
    // The second entry resolves to question 5 of area 1, topic 2 in the opened catalog document.
    EXPECT_EQ(F->Exam().ResolveSelection(Entries(exam)[1]), F->Question(1, 1, 2, 5));
    // Onto the template: no drawn flags, and the reference is shared.
    ASSERT_TRUE(F->Exam().Paste({templ}, true));
    EXPECT_EQ(Entries(templ), (std::vector<TExamSelection>{Sel(1, 1, 2, 3), Sel(1, 1, 2, 5)}));
    // The template paste reuses the existing reference record for K.kat instead of adding a second
    // one.
    EXPECT_EQ(F->Root()->CountOfLetter('k'), 1);
    // An area onto an exam is refused; onto a template it is one entry.
    PutReferences("G<" + k + ">1");
    // The failed paste must throw and leave the saved bytes exactly as they were.
    auto before = SaveToBytes(*F->File, true);
    try {
        F->Exam().Paste({exam}, true);
        ADD_FAILURE();
    } catch (const ETavError& e) {
        EXPECT_EQ(std::string(e.what()), "Ungültige Daten in der Zwischenablage");
    }
    EXPECT_EQ(SaveToBytes(*F->File, true), before);
    ASSERT_TRUE(F->Exam().Paste({templ}, true));
    EXPECT_EQ(Entries(templ).back(), Sel(1, 1));
    // Pasted onto an entry: inserted in front of it.
    PutReferences("F<" + k + ">2.2.2");
    // Pasting onto an entry inserts the new entries in front of it, so the new entry becomes the
    // exam's first.
    ASSERT_TRUE(F->Exam().Paste({exam->FirstOfLetter('a')}, true));
    EXPECT_EQ(Entries(exam).front(), Sel(1, 2, 2, 0x8002));
}

TEST_F(TCollectionTest, PasteRulesOfRecordFormats)
{
    int k = F->AddCatalog(Dir / "K.kat");
    TTavObj* exam1 = F->AddExam();
    TTavObj* exam2 = F->AddExam();
    TTavObj* templ = F->AddTemplate();
    F->AddEntry(exam1, Sel(k, 1, 1, 0x8001));
    F->AddEntry(exam1, Sel(k, 1, 1, 0x8002));
    F->AddEntry(templ, Sel(k, 2));
    TTavExam& x = F->Exam();
    // Entries of an exam: into exams, not into templates; appending needs
    // exactly one target.
    ASSERT_TRUE(CopyToClipboard({exam1->FirstOfLetter('a')}, true));
    EXPECT_TRUE(x.Paste({exam2}, false));
    EXPECT_TRUE(x.Paste({exam1->FirstOfLetter('a')}, false));
    EXPECT_FALSE(x.Paste({templ}, false));
    EXPECT_FALSE(x.Paste({templ->FirstOfLetter('a')}, false));
    // Appending needs exactly one target, so two exams are refused, and so is the root for
    // entries.
    EXPECT_FALSE(x.Paste({exam1, exam2}, false));
    EXPECT_FALSE(x.Paste({x.Root}, false));
    ASSERT_TRUE(x.Paste({exam2}, true));
    EXPECT_EQ(Entries(exam2), std::vector<TExamSelection>{Sel(k, 1, 1, 0x8001)});
    // Entries of a template only into templates.
    ASSERT_TRUE(CopyToClipboard({templ->FirstOfLetter('a')}, true));
    EXPECT_TRUE(x.Paste({templ}, false));
    EXPECT_FALSE(x.Paste({exam1}, false));
    // Exams: onto the root (appended) or onto exams (in front), not onto
    // entries.
    ASSERT_TRUE(CopyToClipboard({exam1}, true));
    EXPECT_FALSE(x.Paste({exam1->FirstOfLetter('a')}, false));
    ASSERT_TRUE(x.Paste({x.Root}, true));
    // This follows NextOfKind to the last exam, which must be the appended copy, number 3, holding
    // the same entries as exam1.
    TTavObj* last = x.Root->FirstOfLetter('A');
    while (last->NextOfKind())
        last = last->NextOfKind();
    EXPECT_EQ(GET_TYPE_NO(last->Key), 3);
    EXPECT_EQ(Entries(last), Entries(exam1));
    // Pasting onto exam2 inserts the copy in front of it, so exam2 becomes the third exam (index 2
    // counted from zero).
    ASSERT_TRUE(x.Paste({exam2}, true));
    EXPECT_EQ(exam2->IndexOfKind(), 2);
    // The copied exams refer to K.kat, which the collection already lists, so no reference record
    // is added.
    EXPECT_EQ(F->Root()->CountOfLetter('k'), 1);
    // Mixed selections have no format.
    EXPECT_EQ(x.ClipboardFormat({exam1, templ}), -1);
    EXPECT_EQ(x.ClipboardFormat({templ}), TTavExam::cfTemplates);
    EXPECT_EQ(x.ClipboardFormat({}), -1);
}

TEST_F(TCollectionTest, PastedReferencesAreMatchedByPath)
{
    WriteCatalogFile(Dir / "L.kat", 1, 1, 1);
    // The target has L as 1 and K as 2; the pasted data has K as 1 and L as
    // 2: each entry keeps its own catalog, no reference is added.
    ASSERT_EQ(F->AddCatalog(Dir / "L.kat"), 1);
    ASSERT_EQ(F->AddCatalog(Dir / "K.kat"), 2);
    TTavObj* exam = F->AddExam();
    TBytes pasted =
        Cat({Record("ARBL", Cat({Record("k001", Str(Dir / "K.kat")), Record("k002", Str("L.kat")),
                                 Record("A000", Cat({Record("a001", Entry(Sel(1, 1))),
                                                     Record("a002", Entry(Sel(2, 1)))}))}))});
    Clipboard().SetData({{"TAV3 AL A Auswahl", pasted}}, {});
    // Entries are mapped by the catalog's path, not by their number: pasted 1 (K) becomes 2 and
    // pasted 2 (L) becomes 1. The relative name L.kat matches the existing L reference.
    ASSERT_TRUE(F->Exam().Paste({exam}, true));
    EXPECT_EQ(Entries(exam), (std::vector<TExamSelection>{Sel(2, 1), Sel(1, 1)}));
    EXPECT_EQ(F->Root()->CountOfLetter('k'), 2);
}

TEST_F(TCollectionTest, DifferentMissingCatalogsStayDifferent)
{
    // The collection's catalog goes missing on disk; pasted data names
    // another missing catalog. They are different files.
    WriteCatalogFile(Dir / "Weg.kat", 1, 1, 1);
    ASSERT_EQ(F->AddCatalog(Dir / "Weg.kat"), 1);
    // The file is removed after the reference is added, so the collection refers to a catalog that
    // is now missing.
    std::filesystem::remove(Dir / "Weg.kat");
    auto tree = LoadFromBytes(
        *F->File,
        Cat({Record("ARBL", Cat({Record("k001", Str("C:\\Fehlt\\A.kat")),
                                 Record("k002", Str("weg.kat")), Record("k003", Str("Weg.kat")),
                                 Record("A000", Cat({Record("a001", Entry(Sel(1, 1))),
                                                     Record("a002", Entry(Sel(2, 1))),
                                                     Record("a003", Entry(Sel(3, 1)))}))}))}));
    // The pasted references are renumbered in place and the entries rewritten to match. Weg.kat
    // matches the collection's own missing reference and becomes 1; A.kat and weg.kat are new and
    // become 2 and 3. So the record order k001, k002, k003 turns into k002, k003, k001.
    F->Exam().MergeCatalogRefs(tree->FirstChild());
    TTavObj* refs = tree->FirstChild();
    EXPECT_EQ(KeyToString(refs->Key), "k002");
    EXPECT_EQ(KeyToString(refs->Next->Key), "k003"); // case matters on this system
    EXPECT_EQ(KeyToString(refs->Next->Next->Key), "k001");
    EXPECT_EQ(Entries(tree->FirstOfLetter('A')),
              (std::vector<TExamSelection>{Sel(2, 1), Sel(3, 1), Sel(1, 1)}));
}

TEST_F(TCollectionTest, OpeningLocatesAMissingCatalog)
{
    std::filesystem::create_directories(Dir / "Kataloge");
    std::filesystem::create_directories(Dir / "Sammlungen");
    std::filesystem::create_directories(Dir / "Anderswo");
    WriteCatalogFile(Dir / "Kataloge/Bio.kat", 1, 1, 2);
    WriteCatalogFile(Dir / "Anderswo/Bio.kat", 2, 1, 1);
    std::string name = Dir / "Sammlungen/Sammlung.arb";
    // k001 is relative to the collection's directory and finds Kataloge/Bio.kat. k002 names a
    // missing file. The entry points to area 2, which only the catalog in Anderswo has.
    WriteFileBytes(name, Record("ARBL", Cat({Record("k001", Str("..\\Kataloge\\Bio.kat")),
                                             Record("k002", Str("C:\\Schule\\Bio.kat")),
                                             Record("S001", Record("a001", Entry(Sel(2, 2))))})));
    // Giving up: the collection does not open, without a further message.
    Ui.Answers = {idNo};
    EXPECT_THROW(OpenTavDocument(name), EAbort);
    // The one message is the question that was answered No.
    EXPECT_EQ(Ui.Messages.size(), 1u);
    // Locating it: the reference names the located file.
    Ui.Answers = {idYes};
    Ui.FileNames = {Dir / "Anderswo/Bio.kat"};
    auto file = OpenTavDocument(name);
    auto& exam = static_cast<TTavExam&>(*file);
    ASSERT_EQ(exam.Catalogs.size(), 2u);
    EXPECT_EQ(exam.GetCatalog(1)->FileName, Dir / "Kataloge/Bio.kat");
    EXPECT_EQ(exam.GetCatalog(2)->FileName, Dir / "Anderswo/Bio.kat");
    // The reference to the located catalog is rewritten to the path chosen, which marks the
    // collection as modified. The relative k001 keeps its text.
    EXPECT_EQ(ObjGetText(exam.Root, MAKETYPE_NO('k', 2)), Dir / "Anderswo/Bio.kat");
    EXPECT_EQ(ObjGetText(exam.Root, MAKETYPE_NO('k', 1)), "..\\Kataloge\\Bio.kat");
    EXPECT_TRUE(exam.Modified);
    TTavObj* entry = exam.Root->FirstOfLetter('S')->FirstChild();
    EXPECT_EQ(exam.ResolveSelection(ReadExamSelection(entry)),
              exam.GetCatalog(2)->Root->FirstChild()->Next);
    // A second collection shares the open catalog documents, also the one
    // located again.
    Ui.Answers = {idYes};
    Ui.FileNames = {Dir / "Anderswo/Bio.kat"};
    // The second opening, read-only, must get the same catalog documents as the first.
    auto again = OpenTavDocument(name, TOpenMode::ReadOnly);
    EXPECT_EQ(static_cast<TTavExam&>(*again).GetCatalog(1), exam.GetCatalog(1));
    EXPECT_EQ(static_cast<TTavExam&>(*again).GetCatalog(2), exam.GetCatalog(2));
}

TEST_F(TCollectionTest, CatalogListAndDefaultCatalog)
{
    std::filesystem::create_directories(Dir / "Kataloge");
    WriteCatalogFile(Dir / "Kataloge/Chemie.kat", 1, 1, 1);
    WriteCatalogFile(Dir / "Kataloge/bio.kat", 1, 1, 1);
    TTavExam& x = F->Exam();
    // With no catalog references there is no default, which is an assertion failure.
    EXPECT_THROW(x.DefaultCatalog(), EAssertionFailed);
    ASSERT_EQ(x.AddCatalogReference(Dir / "Kataloge/Chemie.kat"), 1);
    ASSERT_EQ(x.AddCatalogReference(Dir / "Kataloge/bio.kat"), 2);
    // A path that runs through .. to the same file gives back the existing number 2 and adds
    // nothing.
    EXPECT_EQ(x.AddCatalogReference(Dir / "Kataloge/../Kataloge/bio.kat"), 2);
    // The reference is stored relative to the collection's directory, with backslashes.
    EXPECT_EQ(RefText(1), "Kataloge\\Chemie.kat");
    EXPECT_EQ(x.DefaultCatalog(), 1);
    x.SetDefaultCatalog(2);
    EXPECT_EQ(x.DefaultCatalog(), 2);
    // An unknown number leaves catalog 1 as the default.
    x.SetDefaultCatalog(7);
    EXPECT_EQ(x.DefaultCatalog(), 1);

    std::vector<TCatalogListItem> items;
    int64_t index = int64_t(MAKETYPE_NO('k', 1));
    // The list is sorted by file name without regard to case. An index holding the key of k001
    // comes back as that catalog's position, 1; the values 0 and -1 come back unchanged.
    x.FillCatalogList(items, index);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Text, "bio.kat in Kataloge");
    EXPECT_EQ(items[1].Text, "Chemie.kat in Kataloge");
    EXPECT_EQ(index, 1);
    index = 0; // the position in the old list
    x.FillCatalogList(items, index);
    EXPECT_EQ(index, 0);
    index = -1;
    x.FillCatalogList(items, index);
    EXPECT_EQ(index, -1);

    // A catalog used by three entries cannot be removed.
    TTavObj* templ = F->AddTemplate();
    TTavObj* exam = F->AddExam();
    F->AddEntry(templ, Sel(2, 1));
    F->AddEntry(exam, Sel(2, 1, 1, 0x8001));
    F->AddEntry(exam, Sel(2));
    F->AddEntry(exam, Sel(1));
    // The template's entry, the exam's area entry for catalog 2 and its plain catalog entry for
    // catalog 2 make three uses; the entry for catalog 1 is not counted.
    EXPECT_EQ(x.CountCatalogUses(2), 3);
    EXPECT_FALSE(x.RemoveCatalogReference(2));
    EXPECT_EQ(Ui.Messages.back().Text, "Sie können den Fragenkatalog nicht aus der \r\nListe "
                                       "löschen, da er noch 3 mal benutzt wird.");
    EXPECT_TRUE(HasChild(x.Root, MAKETYPE_NO('k', 2)));
    // This deletes the exam's third entry, the only use of catalog 1, so that reference can then
    // be removed.
    exam->FirstChild()->Next->Next->Delete();
    EXPECT_TRUE(x.RemoveCatalogReference(1));
    EXPECT_FALSE(HasChild(x.Root, MAKETYPE_NO('k', 1)));

    // A file that is no catalog is not added.
    WriteFileBytes(Dir / "kein.kat", Str("nichts"));
    // No answers are scripted, so the file that is no catalog makes the call throw, and the single
    // remaining reference stays.
    Ui.Answers.clear();
    EXPECT_ANY_THROW(x.AddCatalogReference(Dir / "kein.kat"));
    EXPECT_EQ(x.Root->CountOfLetter('k'), 1);
}

TEST_F(TCollectionTest, ChangedReferenceReopensCatalogs)
{
    WriteCatalogFile(Dir / "L.kat", 1, 1, 1);
    F->AddCatalog(Dir / "K.kat");
    TTavFile* k = F->Exam().GetCatalog(1);
    // Changing the reference text to L.kat makes GetCatalog open L.kat as a different document
    // from the one held before.
    ObjSetText(F->Root(), MAKETYPE_NO('k', 1), "L.kat");
    ASSERT_NE(F->Exam().GetCatalog(1), nullptr);
    EXPECT_EQ(F->Exam().GetCatalog(1)->FileName, Dir / "L.kat");
    EXPECT_NE(F->Exam().GetCatalog(1), k);
    EXPECT_EQ(F->Exam().CatalogNumberOf(F->Exam().GetCatalog(1)), 1);
    // CatalogNumberOf maps a document back to its reference number, and null gives -1.
    EXPECT_EQ(F->Exam().CatalogNumberOf(nullptr), -1);
    ChangeCatalog(F->Root(), 1, 1);
}
