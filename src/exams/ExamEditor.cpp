#include "exams/ExamEditor.h"

#include "shell/PlaceholderEditor.h"
#include "shell/TavFactory.h"
#include "store/TavExam.h"

void RegisterExamEditor()
{
    RegisterTavEditor(TTavExam::ClassInfo(), [] { return new TPlaceholderEditor; });
}
