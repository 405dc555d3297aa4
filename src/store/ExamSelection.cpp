/*
 * Converts selection entries between their packed 15-byte form and TExamSelection, and decides
 * which catalog nodes an entry admits. EncodeExamSelection and DecodeExamSelection use the same
 * fixed offsets with little-endian words, so a round trip keeps every field. The filter tests
 * nest: a question passes only when its topic passes, and a topic only when its area passes, each
 * guarded by CatalogLevel. SelectedObject follows the same three fields down from a catalog root
 * to name a node directly.
 */
#include "store/ExamSelection.h"

#include "store/DataErrors.h"
#include "support/Errors.h"

#include <algorithm>

TExamSelection DefaultExamSelection(int catalog)
{
    TExamSelection record;
    record.Catalog = uint16_t(catalog);
    return record;
}

namespace {
void PutWord(uint8_t* p, uint16_t v)
{
    // Low byte first: 0x1234 is stored as 34 12.
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint16_t GetWord(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
} // namespace

std::array<uint8_t, ExamSelectionSize> EncodeExamSelection(const TExamSelection& record)
{
    std::array<uint8_t, ExamSelectionSize> b{};
    PutWord(&b[0], record.Catalog);
    PutWord(&b[2], record.Area);
    PutWord(&b[4], record.Topic);
    PutWord(&b[6], record.Question);
    b[8] = record.Types;
    b[9] = record.DifficultyFrom;
    b[10] = record.DifficultyTo;
    PutWord(&b[11], record.DomainsRequired);
    PutWord(&b[13], record.DomainsExcluded);
    return b;
}

TExamSelection DecodeExamSelection(const uint8_t* data, int32_t size)
{
    // ReadExamSelection tests the size first and raises its own data error, so this throw is
    // reached only by direct callers.
    if (!data || size < ExamSelectionSize)
        throw ETavError("Die Aufgabenauswahl ist beschädigt: sie hat " + std::to_string(size) +
                        " statt 15 Bytes.");
    TExamSelection r;
    r.Catalog = GetWord(data);
    r.Area = GetWord(data + 2);
    r.Topic = GetWord(data + 4);
    r.Question = GetWord(data + 6);
    r.Types = data[8];
    r.DifficultyFrom = data[9];
    r.DifficultyTo = data[10];
    r.DomainsRequired = GetWord(data + 11);
    r.DomainsExcluded = GetWord(data + 13);
    return r;
}

TExamSelection ReadExamSelection(TTavObj* entry)
{
    TAV_ASSERT(entry);
    int32_t size = entry->GetSize();
    if (size < ExamSelectionSize)
        RaiseDamagedNode(entry,
                         "Sie hat " + std::to_string(std::max(size, 0)) + " statt 15 Bytes.");
    return DecodeExamSelection(entry->GetData(), size);
}

void RaiseUnknownCatalog(TTavObj* entry, int catalog)
{
    RaiseDamagedNode(entry, "Sie nennt den Katalog " + std::to_string(catalog) +
                                ", der in der Arbeitensammlung nicht eingetragen ist.");
}

void WriteExamSelection(TTavObj* entry, const TExamSelection& record)
{
    auto bytes = EncodeExamSelection(record);
    entry->SetData(bytes.data(), ExamSelectionSize);
}

int GetObjType(TTavObj* node)
{
    if (!node)
        return -1;
    TTavKey key = node->Key;
    // Only a parentless ARBL node is the root kind.
    if (key == Keys::ARBL && !node->Parent)
        return 0;
    if (TYPE_IS_NUMBERED(key, 'A'))
        return 1;
    if (TYPE_IS_NUMBERED(key, 'S'))
        return 2;
    // An entry's kind comes from its parent; an entry under any other node, or with no parent, is
    // -1.
    if (TYPE_IS_NUMBERED(key, 'a') && node->Parent) {
        if (TYPE_IS_NUMBERED(node->Parent->Key, 'A'))
            return 3;
        if (TYPE_IS_NUMBERED(node->Parent->Key, 'S'))
            return 4;
    }
    return -1;
}

namespace {
// The field admits the node with this key.
bool FieldAdmits(uint16_t field, char letter, TTavKey key)
{
    // An open field admits every node; otherwise only the one numbered by the low 14 bits. Field 5
    // admits only 'G' node 5, while 0x8005 (drawn) admits all areas.
    return IsOpenField(field) || key == MAKETYPE_NO(letter, field & NodeNumberMask);
}
} // namespace

bool AreaSelected(const TExamSelection& record, TTavObj* node)
{
    if (CatalogLevel(node) != 1)
        return false;
    return FieldAdmits(record.Area, 'G', node->Key);
}

bool SubjectSelected(const TExamSelection& record, TTavObj* node)
{
    if (CatalogLevel(node) != 2 || !AreaSelected(record, node->Parent))
        return false;
    return FieldAdmits(record.Topic, 'T', node->Key);
}

bool QuestionSelected(const TExamSelection& record, TTavObj* node)
{
    if (CatalogLevel(node) != 3 || !SubjectSelected(record, node->Parent))
        return false;
    // The mask drops the drawn flag, so a drawn value 0x8005 still lets question 5 pass directly.
    if (node->Key == MAKETYPE_NO('F', record.Question & NodeNumberMask))
        return true;
    // A plain number that names another question rejects this one.
    if (!IsOpenField(record.Question))
        return false;
    // The default range 1 to 99 skips reading the grade; a question without one counts as grade 1.
    if (record.DifficultyFrom > 1 || record.DifficultyTo < 99) {
        int64_t grade = ObjGetInteger(node, Keys::grad, 1);
        if (grade < record.DifficultyFrom || grade > record.DifficultyTo)
            return false;
    }
    // Every required bit must be present and no excluded one: required 0b0011 with domains 0b0111
    // passes, but excluded 0b0100 then rejects it.
    if (record.DomainsRequired || record.DomainsExcluded) {
        auto domains = uint32_t(ObjGetInteger(node, Keys::berx, 0));
        if ((domains & record.DomainsRequired) != record.DomainsRequired)
            return false;
        if (domains & record.DomainsExcluded)
            return false;
    }
    // Results 0 and 3 never pass, whatever Types holds.
    switch (CheckMcBox(node)) {
    case 1:
        return record.Types & 1;
    case 2:
        return record.Types & 2;
    default:
        return false;
    }
}

int CheckMcBox(TTavObj* question)
{
    if (!question)
        return 0;
    TTavObj* list = Child(question, Keys::mcls);
    if (!list)
        return 1;
    const uint8_t* data = list->GetData();
    int32_t size = list->GetSize();
    // Any byte other than 2 makes it multiple choice; an empty list gives 3.
    for (int32_t i = 0; i < size; ++i)
        if (data[i] != 2)
            return 2;
    return 3;
}

TTavObj* SelectedObject(const TExamSelection& record, TTavObj* catalogRoot)
{
    if (!catalogRoot)
        return nullptr;
    // Each level is followed only while its number is nonzero; a zero stops the walk at the node
    // reached so far, so Area 3 with Topic 0 returns area 3.
    const std::pair<uint16_t, char> levels[] = {
        {record.Area, 'G'}, {record.Topic, 'T'}, {record.Question, 'F'}};
    TTavObj* node = catalogRoot;
    for (const auto& [field, letter] : levels) {
        int number = field & NodeNumberMask;
        if (number == 0)
            return node;
        node = Child(node, MAKETYPE_NO(letter, number));
        if (!node)
            return nullptr;
    }
    return node;
}

TCatalogCounts CountCatalogElements(const TTavObjs& nodes, const TExamSelection& record)
{
    // The record is wrapped as a filter so the general counter applies the same three tests.
    TExamSelectionFilter filter(record);
    return CountCatalogElements(nodes, &filter);
}
