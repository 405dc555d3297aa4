#pragma once
// The results of a learning session as stored under each participant:
//  - `E###` (area number) lists holding `e###` (topic number) data nodes
//    with one byte per question at offset question number - 1: the latest
//    rating r + 1, 0 = not rated;
//  - one day record `s###` per calendar day: a 14-byte header (u32 packed
//    date, u32 ratings, u32 sum of ratings, u16 area entries) and 54-byte
//    area entries (u16 area, u32 ratings, u32 sum, 11 x u32 count per value).
// A rating r is 6 - grade for grades (0..5) and the points for points.
// Results are written at once and cannot be undone.

#include "store/TavObj.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TTavFile;
struct TSessionRating;

constexpr int DayRecordHeaderSize = 14;
constexpr int DayAreaEntrySize = 54;
constexpr int MaxRatingValue = 10;

// year * 65536 + month * 256 + day
constexpr uint32_t PackDate(int year, int month, int day)
{
    return uint32_t(year) << 16 | uint32_t(month) << 8 | uint32_t(day);
}
// Today's local date, packed. Tests replace the source; an empty function
// restores the clock.
uint32_t SessionToday();
void SetSessionDateSource(std::function<uint32_t()> today);

struct TDayAreaEntry {
    uint16_t Area = 0;
    uint32_t Count = 0;
    uint32_t Sum = 0;
    std::array<uint32_t, MaxRatingValue + 1> Counts{};
    bool operator==(const TDayAreaEntry&) const = default;
};

struct TDayRecord {
    uint32_t Date = 0;
    uint32_t Count = 0;
    uint32_t Sum = 0;
    std::vector<TDayAreaEntry> Areas;
    bool operator==(const TDayRecord&) const = default;
};

// Reads a day record. A record shorter than its header, or whose entry count
// promises more entries than it holds, is damaged: false, and `record` holds
// what could be read (the header fields present, the whole entries present).
bool ReadDayRecord(const uint8_t* data, int32_t size, TDayRecord& record);
bool ReadDayRecord(TTavObj* node, TDayRecord& record);
std::vector<uint8_t> DayRecordBytes(const TDayRecord& record);
// Adds one rating v (0..10) in `area` to the record.
void AddToDayRecord(TDayRecord& record, int area, int v);

// The day records of a participant, in child order.
std::vector<TTavObj*> DayRecordNodes(TTavObj* participant);
// The first day record of the participant dated `date`, or none.
TTavObj* FindDayRecord(TTavObj* participant, uint32_t date);

// The area, topic and question numbers of a catalog question.
struct TQuestionNumbers {
    int Area = 0;
    int Topic = 0;
    int Question = 0;
};
TQuestionNumbers QuestionNumbersOf(TTavObj* question);

// The stored byte (r + 1, 0 = not rated) of the question for the
// participant. Raises ETavError "Keine Daten verfügbar" when the topic
// ratings node is a list.
int StoredRatingByte(TTavObj* participant, const TQuestionNumbers& numbers);
// "(letzte Note: %d)" or "(letzte Punktzahl: %d)" for a stored byte, empty for 0.
std::string LastRatingHint(const TSessionRating& rating, int storedByte);

// Writes rating v of the question for the participant in the document's
// node tree: the byte v + 1 at offset question - 1 of `e###` under `E###`
// (growing with zeros) and the day record of `date`. A damaged day record of
// that date is repaired (cut to the entries it really holds) before the
// rating is added. Runs inside the caller's transaction.
void WriteRating(TTavObj* participant, const TQuestionNumbers& numbers, int v, uint32_t date);

// Records a rating as the session window does: nothing for a read-only
// session (false); otherwise WriteRating in one undo step "Ergebnis", after
// which the undo and redo history is cleared. `v` must lie in 0..10.
bool RecordSessionResult(TTavFile& session, TTavObj* participant, TTavObj* question, int v,
                         uint32_t date);

// Per area: the ratings stored in the rating bytes (latest per question).
struct TAreaResult {
    int Area = 0;
    int Count = 0;
    int64_t Sum = 0;
};
std::vector<TAreaResult> ParticipantAreaResults(TTavObj* participant);
// The average as the statistics show it: empty for n = 0, else one decimal
// with `decimalSeparator`; for grades the mean grade, for points the mean points.
std::string AverageText(int64_t sum, int64_t n, bool grades, char decimalSeparator = ',');
