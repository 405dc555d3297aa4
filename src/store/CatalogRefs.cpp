#include "store/CatalogRefs.h"

namespace {
TCatalogOpener& InstalledOpener()
{
    static TCatalogOpener opener;
    return opener;
}
} // namespace

void SetCatalogOpener(TCatalogOpener opener)
{
    InstalledOpener() = std::move(opener);
}

TCatalogHandle OpenCatalogReference(TTavObj* node, TTavKey key)
{
    if (InstalledOpener())
        return InstalledOpener()(node, key);
    return OpenCatalogReferenceDirect(node, key);
}

TCatalogHandle OpenCatalogReferenceDirect(TTavObj*, TTavKey)
{
    return {};
}
std::string ResolveCatalogPath(TTavFile&, const std::string& stored)
{
    return stored;
}
