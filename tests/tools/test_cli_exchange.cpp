// quorvat-cli export and import as a user runs them: the reports, the
// usage errors, and damaged input that leaves the catalog untouched.

#include "../store/StoreTestUtil.h"
#include "CliTestUtil.h"
#include "store/CatalogNodes.h"
#include "store/TavOpen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

const std::string Examples = std::string(QUORVAT_TEST_DATA) + "/../../examples";

// Counts questions in the subtree by recursing into each catalog container child. Any child that
// is neither a question nor a container adds nothing, so the result is 0 for a subtree without
// questions.
int CountQuestions(TTavObj* node)
{
    int count = 0;
    for (TTavObj* child = node->FirstChild(); child; child = child->Next)
        count += IsQuestion(child) ? 1 : IsCatalogContainer(child) ? CountQuestions(child) : 0;
    return count;
}

// The questions of a catalog file, or of its area `area` ("G001").
int CountQuestions(const std::string& name, const char (&area)[5] = "KATL")
{
    // The scripted interaction stays installed while the file is open, so the read-only open runs
    // inside this scope.
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    auto file = OpenTavDocument(name, TOpenMode::ReadOnly);
    // "KATL" stands for the whole file, so it counts from the root; any other key is looked up as
    // a direct child of the root. A missing area gives -1, which keeps "no such area" apart from
    // an empty one.
    TTavObj* node = MakeKey(area) == Keys::KATL ? file->Root : Child(file->Root, MakeKey(area));
    return node ? CountQuestions(node) : -1;
}

// The number of the line "N Aufgabe(n) exportiert/importiert."
int ReportedCount(const std::string& output)
{
    // The step jumps to the character after the next newline. When there is no further newline,
    // find returns npos and npos + 1 wraps to 0, so the break below must end the loop before that
    // step runs.
    for (size_t at = 0; at < output.size(); at = output.find('\n', at) + 1) {
        int count = -1;
        char verb[16] = {};
        // The first pattern reads the plural "Aufgaben". With the singular, %*[n] finds no 'n' and
        // sscanf returns 1, so the second pattern reads that line. The verb is read at most 15
        // lowercase letters long but is not compared with anything.
        if (std::sscanf(output.c_str() + at, "%d Aufgabe%*[n] %15[a-z]", &count, verb) == 2 ||
            std::sscanf(output.c_str() + at, "%d Aufgabe %15[a-z]", &count, verb) == 2)
            return count;
        if (output.find('\n', at) == std::string::npos)
            break;
    }
    // No line starting with a count and "Aufgabe" gives -1. The tests use that to check that no
    // count was reported.
    return -1;
}

// Holds only the names, not the paths, so sets taken before and after a run compare directly.
std::set<std::string> FolderNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string CopyExample(const TTempDir& dir, const std::string& name)
{
    // copy_file with default options fails if the target already exists, so each name is copied
    // once per temporary folder.
    std::filesystem::copy_file(Examples + "/" + name, dir / name);
    return dir / name;
}

// Each malformed command line must exit with 2 and name the offending part in its message.
TEST(CliExchange, UsageErrors)
{
    TTempDir dir;
    std::string catalog = CopyExample(dir, "Beispielkatalog.kat");
    std::string exams = CopyExample(dir, "Beispielarbeiten.arb");
    struct {
        std::string Arguments;
        const char* Message;
    } cases[] = {
        {"export " + catalog + " --out " + (dir / "a.xml"), "--format"},
        {"export " + catalog + " --format docx --out " + (dir / "a.xml"), "docx"},
        {"export " + catalog + " --format moodle", "--out"},
        {"export " + catalog + " G001/titl --format moodle --out " + (dir / "a.xml"), "Fachgebiet"},
        {"export " + exams + " --format qti --out " + (dir / "a.zip"), "Arbeit"},
        {"export " + exams + " S001 --format qti --out " + (dir / "a.zip"), "S001"},
        {"import " + catalog, "import"},
        {"import " + catalog + " a.xml --format docx", "docx"},
        {"import " + catalog + " a.xml --into G001/T001/F001", "--into"},
    };
    // RunCli leaves stderr where it is here, so the expected word may come from either stream.
    for (const auto& c : cases) {
        TCliRun run = RunCli(c.Arguments);
        EXPECT_EQ(run.Code, 2) << c.Arguments << "\n" << run.Output;
        EXPECT_NE(run.Output.find(c.Message), std::string::npos) << run.Output;
    }
    // Only the two copies remain: no usage error wrote an output file or a backup.
    EXPECT_EQ(FolderNames(dir.Path()),
              (std::set<std::string>{"Beispielkatalog.kat", "Beispielarbeiten.arb"}));
}

