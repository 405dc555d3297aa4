/*
 * Builds one sample exchange set that the text-format round trips write and then read back.
 * SampleSet adds its questions through a local lambda that fills the fields shared by every kind
 * and returns a pointer to the stored copy. The caller then completes that copy with answers,
 * feedback, difficulty, domains or files. SamplePng supplies the bytes of the file that the first
 * question's HTML refers to. SampleAnswer fills one answer record.
 */
#pragma once
// Records of every kind that the round trips of the text formats (Moodle
// XML, GIFT, Aiken) write and read again, and helpers to compare them.

#include "exchange/ExchangeModel.h"

#include <string>
#include <vector>

// A red 2x2 PNG.
inline std::string SamplePng()
{
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
        0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
        0xcf, 0xc0, 0x00, 0x44, 0x0c, 0x10, 0x0a, 0x00, 0x1f, 0xee, 0x03, 0xfd, 0x8b, 0x5f, 0x14,
        0xd4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // Passing the length keeps any zero bytes, so the string holds the whole table rather than
    // stopping at the first zero.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Fills one answer; feedback and tolerance default to empty and zero.
inline TExchangeAnswer SampleAnswer(std::string html, double fraction, std::string feedback = {},
                                    double tolerance = 0)
{
    TExchangeAnswer answer;
    answer.Html = std::move(html);
    answer.Fraction = fraction;
    answer.FeedbackHtml = std::move(feedback);
    answer.Tolerance = tolerance;
    return answer;
}

// Seven questions, one of each kind and two multiple-choice ones, in two
// categories; the first carries a picture, difficulty and domains.
inline TExchangeSet SampleSet()
{
    TExchangeSet set;
    set.Title = "Physik";
    std::vector<std::string> optics = {"Physik", "Optik", "Linsen/Spiegel"};
    std::vector<std::string> mechanics = {"Physik", "Mechanik", "Kräfte"};
    // All questions go into the set captured by reference, in the order of the calls.
    auto add = [&](TExchangeKind kind, std::string title, std::string html,
                   std::vector<std::string> category, std::string label) {
        TExchangeQuestion question;
        question.Kind = kind;
        question.Title = std::move(title);
        question.QuestionHtml = std::move(html);
        question.Category = std::move(category);
        // question.Title is used here because title was already moved from. Example: "Aufgabe
        // 1.1.1 „Brennweite“".
        question.Label = "Aufgabe " + label + " „" + question.Title + "“";
        set.Questions.push_back(question);
        // The pointer stays valid only until the next push_back may reallocate. Each q is fully
        // used before add is called again.
        return &set.Questions.back();
    };
    // The HTML mixes entity escapes, an img whose src matches the attached file's name, braces and
    // two paragraphs.
    TExchangeQuestion* q = add(TExchangeKind::MultipleChoice, "Brennweite",
                               "<p>Wie gro&szlig; ist die <strong>Brennweite</strong> "
                               "f &lt; 1 m? <img src=\"linse.png\" width=\"20\" "
                               "height=\"20\" alt=\"Linse\"></p><p>Zweiter Absatz: a{b}c</p>",
                               optics, "1.1.1");
    // The answer texts contain =, ~ and #, which GIFT uses as markup.
    q->Answers = {SampleAnswer("10 cm", 100, "<p>Gut.</p>"), SampleAnswer("20 cm = zu viel", 0),
                  SampleAnswer("~30 cm #3", 0)};
    q->Difficulty = 3;
    q->Domains = {"Optik", "Labor"};
    q->Files = {{"linse.png", "image/png", SamplePng()}};
    q->GeneralFeedbackHtml = "<p>Siehe Kapitel 3.</p>";
    q = add(TExchangeKind::MultipleChoice, "Primzahlen", "<p>Welche Zahlen sind Primzahlen?</p>",
            optics, "1.1.2");
    // Two answers at 50 each are correct together, adding up to 100.
    q->Answers = {SampleAnswer("2", 50), SampleAnswer("3", 50), SampleAnswer("4", 0)};
    q = add(TExchangeKind::Text, "Newton", "<p>Erkläre das <em>erste</em> Gesetz.</p>", mechanics,
            "1.2.1");
    q->AnswerHtml = "<p>Trägheit: ein Körper bleibt in Ruhe.</p>";
    add(TExchangeKind::Description, "Hinweis", "<p>Die folgenden Fragen: Kräfte.</p>", mechanics,
        "1.2.2");
    q = add(TExchangeKind::ShortAnswer, "Einheit", "<p>Einheit der Kraft?</p>", mechanics, "1.2.3");
    q->Answers = {SampleAnswer("Newton", 100), SampleAnswer("N", 50)};
    q = add(TExchangeKind::Numerical, "Erdbeschleunigung", "<p>g in m/s²?</p>", mechanics, "1.2.4");
    // One answer, 9.81, with a tolerance of 0.05.
    q->Answers = {SampleAnswer("9.81", 100, "", 0.05)};
    q = add(TExchangeKind::TrueFalse, "Masse", "<p>Masse ist ortsabhängig.</p>", mechanics,
            "1.2.5");
    // The statement is false, so "Falsch" gets 100 and "Wahr" 0.
    q->Answers = {SampleAnswer("Wahr", 0), SampleAnswer("Falsch", 100)};
    return set;
}
