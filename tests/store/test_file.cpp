#include "StoreTestUtil.h"
#include "store/FileSystem.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A small catalog file: title, one area with a topic, a question with a
// byte property of the wrong size, a large text block and a foreign key.
TBytes SampleFile(const TBytes& gradPayload = {3})
{
    TBytes text(100, 'r');
    text[0] = 'S';
    return Record(
        "KATL",
        Cat({Record("titl", Str("Katalog")),
             Record("G001", Cat({Record("titl", Str("Gebiet")),
                                 Record("T001", Record("F001", Cat({
                                                                   Record("titl", Str("Frage")),
                                                                   Record("grad", gradPayload),
                                                                   Record("frag", text),
                                                                   Record("zzzz", Str("fremd")),
                                                               })))})),
             Record("XTRA", Record("qqqq", Str("unbekannt")))}));
}

TTavObj* Question(TTavFile& file)
{
    return Child(Child(Child(file.Root, MakeKey("G001")), MakeKey("T001")), MakeKey("F001"));
}

} // namespace

TEST(FileFormat, ByteIdenticalCopyLazyAndLoaded)
{
    TBytes bytes = SampleFile();
    for (bool loadAll : {false, true}) {
        auto file = OpenBytes(bytes);
        EXPECT_EQ(SaveToBytes(*file, loadAll), bytes);
    }
}

TEST(FileFormat, LoadDepths)
{
    TBytes bytes = SampleFile();
    auto rw = OpenBytes(bytes, TTavCatalog::ClassInfo(), TOpenMode::ReadWrite);
    TTavObj* q = Question(*rw);
    auto loaded = [](TTavObj* n) { return n->IsLoaded(); };
    EXPECT_TRUE(loaded(Child(q, Keys::titl)));  // strings at depth 2
    EXPECT_FALSE(loaded(Child(q, Keys::frag))); // large data stays on disk
    auto ro = OpenBytes(bytes, TTavCatalog::ClassInfo(), TOpenMode::ReadOnly);
    // Depth 1: lists and integers only. Look at the chain without loading.
    TTavObj* first = ro->Root->Children;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Key, Keys::titl);
    EXPECT_FALSE(first->IsLoaded());
    EXPECT_EQ(OpenLoadDepth(TOpenMode::ReadWrite, true), 3);
    EXPECT_EQ(OpenLoadDepth(TOpenMode::ReadOnly, false), 1);
    EXPECT_EQ(ObjGetText(ro->Root, Keys::titl), "Katalog"); // loads on first use
}

TEST(FileFormat, RepairsWrongIntegerSize)
{
    for (const TBytes& grad : {TBytes{3, 0, 0, 0}, TBytes{3, 0}}) {
        auto file = OpenBytes(SampleFile(grad));
        TTavObj* q = Question(*file);
        EXPECT_EQ(ObjGetInteger(q, Keys::grad, 1), 3);
        EXPECT_FALSE(file->Modified); // the repair does not flag the document
        EXPECT_EQ(SaveToBytes(*file), SampleFile({3}));
    }
}

TEST(FileFormat, ExtraBytesAndWrongClass)
{
    TBytes bytes = SampleFile();
    TBytes longer = bytes;
    longer.insert(longer.end(), {1, 2, 3});
    auto file = OpenBytes(longer);
    EXPECT_EQ(SaveToBytes(*file), bytes);
    try {
        OpenBytes(bytes, TTavExam::ClassInfo());
        FAIL();
    } catch (const ETavError& e) {
        EXPECT_STREQ(e.what(), "Ungültiger Dateityp");
    }
    EXPECT_THROW(OpenBytes(TBytes(7, 0)), ETavError);
    TBytes negative = Record("KATL", {});
    negative[7] = 0x80;
    EXPECT_THROW(OpenBytes(negative), ETavError);
}

TEST(FileFormat, TruncatedRootOpensWhatCanBeRead)
{
    // The root record claims more bytes than the file has: the walk reads as
    // far as the file goes, the loss is noted, and a save writes a
    // well-formed file of what was read.
    TBytes area = Record("G001", Record("titl", Str("Erstes")));
    TBytes second = Record("G002", Record("titl", Str("Zweites")));
    TBytes whole = Record("KATL", Cat({area, second}));
    for (size_t cut : {size_t(1), size_t(5), second.size()}) {
        TBytes shortFile(whole.begin(), whole.end() - long(cut));
        auto file = OpenBytes(shortFile);
        // First the end of the file; a list cut in the middle may add its own entry.
        ASSERT_FALSE(file->Damage.empty()) << cut;
        EXPECT_EQ(file->Damage[0],
                  cut == 1 ? "das Ende der Datei (es fehlt 1 Byte)"
                           : NewFormat("das Ende der Datei (es fehlen {0} Bytes)", {int(cut)}));
        // An area cut inside its title is kept, without the title.
        TBytes kept = cut < second.size() ? Cat({area, Record("G002", {})}) : area;
        EXPECT_EQ(SaveToBytes(*file, true), Record("KATL", kept)) << cut;
    }
    EXPECT_TRUE(OpenBytes(whole)->Damage.empty());
}

