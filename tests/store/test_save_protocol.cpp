// Saving through real files: symbolic links, owner and group, messages that
// name files, undo and redo around a save, and the lost file after a failed
// reopen.

#include "StoreTestUtil.h"
#include "store/FileSystem.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A catalog with a title, a question and a text block that opening leaves
// on disk (it lies deeper than the first load).
TBytes CatalogBytes(const std::string& title, const std::string& text = std::string(200, 't'))
{
    return Record(
        "KATL", Cat({Record("titl", Str(title)),
                     Record("G001", Record("T001", Record("F001", Cat({
                                                                      Record("titl", Str("Frage")),
                                                                      Record("frag", Str(text)),
                                                                  }))))}));
}

TTavObj* Question(TTavFile& file)
{
    return Child(Child(Child(file.Root, MakeKey("G001")), MakeKey("T001")), MakeKey("F001"));
}

std::unique_ptr<TTavFile> Open(const std::string& name)
{
    return OpenTavDocument(name, TOpenMode::ReadWrite);
}

// A look at a file beside a document that is open for changing.
std::unique_ptr<TTavFile> OpenToRead(const std::string& name)
{
    return OpenTavDocument(name, TOpenMode::ReadOnly);
}

void SetTitle(TTavFile& file, const std::string& title)
{
    auto t = file.BeginTransaction();
    ObjSetText(file.Root, Keys::titl, title);
    t->Commit("Titel ändern");
}

bool IsLink(const std::string& name)
{
    struct stat st {};
    return lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Limits the size of files this process may write, for the scope; a write
// beyond it fails with EFBIG (also for root) instead of ending the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        FSignal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FSignal);
    }

private:
    rlimit FOld{};
    void (*FSignal)(int);
};

} // namespace

// A document opened through a symbolic link saves into the file the link
// points to; the link stays, and the work files lie beside the real file.
TEST(SaveProtocol, SymbolicLinkStaysALink)
{
    struct Case {
        const char* linkText; // relative to the folder "links", or absolute
        bool absolute;
    } cases[] = {{"../daten/Katalog.kat", false}, {"/daten/Katalog.kat", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linkText);
        TTempDir dir;
        fs::create_directories(dir / "daten");
        fs::create_directories(dir / "links");
        std::string real = dir / "daten/Katalog.kat";
        std::string link = dir / "links/Katalog.kat";
        std::string linkText = c.absolute ? dir.Path() + c.linkText : c.linkText;
        WriteFileBytes(real, CatalogBytes("alt"));
        ASSERT_EQ(symlink(linkText.c_str(), link.c_str()), 0);

        auto file = Open(link);
        SetTitle(*file, "neu");
        file->SaveToFile(link, false);
        EXPECT_TRUE(IsLink(link));
        EXPECT_EQ(fs::read_symlink(link).string(), linkText);
        EXPECT_EQ(file->FileName, link);
        EXPECT_FALSE(file->Modified);
        EXPECT_EQ(ReadFileBytes(dir / "daten/Katalog.~ka"), CatalogBytes("alt"));
        EXPECT_FALSE(FileExists(dir / "daten/Katalog.#ka"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "links/Katalog.~ka")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "links/Katalog.#ka")));
        auto shared = OpenToRead(real);
        EXPECT_EQ(ObjGetText(shared->Root, Keys::titl), "neu");
        shared.reset();
        // The document reads its unloaded text from the new file.
        EXPECT_EQ(Child(Question(*file), Keys::frag)->GetSize(), 200);
        EXPECT_EQ(Child(Question(*file), Keys::frag)->GetData()[0], 't');

        // Saving under another name that is a link also writes through it.
        std::string other = dir / "links/Andere.kat";
        WriteFileBytes(dir / "daten/Andere.kat", CatalogBytes("fremd"));
        ASSERT_EQ(symlink((dir / "daten/Andere.kat").c_str(), other.c_str()), 0);
        SetTitle(*file, "dritter");
        file->SaveToFile(other, false);
        EXPECT_TRUE(IsLink(other));
        EXPECT_EQ(ReadFileBytes(dir / "daten/Andere.~ka"), CatalogBytes("fremd"));
        EXPECT_EQ(ReadFileBytes(dir / "daten/Andere.kat"), SaveToBytes(*file, true));
        EXPECT_EQ(ObjGetText(OpenToRead(real)->Root, Keys::titl), "neu");
    }
}

