#include "store/ExamDraw.h"

#include "store/TavExam.h"

struct TSelection::TUsageIndex {};

TSelection::TSelection(TTavExam& exam, TTavRandom* random)
    : Exam(exam), FRandom(random ? *random : ProcessRandom())
{
}
TSelection::~TSelection() = default;
void TSelection::LoadEntries(TTavObj* node)
{
    Node = node;
}
void TSelection::DrawQuestions() {}
int TSelection::QuestionWeight(TTavObj*, size_t)
{
    return 1000;
}
TTavObj* TSelection::ApplySelection(TTavObj*)
{
    return nullptr;
}
bool CanGenerateExam(TTavObj*)
{
    return false;
}
TTavObj* GenerateExam(TTavObj*)
{
    return nullptr;
}
void ShuffleEntries(TTavObj*, TTavRandom*) {}
