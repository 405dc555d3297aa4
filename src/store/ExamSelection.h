#pragma once
// The selection entry of an exam or template (`a###`, 15 bytes) and the
// filter tests that decide which catalog nodes an entry admits.
//
// In the area, topic and question fields bits 0-13 hold a node number and
// bit 15 is the drawn flag: the value names the question that fills the slot
// of an exam and is no constraint. A field is open when it is 0 or carries
// the drawn flag; open fields do not restrict the tests.

#include "store/CatalogNodes.h"
#include "store/TavObj.h"

#include <array>
#include <cstdint>

inline constexpr int ExamSelectionSize = 15;
inline constexpr uint16_t DrawnFlag = 0x8000;
inline constexpr uint16_t NodeNumberMask = 0x3FFF;

struct TExamSelection {
    uint16_t Catalog = 0;
    uint16_t Area = 0;
    uint16_t Topic = 0;
    uint16_t Question = 0;
    uint8_t Types = 3; // bit 0 text questions, bit 1 multiple-choice questions
    uint8_t DifficultyFrom = 1;
    uint8_t DifficultyTo = 99;
    uint16_t DomainsRequired = 0; // bit j: domain j + 1
    uint16_t DomainsExcluded = 0;

    bool operator==(const TExamSelection&) const = default;
};

inline bool IsOpenField(uint16_t value)
{
    return value == 0 || (value & DrawnFlag) != 0;
}

// The record of a new entry of catalog `catalog`: every field open, types 3,
// difficulty 1 to 99.
TExamSelection DefaultExamSelection(int catalog);

// The stored bytes (little-endian, packed).
std::array<uint8_t, ExamSelectionSize> EncodeExamSelection(const TExamSelection& record);
// Reads the first 15 bytes; shorter data raises ETavError "Die Aufgabenauswahl
// ist beschädigt ..." (a damaged file, not a program error). Longer data is
// read as far as the record goes.
TExamSelection DecodeExamSelection(const uint8_t* data, int32_t size);
// The record of a selection entry node; an entry shorter than 15 bytes raises the data error that names the file and the entry.
TExamSelection ReadExamSelection(TTavObj* entry);
// The data error of an entry whose catalog number the collection does not
// reference (no `k###` of that number, or an empty one).
[[noreturn]] void RaiseUnknownCatalog(TTavObj* entry, int catalog);
// Replaces the entry's data by the record (inside the caller's transaction).
void WriteExamSelection(TTavObj* entry, const TExamSelection& record);

// Object kinds of an exam collection: 0 root, 1 exam, 2 template, 3 entry of
// an exam, 4 entry of a template, -1 anything else and no node.
int GetObjType(TTavObj* node);

// The filter tests (exam form).
bool AreaSelected(const TExamSelection& record, TTavObj* node);
bool SubjectSelected(const TExamSelection& record, TTavObj* node);
// A question named by the question field passes at once, whatever the other
// criteria; otherwise difficulty, domains and type decide.
bool QuestionSelected(const TExamSelection& record, TTavObj* node);

// 0 no node, 1 text question, 2 multiple-choice question, 3 a multiple-choice
// list without any choice (empty, or every box in the no-choice state 2).
int CheckMcBox(TTavObj* question);

// The deepest catalog node that the record's area, topic and question
// numbers name below the catalog root (the drawn flag does not matter);
// none when a named node is missing.
TTavObj* SelectedObject(const TExamSelection& record, TTavObj* catalogRoot);

// The filter tests as a node filter for fills and counts.
class TExamSelectionFilter : public ITavObjFilter {
public:
    explicit TExamSelectionFilter(const TExamSelection& record) : Record(record) {}
    bool AreaSelected(TTavObj* area) override { return ::AreaSelected(Record, area); }
    bool SubjectSelected(TTavObj* topic) override { return ::SubjectSelected(Record, topic); }
    bool QuestionSelected(TTavObj* question) override
    {
        return ::QuestionSelected(Record, question);
    }
    TExamSelection Record;
};

// The areas, topics and questions in and below the nodes that pass the tests.
TCatalogCounts CountCatalogElements(const TTavObjs& nodes, const TExamSelection& record);
