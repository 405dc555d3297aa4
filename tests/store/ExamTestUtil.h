#pragma once
// Exam collections for the store tests: catalogs written to a temporary
// folder and a collection beside them that references them.

#include "StoreTestUtil.h"
#include "store/ExamDraw.h"
#include "store/TavExam.h"

#include <functional>
#include <memory>
#include <string>

// A catalog of `areas` areas with `topics` topics of `questions` questions
// each; `shape` may change each question (difficulty, domains, boxes).
using TQuestionShape = std::function<void(TTavObj* question, int g, int t, int f)>;
void BuildCatalog(TTavFile& catalog, int areas, int topics, int questions,
                  const TQuestionShape& shape = {});
// Saves such a catalog as `name`.
void WriteCatalogFile(const std::string& name, int areas, int topics, int questions,
                      const TQuestionShape& shape = {});

// A collection "Sammlung.arb" in the folder, not yet saved, without undo
// history after each helper.
struct TExamFixture {
    explicit TExamFixture(const std::string& folder);
    std::unique_ptr<TTavFile> File;
    TTavExam& Exam() const { return static_cast<TTavExam&>(*File); }
    TTavObj* Root() const { return File->Root; }
    // Adds a reference to the catalog file; its number.
    int AddCatalog(const std::string& name);
    TTavObj* AddTemplate();
    TTavObj* AddExam();
    TTavObj* AddEntry(TTavObj* parent, const TExamSelection& record);
    TTavObj* Question(int catalog, int g, int t, int f) const;
};

// A record with the given catalog, area, topic, question.
TExamSelection Sel(int catalog, int area = 0, int topic = 0, int question = 0);
// The records of the node's entries in order.
std::vector<TExamSelection> Entries(TTavObj* node);
