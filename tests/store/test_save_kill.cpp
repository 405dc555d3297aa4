// A process killed at random moments of a save loop never leaves the
// document without a complete old or new version.

#include "StoreTestUtil.h"
#include "store/FileSystem.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

TEST(Save, KilledSaveLoopKeepsACompleteFile)
{
    TTempDir dir;
    std::string name = dir / "loop.kat";
    {
        // The document holds 3 areas of 40 questions, each with a 3000-byte mcls child, about 360
        // KB of data per save.
        auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        for (int g = 1; g <= 3; ++g) {
            TTavObj* area = AddChild(file->Root, MAKETYPE_NO('G', g));
            for (int f = 1; f <= 40; ++f) {
                TTavObj* q = AddChild(AddChild(area, MakeKey("T001")), MAKETYPE_NO('F', f));
                AddChild(q, Keys::mcls)
                    ->WriteAt(0, std::string(3000, char('a' + f % 26)).data(), 3000);
            }
        }
        ObjSetText(file->Root, Keys::titl, "Runde 0");
        file->SaveToFile(name, false);
    }
    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round) {
        // The child saves in an endless loop, with a new title each round, until it is killed.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            try {
                auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
                for (int i = 1;; ++i) {
                    ObjSetText(file->Root, Keys::titl, "Runde " + std::to_string(i));
                    file->SaveToFile(name, false);
                }
            } catch (...) {
                // _exit ends the child without running destructors; code 3 marks a failure that
                // the WIFSIGNALED check then rejects.
                _exit(3);
            }
        }
        // A delay of up to 60 ms from a fixed seed lets the kill land at varying points of a save.
        usleep(useconds_t(random() % 60000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended on its own in round " << round;
        // The document opens and reads completely.
        auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
        file->Root->LoadAll();
        // A title from any complete save is accepted, old or new.
        EXPECT_EQ(ObjGetText(file->Root, Keys::titl).rfind("Runde ", 0), 0u);
        EXPECT_EQ(file->Root->CountOfLetter('G'), 3);
        TTavObj* last =
            Child(Child(Child(file->Root, MakeKey("G003")), MakeKey("T001")), MAKETYPE_NO('F', 40));
        ASSERT_NE(last, nullptr) << "round " << round;
        // The data of the last question must be complete, not just the question itself.
        EXPECT_EQ(Child(last, Keys::mcls)->GetSize(), 3000);
        TBytes bytes = ReadFileBytes(name);
        // Saving the opened document again must give the file on disk byte for byte.
        EXPECT_EQ(SaveToBytes(*file), bytes);
    }
}
