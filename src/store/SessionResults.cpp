#include "store/SessionResults.h"

#include "store/SessionSetup.h"
#include "store/TavFile.h"

uint32_t SessionToday()
{
    return 0;
}
void SetSessionDateSource(std::function<uint32_t()>) {}
bool ReadDayRecord(const uint8_t*, int32_t, TDayRecord&)
{
    return false;
}
bool ReadDayRecord(TTavObj*, TDayRecord&)
{
    return false;
}
std::vector<uint8_t> DayRecordBytes(const TDayRecord&)
{
    return {};
}
void AddToDayRecord(TDayRecord&, int, int) {}
std::vector<TTavObj*> DayRecordNodes(TTavObj*)
{
    return {};
}
TTavObj* FindDayRecord(TTavObj*, uint32_t)
{
    return nullptr;
}
TQuestionNumbers QuestionNumbersOf(TTavObj*)
{
    return {};
}
int StoredRatingByte(TTavObj*, const TQuestionNumbers&)
{
    return 0;
}
std::string LastRatingHint(const TSessionRating&, int)
{
    return {};
}
void WriteRating(TTavObj*, const TQuestionNumbers&, int, uint32_t) {}
bool RecordSessionResult(TTavFile&, TTavObj*, TTavObj*, int, uint32_t)
{
    return false;
}
std::vector<TAreaResult> ParticipantAreaResults(TTavObj*)
{
    return {};
}
std::string AverageText(int64_t, int64_t, bool, char)
{
    return {};
}
