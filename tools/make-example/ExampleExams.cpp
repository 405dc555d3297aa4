// The sample exam collection: two templates over the sample catalog and
// three exams drawn from them with fixed seeds, so that the same catalog
// always gives the same file.

#include "ExampleExams.h"

#include "store/ExamDraw.h"
#include "store/FileSystem.h"
#include "store/TavExam.h"

namespace {

TExamSelection Slot(int area, int topic = 0, int question = 0)
{
    TExamSelection r = DefaultExamSelection(1);
    r.Area = uint16_t(area);
    r.Topic = uint16_t(topic);
    r.Question = uint16_t(question);
    return r;
}

TTavObj* AddTemplate(TTavObj* root, const std::string& title, const std::string& comment,
                     const std::vector<TExamSelection>& slots)
{
    TTavObj* node = AddChild(root, MAKETYPE_NO('S', root->NewNumber('S')));
    ObjSetText(node, Keys::titl, title);
    ObjSetText(node, Keys::kmnt, comment);
    for (const TExamSelection& slot : slots)
        WriteExamSelection(AddChild(node, MAKETYPE_NO('a', node->NewNumber('a'))), slot);
    return node;
}

TTavObj* DrawExam(TTavExam& collection, TTavObj* templ, uint32_t seed, const std::string& title)
{
    TTavRandom random;
    random.Seed(seed);
    TSelection selection(collection, &random);
    TTavObj* exam = selection.ApplySelection(templ);
    ObjSetText(exam, Keys::titl, title);
    return exam;
}

} // namespace

void WriteExamCollection(const std::string& fileName, const std::string& catalogName)
{
    auto file = TTavFile::CreateNew(TTavExam::ClassInfo());
    auto& collection = static_cast<TTavExam&>(*file);
    file->SetFileName(FullyExpandFilename(fileName));
    TTavObj* root = file->Root;
    ObjSetText(root, Keys::titl, "Beispielarbeiten: Mathematik und Biologie");
    ObjSetText(root, Keys::kmnt,
               "Vorlagen und Klassenarbeiten zum Beispielkatalog, zufällig gezogen.");
    ObjSetText(root, Keys::cprt, "Quorvat-Beispieldaten, frei verwendbar");
    collection.AddCatalogReference(catalogName);

    // Mathematics: two fraction questions, two percentage questions, one
    // geometry question of difficulty 2 or more, and always Pythagoras.
    TExamSelection geometry = Slot(1, 3);
    geometry.DifficultyFrom = 2;
    TTavObj* maths =
        AddTemplate(root, "Klassenarbeit Mathematik", "Brüche, Prozente und Geometrie",
                    {Slot(1, 1), Slot(1, 1), Slot(1, 2), Slot(1, 2), geometry, Slot(1, 3, 4)});
    // Biology: one question of every topic and one more of any topic.
    TTavObj* biology = AddTemplate(root, "Biologietest", "Zelle, Ökologie und Körper",
                                   {Slot(2, 1), Slot(2, 2), Slot(2, 3), Slot(2)});

    DrawExam(collection, maths, 7, "Klassenarbeit Mathematik 7a");
    DrawExam(collection, maths, 8, "Klassenarbeit Mathematik 7b");
    DrawExam(collection, biology, 9, "Biologietest 8c");
    file->Undo->ClearHistory();
    file->SaveToFile(fileName, false);
}
