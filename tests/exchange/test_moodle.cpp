// Moodle XML: reading files written from the format's documentation, broken
// files with their messages, and writing every kind of question (checked by
// the real xmllint and by reading it back).

#include "exchange/MoodleXml.h"

#include "../TestFixtures.h"
#include "../store/StoreTestUtil.h"
#include "TextFormatSamples.h"
#include "exchange/ExchangeText.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// Reads one file from the Moodle test data folder and parses it. The caller's report collects
// whatever was converted or left out.
TExchangeSet ReadFixtureSet(const std::string& name, TExchangeReport& report)
{
    return ReadMoodleXml(ReadFixture("exchange/moodle/" + name), report);
}

// Returns the message of the error that ReadMoodleXml throws for the data. When parsing succeeds
// it returns a marker text, so a case that wrongly passes fails with a readable difference.
std::string ErrorOf(std::string_view data)
{
    TExchangeReport report;
    try {
        ReadMoodleXml(data, report);
    } catch (const ETavError& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

// The file holds seven supported questions plus a matching and a cloze question. Those two are
// dropped with one left-out entry each, which is why the messages number questions up to 9 while
// only seven come back.
TEST(MoodleXml, ReadsEveryTypeOfTheDocumentation)
{
    TExchangeReport report;
    TExchangeSet set = ReadFixtureSet("all_types.xml", report);
    ASSERT_EQ(set.Questions.size(), 7u);
    // The path as read keeps the leading "$course$" and "top" parts. A name containing a slash
    // stays a single element.
    const std::vector<std::string> lenses = {"$course$", "top", "Physik", "Mechanik und/oder Optik",
                                             "Linsen"};

    const TExchangeQuestion& focal = set.Questions[0];
    EXPECT_EQ(focal.Kind, TExchangeKind::MultipleChoice);
    EXPECT_EQ(focal.Title, "Brennweite");
    // Label numbers the question by its place in the file and quotes its title. The left-out
    // messages below use the same form.
    EXPECT_EQ(focal.Label, "Frage 1 „Brennweite“");
    EXPECT_EQ(focal.Category, lenses);
    EXPECT_EQ(focal.QuestionHtml, "<p>Wie gro&szlig; ist die <b>Brennweite</b>? <img "
                                  "src=\"linse rot.png\" alt=\"Linse\" width=\"20\" "
                                  "height=\"20\"></p>");
    ASSERT_EQ(focal.Files.size(), 1u);
    EXPECT_EQ(focal.Files[0].Name, "linse rot.png");
    EXPECT_EQ(focal.Files[0].MimeType, "image/png");
    EXPECT_EQ(focal.Files[0].Data, SamplePng());
    EXPECT_EQ(focal.GeneralFeedbackHtml, "<p>Siehe Kapitel 3.</p>");
    ASSERT_EQ(focal.Answers.size(), 2u);
    EXPECT_EQ(focal.Answers[0].Html, "<p>10 cm</p>");
    EXPECT_EQ(focal.Answers[0].Fraction, 100);
    EXPECT_EQ(focal.Answers[0].FeedbackHtml, "Gut.");
    EXPECT_EQ(focal.Answers[1].Html, "<p>20 cm &amp; mehr</p>");
    EXPECT_EQ(focal.Answers[1].Fraction, 0);
    // Difficulty and Domains come back from the question's tags. A tag that fits neither is
    // reported by the first left-out message below instead of being kept.
    EXPECT_EQ(focal.Difficulty, 3);
    EXPECT_EQ(focal.Domains, std::vector<std::string>{"Optik"});

    const TExchangeQuestion& primes = set.Questions[1];
    EXPECT_EQ(primes.QuestionHtml,
              "<p>Welche Zahlen sind Primzahlen?</p><p>Mehrere Antworten sind richtig.</p>");
    ASSERT_EQ(primes.Answers.size(), 3u);
    // Negative fractions are read as they stand, here -100.
    EXPECT_EQ(primes.Answers[2].Fraction, -100);

    const TExchangeQuestion& earth = set.Questions[2];
    EXPECT_EQ(earth.Kind, TExchangeKind::TrueFalse);
    EXPECT_EQ(earth.QuestionHtml, "<p>Die Erde ist eine Scheibe.</p>");
    ASSERT_EQ(earth.Answers.size(), 2u);
    // True/false answers come back as the two fixed texts Wahr and Falsch, in that order, with the
    // right one carrying 100.
    EXPECT_EQ(earth.Answers[0].Html, "Wahr");
    EXPECT_EQ(earth.Answers[0].Fraction, 0);
    EXPECT_EQ(earth.Answers[0].FeedbackHtml, "<p>Leider nein.</p>");
    EXPECT_EQ(earth.Answers[1].Html, "Falsch");
    EXPECT_EQ(earth.Answers[1].Fraction, 100);

    const TExchangeQuestion& capital = set.Questions[3];
    EXPECT_EQ(capital.Kind, TExchangeKind::ShortAnswer);
    EXPECT_EQ(capital.Category,
              (std::vector<std::string>{"$course$", "top", "Physik", "Geschichte"}));
    ASSERT_EQ(capital.Answers.size(), 2u);
    EXPECT_EQ(capital.Answers[1].Html, "paris &amp; umgebung");
    EXPECT_EQ(capital.Answers[1].Fraction, 50);

    const TExchangeQuestion& light = set.Questions[4];
    EXPECT_EQ(light.Kind, TExchangeKind::Numerical);
    // Asterisks are kept as literal text, not turned into markup.
    EXPECT_EQ(light.QuestionHtml, "<p>Wie viele **km/s**?</p>");
    ASSERT_EQ(light.Answers.size(), 2u);
    EXPECT_EQ(light.Answers[1].Html, "299792.458");
    EXPECT_EQ(light.Answers[1].Tolerance, 0.5);

    const TExchangeQuestion& newton = set.Questions[5];
    EXPECT_EQ(newton.Kind, TExchangeKind::Text);
    // For an essay the expected answer becomes AnswerHtml. The response template is not kept and
    // is reported in the second left-out message.
    EXPECT_EQ(newton.AnswerHtml, "<p>Trägheit</p>");

    EXPECT_EQ(set.Questions[6].Kind, TExchangeKind::Description);
    EXPECT_EQ(set.Questions[6].QuestionHtml, "<p>Die folgenden Fragen ...</p>");

    // Converted stays empty: nothing in this file needed changing, only dropping.
    EXPECT_EQ(report.Converted, std::vector<std::string>{});
    EXPECT_EQ(report.LeftOut,
              (std::vector<std::string>{
                  "Frage 1 „Brennweite“: Das Schlagwort „Klausur 2023“ wird nicht übernommen.",
                  "Frage 6 „Newton“: Die Antwortvorlage wird nicht übernommen.",
                  "Frage 8 „Zuordnung“: Fragetyp 'matching' wird nicht unterstützt.",
                  "Frage 9 „Lücke“: Fragetyp 'cloze' wird nicht unterstützt."}));
}

TEST(MoodleXml, BrokenAndForeignFilesGiveTheirMessages)
{
    struct {
        std::string Data;
        std::string Message;
    } cases[] = {
        {ReadFixture("exchange/moodle/truncated.xml"),
         "Die Moodle-XML-Datei ist beschädigt (Zeile 5, Spalte 55): Premature end of document."},
        {ReadFixture("exchange/moodle/wrong_root.xml"),
         "Die Datei ist keine Moodle-XML-Datei: Sie beginnt mit dem Element „html“ statt "
         "„quiz“."},
        {"<quiz><question type=\"essay\"><name><text>a</text></name></question></quix>",
         "Die Moodle-XML-Datei ist beschädigt (Zeile 1, Spalte 74): Opening and ending tag "
         "mismatch."},
        {"", "Die Moodle-XML-Datei ist beschädigt (Zeile 1, Spalte 0): Premature end of "
             "document."},
        {"<quiz></quiz><quiz/>",
         "Die Moodle-XML-Datei ist beschädigt (Zeile 1, Spalte 20): Extra content at end of "
         "document."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.Data), c.Message) << c.Data;
}

// Round trip of the sample set. The writer must report nothing as converted or left out, and
// reading its output back must give equal fields.
TEST(MoodleXml, WritesEveryKindAndReadsItBack)
{
    TExchangeSet set = SampleSet();
    TExchangeReport report;
    std::string xml = WriteMoodleXml(set, report);
    EXPECT_EQ(report.Questions, 7);
    EXPECT_TRUE(report.Converted.empty()) << report.Text(false);
    EXPECT_TRUE(report.LeftOut.empty()) << report.Text(false);
    // One category element per area and topic.
    EXPECT_NE(xml.find("<text>$course$/top/Physik/Optik/Linsen//Spiegel</text>"),
              std::string::npos);
    // Counts every occurrence by restarting the search one past each hit. Four elements means one
    // per distinct area and topic path in the sample set. The doubled slash in the path above is
    // how a slash inside a name is written.
    size_t categories = 0;
    for (size_t at = 0; (at = xml.find("type=\"category\"", at)) != std::string::npos; ++at)
        ++categories;
    EXPECT_EQ(categories, 4u);
    // Pictures are referenced through the platform's file prefix on export. Finding both single
    // true and single false shows that one-answer and several-answer choice questions are both
    // written.
    EXPECT_NE(xml.find("src=\"@@PLUGINFILE@@/linse.png\""), std::string::npos);
    EXPECT_NE(xml.find("<single>true</single>"), std::string::npos);
    EXPECT_NE(xml.find("<single>false</single>"), std::string::npos);
    // Difficulty and domains are written as tags with these prefixes, and the reader maps them
    // back to the fields compared below.
    EXPECT_NE(xml.find("<text>Schwierigkeitsgrad: 3</text>"), std::string::npos);
    EXPECT_NE(xml.find("<text>Bereich: Labor</text>"), std::string::npos);

    TExchangeReport readReport;
    TExchangeSet back = ReadMoodleXml(xml, readReport);
    EXPECT_TRUE(readReport.Converted.empty() && readReport.LeftOut.empty())
        << readReport.Text(true);
    ASSERT_EQ(back.Questions.size(), set.Questions.size());
    for (size_t i = 0; i < set.Questions.size(); ++i) {
        const TExchangeQuestion& a = set.Questions[i];
        const TExchangeQuestion& b = back.Questions[i];
        SCOPED_TRACE(a.Title);
        // The reader returns the full path, so the expected category is the written one with the
        // two leading parts the writer adds.
        std::vector<std::string> category = {"$course$", "top"};
        category.insert(category.end(), a.Category.begin(), a.Category.end());
        EXPECT_EQ(b.Category, category);
        EXPECT_EQ(b.Title, a.Title);
        EXPECT_EQ(b.Kind, a.Kind);
        EXPECT_EQ(b.QuestionHtml, a.QuestionHtml);
        EXPECT_EQ(b.AnswerHtml, a.AnswerHtml);
        EXPECT_EQ(b.GeneralFeedbackHtml, a.GeneralFeedbackHtml);
        EXPECT_EQ(b.Difficulty, a.Difficulty);
        EXPECT_EQ(b.Domains, a.Domains);
        ASSERT_EQ(b.Files.size(), a.Files.size());
        for (size_t f = 0; f < a.Files.size(); ++f) {
            EXPECT_EQ(b.Files[f].Name, a.Files[f].Name);
            EXPECT_EQ(b.Files[f].MimeType, a.Files[f].MimeType);
            EXPECT_EQ(b.Files[f].Data, a.Files[f].Data);
        }
        ASSERT_EQ(b.Answers.size(), a.Answers.size());
        for (size_t n = 0; n < a.Answers.size(); ++n) {
            EXPECT_EQ(b.Answers[n].Html, a.Answers[n].Html);
            EXPECT_EQ(b.Answers[n].Fraction, a.Answers[n].Fraction);
            EXPECT_EQ(b.Answers[n].Tolerance, a.Answers[n].Tolerance);
            EXPECT_EQ(b.Answers[n].FeedbackHtml, a.Answers[n].FeedbackHtml);
        }
    }
}

// Checks escaping: the written file must pass xmllint, and reading it back must restore the title
// and text.
TEST(MoodleXml, OutputPassesXmllint)
{
    TExchangeSet set = SampleSet();
    // Text that needs care: the end of a CDATA section, control characters,
    // characters outside the basic plane, a name that needs URL encoding.
    TExchangeQuestion& q = set.Questions[0];
    // Written raw, the ]]> sequences would end a CDATA section early. \x01 and \x1f are not
    // allowed anywhere in XML 1.0 documents.
    q.QuestionHtml += "<p>a]]>b]]]]>c \x01\x1f &amp; 😀 <img src=\"a &amp; b.png\"></p>";
    q.Files.push_back({"a & b.png", "image/png", SamplePng()});
    q.Title = "Titel <mit> & \"Zeichen\"";
    TExchangeReport report;
    std::string xml = WriteMoodleXml(set, report);
    // The space and the ampersand in the file name are percent-encoded in the src reference.
    EXPECT_NE(xml.find("src=\"@@PLUGINFILE@@/a%20%26%20b.png\""), std::string::npos);
    TTempDir dir;
    std::string path = dir / "fragen.xml";
    std::ofstream(path, std::ios::binary) << xml;
    // The path is single-quoted for the shell and xmllint's errors go to the same output. A
    // nonzero status fails the test and prints the XML.
    std::string command = "xmllint --noout '" + path + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << xml;

    TExchangeReport readReport;
    TExchangeSet back = ReadMoodleXml(xml, readReport);
    ASSERT_EQ(back.Questions.size(), set.Questions.size());
    EXPECT_EQ(back.Questions[0].Title, q.Title);
    std::string expected = q.QuestionHtml;
    // The two adjacent control characters cannot survive XML, so the expected text is the input
    // with those two bytes removed. Everything else, including the emoji and the CDATA-end
    // sequences, must come back exactly.
    expected.erase(expected.find('\x01'), 2);
    EXPECT_EQ(back.Questions[0].QuestionHtml, expected);
    // The added picture is the question's second file and keeps its original name with the space
    // and ampersand.
    ASSERT_EQ(back.Questions[0].Files.size(), 2u);
    EXPECT_EQ(back.Questions[0].Files[1].Name, "a & b.png");
}

TEST(MoodleXml, FractionsRoundToThePlatformsList)
{
    struct {
        std::vector<double> Fractions;
        std::vector<std::string> Written;
        std::vector<std::string> Converted;
    } cases[] = {
        {{100, 0}, {"100", "0"}, {}},
        {{100.0 / 3, 100.0 / 3, 100.0 / 3, 0}, {"33.33333", "33.33333", "33.33333", "0"}, {}},
        {{100.0 / 7, 0, -100.0 / 6}, {"14.28571", "0", "-16.66667"}, {}},
        {{47, 52, -2},
         {"50", "50", "0"},
         {"Aufgabe 1 „F“: Der Anteil 47 % der Antwort 1 wurde auf 50 % gerundet, weil das "
          "Format nur feste Anteile kennt.",
          "Aufgabe 1 „F“: Der Anteil 52 % der Antwort 2 wurde auf 50 % gerundet, weil das "
          "Format nur feste Anteile kennt.",
          "Aufgabe 1 „F“: Der Anteil -2 % der Antwort 3 wurde auf 0 % gerundet, weil das "
          "Format nur feste Anteile kennt."}},
        {{100.0 / 11, 150},
         {"10", "100"},
         {"Aufgabe 1 „F“: Der Anteil 9,09091 % der Antwort 1 wurde auf 10 % gerundet, weil das "
          "Format nur feste Anteile kennt.",
          "Aufgabe 1 „F“: Der Anteil 150 % der Antwort 2 wurde auf 100 % gerundet, weil das "
          "Format nur feste Anteile kennt."}},
    };
    for (const auto& c : cases) {
        TExchangeSet set;
        TExchangeQuestion question;
        question.Kind = TExchangeKind::MultipleChoice;
        question.Title = "F";
        question.Label = "Aufgabe 1 „F“";
        for (double fraction : c.Fractions)
            question.Answers.push_back(SampleAnswer("x", fraction));
        set.Questions.push_back(question);
        TExchangeReport report;
        std::string xml = WriteMoodleXml(set, report);
        std::vector<std::string> written;
        // Collects each fraction attribute value in document order. It skips the ten characters of
        // fraction=" and reads up to the closing quote; the jump of ten also moves the search past
        // this hit.
        for (size_t at = 0; (at = xml.find("fraction=\"", at)) != std::string::npos;) {
            at += 10;
            written.push_back(xml.substr(at, xml.find('"', at) - at));
        }
        EXPECT_EQ(written, c.Written);
        EXPECT_EQ(report.Converted, c.Converted);
    }
}

// Consecutive questions in the same category share one category element, and any change writes a
// new one. A new area writes the area path before its topic path. A return to Kat/Bio after
// Kat/Bio/Zellen writes Kat/Bio again.
TEST(MoodleXml, OneCategoryElementPerAreaAndTopic)
{
    TExchangeSet set;
    for (auto category : std::vector<std::vector<std::string>>{{"Kat", "Mathe", "Brüche"},
                                                               {"Kat", "Mathe", "Brüche"},
                                                               {"Kat", "Mathe", "Prozent"},
                                                               {"Kat", "Bio", "Zellen"},
                                                               {"Kat", "Bio"}}) {
        TExchangeQuestion question;
        question.Title = "Frage";
        question.QuestionHtml = "<p>Text</p>";
        question.Category = category;
        set.Questions.push_back(question);
    }
    TExchangeReport report;
    std::string xml = WriteMoodleXml(set, report);
    std::vector<std::string> paths;
    // The writer's line break and indentation are part of the search text, so a change in layout
    // breaks this test even when the meaning stays the same.
    const std::string open = "<category>\n      <text>";
    for (size_t at = 0; (at = xml.find(open, at)) != std::string::npos; ++at) {
        size_t start = at + open.size();
        paths.push_back(xml.substr(start, xml.find('<', start) - start));
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{"$course$/top/Kat/Mathe", "$course$/top/Kat/Mathe/Brüche",
                                        "$course$/top/Kat/Mathe/Prozent", "$course$/top/Kat/Bio",
                                        "$course$/top/Kat/Bio/Zellen", "$course$/top/Kat/Bio"}))
        << xml;
}

// A slash inside a name is doubled, so a single slash always separates parts. A path that does not
// start with $system$ gets the $course$/top prefix.
TEST(MoodleXml, CategoryPathsKeepSlashes)
{
    struct {
        std::vector<std::string> Names;
        std::string Path;
    } cases[] = {
        {{}, "$course$/top"},
        {{"Katalog", "Fach", "Thema"}, "$course$/top/Katalog/Fach/Thema"},
        {{"A/B", "C//D"}, "$course$/top/A//B/C////D"},
        {{"$system$", "top", "X"}, "$system$/top/X"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CategoryPath(c.Names), c.Path);
        std::vector<std::string> back = SplitCategoryPath(c.Path);
        std::vector<std::string> expected = c.Names;
        // Splitting always returns the prefix, so the expected names gain $course$ and top unless
        // they already start with $system$.
        if (c.Names.empty() || c.Names.front() != "$system$")
            expected.insert(expected.begin(), {"$course$", "top"});
        EXPECT_EQ(back, expected) << c.Path;
    }
    // Parts are trimmed and blank parts are dropped. A doubled slash at the end reads as a literal
    // slash in the last name, so " a / /b// " gives "a" and "b/".
    EXPECT_EQ(SplitCategoryPath(" a / /b// "), (std::vector<std::string>{"a", "b/"}));
}

// The texts carry four files named bild.png. The first distinct content keeps the name and later
// distinct contents get -2 and -3 suffixes. The third file's base64 matches the first's, so it
// reuses bild.png and only three files remain.
TEST(MoodleXml, FilesOfTheSameNameInSeveralTextsStayApart)
{
    // The platform keeps files per text: two texts may carry different
    // pictures under one name, or the same picture twice.
    std::string xml = R"(<quiz><question type="multichoice"><name><text>B</text></name>
<questiontext format="html"><text><![CDATA[<img src="@@PLUGINFILE@@/bild.png">]]></text>
<file name="bild.png" path="/" encoding="base64">YQ==</file></questiontext>
<answer fraction="100"><text><![CDATA[<img src='@@PLUGINFILE@@/bild.png'>]]></text>
<file name="bild.png" path="/" encoding="base64">Yg==</file></answer>
<answer fraction="0"><text><![CDATA[<img src="@@PLUGINFILE@@/bild.png"/>]]></text>
<file name="bild.png" path="/" encoding="base64">YQ==</file></answer>
<answer fraction="0"><text><![CDATA[<IMG SRC=@@PLUGINFILE@@/bild.png>]]></text>
<file name="bild.png" path="/" encoding="base64">Yw==</file></answer>
</question></quiz>)";
    TExchangeReport report;
    TExchangeSet set = ReadMoodleXml(xml, report);
    ASSERT_EQ(set.Questions.size(), 1u);
    const TExchangeQuestion& q = set.Questions[0];
    ASSERT_EQ(q.Files.size(), 3u);
    EXPECT_EQ(q.Files[0].Name, "bild.png");
    EXPECT_EQ(q.Files[0].Data, "a");
    EXPECT_EQ(q.Files[1].Name, "bild-2.png");
    EXPECT_EQ(q.Files[1].Data, "b");
    EXPECT_EQ(q.Files[2].Name, "bild-3.png");
    EXPECT_EQ(q.Files[2].Data, "c");
    EXPECT_EQ(q.QuestionHtml, "<img src=\"bild.png\">");
    // src is always rewritten with double quotes and without the prefix, whatever quoting the
    // input used. The tag's case and its closing slash are kept.
    EXPECT_EQ(q.Answers[0].Html, "<img src=\"bild-2.png\">");
    EXPECT_EQ(q.Answers[1].Html, "<img src=\"bild.png\"/>");
    EXPECT_EQ(q.Answers[2].Html, "<IMG SRC=\"bild-3.png\">");
}

} // namespace
