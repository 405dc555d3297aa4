// Aiken: the public format's variants (CRLF, byte-order mark, "A)" and "A.",
// questions over several lines, extra blank lines), broken files with their
// messages, and what the writer takes and leaves.

#include "exchange/AikenFormat.h"

#include "../TestFixtures.h"
#include "TextFormatSamples.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

namespace {

// Reads the data with ReadAiken and returns the text of the ETavError it throws, or the marker
// "(kein Fehler)" when reading succeeds, so each broken case becomes one string comparison; any
// other exception type is not caught and fails the test.
std::string ErrorOf(std::string_view data)
{
    TExchangeReport report;
    try {
        // The returned set is discarded; only whether reading throws, and with which message,
        // matters here.
        ReadAiken(data, report);
    } catch (const ETavError& e) {
        return e.what();
    }
    // The marker can never equal one of the expected messages, so input that reads without error
    // fails the comparison and shows this marker in the output.
    return "(kein Fehler)";
}

// The fixture holds three questions in the variants listed at the top; each must come out as
// multiple choice with its title, its label, its paragraphs as HTML and exactly one answer worth
// 100.
TEST(Aiken, ReadsTheFormatsVariants)
{
    TExchangeReport report;
    TExchangeSet set = ReadAiken(ReadFixture("exchange/aiken/variants.txt"), report);
    ASSERT_EQ(set.Questions.size(), 3u);
    // Right is the zero-based index of the answer named by ANSWER, so 1 in the first question is
    // the second answer, "Blau". The second question spans two lines and gives two paragraphs. In
    // the third, the answer text "2 & 3 < 4" is HTML-escaped.
    struct {
        std::string Title;
        std::string Html;
        std::vector<std::string> Answers;
        size_t Right;
    } expected[] = {
        {"Welche Farbe hat der Himmel?",
         "<p>Welche Farbe hat der Himmel?</p>",
         {"Rot", "Blau", "Grün"},
         1},
        {"Welches Tier bellt?",
         "<p>Welches Tier bellt?</p><p>Es ist ein Haustier.</p>",
         {"Katze", "Hund"},
         1},
        {"Was ist 1 + 1?", "<p>Was ist 1 + 1?</p>", {"1", "2 &amp; 3 &lt; 4"}, 0},
    };
    for (size_t i = 0; i < set.Questions.size(); ++i) {
        const TExchangeQuestion& q = set.Questions[i];
        EXPECT_EQ(q.Kind, TExchangeKind::MultipleChoice);
        EXPECT_EQ(q.Title, expected[i].Title);
        // Labels number questions from 1 in file order and quote the title in German quotation
        // marks, e.g. "Frage 2 „Welches Tier bellt?“".
        EXPECT_EQ(q.Label, "Frage " + std::to_string(i + 1) + " „" + expected[i].Title + "“");
        EXPECT_EQ(q.QuestionHtml, expected[i].Html);
        ASSERT_EQ(q.Answers.size(), expected[i].Answers.size());
        for (size_t n = 0; n < q.Answers.size(); ++n) {
            EXPECT_EQ(q.Answers[n].Html, expected[i].Answers[n]);
            // The reader sets 100 on the answer named by ANSWER and 0 on all others; no partial
            // fractions occur.
            EXPECT_EQ(q.Answers[n].Fraction, n == expected[i].Right ? 100 : 0);
        }
    }
    // A well-formed file leaves both report lists empty.
    EXPECT_TRUE(report.Converted.empty() && report.LeftOut.empty());
}

TEST(Aiken, BrokenFilesGiveTheirLine)
{
    struct {
        std::string Data;
        std::string Message;
    } cases[] = {
        {ReadFixture("exchange/aiken/no_answer.txt"),
         "Die Aiken-Datei ist beschädigt (Zeile 1): Der Frage „Welche Farbe?“ fehlt die Zeile "
         "„ANSWER: …“ mit dem Buchstaben der richtigen Antwort."},
        {ReadFixture("exchange/aiken/bad_letter.txt"),
         "Die Aiken-Datei ist beschädigt (Zeile 4): Die Antwort „C“ nennt keine der "
         "Antwortmöglichkeiten."},
        {"Frage?\nA) ja\nB) nein\n",
         "Die Aiken-Datei ist beschädigt (Zeile 1): Der Frage „Frage?“ fehlt die Zeile "
         "„ANSWER: …“ mit dem Buchstaben der richtigen Antwort."},
        {"\n\nFrage?\nANSWER: A\n",
         "Die Aiken-Datei ist beschädigt (Zeile 4): Die Frage „Frage?“ hat keine Antworten."},
        {"ANSWER: A\n", "Die Aiken-Datei ist beschädigt (Zeile 1): Vor „ANSWER:“ steht keine "
                        "Frage."},
        {"A) ja\nANSWER: A\n", "Die Aiken-Datei ist beschädigt (Zeile 1): Vor der Antwort "
                               "„A)“ steht keine Frage."},
        {"Frage?\nA) ja\nANSWER: AB\n", "Die Aiken-Datei ist beschädigt (Zeile 3): Die "
                                        "Antwort „AB“ nennt keine der Antwortmöglichkeiten."},
    };
    // Streaming c.Data into the failure output shows which input failed.
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.Data), c.Message) << c.Data;
}

