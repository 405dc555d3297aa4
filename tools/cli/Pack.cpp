// quorvat-cli pack / unpack: the packer and the data-block reader on plain
// files.

#include "Cli.h"
#include "pack/PackStream.h"
#include "store/ObjectStreams.h"
#include "store/TavCatalog.h"
#include "store/TavObj.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string ReadWholeFile(const std::string& name)
{
    // Any open failure becomes an error naming the file together with the system's message for
    // errno.
    int handle = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        throw ETavError(NewFormat("Die Datei \"{0}\" kann nicht geöffnet werden.\n\n{1}",
                                  {name, UseSysErrorMessage(errno)}));
    TClosingHandleStream in(handle);
    // The buffer is sized from the stream and filled in one read, so an empty file gives an empty
    // string.
    std::string bytes(size_t(in.Size()), '\0');
    in.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    return bytes;
}

void WriteWholeFile(const std::string& name, TMemoryStream& content)
{
    // Creates the file or truncates an existing one; the 0666 mode is reduced by the process
    // umask.
    int handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (handle < 0)
        throw ETavError(NewFormat("Die Datei \"{0}\" kann nicht angelegt werden.\n\n{1}",
                                  {name, UseSysErrorMessage(errno)}));
    TClosingHandleStream out(handle);
    out.WriteBuffer(content.Memory(), content.Size());
}

void RequireFiles(const TCliArgs& args, const char* command)
{
    if (args.Positional.size() != 2)
        throw EUsage{std::string(command) + " braucht eine Eingabe- und eine Ausgabedatei."};
}

} // namespace

int CmdPack(const TCliArgs& args)
{
    RequireFiles(args, "pack");
    std::string input = ReadWholeFile(args.Positional[0]);
    TMemoryStream output;
    // With --block the bytes go through the data-block writer, which chooses the method itself;
    // without it they go straight through the packer.
    if (args.Flag("block")) {
        // Written through the data-block writer of a scratch document, which
        // chooses the method by the content's size.
        auto scratch = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        // The child of the new catalog's root only holds the written block; the scratch document
        // is never saved.
        TTavObj* node = AddChild(scratch->Root, MakeKey("a000"));
        TObjectOutputStream out(node, int64_t(input.size()));
        out.WriteBuffer(input.data(), int64_t(input.size()));
        // Flush completes the block in the node before its data is copied out.
        out.Flush();
        output.WriteBuffer(node->GetData(), node->GetSize());
    } else {
        TPackStream pack(&output);
        pack.WriteBuffer(input.data(), int64_t(input.size()));
        // Finish writes what the packer still holds; without it the output would lack its end.
        pack.Finish();
    }
    WriteWholeFile(args.Positional[1], output);
    return 0;
}

int CmdUnpack(const TCliArgs& args)
{
    RequireFiles(args, "unpack");
    std::string block = ReadWholeFile(args.Positional[0]);
    // The file's bytes are read as one data block from memory, and the output is sized to its
    // unpacked length before the single read.
    TObjectInputStream in(block.data(), int64_t(block.size()));
    TMemoryStream output;
    output.SetSize(in.Size());
    in.ReadBuffer(output.Memory(), in.Size());
    WriteWholeFile(args.Positional[1], output);
    return 0;
}
