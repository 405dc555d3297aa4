// QTI 2.1 content packages: writing and reading back every kind of
// question, the package checked by the real xmllint and unzip, items
// written by hand after the public examples, and damaged input.

#include "exchange/QtiPackage.h"

#include "exchange/ZipArchive.h"
#include "support/Errors.h"

#include "../store/StoreTestUtil.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using TFiles = std::map<std::string, std::string>;

// Reads a QTI test file as raw bytes from the test data folder. An empty result is flagged, so a
// missing file fails visibly instead of being parsed as empty input.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(QUORVAT_TEST_DATA) + "/exchange/qti/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << name;
    return bytes.str();
}

// Unpacks every entry into a map from archive path to bytes. Each Read result is dereferenced
// directly, since the tests only unpack archives they built or the writer produced.
TFiles Unpack(const std::string& zip)
{
    TZipReader reader(zip, "");
    TFiles files;
    for (int64_t i = 0; i < reader.Count(); ++i)
        files[reader.Name(i)] = *reader.Read(i, 1u << 30);
    return files;
}

// Builds a zip from name and data pairs in the given order. Tests use it to craft packages by
// hand, including damaged ones.
std::string Pack(const std::vector<std::pair<std::string, std::string>>& files)
{
    TZipWriter writer;
    for (const auto& [name, data] : files)
        writer.Add(name, data);
    return writer.Finish();
}

// Encodes a solid-colour image of the given size as PNG bytes through Qt. Different colours or
// sizes give different bytes, so the tests can tell the pictures apart.
std::string Png(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Runs a program and returns its exit code and standard output.
std::pair<int, std::string> RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to 60 seconds. Anything on standard error fails the test even when the exit code is
    // zero.
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    std::string out = process.readAllStandardOutput().toStdString();
    std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(err, "") << program.toStdString();
    return {process.exitCode(), out};
}

// Reduces HTML to plain text, so markup the package rewrites does not count as a difference.
std::string Plain(const std::string& html)
{
    return HtmlToPlain(html);
}

// Fields in order: HTML, fraction, tolerance and empty feedback.
TExchangeAnswer Answer(const std::string& html, double fraction, double tolerance = 0)
{
    return {html, fraction, tolerance, {}};
}

// One question of every kind, pictures with the same name in two questions,
// several right answers with fractions, marks that a text can spoil.
TExchangeSet SampleSet()
{
    TExchangeSet set;
    set.Title = "Naturkunde „Probe“ & mehr";
    TExchangeQuestion q;

    // The title has angle brackets and an ampersand. The text uses strong, em, u, sub, sup and a
    // list whose items are not closed.
    q.Title = "Farbe <des> Himmels";
    q.Kind = TExchangeKind::MultipleChoice;
    q.QuestionHtml = "<p>Welche Farbe hat der <strong>Himmel</strong>?</p>"
                     "<p>Zweiter Absatz &amp; <em>mehr</em> <u>unterstrichen</u> H<sub>2</sub>O "
                     "x<sup>2</sup></p><ul><li>eins<li>zwei</ul>";
    q.Answers = {Answer("<p>blau</p>", 100), Answer("rot", 0), Answer("<p>grün &lt;3</p>", 0)};
    q.Difficulty = 42;
    q.Domains = {"Physik", "Optik & Licht"};
    set.Questions.push_back(q);

    q = {};
    q.Title = "Edelgase";
    q.Kind = TExchangeKind::MultipleChoice;
    q.QuestionHtml = "Welche sind Edelgase?<br>Mehrere sind richtig.";
    // Fractions of 50, 50 and -25 give a choice with several right answers and a penalty.
    q.Answers = {Answer("Helium", 50), Answer("Neon", 50), Answer("Chlor", -25),
                 Answer("Stickstoff", 0)};
    set.Questions.push_back(q);

    q = {};
    q.Title = "Bild";
    q.Kind = TExchangeKind::MultipleChoice;
    q.QuestionHtml = "<p>Was zeigt <img src=\"bild.png\" width=\"16\" height=\"8\" alt=\"Ein "
                     "Bild\"> das Bild?</p><table><tr><td>a</td><td><img src=\"b b.png\" "
                     "alt=\"\"></td></tr></table>";
    q.Answers = {Answer("<img src=\"bild.png\" width=\"16\" height=\"8\" alt=\"\">", 100),
                 Answer("nichts", 0)};
    // Two pictures, one with a space in its name. The next question reuses the name bild.png for
    // different bytes, so the writer must keep both apart in the package.
    q.Files = {{"bild.png", "image/png", Png(16, 8, qRgb(255, 0, 0))},
               {"b b.png", "image/png", Png(3, 5, qRgb(0, 0, 255))}};
    set.Questions.push_back(q);

    q = {};
    q.Title = "Noch ein Bild";
    q.Kind = TExchangeKind::Description;
    q.QuestionHtml = "<p><img src=\"bild.png\" width=\"4\" height=\"4\" alt=\"\"></p>";
    q.Files = {{"bild.png", "image/png", Png(4, 4, qRgb(0, 255, 0))}};
    set.Questions.push_back(q);

    q = {};
    q.Title = "Aufsatz";
    q.Kind = TExchangeKind::Text;
    q.QuestionHtml = "<p>Beschreiben Sie den Wasserkreislauf.</p>";
    q.AnswerHtml = "<p>Verdunstung, <b>Kondensation</b>, Niederschlag.</p>";
    q.Difficulty = 7;
    set.Questions.push_back(q);

    q = {};
    q.Title = "Hauptstadt";
    q.Kind = TExchangeKind::ShortAnswer;
    q.QuestionHtml = "<p>Die Hauptstadt Frankreichs?</p>";
    q.Answers = {Answer("Paris", 100), Answer("Lutetia", 50)};
    set.Questions.push_back(q);

    q = {};
    q.Title = "Pi";
    q.Kind = TExchangeKind::Numerical;
    q.QuestionHtml = "<p>Pi auf eine Stelle?</p>";
    // A numerical answer with a tolerance of 0.05.
    q.Answers = {Answer("3.1", 100, 0.05)};
    set.Questions.push_back(q);

    q = {};
    q.Title = "Erde";
    q.Kind = TExchangeKind::TrueFalse;
    q.QuestionHtml = "<p>Die Erde ist eine Scheibe.</p>";
    q.Answers = {Answer("Wahr", 0), Answer("Falsch", 100)};
    set.Questions.push_back(q);
    return set;
}

