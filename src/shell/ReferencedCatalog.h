#pragma once
// Opening the catalog that a file-name property of another document names
// (the catalog references of exam collections, the catalog of a learning
// session).

#include "shell/ITavEditor.h"
#include "store/TavObj.h"

// The catalog named by the property `key` of `node`, resolved against the
// node's document folder and opened without a window (an open catalog is
// shared); an empty handle when the property is missing or empty. When the
// user gives up the opening, the operation ends silently (EAbort). When the
// catalog opened is another file than the one named (the user located it
// elsewhere), the property is changed to name it, relative to the document.
TTavFileRef OpenReferencedCatalog(TTavObj* node, TTavKey key);
