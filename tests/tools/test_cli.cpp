// The command-line tool as a user runs it: real processes, real files.

#include "../store/StoreTestUtil.h"
#include "CliTestUtil.h"
#include "store/FileSystem.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"

#include <gtest/gtest.h>

using TRun = TCliRun;

// Builds a sample catalog with the tool, then checks that copy reproduces it byte for byte in both
// load modes. It checks this before and after the file is edited in this process and saved.
// Finally the dump must show the edit.
TEST(Cli, SampleCopyRoundTrip)
{
    TTempDir dir;
    std::string sample = dir / "sample.kat";
    ASSERT_EQ(
        RunCli("sample " + sample + " --areas 2 --topics 3 --questions 4 --text-bytes 600").Code,
        0);
    // Each mode is empty or starts with a space, so it can be appended directly to the argument
    // line. Streaming it into the failure message shows which mode failed.
    for (const char* mode : {"", " --load-all"}) {
        std::string copy = dir / "copy.kat";
        ASSERT_EQ(RunCli("copy " + sample + " " + copy + mode).Code, 0);
        EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(sample)) << mode;
    }
    // The same after changes made through the node operations and a save.
    {
        // The document is opened inside a block, so it goes out of scope before the copies below
        // run on the saved file.
        auto file = OpenTavDocument(sample, TOpenMode::ReadWrite);
        TTavObj* area = file->Root->FirstOfLetter('G');
        TTavObj* topic = area->FirstOfLetter('T');
        // The dump below expects size=16 for this title, which equals its 16 characters. So the
        // stored property counts ä as one byte, not the two it takes in the source text.
        ObjSetText(topic, Keys::titl, "Geänderter Titel");
        topic->FirstOfLetter('F')->Delete();
        area->NextOfKind()->FirstOfLetter('T')->CopyTo(area->LinkTo(nullptr), area);
        // The edited document overwrites the sample, so the second round copies content the sample
        // command did not write.
        file->SaveToFile(sample, false);
    }
    // The copy must again equal the edited sample byte for byte, in the default mode and with
    // --load-all.
    for (const char* mode : {"", " --load-all"}) {
        std::string copy = dir / "copy2.kat";
        ASSERT_EQ(RunCli("copy " + sample + " " + copy + mode).Code, 0);
        EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(sample)) << mode;
    }
    // The dump must show the new title with its stored size, a frag entry and a line carrying
    // method=P.
    TRun dump = RunCli("dump " + sample);
    EXPECT_EQ(dump.Code, 0);
    EXPECT_NE(dump.Output.find("titl size=16 = \"Geänderter Titel\""), std::string::npos);
    EXPECT_NE(dump.Output.find("frag size="), std::string::npos);
    EXPECT_NE(dump.Output.find("method=P"), std::string::npos);
}

// Builds a catalog with two faults. The grad property holds four bytes where the repaired form
// keeps one, and two stray bytes follow the root record. Copy must still exit 0 and write exactly
// the repaired form in both modes.
TEST(Cli, Repairs)
{
    TTempDir dir;
    // A byte property stored with 4 bytes, and bytes after the root record.
    TBytes damaged =
        Record("KATL",
               Cat({Record("G001", Record("T001", Record("F001", Record("grad", {3, 0, 0, 0}))))}));
    TBytes repaired =
        Record("KATL", Cat({Record("G001", Record("T001", Record("F001", Record("grad", {3}))))}));
    // The two bytes lie after the KATL record, so they belong to no record, and the expected
    // output contains neither.
    damaged.insert(damaged.end(), {9, 9});
    WriteFileBytes(dir / "d.kat", damaged);
    for (const char* mode : {"", " --load-all"}) {
        ASSERT_EQ(RunCli("copy " + (dir / "d.kat") + " " + (dir / "r.kat") + mode).Code, 0);
        EXPECT_EQ(ReadFileBytes(dir / "r.kat"), repaired) << mode;
    }
}

