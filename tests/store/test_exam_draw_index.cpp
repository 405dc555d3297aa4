// The draw through the index of used questions against the direct scan of
// every exam: many random collections, constraint mixes and seeds must give
// the same chosen questions, the same records and the same errors.

#include "ExamTestUtil.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The defaulted comparison covers the error text, the chosen nodes and the stored records; on an
// error, both vectors stay empty.
struct TOutcome {
    std::string Error;
    std::vector<TTavObj*> Chosen;
    std::vector<TExamSelection> Records;
    bool operator==(const TOutcome&) const = default;
};

// Both loading and drawing run inside the try, so selection errors from either become the
// outcome's text; other exceptions propagate and fail the test.
TOutcome Draw(TTavExam& exam, TTavObj* node, uint32_t seed, bool index)
{
    TTavRandom random;
    random.Seed(seed);
    TSelection s(exam, &random);
    s.UseIndex = index;
    TOutcome out;
    try {
        s.LoadEntries(node);
        s.DrawQuestions();
    } catch (const ESelectionError& e) {
        out.Error = e.what();
        return out;
    }
    for (const TSelectionRow& row : s.Rows) {
        out.Chosen.push_back(row.Chosen);
        out.Records.push_back(row.Record);
    }
    return out;
}

} // namespace

TEST(ExamDrawIndex, SameResultsAsTheDirectScan)
{
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    // A fixed seed makes the 24 random collections the same on every run.
    std::mt19937 rng(20261213);
    // The modulo yields values from 0 to n-1.
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    int draws = 0, errors = 0;
    for (int collection = 0; collection < 24; ++collection) {
        TTempDir dir;
        // One or two catalogs, each with 1–3 areas, 1–3 topics and 1–6 questions per topic.
        int catalogs = 1 + pick(2);
        struct TShape {
            int Areas, Topics, Questions;
        };
        std::vector<TShape> shapes;
        TExamFixture f(dir.Path());
        for (int k = 0; k < catalogs; ++k) {
            TShape shape{1 + pick(3), 1 + pick(3), 1 + pick(6)};
            shapes.push_back(shape);
            std::string name = dir / ("K" + std::to_string(k) + ".kat");
            WriteCatalogFile(name, shape.Areas, shape.Topics, shape.Questions,
                             [&](TTavObj* q, int, int, int) {
                                 // Difficulty ranges from 1 to 5 and domains from 0 to 3; about a
                                 // quarter of the questions get a two-byte choice list.
                                 ObjSetInteger(q, Keys::grad, 1 + pick(5), 1);
                                 ObjSetInteger(q, Keys::berx, pick(4), 0);
                                 if (pick(4) == 0) {
                                     uint8_t boxes[2] = {uint8_t(pick(3)), 2};
                                     AddChild(q, Keys::mcls)->SetData(boxes, 2);
                                 }
                             });
            f.AddCatalog(name);
        }
        // A field: any, a fixed number (sometimes one that does not exist),
        // or a drawn value.
        auto field = [&](int count) -> uint16_t {
            // Half the fields are any (0), a quarter are fixed at 1 to count+1 (where count+1 does
            // not exist), and a quarter are drawn values from 1 to count.
            switch (pick(4)) {
            case 0:
            case 1:
                return 0;
            case 2:
                return uint16_t(1 + pick(count + 1));
            default:
                return uint16_t((1 + pick(count)) | DrawnFlag);
            }
        };
        auto record = [&]() {
            int k = pick(catalogs);
            const TShape& s = shapes[size_t(k)];
            TExamSelection r = Sel(k + 1, field(s.Areas), field(s.Topics), field(s.Questions));
            if (pick(5) == 0)
                r.Types = uint8_t(pick(4));
            if (pick(4) == 0) {
                r.DifficultyFrom = uint8_t(1 + pick(3));
                // DifficultyTo lies between From and From+2, so the range is never empty.
                r.DifficultyTo = uint8_t(r.DifficultyFrom + pick(3));
            }
            if (pick(4) == 0)
                r.DomainsRequired = uint16_t(pick(3));
            if (pick(5) == 0)
                r.DomainsExcluded = uint16_t(pick(3));
            return r;
        };
        // There are 0 to 11 exams, then 3 templates; every node is drawn, with the exams supplying
        // the usage data.
        int exams = pick(12);
        TTavObjs nodes;
        for (int e = 0; e < exams + 3; ++e) {
            TTavObj* node = e < exams ? f.AddExam() : f.AddTemplate();
            nodes.push_back(node);
            int entries = 1 + pick(6);
            for (int i = 0; i < entries; ++i)
                f.AddEntry(node, record());
        }
        for (TTavObj* node : nodes)
            for (int round = 0; round < 4; ++round) {
                // Both runs share one seed, so any difference in choices, records or errors
                // between the index and the direct scan fails the test.
                auto seed = uint32_t(rng());
                TOutcome direct = Draw(f.Exam(), node, seed, false);
                TOutcome indexed = Draw(f.Exam(), node, seed, true);
                ASSERT_EQ(indexed, direct) << "collection " << collection << " seed " << seed;
                ++draws;
                errors += !direct.Error.empty();
            }
    }
    // Both outcomes occur often enough to mean something.
    EXPECT_GT(draws - errors, 100);
    // Both outcomes must occur often enough for the comparison to mean something.
    EXPECT_GT(errors, 20);
}
