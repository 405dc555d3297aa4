// Saving in a folder that a group shares: whatever another member plants at
// the names of the work files (a link to the saver's own files, a file of
// his own, a FIFO, a second name of the saver's file) is never written
// through, reused or handed on. The users are throwaway numeric ids; the
// tests need root to become them.

#include "StoreTestUtil.h"
#include "store/FileSystem.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr gid_t Group = 47110;
constexpr uid_t Victim = 47111;
constexpr uid_t Attacker = 47112;

// Runs `body` in a child process as the user `uid` in the shared group; its
// result, 90 when the ids cannot be taken, 91 after an exception, -1 when
// the child was killed.
int RunAs(uid_t uid, const std::function<int()>& body)
{
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int code = 90;
        gid_t groups[] = {Group};
        if (setgroups(1, groups) == 0 && setgid(Group) == 0 && setuid(uid) == 0) {
            try {
                code = body();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                code = 91;
            }
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TBytes CatalogBytes(const std::string& title)
{
    return Record("KATL", Cat({Record("titl", Str(title)),
                               Record("G001", Record("T001", Record("F001", Record("titl",
                                                                               Str("Frage"))))),
                               Record("kmnt", Str(std::string(300, 'k')))}));
}

struct stat LStat(const std::string& name)
{
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0)
        st.st_mode = 0;
    return st;
}

std::set<std::string> FolderNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// A group folder with the victim's catalog, and the victim's home with a
// file that must never change.
struct TGroupFolder {
    TTempDir Dir;
    std::string Home = Dir / "home";
    std::string Profile = Dir / "home/.bashrc";
    std::string Shared = Dir / "gruppe";
    std::string Catalog = Dir / "gruppe/Mathe.kat";
    TBytes ProfileBytes = Str("export PATH=/usr/bin\n");

    TGroupFolder()
    {
        chmod(Dir.Path().c_str(), 0755);
        fs::create_directory(Home);
        chown(Home.c_str(), Victim, Victim);
        WriteFileBytes(Profile, ProfileBytes);
        chown(Profile.c_str(), Victim, Victim);
        chmod(Profile.c_str(), 0644);
        fs::create_directory(Shared);
        chown(Shared.c_str(), 0, Group);
        chmod(Shared.c_str(), 02775);
        WriteFileBytes(Catalog, CatalogBytes("alt"));
        chown(Catalog.c_str(), Victim, Group);
        chmod(Catalog.c_str(), 0664);
    }
};

} // namespace