// Wraps a titl record in MaxLoadDepth + 5 further XXXX lists under the KATL root, so the innermost
// list lies deeper than the loader reads.
TEST(Cli, DumpMarksListsTooDeepToRead)
{
    // Lists nested deeper than the loader goes are marked, not left out.
    TTempDir dir;
    TBytes inner = Record("XXXX", Record("titl", Str("tief")));
    for (int i = 0; i < MaxLoadDepth + 5; ++i)
        inner = Record("XXXX", inner);
    WriteFileBytes(dir / "tief.kat", Record("KATL", inner));
    TRun dump = RunCli("dump " + (dir / "tief.kat"));
    EXPECT_EQ(dump.Code, 0) << dump.Output;
    // The dump indents two spaces per level. The list at indent 2 * MaxLoadDepth is the deepest
    // one printed, and its own line must carry the not-read note.
    std::string marked = std::string(size_t(MaxLoadDepth) * 2, ' ') + "XXXX size=";
    size_t at = dump.Output.find(marked);
    ASSERT_NE(at, std::string::npos) << dump.Output;
    // If the marked line is the last one, find returns npos and substr takes the rest of the
    // output.
    size_t lineEnd = dump.Output.find('\n', at);
    EXPECT_NE(dump.Output.substr(at, lineEnd - at).find("(nicht gelesen: tiefer als 128 Ebenen"),
              std::string::npos)
        << dump.Output.substr(at, lineEnd - at);
    // No XXXX may appear one level deeper, so the unread children are not printed at all.
    EXPECT_EQ(dump.Output.find(std::string(size_t(MaxLoadDepth + 1) * 2, ' ') + "XXXX"),
              std::string::npos);
}

// Usage faults exit with 2: no command, an unknown command, a missing file argument, an option
// without a value. Unreadable or missing files exit with 1. Each output must contain the listed
// German text.
TEST(Cli, ErrorsAndUsage)
{
    TTempDir dir;
    // Seven arbitrary bytes and a record with the root name ABCD must both be refused with the
    // same message.
    WriteFileBytes(dir / "short.kat", TBytes(7, 'x'));
    WriteFileBytes(dir / "fremd.kat", Record("ABCD", {}));
    struct Case {
        std::string args;
        int code;
        const char* text;
    } cases[] = {
        {"", 2, "Aufruf"},
        {"frobnicate", 2, "Unbekannter Befehl"},
        {"dump", 2, "dump braucht"},
        {"sample " + (dir / "x.kat") + " --areas", 2, "braucht einen Wert"},
        {"dump " + (dir / "short.kat"), 1, "ist keine gültige Quorvat-Datei."},
        {"dump " + (dir / "fremd.kat"), 1, "ist keine gültige Quorvat-Datei."},
        {"dump " + (dir / "fehlt.kat"), 1, "nicht gefunden"},
    };
    for (const auto& c : cases) {
        TRun run = RunCli(c.args);
        EXPECT_EQ(run.Code, c.code) << c.args;
        EXPECT_NE(run.Output.find(c.text), std::string::npos) << c.args << "\n" << run.Output;
    }
}

