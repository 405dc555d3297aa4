#include "store/SessionSetup.h"

#include "store/TavFile.h"

void InitSessionRating(TSessionRating& rating)
{
    rating = TSessionRating{};
}
TSessionRating LoadSessionRating(TTavObj*)
{
    return {};
}
void StoreSessionRating(TTavObj*, const TSessionRating&) {}
std::string RatingCaption(const TSessionRating&, int)
{
    return {};
}
std::string NumberCaption(int)
{
    return {};
}
char CaptionAccelerator(const std::string&)
{
    return 0;
}
int RatingAtPosition(const TSessionRating&, int)
{
    return 0;
}
std::array<uint8_t, 10> TSessionSelection::HeaderBytes() const
{
    return {};
}
void InitSessionSelection(TSessionSelection& record)
{
    record = TSessionSelection{};
}
void LoadSessionSelection(TSessionSelection& record, TTavObj*)
{
    InitSessionSelection(record);
}
void StoreSessionSelection(TTavObj*, const TSessionSelection&) {}
bool AreaSelected(const TSessionSelection&, TTavObj*)
{
    return false;
}
bool SubjectSelected(const TSessionSelection&, TTavObj*)
{
    return false;
}
bool QuestionSelected(const TSessionSelection&, TTavObj*)
{
    return false;
}
TSessionFilter::TSessionFilter(const TSessionSelection& record, bool) : FRecord(record) {}
bool TSessionFilter::AreaSelected(TTavObj*)
{
    return false;
}
bool TSessionFilter::SubjectSelected(TTavObj*)
{
    return false;
}
bool TSessionFilter::QuestionSelected(TTavObj*)
{
    return false;
}
TCatalogCounts CountCatalogElements(const TTavObjs&, const TSessionSelection&, bool)
{
    return {};
}
std::vector<TSessionTreeArea> SessionSelectionTree(TTavObj*, const TSessionSelection&, bool)
{
    return {};
}
std::vector<TSessionAreaTopic> PairsOfTree(const std::vector<TSessionTreeArea>&)
{
    return {};
}
std::string SessionCatalogFileName(TTavFile&)
{
    return {};
}
void SetSessionCatalogFileName(TTavFile&, const std::string&) {}
std::string ParticipantName(TTavObj*, int)
{
    return {};
}
bool ParticipantActive(TTavObj*)
{
    return false;
}
std::vector<TSessionParticipant> SessionParticipants(TTavObj*, bool)
{
    return {};
}
std::vector<TParticipantEdit> LoadParticipantEdits(TTavObj*, const std::string&)
{
    return {};
}
void StoreParticipantEdits(TTavObj*, const std::vector<TParticipantEdit>&) {}
std::string LoggedOnUserName()
{
    return {};
}
bool SessionHasResults(TTavObj*)
{
    return false;
}
void DeleteSessionResults(TTavObj*) {}
TResultsLoss SessionResultsLoss(TTavObj*, bool, const TSessionRating&, const TSessionRating&)
{
    return TResultsLoss::None;
}
bool ValidateSessionSettings(TTavObj*, bool, const TSessionRating&, const TSessionRating&)
{
    return true;
}
TSessionSettings LoadSessionSettings(TTavFile&, const std::string&)
{
    return {};
}
void StoreSessionSettings(TTavFile&, const TSessionSettings&, TResultsLoss) {}