TEST(CliExchange, ExportReportsOnStdoutAndImportSavesInPlace)
{
    TTempDir dir;
    std::string catalog = CopyExample(dir, "Beispielkatalog.kat");
    int all = CountQuestions(catalog);
    int area = CountQuestions(catalog, "G001");
    // The area must be a nonempty proper part of the catalog, or the sums checked below could not
    // tell a whole-catalog import from an area import.
    ASSERT_GT(area, 0);
    ASSERT_LT(area, all);

    // The whole catalog, and one area; only the report goes to stdout.
    TCliRun whole =
        RunCli("export " + catalog + " --format moodle --out " + (dir / "k.xml"), "2>/dev/null");
    // stderr went to /dev/null, so the report is the only output being checked.
    ASSERT_EQ(whole.Code, 0) << whole.Output;
    EXPECT_EQ(ReportedCount(whole.Output), all) << whole.Output;
    EXPECT_NE(whole.Output.find("exportiert."), std::string::npos) << whole.Output;
    TCliRun part = RunCli("export " + catalog + " G001 --format gift --out " + (dir / "g.txt"));
    ASSERT_EQ(part.Code, 0) << part.Output;
    EXPECT_EQ(ReportedCount(part.Output), area) << part.Output;

    // Into the first area: the catalog saved in place with its backup.
    TBytes original = ReadFileBytes(catalog);
    std::set<std::string> before = FolderNames(dir.Path());
    // Without --format, the import has to detect GIFT from the file's contents.
    TCliRun import = RunCli("import " + catalog + " " + (dir / "g.txt") + " --into G001");
    ASSERT_EQ(import.Code, 0) << import.Output;
    EXPECT_EQ(ReportedCount(import.Output), area) << import.Output;
    EXPECT_NE(import.Output.find("importiert."), std::string::npos) << import.Output;
    // The area's questions are added, not merged. For example, with all = 10 and area = 4, the
    // catalog then holds 14 questions and G001 holds 8.
    EXPECT_EQ(CountQuestions(catalog), all + area);
    EXPECT_EQ(CountQuestions(catalog, "G001"), 2 * area);
    std::set<std::string> after = FolderNames(dir.Path());
    // Exactly one new file may appear, and its bytes must equal the catalog before the import.
    ASSERT_EQ(after.size(), before.size() + 1) << "no backup beside the catalog";
    for (const std::string& name : after) {
        if (!before.count(name)) {
            EXPECT_EQ(ReadFileBytes(dir / name), original) << name << " is not the backup";
        }
    }

    // The format named instead of detected.
    TCliRun named = RunCli("import " + catalog + " " + (dir / "k.xml") + " --format moodle");
    ASSERT_EQ(named.Code, 0) << named.Output;
    EXPECT_EQ(CountQuestions(catalog), 2 * all + area);
}

TEST(CliExchange, ExportOfAnExam)
{
    TTempDir dir;
    // The catalog is copied beside the exam file, although only the exam file is named on the
    // command line.
    CopyExample(dir, "Beispielkatalog.kat");
    std::string exams = CopyExample(dir, "Beispielarbeiten.arb");
    TCliRun run = RunCli("export " + exams + " A001 --format qti --out " + (dir / "a.zip"));
    ASSERT_EQ(run.Code, 0) << run.Output;
    EXPECT_GT(ReportedCount(run.Output), 0) << run.Output;
    TBytes zip = ReadFileBytes(dir / "a.zip");
    ASSERT_GE(zip.size(), 4u);
    // Every ZIP archive starts with the local file header signature "PK\3\4". The assertion above
    // makes sure the four-byte slice exists.
    EXPECT_EQ(std::string(zip.begin(), zip.begin() + 4), std::string("PK\x03\x04", 4));
}

