#pragma once
// The edit actions on a selection of nodes (cut, copy, paste, delete, and
// the four moves among siblings of the same kind), each performed as one
// undo step named after the action and the nodes ("Aufgaben löschen").
// The action code is also the index of the step's name (GetActionNaming).

#include "store/TavObj.h"

#include <string>

enum TEditAction {
    eaCut = 0,
    eaCopy = 1,
    eaPaste = 2,
    eaDelete = 3,
    eaMoveToTop = 4,
    eaMoveUp = 5,
    eaMoveDown = 6,
    eaMoveToEnd = 7,
};

// Performs an action, or with doIt false only answers whether it is
// possible. Every action needs a writable document (access level 2 or
// more), and the root can be neither cut, deleted nor moved. Copying makes
// no undo step; the others make one. Raises "Ungültige Elementauswahl" for
// nodes of two documents.
bool DoEditAction(int action, TTavObjs selection, bool doIt);
// The name of an action's undo step for a selection ("Aufgaben löschen").
std::string EditActionStepName(int action, const TTavObjs& selection);
// A step name pattern ("{0} verschieben") filled with the type name of the
// first node in the form for the number of nodes.
std::string SelectionStepName(const std::string& pattern, const TTavObjs& selection);

// The moves, on a selection in document order; each answers whether a move
// was made (or, with doIt false, would be made).
// All to the top of their kind, in their order, with nothing in between.
bool MoveObjectsToTop(const TTavObjs& nodes, bool doIt);
// Every node one place up; a leading run already at the top stays.
bool MoveObjectsUp(const TTavObjs& nodes, bool doIt);
// Every node one place down; a trailing run already at the bottom stays.
bool MoveObjectsDown(const TTavObjs& nodes, bool doIt);
// All to the end of their kind, in their order, with nothing in between.
bool MoveObjectsToBottom(const TTavObjs& nodes, bool doIt);