// Covers set on text and byte properties, creating missing lists with --create, and the password
// levels and their order of use.
TEST(Cli, SetAndPasswords)
{
    TTempDir dir;
    std::string sample = dir / "s.kat";
    ASSERT_EQ(RunCli("sample " + sample + " --areas 1 --topics 1 --questions 2").Code, 0);
    // The command goes through the shell via popen, so the single quotes keep the two-word title
    // as one argument.
    EXPECT_EQ(RunCli("set " + sample + " G001/T001/F002/titl 'Neue Überschrift'").Code, 0);
    EXPECT_EQ(RunCli("set " + sample + " G001/T001/F002/grad 4").Code, 0);
    // G005 does not exist, so set fails with 1 until --create makes the path. Then 300 is refused
    // with 1, as grad is stored in one byte. Finally x is refused with 2, as it is no number.
    EXPECT_EQ(RunCli("set " + sample + " G005/T001/titl x").Code, 1);
    EXPECT_EQ(RunCli("set " + sample + " G005/T001/titl Neu --create").Code, 0);
    EXPECT_EQ(RunCli("set " + sample + " G001/T001/F002/grad 300").Code, 1);
    EXPECT_EQ(RunCli("set " + sample + " G001/T001/F002/grad x").Code, 2);
    // After the successful writes a file s.~ka exists beside s.kat.
    EXPECT_TRUE(FileExists(dir / "s.~ka"));
    std::string dump = RunCli("dump " + sample).Output;
    EXPECT_NE(dump.find("titl size=16 = \"Neue Überschrift\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("grad size=1 = 4"), std::string::npos);
    // The sizes nest: the 3 bytes of "Neu" plus 8 give T001 size=11, and 11 plus 8 give G005
    // size=19.
    EXPECT_NE(dump.find("  G005 size=19\n    T001 size=11\n      titl size=3 = \"Neu\""),
              std::string::npos)
        << dump;

    // A reading password: opening needs it from now on.
    EXPECT_EQ(RunCli("passwd " + sample + " --level 1 --password lesen").Code, 0);
    // Once the reading password is set, dump fails with 1 without it or with a wrong one, and
    // succeeds only with "lesen".
    TRun refused = RunCli("dump " + sample);
    EXPECT_EQ(refused.Code, 1);
    EXPECT_EQ(RunCli("dump " + sample + " --password falsch").Code, 1);
    EXPECT_EQ(RunCli("dump " + sample + " --password lesen").Code, 0);
    // Only the reading level: the same password gives full access (no other
    // level has a password), so it may also change the protection.
    EXPECT_EQ(
        RunCli("passwd " + sample + " --level 3 --password schutz --open-password lesen").Code, 0);
    // Without an editing password the reading password also opens editing
    // (level 2), but changing the protection now needs the protection password.
    EXPECT_EQ(RunCli("set " + sample + " G001/titl x --password lesen").Code, 0);
    // The protection password now exists, so the reading password can no longer remove the reading
    // level. The tool answers with "Operation nicht erlaubt" and exit code 1.
    TRun refusedChange = RunCli("passwd " + sample + " --level 1 --remove --open-password lesen");
    EXPECT_EQ(refusedChange.Code, 1);
    EXPECT_NE(refusedChange.Output.find("Operation nicht erlaubt"), std::string::npos);
    // The protection password removes the reading level and then itself, after which dump needs no
    // password again.
    EXPECT_EQ(RunCli("passwd " + sample + " --level 1 --remove --open-password schutz").Code, 0);
    EXPECT_EQ(RunCli("passwd " + sample + " --level 3 --remove --open-password schutz").Code, 0);
    EXPECT_EQ(RunCli("dump " + sample).Code, 0);
    // Level 4 is a usage error (exit 2), unlike levels 1 and 3 above.
    EXPECT_EQ(RunCli("passwd " + sample + " --level 4 --remove").Code, 2);
}

TEST(Cli, PackAndUnpack)
{
    TTempDir dir;
    std::string text;
    // Appends numbered sentences until the text has at least 20000 bytes.
    for (int i = 0; text.size() < 20000; ++i)
        text += "Frage " + std::to_string(i) + ": Wie heißt die Hauptstadt? ";
    // The cases pin the method switch for --block: 4 bytes and the first 88 bytes give S, while 89
    // bytes and the full text give P. Without --block the output is a bare body with no method
    // byte.
    struct Case {
        std::string content;
        const char* options;
        char method; // 0: a bare packed body
    } cases[] = {
        {"kurz", "--block", 'S'},
        {text.substr(0, 88), "--block", 'S'},
        {text.substr(0, 89), "--block", 'P'},
        {text, "--block", 'P'},
        {text, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.size());
        std::string in = dir / "in.txt", packed = dir / "in.blk", out = dir / "out.txt";
        WriteFileBytes(in, Str(c.content));
        ASSERT_EQ(RunCli(std::string("pack ") + c.options + " " + in + " " + packed).Code, 0);
        TBytes block = ReadFileBytes(packed);
        // A bare body gets a leading P so that unpack reads it as a P block, and the file is
        // rewritten before unpack runs.
        if (c.method == 0) {
            // A bare body: read it as a "P" block.
            block.insert(block.begin(), 'P');
            WriteFileBytes(packed, block);
        }
        EXPECT_EQ(block[0], c.method ? c.method : 'P');
        ASSERT_EQ(RunCli("unpack " + packed + " " + out).Code, 0);
        EXPECT_EQ(ReadFileBytes(out), Str(c.content));
    }
    // Lower-case "s", damaged and unknown blocks.
    struct Bad {
        // The empty message of the first case always matches, because find of an empty string
        // returns 0.
        std::string block;
        int code;
        const char* message;
    } bad[] = {
        {"sHallo", 0, ""},
        {std::string("P\xff\xff\xff\x7f", 5) + "abc", 1, "Die gepackten Daten sind beschädigt."},
        {"Xabc", 1, "Die Daten sind in einem unbekannten Format gespeichert."},
    };
    for (const auto& b : bad) {
        std::string packed = dir / "bad.blk", out = dir / "bad.txt";
        WriteFileBytes(packed, Str(b.block));
        TRun run = RunCli("unpack " + packed + " " + out);
        EXPECT_EQ(run.Code, b.code) << run.Output;
        EXPECT_NE(run.Output.find(b.message), std::string::npos) << run.Output;
    }
    // A missing input file exits with 1, while unpack with only one file name is a usage error and
    // exits with 2.
    EXPECT_EQ(RunCli("pack " + std::string(dir / "fehlt.txt") + " " + std::string(dir / "x")).Code,
              1);
    EXPECT_EQ(RunCli("unpack nur-eine-datei").Code, 2);
}

// A truncated copy of a catalog: the tool reads what is there and says on
// stderr, once, which part could not be read.
TEST(Cli, DamagedFileWarningOnStderr)
{
    TTempDir dir;
    std::string sample = dir / "sample.kat";
    ASSERT_EQ(RunCli("sample " + sample + " --areas 3 --topics 1 --questions 2").Code, 0);
    TBytes bytes = ReadFileBytes(sample);
    std::string cut = dir / "abgeschnitten.kat";
    // Drops the last 10 bytes, which the warning must report as the end of the file missing 10
    // bytes.
    WriteFileBytes(cut, TBytes(bytes.begin(), bytes.end() - 10));
    // The redirections apply left to right: stderr goes to the pipe first, then stdout to
    // /dev/null. So only the warning is captured.
    TRun errors = RunCli("dump " + cut, "2>&1 >/dev/null");
    EXPECT_EQ(errors.Code, 0);
    // The warning uses \r\n between its lines and ends with a single \n, and it appears once.
    EXPECT_EQ(errors.Output, "Die Datei\r\n\r\n" + cut +
                                 "\r\n\r\nist beschädigt. Folgende Teile konnten nicht gelesen "
                                 "werden:\r\n\r\ndas Ende der Datei (es fehlen 10 Bytes)\r\n"
                                 "Fachgebiet 3, Thema 1, Aufgabe 2\r\n\r\n"
                                 "Speichern Sie die Datei mit \"Speichern unter\" unter einem "
                                 "neuen Namen, um die lesbaren Daten zu retten.\n");
    TRun dump = RunCli("dump " + cut, "2>/dev/null");
    EXPECT_EQ(dump.Code, 0);
    // The last area is read as far as the file goes: its first question stays.
    EXPECT_NE(dump.Output.find("G003"), std::string::npos) << dump.Output;
    // find and rfind differ only if F001 occurs more than once in the dump.
    EXPECT_NE(dump.Output.find("F001"), dump.Output.rfind("F001")) << dump.Output;
    // The readable part is saved under a new name and opens without damage.
    std::string rescued = dir / "gerettet.kat";
    ASSERT_EQ(RunCli("copy " + cut + " " + rescued, "2>/dev/null").Code, 0);
    // Only stderr is captured, so an empty result means the rescued copy opens without a damage
    // warning.
    EXPECT_EQ(RunCli("dump " + rescued, "2>&1 >/dev/null").Output, "");
}
