/*
 * Converts question sets to GIFT text and back, reporting through a TExchangeReport what the
 * format cannot carry. Writing goes through TGiftWriter::Write, which emits a category line
 * whenever the category changes. It then checks each question with Writable and writes it with
 * WriteQuestion. WriteQuestion picks plain or "[html]" for the whole question and stores the
 * choice in FHtml and FReductions, which Text and Feedback read afterwards. Reading goes through
 * TGiftReader::Read, which gathers blank-line-separated blocks and hands each to Question.
 * Question keeps the current category in FCategory and a running question count in FNumber across
 * blocks; Answers or Numerical then fill the answers.
 */
#include "exchange/GiftFormat.h"

#include "exchange/ExchangeText.h"
#include "support/Errors.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

// Text in GIFT files: a question whose texts carry inline formatting (bold,
// italic, underline, sub- and superscript) is written as "[html]" with that
// formatting and paragraphs and line breaks only; every other question is
// written as plain text without a format mark, paragraphs as "\n". Lists,
// tables and links become plain text, pictures are left out (both reported).

namespace {

// GiftEscape puts a backslash before each of these characters and GiftUnescape removes it again,
// so both directions depend on this one set.
const char GiftSpecials[] = "~=#{}:\\";

// Carriage returns are dropped and a line feed becomes the two characters "\n", which GiftUnescape
// turns back into a line feed. For example "a=b", line feed, "{c}" becomes "a\=b\n\{c\}".
std::string GiftEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        // std::strchr also matches the terminating null, so without the zero test a NUL byte would
        // count as special.
        if (c != 0 && std::strchr(GiftSpecials, c))
            out += '\\';
        out += c;
    }
    return out;
}

// Titles, category lines and plain answers must not break the line structure the reader splits on,
// so line breaks become blanks.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// ------------------------------------------------------------------ writing

class TGiftWriter {
public:
    explicit TGiftWriter(TExchangeReport& report) : FReport(report) {}

    std::string Write(const TExchangeSet& set)
    {
        // The reader skips lines starting with "//", so this heading never reads back as a
        // question.
        std::string out = "// " + OneLine(set.Title.empty() ? "Fragen" : set.Title) + "\n\n";
        bool first = true;
        std::vector<std::string> category;
        int unmarked = 0;
        for (const TExchangeQuestion& question : set.Questions) {
            // The category is tracked before the Writable check, so a question that is left out
            // still counts as the category already written and no duplicate line appears.
            if (first || question.Category != category)
                out += "$CATEGORY: " + OneLine(CategoryPath(question.Category)) + "\n\n";
            first = false;
            category = question.Category;
            if (!Writable(question))
                continue;
            WriteQuestion(question, out);
            out += "\n\n";
            ++FReport.Questions;
            // Only written questions count; the report gets one summary line rather than one line
            // per question.
            if (question.Difficulty > 0 || !question.Domains.empty())
                ++unmarked;
        }
        if (unmarked > 0)
            FReport.Leave(
                "Schwierigkeitsgrade und Bereiche kann GIFT nicht aufnehmen (" +
                std::string(unmarked == 1 ? "1 Aufgabe" : std::to_string(unmarked) + " Aufgaben") +
                ").");
        return out;
    }

private:
    // Short and numerical answers are plain text: some cannot be written so
    // that they read back as they are (reported, the question left out).
    bool Writable(const TExchangeQuestion& question)
    {
        // Only the first offending answer is reported, and the whole question is then skipped. A
        // short answer with "->" would read back as a matching pair. A numerical answer must parse
        // as a number and have a finite tolerance.
        for (const TExchangeAnswer& answer : question.Answers) {
            std::string plain = OneLine(ReduceHtml(answer.Html).Plain);
            std::string why;
            if (question.Kind == TExchangeKind::ShortAnswer &&
                plain.find("->") != std::string::npos)
                why = "“ enthält „->“, das GIFT als Zuordnung liest.";
            else if (question.Kind == TExchangeKind::Numerical &&
                     (!ParseNumber(plain) || !std::isfinite(answer.Tolerance)))
                why = "“ ist keine Zahl, die GIFT schreiben kann.";
            if (!why.empty()) {
                FReport.Leave(ExportLabel(question) + ": Die Antwort „" + StartOfText(plain, 40) +
                              why);
                return false;
            }
        }
        return true;
    }

