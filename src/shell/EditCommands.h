#pragma once
// The edit commands on a selection of nodes (cut, copy, paste, delete, and
// the four moves among siblings of the same kind), each performed as one
// undo step named after the action and the nodes ("Aufgaben löschen").

#include "store/TavObj.h"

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

// With doIt false only answers whether the action is possible. The
// clipboard actions (cut, copy, paste) answer false until clipboard records
// exist in the store.
bool DoEditAction(int action, TTavObjs selection, bool doIt);