// Compares the sets question by question. HTML is compared as plain text, and fractions and
// tolerances only to within a small margin.
void ExpectSameQuestions(const TExchangeSet& written, const TExchangeSet& read)
{
    ASSERT_EQ(read.Questions.size(), written.Questions.size());
    for (size_t i = 0; i < written.Questions.size(); ++i) {
        const TExchangeQuestion& w = written.Questions[i];
        const TExchangeQuestion& r = read.Questions[i];
        SCOPED_TRACE(w.Title);
        EXPECT_EQ(r.Title, w.Title);
        EXPECT_EQ(r.Kind, w.Kind);
        EXPECT_EQ(Plain(r.QuestionHtml), Plain(w.QuestionHtml));
        EXPECT_EQ(Plain(r.AnswerHtml), Plain(w.AnswerHtml));
        EXPECT_EQ(r.Difficulty, w.Difficulty);
        EXPECT_EQ(r.Domains, w.Domains);
        ASSERT_EQ(r.Answers.size(), w.Answers.size());
        for (size_t a = 0; a < w.Answers.size(); ++a) {
            EXPECT_EQ(Plain(r.Answers[a].Html), Plain(w.Answers[a].Html)) << a;
            EXPECT_NEAR(r.Answers[a].Fraction, w.Answers[a].Fraction, 1e-6) << a;
            EXPECT_NEAR(r.Answers[a].Tolerance, w.Answers[a].Tolerance, 1e-9) << a;
        }
        // Every picture comes back with its bytes, under a name the HTML uses.
        ASSERT_EQ(r.Files.size(), w.Files.size());
        // Files are matched by content, not by name, because names may change: b b.png comes back
        // as b_b.png. The matched name must then appear in a src of the question text.
        for (const TExchangeFile& file : w.Files) {
            auto same = std::find_if(r.Files.begin(), r.Files.end(),
                                     [&](const TExchangeFile& f) { return f.Data == file.Data; });
            ASSERT_NE(same, r.Files.end()) << file.Name;
            EXPECT_EQ(same->MimeType, file.MimeType);
            EXPECT_NE(r.QuestionHtml.find("src=\"" + same->Name + "\""), std::string::npos)
                << r.QuestionHtml;
        }
    }
}