// The saved file keeps the owner, group and permissions of the file it
// replaces (the owner only where the user may give files away).
TEST(SaveProtocol, KeepsOwnerGroupAndMode)
{
    TTempDir dir;
    std::string name = dir / "Gruppe.kat";
    WriteFileBytes(name, CatalogBytes("alt"));
    ASSERT_EQ(chmod(name.c_str(), 02660), 0);
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (geteuid() == 0) {
        // Another owner and group, as in a folder shared by colleagues.
        uid = 4321;
        gid = 5432;
    } else {
        gid_t groups[64];
        int n = getgroups(64, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != getegid())
                gid = groups[i];
        uid = geteuid();
    }
    ASSERT_EQ(chown(name.c_str(), uid, gid), 0);
    struct stat before {};
    ASSERT_EQ(stat(name.c_str(), &before), 0);

    // Saving over itself, and saving another document under its name.
    WriteFileBytes(dir / "Vorlage.kat", CatalogBytes("vorlage"));
    for (const std::string& source : {name, dir / "Vorlage.kat"}) {
        SCOPED_TRACE(source);
        auto file = Open(source);
        SetTitle(*file, "neu");
        file->SaveToFile(name, false);
        struct stat after {};
        ASSERT_EQ(stat(name.c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino); // really a new file
        EXPECT_EQ(after.st_uid, uid);
        EXPECT_EQ(after.st_gid, gid);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        before = after;
    }
}

// Messages name the file as it is: a name with braces or a percent sign is
// never read as a format.
TEST(SaveProtocol, MessagesShowFileNamesAsTheyAre)
{
    for (const char* fileName : {"Kurs {neu}.kat", "100%sicher.kat", "a}b{0}%d.kat"}) {
        SCOPED_TRACE(fileName);
        TTempDir dir;
        std::string name = dir / fileName;
        WriteFileBytes(name, CatalogBytes("alt", std::string(5000, 'x')));
        auto file = Open(name);
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        std::string shown = NonBreakingString(fileName);

        // A write that fails: the file system refuses a file this large.
        SetTitle(*file, "neu");
        {
            TFileSizeLimit limit(1000);
            EXPECT_THROW(file->SaveToFile(name, false), EAbort);
        }
        ASSERT_EQ(ui.Messages.size(), 1u);
        EXPECT_EQ(ui.Messages[0].Text, "Beim Speichern der Datei " + shown +
                                           " ist ein Fehler aufgetreten:\r\n\r\n"
                                           "Die Datei ist zu groß.");
        EXPECT_EQ(ReadFileBytes(name), CatalogBytes("alt", std::string(5000, 'x')));
        EXPECT_TRUE(file->Modified);

        // A target without write permission.
        ASSERT_EQ(chmod(name.c_str(), 0444), 0);
        EXPECT_THROW(file->SaveToFile(name, false), EAbort);
        ASSERT_EQ(ui.Messages.size(), 2u);
        EXPECT_EQ(ui.Messages[1].Text,
                  "Die Datei\r\n\r\n" + NonBreakingString(name) + "\r\n\r\nist schreibgeschützt.");
        ASSERT_EQ(chmod(name.c_str(), 0644), 0);
        // And the document still saves.
        file->SaveToFile(name, false);
        EXPECT_EQ(ObjGetText(OpenToRead(name)->Root, Keys::titl), "neu");
    }
}

// Undo and redo around a real save: the document is unchanged exactly when
// it equals its file.
TEST(SaveProtocol, UndoAndRedoAroundARealSave)
{
    TTempDir dir;
    std::string name = dir / "Undo.kat";
    WriteFileBytes(name, CatalogBytes("alt"));
    auto file = Open(name);
    SetTitle(*file, "neu");
    file->SaveToFile(name, false);
    TBytes saved = ReadFileBytes(name);
    EXPECT_FALSE(file->Modified);
    file->Undo->Undo();
    EXPECT_TRUE(file->Modified);
    EXPECT_EQ(ObjGetText(file->Root, Keys::titl), "alt");
    file->Undo->Redo();
    EXPECT_FALSE(file->Modified);
    EXPECT_EQ(SaveToBytes(*file, true), saved);

    // A change without a step name after the save joins the saved step; the
    // document stays changed through undo and redo.
    ObjSetText(Question(*file), Keys::kmnt, "ohne Namen");
    EXPECT_TRUE(file->Modified);
    file->Undo->Undo();
    EXPECT_TRUE(file->Modified);
    file->Undo->Redo();
    EXPECT_TRUE(file->Modified);
    EXPECT_EQ(ObjGetText(Question(*file), Keys::kmnt), "ohne Namen");
    file->SaveToFile(name, false);
    EXPECT_FALSE(file->Modified);
    TBytes memory = SaveToBytes(*file, true);
    auto again = OpenToRead(name);
    EXPECT_EQ(SaveToBytes(*again, true), memory);
    EXPECT_EQ(ObjGetText(Question(*again), Keys::kmnt), "ohne Namen");
}

// After a save, a change without a step name leaves the document changed
// whichever way undo and redo go; the document never claims to equal its
// file when it does not. Steps: A, B named changes; S save; n unnamed
// change; u undo; r redo.
TEST(SaveProtocol, UnnamedChangeAfterTheSavedStep)
{
    struct Case {
        const char* steps;
        bool modified;
    } cases[] = {
        {"ASur", false},    // the saved state is reached again
        {"ASnur", true},    // the change joined the saved step
        {"ABSunr", true},   // joined a step below the saved one
        {"ASBnu", false},   // joined a step above it: undo reaches it
        {"Sn", true},       // saved with an empty history
        {"SnAu", true},     // the change that cannot be undone stays
        {"ASnSur", false},  // saved again with the change
        {"ASunSAu", false}, // saved after the change, on its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        TTavObj* q = AddChild(AddChild(AddChild(file->Root, MakeKey("G001")), MakeKey("T001")),
                              MakeKey("F001"));
        file->Undo->ClearHistory();
        file->SetModified(false);
        TBytes saved = SaveToBytes(*file, true);
        int value = 1;
        for (const char* p = c.steps; *p; ++p) {
            switch (*p) {
            case 'A':
            case 'B': {
                auto t = file->BeginTransaction();
                ObjSetInteger(q, Keys::grad, ++value, 1);
                t->Commit(std::string("Schritt ") + *p);
                break;
            }
            case 'n':
                ObjSetText(q, Keys::kmnt, "ohne Namen " + std::to_string(++value));
                break;
            case 'S':
                file->Undo->MarkSaved();
                saved = SaveToBytes(*file, true);
                break;
            case 'u':
                file->Undo->Undo();
                break;
            case 'r':
                file->Undo->Redo();
                break;
            }
            if (!file->Modified) {
                EXPECT_EQ(SaveToBytes(*file, true), saved) << "after " << *p;
            }
        }
        EXPECT_EQ(file->Modified, c.modified);
    }
}