// Adds a 27-answer question to the sample set. Only one question is written, and each question
// that is left out is reported with its label and a reason.
TEST(Aiken, WritesOnlyQuestionsWithOneRightAnswer)
{
    TExchangeSet set = SampleSet();
    TExchangeQuestion many;
    many.Kind = TExchangeKind::MultipleChoice;
    many.Title = "Viele";
    many.Label = "Aufgabe 1.3.1 „Viele“";
    many.QuestionHtml = "<p>27 Antworten</p>";
    // Exactly one answer is right, but 27 answers exceed the 26 that Aiken accepts, so the only
    // reason this question is left out is its answer count.
    for (int i = 0; i < 27; ++i)
        many.Answers.push_back(SampleAnswer(std::to_string(i), i == 0 ? 100 : 0));
    set.Questions.push_back(many);
    TExchangeReport report;
    std::string aiken = WriteAiken(set, report);
    // A written question is one line of text with entities unescaped (here "<"), its answers
    // lettered "A) " onwards, an ANSWER line and a blank line that ends the question.
    EXPECT_EQ(aiken, "Wie groß ist die Brennweite f < 1 m? Zweiter Absatz: a{b}c\n"
                     "A) 10 cm\nB) 20 cm = zu viel\nC) ~30 cm #3\nANSWER: A\n\n");
    // Only written questions are counted, not the ones left out.
    EXPECT_EQ(report.Questions, 1);
    const std::string only = ": Aiken kennt nur Auswahlfragen mit genau einer richtigen Antwort.";
    // Reasons follow set order. A written question can still have lines here for parts it loses,
    // as "Brennweite" does for pictures and feedback. The last line sums up the fields dropped,
    // with a question count in parentheses.
    EXPECT_EQ(report.LeftOut,
              (std::vector<std::string>{
                  "Aufgabe 1.1.1 „Brennweite“: Bilder kann Aiken nicht aufnehmen.",
                  "Aufgabe 1.1.1 „Brennweite“: Rückmeldungen kann Aiken nicht aufnehmen.",
                  "Aufgabe 1.1.2 „Primzahlen“" + only, "Aufgabe 1.2.1 „Newton“" + only,
                  "Aufgabe 1.2.2 „Hinweis“" + only, "Aufgabe 1.2.3 „Einheit“" + only,
                  "Aufgabe 1.2.4 „Erdbeschleunigung“" + only, "Aufgabe 1.2.5 „Masse“" + only,
                  "Aufgabe 1.3.1 „Viele“: Aiken kennt höchstens 26 Antworten.",
                  "Titel, Kategorien, Schwierigkeitsgrade und Bereiche kann Aiken nicht "
                  "aufnehmen (1 Aufgabe)."}));

    // Reading the output back shows that it is valid Aiken. Markup may differ, so texts are
    // compared through HtmlToPlain, and fractions are compared directly.
    TExchangeReport readReport;
    TExchangeSet back = ReadAiken(aiken, readReport);
    ASSERT_EQ(back.Questions.size(), 1u);
    const TExchangeQuestion& q = back.Questions[0];
    EXPECT_EQ(HtmlToPlain(q.QuestionHtml), "Wie groß ist die Brennweite f < 1 m? Zweiter "
                                           "Absatz: a{b}c");
    ASSERT_EQ(q.Answers.size(), 3u);
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(HtmlToPlain(q.Answers[n].Html), HtmlToPlain(set.Questions[0].Answers[n].Html));
        EXPECT_EQ(q.Answers[n].Fraction, set.Questions[0].Answers[n].Fraction);
    }
}

