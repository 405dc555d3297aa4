/*
 * Builds catalogs of numbered areas ('G'), topics ('T') and questions ('F'), and an exam
 * collection fixture that references such catalogs and holds templates, exams and selection
 * entries. Catalog building can run in memory or end in a saved file. Every helper that changes a
 * document clears its undo history at the end, so a test starts with no steps of its own and can
 * count exactly the steps its commands add.
 */
#include "ExamTestUtil.h"

#include "support/Errors.h"

void BuildCatalog(TTavFile& catalog, int areas, int topics, int questions,
                  const TQuestionShape& shape)
{
    // All three loops count from 1, so a count of 0 or less adds nothing at that level.
    for (int g = 1; g <= areas; ++g) {
        TTavObj* area = AddChild(catalog.Root, MAKETYPE_NO('G', g));
        for (int t = 1; t <= topics; ++t) {
            TTavObj* topic = AddChild(area, MAKETYPE_NO('T', t));
            for (int f = 1; f <= questions; ++f) {
                TTavObj* question = AddChild(topic, MAKETYPE_NO('F', f));
                // The shape callback is optional; it receives the new question with its area,
                // topic and question numbers.
                if (shape)
                    shape(question, g, t, f);
            }
        }
    }
    catalog.Undo->ClearHistory();
}

void WriteCatalogFile(const std::string& name, int areas, int topics, int questions,
                      const TQuestionShape& shape)
{
    auto catalog = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    BuildCatalog(*catalog, areas, topics, questions, shape);
    catalog->SaveToFile(name, false);
}

TExamFixture::TExamFixture(const std::string& folder)
    : File(TTavFile::CreateNew(TTavExam::ClassInfo()))
{
    // The file name is set without saving; callers save it when they need it on disk.
    File->SetFileName(folder + "/Sammlung.arb");
}

int TExamFixture::AddCatalog(const std::string& name)
{
    int number = Exam().AddCatalogReference(name);
    File->Undo->ClearHistory();
    return number;
}

TTavObj* TExamFixture::AddTemplate()
{
    // The template number comes from the root's NewNumber('S'), so repeated calls give distinct
    // keys.
    TTavObj* node = AddChild(Root(), MAKETYPE_NO('S', Root()->NewNumber('S')));
    File->Undo->ClearHistory();
    return node;
}

TTavObj* TExamFixture::AddExam()
{
    TTavObj* node = AddChild(Root(), MAKETYPE_NO('A', Root()->NewNumber('A')));
    File->Undo->ClearHistory();
    return node;
}

TTavObj* TExamFixture::AddEntry(TTavObj* parent, const TExamSelection& record)
{
    TTavObj* entry = AddChild(parent, MAKETYPE_NO('a', parent->NewNumber('a')));
    // The record is written only after the entry exists; clearing the history afterwards hides
    // both changes from the test's undo count.
    WriteExamSelection(entry, record);
    File->Undo->ClearHistory();
    return entry;
}

TTavObj* TExamFixture::Question(int catalog, int g, int t, int f) const
{
    // The question is found through the exam's catalog reference, so the catalog must have been
    // added with AddCatalog first.
    TExamSelection r = Sel(catalog, g, t, f);
    return Exam().ResolveSelection(r);
}

TExamSelection Sel(int catalog, int area, int topic, int question)
{
    TExamSelection r;
    // Each value is cut to 16 bits: 70000 would be stored as 4464.
    r.Catalog = uint16_t(catalog);
    r.Area = uint16_t(area);
    r.Topic = uint16_t(topic);
    r.Question = uint16_t(question);
    return r;
}

std::vector<TExamSelection> Entries(TTavObj* node)
{
    std::vector<TExamSelection> records;
    // Only children numbered with 'a' count; any other child of the node is skipped.
    for (TTavObj* e = node->FirstChild(); e; e = e->Next)
        if (TYPE_IS_NUMBERED(e->Key, 'a'))
            records.push_back(ReadExamSelection(e));
    return records;
}