TEST(QtiPackage, RoundTripOfEveryKind)
{
    TExchangeSet set = SampleSet();
    // Both the plain collection and the test form must round-trip, and the AsTest flag must
    // survive.
    for (bool asTest : {false, true}) {
        SCOPED_TRACE(asTest);
        set.AsTest = asTest;
        TExchangeReport written;
        std::string zip = WriteQtiPackage(set, written);
        EXPECT_EQ(written.Questions, int(set.Questions.size()));
        EXPECT_EQ(written.LeftOut, std::vector<std::string>());
        // The sample set needs no converting or dropping in either form.
        EXPECT_EQ(written.Converted, std::vector<std::string>());

        TExchangeReport report;
        TExchangeSet read = ReadQti(zip, report);
        EXPECT_EQ(report.LeftOut, std::vector<std::string>());
        EXPECT_EQ(read.Title, set.Title);
        EXPECT_EQ(read.AsTest, asTest);
        ExpectSameQuestions(set, read);
    }
    // Pictures and sizes as the convention writes them.
    TExchangeReport report;
    // Exact HTML after a round trip. A space in a file name becomes an underscore, and a picture
    // without a size gains its pixel size from the PNG. Unclosed list items are closed, and bare
    // text is wrapped in a paragraph.
    TExchangeSet read = ReadQti(WriteQtiPackage(set, report), report);
    EXPECT_EQ(read.Questions[2].QuestionHtml,
              "<p>Was zeigt <img src=\"bild.png\" width=\"16\" height=\"8\" alt=\"Ein Bild\"> "
              "das Bild?</p><table><tr><td>a</td><td><img src=\"b_b.png\" width=\"3\" "
              "height=\"5\" alt=\"\"></td></tr></table>");
    EXPECT_EQ(read.Questions[0].QuestionHtml,
              "<p>Welche Farbe hat der <strong>Himmel</strong>?</p><p>Zweiter Absatz &amp; "
              "<em>mehr</em> <u>unterstrichen</u> H<sub>2</sub>O x<sup>2</sup></p><ul><li>eins"
              "</li><li>zwei</li></ul>");
    EXPECT_EQ(read.Questions[1].QuestionHtml, "<p>Welche sind Edelgase?<br>Mehrere sind "
                                              "richtig.</p>");
    EXPECT_EQ(read.Questions[2].Answers[0].Html,
              "<img src=\"bild.png\" width=\"16\" height=\"8\" alt=\"\">");
}

// Writes every file of the package into a folder.
void Extract(const std::string& zip, const TTempDir& dir)
{
    // Writes under an x subfolder, so entry paths cannot clash with paket.zip in the same
    // temporary folder.
    for (const auto& [name, data] : Unpack(zip)) {
        std::filesystem::path path = dir / ("x/" + name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << data;
    }
}

// Collects the named attribute of every start element with this local name, in document order. A
// missing attribute gives an empty string, and a parse error fails the test.
std::vector<std::string> Attributes(const std::string& xml, const char* element,
                                    const char* attribute)
{
    std::vector<std::string> values;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.name() == QLatin1String(element))
            values.push_back(reader.attributes().value(attribute).toString().toStdString());
    EXPECT_FALSE(reader.hasError());
    return values;
}

