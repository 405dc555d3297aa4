#pragma once
// A catalog in memory with numbered areas, topics and questions, for tests.

#include "StoreTestUtil.h"

#include <string>
#include <vector>

// A catalog whose areas carry the given numbers, each with `topics` topics
// of `questions` questions, titled "F<area>.<topic>.<question>".
struct TNumberedCatalog {
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TNumberedCatalog(const std::vector<int>& areas, int topics, int questions)
    {
        for (int g : areas) {
            TTavObj* area = AddChild(File->Root, MAKETYPE_NO('G', g));
            for (int t = 1; t <= topics; ++t) {
                TTavObj* topic = AddChild(area, MAKETYPE_NO('T', t));
                for (int f = 1; f <= questions; ++f) {
                    TTavObj* q = AddChild(topic, MAKETYPE_NO('F', f));
                    ObjSetText(q, Keys::titl,
                               "F" + std::to_string(g) + "." + std::to_string(t) + "." +
                                   std::to_string(f));
                }
            }
        }
        File->Undo->ClearHistory();
    }
    TTavObj* Root() const { return File->Root; }
    TTavObj* Area(int g) const { return Child(Root(), MAKETYPE_NO('G', g)); }
    TTavObj* Topic(int g, int t) const { return Child(Area(g), MAKETYPE_NO('T', t)); }
    TTavObj* Question(int g, int t, int f) const { return Child(Topic(g, t), MAKETYPE_NO('F', f)); }
    std::string LastStep() const { return File->Undo->UndoName(0); }
    int Steps() const
    {
        std::vector<std::string> names;
        return File->Undo->UndoNames(names, 0);
    }
};