TEST(FileFormat, DamagedRecordsEndTheWalk)
{
    // Sizes that cannot be right: negative, past the parent, past the file,
    // and a rest too short for a header. The walk of that list ends there;
    // the next save writes a well-formed file without the damaged part.
    TBytes title = Record("titl", Str("a"));
    struct Case {
        const char* name;
        TBytes file;
        TBytes repaired;
    } cases[] = {
        {"negative",
         Record("KATL", Cat({title, TBytes{'1', '0', '0', 'G', 0xF0, 0xFF, 0xFF, 0xFF}})),
         Record("KATL", title)},
        {"past parent",
         Record("KATL", Cat({Record("G001", Cat({title, TBytes{'l', 't', 'i', 't', 50, 0, 0, 0}})),
                             Record("G002", {})})),
         Record("KATL", Cat({Record("G001", title), Record("G002", {})}))},
        {"nested",
         Record("KATL", Record("G001", Record("T001", Cat({title, TBytes{'l', 't', 'i', 't', 50, 0,
                                                                         0, 0}})))),
         Record("KATL", Record("G001", Record("T001", title)))},
        {"huge", Record("KATL", TBytes{'1', '0', '0', 'G', 0xFF, 0xFF, 0xFF, 0x7F}),
         Record("KATL", {})},
        {"rest", Record("KATL", Cat({title, TBytes{1, 2, 3}})), Record("KATL", title)},
    };
    for (const auto& c : cases) {
        for (TOpenMode mode : {TOpenMode::ReadWrite, TOpenMode::ReadOnly}) {
            auto file = OpenBytes(c.file, TTavCatalog::ClassInfo(), mode);
            EXPECT_EQ(SaveToBytes(*file), c.repaired) << c.name;
            file->Root->LoadAll();
            EXPECT_EQ(SaveToBytes(*file), c.repaired) << c.name;
            EXPECT_FALSE(file->Modified) << c.name;
        }
    }
}

TEST(FileFormat, DeepNestingDoesNotExhaustTheStack)
{
    TBytes inner;
    for (int i = 0; i < 5000; ++i)
        inner = Record("XXXX", inner);
    TBytes bytes = Record("KATL", inner);
    auto file = OpenBytes(bytes);
    file->Root->LoadAll();
    EXPECT_EQ(SaveToBytes(*file), bytes);
}

TEST(FileFormat, UnknownKeysSurviveChanges)
{
    auto file = OpenBytes(SampleFile());
    ObjSetText(file->Root, Keys::titl, "Neu");
    TBytes saved = SaveToBytes(*file);
    auto again = OpenBytes(saved);
    again->Root->LoadAll();
    TTavObj* foreign = Child(Child(again->Root, MakeKey("XTRA")), MakeKey("qqqq"));
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(foreign->GetData()), 9), "unbekannt");
    EXPECT_EQ(
        std::string(
            reinterpret_cast<const char*>(Child(Question(*again), MakeKey("zzzz"))->GetData()), 5),
        "fremd");
}

