// quorvat-cli on damaged copies of the example documents: a damaged exam
// collection ends every command with the German data error (never an
// internal error), and a question whose packed text cannot be unpacked is
// named while the book, the export and the search go on with the rest.

#include "../store/StoreTestUtil.h"
#include "CliTestUtil.h"
#include "store/ExamSelection.h"
#include "store/TavOpen.h"
#include "support/UserInteraction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

const char DataError[] = "ist beschädigt. Folgende Teile konnten nicht gelesen werden:";
// The question whose texts are damaged, as the messages name it.
const char DamagedQuestion[] = "Aufgabe 1.1.3 „Brüche multiplizieren“";
const char PackDamaged[] = "Die gepackten Daten sind beschädigt.";

// Copies of the example collection and catalog in the folder.
void CopyExamples(const TTempDir& dir)
{
    for (const char* name : {"Beispielarbeiten.arb", "Beispielkatalog.kat"})
        WriteFileBytes(dir / name,
                       ReadFileBytes(std::string(QUORVAT_TEST_DATA "/../../examples/") + name));
}

// Opens the document, lets `change` damage it through the store, saves it.
void Damage(const std::string& name, const std::function<void(TTavFile&)>& change)
{
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
    change(*file);
    file->SaveToFile(name, false);
}

TTavObj* Path(TTavFile& file, std::initializer_list<TTavKey> keys)
{
    TTavObj* node = file.Root;
    for (TTavKey key : keys)
        node = Child(node, key);
    EXPECT_TRUE(node);
    return node;
}

// Entry `entry` of the template or exam `node` gets 5 bytes only.
std::function<void(TTavFile&)> ShortEntry(TTavKey node, TTavKey entry)
{
    return [=](TTavFile& file) {
        const uint8_t bytes[5] = {1, 0, 1, 0, 1};
        Path(file, {node, entry})->SetData(bytes, 5);
    };
}

// Entry `entry` names catalog 9, which the collection has no reference for.
std::function<void(TTavFile&)> MissingCatalog(TTavKey node, TTavKey entry)
{
    return [=](TTavFile& file) {
        TTavObj* e = Path(file, {node, entry});
        TExamSelection record = ReadExamSelection(e);
        record.Catalog = 9;
        WriteExamSelection(e, record);
    };
}

// Question 1.1.3 keeps the head of its packed question and answer texts
// only: the unpacker runs out of data.
void DamageQuestionTexts(TTavFile& catalog)
{
    for (TTavKey key : {Keys::frag, Keys::antw}) {
        TTavObj* text = Path(catalog, {MakeKey("G001"), MakeKey("T001"), MakeKey("F003"), key});
        ASSERT_EQ(text->GetData()[0], 'P');
        TBytes head(text->GetData(), text->GetData() + 12);
        text->SetData(head.data(), int32_t(head.size()));
    }
}

void ExpectNoInternalError(const TCliRun& run)
{
    EXPECT_EQ(run.Output.find("Interner Fehler"), std::string::npos) << run.Output;
    EXPECT_NE(run.Code, 3) << run.Output;
}

} // namespace