TEST(QtiPackage, WellFormedWithUniqueIdentifiersAndACompleteManifest)
{
    TExchangeSet set = SampleSet();
    set.AsTest = true;
    // Identifiers: one taken as it is, one twice, one not a name, one clashing
    // with a made one.
    set.Questions[0].Identifier = "frage_1";
    // The outcome is checked in refs below. Only the first frage_1 is kept, and the other seven
    // questions get made identifiers item001 to item007 in order.
    set.Questions[1].Identifier = "frage_1";
    set.Questions[2].Identifier = "1 Frage";
    set.Questions[3].Identifier = "item001";
    TExchangeReport report;
    std::string zip = WriteQtiPackage(set, report);
    TTempDir dir;
    std::ofstream(dir / "paket.zip", std::ios::binary) << zip;
    // The zip is saved whole for unzip and also extracted for xmllint.
    Extract(zip, dir);

    // The real unzip lists what the manifest names, and nothing else.
    auto [code, listing] = RunProgram("unzip", {"-Z1", QString::fromStdString(dir / "paket.zip")});
    EXPECT_EQ(code, 0);
    std::set<std::string> listed;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        listed.insert(line);
    TFiles files = Unpack(zip);
    // The manifest's file hrefs must name each entry once. Together with the manifest itself they
    // must match the archive listing exactly.
    std::vector<std::string> named = Attributes(files["imsmanifest.xml"], "file", "href");
    std::set<std::string> expected(named.begin(), named.end());
    EXPECT_EQ(expected.size(), named.size()) << "a file named twice";
    expected.insert("imsmanifest.xml");
    EXPECT_EQ(listed, expected);
    // 8 items and 3 distinct pictures give 11 entries. The two bild.png files hold different
    // bytes, and b b.png is the third picture. The test file and the manifest bring the total to
    // 13.
    EXPECT_EQ(listed.size(), 8 + 3 + 2u); // items, pictures, test and manifest

    // Every XML file is well-formed for xmllint.
    for (const std::string& name : listed) {
        // Only .xml entries are linted; the pictures are skipped.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".xml")
            continue;
        auto [lint, out] =
            RunProgram("xmllint", {"--noout", QString::fromStdString(dir / ("x/" + name))});
        EXPECT_EQ(lint, 0) << name;
    }

    // Identifiers are unique: items in the package, resources in the manifest.
    std::vector<std::string> items;
    // Item files are entries under items/ that are not in an images folder. Each must hold exactly
    // one assessmentItem whose identifier is also its file name.
    for (const auto& [name, data] : files)
        if (name.rfind("items/", 0) == 0 && name.find("/images/") == std::string::npos) {
            std::vector<std::string> ids = Attributes(data, "assessmentItem", "identifier");
            ASSERT_EQ(ids.size(), 1u) << name;
            EXPECT_EQ(name, "items/" + ids[0] + ".xml");
            items.push_back(ids[0]);
        }
    std::vector<std::string> refs =
        Attributes(files["tests/test.xml"], "assessmentItemRef", "identifier");
    EXPECT_EQ(refs, (std::vector<std::string>{"frage_1", "item001", "item002", "item003", "item004",
                                              "item005", "item006", "item007"}));
    EXPECT_EQ(std::set<std::string>(items.begin(), items.end()),
              std::set<std::string>(refs.begin(), refs.end()));
    std::vector<std::string> resources =
        Attributes(files["imsmanifest.xml"], "resource", "identifier");
    // Resource identifiers in the manifest must be distinct; duplicates would shrink the set.
    EXPECT_EQ(std::set<std::string>(resources.begin(), resources.end()).size(), resources.size());

    // The identifiers read back.
    TExchangeSet read = ReadQti(zip, report);
    ASSERT_EQ(read.Questions.size(), 8u);
    EXPECT_EQ(read.Questions[0].Identifier, "frage_1");
    // Reading gives the identifiers as written, not as requested, so the second question now
    // carries item001.
    EXPECT_EQ(read.Questions[1].Identifier, "item001");
}

TEST(QtiPackage, ItemsWrittenAfterThePublicExamples)
{
    TExchangeReport report;
    // ReadQti accepts a single item file as well as a zip package.
    TExchangeSet set = ReadQti(Fixture("choice.xml"), report);
    ASSERT_EQ(set.Questions.size(), 1u);
    const TExchangeQuestion& choice = set.Questions[0];
    EXPECT_EQ(choice.Title, "Gepäck & Sicherheit");
    EXPECT_EQ(choice.Identifier, "choice");
    EXPECT_EQ(choice.Kind, TExchangeKind::MultipleChoice);
    EXPECT_EQ(choice.QuestionHtml,
              "<p>Sehen Sie sich den Text an.</p><p>Ein <strong>herrenloser</strong> Koffer "
              "&lt;steht&gt; am Gleis – was tun?</p><p>Was sollten Sie tun?</p>");
    ASSERT_EQ(choice.Answers.size(), 3u);
    EXPECT_EQ(choice.Answers[0].Html, "Das Personal verständigen.");
    EXPECT_EQ(choice.Answers[0].Fraction, 100);
    EXPECT_EQ(choice.Answers[1].Html, "Den Koffer <em>öffnen</em>.");
    EXPECT_EQ(choice.Answers[1].Fraction, 0);
    EXPECT_EQ(choice.Answers[1].FeedbackHtml, "<p>Lieber nicht.</p>");

    set = ReadQti(Fixture("choice_multiple.xml"), report);
    ASSERT_EQ(set.Questions.size(), 1u);
    EXPECT_EQ(set.Questions[0].QuestionHtml, "<p>Welche sind <em>Edelgase</em>?</p>");
    std::vector<double> fractions;
    for (const TExchangeAnswer& answer : set.Questions[0].Answers)
        fractions.push_back(answer.Fraction);
    // The multiple-response item's scores map to the fractions 50, 50 and -25.
    EXPECT_EQ(fractions, (std::vector<double>{50, 50, -25}));

    set = ReadQti(Fixture("extended_text.xml"), report);
    ASSERT_EQ(set.Questions.size(), 1u);
    EXPECT_EQ(set.Questions[0].Kind, TExchangeKind::Text);
    EXPECT_EQ(set.Questions[0].QuestionHtml,
              "<p>Sie haben zehn Minuten.</p><p>Lesen Sie das Gedicht.</p><p>Der Mond ist "
              "aufgegangen,<br>die goldnen Sternlein prangen</p><p>Beschreiben Sie die "
              "Stimmung.</p>");
    EXPECT_EQ(set.Questions[0].AnswerHtml, "<p>Ruhe, <strong>Geborgenheit</strong>.</p>");

    set = ReadQti(Fixture("text_entry.xml"), report);
    ASSERT_EQ(set.Questions.size(), 1u);
    EXPECT_EQ(set.Questions[0].Kind, TExchangeKind::ShortAnswer);
    // The text entry gap is removed from the text, leaving an empty place before the full stop.
    EXPECT_EQ(set.Questions[0].QuestionHtml, "<p>Die Hauptstadt Frankreichs ist .</p>");
    ASSERT_EQ(set.Questions[0].Answers.size(), 2u);
    EXPECT_EQ(set.Questions[0].Answers[0].Html, "Paris");
    EXPECT_EQ(set.Questions[0].Answers[0].Fraction, 100);
    EXPECT_EQ(set.Questions[0].Answers[1].Fraction, 50);
    EXPECT_EQ(report.LeftOut, std::vector<std::string>());

    // An item using only an unsupported interaction gives no question, only a left-out entry.
    set = ReadQti(Fixture("order.xml"), report);
    EXPECT_TRUE(set.Questions.empty());
    EXPECT_EQ(report.LeftOut,
              std::vector<std::string>{"Frage 1 „Reihenfolge“: Interaktion 'orderInteraction' wird "
                                       "nicht unterstützt."});
}

