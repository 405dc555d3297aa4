// Damaged files at the node level: what is read, what is noted for the user,
// and that the next save writes a well-formed file.

#include "StoreTestUtil.h"
#include "store/TavObj.h"

#include <gtest/gtest.h>

namespace {

// A record header with any size, without payload.
TBytes Header(const char (&key)[5], int32_t size)
{
    TBytes r = Record(key, {});
    auto s = uint32_t(size);
    for (int i = 0; i < 4; ++i)
        r[size_t(4 + i)] = uint8_t(s >> (8 * i));
    return r;
}

TTavObj* Path(TTavFile& file, std::initializer_list<TTavKey> keys)
{
    TTavObj* node = file.Root;
    for (TTavKey key : keys)
        node = Child(node, key);
    return node;
}

} // namespace

TEST(DamagedFiles, NegativeIntegerIsReadAsZeroAndTheWalkGoesOn)
{
    // The difficulty has a negative size; the properties after it, and the
    // next area, are still read. The integer is written with its width.
    auto question = [](const TBytes& grad) {
        return Record(
            "KATL",
            Cat({Record("G001", Record("T001", Record("F001", Cat({
                                                                  Record("titl", Str("Frage")),
                                                                  grad,
                                                                  Record("berx", {5, 0}),
                                                                  Record("kmnt", Str("Rest")),
                                                              })))),
                 Record("G002", Record("titl", Str("Zweites Gebiet")))}));
    };
    for (int32_t size : {-1, -4, INT32_MIN}) {
        for (TOpenMode mode : {TOpenMode::ReadWrite, TOpenMode::ReadOnly}) {
            for (bool loadAll : {false, true}) {
                std::string name = std::to_string(size) + (loadAll ? " load all" : "");
                auto file =
                    OpenBytes(question(Header("grad", size)), TTavCatalog::ClassInfo(), mode);
                TTavObj* q = Path(*file, {MakeKey("G001"), MakeKey("T001"), MakeKey("F001")});
                if (loadAll)
                    file->Root->LoadAll();
                EXPECT_EQ(ObjGetInteger(q, Keys::grad, 1), 0) << name;
                EXPECT_EQ(ObjGetInteger(q, Keys::berx, 0), 5) << name;
                EXPECT_EQ(ObjGetText(q, Keys::kmnt), "Rest") << name;
                EXPECT_EQ(ObjGetText(Path(*file, {MakeKey("G002")}), Keys::titl), "Zweites Gebiet")
                    << name;
                EXPECT_EQ(SaveToBytes(*file), question(Record("grad", {0}))) << name;
                EXPECT_TRUE(file->Damage.empty()) << name;
                EXPECT_FALSE(file->Modified) << name; // a repair, not a change
            }
        }
    }
}

