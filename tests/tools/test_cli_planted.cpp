// quorvat-cli run by a user in a folder that a group shares, after another
// member planted links at the names of the files a save or an export
// writes first: the user's own files elsewhere stay untouched. The users
// are throwaway numeric ids (setpriv); the test needs root to become them.

#include "../store/StoreTestUtil.h"
#include "CliTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr gid_t Group = 47120;
constexpr uid_t Victim = 47121;
constexpr uid_t Attacker = 47122;

std::string As(uid_t uid, const std::string& home)
{
    return "HOME=" + home + " setpriv --reuid=" + std::to_string(uid) +
           " --regid=" + std::to_string(Group) + " --groups=" + std::to_string(Group) + " ";
}

struct stat LStat(const std::string& name)
{
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0)
        st.st_mode = 0;
    return st;
}

} // namespace

TEST(CliPlanted, SaveAndExportNeverWriteThroughAPlantedLink)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    if (RunCommand("setpriv --version 2>&1").Code != 0)
        GTEST_SKIP() << "setpriv (util-linux) is missing";
    TTempDir dir;
    chmod(dir.Path().c_str(), 0755);
    std::string home = dir / "home";
    std::string profile = dir / "home/.bashrc";
    std::string shared = dir / "gruppe";
    std::string catalog = dir / "gruppe/Mathe.kat";
    fs::create_directory(home);
    chown(home.c_str(), Victim, Victim);
    TBytes profileBytes = Str("export PATH=/usr/bin\n");
    WriteFileBytes(profile, profileBytes);
    chown(profile.c_str(), Victim, Victim);
    chmod(profile.c_str(), 0644);
    fs::create_directory(shared);
    chown(shared.c_str(), 0, Group);
    chmod(shared.c_str(), 02775);
    fs::copy_file(std::string(QUORVAT_TEST_DATA) + "/../../examples/Beispielkatalog.kat", catalog);
    chown(catalog.c_str(), Victim, Group);
    chmod(catalog.c_str(), 0664);

    struct Case {
        const char* what;
        std::string planted;   // a link to the profile, made by the attacker
        std::string arguments; // run by the victim
        std::string written;   // the file the command writes
    } cases[] = {
        {"save", shared + "/Mathe.#ka", "search " + catalog + " Bruch --mark", catalog},
        {"export", shared + "/Export.xml.~tmp",
         "export " + catalog + " --format moodle --out " + shared + "/Export.xml",
         shared + "/Export.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCliRun plant =
            RunCommand(As(Attacker, dir.Path()) + "ln -s " + profile + " " + c.planted + " 2>&1");
        ASSERT_EQ(plant.Code, 0) << plant.Output;
        TCliRun run = RunCommand(As(Victim, home) + QUORVAT_CLI + " " + c.arguments + " 2>&1");
        EXPECT_EQ(run.Code, 0) << run.Output;

        struct stat st = LStat(profile);
        EXPECT_EQ(ReadFileBytes(profile), profileBytes);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(st.st_uid, Victim);
        struct stat written = LStat(c.written);
        EXPECT_TRUE(S_ISREG(written.st_mode));
        EXPECT_EQ(written.st_uid, Victim);
        EXPECT_TRUE(S_ISLNK(LStat(c.planted).st_mode));
    }
}