TEST(QtiPackage, PackageWithoutManifestPicturesAndForeignPaths)
{
    // Items in a folder of their own with pictures beside and above them,
    // a path that tries to leave the package, a picture inside the XML and
    // an unsupported item in between; no manifest.
    std::string png = Png(2, 3, qRgb(1, 2, 3));
    std::string item = Fixture("choice.xml");
    std::string withPictures =
        "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" identifier=\"i\" "
        "title=\"Bilder\" adaptive=\"false\" timeDependent=\"false\"><itemBody><p>"
        "<img src=\"../media/k%20a.png\" alt=\"Katze\"/>"
        "<img src=\"bilder/k a.png\" alt=\"\" width=\"20px\" height=\"30\"/>"
        "<object data=\"/media/k a.png\" type=\"image/png\">Ersatz</object>"
        "<img src=\"../../../../etc/passwd\" alt=\"\"/>"
        "<img src=\"http://example.org/a.png\" alt=\"\"/>"
        "<img src=\"data:image/png;base64," +
        QByteArray::fromStdString(png).toBase64().toStdString() +
        "\" alt=\"\"/></p></itemBody></assessmentItem>";
    // The package has no manifest. Besides the three items it holds a text file, an XML file with
    // a foreign root and bytes that are not XML. Those three are skipped without a message, so
    // only a.xml and b.xml become questions.
    std::string zip = Pack({{"readme.txt", "kein XML"},
                            {"q/a.xml", item},
                            {"q/order.xml", Fixture("order.xml")},
                            {"q/b.xml", withPictures},
                            {"q/bilder/k a.png", png + "x"},
                            {"media/k a.png", png},
                            {"other.xml", "<quiz/>"},
                            {"kaputt.xml", std::string("\0\1 kein XML", 12)}});
    TExchangeReport report;
    TExchangeSet set = ReadQti(zip, report);
    ASSERT_EQ(set.Questions.size(), 2u);
    EXPECT_EQ(set.Questions[0].Title, "Gepäck & Sicherheit");
    const TExchangeQuestion& q = set.Questions[1];
    // ../media and /media both resolve to media/k a.png. The picture beside the item differs by
    // one byte and so becomes k a_2.png. The object element turns into an img, and the data URL
    // becomes bild.png. A given width of 20px is kept as 20; other sizes come from the PNG.
    EXPECT_EQ(q.QuestionHtml, "<p><img src=\"k a.png\" width=\"2\" height=\"3\" alt=\"Katze\">"
                              "<img src=\"k a_2.png\" width=\"20\" height=\"30\" alt=\"\">"
                              "<img src=\"k a.png\" width=\"2\" height=\"3\" alt=\"\">"
                              "<img src=\"bild.png\" width=\"2\" height=\"3\" alt=\"\"></p>");
    // The data URL picture stays a file of its own even though its bytes equal the first file's.
    ASSERT_EQ(q.Files.size(), 3u);
    EXPECT_EQ(q.Files[0].Data, png);
    EXPECT_EQ(q.Files[1].Data, png + "x");
    EXPECT_EQ(q.Files[2].Data, png);
    EXPECT_EQ(q.Files[2].MimeType, "image/png");
    // Question numbers count every item read, the unsupported one included, so the picture
    // messages name question 3. The climbing path is reported as missing under its resolved name,
    // and the http URL as outside the package.
    EXPECT_EQ(report.LeftOut,
              (std::vector<std::string>{
                  "Frage 2 „Reihenfolge“: Interaktion 'orderInteraction' wird nicht unterstützt.",
                  "Frage 3 „Bilder“: Das Bild „etc/passwd“ fehlt im Paket und wird ausgelassen.",
                  "Frage 3 „Bilder“: Das Bild „http://example.org/a.png“ liegt außerhalb des "
                  "Pakets und wird ausgelassen."}));
}

