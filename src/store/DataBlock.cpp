#include "store/DataBlock.h"

#include "store/TavObj.h"
#include "support/Errors.h"

std::string ReadDataBlock(TTavObj* node)
{
    if (!node || node->GetSize() <= 0)
        return {};
    const auto* data = reinterpret_cast<const char*>(node->GetData());
    char method = data[0];
    if (method == 'S' || method == 's')
        return std::string(data + 1, size_t(node->Size - 1));
    throw ETavError("Die Daten sind in einem unbekannten Format gespeichert.");
}

void WriteDataBlock(TTavObj* node, const std::string& content, int expectedSize)
{
    (void)expectedSize;
    std::string block = "S" + content;
    node->SetData(block.data(), int32_t(block.size()));
}
