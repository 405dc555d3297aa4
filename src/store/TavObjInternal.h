#pragma once
// Helpers shared by the parts of the node class (TavObj*.cpp); not for use
// outside the store's node code.

#include "store/TavFile.h"
#include "store/TavUndo.h"

#include <cstdint>
#include <string>

namespace TavObjDetail {

// Runs `change` inside an unnamed step of the document's undo log; any
// failure aborts the step (which restores every recorded field).
template <typename F> void InStep(TTavFile* file, F&& change, const std::string& name = {})
{
    TTavUndo& undo = *file->Undo;
    undo.BeginStep(false);
    try {
        change(undo);
    } catch (...) {
        undo.AbortStep();
        throw;
    }
    undo.EndStep(name);
}

inline uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void WriteLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace TavObjDetail
