#pragma once
// The random draw of an exam's questions, and the shuffle of its entries.
//
// A draw fills every slot of an exam at once: the slots are processed most
// constrained first; each slot's candidates are the questions of its catalog
// that pass its filter, weighted down for every exam of the collection that
// already uses them (an earlier use in another exam leaves two thirds, a use
// in the exam being redrawn half, a question already chosen in this draw
// nothing). The weights are computed through an index of the collection's
// entries; TSelection::UseIndex false scans the exams directly instead.

#include "store/ExamSelection.h"
#include "store/TavRandom.h"
#include "support/Errors.h"

#include <memory>
#include <vector>

class TTavExam;

// A draw that cannot fill a slot; the message is finished text.
class ESelectionError : public ETavError {
public:
    using ETavError::ETavError;
};

struct TSelectionRow {
    int Position = 0; // among the node's selection entries, 0-based
    TTavObj* Entry = nullptr;
    TExamSelection Record;
    TTavFile* Catalog = nullptr;
    TTavObj* Chosen = nullptr;
};

class TSelection {
public:
    // `random` null: the process generator (seeded from the clock once).
    explicit TSelection(TTavExam& exam, TTavRandom* random = nullptr);
    ~TSelection();

    // One row per selection entry of the exam or template, drawn values
    // cleared and sorted for processing. A damaged entry (too short, or
    // naming a catalog the collection does not reference) is a data error.
    void LoadEntries(TTavObj* node);
    // Chooses a question for every row; ESelectionError when a slot has no
    // candidate or only used ones. Rows end in entry order.
    void DrawQuestions();
    // The weight of a candidate for the row being processed: 0 when an
    // earlier row (in processing order, `processed` rows) chose it, else
    // 1000 lowered for every exam that uses it.
    int QuestionWeight(TTavObj* question, size_t processed);
    // LoadEntries and DrawQuestions, then writes the records in one undo
    // step: a template gives a new exam ("Neue Arbeit"), an exam gets new
    // questions ("Aufgabenauswahl ändern"). Returns the exam written.
    TTavObj* ApplySelection(TTavObj* node);

    TTavExam& Exam;
    TTavObj* Node = nullptr;
    std::vector<TSelectionRow> Rows;
    bool UseIndex = true;

private:
    struct TUsageIndex;
    // The weight from the exams that use the question (without the test
    // for questions chosen in this draw).
    int UsageWeight(TTavObj* question);
    TTavRandom& FRandom;
    std::unique_ptr<TUsageIndex> FIndex;
};

// The command "Arbeit &generieren" is available: a template or exam with at
// least one entry in a writable collection.
bool CanGenerateExam(TTavObj* node);
// The command: on an exam asks "Diese Aktion ersetzt die aktuelle
// Aufgabenauswahl ..." first (anything but Yes cancels); a draw error is
// shown as an error. The exam written, or null.
TTavObj* GenerateExam(TTavObj* node);
// "Zufällig mischen": a uniform random order of the entries of the exam or
// template in one undo step; fewer than two entries change nothing.
void ShuffleEntries(TTavObj* node, TTavRandom* random = nullptr);
