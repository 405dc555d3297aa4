// The one entry point that opens documents: classes from the root key, the
// messages of a file that cannot be opened, damaged files, and raising the
// access level of an open document.

#include "../TestFixtures.h"
#include "StoreTestUtil.h"
#include "store/FileProtection.h"
#include "store/FileSystem.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"
#include "store/TavSession.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The title is the value read back after opening, so it shows which file was read.
void WriteNew(const TTavFileClass& cls, const std::string& name, const std::string& title)
{
    auto file = TTavFile::CreateNew(cls);
    ObjSetText(file->Root, Keys::titl, title);
    file->SaveToFile(name, false);
}

// The titles of all questions, area by area and topic by topic.
std::vector<std::string> QuestionTitles(TTavFile& file)
{
    std::vector<std::string> titles;
    // Walks root to 'G' children, then 'T', then 'F', with NextOfKind stepping among siblings of
    // one letter; the order is what the rescue test compares as a prefix.
    for (TTavObj* a = file.Root->FirstOfLetter('G'); a; a = a->NextOfKind())
        for (TTavObj* t = a->FirstOfLetter('T'); t; t = t->NextOfKind())
            for (TTavObj* q = t->FirstOfLetter('F'); q; q = q->NextOfKind())
                titles.push_back(ObjGetText(q, Keys::titl));
    return titles;
}

std::string SampleCatalog()
{
    // The rescue test needs this real catalog, which holds more than four questions.
    return FixturePath("../../examples/Beispielkatalog.kat");
}

} // namespace

TEST(OpenDocument, ClassFromTheRootKey)
{
    TTempDir dir;
    TScriptedInteraction ui;
    // For this scope every message goes to ui; the test ends by checking that none was shown.
    TUserInteractionScope scope(&ui);
    struct Case {
        const TTavFileClass* Class;
        const char* Name;
    } cases[] = {{&TTavCatalog::ClassInfo(), "k.kat"},
                 {&TTavExam::ClassInfo(), "a.arb"},
                 {&TTavSession::ClassInfo(), "s.sit"}};
    for (const Case& c : cases) {
        WriteNew(*c.Class, dir / c.Name, c.Name);
        // The extension does not matter, the root key does.
        std::string name = dir / (std::string(c.Name) + ".dat");
        // The copy has the extension .dat, so only the root key can select the class.
        WriteFileBytes(name, ReadFileBytes(dir / c.Name));
        auto file = OpenTavDocument(name, TOpenMode::ReadOnly);
        EXPECT_EQ(file->RootKey(), c.Class->RootKey) << c.Name;
        EXPECT_EQ(file->FileName, name);
        EXPECT_EQ(ObjGetText(file->Root, Keys::titl), c.Name);
        // TavFileClassOfKey maps a root key back to its class; it knows three classes and returns
        // nullptr for an unknown key.
        EXPECT_EQ(TavFileClassOfKey(c.Class->RootKey), c.Class);
    }
    EXPECT_EQ(TavFileClasses().size(), 3u);
    EXPECT_EQ(TavFileClassOfKey(MakeKey("ABCD")), nullptr);
    EXPECT_TRUE(ui.Messages.empty());
}

