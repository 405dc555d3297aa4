#pragma once
// A small catalog and a learning session on it, for the session tests.

#include "NumberedCatalog.h"
#include "StoreTestUtil.h"
#include "store/SessionSetup.h"
#include "store/TavSession.h"

#include <numeric>
#include <string>
#include <vector>

// A catalog of `areas` areas (numbered 1..areas) with `topics` topics of
// `questions` questions each, without undo history.
struct TSessionCatalog : TNumberedCatalog {
    TSessionCatalog(int areas, int topics, int questions)
        : TNumberedCatalog(AreaNumbers(areas), topics, questions)
    {
    }
    static std::vector<int> AreaNumbers(int areas)
    {
        std::vector<int> numbers(static_cast<size_t>(areas));
        std::iota(numbers.begin(), numbers.end(), 1);
        return numbers;
    }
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
