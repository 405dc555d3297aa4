// Writing and reading 20,000 multiple-choice questions (about 1 KB of HTML
// each) in Moodle XML, GIFT and Aiken; prints the best of three rounds.
#include "BenchUtil.h"
#include "exchange/AikenFormat.h"
#include "exchange/GiftFormat.h"
#include "exchange/MoodleXml.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

// Builds count multiple-choice questions whose category path puts every 1000 questions under one
// "Fach" and every 100 under one "Thema", so question 2345 lands in "Fach 2", "Thema 23".
TExchangeSet SyntheticSet(int count)
{
    TExchangeSet set;
    set.Title = "Leistungstest";
    for (int i = 0; i < count; ++i) {
        TExchangeQuestion q;
        q.Kind = TExchangeKind::MultipleChoice;
        q.Category = {"Leistungstest", "Fach " + std::to_string(i / 1000),
                      "Thema " + std::to_string(i / 100)};
        q.Title = "Frage " + std::to_string(i);
        q.Label = "Aufgabe " + std::to_string(i);
        // Six paragraphs per question mix tags, an escaped ampersand, umlauts and a superscript,
        // so every writer and reader meets markup and non-ASCII text.
        for (int p = 0; p < 6; ++p)
            q.QuestionHtml += "<p>Absatz " + std::to_string(p) +
                              " mit <strong>fettem</strong> Text &amp; Umlauten äöü, "
                              "einer Formel x<sup>2</sup> und etwas mehr Text.</p>";
        for (int a = 0; a < 4; ++a) {
            TExchangeAnswer answer;
            answer.Html = "Antwort " + std::to_string(a) + " zur Frage " + std::to_string(i);
            // Only the second of the four answers has fraction 100; the other three have 0.
            answer.Fraction = a == 1 ? 100 : 0;
            q.Answers.push_back(answer);
        }
        q.Difficulty = 1 + i % 5;
        set.Questions.push_back(std::move(q));
    }
    return set;
}

// Wall-clock and processor seconds of `work` (best of three rounds each; the
// processor time tells more on a busy machine).
std::pair<double, double> Time(const std::function<void()>& work)
{
    // Starts far above any real time so the first round replaces it; the processor minimum and the
    // wall minimum may come from different rounds.
    double cpu = 1e30;
    double wall = Bench::BestTime(3, [&] {
        std::clock_t start = std::clock();
        work();
        cpu = std::min(cpu, double(std::clock() - start) / CLOCKS_PER_SEC);
    });
    return {wall, cpu};
}

void Measure(const char* name, const TExchangeSet& set,
             const std::function<std::string(const TExchangeSet&, TExchangeReport&)>& write,
             const std::function<TExchangeSet(std::string_view, TExchangeReport&)>& read)
{
    std::string bytes;
    auto writing = Time([&] {
        TExchangeReport report;
        bytes = write(set, report);
    });
    // The count comes from what the reader returns, so a reader that drops questions prints fewer
    // than were written.
    size_t questions = 0;
    auto reading = Time([&] {
        TExchangeReport report;
        questions = read(bytes, report).Questions.size();
    });
    std::printf("%-8s %6zu questions, %5.1f MB: write %.3f s (processor %.3f s), "
                "read %.3f s (processor %.3f s)\n",
                name, questions, double(bytes.size()) / 1e6, writing.first, writing.second,
                reading.first, reading.second);
}

} // namespace

int main()
{
    // One set is built once and shared by all three formats, so the rows differ only in format.
    TExchangeSet set = SyntheticSet(20000);
    Measure("moodle", set, WriteMoodleXml, ReadMoodleXml);
    Measure("gift", set, WriteGift, ReadGift);
    Measure("aiken", set, WriteAiken, ReadAiken);
    return 0;
}
