/*
 * Opens the catalog that a file-name property names, either through the opener the GUI installed
 * or through the store's own path. The store's own path resolves the stored path against the
 * referring document. It then reuses a document that another holder keeps in a process-wide table,
 * or opens the file read-only and enters it there. The table holds only weak pointers, so a
 * catalog closes when its last handle goes.
 */
#include "store/CatalogRefs.h"

#include "store/FileSystem.h"
#include "store/TavCatalog.h"
#include "store/TavOpen.h"

#include <map>
#include <mutex>

namespace {

TCatalogOpener& InstalledOpener()
{
    static TCatalogOpener opener;
    return opener;
}

// The catalogs that the store opened itself, by full path, while someone
// holds them.
struct TSharedCatalogs {
    std::mutex Lock;
    std::map<std::string, std::weak_ptr<TTavFile>> Open;

    // Compares every live entry with SameFileName instead of looking up the key, and erases
    // entries whose document has been released while it searches.
    TCatalogHandle Find(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(Lock);
        for (auto it = Open.begin(); it != Open.end();) {
            std::shared_ptr<TTavFile> file = it->second.lock();
            if (!file) {
                it = Open.erase(it);
                continue;
            }
            if (SameFileName(file->FileName, name))
                return {file, file.get()};
            ++it;
        }
        return {};
    }
    TCatalogHandle Add(std::unique_ptr<TTavFile> document)
    {
        std::shared_ptr<TTavFile> file(std::move(document));
        std::lock_guard<std::mutex> guard(Lock);
        // Keyed by the document's own FileName; an entry already stored under that name is
        // replaced.
        Open[file->FileName] = file;
        return {file, file.get()};
    }
};

TSharedCatalogs& Shared()
{
    static TSharedCatalogs shared;
    return shared;
}

} // namespace

void SetCatalogOpener(TCatalogOpener opener)
{
    InstalledOpener() = std::move(opener);
}

TCatalogHandle OpenCatalogReference(TTavObj* node, TTavKey key)
{
    // A non-empty installed opener takes over completely, and the shared table is then not
    // consulted.
    if (InstalledOpener())
        return InstalledOpener()(node, key);
    return OpenCatalogReferenceDirect(node, key);
}

std::string ResolveCatalogPath(TTavFile& document, const std::string& stored)
{
    if (stored.empty())
        return {};
    std::string path = document.MakeAbsolutePath(NormalizeSeparators(stored));
    if (!path.empty() && path[0] == '/')
        return FullyExpandFilename(path);
    return path;
}

TCatalogHandle OpenCatalogReferenceDirect(TTavObj* node, TTavKey key)
{
    TTavObj* property = Child(node, key);
    if (!property || property->GetSize() <= 0)
        return {};
    std::string name = ResolveCatalogPath(*node->File, ObjGetText(node, key));
    TCatalogHandle handle = Shared().Find(name);
    std::string opened = name;
    if (!handle) {
        TTavOpenOptions options;
        options.Mode = TOpenMode::ReadOnly;
        options.AsReference = true;
        options.RequiredClass = &TTavCatalog::ClassInfo();
        // Lets the open step ask whether a file that the user located is already held in the
        // table.
        options.IsOpened = [](const std::string& located) { return bool(Shared().Find(located)); };
        std::unique_ptr<TTavFile> document = OpenTavDocument(opened, options);
        handle = document ? Shared().Add(std::move(document)) : Shared().Find(opened);
    }
    if (!handle)
        return {};
    // A catalog that the user located elsewhere: the reference names it now.
    if (!SameFileName(handle.File->FileName, name))
        ObjSetText(node, key, handle.File->FileName);
    return handle;
}
