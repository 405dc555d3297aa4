// Fuzzes the LZH unpacker with arbitrary bodies. The first byte chooses how to
// read: bits 0-3 the piece size, bit 4 a seek back half way that must give the
// same bytes again. The rest is the packed body.

#include "pack/UnpackStream.h"
#include "support/Errors.h"
#include "support/Stream.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    uint8_t mode = data[0];
    TConstMemoryStream source(data + 1, false, int64_t(size - 1));
    try {
        TUnLzhStream stream(&source);
        std::vector<uint8_t> out(size_t(stream.Size()));
        size_t piece = size_t(1) << (mode & 0x0F);
        size_t done = 0;
        while (done < out.size()) {
            size_t n = std::min(piece, out.size() - done);
            if (stream.Read(out.data() + done, int64_t(n)) != int64_t(n))
                __builtin_trap();
            done += n;
        }
        if (mode & 0x10) {
            size_t half = out.size() / 2;
            stream.Seek(int64_t(half), TSeekOrigin::Beginning);
            std::vector<uint8_t> again(out.size() - half);
            stream.ReadBuffer(again.data(), int64_t(again.size()));
            if (!again.empty() && std::memcmp(again.data(), out.data() + half, again.size()) != 0)
                __builtin_trap();
        }
    } catch (const ETavError&) {
    }
    return 0;
}
