#pragma once
// A small catalog and a learning session on it, for the session tests.

#include "StoreTestUtil.h"
#include "store/SessionSetup.h"
#include "store/TavSession.h"

#include <string>

// A catalog of `areas` areas with `topics` topics of `questions` questions
// each, titled "F1.2.3", without undo history.
struct TSessionCatalog {
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TSessionCatalog(int areas, int topics, int questions)
    {
        for (int g = 1; g <= areas; ++g) {
            TTavObj* area = AddChild(File->Root, MAKETYPE_NO('G', g));
            for (int t = 1; t <= topics; ++t) {
                TTavObj* topic = AddChild(area, MAKETYPE_NO('T', t));
                for (int f = 1; f <= questions; ++f)
                    ObjSetText(AddChild(topic, MAKETYPE_NO('F', f)), Keys::titl,
                               "F" + std::to_string(g) + "." + std::to_string(t) + "." +
                                   std::to_string(f));
            }
        }
        File->Undo->ClearHistory();
    }
    TTavObj* Root() const { return File->Root; }
    TTavObj* Area(int g) const { return Child(Root(), MAKETYPE_NO('G', g)); }
    TTavObj* Topic(int g, int t) const { return Child(Area(g), MAKETYPE_NO('T', t)); }
    TTavObj* Question(int g, int t, int f) const { return Child(Topic(g, t), MAKETYPE_NO('F', f)); }
};

// A new session with the named participants, all active, without undo history.
inline std::unique_ptr<TTavFile> NewSession(const std::vector<std::string>& names)
{
    auto session = TTavFile::CreateNew(TTavSession::ClassInfo());
    std::vector<TParticipantEdit> rows;
    for (const std::string& name : names)
        rows.push_back({nullptr, name, true});
    StoreParticipantEdits(session->Root, rows);
    session->Undo->ClearHistory();
    return session;
}

inline TTavObj* Participant(TTavFile& session, int number)
{
    return Child(session.Root, MAKETYPE_NO('P', number));
}

inline TBytes NodeBytes(TTavObj* node)
{
    if (!node)
        return {};
    const uint8_t* data = node->GetData();
    return TBytes(data, data + node->GetSize());
}
