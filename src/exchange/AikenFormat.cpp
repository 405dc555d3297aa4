/*
 * Converts between exchange sets and Aiken text. WriteAiken writes each eligible question as a
 * one-line stem, lettered choice lines and an ANSWER line. It reports every question it skips and
 * every part it drops. ReadAiken walks the text line by line: plain lines build the stem, choice
 * lines gather after it, and an ANSWER line closes the question. Any break in that order throws
 * ETavError with the line number. Choice and AnswerLine serve both directions, so the writer
 * refuses stems that the reader would take for choices or answers.
 */
#include "exchange/AikenFormat.h"

#include "exchange/ExchangeText.h"
#include "support/Errors.h"

#include <algorithm>

namespace {

// The text on one line, without byte-order marks (the reader drops one at
// the start of the file and would then see the text differently).
std::string OneLine(std::string_view plain)
{
    std::string line;
    for (size_t i = 0; i < plain.size(); ++i) {
        // Drops the three-byte mark wherever it occurs, not only at the start.
        if (plain.substr(i, 3) == "\xEF\xBB\xBF") {
            i += 2;
            continue;
        }
        char c = plain[i];
        // Breaks and tabs become spaces, so a multi-line stem stays one Aiken line: "What\nis"
        // gives "What is".
        line += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    }
    size_t first = line.find_first_not_of(' ');
    size_t last = line.find_last_not_of(' ');
    // All-blank text gives an empty string, which the writer treats as a missing stem.
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

std::string Trim(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

// "A) text" or "A. text": the letter and the text.
std::optional<std::pair<char, std::string>> Choice(std::string_view line)
{
    // Needs an upper-case letter followed by ')' or '.'. "B)" alone is a choice with empty text.
    if (line.size() < 2 || line[0] < 'A' || line[0] > 'Z' || (line[1] != ')' && line[1] != '.'))
        return std::nullopt;
    // The marker must be followed by a blank, so a stem like "A.m. only" is not taken for a
    // choice.
    if (line.size() > 2 && line[2] != ' ' && line[2] != '\t')
        return std::nullopt;
    return std::make_pair(line[0], Trim(line.substr(2)));
}

// "ANSWER: B": the text after the colon.
std::optional<std::string> AnswerLine(std::string_view line)
{
    // The prefix is case-sensitive. Blanks before the colon are allowed: "ANSWER : c" yields "c".
    if (line.substr(0, 6) != "ANSWER")
        return std::nullopt;
    std::string rest = Trim(line.substr(6));
    if (rest.empty() || rest.front() != ':')
        return std::nullopt;
    return Trim(std::string_view(rest).substr(1));
}

} // namespace

std::string WriteAiken(const TExchangeSet& set, TExchangeReport& report)
{
    std::string out;
    int unmarked = 0;
    for (const TExchangeQuestion& question : set.Questions) {
        const std::string label = ExportLabel(question);
        // Counts the answers with positive fraction. A question whose credit is split over two
        // answers gives 2 and is skipped.
        int right = int(std::count_if(question.Answers.begin(), question.Answers.end(),
                                      [](const TExchangeAnswer& a) { return a.Fraction > 0; }));
        if (question.Kind != TExchangeKind::MultipleChoice || right != 1) {
            report.Leave(label + ": Aiken kennt nur Auswahlfragen mit genau einer richtigen "
                                 "Antwort.");
            continue;
        }
        // The letters run from A to Z only.
        if (question.Answers.size() > 26) {
            report.Leave(label + ": Aiken kennt höchstens 26 Antworten.");
            continue;
        }
        THtmlReduction text = ReduceHtml(question.QuestionHtml);
        std::string line = OneLine(text.Plain);
        // A stem that parses as a choice or an ANSWER line would be read back as one, so the
        // question is skipped.
        if (line.empty() || Choice(line) || AnswerLine(line)) {
            report.Leave(label + (line.empty() ? ": Ohne Fragetext kann Aiken die Frage nicht "
                                                 "aufnehmen."
                                               : ": Der Fragetext beginnt wie eine Zeile der "
                                                 "Antworten; Aiken kann ihn nicht aufnehmen."));
            continue;
        }
        bool pictures = text.Pictures || !question.Files.empty();
        out += line + "\n";
        char letter = 'A';
        char answer = 'A';
        // Any non-blank general or per-answer feedback is reported once for the question, after
        // the question is written.
        bool feedback = !ReduceHtml(question.GeneralFeedbackHtml).Plain.empty();
        for (const TExchangeAnswer& choice : question.Answers) {
            THtmlReduction reduced = ReduceHtml(choice.Html);
            pictures = pictures || reduced.Pictures;
            feedback = feedback || !ReduceHtml(choice.FeedbackHtml).Plain.empty();
            // Exactly one answer is positive here, so this keeps the letter of that answer.
            if (choice.Fraction > 0)
                answer = letter;
            // An empty choice is written as "C) ". The reader trims it to "C)" and accepts it as a
            // choice with empty text.
            out += std::string(1, letter) + ") " + OneLine(reduced.Plain) + "\n";
            ++letter;
        }
        // The blank line separates questions. The reader skips blank lines.
        out += std::string("ANSWER: ") + answer + "\n\n";
        if (pictures)
            report.Leave(label + ": Bilder kann Aiken nicht aufnehmen.");
        if (feedback)
            report.Leave(label + ": Rückmeldungen kann Aiken nicht aufnehmen.");
        // Counts questions whose title, difficulty or domains are lost. They are reported in one
        // line at the end, for example "(3 Aufgaben)".
        if (!question.Title.empty() || question.Difficulty > 0 || !question.Domains.empty())
            ++unmarked;
        // Only questions actually written are counted.
        ++report.Questions;
    }
    if (unmarked > 0)
        report.Leave(
            "Titel, Kategorien, Schwierigkeitsgrade und Bereiche kann Aiken nicht "
            "aufnehmen (" +
            std::string(unmarked == 1 ? "1 Aufgabe" : std::to_string(unmarked) + " Aufgaben") +
            ").");
    return out;
}

TExchangeSet ReadAiken(std::string_view data, TExchangeReport& report)
{
    (void)report;
    // Only a mark at the very start is removed.
    if (data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);
    TExchangeSet set;
    TExchangeQuestion question;
    std::vector<std::pair<char, std::string>> choices;
    std::string text;
    int start = 0; // line of the question being read; 0 when none
    auto fail = [](int line, const std::string& what) {
        throw ETavError("Die Aiken-Datei ist beschädigt (Zeile " + std::to_string(line) +
                        "): " + what);
    };
    auto missingAnswer = [&] {
        fail(start, "Der Frage „" + StartOfText(text, 40) +
                        "“ fehlt die Zeile „ANSWER: …“ mit dem Buchstaben der richtigen Antwort.");
    };
    int line = 0;
    size_t pos = 0;
    // The `<=` also reads a last line that has no newline. A trailing newline yields one empty
    // line, which is skipped.
    while (pos <= data.size()) {
        size_t end = data.find('\n', pos);
        if (end == std::string_view::npos)
            end = data.size();
        // Trimming accepts indented lines and CRLF endings.
        std::string current = Trim(data.substr(pos, end - pos));
        pos = end + 1;
        ++line;
        if (current.empty())
            continue;
        // The ANSWER test comes first. "ANSWER…" never passes Choice anyway, because its second
        // character is 'N'.
        std::optional<std::string> answer = AnswerLine(current);
        std::optional<std::pair<char, std::string>> choice = Choice(current);
        if (answer) {
            if (start == 0)
                fail(line, "Vor „ANSWER:“ steht keine Frage.");
            if (choices.empty())
                fail(line, "Die Frage „" + StartOfText(text, 40) + "“ hat keine Antworten.");
            std::string letter = *answer;
            // The letter must be a single character and matches case-insensitively, so "ANSWER: b"
            // picks B. With duplicate letters the first one wins.
            auto right = std::find_if(choices.begin(), choices.end(), [&](const auto& c) {
                return letter.size() == 1 &&
                       std::toupper(static_cast<unsigned char>(letter[0])) == c.first;
            });
            if (right == choices.end())
                fail(line, "Die Antwort „" + letter + "“ nennt keine der Antwortmöglichkeiten.");
            // Resets the reused question, so nothing carries over from the previous one.
            question = {};
            question.Kind = TExchangeKind::MultipleChoice;
            question.QuestionHtml = PlainToHtml(text);
            question.Title = StartOfText(text);
            question.Label = ImportLabel(int(set.Questions.size()) + 1, question.Title);
            for (auto it = choices.begin(); it != choices.end(); ++it) {
                TExchangeAnswer a;
                a.Html = HtmlEscape(it->second);
                // The named choice gets full marks and every other choice gets 0.
                a.Fraction = it == right ? 100 : 0;
                question.Answers.push_back(std::move(a));
            }
            set.Questions.push_back(std::move(question));
            choices.clear();
            text.clear();
            start = 0;
        } else if (choice && start != 0) {
            choices.push_back(*choice);
        } else if (!choices.empty()) {
            missingAnswer();
        } else if (choice) {
            fail(line,
                 "Vor der Antwort „" + std::string(1, choice->first) + ")“ steht keine Frage.");
        } else {
            // Records the first stem line for error messages. Further stem lines are joined with
            // newlines.
            if (start == 0)
                start = line;
            else
                text += '\n';
            text += current;
        }
    }
    // The file ended inside a question.
    if (start != 0)
        missingAnswer();
    return set;
}
