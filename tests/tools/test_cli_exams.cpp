// quorvat-cli draw and entries as a user runs them, and the sample exam
// collection.

#include "../store/ExamTestUtil.h"
#include "store/TavOpen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace {

struct TRun {
    int Code;
    std::string Output;
};

// Runs the tool through the shell with stderr merged into stdout. The code is -1 when the process
// did not exit normally.
TRun RunCli(const std::string& arguments)
{
    std::string command = std::string(QUORVAT_CLI) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A collection with one template of four slots over a small catalog.
std::string WriteCollection(const TTempDir& dir)
{
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    WriteCatalogFile(dir / "K.kat", 2, 3, 4);
    TExamFixture f(dir.Path());
    f.AddCatalog(dir / "K.kat");
    TTavObj* templ = f.AddTemplate();
    for (int area : {1, 1, 2, 0})
        f.AddEntry(templ, Sel(1, area));
    f.File->SaveToFile(dir / "Sammlung.arb", false);
    return dir / "Sammlung.arb";
}

// Counts occurrences, not lines. The search resumes one byte after each hit, so overlapping hits
// count: "aa" occurs twice in "aaa".
int CountLines(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// The same seed must give byte-identical files, and the new exam A001 gets one question per slot,
// four in all.
TEST(CliExams, DrawWithASeedIsReproducible)
{
    TTempDir dir;
    std::string name = WriteCollection(dir);
    for (const char* out : {"a.arb", "b.arb"}) {
        TRun run = RunCli("draw " + name + " S001 --seed 42 --out " + (dir / out));
        ASSERT_EQ(run.Code, 0) << run.Output;
        EXPECT_NE(run.Output.find("A001: 4 Aufgaben gezogen"), std::string::npos) << run.Output;
    }
    TBytes a = ReadFileBytes(dir / "a.arb");
    EXPECT_EQ(a, ReadFileBytes(dir / "b.arb"));
    // A different seed is only required to succeed.
    TRun other = RunCli("draw " + name + " S001 --seed 43 --out " + (dir / "c.arb"));
    ASSERT_EQ(other.Code, 0);
    // The exam resolves every entry to a question.
    TRun entries = RunCli("entries " + (dir / "a.arb") + " A001");
    ASSERT_EQ(entries.Code, 0) << entries.Output;
    EXPECT_EQ(CountLines(entries.Output, "* Typen"), 4) << entries.Output;
    // Redrawing the exam in place keeps its slots.
    TRun redraw = RunCli("draw " + (dir / "a.arb") + " A001 --seed 1");
    ASSERT_EQ(redraw.Code, 0) << redraw.Output;
    EXPECT_NE(ReadFileBytes(dir / "a.arb"), a);
    EXPECT_EQ(CountLines(RunCli("entries " + (dir / "a.arb") + " A001").Output, "* Typen"), 4);
}

// Unknown or missing ids, and entries on a catalog instead of a collection, are usage errors with
// exit code 2.
TEST(CliExams, Errors)
{
    TTempDir dir;
    std::string name = WriteCollection(dir);
    EXPECT_EQ(RunCli("draw " + name + " X001").Code, 2);
    EXPECT_EQ(RunCli("draw " + name + " A009").Code, 2);
    EXPECT_EQ(RunCli("entries " + (dir / "K.kat") + " A001").Code, 2);
    EXPECT_EQ(RunCli("draw " + name).Code, 2);
    // A slot without candidates: the German message, exit code 1, no change.
    {
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        auto file = OpenTavDocument(name);
        TTavObj* templ = file->Root->FirstOfLetter('S');
        // Types set to 0 leaves the selection without usable questions. As the template already
        // has four slots, the added a9 is the fifth, and the message names Auswahl 5.
        TExamSelection none = Sel(1, 2);
        none.Types = 0;
        WriteExamSelection(AddChild(templ, MAKETYPE_NO('a', 9)), none);
        file->SaveToFile(name, false);
    }
    // The bytes before the failed draw must match afterwards, so a refused draw writes nothing.
    TBytes before = ReadFileBytes(name);
    TRun run = RunCli("draw " + name + " S001 --seed 3");
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Output.find("Die Anzahl der verwendbaren Fragen für die Auswahl 5 ist 0!"),
              std::string::npos)
        << run.Output;
    EXPECT_EQ(ReadFileBytes(name), before);
}

// The shipped collection must open without any message, link Beispielkatalog.kat as catalog 1, and
// hold two templates and three exams.
TEST(CliExams, SampleCollectionResolvesEveryEntry)
{
    std::string name = std::string(QUORVAT_TEST_DATA) + "/../../examples/Beispielarbeiten.arb";
    {
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        auto file = OpenTavDocument(name, TOpenMode::ReadOnly);
        auto& exam = static_cast<TTavExam&>(*file);
        EXPECT_EQ(ObjGetText(file->Root, MAKETYPE_NO('k', 1)), "Beispielkatalog.kat");
        ASSERT_NE(exam.GetCatalog(1), nullptr);
        EXPECT_EQ(file->Root->CountOfLetter('S'), 2);
        EXPECT_EQ(file->Root->CountOfLetter('A'), 3);
        EXPECT_TRUE(ui.Messages.empty());
    }
    int total = 0;
    for (const char* exam : {"A001", "A002", "A003"}) {
        TRun run = RunCli("entries " + name + " " + exam);
        ASSERT_EQ(run.Code, 0) << run.Output;
        EXPECT_EQ(run.Output.find("gelöscht"), std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find("<frei>"), std::string::npos) << run.Output;
        // Counts newlines across the three entries outputs, which must total 16, with no deleted
        // or free entries among them.
        total += CountLines(run.Output, "\n");
    }
    EXPECT_EQ(total, 16);
}