// Damaged or foreign input: a German message on stderr, exit code 1, and
// the catalog's bytes as they were, without a backup.
TEST(CliExchange, DamagedInputChangesNothing)
{
    TTempDir dir;
    std::string catalog = CopyExample(dir, "Beispielkatalog.kat");
    // A real Moodle export is the starting point for the truncated cases.
    ASSERT_EQ(RunCli("export " + catalog + " --format moodle --out " + (dir / "k.xml")).Code, 0);
    TBytes xml = ReadFileBytes(dir / "k.xml");
    struct {
        const char* Name;
        TBytes Data;
        const char* Format; // --format, or "" to detect
    } cases[] = {
        {"abgeschnitten.xml", TBytes(xml.begin(), xml.begin() + long(xml.size() / 2)), ""},
        {"abgeschnitten2.xml", TBytes(xml.begin(), xml.begin() + long(xml.size() / 2)), "moodle"},
        {"kaputt.zip", Str(std::string("PK\x03\x04", 4) + "kein Zip-Archiv"), ""},
        {"kaputt2.zip", Str("kein Zip-Archiv"), "qti"},
        {"fremd.txt", Str("Ein Brief an die Eltern.\nMit freundlichen Grüßen\n"), ""},
        {"fremd.html", Str("<html><body><p>Hallo</p></body></html>"), ""},
        {"leer.txt", TBytes(), "gift"},
    };
    TBytes original = ReadFileBytes(catalog);
    for (const auto& c : cases) {
        WriteFileBytes(dir / c.Name, c.Data);
        // Taken after the case file is written, so only files the import creates would show as a
        // difference.
        std::set<std::string> before = FolderNames(dir.Path());
        // An empty Format string leaves out --format, so the import has to detect the format
        // itself.
        std::string format = *c.Format ? std::string(" --format ") + c.Format : "";
        TCliRun run =
            RunCli("import " + catalog + " " + (dir / c.Name) + format, "2>&1 >/dev/null");
        EXPECT_EQ(run.Code, 1) << c.Name << "\n" << run.Output;
        EXPECT_FALSE(run.Output.empty()) << c.Name << ": no message on stderr";
        // Damaged input must get a user-facing message, not the internal-error text.
        EXPECT_EQ(run.Output.find("Interner Fehler"), std::string::npos) << run.Output;
        EXPECT_EQ(ReadFileBytes(catalog), original) << c.Name;
        EXPECT_EQ(FolderNames(dir.Path()), before) << c.Name;
    }
    // A source file that does not exist is also a failure with code 1, and the message names that
    // file.
    TCliRun missing = RunCli("import " + catalog + " " + (dir / "fehlt.xml"));
    EXPECT_EQ(missing.Code, 1) << missing.Output;
    EXPECT_NE(missing.Output.find("fehlt.xml"), std::string::npos) << missing.Output;
    EXPECT_EQ(ReadFileBytes(catalog), original);
    // A folder that does not exist: nothing written, the message names the file.
    TCliRun unwritable =
        RunCli("export " + catalog + " --format moodle --out " + (dir / "nicht/da.xml"));
    // The output folder does not exist, so the export has nowhere to write; the message must name
    // the target file.
    EXPECT_EQ(unwritable.Code, 1) << unwritable.Output;
    EXPECT_NE(unwritable.Output.find("da.xml"), std::string::npos) << unwritable.Output;
}

// The sample Moodle XML file is what the export writes from the sample
// catalog today, and it imports as it stands.
TEST(CliExchange, SampleMoodleXmlIsCurrent)
{
    TTempDir dir;
    std::string catalog = CopyExample(dir, "Beispielkatalog.kat");
    TCliRun run = RunCli("export " + catalog + " --format moodle --out " + (dir / "k.xml"));
    ASSERT_EQ(run.Code, 0) << run.Output;
    // The comparison is byte for byte, so any change to the Moodle writer makes this sample fail
    // until it is written again.
    EXPECT_EQ(ReadFileBytes(dir / "k.xml"), ReadFileBytes(Examples + "/Beispielkatalog-moodle.xml"))
        << "write examples/Beispielkatalog-moodle.xml again (see README.md)";
    int all = CountQuestions(catalog);
    // No --format is given, so the sample must be detected as Moodle XML. Its import doubles the
    // question count.
    TCliRun import = RunCli("import " + catalog + " " + Examples + "/Beispielkatalog-moodle.xml");
    ASSERT_EQ(import.Code, 0) << import.Output;
    EXPECT_EQ(ReportedCount(import.Output), all);
    EXPECT_EQ(CountQuestions(catalog), 2 * all);
}

} // namespace

// More questions than one topic can hold: the import says so, exits with an
// error and leaves the catalog as it was; none is lost or merged.
TEST(CliExchange, ImportBeyondAFullTopicImportsNothing)
{
    TTempDir dir;
    std::string catalog = CopyExample(dir, "Beispielkatalog.kat");
    std::string gift;
    // This builds 20000 GIFT questions, each with a title and one right and one wrong answer,
    // separated by blank lines. That is far more than the limit named in the expected message.
    for (int i = 1; i <= 20000; ++i)
        gift += "::F" + std::to_string(i) + "::Frage " + std::to_string(i) + " {=ja ~nein}\n\n";
    WriteFileBytes(dir / "gross.txt", Str(gift));
    TBytes original = ReadFileBytes(catalog);
    std::set<std::string> before = FolderNames(dir.Path());
    TCliRun run = RunCli("import " + catalog + " " + (dir / "gross.txt") + " --into G001/T001");
    EXPECT_EQ(run.Code, 1) << run.Output;
    EXPECT_NE(run.Output.find("Auf dieser Ebene ist kein Platz mehr: Es können höchstens "
                              "12.959 Aufgaben angelegt werden. Es wurde nichts importiert."),
              std::string::npos)
        << run.Output;
    // The import is all or nothing: no count line is printed, and the catalog bytes and folder
    // contents stay as they were.
    EXPECT_EQ(ReportedCount(run.Output), -1) << run.Output;
    EXPECT_EQ(ReadFileBytes(catalog), original);
    EXPECT_EQ(FolderNames(dir.Path()), before);
}