TEST(DamagedFiles, RecordsPastTheirListAreNoted)
{
    // A record that runs past its list ends the walk of that list; the
    // document notes which part could not be read, in the user's terms where
    // the levels have names and as a path of keys otherwise.
    TBytes title = Record("titl", Str("a"));
    TBytes bad = Header("kmnt", 50); // runs past any list below
    struct Case {
        const char* name;
        TBytes file;
        TBytes repaired;
        const char* where;
        const TTavFileClass& cls;
    } cases[] = {
        {"root", Record("KATL", Cat({title, bad})), Record("KATL", title),
         "oberste Ebene der Datei", TTavCatalog::ClassInfo()},
        {"huge root child", Record("KATL", Header("G001", INT32_MAX)), Record("KATL", {}),
         "oberste Ebene der Datei", TTavCatalog::ClassInfo()},
        {"negative list", Record("KATL", Cat({title, Header("G001", -16), title})),
         Record("KATL", title), "oberste Ebene der Datei", TTavCatalog::ClassInfo()},
        {"topic",
         Record("KATL",
                Cat({Record("G001", {}),
                     Record("G002", Cat({Record("T001", {}), Record("T004", Cat({title, bad})),
                                         Record("T005", {})}))})),
         Record("KATL", Cat({Record("G001", {}),
                             Record("G002", Cat({Record("T001", {}), Record("T004", title),
                                                 Record("T005", {})}))})),
         "Fachgebiet 2, Thema 2", TTavCatalog::ClassInfo()},
        {"question",
         Record("KATL", Record("G001", Record("T001", Cat({Record("F001", {}), Record("F002", {}),
                                                           Record("F007", Cat({title, bad}))})))),
         Record("KATL", Record("G001", Record("T001", Cat({Record("F001", {}), Record("F002", {}),
                                                           Record("F007", title)})))),
         "Fachgebiet 1, Thema 1, Aufgabe 3", TTavCatalog::ClassInfo()},
        {"exam", Record("ARBL", Cat({Record("S001", {}), Record("A001", Cat({title, bad}))})),
         Record("ARBL", Cat({Record("S001", {}), Record("A001", title)})), "Arbeit 1",
         TTavExam::ClassInfo()},
        {"foreign list", Record("KATL", Record("G001", Record("XTRA", Cat({title, bad})))),
         Record("KATL", Record("G001", Record("XTRA", title))), "G001/XTRA",
         TTavCatalog::ClassInfo()},
    };
    for (const auto& c : cases) {
        for (TOpenMode mode : {TOpenMode::ReadWrite, TOpenMode::ReadOnly}) {
            auto file = OpenBytes(c.file, c.cls, mode);
            file->Root->LoadAll();
            EXPECT_EQ(file->Damage, std::vector<std::string>{c.where}) << c.name;
            EXPECT_EQ(SaveToBytes(*file), c.repaired) << c.name;
            EXPECT_FALSE(file->Modified) << c.name;
        }
    }
}

TEST(DamagedFiles, RecordsPastTheEndOfTheFileAreNoted)
{
    // A truncated copy: the root claims more bytes than the file holds. What
    // lies inside the file is read, also inside the lists that the end of
    // the file cuts; where a record breaks off is noted once.
    TBytes text(200, 'r');
    TBytes first = Record("F001", Record("titl", Str("eins")));
    TBytes secondTitle = Record("titl", Str("zwei"));
    TBytes lastArea = Record("G002", Record("titl", Str("verloren")));
    auto catalog = [&](const TBytes& second, const TBytes& rest) {
        return Record(
            "KATL",
            Cat({Record("titl", Str("Katalog")),
                 Record("G001", Record("T001", Cat({first, Record("F002", second)}))), rest}));
    };
    TBytes whole = catalog(Cat({secondTitle, Record("frag", text)}), lastArea);
    const std::string question = "Fachgebiet 1, Thema 1, Aufgabe 2";
    const std::string top = "oberste Ebene der Datei";
    struct Case {
        const char* name;
        size_t cut; // bytes lost at the end
        TBytes repaired;
        std::vector<std::string> where;
    } cases[] = {
        {"inside a data record", lastArea.size() + 100, catalog(secondTitle, {}), {question}},
        {"inside a header", lastArea.size() + 208 - 3, catalog(secondTitle, {}), {question}},
        {"at a header", lastArea.size() + 208, catalog(secondTitle, {}), {question}},
        {"between areas",
         lastArea.size() - 5,
         catalog(Cat({secondTitle, Record("frag", text)}), {}),
         {top}},
    };
    for (const auto& c : cases) {
        for (int depth : {0, 1, 2, 3}) {
            TBytes cut(whole.begin(), whole.end() - std::ptrdiff_t(c.cut));
            // Opened as an empty catalog, then pointed at the truncated bytes
            // with the root size of the whole file.
            auto file = OpenBytes(Record("KATL", {}));
            file->Stream = std::make_unique<TMemoryStream>(cut);
            file->Root->Size = int32_t(whole.size() - 8);
            file->Root->Flags &= uint8_t(~nfLoaded);
            file->Root->Load(depth);
            EXPECT_EQ(SaveToBytes(*file), c.repaired) << c.name << " " << depth;
            file->Root->LoadAll();
            EXPECT_EQ(file->Damage, c.where) << c.name << " " << depth;
            EXPECT_EQ(SaveToBytes(*file), c.repaired) << c.name << " " << depth;
        }
    }
}
