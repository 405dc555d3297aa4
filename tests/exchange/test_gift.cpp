// GIFT: reading a file written from the format's documentation (comments,
// categories, titles, formats, escapes, every answer syntax), unbalanced
// braces with their messages, and writing every kind of question.

#include "exchange/GiftFormat.h"

#include "../TestFixtures.h"
#include "TextFormatSamples.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

namespace {

// Same as the Aiken helper, but runs ReadGift; any other exception type escapes and fails the
// test.
std::string ErrorOf(std::string_view data)
{
    TExchangeReport report;
    try {
        ReadGift(data, report);
    } catch (const ETavError& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

// Fractions in answer order, so a question's weights compare in one expression.
std::vector<double> Fractions(const TExchangeQuestion& question)
{
    std::vector<double> fractions;
    for (const TExchangeAnswer& answer : question.Answers)
        fractions.push_back(answer.Fraction);
    return fractions;
}

// The text of HTML without blanks at the ends of lines (a picture left out
// leaves the blank before it).
std::string Plain(const std::string& html)
{
    std::string text = HtmlToPlain(html);
    // The search starts again from the front after each erase, so "a \nb  " becomes "a\nb" once
    // the loop below strips the trailing blanks.
    for (size_t at; (at = text.find(" \n")) != std::string::npos;)
        text.erase(at, 1);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The raw Html of each answer, in order.
std::vector<std::string> AnswerTexts(const TExchangeQuestion& question)
{
    std::vector<std::string> texts;
    for (const TExchangeAnswer& answer : question.Answers)
        texts.push_back(answer.Html);
    return texts;
}

// Fourteen questions are read; the matching question is reported instead of read.
TEST(Gift, ReadsEverySyntaxOfTheDocumentation)
{
    TExchangeReport report;
    TExchangeSet set = ReadGift(ReadFixture("exchange/gift/all_types.gift"), report);
    ASSERT_EQ(set.Questions.size(), 14u);
    const auto& q = set.Questions;
    // Categories keep "$course$" and "top" as their first path components.
    const std::vector<std::string> europe = {"$course$", "top", "Geografie", "Europa"};
    const std::vector<std::string> signs = {"$course$", "top", "Zeichen"};

    EXPECT_EQ(q[0].Title, "Hauptstadt");
    EXPECT_EQ(q[0].Category, europe);
    EXPECT_EQ(q[0].Kind, TExchangeKind::MultipleChoice);
    EXPECT_EQ(q[0].QuestionHtml, "<p>Was ist die Hauptstadt von Frankreich?</p>");
    EXPECT_EQ(AnswerTexts(q[0]), (std::vector<std::string>{"Paris", "London", "Berlin"}));
    EXPECT_EQ(Fractions(q[0]), (std::vector<double>{100, 0, 0}));
    // Answer feedback stays as the bare text, without a paragraph around it.
    EXPECT_EQ(q[0].Answers[0].FeedbackHtml, "Richtig!");
    EXPECT_EQ(q[0].Answers[1].FeedbackHtml, "Das ist England.");

    EXPECT_EQ(q[1].QuestionHtml, "<p>Who's buried in Grant's tomb?</p>");
    EXPECT_EQ(Fractions(q[1]), (std::vector<double>{-50, 100, 0}));
    EXPECT_EQ(q[1].Answers[2].FeedbackHtml, "Nein.");
    EXPECT_EQ(q[1].GeneralFeedbackHtml, "Grant liegt dort.");

    // An HTML-format question keeps its markup unchanged, without added paragraphs.
    EXPECT_EQ(q[2].QuestionHtml, "Welche Zahlen sind <b>Primzahlen</b>?");
    EXPECT_EQ(Fractions(q[2]), (std::vector<double>{50, 50, -100}));

    EXPECT_EQ(q[3].Kind, TExchangeKind::TrueFalse);
    EXPECT_EQ(Fractions(q[3]), (std::vector<double>{100, 0}));
    EXPECT_EQ(q[4].Kind, TExchangeKind::TrueFalse);
    EXPECT_EQ(AnswerTexts(q[4]), (std::vector<std::string>{"Wahr", "Falsch"}));
    // In q[4] "Falsch" is the right answer, so the weights are 0 and 100.
    EXPECT_EQ(Fractions(q[4]), (std::vector<double>{0, 100}));
    EXPECT_EQ(q[4].Answers[0].FeedbackHtml, "Doch, ganz sicher!");
    EXPECT_EQ(q[4].Answers[1].FeedbackHtml, "Richtig, ist er nicht.");

    EXPECT_EQ(q[5].Category, signs);
    EXPECT_EQ(q[5].Kind, TExchangeKind::ShortAnswer);
    // Escaped signs are read as plain characters, and a second line of text becomes a second
    // paragraph.
    EXPECT_EQ(q[5].QuestionHtml,
              "<p>Was bedeuten ~, =, #, {, }, : und \\ ?</p><p>Zweite Zeile.</p>");
    EXPECT_EQ(q[6].Kind, TExchangeKind::ShortAnswer);
    EXPECT_EQ(q[6].QuestionHtml, "<p>Zwei plus = ?</p>");
    EXPECT_EQ(AnswerTexts(q[6]), (std::vector<std::string>{"drei", "3", "Drei Stück"}));
    EXPECT_EQ(Fractions(q[6]), (std::vector<double>{100, 100, 50}));

    EXPECT_EQ(q[7].Kind, TExchangeKind::Numerical);
    EXPECT_EQ(AnswerTexts(q[7]), std::vector<std::string>{"1822"});
    EXPECT_EQ(q[7].Answers[0].Tolerance, 1);
    EXPECT_EQ(AnswerTexts(q[8]), std::vector<std::string>{"3.1415"});
    // The tolerance is read from a decimal number, so it is compared within 1e-12 instead of
    // exactly.
    EXPECT_NEAR(q[8].Answers[0].Tolerance, 0.0005, 1e-12);
    // q[9] has the same value twice, each with its own weight and tolerance.
    EXPECT_EQ(AnswerTexts(q[9]), (std::vector<std::string>{"1822", "1822"}));
    EXPECT_EQ(Fractions(q[9]), (std::vector<double>{100, 50}));
    EXPECT_EQ(q[9].Answers[1].Tolerance, 2);
    EXPECT_EQ(q[9].Answers[1].FeedbackHtml, "fast");

    // Without a given title the question text becomes the title; the gap is shown as "_____" and
    // reported as converted.
    EXPECT_EQ(q[10].Title, "Der Berliner Mauerfall war _____ ein Wendepunkt.");
    EXPECT_EQ(q[10].QuestionHtml, "<p>Der Berliner Mauerfall war _____ ein Wendepunkt.</p>");
    EXPECT_EQ(Fractions(q[10]), (std::vector<double>{0, 100, 0}));

    EXPECT_EQ(q[11].Kind, TExchangeKind::Text);
    EXPECT_EQ(q[12].Kind, TExchangeKind::Description);
    // The asterisks stay in the text as written.
    EXPECT_EQ(q[12].QuestionHtml, "<p>Die folgenden Fragen handeln von **Europa**.</p>");
    EXPECT_EQ(q[13].Title, "Allgemein");
    EXPECT_EQ(q[13].GeneralFeedbackHtml, "Vier ist richtig.");

    EXPECT_EQ(report.Converted,
              std::vector<std::string>{"Frage 11 „Der Berliner Mauerfall war _____ ein "
                                       "Wendepunkt.“: Die Lücke des Lückentexts steht als "
                                       "„_____“ im Fragetext."});
    EXPECT_EQ(report.LeftOut,
              std::vector<std::string>{"Frage 14 „Zuordnung“: Zuordnungsfragen werden nicht "
                                       "unterstützt."});
}

TEST(Gift, UnbalancedBracesGiveTheirLine)
{
    struct {
        std::string Data;
        std::string Message;
    } cases[] = {
        {ReadFixture("exchange/gift/unbalanced_open.gift"),
         "Die GIFT-Datei ist beschädigt (Zeile 4): Die Klammer „{“ wird nicht geschlossen."},
        {ReadFixture("exchange/gift/unbalanced_close.gift"),
         "Die GIFT-Datei ist beschädigt (Zeile 2): Die Klammer „}“ schließt keine geöffnete."},
        {"Frage {=a\n{~b}", "Die GIFT-Datei ist beschädigt (Zeile 1): Die Klammer „{“ wird "
                            "nicht geschlossen."},
        {"Frage {=a ~b}\nweiter } hier",
         "Die GIFT-Datei ist beschädigt (Zeile 2): Die Klammer „}“ schließt keine geöffnete."},
        {"Frage \\{ offen {=a ~b", "Die GIFT-Datei ist beschädigt (Zeile 1): Die Klammer „{“ "
                                   "wird nicht geschlossen."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.Data), c.Message) << c.Data;
    // Escaped braces on both sides of the question are plain text and leave the real braces
    // balanced.
    EXPECT_EQ(ErrorOf("Frage \\{ zu \\} {=a ~b}"), "(kein Fehler)");
    // Ranges beyond the numbers' limits are left out, not read as infinity.
    TExchangeReport report;
    // The question is dropped and reported with its raw range, so the set is empty.
    EXPECT_TRUE(ReadGift("::Z::Zahl?{#1e308..1.7e308}", report).Questions.empty());
    EXPECT_EQ(
        report.LeftOut,
        std::vector<std::string>{"Frage 1 „Z“: Die Zahl „1e308..1.7e308“ lässt sich nicht lesen."});
}

TEST(Gift, SpecialCharactersSurviveEscaping)
{
    // Each text holds signs that GIFT uses itself: control characters, "->", "::", percent marks,
    // "//" and "[html]".
    const char* texts[] = {"a ~ b = c # d { e } f : g \\ h", "Pfeil -> hin",
                           "::doppelt::", "Prozent %50% und // kein Kommentar", "[html] als Text"};
    for (const char* text : texts) {
        TExchangeSet set;
        TExchangeQuestion question;
        question.Kind = TExchangeKind::MultipleChoice;
        question.Title = text;
        // The text is HTML-escaped for the HTML fields and compared after HtmlToPlain, so only the
        // plain characters must survive.
        question.QuestionHtml = "<p>" + HtmlEscape(text) + "</p>";
        question.Answers = {SampleAnswer(HtmlEscape(text), 100), SampleAnswer("nein", 0)};
        set.Questions.push_back(question);
        TExchangeReport report;
        std::string gift = WriteGift(set, report);
        TExchangeReport readReport;
        TExchangeSet back = ReadGift(gift, readReport);
        ASSERT_EQ(back.Questions.size(), 1u) << gift;
        EXPECT_EQ(back.Questions[0].Title, text) << gift;
        EXPECT_EQ(HtmlToPlain(back.Questions[0].QuestionHtml), text) << gift;
        EXPECT_EQ(HtmlToPlain(back.Questions[0].Answers[0].Html), text) << gift;
    }
}

TEST(Gift, WritesPlainTextOrReducedHtml)
{
    struct {
        std::string Html;
        std::string Written; // the question after the title
    } cases[] = {
        {"<p>Nur Text &amp; mehr</p><p>zweiter</p>", "Nur Text & mehr\\nzweiter"},
        {"<p>Ein <strong>fettes</strong> Wort<br>und <sub>2</sub></p>",
         "[html]<p>Ein <strong>fettes</strong> Wort<br>und <sub>2</sub></p>"},
        {"<ul><li>eins</li><li><em>zwei</em></li></ul>", "[html]<p>eins</p><p><em>zwei</em></p>"},
        {"<p>a &lt;b&gt; c</p>", "[html]<p>a &lt;b&gt; c</p>"},
    };
    for (const auto& c : cases) {
        TExchangeSet set;
        TExchangeQuestion question;
        question.Kind = TExchangeKind::Text;
        question.Title = "T";
        question.QuestionHtml = c.Html;
        set.Questions.push_back(question);
        TExchangeReport report;
        std::string gift = WriteGift(set, report);
        // The pattern fixes the whole line: "::T::", the text, and "{}", which is written for a
        // text question with no answers.
        EXPECT_NE(gift.find("\n::T::" + c.Written + "{}\n"), std::string::npos) << gift;
    }
}

TEST(Gift, RoundTripKeepsWhatGiftCarriesAndReportsTheRest)
{
    TExchangeSet set = SampleSet();
    TExchangeReport report;
    std::string gift = WriteGift(set, report);
    // Seven questions are written, none is converted, and the losses are pictures, one model
    // answer and a summary line for difficulties and domains.
    EXPECT_EQ(report.Questions, 7);
    EXPECT_EQ(report.Converted, std::vector<std::string>{});
    EXPECT_EQ(report.LeftOut,
              (std::vector<std::string>{
                  "Aufgabe 1.1.1 „Brennweite“: Bilder kann GIFT nicht aufnehmen.",
                  "Aufgabe 1.2.1 „Newton“: Die Musterlösung kann GIFT nicht aufnehmen.",
                  "Schwierigkeitsgrade und Bereiche kann GIFT nicht aufnehmen (1 Aufgabe)."}));
    // rfind(..., 0) == 0 checks that the output starts exactly with the comment line and the first
    // $CATEGORY line.
    EXPECT_EQ(gift.rfind("// Physik\n\n$CATEGORY: $course$/top/Physik/Optik/Linsen//Spiegel\n", 0),
              0u)
        << gift;

    TExchangeReport readReport;
    TExchangeSet back = ReadGift(gift, readReport);
    // On failure, readReport.Text(true) prints the reader's report.
    EXPECT_TRUE(readReport.Converted.empty() && readReport.LeftOut.empty())
        << readReport.Text(true);
    ASSERT_EQ(back.Questions.size(), set.Questions.size()) << gift;
    for (size_t i = 0; i < set.Questions.size(); ++i) {
        const TExchangeQuestion& a = set.Questions[i];
        const TExchangeQuestion& b = back.Questions[i];
        SCOPED_TRACE(a.Title);
        // The reader returns each category with the "$course$" and "top" prefix that the writer
        // added in front of it.
        std::vector<std::string> category = {"$course$", "top"};
        category.insert(category.end(), a.Category.begin(), a.Category.end());
        EXPECT_EQ(b.Category, category);
        EXPECT_EQ(b.Title, a.Title);
        EXPECT_EQ(b.Kind, a.Kind);
        EXPECT_EQ(Plain(b.QuestionHtml), Plain(a.QuestionHtml));
        EXPECT_EQ(Plain(b.GeneralFeedbackHtml), Plain(a.GeneralFeedbackHtml));
        EXPECT_TRUE(b.Files.empty());
        // The model answer is not written, so it comes back empty.
        EXPECT_EQ(b.AnswerHtml, "");
        EXPECT_EQ(Fractions(b), Fractions(a));
        for (size_t n = 0; n < a.Answers.size(); ++n) {
            EXPECT_EQ(Plain(b.Answers[n].Html), Plain(a.Answers[n].Html));
            EXPECT_EQ(b.Answers[n].Tolerance, a.Answers[n].Tolerance);
            EXPECT_EQ(Plain(b.Answers[n].FeedbackHtml), Plain(a.Answers[n].FeedbackHtml));
        }
    }
    // Formatting that GIFT carries stays.
    EXPECT_NE(back.Questions[0].QuestionHtml.find("<strong>Brennweite</strong>"),
              std::string::npos);
}

TEST(Gift, AnswersThatGiftWouldMisreadAreWrittenSafelyOrReported)
{
    struct {
        TExchangeKind Kind;
        std::vector<TExchangeAnswer> Answers;
        std::string LeftOut; // empty: written and read back unchanged
    } cases[] = {
        {TExchangeKind::MultipleChoice, {SampleAnswer("a -&gt; b", 100), SampleAnswer("c", 0)}, ""},
        {TExchangeKind::MultipleChoice,
         {SampleAnswer("%50% Rabatt", 100), SampleAnswer("c", 0)},
         ""},
        {TExchangeKind::ShortAnswer, {SampleAnswer("%50% Rabatt", 100)}, ""},
        {TExchangeKind::ShortAnswer,
         {SampleAnswer("a -&gt; b", 100)},
         "Aufgabe 1 „T“: Die Antwort „a -> b“ enthält „->“, das GIFT als Zuordnung liest."},
        {TExchangeKind::Numerical,
         {SampleAnswer("*", 100)},
         "Aufgabe 1 „T“: Die Antwort „*“ ist keine Zahl, die GIFT schreiben kann."},
    };
    for (const auto& c : cases) {
        TExchangeSet set;
        TExchangeQuestion question;
        question.Kind = c.Kind;
        question.Title = "T";
        question.Label = "Aufgabe 1 „T“";
        question.QuestionHtml = "<p>Frage</p>";
        question.Answers = c.Answers;
        set.Questions.push_back(question);
        TExchangeReport report;
        std::string gift = WriteGift(set, report);
        TExchangeReport readReport;
        TExchangeSet back = ReadGift(gift, readReport);
        // A dropped question leaves exactly one reason line, a written count of 0 and output that
        // reads back without questions.
        if (!c.LeftOut.empty()) {
            EXPECT_EQ(report.LeftOut, std::vector<std::string>{c.LeftOut});
            EXPECT_EQ(report.Questions, 0);
            EXPECT_TRUE(back.Questions.empty()) << gift;
            continue;
        }
        EXPECT_TRUE(report.LeftOut.empty() && readReport.LeftOut.empty()) << gift;
        ASSERT_EQ(back.Questions.size(), 1u) << gift;
        EXPECT_EQ(back.Questions[0].Kind, c.Kind) << gift;
        ASSERT_EQ(back.Questions[0].Answers.size(), c.Answers.size()) << gift;
        for (size_t n = 0; n < c.Answers.size(); ++n) {
            EXPECT_EQ(HtmlToPlain(back.Questions[0].Answers[n].Html),
                      HtmlToPlain(c.Answers[n].Html))
                << gift;
            EXPECT_EQ(back.Questions[0].Answers[n].Fraction, c.Answers[n].Fraction) << gift;
        }
    }
}

} // namespace
