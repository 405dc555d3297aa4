// The weighted draw of a large exam: a 50-slot template over the
// 20,000-question catalog in a collection with 500 exams of 50 entries each,
// once through the index of used questions and once scanning every exam for
// every candidate, in one run. Both must choose the same questions.
//
//   bench_exam_draw [--cli PATH] [--dir DIR] [--exams N] [--entries N] [--slots N]

#include "BenchUtil.h"

#include "store/ExamDraw.h"
#include "store/TavExam.h"
#include "support/UserInteraction.h"

#include <cstdio>
#include <random>

using namespace Bench;

int main(int argc, char** argv)
{
    auto options = Options(argc, argv,
                           {{"cli", "./tools/quorvat-cli"},
                            {"dir", "/tmp"},
                            {"exams", "500"},
                            {"entries", "50"},
                            {"slots", "50"}});
    const int exams = std::stoi(options["exams"]), entries = std::stoi(options["entries"]),
              slots = std::stoi(options["slots"]);
    std::string catalog = options["dir"] + "/bench-draw.kat";
    if (!Shell(options["cli"] + " sample " + catalog +
               " --areas 20 --topics 50 --questions 20 --text-bytes 200 >/dev/null"))
        return 1;
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    auto file = TTavFile::CreateNew(TTavExam::ClassInfo());
    auto& collection = static_cast<TTavExam&>(*file);
    file->SetFileName(options["dir"] + "/bench-draw.arb");
    int k = collection.AddCatalogReference(catalog);

    // Exams as a template with fixed areas makes them: the area fixed, topic
    // and question drawn.
    std::mt19937 rng(1);
    TTavObjs questions;
    for (TTavObj* g = collection.GetCatalog(k)->Root->FirstOfLetter('G'); g; g = g->NextOfKind())
        for (TTavObj* t = g->FirstOfLetter('T'); t; t = t->NextOfKind())
            for (TTavObj* q = t->FirstOfLetter('F'); q; q = q->NextOfKind())
                questions.push_back(q);
    auto transaction = file->BeginTransaction();
    for (int e = 1; e <= exams; ++e) {
        TTavObj* exam = AddChild(file->Root, MAKETYPE_NO('A', e));
        for (int i = 1; i <= entries; ++i) {
            TTavObj* q = questions[rng() % questions.size()];
            TExamSelection r = DefaultExamSelection(k);
            r.Area = uint16_t(GET_TYPE_NO(q->Parent->Parent->Key));
            r.Topic = uint16_t(GET_TYPE_NO(q->Parent->Key) | DrawnFlag);
            r.Question = uint16_t(GET_TYPE_NO(q->Key) | DrawnFlag);
            WriteExamSelection(AddChild(exam, MAKETYPE_NO('a', i)), r);
        }
    }
    // The template: every slot fixes an area (1,000 candidates each).
    TTavObj* templ = AddChild(file->Root, MAKETYPE_NO('S', 1));
    for (int i = 1; i <= slots; ++i) {
        TExamSelection r = DefaultExamSelection(k);
        r.Area = uint16_t(1 + (i - 1) % 20);
        WriteExamSelection(AddChild(templ, MAKETYPE_NO('a', i)), r);
    }
    transaction->Commit("Bench");

    auto draw = [&](bool index, TTavObjs& chosen) {
        TTavRandom random;
        random.Seed(2026);
        TSelection selection(collection, &random);
        selection.UseIndex = index;
        auto start = Clock::now();
        selection.LoadEntries(templ);
        selection.DrawQuestions();
        double seconds = Seconds(start);
        chosen.clear();
        for (const TSelectionRow& row : selection.Rows)
            chosen.push_back(row.Chosen);
        return seconds;
    };
    TTavObjs byIndex, byScan;
    double indexed = Best(3, [&] { return draw(true, byIndex); });
    double direct = draw(false, byScan);
    bool same = byIndex == byScan;
    std::printf("collection: %d exams x %d entries, template of %d slots, %zu questions\n", exams,
                entries, slots, questions.size());
    std::printf("| measurement | time | ratio |\n|---|---|---|\n");
    std::printf("| draw, direct scan of every exam per candidate | %.3f s | 1 |\n", direct);
    std::printf("| draw through the index of used questions | %.4f s | %.0f x faster |\n", indexed,
                direct / indexed);
    std::printf("same chosen questions: %s\n", same ? "yes" : "NO");
    std::remove(catalog.c_str());
    return same ? 0 : 1;
}
