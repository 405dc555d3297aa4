/*
 * Resolves a catalog path stored in a property, opens that catalog and keeps the property in step
 * with the file actually opened.
 */
#include "shell/ReferencedCatalog.h"

#include "shell/TavFactory.h"
#include "store/FileSystem.h"
#include "store/TavCatalog.h"
#include "store/TavFile.h"
#include "support/Errors.h"

TTavFileRef OpenReferencedCatalog(TTavObj* node, TTavKey key)
{
    std::string stored = ObjGetText(node, key);
    if (stored.empty())
        return {};
    std::string name =
        FullyExpandFilename(node->File->MakeAbsolutePath(NormalizeSeparators(stored)));
    TTavFileRef catalog =
        OpenTavFile(QString::fromStdString(name), false, true, &TTavCatalog::ClassInfo());
    if (!catalog)
        Abort();
    const std::string& opened = catalog->GetFile()->FileName;
    // The names are compared with SameFileName, not with ==. Only when it reports a different file
    // is the property rewritten, as a path relative to the node's document.
    if (!SameFileName(opened, name))
        ObjSetText(node, key, node->File->MakeRelativePath(opened));
    return catalog;
}