TEST(QtiPackage, TestOrderAndManifestMetadata)
{
    // The manifest names the items in one order, the test in another.
    auto item = [](const char* id) {
        return std::string("<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" "
                           "identifier=\"") +
               id + "\" title=\"" + id +
               "\" adaptive=\"false\" timeDependent=\"false\"><itemBody><p>" + id +
               "</p></itemBody></assessmentItem>";
    };
    std::string manifest = R"(<?xml version="1.0"?>
<manifest xmlns="http://www.imsglobal.org/xsd/imscp_v1p1" xmlns:imsmd="http://ltsc.ieee.org/xsd/LOM" identifier="m">
  <resources>
    <resource identifier="r1" type="imsqti_item_xmlv2p1" href="a.xml">
      <metadata><imsmd:lom><imsmd:general>
        <imsmd:keyword><imsmd:string>Chemie</imsmd:string></imsmd:keyword>
        <imsmd:description><imsmd:string>Keine Domäne</imsmd:string></imsmd:description>
        <imsmd:keyword><imsmd:string>Schwierigkeitsgrad: 12</imsmd:string></imsmd:keyword>
        <imsmd:keyword><imsmd:string>Schwierigkeitsgrad: 400</imsmd:string></imsmd:keyword>
      </imsmd:general></imsmd:lom></metadata>
      <file href="a.xml"/>
    </resource>
    <resource identifier="r2" type="imsqti_item_xmlv2p0" href="sub/b.xml"><file href="sub/b.xml"/></resource>
    <resource identifier="r3" type="imsqti_item_xmlv2p2" href="c.xml"><file href="c.xml"/></resource>
    <resource identifier="r4" type="webcontent" href="d.xml"><file href="d.xml"/></resource>
    <resource identifier="r5" type="imsqti_item_xmlv2p1"><file href="e.xml"/></resource>
    <resource identifier="t" type="imsqti_test_xmlv2p1" href="tests/t.xml"><file href="tests/t.xml"/></resource>
  </resources>
</manifest>)";
    std::string test =
        R"(<assessmentTest xmlns="http://www.imsglobal.org/xsd/imsqti_v2p1" identifier="t" title="Klausur">
  <testPart identifier="p" navigationMode="linear" submissionMode="individual">
    <assessmentSection identifier="s" title="S" visible="true">
      <assessmentItemRef identifier="c" href="../c.xml"/>
      <assessmentItemRef identifier="b" href="../sub/b.xml"/>
      <assessmentItemRef identifier="x" href="../fehlt.xml"/>
    </assessmentSection>
  </testPart>
</assessmentTest>)";
    std::string zip = Pack({{"imsmanifest.xml", manifest},
                            {"a.xml", item("a")},
                            {"sub/b.xml", item("b")},
                            {"c.xml", item("c")},
                            {"d.xml", item("d")},
                            {"e.xml", item("e")},
                            {"tests/t.xml", test}});
    TExchangeReport report;
    TExchangeSet set = ReadQti(zip, report);
    EXPECT_TRUE(set.AsTest);
    EXPECT_EQ(set.Title, "Klausur");
    std::vector<std::string> titles;
    for (const TExchangeQuestion& q : set.Questions)
        titles.push_back(q.Title);
    // The test's order comes first: c, then b, while the missing fehlt.xml is reported. Items the
    // manifest names but the test does not follow in manifest order. The webcontent resource d is
    // skipped, and e is found through its file element although its resource has no href. Items of
    // QTI 2.0, 2.1 and 2.2 are all read.
    EXPECT_EQ(titles, (std::vector<std::string>{"c", "b", "a", "e"}));
    // Item a has no interaction, so it reads as a description.
    EXPECT_EQ(set.Questions[2].Kind, TExchangeKind::Description);
    // Only the first difficulty keyword, 12, is taken. The second one, 400, stays an ordinary
    // keyword among the domains, and the description does not become a domain.
    EXPECT_EQ(set.Questions[2].Difficulty, 12);
    EXPECT_EQ(set.Questions[2].Domains,
              (std::vector<std::string>{"Chemie", "Schwierigkeitsgrad: 400"}));
    EXPECT_EQ(report.LeftOut,
              std::vector<std::string>{"Frage 3: Die Datei „fehlt.xml“ fehlt im Paket."});
}

