// Round trips through the exchange formats on real files: a catalog
// exported, the file imported into an empty catalog, that catalog saved and
// reopened, and its questions compared with the originals. What a format
// cannot carry may differ, but only where the reports name the question.
// Exported XML is checked with the real xmllint, QTI packages are unpacked
// with Python's zipfile.

#include "exchange/Exchange.h"

#include "../QtGuiEnvironment.h"
#include "../store/StoreTestUtil.h"
#include "richedit/RichEditObject.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/CatalogNodes.h"
#include "store/DataBlock.h"
#include "store/ExamSelection.h"
#include "store/TavOpen.h"
#include "support/Errors.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Registers the Qt GUI environment once for the whole test binary; the returned pointer is kept
// only so the registration runs during static initialization, before any test creates images or
// rich-edit windows.
[[maybe_unused]] auto* const Environment =
    ::testing::AddGlobalTestEnvironment(new TQtGuiEnvironment("test_exchange"));

// The example catalogs sit two folders above the test data folder; ExampleCatalog,
// QtiPackageOfACatalog and the exam test all read from here.
const std::string Examples = std::string(QUORVAT_TEST_DATA) + "/../../examples";

// ------------------------------------------------------------ the fixtures

std::string Rtf(const std::string& body)
{
    // Wraps a fragment in a fixed RTF header with a single font, so the fixtures pass only
    // paragraph content, control words included, and every question text starts from the same font
    // and size.
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
           "\\pard\\f0\\fs20 " +
           body + "}\r\n";
}

// Creates question `number` under `topic`, sets its title and writes the question and answer RTF
// into the frag and antw child blocks; the question starts with no mcls block, so it counts as a
// text question until SetStates adds one.
TTavObj* AddQuestion(TTavObj* topic, int number, const std::string& title,
                     const std::string& questionRtf, const std::string& answerRtf)
{
    // Questions use the letter F with their running number in the topic, as areas use G and topics
    // T in WriteSmallCatalog.
    TTavObj* question = AddChild(topic, MAKETYPE_NO('F', number));
    ObjSetString(question, Keys::titl, TStoredText::FromUtf8(title));
    WriteDataBlock(AddChild(question, Keys::frag), Rtf(questionRtf), 200);
    WriteDataBlock(AddChild(question, Keys::antw), Rtf(answerRtf), 200);
    return question;
}

// Stores one byte per answer line as the mcls block; Collect treats the block's mere presence as
// multiple choice and reads the bytes back as States, so {1, 0, 1, 0} marks the first and third
// answer lines as right.
void SetStates(TTavObj* question, const std::vector<uint8_t>& states)
{
    AddChild(question, Keys::mcls)->SetData(states.data(), int32_t(states.size()));
}

// A picture of w x h pixels at 96 dpi put at the end of the question text.
void AddPicture(TTavObj* question, int w, int h)
{
    // 3780 dots per metre is 3780 × 0.0254 ≈ 96 dots per inch, the same 96 that AddPictures uses
    // when it turns the stored extent back into pixels.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(170, 205, 240));
    // One black row across the middle, so the picture is not a single flat colour.
    for (int x = 0; x < w; ++x)
        image.setPixelColor(x, h / 2, Qt::black);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    // The stored text is loaded into an editor window, the picture appended as an object, and the
    // whole text written back into frag; saving writes what the window holds, so the load must
    // come first or the question text would be lost.
    auto window = RichEditWindow();
    LoadFullTextIntoMemo(*window, question, Keys::frag);
    int end = window->GetTextLength();
    // An empty selection at the end makes the insertion append rather than replace text.
    window->SetSelection(end, end);
    window->InsertObject(StaticPictureObject(image));
    SaveFullTextFromMemo(*window, question, Keys::frag, false);
}

