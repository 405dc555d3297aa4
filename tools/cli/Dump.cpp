/*
 * Implements the dump and copy commands. dump walks the document tree depth-first from the root
 * and builds one line per node, indented two spaces per level, with its key, size and a short
 * rendering of its value. It then writes the whole text to stdout at once. copy opens the document
 * for writing and saves it into a newly created file through the store's stream saving.
 */
#include "Cli.h"

#include "store/FileSystem.h"
#include "support/Errors.h"
#include "support/Stream.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

void DumpNode(TTavObj* node, int depth, std::string& out)
{
    out.append(size_t(depth) * 2, ' ');
    out += KeyToString(node->Key);
    if (node->IsList()) {
        // Lists are loaded before their size and children are read; one that is still not loaded
        // afterwards lies beyond MaxLoadDepth.
        node->Load(0);
        out += " size=" + std::to_string(node->Size);
        if (!node->IsLoaded()) {
            // Too deep for the loader: kept on disk and copied when saving.
            out += " (nicht gelesen: tiefer als " + std::to_string(MaxLoadDepth) +
                   " Ebenen verschachtelt)\n";
            return;
        }
        out += "\n";
        for (TTavObj* c = node->FirstChild(); c; c = c->Next)
            DumpNode(c, depth + 1, out);
        return;
    }
    int32_t size = node->GetSize();
    out += " size=" + std::to_string(size);
    switch (node->DataType) {
    case dtByte:
    case dtWord:
    case dtLong:
        out += " = " + std::to_string(node->GetLong());
        break;
    case dtString:
    case dtFileName:
    case dtFont:
    case dtText:
        out += " = \"" + node->GetString().ToUtf8() + "\"";
        break;
    case dtRichText:
    case dtPicture:
    case dtOleObject:
        // Blob values show their first byte as a method character ('?' unless printable ASCII) and
        // the rest as the length; for example, size 11 prints length=10.
        if (size > 0) {
            char method = char(node->GetData()[0]);
            out += " method=";
            out += (method >= 32 && method < 127) ? method : '?';
            out += " length=" + std::to_string(size - 1);
        }
        break;
    default: {
        static const char hex[] = "0123456789abcdef";
        const uint8_t* data = node->GetData();
        if (size > 0)
            out += " :";
        // Other types show at most 16 bytes in hex; a 20-byte value prints 16 pairs and then "
        // ...".
        for (int32_t i = 0; i < size && i < 16; ++i) {
            out += ' ';
            out += hex[data[i] >> 4];
            out += hex[data[i] & 15];
        }
        if (size > 16)
            out += " ...";
        break;
    }
    }
    out += '\n';
    // Large values are not kept once shown.
    if (!node->IsModified() && !node->IsInline())
        node->UnloadClean();
}

} // namespace

int CmdDump(const TCliArgs& args)
{
    if (args.Positional.size() != 1)
        throw EUsage{"dump braucht genau eine Datei"};
    auto file = OpenDocument(args.Positional[0], TOpenMode::ReadOnly);
    std::string out;
    // The text is collected in full before any of it is written.
    DumpNode(file->Root, 0, out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int CmdCopy(const TCliArgs& args)
{
    if (args.Positional.size() != 2)
        throw EUsage{"copy braucht eine Eingabe- und eine Ausgabedatei"};
    auto file = OpenDocument(args.Positional[0], TOpenMode::ReadWrite);
    // --load-all is passed straight to SaveToStream as its second argument.
    bool loadAll = args.Flag("load-all");
    std::string outName = args.Positional[1];
    int fd = OpenHandleCreate(outName);
    // A negative handle means creation failed; errno is raised as an OS error.
    if (fd < 0)
        RaiseLastOSError(errno);
    TClosingHandleStream out(fd);
    file->SaveToStream(out, loadAll);
    return 0;
}
