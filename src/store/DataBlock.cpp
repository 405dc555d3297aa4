#include "store/DataBlock.h"

#include "store/ObjectStreams.h"
#include "store/TavObj.h"

std::string ReadDataBlock(TTavObj* node)
{
    TObjectInputStream in(node);
    int64_t size = in.Size();
    std::string content;
    // The declared size has been checked against the body by the unpacker.
    content.resize(size_t(size));
    in.ReadBuffer(content.data(), size);
    return content;
}

void WriteDataBlock(TTavObj* node, const std::string& content, int expectedSize)
{
    TObjectOutputStream out(node, expectedSize);
    out.WriteBuffer(content.data(), int64_t(content.size()));
    out.Flush();
}