// The victim saves the catalog after the attacker planted something at the
// name of the "#" work file or the "~" backup. The victim's profile stays
// as it was, the catalog is the victim's regular file with the new content,
// and the planted thing is left alone (a link at the backup name is
// replaced by the backup, not written through).
TEST(SavePlanted, NothingAtTheWorkFileNamesIsFollowedOrReused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    struct Case {
        const char* what;
        const char* name;                // in the group folder
        std::function<int(const TGroupFolder&, const std::string&)> plant; // as the attacker
        bool asRoot = false;             // planted by root (a system without link protection)
    } cases[] = {
        {"link to the profile", "Mathe.#ka",
         [](const TGroupFolder& g, const std::string& at) {
             return symlink(g.Profile.c_str(), at.c_str());
         }},
        {"link to a new file in the home", "Mathe.#ka",
         [](const TGroupFolder& g, const std::string& at) {
             return symlink((g.Home + "/neu").c_str(), at.c_str());
         }},
        {"link at the backup name", "Mathe.~ka",
         [](const TGroupFolder& g, const std::string& at) {
             return symlink(g.Profile.c_str(), at.c_str());
         }},
        {"the attacker's own file", "Mathe.#ka",
         [](const TGroupFolder&, const std::string& at) {
             WriteFileBytes(at, Str("fremd"));
             return chmod(at.c_str(), 0666);
         }},
        {"a FIFO", "Mathe.#ka",
         [](const TGroupFolder&, const std::string& at) { return mkfifo(at.c_str(), 0666); }},
        {"a second name of the profile", "Mathe.#ka",
         [](const TGroupFolder& g, const std::string& at) {
             return link(g.Profile.c_str(), at.c_str());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TGroupFolder g;
        std::string planted = g.Shared + "/" + c.name;
        auto plant = [&] { return c.plant(g, planted) == 0 ? 0 : 1; };
        ASSERT_EQ(c.asRoot ? plant() : RunAs(Attacker, plant), 0);
        struct stat plantedBefore = LStat(planted);
        bool backupCase = std::string(c.name) == "Mathe.~ka";

        int saved = RunAs(Victim, [&] {
            TScriptedInteraction ui;
            ui.EchoToStderr = true;
            TUserInteractionScope scope(&ui);
            auto file = OpenTavDocument(g.Catalog, TOpenMode::ReadWrite);
            {
                auto t = file->BeginTransaction();
                ObjSetText(file->Root, Keys::titl, "neu");
                t->Commit("Titel ändern");
            }
            try {
                file->SaveToFile(g.Catalog, false);
            } catch (const EAbort&) {
                return 2;
            }
            return 0;
        });
        EXPECT_EQ(saved, 0);

        struct stat profile = LStat(g.Profile);
        EXPECT_EQ(ReadFileBytes(g.Profile), g.ProfileBytes);
        EXPECT_EQ(profile.st_mode & 07777, 0644u);
        EXPECT_EQ(profile.st_uid, Victim);
        EXPECT_EQ(profile.st_gid, Victim);
        EXPECT_FALSE(fs::exists(fs::symlink_status(g.Home + "/neu")));

        struct stat catalog = LStat(g.Catalog);
        ASSERT_TRUE(S_ISREG(catalog.st_mode));
        EXPECT_NE(catalog.st_ino, profile.st_ino);
        EXPECT_EQ(catalog.st_uid, Victim);
        EXPECT_EQ(catalog.st_gid, Group);
        EXPECT_EQ(catalog.st_mode & 07777, 0664u);
        EXPECT_EQ(ObjGetText(OpenTavDocument(g.Catalog, TOpenMode::ReadOnly)->Root, Keys::titl),
                  "neu");

        std::set<std::string> expected = {"Mathe.kat", "Mathe.~ka", c.name};
        EXPECT_EQ(FolderNames(g.Shared), expected);
        if (backupCase) {
            EXPECT_TRUE(S_ISREG(LStat(planted).st_mode));
            EXPECT_EQ(ReadFileBytes(planted), CatalogBytes("alt"));
        } else {
            struct stat plantedAfter = LStat(planted);
            EXPECT_EQ(plantedAfter.st_ino, plantedBefore.st_ino);
            EXPECT_EQ(plantedAfter.st_mode, plantedBefore.st_mode);
            EXPECT_EQ(plantedAfter.st_uid, plantedBefore.st_uid);
            if (S_ISREG(plantedAfter.st_mode) && plantedAfter.st_uid == Attacker) {
                EXPECT_EQ(ReadFileBytes(planted), Str("fremd"));
            }
            EXPECT_EQ(ReadFileBytes(g.Shared + "/Mathe.~ka"), CatalogBytes("alt"));
        }
    }
}

// A work file that another user's save holds is not taken over: the second
// save is refused with the message of the save protocol and changes
// nothing; the first one's file stays as it is.
TEST(SavePlanted, AnotherUsersSaveInProgressIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    TGroupFolder g;
    std::string work = g.Shared + "/Mathe.#ka";
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    std::fflush(nullptr);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // A colleague's save: the work file made and held.
        close(ready[0]);
        close(done[1]);
        gid_t groups[] = {Group};
        char c = '-';
        if (setgroups(1, groups) == 0 && setgid(Group) == 0 && setuid(Attacker) == 0) {
            std::string name = work;
            if (CreateWorkFile(name, g.Catalog) >= 0 && name == work)
                c = 'x'; // the descriptor stays open until the child ends
        }
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(c, 'x');
    struct stat before = LStat(work);

    std::string message;
    int saved = RunAs(Victim, [&] {
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        auto file = OpenTavDocument(g.Catalog, TOpenMode::ReadWrite);
        ObjSetText(file->Root, Keys::titl, "neu");
        try {
            file->SaveToFile(g.Catalog, false);
        } catch (const EAbort&) {
            bool expected =
                ui.Messages.size() == 1 &&
                ui.Messages[0].Text.find("Beim Erstellen der Ausgabedatei") == 0 &&
                ui.Messages[0].Text.find("Die Datei wird von einem anderen Prozess verwendet.") !=
                    std::string::npos;
            return expected ? 2 : 3;
        }
        return 0;
    });
    close(done[1]);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(saved, 2);
    struct stat after = LStat(work);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, Attacker);
    EXPECT_EQ(ReadFileBytes(g.Catalog), CatalogBytes("alt"));
}
