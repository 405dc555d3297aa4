// quorvat-cli with a document or a referenced catalog that is no regular
// file (a FIFO, a folder, a device): every command ends at once with the
// message for a file that cannot be opened, instead of waiting forever.
// The commands run under `timeout`, so that a regression fails instead of
// hanging the test run.

#include "../store/ExamTestUtil.h"
#include "CliTestUtil.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// A command that does not end within the time (generous: a sanitizer build on
// a busy machine starts slowly) is stopped and reported as code 124.
TCliRun RunCliOrStop(const std::string& arguments)
{
    return RunCommand("timeout 300 " + std::string(QUORVAT_CLI) + " " + arguments + " 2>&1");
}

} // namespace

TEST(CliSpecialFiles, NoCommandWaitsForAFileThatIsNoRegularFile)
{
    TTempDir dir;
    std::string collection = dir / "Sammlung.arb";
    {
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        WriteCatalogFile(dir / "K.kat", 2, 2, 3);
        TExamFixture f(dir.Path());
        f.AddCatalog(dir / "K.kat");
        TTavObj* templ = f.AddTemplate();
        f.AddEntry(templ, Sel(1, 1));
        TTavObj* exam = f.AddExam();
        f.AddEntry(exam, Sel(1, 1, 1, 1));
        f.File->SaveToFile(collection, false);
    }
    // The catalog that the collection refers to becomes a FIFO that no one
    // ever writes to.
    std::filesystem::remove(dir / "K.kat");
    ASSERT_EQ(mkfifo((dir / "K.kat").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir / "Rohr.kat").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "Ordner.kat");

    const std::string notRegular =
        "ist der folgende Fehler aufgetreten:\r\n\r\nDie Datei ist keine gewöhnliche Datei";
    struct Case {
        std::string arguments;
        std::string named; // the file the message names
        std::string reason;
    } cases[] = {
        {"entries " + collection + " A001", dir / "K.kat", notRegular},
        {"draw " + collection + " S001 --seed 1", dir / "K.kat", notRegular},
        {"dump " + (dir / "Rohr.kat"), dir / "Rohr.kat", notRegular},
        {"search " + (dir / "Rohr.kat") + " Bruch", dir / "Rohr.kat", notRegular},
        {"dump /dev/zero", "/dev/zero", notRegular},
        {"dump " + (dir / "Ordner.kat"), dir / "Ordner.kat",
         "ist der folgende Fehler aufgetreten:\r\n\r\nDer Name bezeichnet einen Ordner."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        TCliRun run = RunCliOrStop(c.arguments);
        ASSERT_NE(run.Code, 124) << "the command waited for the file";
        EXPECT_NE(run.Code, 0) << run.Output;
        EXPECT_NE(run.Output.find("Beim Öffnen der Datei\r\n\r\n" + NonBreakingString(c.named)),
                  std::string::npos)
            << run.Output;
        EXPECT_NE(run.Output.find(c.reason), std::string::npos) << run.Output;
    }
}