// A reopen that fails after closing the file for a save leaves the
// document without a file: the message, no file name, what was not loaded
// is gone, the document changed; "Speichern unter" still works.
TEST(SaveProtocol, FailedReopenLosesTheFile)
{
    // 1: the reopen after the access test, 2: the reopen after the replace.
    for (int failAt : {1, 2}) {
        SCOPED_TRACE(failAt);
        TTempDir dir;
        fs::create_directories(dir / "Kurse");
        std::string name = dir / "Kurse/Mein Katalog.kat";
        auto question = [](const std::string& text) {
            return Cat({Record("titl", Str("Frage")), Record("frag", Str(text))});
        };
        TBytes original = Record(
            "KATL",
            Cat({Record("titl", Str("alt")),
                 Record("G001",
                        Record("T001", Cat({Record("F001", question(std::string(200, 't'))),
                                            Record("F002", question(std::string(300, 'u')))})))}));
        WriteFileBytes(name, original);
        auto file = Open(name);
        TTavObj* frag = Child(Question(*file), Keys::frag);
        ASSERT_FALSE(frag->IsLoaded());
        SetTitle(*file, "neu");
        // A text removed before the save: the history holds it, not loaded.
        TTavObj* second = Child(Question(*file)->Parent, MakeKey("F002"));
        ASSERT_FALSE(Child(second, Keys::frag)->IsLoaded());
        {
            auto t = file->BeginTransaction();
            Child(second, Keys::frag)->Delete();
            t->Commit("Löschen");
        }

        // The folder disappears while the file is closed (as a network share
        // may): a file takes its place, which fails for every user.
        static int calls, failing;
        static std::string folder;
        calls = 0;
        failing = failAt;
        folder = dir / "Kurse";
        ReOpenHook = [](const std::string&) {
            if (++calls != failing)
                return;
            fs::rename(folder, folder + ".weg");
            WriteFileBytes(folder, Str("kein Ordner"));
        };
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        EXPECT_THROW(file->SaveToFile(name, false), EAbort);
        ReOpenHook = nullptr;

        ASSERT_EQ(ui.Messages.size(), 1u);
        EXPECT_EQ(ui.Messages[0].Kind, TMsgKind::Error);
        EXPECT_EQ(ui.Messages[0].Text,
                  "Es ist ein unerwarteter Fehler mit der Datei\r\n\r\n" + NonBreakingString(name) +
                      "\r\n\r\naufgetreten!\r\n\r\nAlle noch nicht geladenen Einträge können nun "
                      "nicht mehr geladen werden!\r\nSie können die geänderten Daten unter einem "
                      "anderen Namen speichern und später über die Zwischenablage übernehmen!\r\n"
                      "Der Dateiname wurde gelöscht!");
        EXPECT_EQ(file->FileName, "");
        EXPECT_FALSE(file->Stream);
        EXPECT_TRUE(file->Modified);
        EXPECT_EQ(ObjGetText(file->Root, Keys::titl), "neu");
        EXPECT_EQ(Child(Question(*file), Keys::frag)->GetSize(), 0);
        // Undo and redo never make the document look saved. The removed
        // text comes back empty when the file was lost before the save had
        // loaded it, and whole when the save had.
        EXPECT_EQ(file->Undo->Undo(), 1);
        EXPECT_TRUE(file->Modified);
        TTavObj* back = Child(second, Keys::frag);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetSize(), failAt == 1 ? 0 : 300);
        if (failAt == 2) {
            EXPECT_EQ(std::string(back->GetData(), back->GetData() + 300), std::string(300, 'u'));
        }
        EXPECT_EQ(file->Undo->Redo(), 1);
        EXPECT_TRUE(file->Modified);
        // What was on disk: the old file (lost before writing) or the new one.
        TBytes onDisk = ReadFileBytes(dir / "Kurse.weg/Mein Katalog.kat");
        EXPECT_EQ(onDisk == original, failAt == 1);

        // "Speichern unter" writes a complete new file.
        std::string rescue = dir / "Gerettet.kat";
        file->SaveToFile(rescue, false);
        EXPECT_EQ(file->FileName, rescue);
        EXPECT_FALSE(file->Modified);
        auto again = OpenToRead(rescue);
        EXPECT_EQ(ObjGetText(again->Root, Keys::titl), "neu");
        EXPECT_EQ(Child(Question(*again), Keys::frag)->GetSize(), 0);
        EXPECT_EQ(SaveToBytes(*again, true), SaveToBytes(*file, true));
        EXPECT_EQ(ui.Messages.size(), 1u);
    }
}

