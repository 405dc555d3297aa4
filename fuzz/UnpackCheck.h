#pragma once
// The check both unpacker fuzz targets run on a packed body: read everything
// in pieces of 2^(mode & 15) bytes (exactly the declared size must come, then
// nothing more) and, with mode bit 4, seek back half way and read the same
// bytes again. Damaged bodies may be refused with ETavError, nothing else.

#include "support/Errors.h"
#include "support/Stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

template <typename TUnpacker> void CheckUnpacker(uint8_t mode, const uint8_t* data, size_t size)
{
    TConstMemoryStream source(data, false, int64_t(size));
    try {
        TUnpacker stream(&source);
        std::vector<uint8_t> out(size_t(stream.Size()));
        size_t piece = size_t(1) << (mode & 0x0F);
        size_t done = 0;
        while (done < out.size()) {
            size_t n = std::min(piece, out.size() - done);
            if (stream.Read(out.data() + done, int64_t(n)) != int64_t(n))
                __builtin_trap();
            done += n;
        }
        if (stream.Read(out.data(), 1) != 0)
            __builtin_trap();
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
}