// Returns the message of the error ReadQti throws, or an empty string when reading succeeds.
std::string ErrorOf(std::string_view data)
{
    TExchangeReport report;
    try {
        ReadQti(data, report);
    } catch (const ETavError& error) {
        return error.what();
    }
    return "";
}

TEST(QtiPackage, DamagedAndForeignInput)
{
    TExchangeReport report;
    std::string zip = WriteQtiPackage(SampleSet(), report);
    std::string item = Fixture("choice.xml");
    // Half of the item, so parsing stops early at a fixed place.
    std::string cut = item.substr(0, item.size() / 2);
    // The message depends on where the damage is. It may not be a package at all, or a broken zip.
    // A broken item on its own has no file name in the message, while a broken entry inside a
    // package is named.
    struct {
        std::string Data;
        std::string Message;
    } cases[] = {
        {"Nur ein Text.\n", "Die Datei ist kein QTI-Paket."},
        {"", "Die Datei ist kein QTI-Paket."},
        {zip.substr(0, zip.size() / 2), "Das QTI-Paket ist beschädigt: Es ist kein Zip-Archiv."},
        {"PK\x03\x04 kaputt", "Das QTI-Paket ist beschädigt: Es ist kein Zip-Archiv."},
        {"<?xml version=\"1.0\"?><quiz/>", "Die Datei ist kein QTI-Paket."},
        {cut, "Die QTI-Datei ist beschädigt (Zeile 16, Spalte 7): Premature end of document."},
        {Pack({{"items/x.xml", cut}}),
         "Die Datei „items/x.xml“ im QTI-Paket ist beschädigt (Zeile 16, Spalte 7): Premature "
         "end of document."},
        {Pack({{"imsmanifest.xml", "<manifest><resources>"}}),
         "Die Datei „imsmanifest.xml“ im QTI-Paket ist beschädigt (Zeile 1, Spalte 21): "
         "Premature end of document."},
        {Pack({{"imsmanifest.xml",
                "<manifest><resources><resource type=\"imsqti_item_xmlv2p1\" href=\"i.xml\"/>"
                "</resources></manifest>"},
               {"i.xml", cut}}),
         "Die Datei „i.xml“ im QTI-Paket ist beschädigt (Zeile 16, Spalte 7): Premature end of "
         "document."},
        {Pack({{"imsmanifest.xml", "<html/>"}}),
         "Die Datei „imsmanifest.xml“ ist kein Manifest eines QTI-Pakets."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.Data), c.Message) << c.Data.substr(0, 40);

    // A package without items reads as an empty set; the caller says so.
    TExchangeReport none;
    EXPECT_TRUE(
        ReadQti(Pack({{"readme.txt", "Hallo"}, {"a.xml", "<quiz/>"}}), none).Questions.empty());
    // The text file and the foreign XML are skipped silently, so LeftOut stays empty.
    EXPECT_EQ(none.LeftOut, std::vector<std::string>());
}

TEST(QtiPackage, OversizedEntriesAreNotUnpacked)
{
    // 60 MB of zeros pack into a small picture entry.
    std::string item = "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" "
                       "identifier=\"i\" title=\"Groß\"><itemBody><p>Text<img src=\"big.png\" "
                       "alt=\"\"/></p></itemBody></assessmentItem>";
    // 60u << 20 is 62,914,560 bytes, above the 50 MB the message names.
    std::string zip = Pack({{"i.xml", item}, {"big.png", std::string(60u << 20, '\0')}});
    TExchangeReport report;
    TExchangeSet set = ReadQti(zip, report);
    ASSERT_EQ(set.Questions.size(), 1u);
    // The picture is dropped from both the HTML and the files, and a single left-out message names
    // it.
    EXPECT_EQ(set.Questions[0].QuestionHtml, "<p>Text</p>");
    EXPECT_TRUE(set.Questions[0].Files.empty());
    EXPECT_EQ(report.LeftOut,
              std::vector<std::string>{"Frage 1 „Groß“: Das Bild „big.png“ ist zu groß (mehr als "
                                       "50 MB) und wird ausgelassen."});
}

