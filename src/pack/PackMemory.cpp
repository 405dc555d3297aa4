#include "pack/PackEngine.h"

#include <cstdlib>
#include <cstring>

void* tavMalloc(size_t size)
{
    return std::calloc(1, size ? size : 1);
}

void tavFree(void* memory)
{
    std::free(memory);
}

void* tavMemSet(void* memory, int value, size_t size)
{
    return size ? std::memset(memory, value, size) : memory;
}

void* tavMemCpy(void* target, const void* source, size_t size)
{
    return size ? std::memcpy(target, source, size) : target;
}

size_t tavStrLen(const char* text)
{
    return text ? std::strlen(text) : 0;
}

namespace {

// A match costs at least 10 bits (1 for its symbol, 9 for the distance or
// position) and yields at most `maxMatch` bytes; a literal costs at least 1 bit.
int64_t MaxUncompressed(int64_t bodyBytes, int64_t maxMatch)
{
    if (bodyBytes <= 0)
        return 0;
    int64_t bits = bodyBytes * 8;
    return bits / 10 * maxMatch + bits % 10;
}

} // namespace

int64_t tavZkPkMaxUncompressedSize(int64_t bodyBytes)
{
    return MaxUncompressed(bodyBytes, 66);
}

int64_t tavLzhMaxUncompressedSize(int64_t bodyBytes)
{
    return MaxUncompressed(bodyBytes, 60);
}