// The input has CRLF endings and two byte-order marks before "A) <<". The reader takes that line
// as the question text, so the writer must refuse to write it, and its output must read back as an
// empty set.
TEST(Aiken, WhatTheReaderReadsTheWriterWritesReadably)
{
    // Found by the fuzz target: a second byte-order mark starts the question.
    TExchangeReport report;
    TExchangeSet set = ReadAiken("\xEF\xBB\xBF\xEF\xBB\xBF"
                                 "A) <<\nA) 2 &\r\nANSWER: A\r\n",
                                 report);
    ASSERT_EQ(set.Questions.size(), 1u);
    TExchangeReport written;
    std::string aiken = WriteAiken(set, written);
    // The question text starts like an answer line, so no question is written.
    EXPECT_EQ(written.Questions, 0);
    TExchangeReport reread;
    EXPECT_EQ(ReadAiken(aiken, reread).Questions.size(), 0u);
}

TEST(Aiken, QuestionTextsThatAikenWouldMisreadAreReported)
{
    struct {
        std::string Html;
        std::string LeftOut;
    } cases[] = {
        {"<p><img src=\"a.png\"></p>",
         "Aufgabe 1 „T“: Ohne Fragetext kann Aiken die Frage nicht aufnehmen."},
        {"<p>B) sieht aus wie eine Antwort</p>",
         "Aufgabe 1 „T“: Der Fragetext beginnt wie eine Zeile der Antworten; Aiken kann ihn "
         "nicht aufnehmen."},
        // Found by the fuzz target: a byte-order mark before the text.
        {"<p>\xEF\xBB\xBF"
         "A) &lt;&lt;</p>",
         "Aufgabe 1 „T“: Der Fragetext beginnt wie eine Zeile der Antworten; Aiken kann ihn "
         "nicht aufnehmen."},
        {"<p>ANSWER: A</p>", "Aufgabe 1 „T“: Der Fragetext beginnt wie eine Zeile der "
                             "Antworten; Aiken kann ihn nicht aufnehmen."},
    };
    // Each case is a question that has two answers, exactly one of them right, so the question
    // text is the only reason it can be refused.
    for (const auto& c : cases) {
        TExchangeSet set;
        TExchangeQuestion question;
        question.Kind = TExchangeKind::MultipleChoice;
        question.Title = "T";
        question.Label = "Aufgabe 1 „T“";
        question.QuestionHtml = c.Html;
        question.Answers = {SampleAnswer("ja", 100), SampleAnswer("nein", 0)};
        set.Questions.push_back(question);
        TExchangeReport report;
        std::string aiken = WriteAiken(set, report);
        // With its only question left out, the writer returns an empty string, without even a
        // trailing blank line.
        EXPECT_EQ(aiken, "");
        EXPECT_EQ(report.Questions, 0);
        ASSERT_FALSE(report.LeftOut.empty());
        // Only the first reason is compared; any further lines are not checked.
        EXPECT_EQ(report.LeftOut.front(), c.LeftOut);
    }
}

} // namespace