// Every command that reads selection entries, on a collection with one
// damaged entry: exit code 1, the data error naming the file and the entry,
// and the collection is left as it was.
TEST(CliDamage, DamagedCollectionsGiveTheDataError)
{
    struct TCase {
        const char* Name;
        std::function<void(TTavFile&)> Change;
        std::string Command; // after the file name
        std::string Part;
    } cases[] = {
        {"draw, short entry of the template", ShortEntry(MakeKey("S001"), MakeKey("a002")),
         "draw {} S001", "Vorlage 1, Aufgabenauswahl 2: Sie hat 5 statt 15 Bytes."},
        {"draw, short entry of the exam", ShortEntry(MakeKey("A001"), MakeKey("a006")),
         "draw {} A001", "Arbeit 1, Aufgabenauswahl 6: Sie hat 5 statt 15 Bytes."},
        {"draw, short entry of another exam", ShortEntry(MakeKey("A002"), MakeKey("a001")),
         "draw {} S001", "Arbeit 2, Aufgabenauswahl 1: Sie hat 5 statt 15 Bytes."},
        {"draw, catalog without reference", MissingCatalog(MakeKey("S001"), MakeKey("a003")),
         "draw {} S001",
         "Vorlage 1, Aufgabenauswahl 3: Sie nennt den Katalog 9, der in der "
         "Arbeitensammlung nicht eingetragen ist."},
        {"draw, exam entry without reference", MissingCatalog(MakeKey("A001"), MakeKey("a001")),
         "draw {} A001", "Arbeit 1, Aufgabenauswahl 1: Sie nennt den Katalog 9"},
        {"entries, short entry", ShortEntry(MakeKey("A001"), MakeKey("a002")), "entries {} A001",
         "Arbeit 1, Aufgabenauswahl 2: Sie hat 5 statt 15 Bytes."},
        {"sheets, short entry", ShortEntry(MakeKey("A001"), MakeKey("a004")),
         "sheets {} A001 --pdf {}.pdf", "Arbeit 1, Aufgabenauswahl 4: Sie hat 5 statt 15 Bytes."},
        {"export, short entry", ShortEntry(MakeKey("A001"), MakeKey("a001")),
         "export {} A001 --format moodle --out {}.xml",
         "Arbeit 1, Aufgabenauswahl 1: Sie hat 5 statt 15 Bytes."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        CopyExamples(dir);
        std::string arb = dir / "Beispielarbeiten.arb";
        Damage(arb, c.Change);
        TBytes damaged = ReadFileBytes(arb);
        std::string command = c.Command;
        for (size_t at; (at = command.find("{}")) != std::string::npos;)
            command.replace(at, 2, arb);
        TCliRun run = RunCli(command);
        EXPECT_EQ(run.Code, 1) << run.Output;
        ExpectNoInternalError(run);
        EXPECT_NE(run.Output.find(DataError), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find(arb), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find(c.Part), std::string::npos) << run.Output;
        EXPECT_EQ(ReadFileBytes(arb), damaged);
        EXPECT_FALSE(std::filesystem::exists(arb + ".pdf")); // nothing half written
        EXPECT_FALSE(std::filesystem::exists(arb + ".xml"));
    }
}

// The sheets of an exam with a question whose texts cannot be unpacked:
// no half sheet is printed; the data error names the catalog and question.
TEST(CliDamage, SheetsNameTheDamagedQuestion)
{
    TTempDir dir;
    CopyExamples(dir);
    Damage(dir / "Beispielkatalog.kat", DamageQuestionTexts);
    // exam 7a has question 1.1.3 in its second slot
    TCliRun run =
        RunCli("sheets " + (dir / "Beispielarbeiten.arb") + " A001 --pdf " + (dir / "blatt.pdf"));
    EXPECT_EQ(run.Code, 1) << run.Output;
    ExpectNoInternalError(run);
    EXPECT_NE(run.Output.find(DataError), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find(dir / "Beispielkatalog.kat"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Fachgebiet 1, Thema 1, Aufgabe 3 „Brüche multiplizieren“: " +
                              std::string(PackDamaged)),
              std::string::npos)
        << run.Output;
    EXPECT_FALSE(std::filesystem::exists(dir / "blatt.pdf"));
    // an exam without that question prints
    EXPECT_EQ(
        RunCli("sheets " + (dir / "Beispielarbeiten.arb") + " A002 --pdf " + (dir / "blatt.pdf"))
            .Code,
        0);
}

// Book, export and search of a catalog with one damaged question: the rest
// is printed, written and searched, the question is named at the end, and
// the exit code says that not everything could be read.
TEST(CliDamage, BookExportAndSearchGoOnPastADamagedQuestion)
{
    TTempDir dir;
    CopyExamples(dir);
    std::string kat = dir / "Beispielkatalog.kat";
    Damage(kat, DamageQuestionTexts);
    const std::string summary = "Folgende Aufgabe konnte nicht gelesen werden:\n- " +
                                std::string(DamagedQuestion) + ": " + PackDamaged;

    TCliRun book = RunCli("book " + kat + " --pdf " + (dir / "buch.pdf"));
    EXPECT_EQ(book.Code, 1) << book.Output;
    ExpectNoInternalError(book);
    EXPECT_NE(book.Output.find(summary), std::string::npos) << book.Output;
    EXPECT_NE(book.Output.find(" Seiten Inhaltsverzeichnis, "), std::string::npos) << book.Output;
    std::string pages = RunCommand("pdftotext " + (dir / "buch.pdf") + " -").Output;
    // the questions around it
    EXPECT_NE(pages.find("Berechne 2/3 + 1/4"), std::string::npos) << pages;
    EXPECT_NE(pages.find("3/4 von 28 sind 21"), std::string::npos) << pages;
    EXPECT_NE(pages.find("Text nicht lesbar"), std::string::npos) << pages;

    TCliRun exported = RunCli("export " + kat + " --format moodle --out " + (dir / "fragen.xml"));
    EXPECT_EQ(exported.Code, 1) << exported.Output;
    ExpectNoInternalError(exported);
    EXPECT_NE(exported.Output.find(" Aufgaben exportiert."), std::string::npos) << exported.Output;
    EXPECT_NE(exported.Output.find(summary), std::string::npos) << exported.Output;
    TBytes bytes = ReadFileBytes(dir / "fragen.xml");
    std::string xml(bytes.begin(), bytes.end());
    EXPECT_NE(xml.find("Brüche addieren"), std::string::npos);
    EXPECT_EQ(xml.find("Brüche multiplizieren"), std::string::npos);

    // the question and answer texts are read: the title does not match
    TCliRun search = RunCli("search " + kat + " Bruch --fields question,answer");
    EXPECT_EQ(search.Code, 1) << search.Output;
    ExpectNoInternalError(search);
    EXPECT_NE(search.Output.find("G001/T001/F001\t"), std::string::npos) << search.Output;
    EXPECT_NE(search.Output.find("Insgesamt gefunden: "), std::string::npos) << search.Output;
    EXPECT_NE(search.Output.find("Folgende Aufgabe konnte nicht gelesen werden:\n- " +
                                 std::string(DamagedQuestion) +
                                 " (G001/T001/F003): " + PackDamaged),
              std::string::npos)
        << search.Output;
}
