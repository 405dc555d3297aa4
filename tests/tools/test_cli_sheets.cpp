// quorvat-cli sheets as a user runs it on a copy of the example collection:
// the sheets it prints (pdftotext), the wrong uses, and the print date that
// only --stamp-date records.

#include "../store/StoreTestUtil.h"
#include "CliTestUtil.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

namespace {

// The numbers that begin lines, in order.
std::vector<int> Numbers(const std::string& text)
{
    // Splits the text at '\n' and at '\f', the page break in pdftotext output. A line counts only
    // when it starts with digits followed by '.' and a whitespace character. For example, "3. Wie
    // viele" yields 3, but "3/4 von 28" yields nothing.
    std::vector<int> numbers;
    for (size_t start = 0; start < text.size();) {
        size_t digits = start;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
            ++digits;
        // The digits + 1 < size test also skips a "7." at the very end of the text, because no
        // whitespace follows it.
        if (digits > start && digits + 1 < text.size() && text[digits] == '.' &&
            std::isspace(static_cast<unsigned char>(text[digits + 1])))
            numbers.push_back(std::stoi(text.substr(start, digits - start)));
        size_t next = text.find_first_of("\n\f", start);
        start = next == std::string::npos ? text.size() : next + 1;
    }
    return numbers;
}

// Both example files are copied side by side into the temporary folder, so every run works on
// copies and the examples stay unchanged.
std::string CopyExamples(const TTempDir& dir)
{
    for (const char* name : {"Beispielarbeiten.arb", "Beispielkatalog.kat"})
        WriteFileBytes(dir / name,
                       ReadFileBytes(std::string(QUORVAT_TEST_DATA "/../../examples/") + name));
    return dir / "Beispielarbeiten.arb";
}

} // namespace

TEST(CliSheets, PrintsTheChosenSheets)
{
    TTempDir dir;
    std::string arb = CopyExamples(dir), pdf = dir / "blatt.pdf";
    // A byte snapshot of the file, compared after all runs to prove that printing without
    // --stamp-date writes nothing.
    TBytes before = ReadFileBytes(arb);
    struct Case {
        const char* Option;
        int Pages;
        bool Question, Answer;
    } cases[] = {
        {"", 2, true, true}, {" --questions", 1, true, false}, {" --answers", 1, false, true}};
    for (const Case& c : cases) {
        TCliRun run = RunCli("sheets " + arb + " A001 --pdf " + pdf + c.Option);
        ASSERT_EQ(run.Code, 0) << run.Output;
        EXPECT_NE(run.Output.find(std::to_string(c.Pages) + " Seiten"), std::string::npos)
            << run.Output;
        std::string text = RunCommand("pdftotext -layout " + pdf + " -").Output;
        EXPECT_EQ(text.find("Wie viele sind das?") != std::string::npos, c.Question) << c.Option;
        EXPECT_EQ(text.find("3/4 von 28 sind 21") != std::string::npos, c.Answer) << c.Option;
        // Each sheet is expected to number six tasks, so two pages give 1 to 6 twice.
        std::vector<int> expected{1, 2, 3, 4, 5, 6};
        if (c.Pages == 2)
            expected.insert(expected.end(), {1, 2, 3, 4, 5, 6});
        EXPECT_EQ(Numbers(text), expected) << c.Option;
    }
    // printing alone changes nothing in the file
    EXPECT_EQ(ReadFileBytes(arb), before);
}

TEST(CliSheets, WrongUses)
{
    TTempDir dir;
    std::string arb = CopyExamples(dir), pdf = dir / "blatt.pdf";
    // The calls lack --pdf, ask for both --questions and --answers, name the template S001 instead
    // of an exam, or give no exam at all; each must end with code 2.
    for (const std::string& args :
         {"sheets " + arb + " A001",
          "sheets " + arb + " A001 --pdf " + pdf + " --questions --answers",
          "sheets " + arb + " S001 --pdf " + pdf, "sheets " + arb + " --pdf " + pdf})
        EXPECT_EQ(RunCli(args).Code, 2) << args;
}

TEST(CliSheets, StampDateRecordsThePrintDate)
{
    TTempDir dir;
    std::string arb = CopyExamples(dir), pdf = dir / "blatt.pdf";
    ASSERT_EQ(RunCli("sheets " + arb + " A002 --pdf " + pdf + " --stamp-date").Code, 0);
    std::string dump = RunCli("dump " + arb).Output;
    // dump indents two spaces per level, so "  A002 " finds the exam's own line. The part runs up
    // to A003; if A003 were missing, next would be npos and substr would take the rest of the
    // text.
    size_t exam = dump.find("  A002 ");
    size_t next = dump.find("  A003 ");
    ASSERT_NE(exam, std::string::npos);
    std::string part = dump.substr(exam, next - exam);
    EXPECT_NE(part.find("ddat"), std::string::npos) << part;
    // No "ddat" before A002 shows that only the printed exam received a date, not A001.
    EXPECT_EQ(dump.substr(0, exam).find("ddat"), std::string::npos);
}