TEST(Passwords, OpeningGrantsLevels)
{
    struct Case {
        const char* name;
        std::vector<int> levels; // levels that have a password "pw<level>"
        TOpenMode mode;
        std::optional<std::string> answer;
        int access; // 0: not opened
        int queries;
    } cases[] = {
        {"none", {}, TOpenMode::ReadWrite, std::nullopt, 3, 0},
        {"only c, cancel", {3}, TOpenMode::ReadWrite, std::nullopt, 1, 1},
        {"only c, right", {3}, TOpenMode::ReadWrite, "pw3", 3, 1},
        {"a+b, reading", {1, 2}, TOpenMode::ReadWrite, "pw1", 1, 1},
        {"a+b, editing", {1, 2}, TOpenMode::ReadWrite, "pw2", 3, 1},
        {"a+b, cancel", {1, 2}, TOpenMode::ReadWrite, std::nullopt, 0, 1},
        {"all, 1", {1, 2, 3}, TOpenMode::ReadWrite, "pw1", 1, 1},
        {"all, 2", {1, 2, 3}, TOpenMode::ReadWrite, "pw2", 2, 1},
        {"all, 3", {1, 2, 3}, TOpenMode::ReadWrite, "pw3", 3, 1},
        {"ro, a, protection", {1, 3}, TOpenMode::ReadOnly, "pw3", 1, 1},
        {"ro, only b", {2}, TOpenMode::ReadOnly, std::nullopt, 3, 0},
        {"b, cancel", {2}, TOpenMode::ReadWrite, std::nullopt, 1, 1},
    };
    for (const auto& c : cases) {
        auto maker = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        for (int level : c.levels)
            ObjSetInteger(maker->Root, MakeKey("pasa") + TTavKey(level - 1),
                          StringCrc("pw" + std::to_string(level)), 0);
        TBytes bytes = SaveToBytes(*maker);
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        ui.Passwords.push_back(c.answer);
        std::unique_ptr<TTavFile> file;
        try {
            file = OpenBytes(bytes, TTavCatalog::ClassInfo(), c.mode);
        } catch (const EAbort&) {
        }
        EXPECT_EQ(file ? int(file->Access) : 0, c.access) << c.name;
        EXPECT_EQ(ui.PasswordQueries, c.queries) << c.name;
    }
}

TEST(Passwords, WrongPasswordAsksAgain)
{
    auto maker = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    ObjSetInteger(maker->Root, Keys::pasc, StringCrc("geheim"), 0);
    TBytes bytes = SaveToBytes(*maker);
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    ui.Passwords = {std::string("falsch"), std::string("geheim")};
    auto file = OpenBytes(bytes);
    EXPECT_EQ(file->Access, 3);
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Text, "Das Kennwort stimmt nicht");
    // A later read-write opening of a document opened read-only asks for the
    // levels that were not tested.
    auto ro = OpenBytes(bytes, TTavCatalog::ClassInfo(), TOpenMode::ReadOnly);
    EXPECT_EQ(ro->Access, 3);
    ui.Passwords = {std::nullopt};
    EXPECT_TRUE(ro->CheckRemainingPasswords());
    EXPECT_EQ(ro->Access, 1);
}

TEST(Paths, RelativeAndAbsolute)
{
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    EXPECT_EQ(file->MakeRelativePath("/daten/x/a.kat"), "/daten/x/a.kat"); // no file name
    file->FileName = "/daten/arbeiten/sammlung.arb";
    EXPECT_EQ(file->MakeRelativePath("/daten/Kataloge/a.kat"), "..\\Kataloge\\a.kat");
    EXPECT_EQ(file->MakeRelativePath("/daten/arbeiten/sub/a.kat"), "sub\\a.kat");
    EXPECT_EQ(file->MakeRelativePath("/anders/a.kat"), "/anders/a.kat"); // two levels up
    EXPECT_EQ(file->MakeRelativePath(""), "");
    EXPECT_EQ(file->MakeAbsolutePath("..\\Kataloge\\a.kat"), "/daten/Kataloge/a.kat");
    EXPECT_EQ(file->MakeAbsolutePath("sub/a.kat"), "/daten/arbeiten/sub/a.kat");
    EXPECT_EQ(file->MakeAbsolutePath("C:\\Daten\\a.kat"), "C:/Daten/a.kat");
    EXPECT_EQ(CreateWorkFilename("/d/Katalog.kat", '~'), "/d/Katalog.~ka");
    EXPECT_EQ(CreateWorkFilename("/d/Test", '#'), "/d/Test.#");
    EXPECT_EQ(CreateWorkFilename("/d/a.b", '#'), "/d/a.#b");
}

TEST(Names, DisplayName)
{
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    EXPECT_EQ(file->DisplayName(), "[Neuer Fragenkatalog]");
    file->FileName = "/x/Mein Katalog.kat";
    file->Modified = true;
    file->Access = 1;
    EXPECT_EQ(file->DisplayName(), "Mein Katalog.kat* (nur lesen)");
    std::string filter, ext;
    ASSERT_TRUE(file->GetFileFilter(filter, ext, true));
    EXPECT_EQ(filter, "Fragenkataloge (*.kat);;Alle Dateien (*)");
}