// Multiple choice with several right answers and with one, a picture, a
// table, character formatting, characters that the formats must escape.
std::string WriteSmallCatalog(const TTempDir& dir)
{
    // One area with two topics: three multiple-choice questions under Gemischtes, one text
    // question with a table under Auszeichnungen, and braces, tilde, hash, colon, equals,
    // ampersand and angle brackets in the texts.
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    ObjSetString(file->Root, Keys::titl, TStoredText::FromUtf8("Kleiner Austauschkatalog"));
    TTavObj* area = AddChild(file->Root, MAKETYPE_NO('G', 1));
    ObjSetString(area, Keys::titl, TStoredText::FromUtf8("Formate"));
    TTavObj* topic = AddChild(area, MAKETYPE_NO('T', 1));
    ObjSetString(topic, Keys::titl, TStoredText::FromUtf8("Gemischtes"));
    TTavObj* several =
        AddQuestion(topic, 1, "Mehrere richtige",
                    "Welche Zahlen sind Primzahlen? (Tipp: 1 = keine; {a} ~ b # c: d)\\par",
                    "2\\par 4\\par 7\\par 9\\par");
    // Two right answers, so Aiken, which carries only single choice, must leave this question out
    // and name it in its report.
    SetStates(several, {1, 0, 1, 0});
    TTavObj* one =
        AddQuestion(topic, 2, "Eine richtige", "Wie hei\\'dft die Hauptstadt von Frankreich?\\par",
                    "Paris\\par Lyon & Marseille <Stadt>\\par Br\\'fcssel\\par");
    // Exactly one right answer of three, the only kind of question that every entry in FormatCases
    // carries.
    SetStates(one, {1, 0, 0});
    TTavObj* picture = AddQuestion(topic, 3, "Mit Bild", "Wie gro\\'df ist die Fl\\'e4che?\\par",
                                   "28 cm\\'b2\\par");
    // 120 × 80 pixels; RoundTripFiles.SmallCatalog expects exactly QSize(120, 80) back from
    // AddPictures.
    AddPicture(picture, 120, 80);
    TTavObj* topic2 = AddChild(area, MAKETYPE_NO('T', 2));
    ObjSetString(topic2, Keys::titl, TStoredText::FromUtf8("Auszeichnungen"));
    // No SetStates follows, so this is a text question; formats with ModelAnswers false may lose
    // its answer, but only if a report names it.
    AddQuestion(topic2, 1, "Tabelle und Format",
                "Text mit {\\b fett}, {\\i kursiv}, {\\ul unterstrichen}, H{\\sub 2}O und "
                "x{\\super 2}.\\par"
                "\\trowd\\cellx2000\\cellx4000\\intbl A1\\cell B1\\cell\\row"
                "\\trowd\\cellx2000\\cellx4000\\intbl A2\\cell B2\\cell\\row"
                "\\pard Ende.\\par",
                "Eine {\\b Tabelle} mit vier Zellen.\\par");
    // The catalog lives in `dir`, so the caller must keep that directory alive while the returned
    // path is in use.
    std::string name = dir / "Klein.kat";
    file->SaveToFile(name, false);
    return name;
}

// ------------------------------------------------ what a catalog holds

// Plain text with every run of white space (paragraph breaks, the blank of
// a picture) as one blank: what every format keeps of a text.
std::string Flat(const QString& text)
{
    QString flat = text;
    flat.replace(QChar(0xFFFC), ' ');
    return flat.simplified().toStdString();
}

// A question reduced to what the formats can carry, so a question before export and after import
// can be compared field by field.
struct TFacts {
    std::string Title;
    std::string Question;
    std::string Answer;
    bool MultipleChoice = false;
    std::vector<int> States;           // of the choices (0 or 1)
    std::vector<QSize> Pictures;       // pixels at 96 dpi, question and answer text
    std::vector<std::string> Category; // area and topic titles
};

std::string Title(TTavObj* node)
{
    return ObjGetString(node, Keys::titl).ToUtf8();
}

// Object extents come in HIMETRIC, 2540 per inch, and are converted to pixels at 96 dpi and
// rounded: 3175 gives 3175 × 96 / 2540 = 120. Sizes are appended, so Collect's two calls list the
// question's pictures before the answer's.
void AddPictures(TTavObj* question, TTavKey key, std::vector<QSize>& sizes)
{
    auto window = RichEditWindow();
    LoadFullTextIntoMemo(*window, question, key);
    for (int i = 0; i < window->GetObjectCount(); ++i) {
        QSize extent = window->GetObject(i).Extent; // HIMETRIC
        sizes.emplace_back(int(std::lround(extent.width() * 96.0 / 2540)),
                           int(std::lround(extent.height() * 96.0 / 2540)));
    }
}

