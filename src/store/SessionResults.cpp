/*
 * Reads, writes and sums up the session results kept under a participant node: one rating byte per
 * question in the area and topic nodes, and one day record per date. WriteRating finds the day
 * record for the date or reserves a number for a new one, writes the rating byte, then reads the
 * old record, adds the rating and writes the whole record back. RecordSessionResult wraps this in
 * a transaction and then clears the undo history. SessionToday supplies the date from a
 * replaceable source, or from the local clock when none is set.
 */
#include "store/SessionResults.h"

#include "store/DataErrors.h"
#include "store/SessionSetup.h"
#include "store/TavFile.h"
#include "support/Errors.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// A function-local static shared by SessionToday and SetSessionDateSource; while it is empty, the
// clock is used.
std::function<uint32_t()>& DateSource()
{
    static std::function<uint32_t()> source;
    return source;
}

// Little-endian: the bytes 0x34, 0x12 give 0x1234.
uint16_t ReadLE16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void WriteLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

} // namespace

uint32_t SessionToday()
{
    if (DateSource())
        return DateSource()();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections passed to PackDate.
    localtime_r(&now, &local);
    return PackDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void SetSessionDateSource(std::function<uint32_t()> today)
{
    DateSource() = std::move(today);
}

// ---------------------------------------------------------------- day records

bool ReadDayRecord(const uint8_t* data, int32_t size, TDayRecord& record)
{
    // Reset first, so header fields that a short buffer lacks stay zero; null data or a negative
    // size is read as empty.
    record = TDayRecord{};
    if (!data || size < 0)
        size = 0;
    if (size >= 4)
        record.Date = ReadLE32(data);
    if (size >= 8)
        record.Count = ReadLE32(data + 4);
    if (size >= 12)
        record.Sum = ReadLE32(data + 8);
    // Below 14 bytes there is no entry count, yet Date, Count and Sum read so far are kept.
    if (size < DayRecordHeaderSize)
        return false;
    int stored = ReadLE16(data + 12);
    // Only whole entries count: with 132 bytes, (132 - 14) / 54 gives 2 present; a stored count of
    // 3 reads 2 entries and returns false.
    int present = (size - DayRecordHeaderSize) / DayAreaEntrySize;
    int entries = std::min(stored, present);
    for (int i = 0; i < entries; ++i) {
        const uint8_t* p = data + DayRecordHeaderSize + i * DayAreaEntrySize;
        TDayAreaEntry entry;
        entry.Area = ReadLE16(p);
        entry.Count = ReadLE32(p + 2);
        entry.Sum = ReadLE32(p + 6);
        // Entry layout: area at 0, count at 2, sum at 6, then 11 counts of 4 bytes from 10, for 54
        // bytes in all.
        for (int v = 0; v <= MaxRatingValue; ++v)
            entry.Counts[size_t(v)] = ReadLE32(p + 10 + 4 * v);
        record.Areas.push_back(entry);
    }
    return stored <= present;
}

bool ReadDayRecord(TTavObj* node, TDayRecord& record)
{
    return ReadDayRecord(node->GetData(), node->GetSize(), record);
}

std::vector<uint8_t> DayRecordBytes(const TDayRecord& record)
{
    std::vector<uint8_t> bytes(DayRecordHeaderSize + record.Areas.size() * DayAreaEntrySize);
    WriteLE32(&bytes[0], record.Date);
    WriteLE32(&bytes[4], record.Count);
    WriteLE32(&bytes[8], record.Sum);
    // The count is cut to 16 bits; AddToDayRecord asserts it stays below 0xFFFF.
    WriteLE16(&bytes[12], uint16_t(record.Areas.size()));
    uint8_t* p = bytes.data() + DayRecordHeaderSize;
    for (const TDayAreaEntry& entry : record.Areas) {
        WriteLE16(p, entry.Area);
        WriteLE32(p + 2, entry.Count);
        WriteLE32(p + 6, entry.Sum);
        for (int v = 0; v <= MaxRatingValue; ++v)
            WriteLE32(p + 10 + 4 * v, entry.Counts[size_t(v)]);
        p += DayAreaEntrySize;
    }
    return bytes;
}

void AddToDayRecord(TDayRecord& record, int area, int v)
{
    TAV_ASSERT(v >= 0 && v <= MaxRatingValue);
    // Linear search; a new area is appended, so entries keep the order in which their areas were
    // first rated.
    auto it = std::find_if(record.Areas.begin(), record.Areas.end(),
                           [&](const TDayAreaEntry& e) { return e.Area == area; });
    if (it == record.Areas.end()) {
        TAV_ASSERT(record.Areas.size() < 0xFFFF);
        record.Areas.push_back(TDayAreaEntry{uint16_t(area)});
        it = record.Areas.end() - 1;
    }
    ++it->Count;
    it->Sum += uint32_t(v);
    ++it->Counts[size_t(v)];
    ++record.Count;
    record.Sum += uint32_t(v);
}

std::vector<TTavObj*> DayRecordNodes(TTavObj* participant)
{
    std::vector<TTavObj*> nodes;
    for (TTavObj* s = participant ? participant->FirstOfLetter('s') : nullptr; s;
         s = s->NextOfKind())
        nodes.push_back(s);
    return nodes;
}

TTavObj* FindDayRecord(TTavObj* participant, uint32_t date)
{
    // The first record whose leading 4 bytes equal the date wins; lists and records shorter than 4
    // bytes are skipped.
    for (TTavObj* s : DayRecordNodes(participant))
        if (!s->IsList() && s->GetSize() >= 4 && ReadLE32(s->GetData()) == date)
            return s;
    return nullptr;
}

// ---------------------------------------------------------------- rating bytes

TQuestionNumbers QuestionNumbersOf(TTavObj* question)
{
    TAV_ASSERT(IsQuestion(question) && question->Parent && question->Parent->Parent);
    return {GET_TYPE_NO(question->Parent->Parent->Key), GET_TYPE_NO(question->Parent->Key),
            GET_TYPE_NO(question->Key)};
}

int StoredRatingByte(TTavObj* participant, const TQuestionNumbers& numbers)
{
    TTavObj* area = Child(participant, MAKETYPE_NO('E', numbers.Area));
    TTavObj* topic = Child(area, MAKETYPE_NO('e', numbers.Topic));
    if (!topic)
        return 0;
    const uint8_t* data = topic->GetData(); // a list raises "Keine Daten verfügbar"
    // Question 1 sits at offset 0; an offset outside the node gives 0, read as not rated.
    int offset = numbers.Question - 1;
    return offset >= 0 && offset < topic->GetSize() ? data[offset] : 0;
}

std::string LastRatingHint(const TSessionRating& rating, int storedByte)
{
    if (storedByte == 0)
        return {};
    // The byte is r + 1 and r is 6 - grade, so the grade is 7 - byte: byte 3 gives r 2 and grade
    // 4.
    if (rating.Grades())
        return "(letzte Note: " + std::to_string(7 - storedByte) + ")";
    return "(letzte Punktzahl: " + std::to_string(storedByte - 1) + ")";
}

void WriteRating(TTavObj* participant, const TQuestionNumbers& numbers, int v, uint32_t date)
{
    TAV_ASSERT(v >= 0 && v <= MaxRatingValue && numbers.Question > 0);
    // A new day record needs a free number; without one nothing is written.
    TTavObj* day = FindDayRecord(participant, date);
    // The number is taken before anything is written, so a full level raises while the tree is
    // still unchanged.
    int dayNumber = 0;
    if (!day) {
        dayNumber = participant->NewNumber('s');
        if (dayNumber >= NumberedKeyCount)
            RaiseFullLevel('s');
    }
    TTavObj* area = AddChild(participant, MAKETYPE_NO('E', numbers.Area));
    TTavObj* topic = AddChild(area, MAKETYPE_NO('e', numbers.Topic));
    // Stored as v + 1, so that 0 can mean not rated.
    uint8_t byte = uint8_t(v + 1);
    topic->WriteAt(numbers.Question - 1, &byte, 1);

    TDayRecord record;
    if (day) {
        // A damaged record keeps the entries it really holds.
        ReadDayRecord(day, record);
        bool known = std::any_of(record.Areas.begin(), record.Areas.end(),
                                 [&](const TDayAreaEntry& e) { return e.Area == numbers.Area; });
        // only a damaged record has that many entries: areas are numbered
        // below 12960
        if (!known && record.Areas.size() >= 0xFFFF)
            RaiseDamagedNode(day, "Das Tagesergebnis hat 65535 Einträge, aber keinen für das "
                                  "Fachgebiet " +
                                      std::to_string(numbers.Area) + ".");
    } else {
        // A new record starts with the date and zero counts.
        day = AddChild(participant, MAKETYPE_NO('s', dayNumber));
        record.Date = date;
    }
    AddToDayRecord(record, numbers.Area, v);
    std::vector<uint8_t> bytes = DayRecordBytes(record);
    // The record is rewritten in full each time, which also drops any damaged tail that
    // ReadDayRecord did not take.
    day->SetData(bytes.data(), int32_t(bytes.size()));
}

bool RecordSessionResult(TTavFile& session, TTavObj* participant, TTavObj* question, int v,
                         uint32_t date)
{
    if (session.IsReadOnly())
        return false;
    auto transaction = session.BeginTransaction();
    WriteRating(participant, QuestionNumbersOf(question), v, date);
    transaction->Commit("Ergebnis");
    // Clearing the history after the commit makes the result impossible to undo.
    session.Undo->ClearHistory();
    return true;
}

// ---------------------------------------------------------------- summaries

std::vector<TAreaResult> ParticipantAreaResults(TTavObj* participant)
{
    std::vector<TAreaResult> results;
    for (TTavObj* e = participant ? participant->FirstOfLetter('E') : nullptr; e;
         e = e->NextOfKind()) {
        // Only list `E` nodes count; a data node with that letter is skipped.
        if (!e->IsList())
            continue;
        TAreaResult result{GET_TYPE_NO(e->Key)};
        for (TTavObj* t = e->FirstOfLetter('e'); t; t = t->NextOfKind()) {
            const uint8_t* data = t->GetData();
            for (int32_t i = 0; i < t->GetSize(); ++i)
                if (data[i]) {
                    ++result.Count;
                    // A stored byte b stands for rating b - 1; zero bytes are unrated and skipped.
                    result.Sum += data[i] - 1;
                }
        }
        results.push_back(result);
    }
    return results;
}

std::string AverageText(int64_t sum, int64_t n, bool grades, char decimalSeparator)
{
    if (n <= 0)
        return {};
    // Rounds to tenths by adding n / 2 before dividing; for grades the mean is 6 - sum / n. With
    // sum 7 and n 2 as grades: ((12 - 7) * 10 + 1) / 2 = 25, giving "2,5".
    int64_t t = ((grades ? 6 * n - sum : sum) * 10 + n / 2) / n;
    return std::to_string(t / 10) + decimalSeparator + std::to_string(t % 10);
}