    void WriteQuestion(const TExchangeQuestion& question, std::string& out)
    {
        const std::string label = ExportLabel(question);
        // Decide the format from all texts of the question.
        FReductions.clear();
        std::vector<const std::string*> texts = {&question.QuestionHtml,
                                                 &question.GeneralFeedbackHtml};
        for (const TExchangeAnswer& answer : question.Answers) {
            // Only multiple-choice answers are written in the question's format. Short and
            // numerical answers are written as plain text, so only their feedback decides the
            // format.
            if (question.Kind == TExchangeKind::MultipleChoice)
                texts.push_back(&answer.Html);
            texts.push_back(&answer.FeedbackHtml);
        }
        bool html = false, reduced = false, pictures = !question.Files.empty();
        for (const std::string* text : texts) {
            // emplace keeps the first reduction if the same string address comes twice.
            const THtmlReduction& r = FReductions.emplace(text, ReduceHtml(*text)).first->second;
            // "->" in an answer would make a matching question, "%" at its
            // start a weight: HTML writes them as "-&gt;" and "&#37;".
            bool answer = text != &question.QuestionHtml;
            // Plain text that looks like markup would be taken as HTML by the reader's automatic
            // detection, so it forces "[html]", where entities keep it literal. In an answer, "->"
            // or a leading "%" also force HTML, because Text writes them as entities there.
            html =
                html || r.Formatted || LooksLikeHtml(r.Plain) ||
                (answer && (r.Plain.find("->") != std::string::npos || r.Plain.rfind('%', 0) == 0));
            reduced = reduced || r.Reduced;
            pictures = pictures || r.Pictures;
        }
        // The model answer is never written, but a picture in it is still reported as lost.
        pictures = pictures || HtmlHasPicture(question.AnswerHtml);
        // Must be set before the first Text call, because Text chooses between plain and HTML
        // output from it.
        FHtml = html;
        if (pictures)
            FReport.Leave(label + ": Bilder kann GIFT nicht aufnehmen.");
        if (reduced)
            FReport.Convert(label + ": Listen, Tabellen und Verweise wurden zu einfachem Text.");

        out += "::" + GiftEscape(OneLine(question.Title)) + "::";
        std::string text = Text(question.QuestionHtml, false);
        // A text that starts with "[" needs a mark, or its start would be
        // taken for one.
        if (html)
            out += "[html]";
        else if (!text.empty() && text.front() == '[')
            out += "[plain]";
        out += text;
        // The number of answers with a positive fraction decides whether "=" may be used for
        // multiple choice.
        int right = int(std::count_if(question.Answers.begin(), question.Answers.end(),
                                      [](const TExchangeAnswer& a) { return a.Fraction > 0; }));
        std::string answers;
        switch (question.Kind) {
        case TExchangeKind::Description:
            if (!Text(question.GeneralFeedbackHtml, true).empty())
                FReport.Leave(label + ": Die allgemeine Rückmeldung einer Beschreibung kann "
                                      "GIFT nicht aufnehmen.");
            // The question ends without braces; the reader reads a block without braces as a
            // description.
            return;
        case TExchangeKind::Text:
            if (!ReduceHtml(question.AnswerHtml).Plain.empty() ||
                HtmlHasPicture(question.AnswerHtml))
                FReport.Leave(label + ": Die Musterlösung kann GIFT nicht aufnehmen.");
            // An essay question is written with empty braces, which the reader reads as Kind Text.
            break;
        case TExchangeKind::MultipleChoice: {
            // "=" only where exactly one answer is right and another is not:
            // without "~" the platform would read a short-answer question.
            bool single = right == 1 && question.Answers.size() > 1;
            for (size_t i = 0; i < question.Answers.size(); ++i) {
                const TExchangeAnswer& answer = question.Answers[i];
                // Each fraction is first snapped to the platform's list, and any change is
                // reported under the answer's number.
                double fraction = RoundFraction(answer.Fraction, int(i + 1), label, FReport);
                // Example: fractions 100, 0, 0 give " =A ~B ~C". Fractions 50, 50, 0 give " ~%50%A
                // ~%50%B ~C". A lone right answer gives " ~%100%A", because single is false and
                // the "~" keeps it multiple choice.
                if (single && fraction == 100)
                    answers += " =";
                else if (fraction == 0)
                    answers += " ~";
                else
                    answers += " ~%" + FractionText(fraction) + "%";
                answers += Text(answer.Html, true) + Feedback(answer.FeedbackHtml);
            }
            break;
        }
        case TExchangeKind::ShortAnswer:
            for (size_t i = 0; i < question.Answers.size(); ++i) {
                const TExchangeAnswer& answer = question.Answers[i];
                double fraction = RoundFraction(answer.Fraction, int(i + 1), label, FReport);
                std::string plain = OneLine(ReduceHtml(answer.Html).Plain);
                // A text that starts with "%" needs its weight written.
                answers += fraction == 100 && plain.rfind('%', 0) != 0
                               ? " ="
                               : " =%" + FractionText(fraction) + "%";
                answers += GiftEscape(plain) + Feedback(answer.FeedbackHtml);
            }
            break;
        case TExchangeKind::Numerical:
            // A leading "#" makes the reader choose Numerical.
            answers += "#";
            for (size_t i = 0; i < question.Answers.size(); ++i) {
                const TExchangeAnswer& answer = question.Answers[i];
                double fraction = RoundFraction(answer.Fraction, int(i + 1), label, FReport);
                // A lone answer at 100 is written bare, for example "#42:0.5". Otherwise every
                // answer carries its weight, for example "#=%100%42 =%50%40:2". A tolerance of
                // zero is left out.
                if (question.Answers.size() > 1 || fraction != 100)
                    answers += (i ? " =%" : "=%") + FractionText(fraction) + "%";
                answers += GiftEscape(OneLine(ReduceHtml(answer.Html).Plain));
                if (answer.Tolerance != 0)
                    answers += ":" + NumberText(answer.Tolerance);
                answers += Feedback(answer.FeedbackHtml);
            }
            break;
        case TExchangeKind::TrueFalse: {
            const TExchangeAnswer* yes = nullptr;
            const TExchangeAnswer* no = nullptr;
            // The answers are identified by the texts "Wahr" and "Falsch", the same texts the
            // reader creates.
            for (const TExchangeAnswer& answer : question.Answers) {
                std::string plain = ReduceHtml(answer.Html).Plain;
                if (plain == "Wahr")
                    yes = &answer;
                else if (plain == "Falsch")
                    no = &answer;
            }
            // Without a right "Wahr" answer the statement is written as false.
            bool value = yes && yes->Fraction > 0;
            answers = value ? "T" : "F";
            // Feedback for a wrong answer first, then for the right one.
            const TExchangeAnswer* wrong = value ? no : yes;
            const TExchangeAnswer* good = value ? yes : no;
            std::string wrongFeedback = wrong ? wrong->FeedbackHtml : std::string();
            std::string goodFeedback = good ? good->FeedbackHtml : std::string();
            // Both feedbacks are written, an empty one as a bare "#", whenever either exists. The
            // position tells the reader which is which: "T#wrong#right".
            if (!wrongFeedback.empty() || !goodFeedback.empty())
                answers += Feedback(wrongFeedback, true) + Feedback(goodFeedback, true);
            break;
        }
        }
        if (!Text(question.GeneralFeedbackHtml, true).empty())
            answers += " ####" + Text(question.GeneralFeedbackHtml, true);
        // A closing blank matches the leading blank of "=" and "~" answers, as in "{ =a ~b }".
        // Numerical and true/false answers close directly.
        out += "{" + answers + (!answers.empty() && answers.front() == ' ' ? " }" : "}");
    }