TEST(Save, WorkFilesAndBackup)
{
    TTempDir dir;
    std::string name = dir / "Katalog.kat";
    WriteFileBytes(name, SampleFile());
    auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
    {
        auto t = file->BeginTransaction();
        ObjSetText(Question(*file), Keys::titl, "Geändert");
        t->Commit("Titel");
    }
    file->SaveToFile(name, false);
    EXPECT_EQ(ReadFileBytes(dir / "Katalog.~ka"), SampleFile());
    EXPECT_FALSE(FileExists(dir / "Katalog.#ka"));
    EXPECT_FALSE(file->Modified);
    // The lazily loaded text now reads from the new file.
    TTavObj* frag = Child(Question(*file), Keys::frag);
    EXPECT_FALSE(frag->IsLoaded());
    EXPECT_EQ(frag->GetData()[0], 'S');
    EXPECT_EQ(frag->GetData()[1], 'r');
    // Read beside the open document (which refuses a second opener for
    // changing), and closed again before the next save.
    auto again = OpenTavDocument(name, TOpenMode::ReadOnly);
    EXPECT_EQ(ObjGetText(Question(*again), Keys::titl), "Geändert");
    EXPECT_EQ(SaveToBytes(*again), SaveToBytes(*file));
    again.reset();
    // Undoing a deletion after the save brings back a subtree that was never loaded.
    TTavObj* area = Child(file->Root, MakeKey("G001"));
    area->Delete();
    file->SaveToFile(name, false);
    file->Undo->Undo();
    file->SaveToFile(name, false);
    auto third = OpenTavDocument(name, TOpenMode::ReadOnly);
    EXPECT_EQ(ObjGetText(Question(*third), Keys::titl), "Geändert");
    EXPECT_EQ(Child(Question(*third), Keys::frag)->GetSize(), 100);
}

TEST(Save, NewNameReadOnlyAndFailure)
{
    TTempDir dir;
    std::string name = dir / "a.kat";
    std::string other = dir / "b.kat";
    WriteFileBytes(name, SampleFile());
    WriteFileBytes(other, TBytes{1, 2, 3});
    auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
    file->SaveToFile(other, false);
    EXPECT_EQ(ReadFileBytes(dir / "b.~ka"), (TBytes{1, 2, 3}));
    EXPECT_EQ(ReadFileBytes(other), SampleFile());
    EXPECT_EQ(file->FileName, other);

    // A target without write permission is refused and nothing changes.
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    chmod(name.c_str(), 0444);
    EXPECT_THROW(file->SaveToFile(name, false), EAbort);
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_NE(ui.Messages[0].Text.find("ist schreibgeschützt."), std::string::npos);
    EXPECT_EQ(ReadFileBytes(name), SampleFile());

    // A write that fails in the middle leaves the old file and no "#" file.
    ObjSetText(file->Root, Keys::titl, "Neu");
    int calls = 0;
    SaveWriteHook = [](int64_t) { return false; };
    (void)calls;
    EXPECT_THROW(file->SaveToFile(other, false), EAbort);
    SaveWriteHook = nullptr;
    EXPECT_EQ(ReadFileBytes(other), SampleFile());
    EXPECT_FALSE(FileExists(dir / "b.#ka"));
    EXPECT_TRUE(file->Modified);
    EXPECT_NE(ui.Messages.back().Text.find("Beim Speichern der Datei"), std::string::npos);
    // The document still works on its file and saves afterwards.
    file->SaveToFile(other, false);
    auto again = OpenTavDocument(other, TOpenMode::ReadOnly);
    EXPECT_EQ(ObjGetText(again->Root, Keys::titl), "Neu");
}

TEST(Save, LostFileAndQuerySave)
{
    TTempDir dir;
    std::string name = dir / "k.kat";
    WriteFileBytes(name, SampleFile());
    auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    EXPECT_EQ(file->QuerySave(), idYes); // nothing to save: no question
    EXPECT_TRUE(ui.Messages.empty());
    // Deleted behind the document's back: loaded data keeps working and
    // the next save writes the new file.
    ::unlink(name.c_str());
    ObjSetText(file->Root, Keys::titl, "weiter");
    ui.Answers.push_back(idYes);
    EXPECT_EQ(file->QuerySave(), idYes);
    auto again = OpenTavDocument(name, TOpenMode::ReadOnly);
    EXPECT_EQ(SaveToBytes(*again, true), SaveToBytes(*file, true));
    // A new document whose save dialog is cancelled answers "cancel".
    auto fresh = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    ObjSetText(fresh->Root, Keys::titl, "x");
    ui.Answers.push_back(idYes);
    EXPECT_EQ(fresh->QuerySave(), idCancel);
    ui.Answers.push_back(idNo);
    EXPECT_EQ(fresh->QuerySave(), idNo);
    EXPECT_THROW(fresh->SaveToFile("", false), ETavError);
}