TEST(QtiPackage, WriterReportsWhatThePackageDoesNotCarry)
{
    TExchangeSet set;
    TExchangeQuestion q;
    q.Label = "Aufgabe 1.1.1 „Zahl“";
    q.Category = {"Katalog", "Fach", "Thema"};
    q.Kind = TExchangeKind::Numerical;
    q.QuestionHtml = "<p>Zahl? <img src=\"fehlt.png\"></p>";
    // A decimal comma is accepted and written with a point, so 2.5 comes back. A non-number is
    // dropped, and only the first right number is kept.
    q.Answers = {Answer("2,5", 100), Answer("drei", 100), Answer("4", 100)};
    q.GeneralFeedbackHtml = "<p>Gut.</p>";
    // frei.png is never referenced, while fehlt.png is referenced but has no file. Both are
    // reported.
    q.Files = {{"frei.png", "image/png", "x"}};
    set.Questions.push_back(q);
    TExchangeReport report;
    std::string zip = WriteQtiPackage(set, report);
    // The message about the category is not tied to a question and comes last.
    EXPECT_EQ(report.LeftOut,
              (std::vector<std::string>{
                  "Aufgabe 1.1.1 „Zahl“: Die Antwort „drei“ ist keine Zahl und wird ausgelassen.",
                  "Aufgabe 1.1.1 „Zahl“: Das QTI-Paket trägt nur eine richtige Zahl; „4“ wird "
                  "ausgelassen.",
                  "Aufgabe 1.1.1 „Zahl“: Das Bild „fehlt.png“ fehlt und wird ausgelassen.",
                  "Aufgabe 1.1.1 „Zahl“: Rückmeldungen werden in das QTI-Paket nicht übernommen.",
                  "Aufgabe 1.1.1 „Zahl“: Die Datei „frei.png“ kommt im Text nicht vor und wird "
                  "ausgelassen.",
                  "Die Einordnung in Fachgebiete und Themen trägt das QTI-Paket nicht; die "
                  "Aufgaben stehen dort ohne Gliederung."}));
    TExchangeSet read = ReadQti(zip, report);
    ASSERT_EQ(read.Questions.size(), 1u);
    ASSERT_EQ(read.Questions[0].Answers.size(), 1u);
    EXPECT_EQ(read.Questions[0].Answers[0].Html, "2.5");
    // Only the item and the manifest are packed: no test file and no pictures.
    EXPECT_EQ(Unpack(zip).size(), 2u); // the item and the manifest
}

// A choice interaction without choices is kept as a description and reported as converted, not
// left out.
TEST(QtiPackage, ChoiceWithoutChoicesBecomesADescription)
{
    std::string item = "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" "
                       "identifier=\"i\" title=\"Leer\"><itemBody><p>Frage</p>"
                       "<choiceInteraction responseIdentifier=\"RESPONSE\"/></itemBody>"
                       "</assessmentItem>";
    TExchangeReport report;
    TExchangeSet set = ReadQti(item, report);
    ASSERT_EQ(set.Questions.size(), 1u);
    EXPECT_EQ(set.Questions[0].Kind, TExchangeKind::Description);
    EXPECT_EQ(set.Questions[0].QuestionHtml, "<p>Frage</p>");
    EXPECT_EQ(report.Converted,
              std::vector<std::string>{"Frage 1 „Leer“: Die Auswahl hat keine Antworten; die "
                                       "Aufgabe wird ohne Antwort übernommen."});
}

// 20,000 nested span and b pairs give 40,000 levels. Reading must keep the text.
TEST(QtiPackage, DeepNestingGivesItsText)
{
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<span><b>";
    deep += "tief";
    for (int i = 0; i < 20000; ++i)
        deep += "</b></span>";
    std::string item = "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" "
                       "identifier=\"i\" title=\"Tief\"><itemBody><div>" +
                       deep + "</div></itemBody></assessmentItem>";
    TExchangeReport report;
    TExchangeSet set = ReadQti(item, report);
    ASSERT_EQ(set.Questions.size(), 1u);
    EXPECT_EQ(Plain(set.Questions[0].QuestionHtml), "tief");
    // The writer takes the same nesting as HTML.
    set.Questions[0].QuestionHtml = "<p>" + deep + "</p>";
    // Writes and reads back the same nesting, so the writer is checked as well.
    TExchangeSet again = ReadQti(WriteQtiPackage(set, report), report);
    ASSERT_EQ(again.Questions.size(), 1u);
    EXPECT_EQ(Plain(again.Questions[0].QuestionHtml), "tief");
}

} // namespace