    // A text in the question's format; `inner` drops the paragraph of a
    // text that has only one (answers, feedback).
    std::string Text(const std::string& html, bool inner) const
    {
        // Texts that WriteQuestion did not cache are reduced on the spot.
        auto known = FReductions.find(&html);
        THtmlReduction own;
        if (known == FReductions.end())
            own = ReduceHtml(html);
        const THtmlReduction& r = known != FReductions.end() ? known->second : own;
        if (!FHtml)
            return GiftEscape(r.Plain);
        std::string text = r.Html;
        // "<p>" and "</p>" together take 7 characters. With `inner` and a single paragraph they
        // are cut off, so "<p>Ja</p>" becomes "Ja".
        if (inner && text.rfind("<p>", 0) == 0 && text.find("<p>", 3) == std::string::npos &&
            text.size() >= 7)
            text = text.substr(3, text.size() - 7);
        text = ReplaceAll(text, "->", "-&gt;");
        // Only answers and feedback pass `inner`, so only there can a leading "%" be mistaken for
        // a weight.
        if (inner && !text.empty() && text.front() == '%')
            text.replace(0, 1, "&#37;");
        return GiftEscape(text);
    }

    // True/false passes `always` so that an empty feedback still takes its "#" position.
    std::string Feedback(const std::string& html, bool always = false) const
    {
        std::string text = Text(html, true);
        if (text.empty() && !always)
            return {};
        return "#" + text;
    }

