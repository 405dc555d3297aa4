#include "store/SessionRunner.h"

#include "store/TavFile.h"

void BuildQuestionList(TTavObj*, const TSessionSelection&, TTavObjs&, TTavObjs&) {}
TSessionRunner::TSessionRunner(TTavFile& session) : FSession(session) {}
void TSessionRunner::SetCatalog(TTavObj* catalogRoot)
{
    FCatalog = catalogRoot;
}
TSessionSound TSessionRunner::Start()
{
    return sndNone;
}
void TSessionRunner::Stop() {}
TTavObj* TSessionRunner::CurrentQuestion() const
{
    return nullptr;
}
const TSessionParticipant* TSessionRunner::CurrentParticipant() const
{
    return nullptr;
}
int TSessionRunner::LastRatingByte() const
{
    return 0;
}
std::string TSessionRunner::LastRatingHint() const
{
    return {};
}
bool TSessionRunner::CanForward() const
{
    return false;
}
TSessionSound TSessionRunner::Forward(int)
{
    return sndNone;
}
bool TSessionRunner::RatingEnabled(int) const
{
    return false;
}
bool TSessionRunner::ChooseRating(int)
{
    return false;
}
bool TSessionRunner::CatalogNodeDeleting(TTavObj*)
{
    return false;
}
TSessionSound TSessionRunner::ShowQuestion()
{
    return sndNone;
}
TSessionSound TSessionRunner::ShowAnswer(int)
{
    return sndNone;
}
void TSessionRunner::RecordRating(int) {}