// Depth-first walk in stored order. The title of each container is pushed before descending and
// popped after, so every question gets the area and topic titles above it; the root is never
// pushed, so its title is not part of Category. Children that are neither questions nor containers
// are skipped.
void Collect(TTavObj* node, std::vector<std::string>& category, std::vector<TFacts>& out)
{
    for (TTavObj* child = node->FirstChild(); child; child = child->Next) {
        if (IsQuestion(child)) {
            TFacts facts;
            facts.Title = Title(child);
            facts.Question = Flat(StoredTextToPlain(child, Keys::frag));
            facts.Answer = Flat(StoredTextToPlain(child, Keys::antw));
            if (TTavObj* boxes = Child(child, Keys::mcls)) {
                facts.MultipleChoice = true;
                // Bytes equal to 2 are dropped, so States holds only the other values.
                for (int i = 0; i < boxes->GetSize(); ++i)
                    if (boxes->GetData()[i] != 2)
                        facts.States.push_back(boxes->GetData()[i]);
            }
            AddPictures(child, Keys::frag, facts.Pictures);
            AddPictures(child, Keys::antw, facts.Pictures);
            facts.Category = category;
            out.push_back(std::move(facts));
        } else if (IsCatalogContainer(child)) {
            category.push_back(Title(child));
            Collect(child, category, out);
            category.pop_back();
        }
    }
}

std::vector<TFacts> Questions(const std::string& name)
{
    // The document is closed when `file` goes out of scope, after Collect has copied everything
    // into plain strings and sizes.
    auto file = OpenTavDocument(name, TOpenMode::ReadOnly);
    std::vector<std::string> category;
    std::vector<TFacts> facts;
    Collect(file->Root, category, facts);
    return facts;
}

std::string Lines(const TExchangeReport& report)
{
    std::string all;
    // Converted and left-out lines are joined into one text, so Names searches both lists at once.
    for (const auto* lines : {&report.Converted, &report.LeftOut})
        for (const std::string& line : *lines)
            all += line + "\n";
    return all;
}

bool Names(const std::string& lines, const std::string& title)
{
    // A question counts as named when its title appears between „ and “, as the report lines write
    // titles.
    return lines.find("„" + title + "“") != std::string::npos;
}

// ------------------------------------------------------- the programs

struct TRun {
    // Exit status of the command, or -1 when it did not exit normally.
    int Code;
    std::string Output;
};