// The work file is not shared: while another process holds it, the save is
// refused at once and leaves that process's file alone.
TEST(SaveProtocol, WorkFileInUseByAnotherProcess)
{
    TTempDir dir;
    std::string name = dir / "Kurs.kat";
    std::string work = dir / "Kurs.#ka";
    WriteFileBytes(name, CatalogBytes("alt"));
    WriteFileBytes(work, Str("fremd"));

    // Forked before the document is opened, so that the other process does
    // not inherit (and hold) the document's own lock.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Holds the lock until the test writes to `done` or ends.
        close(ready[0]);
        close(done[1]);
        int fd = open(work.c_str(), O_RDWR);
        char c = flock(fd, LOCK_EX) == 0 ? 'x' : '-';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    struct TRelease {
        int Pipe;
        pid_t Child;
        ~TRelease()
        {
            if (Pipe >= 0)
                close(Pipe);
            int status = 0;
            waitpid(Child, &status, 0);
        }
    } release{done[1], pid};
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(c, 'x');
    auto file = Open(name);
    SetTitle(*file, "neu");
    {
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        EXPECT_THROW(file->SaveToFile(name, false), EAbort);
        ASSERT_EQ(ui.Messages.size(), 1u);
        EXPECT_EQ(ui.Messages[0].Text, "Beim Erstellen der Ausgabedatei\r\n\r\n" + work +
                                           "\r\n\r\nist der folgende Fehler aufgetreten:\r\n\r\n"
                                           "Die Datei wird von einem anderen Prozess verwendet.");
    }
    EXPECT_EQ(ReadFileBytes(work), Str("fremd"));
    EXPECT_EQ(ReadFileBytes(name), CatalogBytes("alt"));
    EXPECT_TRUE(file->Modified);
    close(release.Pipe); // the other process ends
    release.Pipe = -1;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    // With the other process gone the save goes through.
    file->SaveToFile(name, false);
    EXPECT_FALSE(FileExists(work));
    EXPECT_EQ(ObjGetText(OpenToRead(name)->Root, Keys::titl), "neu");
}