TEST(OpenDocument, MessagesOfFilesThatCannotBeOpened)
{
    TTempDir dir;
    // The inputs: seven bytes of 'K', a record with a foreign root key, a catalog root of negative
    // size and an empty catalog that is valid but asked for as an exam; fehlt.kat does not exist.
    WriteFileBytes(dir / "sieben.kat", TBytes(7, 'K'));
    WriteFileBytes(dir / "fremd.kat", Record("ABCD", {}));
    TBytes negative = Record("KATL", {});
    negative[7] = 0x80; // a root record of negative size
    WriteFileBytes(dir / "negativ.kat", negative);
    WriteFileBytes(dir / "mein katalog.kat", Record("KATL", {}));
    struct Case {
        std::string Name;
        const TTavFileClass* Required;
        const char* Text;
        bool Shown; // shown here (EAbort) or passed on (ETavError)
    } cases[] = {
        {dir / "sieben.kat", nullptr,
         "Die Datei\r\n\r\n{0}\r\n\r\nist keine gültige Quorvat-Datei.", true},
        {dir / "fremd.kat", nullptr, "Die Datei\r\n\r\n{0}\r\n\r\nist keine gültige Quorvat-Datei.",
         true},
        {dir / "fehlt.kat", nullptr,
         "Beim Öffnen der Datei\r\n\r\n{0}\r\n\r\nist der folgende Fehler aufgetreten:\r\n\r\n"
         "Die Datei oder der Ordner wurde nicht gefunden.",
         true},
        {dir / "mein katalog.kat", &TTavExam::ClassInfo(),
         "Der Typ der Datei\r\n\r\n{0}\r\n\r\nist für den gewünschten Zweck falsch.", true},
        {dir / "negativ.kat", nullptr,
         "Beim Öffnen der Datei\r\n\r\n{0}\r\n\r\nist der folgende Fehler aufgetreten:\r\n\r\n"
         "Ungültiger Dateityp",
         false},
    };
    // Each case gets its own scripted UI, so no message carries over into the next case.
    for (const Case& c : cases) {
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        std::string name = c.Name;
        TTavOpenOptions options;
        options.RequiredClass = c.Required;
        // {0} is filled with the file name made non-breaking, which the message must match
        // exactly.
        std::string expected = NewFormat(c.Text, {NonBreakingString(c.Name)});
        try {
            // Every case must throw: shown errors appear once as an Error message and end in
            // EAbort, while the negative size is passed on as ETavError with the same text and no
            // message.
            OpenTavDocument(name, options);
            ADD_FAILURE() << c.Name;
        } catch (const EAbort&) {
            EXPECT_TRUE(c.Shown) << c.Name;
            ASSERT_EQ(ui.Messages.size(), 1u) << c.Name;
            EXPECT_EQ(ui.Messages[0].Text, expected);
            EXPECT_EQ(ui.Messages[0].Kind, TMsgKind::Error);
        } catch (const ETavError& e) {
            EXPECT_FALSE(c.Shown) << c.Name;
            EXPECT_EQ(e.what(), expected);
            EXPECT_TRUE(ui.Messages.empty());
        }
    }
}

TEST(OpenDocument, RetryAndLocate)
{
    TTempDir dir;
    std::string missing = dir / "fehlt.kat";
    std::string elsewhere = dir / "anderswo.kat";
    {
        // A quiet UI takes whatever is shown while the target file is written.
        TScriptedInteraction quiet;
        TUserInteractionScope scope(&quiet);
        WriteNew(TTavCatalog::ClassInfo(), elsewhere, "Gefunden");
    }
    // Opened for editing: Abort or Retry. Retry tries again.
    {
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        // The first answer retries and the second aborts, so the missing file is reported twice
        // before EAbort.
        ui.Answers = {idRetry, idAbort};
        EXPECT_THROW(OpenTavDocument(missing, TOpenMode::ReadWrite), EAbort);
        EXPECT_EQ(ui.Messages.size(), 2u);
    }
    // Opened as a reference: Yes/No to search, then "Datei lokalisieren".
    struct Case {
        // Answers are the replies to the questions in order, Files the names the locate dialog
        // returns, and Opens whether a document comes back.
        std::deque<int> Answers;
        std::deque<std::string> Files;
        bool Opens;
    } cases[] = {
        {{idNo}, {}, false},
        {{idYes}, {""}, false},
        {{idYes}, {elsewhere}, true},
    };
    // No declines the search, Yes with an empty name cancels locating, and Yes with elsewhere
    // opens that file.
    for (const Case& c : cases) {
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        ui.Answers = c.Answers;
        ui.FileNames = c.Files;
        std::string name = missing;
        TTavOpenOptions options;
        options.AsReference = true;
        std::unique_ptr<TTavFile> file;
        if (c.Opens) {
            // name is passed by reference and comes back as the located path.
            file = OpenTavDocument(name, options);
            EXPECT_EQ(name, elsewhere);
            EXPECT_EQ(ObjGetText(file->Root, Keys::titl), "Gefunden");
            EXPECT_TRUE(file->TestedLevels() == 1); // a reference is read-only
        } else {
            EXPECT_THROW(OpenTavDocument(name, options), EAbort);
        }
        ASSERT_FALSE(ui.Messages.empty());
        // Every case first asks whether to search, whichever answer follows.
        EXPECT_NE(ui.Messages[0].Text.find("Möchten Sie jetzt nach der Datei suchen?"),
                  std::string::npos);
    }
    // The located file is open already: the caller takes that one.
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    ui.Answers = {idYes};
    ui.FileNames = {elsewhere};
    std::string name = missing;
    TTavOpenOptions options;
    options.AsReference = true;
    // IsOpened reports the located file as already open, so the opener returns nullptr and hands
    // back only the new name.
    options.IsOpened = [&](const std::string& file) { return file == elsewhere; };
    EXPECT_EQ(OpenTavDocument(name, options), nullptr);
    EXPECT_EQ(name, elsewhere);
}