TRun Run(const std::string& command)
{
    // Standard error is merged into the output, so tool messages end up in failure messages;
    // output is read to end of file before pclose collects the status.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Quoted(const std::string& path)
{
    // Single quotes make the shell pass the path as one word.
    return "'" + path + "'";
}

void ExpectWellFormed(const std::string& xml)
{
    // With --noout, xmllint prints only problems and exits with 0 for a well-formed file.
    TRun run = Run("xmllint --noout " + Quoted(xml));
    EXPECT_EQ(run.Code, 0) << xml << ":\n" << run.Output;
}

// Unpacks a zip with Python's zipfile; the names of its files.
std::vector<std::string> Unzip(const std::string& zip, const std::string& folder)
{
    // The zip and the target folder arrive as argv; the script extracts everything and prints the
    // names of the files, skipping directory entries, one per line, and blank lines are dropped
    // below.
    TRun run = Run("python3 -c 'import sys, zipfile\n"
                   "z = zipfile.ZipFile(sys.argv[1])\n"
                   "z.extractall(sys.argv[2])\n"
                   "print(\"\\n\".join(i.filename for i in z.infolist() if not i.is_dir()))' " +
                   Quoted(zip) + " " + Quoted(folder));
    EXPECT_EQ(run.Code, 0) << run.Output;
    std::vector<std::string> names;
    std::istringstream lines(run.Output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            names.push_back(line);
    return names;
}

std::string ReadText(const std::string& name)
{
    // Binary mode keeps the bytes as written.
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The values of attribute `name` in `xml`, in order.
std::vector<std::string> Attributes(const std::string& xml, const std::string& name)
{
    std::vector<std::string> values;
    // The leading \b keeps, for example, "href" from matching inside "xhref". Each captured value
    // goes through HtmlToPlain before it is stored.
    QRegularExpression pattern(QString::fromStdString("\\b" + name + "\\s*=\\s*\"([^\"]*)\""));
    auto it = pattern.globalMatch(QString::fromStdString(xml));
    while (it.hasNext())
        values.push_back(HtmlToPlain(it.next().captured(1).toStdString()));
    return values;
}

// ---------------------------------------------------------- the round trips

struct TFormatCase {
    // Each flag loosens one check in CheckRoundTrip: where a format does not carry something, a
    // difference is accepted only when a report names the question.
    TExchangeFormat Format;
    bool Titles;           // carries the title
    bool TextQuestions;    // carries text questions at all
    bool ModelAnswers;     // carries the answer of a text question
    bool Pictures;         // carries pictures
    bool Categories;       // carries areas and topics
    bool OnlySingleChoice; // only multiple choice with exactly one right answer
};

// Fields in the order Titles, TextQuestions, ModelAnswers, Pictures, Categories, OnlySingleChoice;
// for example, Aiken carries neither titles nor text questions, and QTI keeps titles and pictures
// but no categories.
const TFormatCase FormatCases[] = {
    {TExchangeFormat::MoodleXml, true, true, true, true, true, false},
    {TExchangeFormat::Gift, true, true, false, false, true, false},
    {TExchangeFormat::Aiken, false, false, false, false, false, true},
    {TExchangeFormat::Qti, true, true, false, true, false, false},
};

// gtest calls PrintTo for parameter values, so failure messages show the format name instead of
// raw bytes.
void PrintTo(const TFormatCase& format, std::ostream* out)
{
    *out << ExchangeFormatName(format.Format);
}

// With OnlySingleChoice, only multiple choice with exactly one 1 in States is carried: {1, 0, 0}
// passes, {1, 0, 1, 0} counts 2 and fails. Otherwise every question is carried if the format takes
// text questions, else only multiple choice.
bool Expected(const TFormatCase& format, const TFacts& facts)
{
    if (!format.OnlySingleChoice)
        return format.TextQuestions || facts.MultipleChoice;
    return facts.MultipleChoice && std::count(facts.States.begin(), facts.States.end(), 1) == 1;
}

// Exports `catalog`, imports the file into a new empty catalog saved and
// reopened, and compares.
void CheckRoundTrip(const TFormatCase& format, const std::string& catalog, const TTempDir& dir)
{
    std::string formatName = ExchangeFormatName(format.Format);
    SCOPED_TRACE(formatName + " " + catalog);
    std::string out = dir / ("export." + ExchangeFormatExtension(format.Format));
    // Read before export, from the same file that is exported.
    std::vector<TFacts> before = Questions(catalog);
    TExchangeReport exported;
    {
        // The block scope closes the source document before anything is imported.
        auto file = OpenTavDocument(catalog, TOpenMode::ReadOnly);
        exported = ExportQuestions({file->Root}, format.Format, out);
    }
    // Every question the format carries is written, the others are named
    // as left out.
    std::vector<const TFacts*> kept;
    for (const TFacts& facts : before) {
        if (Expected(format, facts)) {
            kept.push_back(&facts);
        } else {
            EXPECT_TRUE(Names(Lines(exported), facts.Title)) << facts.Title;
        }
    }
    // The export's count must match the questions expected to be carried, no more and no fewer.
    EXPECT_EQ(exported.Questions, int(kept.size()));
    std::string name = dir / ("import-" + formatName + ".kat");
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    // With no question carried, importing the file must throw ETavError and leave the new root
    // without children; the format is passed explicitly here, while the normal path relies on
    // detection.
    if (kept.empty()) {
        // Nothing to import: a message, and the catalog stays empty.
        EXPECT_THROW(ImportQuestions(out, format.Format, file->Root), ETavError);
        EXPECT_FALSE(file->Root->FirstChild());
        return;
    }
    // std::nullopt makes ImportQuestions detect the format from the file itself.
    TExchangeReport imported = ImportQuestions(out, std::nullopt, file->Root); // detected
    // Saving and then resetting the file closes it, so Questions reads back what reached the disk
    // rather than what was in memory.
    file->SaveToFile(name, false);
    file.reset();
    std::vector<TFacts> after = Questions(name);
    // A loss may be reported by either the export or the import, so one combined text is searched.
    std::string reported = Lines(exported) + Lines(imported);
    SCOPED_TRACE("Export:\n" + exported.Text(false) + "\nImport:\n" + imported.Text(true));

    // They arrive in order.
    ASSERT_EQ(after.size(), kept.size());
    EXPECT_EQ(exported.Questions, int(kept.size()));
    EXPECT_EQ(imported.Questions, int(kept.size()));

    for (size_t i = 0; i < kept.size(); ++i) {
        // Position i pairs correctly because questions left out of the export never entered
        // `kept`.
        const TFacts& a = *kept[i];
        const TFacts& b = after[i];
        SCOPED_TRACE(a.Title);
        if (format.Titles) {
            EXPECT_EQ(b.Title, a.Title);
        }
        // What every format carries.
        EXPECT_EQ(b.MultipleChoice, a.MultipleChoice);
        EXPECT_EQ(b.States, a.States);
        if (a.MultipleChoice) {
            EXPECT_EQ(b.Answer, a.Answer);
        }
        // Only questions two levels deep are checked, and only the innermost title; the imported
        // question needs at least one category level, however many lie above it.
        if (format.Categories && a.Category.size() == 2) {
            ASSERT_GE(b.Category.size(), 1u);
            EXPECT_EQ(b.Category.back(), a.Category.back());
        }
        // What some formats carry; where they do not, a loss is reported.
        bool named = Names(reported, a.Title);
        // Any change to the flattened question text must be explained by a report line naming the
        // question.
        if (b.Question != a.Question) {
            EXPECT_TRUE(named) << "question text, unreported:\n  " << a.Question << "\n  "
                               << b.Question;
        }
        // A text question's answer may change only when the format does not carry model answers
        // and a report names the question; with MoodleXml any change fails.
        if (!a.MultipleChoice && b.Answer != a.Answer) {
            EXPECT_TRUE(named && !format.ModelAnswers)
                << "answer, unreported:\n  " << a.Answer << "\n  " << b.Answer;
        }
        // Same number of pictures and each size within one pixel in both directions, absorbing the
        // rounding of the HIMETRIC conversion: 120 against 121 passes, 118 fails.
        bool samePictures = b.Pictures.size() == a.Pictures.size();
        for (size_t p = 0; samePictures && p < a.Pictures.size(); ++p)
            samePictures = std::abs(b.Pictures[p].width() - a.Pictures[p].width()) <= 1 &&
                           std::abs(b.Pictures[p].height() - a.Pictures[p].height()) <= 1;
        if (format.Pictures) {
            EXPECT_TRUE(samePictures) << a.Pictures.size() << " pictures, " << b.Pictures.size()
                                      << " after the round trip";
        } else if (!samePictures) {
            EXPECT_TRUE(named) << "pictures lost, unreported";
        }
    }
}

class ExchangeRoundTrip : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(ExchangeRoundTrip, SmallCatalog)
{
    TTempDir dir;
    // `dir` outlives the call, so both the catalog and the exported file stay on disk throughout
    // the check.
    CheckRoundTrip(GetParam(), WriteSmallCatalog(dir), dir);
}

TEST_P(ExchangeRoundTrip, ExampleCatalog)
{
    TTempDir dir;
    CheckRoundTrip(GetParam(), Examples + "/Beispielkatalog.kat", dir);
}

// Each instance is named after its format instead of an index.
INSTANTIATE_TEST_SUITE_P(Formats, ExchangeRoundTrip, ::testing::ValuesIn(FormatCases),
                         [](const auto& info) { return ExchangeFormatName(info.param.Format); });

// The fixture holds what the round trips are to check.
TEST(RoundTripFiles, SmallCatalog)
{
    TTempDir dir;
    std::vector<TFacts> facts = Questions(WriteSmallCatalog(dir));
    // Collect order: the three questions of Gemischtes, then the one of Auszeichnungen.
    ASSERT_EQ(facts.size(), 4u);
    EXPECT_EQ(facts[0].States, (std::vector<int>{1, 0, 1, 0}));
    // Answer lines arrive blank-separated because Flat turns paragraph breaks into single blanks.
    EXPECT_EQ(facts[0].Answer, "2 4 7 9");
    EXPECT_EQ(facts[1].Answer, "Paris Lyon & Marseille <Stadt> Brüssel");
    EXPECT_EQ(facts[1].Category, (std::vector<std::string>{"Formate", "Gemischtes"}));
    EXPECT_EQ(facts[2].Pictures, (std::vector<QSize>{QSize(120, 80)}));
    EXPECT_EQ(facts[2].Answer, "28 cm²");
    EXPECT_FALSE(facts[3].MultipleChoice);
    // Character formatting drops out, and the table cells flatten to their text in row order.
    EXPECT_EQ(facts[3].Question, "Text mit fett, kursiv, unterstrichen, H2O und x2. A1 B1 A2 B2 "
                                 "Ende.");
}

TEST(RoundTripFiles, MoodleXmlIsWellFormed)
{
    TTempDir dir;
    auto file = OpenTavDocument(WriteSmallCatalog(dir), TOpenMode::ReadOnly);
    ExportQuestions({file->Root}, TExchangeFormat::MoodleXml, dir / "k.xml");
    ExpectWellFormed(dir / "k.xml");
    std::string xml = ReadText(dir / "k.xml");
    // One category per area and topic, the pictures embedded.
    EXPECT_NE(xml.find("Kleiner Austauschkatalog/Formate/Gemischtes"), std::string::npos);
    EXPECT_NE(xml.find("Kleiner Austauschkatalog/Formate/Auszeichnungen"), std::string::npos);
    // @@PLUGINFILE@@ is how Moodle XML points at embedded files, and the base64 encoding shows the
    // image data travels inside the XML.
    EXPECT_NE(xml.find("@@PLUGINFILE@@"), std::string::npos);
    EXPECT_NE(xml.find("encoding=\"base64\""), std::string::npos);
}

// Every XML file of a package is well-formed, the manifest lists every file
// and the identifiers are unique.
void CheckPackage(const std::string& zip, const std::string& folder)
{
    // Unzip already reports a failing extraction; an empty list would make every check below pass
    // trivially, hence the assertion.
    std::vector<std::string> names = Unzip(zip, folder);
    ASSERT_FALSE(names.empty());
    std::string manifest = ReadText(folder + "/imsmanifest.xml");
    ASSERT_FALSE(manifest.empty()) << "no imsmanifest.xml";
    std::vector<std::string> hrefs = Attributes(manifest, "href");
    std::set<std::string> listed(hrefs.begin(), hrefs.end());
    for (const std::string& name : names) {
        // Only names ending in .xml go to xmllint, the manifest included.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".xml")
            ExpectWellFormed(folder + "/" + name);
        // The manifest need not list itself; every other file must appear among its href values.
        if (name != "imsmanifest.xml") {
            EXPECT_TRUE(listed.count(name)) << name << " not in the manifest";
        }
    }
    // And the reverse: every href must name a file actually in the package.
    for (const std::string& href : listed)
        EXPECT_TRUE(std::find(names.begin(), names.end(), href) != names.end())
            << href << " listed but not in the package";
    // Identifiers are compared as a set against the full list, so any duplicate shrinks the set
    // and fails.
    std::vector<std::string> identifiers = Attributes(manifest, "identifier");
    EXPECT_EQ(std::set<std::string>(identifiers.begin(), identifiers.end()).size(),
              identifiers.size());
    std::set<std::string> items;
    for (const std::string& name : names) {
        std::string xml = ReadText(folder + "/" + name);
        // The blank after the element name skips assessmentItemRef; only the opening tag, up to
        // its first '>', is searched, so identifiers of nested elements are not counted.
        size_t at = xml.find("<assessmentItem ");
        if (at == std::string::npos)
            continue;
        std::vector<std::string> ids =
            Attributes(xml.substr(at, xml.find('>', at) - at), "identifier");
        ASSERT_EQ(ids.size(), 1u) << name;
        EXPECT_TRUE(items.insert(ids[0]).second) << "identifier " << ids[0] << " twice";
    }
}

TEST(RoundTripFiles, QtiPackageOfACatalog)
{
    TTempDir dir;
    auto file = OpenTavDocument(Examples + "/Beispielkatalog.kat", TOpenMode::ReadOnly);
    std::string small = WriteSmallCatalog(dir);
    auto other = OpenTavDocument(small, TOpenMode::ReadOnly);
    // Both catalogs reuse the same zip path and folder; remove_all clears the first extraction, so
    // its files cannot show up as unlisted in the second check.
    for (TTavObj* root : {file->Root, other->Root}) {
        std::string zip = dir / "p.zip";
        ExportQuestions({root}, TExchangeFormat::Qti, zip);
        std::filesystem::remove_all(dir / "p");
        CheckPackage(zip, dir / "p");
    }
}

TEST(RoundTripFiles, QtiTestOfAnExamListsItsQuestionsInOrder)
{
    TTempDir dir;
    // A copy beside its catalog, as the collection refers to it.
    for (const char* name : {"Beispielarbeiten.arb", "Beispielkatalog.kat"})
        std::filesystem::copy_file(Examples + "/" + name, dir / name);
    auto file = OpenTavDocument(dir / "Beispielarbeiten.arb", TOpenMode::ReadOnly);
    // A dynamic_cast to a reference throws std::bad_cast if the opened document is not a TTavExam.
    auto& exam = dynamic_cast<TTavExam&>(*file);
    TTavObj* first = nullptr;
    // The exam exported is the first root child whose GetObjType is 1.
    for (TTavObj* node = file->Root->FirstChild(); node && !first; node = node->Next)
        if (GetObjType(node) == 1)
            first = node;
    ASSERT_TRUE(first);
    std::vector<std::string> titles;
    // Expected titles come from entries numbered under 'a', resolved through the exam's selection;
    // entries that do not resolve, or resolve to something other than a question, are skipped, so
    // the list keeps stored order.
    for (TTavObj* entry = first->FirstChild(); entry; entry = entry->Next)
        if (TYPE_IS_NUMBERED(entry->Key, 'a'))
            if (TTavObj* question = exam.ResolveSelection(ReadExamSelection(entry)))
                if (IsQuestion(question))
                    titles.push_back(Title(question));
    ASSERT_FALSE(titles.empty());

    std::string zip = dir / "arbeit.zip";
    // Exporting an exam must write exactly the questions it resolves.
    TExchangeReport report = ExportExam(first, TExchangeFormat::Qti, zip);
    EXPECT_EQ(report.Questions, int(titles.size()));
    CheckPackage(zip, dir / "p");
    std::string test;
    // The assessmentTest file may sit anywhere in the extraction; if several match, the last one
    // found is kept.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "p")) {
        std::string xml = ReadText(entry.path().string());
        if (entry.is_regular_file() && xml.find("<assessmentTest") != std::string::npos)
            test = entry.path().string();
    }
    ASSERT_FALSE(test.empty()) << "no assessmentTest in the package";
    // Item hrefs in the test are resolved relative to the test's own folder.
    std::string folder = std::filesystem::path(test).parent_path().string();
    std::vector<std::string> inOrder;
    std::string xml = ReadText(test);
    // Each assessmentItemRef, in document order, leads to its item file, and the title on that
    // item's opening tag is collected, so the sequence is compared against the exam's stored
    // order.
    for (size_t at = xml.find("<assessmentItemRef"); at != std::string::npos;
         at = xml.find("<assessmentItemRef", at + 1)) {
        std::vector<std::string> href = Attributes(xml.substr(at, xml.find('>', at) - at), "href");
        ASSERT_EQ(href.size(), 1u);
        std::string item = ReadText(folder + "/" + href[0]);
        size_t head = item.find("<assessmentItem ");
        ASSERT_NE(head, std::string::npos) << href[0];
        std::vector<std::string> title =
            Attributes(item.substr(head, item.find('>', head) - head), "title");
        ASSERT_EQ(title.size(), 1u) << href[0];
        inOrder.push_back(title[0]);
    }
    EXPECT_EQ(inOrder, titles);
}

} // namespace
