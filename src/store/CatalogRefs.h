#pragma once
// Opening the catalog that a file-name property of another document names
// (the catalog references `k###` of exam collections, the catalog `katr` of
// a learning session), without any window.
//
// The store opens such catalogs itself (read-only, as references, shared
// within the process while someone holds them). The GUI installs its own
// opener, which shares the documents of its editor windows.

#include "store/TavFile.h"

#include <functional>
#include <memory>

// A counted hold on an open catalog: the document stays open while a
// handle holds it.
struct TCatalogHandle {
    std::shared_ptr<void> Keep;
    TTavFile* File = nullptr;
    explicit operator bool() const { return File != nullptr; }
};

// Opens the catalog named by the property `key` of `node`: an empty handle
// when the property is missing or empty; EAbort when the user gives up
// locating a missing file. When the user located the catalog elsewhere, the
// property is rewritten to the located file's absolute path.
using TCatalogOpener = std::function<TCatalogHandle(TTavObj* node, TTavKey key)>;
// Installs the opener of the GUI; an empty one restores the store's own.
void SetCatalogOpener(TCatalogOpener opener);
TCatalogHandle OpenCatalogReference(TTavObj* node, TTavKey key);

// The store's own opener: the file through OpenTavDocument as a reference
// (a missing file may be located with the file dialog), shared with every
// other holder in this process.
TCatalogHandle OpenCatalogReferenceDirect(TTavObj* node, TTavKey key);
// The full path that a stored catalog path names, seen from the document:
// "\" separators understood, relative paths resolved against the document's
// folder, "C:\..." paths of other machines kept as they are.
std::string ResolveCatalogPath(TTavFile& document, const std::string& stored);
