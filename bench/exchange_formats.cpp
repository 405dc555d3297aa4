// Writing and reading 20,000 multiple-choice questions (about 1 KB of HTML
// each) in Moodle XML, GIFT and Aiken; prints the best of three rounds.
#include "BenchUtil.h"
#include "exchange/AikenFormat.h"
#include "exchange/GiftFormat.h"
#include "exchange/MoodleXml.h"

#include <cstdio>
#include <functional>

namespace {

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
        for (int p = 0; p < 6; ++p)
            q.QuestionHtml += "<p>Absatz " + std::to_string(p) +
                              " mit <strong>fettem</strong> Text &amp; Umlauten äöü, "
                              "einer Formel x<sup>2</sup> und etwas mehr Text.</p>";
        for (int a = 0; a < 4; ++a) {
            TExchangeAnswer answer;
            answer.Html = "Antwort " + std::to_string(a) + " zur Frage " + std::to_string(i);
            answer.Fraction = a == 1 ? 100 : 0;
            q.Answers.push_back(answer);
        }
        q.Difficulty = 1 + i % 5;
        set.Questions.push_back(std::move(q));
    }
    return set;
}

void Measure(const char* name, const TExchangeSet& set,
             const std::function<std::string(const TExchangeSet&, TExchangeReport&)>& write,
             const std::function<TExchangeSet(std::string_view, TExchangeReport&)>& read)
{
    std::string bytes;
    double writing = Bench::BestTime(3, [&] {
        TExchangeReport report;
        bytes = write(set, report);
    });
    size_t questions = 0;
    double reading = Bench::BestTime(3, [&] {
        TExchangeReport report;
        questions = read(bytes, report).Questions.size();
    });
    std::printf("%-8s %6zu questions, %6.1f MB: write %.3f s, read %.3f s\n", name, questions,
                double(bytes.size()) / 1e6, writing, reading);
}

} // namespace

int main()
{
    TExchangeSet set = SyntheticSet(20000);
    Measure("moodle", set, WriteMoodleXml, ReadMoodleXml);
    Measure("gift", set, WriteGift, ReadGift);
    Measure("aiken", set, WriteAiken, ReadAiken);
    return 0;
}