TEST(OpenDocument, TheOpenerDecidesOnTheClass)
{
    TTempDir dir;
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    WriteNew(TTavSession::ClassInfo(), dir / "s.sit", "Sitzung");
    std::string name = dir / "s.sit";
    // A class that can only be read opens read-only.
    TTavOpenOptions options;
    const TTavFileClass* seen = nullptr;
    // CheckClass gets the class found and the file name; returning false opens the file read-only
    // instead of refusing it.
    options.CheckClass = [&](const TTavFileClass& cls, const std::string& file) {
        seen = &cls;
        EXPECT_EQ(file, name);
        return false;
    };
    auto file = OpenTavDocument(name, options);
    EXPECT_EQ(seen, &TTavSession::ClassInfo());
    EXPECT_EQ(file->TestedLevels(), 1);
    file.reset();
    // The opener may refuse with its own message.
    options.CheckClass = [](const TTavFileClass&, const std::string&) -> bool { Abort(); };
    EXPECT_THROW(OpenTavDocument(name, options), EAbort);
    // A write-protected file opens read-only although changing was asked for.
    chmod(name.c_str(), 0444);
    EXPECT_EQ(OpenTavDocument(name, TOpenMode::ReadWrite)->TestedLevels(), 1);
    EXPECT_TRUE(ui.Messages.empty());
}

// A truncated copy of a real catalog opens with one warning; what could be
// read is saved under a new name and opens again without damage.
TEST(OpenDocument, TruncatedCatalogIsRescued)
{
    TTempDir dir;
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    auto original = OpenTavDocument(SampleCatalog(), TOpenMode::ReadOnly);
    // LoadAll reads every object, so the full list of titles is there to compare.
    original->Root->LoadAll();
    std::vector<std::string> all = QuestionTitles(*original);
    ASSERT_GT(all.size(), 4u);
    TBytes bytes = ReadFileBytes(SampleCatalog());
    std::string name = dir / "Kopie von Beispielkatalog.kat";
    // Cut inside the last subject area: the areas before it can be read.
    WriteFileBytes(name, TBytes(bytes.begin(), bytes.end() - 1000));

    // The cut file opens without throwing; one warning is shown and what could be read is kept.
    auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Kind, TMsgKind::Warning);
    const std::string& text = ui.Messages[0].Text;
    // rfind at position 0 checks that the text starts with this prefix; the count of missing bytes
    // after it is not checked.
    EXPECT_EQ(text.rfind("Die Datei\r\n\r\n" + NonBreakingString(name) +
                             "\r\n\r\nist beschädigt. Folgende Teile konnten nicht gelesen "
                             "werden:\r\n\r\ndas Ende der Datei (es fehlen ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\r\n\r\nSpeichern Sie die Datei mit \"Speichern unter\" unter einem "
                        "neuen Namen, um die lesbaren Daten zu retten."),
              std::string::npos);
    file->Root->LoadAll();
    std::vector<std::string> readable = QuestionTitles(*file);
    ASSERT_GT(readable.size(), 0u);
    ASSERT_LT(readable.size(), all.size());
    // The readable titles must be a prefix of the original order, so only trailing questions were
    // lost.
    EXPECT_TRUE(std::equal(readable.begin(), readable.end(), all.begin()));

    std::string rescued = dir / "Gerettet.kat";
    // Saving under a new name writes only the readable part, so reopening shows no warning and
    // records no damage.
    file->SaveToFile(rescued, false);
    file.reset();
    ui.Messages.clear();
    auto again = OpenTavDocument(rescued, TOpenMode::ReadWrite);
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_TRUE(again->Damage.empty());
    again->Root->LoadAll();
    EXPECT_EQ(QuestionTitles(*again), readable);
    // Saving the reopened document gives the rescued file byte for byte.
    EXPECT_EQ(SaveToBytes(*again), ReadFileBytes(rescued));
}

