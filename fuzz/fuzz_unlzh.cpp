// Fuzzes the LZH unpacker with arbitrary bodies. The first byte chooses how to
// read (see UnpackCheck.h); the rest is the packed body.

#include "UnpackCheck.h"
#include "pack/UnpackStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CheckUnpacker<TUnLzhStream>(data[0], data + 1, size - 1);
    return 0;
}
