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

} // namespace TavObjDetail