// ---------------------------------------------------------------- access

namespace {

// A catalog with the three passwords "lesen", "schreiben" and "schutz".
std::string ProtectedCatalog(const TTempDir& dir)
{
    std::string name = dir / "geschützt.kat";
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    // Passwords for levels 1 to 3 are set and written by StorePasswords before the save.
    TFileProtection protection(file->Root);
    protection.SetPassword(1, PasswordHash("lesen"));
    protection.SetPassword(2, PasswordHash("schreiben"));
    protection.SetPassword(3, PasswordHash("schutz"));
    protection.StorePasswords();
    file->SaveToFile(name, false);
    return name;
}

} // namespace

TEST(Access, RaiseAccessAsksForAPassword)
{
    TTempDir dir;
    std::string name;
    {
        // Writing under a quiet UI keeps these messages out of the cases.
        TScriptedInteraction quiet;
        TUserInteractionScope scope(&quiet);
        name = ProtectedCatalog(dir);
    }
    using TAnswers = std::deque<std::optional<std::string>>;
    // Passwords are the answers to the password queries in order, nullopt being a cancelled
    // dialog; Result is what RaiseAccess returns, Access the level after it, WrongMessages the
    // number of wrong-password messages.
    struct Case {
        TAnswers Passwords;
        bool Result;
        int Access;
        int WrongMessages;
    } cases[] = {
        {{"schutz"}, true, 3, 0},
        {{"schreiben"}, true, 2, 0},
        {{"lesen"}, true, 1, 0},
        {{"falsch", std::nullopt}, false, 1, 1},
        {{"falsch", "schutz"}, true, 3, 1},
        {{std::nullopt}, false, 1, 0},
    };
    for (const Case& c : cases) {
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        // Opening the protected file asks for a password; "lesen" gives level 1, which is
        // read-only.
        ui.Passwords = {std::string("lesen")};
        auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
        ASSERT_EQ(file->Access, 1);
        EXPECT_TRUE(file->IsReadOnly());
        TRecordingObserver observer;
        file->AddObserver(&observer);
        // The answers and the counter are reset, so only the queries of RaiseAccess are counted.
        ui.Passwords = c.Passwords;
        ui.PasswordQueries = 0;
        // A wrong password is reported and asked again; a cancel ends with false and level 1.
        EXPECT_EQ(RaiseAccess(*file), c.Result) << c.Passwords.size();
        EXPECT_EQ(file->Access, c.Access);
        EXPECT_EQ(ui.PasswordQueries, int(c.Passwords.size()));
        EXPECT_EQ(int(ui.Messages.size()), c.WrongMessages);
        if (c.WrongMessages) {
            EXPECT_EQ(ui.Messages[0].Text, "Das Kennwort stimmt nicht");
        }
        if (c.Access > 1) {
            // A raised level notifies observers with changing and then changed, with the file as
            // sender.
            EXPECT_EQ(observer.Codes(), (std::vector<int>{tnChanging, tnChanged}));
            EXPECT_EQ(observer.Seen[0].second, file.get());
        } else {
            EXPECT_TRUE(observer.Codes().empty());
        }
        // At the full level there is nothing to raise.
        if (c.Access == 3) {
            // At level 3 RaiseAccess returns false without asking, so the count of queries stays
            // as it was.
            EXPECT_FALSE(RaiseAccess(*file));
            EXPECT_EQ(ui.PasswordQueries, int(c.Passwords.size()));
        }
        file->RemoveObserver(&observer);
    }
}