    TExchangeReport& FReport;
    // Whether the current question is written as "[html]"; set per question by WriteQuestion.
    bool FHtml = false;
    // The texts of the question being written, reduced once.
    std::map<const std::string*, THtmlReduction> FReductions;
};

// ------------------------------------------------------------------ reading

enum class TGiftTextFormat { Auto, Html, Plain };

// Position of `what` outside escapes from `from` on; npos when missing.
size_t FindUnescaped(std::string_view text, std::string_view what, size_t from = 0)
{
    // The character after a backslash is skipped, so in "a\{b{" the search for "{" finds position
    // 4.
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text.substr(i, what.size()) == what)
            return i;
    }
    return std::string_view::npos;
}

// Only "\n" and the GIFT specials lose their backslash; any other backslash, and a backslash at
// the very end, stays as written.
std::string GiftUnescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (next != 0 && std::strchr(GiftSpecials, next)) {
                out += next;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string Trim(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

class TGiftReader {
public:
    explicit TGiftReader(TExchangeReport& report) : FReport(report) {}

    TExchangeSet Read(std::string_view data)
    {
        // A UTF-8 byte order mark is skipped so that it does not join the first line.
        if (data.substr(0, 3) == "\xEF\xBB\xBF")
            data.remove_prefix(3);
        TExchangeSet set;
        int line = 0;
        size_t pos = 0;
        // `<=` lets the last line be read even without a final line feed. A final line feed yields
        // one more, empty line, which ends the block.
        while (pos <= data.size()) {
            size_t end = data.find('\n', pos);
            if (end == std::string_view::npos)
                end = data.size();
            std::string_view text = data.substr(pos, end - pos);
            ++line;
            pos = end + 1;
            std::string trimmed = Trim(text);
            // Comment lines are skipped without ending a block, but the line counter still counts
            // them for error messages.
            if (trimmed.rfind("//", 0) == 0)
                continue;
            if (trimmed.empty()) {
                Block(set);
                continue;
            }
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            if (!FBlock.empty())
                FBlock += '\n';
            // Records where each line starts inside the joined block and which file line it was,
            // so Fail can turn a block offset into a line number.
            FStarts.emplace_back(FBlock.size(), line);
            FBlock += text;
        }
        Block(set);
        return set;
    }

private:
    [[noreturn]] void Fail(size_t offset, const std::string& what) const
    {
        int line = FStarts.empty() ? 1 : FStarts.front().second;
        for (const auto& [start, number] : FStarts)
            if (start <= offset)
                line = number;
        // The exception ends the whole read, so nothing is returned for the file.
        throw ETavError("Die GIFT-Datei ist beschädigt (Zeile " + std::to_string(line) +
                        "): " + what);
    }

    void Block(TExchangeSet& set)
    {
        // Called at every blank line and once at the end of the file, so each block is parsed
        // exactly once.
        if (!FBlock.empty())
            Question(FBlock, set);
        FBlock.clear();
        FStarts.clear();
    }

    // Text of a question or answer as HTML.
    static std::string ToHtml(std::string_view raw, TGiftTextFormat format, bool paragraphs)
    {
        std::string text = Trim(GiftUnescape(raw));
        if (text.empty())
            return {};
        // HTML text, whether marked or detected in Auto, is kept as unescaped. Plain text on one
        // line without `paragraphs` is only escaped; other plain text goes through PlainToHtml.
        if (format == TGiftTextFormat::Html ||
            (format == TGiftTextFormat::Auto && LooksLikeHtml(text)))
            return text;
        if (!paragraphs && text.find('\n') == std::string::npos)
            return HtmlEscape(text);
        return PlainToHtml(text);
    }

    void Question(std::string_view block, TExchangeSet& set)
    {
        size_t offset = 0; // of `text` in the block
        std::string_view text = block;
        // A category line sets the category of this and all following questions. A block holding
        // nothing else returns before FNumber grows, as the writer's "$CATEGORY" blocks do.
        if (text.substr(0, 10) == "$CATEGORY:") {
            size_t end = text.find('\n');
            FCategory = SplitCategoryPath(
                Trim(text.substr(10, end == std::string_view::npos ? text.npos : end - 10)));
            if (end == std::string_view::npos)
                return;
            offset = end + 1;
            text = text.substr(end + 1);
        }
        // Counts every question, including those left out later, so report labels match their
        // position in the file.
        ++FNumber;
        TExchangeQuestion question;
        question.Category = FCategory;
        // ::title::
        size_t start = text.find_first_not_of(" \t\n");
        // A "::" without a closing "::" is skipped, and the rest is read as question text.
        if (start != std::string_view::npos && text.substr(start, 2) == "::") {
            size_t close = FindUnescaped(text, "::", start + 2);
            if (close != std::string_view::npos) {
                question.Title =
                    Trim(OneLine(GiftUnescape(text.substr(start + 2, close - start - 2))));
                start = close + 2;
            } else {
                start += 2;
            }
        }
        if (start == std::string_view::npos)
            start = text.size();
        // The answers in braces.
        size_t open = FindUnescaped(text, "{", start);
        size_t close = FindUnescaped(text, "}", start);
        // The brace checks fail on a "}" without "{", on a "}" before the "{", on a "{" that is
        // never closed and on a second "{" before the "}". Offsets are made block-relative for
        // Fail.
        if (open == std::string_view::npos && close != std::string_view::npos)
            Fail(offset + close, "Die Klammer „}“ schließt keine geöffnete.");
        if (open != std::string_view::npos) {
            if (close == std::string_view::npos || close < open)
                Fail(offset + (close < open ? close : open),
                     close < open ? "Die Klammer „}“ schließt keine geöffnete."
                                  : "Die Klammer „{“ wird nicht geschlossen.");
            size_t inner = FindUnescaped(text.substr(0, close), "{", open + 1);
            if (inner != std::string_view::npos)
                Fail(offset + open, "Die Klammer „{“ wird nicht geschlossen.");
        }
        // `before` runs from after the title to the "{", or to the end when there is none; `after`
        // is what follows the "}".
        std::string_view before = text.substr(start, std::min(open, text.size()) - start);
        std::string_view after =
            open == std::string_view::npos ? std::string_view() : text.substr(close + 1);
        // Format mark.
        TGiftTextFormat format = TGiftTextFormat::Auto;
        size_t mark = before.find_first_not_of(" \t\n");
        if (mark != std::string_view::npos && before[mark] == '[') {
            size_t end = before.find(']', mark);
            std::string name = end == std::string_view::npos
                                   ? std::string()
                                   : std::string(before.substr(mark + 1, end - mark - 1));
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            // The mark is compared in lower case. "[moodle]" means automatic detection, and
            // "[plain]" and "[markdown]" mean plain text. Any other bracketed text stays part of
            // the question.
            if (name == "html" || name == "moodle" || name == "plain" || name == "markdown") {
                format = name == "html"     ? TGiftTextFormat::Html
                         : name == "moodle" ? TGiftTextFormat::Auto
                                            : TGiftTextFormat::Plain;
                before = before.substr(end + 1);
            }
        }
        std::string questionText(before);
        std::string trailing = Trim(after);
        // Text after the braces makes a gap question. "Die Hauptstadt ist {=Berlin} an der Spree."
        // becomes "Die Hauptstadt ist _____ an der Spree."
        bool blank = !trailing.empty();
        if (blank) {
            size_t more = FindUnescaped(trailing, "{");
            size_t moreClose = FindUnescaped(trailing, "}");
            if (more != std::string::npos || moreClose != std::string::npos) {
                // Finds the offending brace in the whole text so that Fail reports the right line.
                size_t at = FindUnescaped(text, more != std::string::npos ? "{" : "}", close + 1);
                // An unbalanced brace after the answers is an error; a complete second answer
                // block only leaves the question out.
                if (more == std::string::npos ||
                    FindUnescaped(trailing, "}", more) == std::string::npos)
                    Fail(offset + at, more == std::string::npos
                                          ? "Die Klammer „}“ schließt keine geöffnete."
                                          : "Die Klammer „{“ wird nicht geschlossen.");
                Leave(question, before, format,
                      "Mehrere Antwortblöcke in einer Frage werden "
                      "nicht unterstützt.");
                return;
            }
            questionText = Trim(questionText) + " _____ " + trailing;
        }
        question.QuestionHtml = ToHtml(questionText, format, true);
        if (question.Title.empty())
            question.Title = StartOfText(ReduceHtml(question.QuestionHtml).Plain);
        question.Label = ImportLabel(FNumber, question.Title);
        if (open == std::string_view::npos) {
            question.Kind = TExchangeKind::Description;
            set.Questions.push_back(std::move(question));
            return;
        }
        if (blank)
            FReport.Convert(question.Label +
                            ": Die Lücke des Lückentexts steht als „_____“ im Fragetext.");
        std::string_view answers = text.substr(open + 1, close - open - 1);
        // The general feedback is cut off first, so its "####" is not split as answer feedback.
        size_t general = FindUnescaped(answers, "####");
        if (general != std::string_view::npos) {
            question.GeneralFeedbackHtml = ToHtml(answers.substr(general + 4), format, false);
            answers = answers.substr(0, general);
        }
        // On false the question was already reported as left out.
        if (!Answers(Trim(answers), format, question))
            return;
        set.Questions.push_back(std::move(question));
    }

    void Leave(TExchangeQuestion& question, std::string_view before, TGiftTextFormat format,
               const std::string& why)
    {
        // Question has not set Label yet, so the label is built here from FNumber and a title
        // taken from the question text.
        if (question.Title.empty())
            question.Title = StartOfText(ReduceHtml(ToHtml(before, format, true)).Plain);
        FReport.Leave(ImportLabel(FNumber, question.Title) + ": " + why);
    }

    // Splits "=a#f ~%50%b" into its answers, each starting with "=" or "~".
    static std::vector<std::string_view> SplitAnswers(std::string_view text)
    {
        std::vector<std::string_view> parts;
        size_t start = std::string_view::npos;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\') {
                ++i;
                continue;
            }
            if (text[i] == '=' || text[i] == '~') {
                if (start != std::string_view::npos)
                    parts.push_back(text.substr(start, i - start));
                start = i;
            }
        }
        if (start != std::string_view::npos)
            parts.push_back(text.substr(start));
        return parts;
    }

    // "%50%" at the start of an answer: the weight, removed from `text`.
    static std::optional<double> Weight(std::string_view& text)
    {
        std::string_view rest = text;
        size_t first = rest.find_first_not_of(" \t\n");
        // Text between the two "%" that is not a number leaves `text` as it was, so "%abc%x" stays
        // in the answer. A weight is clamped, so "%150%x" gives 100 and "x".
        if (first == std::string_view::npos || rest[first] != '%')
            return std::nullopt;
        size_t end = rest.find('%', first + 1);
        if (end == std::string_view::npos)
            return std::nullopt;
        std::optional<double> weight = ParseNumber(rest.substr(first + 1, end - first - 1));
        if (weight)
            text = rest.substr(end + 1);
        return weight ? std::optional<double>(std::clamp(*weight, -100.0, 100.0)) : std::nullopt;
    }

    // Text and feedback of one answer ("text#feedback").
    static std::pair<std::string_view, std::string_view> SplitFeedback(std::string_view text)
    {
        // Splits at the first unescaped "#"; the true/false feedback pair is split again the same
        // way.
        size_t hash = FindUnescaped(text, "#");
        if (hash == std::string_view::npos)
            return {text, {}};
        return {text.substr(0, hash), text.substr(hash + 1)};
    }

    bool Answers(const std::string& answers, TGiftTextFormat format, TExchangeQuestion& question)
    {
        const std::string& label = question.Label;
        if (answers.empty()) {
            question.Kind = TExchangeKind::Text;
            return true;
        }
        // "{}" is an essay question and "{#…}" a numerical one.
        if (answers.front() == '#')
            return Numerical(std::string_view(answers).substr(1), format, question);
        {
            auto [value, feedback] = SplitFeedback(answers);
            QString word = QString::fromStdString(Trim(value)).toUpper();
            // The words are matched case-insensitively. For "{T#Nein#Richtig}", "Nein" goes to
            // "Falsch" as feedback for the wrong choice and "Richtig" to "Wahr".
            if (word == u"T" || word == u"TRUE" || word == u"F" || word == u"FALSE") {
                bool right = word.startsWith(u'T');
                question.Kind = TExchangeKind::TrueFalse;
                TExchangeAnswer yes, no;
                yes.Html = "Wahr";
                no.Html = "Falsch";
                (right ? yes : no).Fraction = 100;
                // Feedback for a wrong answer, then for the right one.
                auto [wrongFeedback, goodFeedback] = SplitFeedback(feedback);
                (right ? no : yes).FeedbackHtml = ToHtml(wrongFeedback, format, false);
                (right ? yes : no).FeedbackHtml = ToHtml(goodFeedback, format, false);
                question.Answers = {yes, no};
                return true;
            }
        }
        std::vector<std::string_view> parts = SplitAnswers(answers);
        std::string_view lead = std::string_view(answers).substr(
            0, parts.empty() ? answers.size() : size_t(parts.front().data() - answers.data()));
        // Text before the first "=" or "~" that is not blank makes the answers unreadable, and the
        // question is left out.
        if (parts.empty() || !Trim(lead).empty()) {
            FReport.Leave(label + ": Die Antworten „" + StartOfText(GiftUnescape(answers), 40) +
                          "“ lassen sich nicht lesen.");
            return false;
        }
        bool choice = false;
        for (std::string_view part : parts) {
            // Any "~" makes the question multiple choice. A "=" answer holding "->" is a matching
            // pair, and the question is left out.
            if (part.front() == '~')
                choice = true;
            else if (FindUnescaped(part, "->") != std::string_view::npos) {
                FReport.Leave(label + ": Zuordnungsfragen werden nicht unterstützt.");
                return false;
            }
        }
        question.Kind = choice ? TExchangeKind::MultipleChoice : TExchangeKind::ShortAnswer;
        for (std::string_view part : parts) {
            TExchangeAnswer answer;
            std::string_view body = part.substr(1);
            // Without "%…%" a "=" answer counts 100 and a "~" answer 0.
            answer.Fraction = Weight(body).value_or(part.front() == '=' ? 100 : 0);
            auto [value, feedback] = SplitFeedback(body);
            // Choice answers keep their format; short answers are stored as escaped plain text, as
            // the writer writes them.
            if (choice)
                answer.Html = ToHtml(value, format, false);
            else
                answer.Html = HtmlEscape(Trim(GiftUnescape(value)));
            answer.FeedbackHtml = ToHtml(feedback, format, false);
            question.Answers.push_back(std::move(answer));
        }
        return true;
    }

    bool Numerical(std::string_view text, TGiftTextFormat format, TExchangeQuestion& question)
    {
        question.Kind = TExchangeKind::Numerical;
        std::vector<std::string_view> parts = SplitAnswers(text);
        // Text without "=" or "~" is one answer at 100, as the writer's bare form "#42:0.5".
        if (parts.empty())
            parts.push_back(text);
        for (std::string_view part : parts) {
            TExchangeAnswer answer;
            std::string_view body = part;
            double fraction = 100;
            if (!part.empty() && (part.front() == '=' || part.front() == '~')) {
                body = part.substr(1);
                fraction = part.front() == '=' ? 100 : 0;
            }
            answer.Fraction = Weight(body).value_or(fraction);
            auto [value, feedback] = SplitFeedback(body);
            std::string number = Trim(GiftUnescape(value));
            std::optional<double> parsed, tolerance = 0.0;
            size_t range = number.find("..");
            size_t colon = number.find(':');
            // "1..3" gives 2 with tolerance 1, and "42:0.5" gives 42 with tolerance 0.5. A range
            // is checked before a colon. A part that does not parse leaves `parsed` empty, and the
            // question is left out.
            if (range != std::string::npos) {
                std::optional<double> low = ParseNumber(number.substr(0, range));
                std::optional<double> high = ParseNumber(number.substr(range + 2));
                if (low && high) {
                    parsed = (*low + *high) / 2;
                    tolerance = std::fabs(*high - *low) / 2;
                }
            } else if (colon != std::string::npos) {
                parsed = ParseNumber(number.substr(0, colon));
                tolerance = ParseNumber(number.substr(colon + 1));
            } else {
                parsed = ParseNumber(number);
            }
            if (!parsed || !tolerance || !std::isfinite(*parsed) || !std::isfinite(*tolerance)) {
                FReport.Leave(question.Label + ": Die Zahl „" + StartOfText(number, 40) +
                              "“ lässt sich nicht lesen.");
                return false;
            }
            // Written back with the C locale, so a number read with a comma is stored with a
            // point.
            answer.Html = HtmlEscape(NumberText(*parsed));
            answer.Tolerance = std::fabs(*tolerance);
            answer.FeedbackHtml = ToHtml(feedback, format, false);
            question.Answers.push_back(std::move(answer));
        }
        return true;
    }

    TExchangeReport& FReport;
    std::string FBlock;
    // Cleared with FBlock after each block, so offsets are always relative to the current block.
    std::vector<std::pair<size_t, int>> FStarts; // offset in the block, line number
    // The current category persists across blocks until the next "$CATEGORY" line.
    std::vector<std::string> FCategory;
    int FNumber = 0;
};

} // namespace

std::string WriteGift(const TExchangeSet& set, TExchangeReport& report)
{
    // Each call uses a fresh writer, so no question state carries over between calls.
    return TGiftWriter(report).Write(set);
}

TExchangeSet ReadGift(std::string_view data, TExchangeReport& report)
{
    // Each call uses a fresh reader, so the category and question count start empty for every
    // file.
    return TGiftReader(report).Read(data);
}
