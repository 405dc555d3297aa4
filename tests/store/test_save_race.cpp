// Two processes saving the same catalog at once: while the first one moves
// its new file into place (held there by a test hook, as a slow file system
// would), a second one tries to save over the same name. No process may
// report a save whose content is not on disk afterwards.

#include "StoreTestUtil.h"
#include "store/FileSystem.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TBytes CatalogBytes(const std::string& title)
{
    return Record("KATL",
                  Cat({Record("titl", Str(title)),
                       Record("G001", Record("T001", Record("F001", Cat({
                                                                        Record("titl", Str("F")),
                                                                        Record("frag", Str(std::string(4000, 'f'))),
                                                                    }))))}));
}

void SetTitle(TTavFile& file, const std::string& title)
{
    auto t = file.BeginTransaction();
    ObjSetText(file.Root, Keys::titl, title);
    t->Commit("Titel ändern");
}

// The pipes between the two savers.
int AtRename[2], Go[2];
pid_t First = -1;
int FirstStatus = -1;

// Lets the first saver go on and waits for its end (once).
void ReleaseFirst()
{
    if (First < 0)
        return;
    (void)!write(Go[1], "g", 1);
    waitpid(First, &FirstStatus, 0);
    First = -1;
}

} // namespace

TEST(SaveRace, SecondSaverNeverUndoesTheFirstOnesSave)
{
    enum TSecond { OpensTheSameFile, SavesAnotherDocumentUnderItsName };
    for (TSecond second : {OpensTheSameFile, SavesAnotherDocumentUnderItsName}) {
        SCOPED_TRACE(second);
        TTempDir dir;
        std::string name = dir / "Kurs.kat";
        WriteFileBytes(name, CatalogBytes("alt"));
        ASSERT_EQ(pipe(AtRename), 0);
        ASSERT_EQ(pipe(Go), 0);
        std::fflush(nullptr);
        First = fork();
        ASSERT_GE(First, 0);
        if (First == 0) {
            // The first saver: an import that is about to move its file into place.
            close(AtRename[0]);
            close(Go[1]);
            ReplaceHook = [](const std::string&) {
                char c = 'r';
                (void)!write(AtRename[1], &c, 1);
                (void)!read(Go[0], &c, 1);
            };
            int code = 3;
            try {
                TScriptedInteraction ui;
                TUserInteractionScope scope(&ui);
                auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
                SetTitle(*file, "erster");
                file->SaveToFile(name, false);
                code = 0;
            } catch (const EAbort&) {
                code = 2;
            } catch (...) {
            }
            _exit(code);
        }
        close(AtRename[1]);
        close(Go[0]);
        char c = 0;
        ASSERT_EQ(read(AtRename[0], &c, 1), 1) << "the first saver did not reach the rename";
        close(AtRename[0]);

        // The second saver lets the first one finish as soon as it writes.
        TScriptedInteraction ui;
        bool secondSaved = false;
        {
            TUserInteractionScope scope(&ui);
            SaveWriteHook = [](int64_t) {
                ReleaseFirst();
                return true;
            };
            try {
                std::unique_ptr<TTavFile> file;
                if (second == OpensTheSameFile) {
                    file = OpenTavDocument(name, TOpenMode::ReadWrite);
                } else {
                    file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
                    AddChild(file->Root, MakeKey("G001"));
                }
                SetTitle(*file, "zweiter");
                file->SaveToFile(name, false);
                secondSaved = true;
            } catch (const EAbort&) {
            }
            SaveWriteHook = nullptr;
        }
        ReleaseFirst();
        close(Go[1]);
        ASSERT_TRUE(WIFEXITED(FirstStatus));
        bool firstSaved = WEXITSTATUS(FirstStatus) == 0;

        // The second one is refused with a message and changes nothing.
        EXPECT_TRUE(firstSaved);
        EXPECT_FALSE(secondSaved);
        EXPECT_EQ(ui.Messages.size(), 1u);
        auto file = OpenTavDocument(name, TOpenMode::ReadOnly);
        file->Root->LoadAll();
        std::string title = ObjGetText(file->Root, Keys::titl);
        if (firstSaved && !secondSaved) {
            EXPECT_EQ(title, "erster");
        }
        if (secondSaved) {
            EXPECT_EQ(title, "zweiter");
        }
        EXPECT_FALSE(FileExists(dir / "Kurs.#ka"));
    }
}
