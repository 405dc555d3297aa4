// Fuzzes the ZKPK unpacker with arbitrary bodies, and the packer with a round
// trip. The first byte chooses the mode:
//   bit 7 clear: the rest is a packed body; read it in pieces (bits 0-3 choose
//                the piece size), and with bit 4 seek back half way and check
//                that the same bytes come again;
//   bit 7 set:   the rest is data; pack it, unpack it, and compare.

#include "UnpackCheck.h"
#include "pack/PackStream.h"
#include "pack/UnpackStream.h"
#include "support/Errors.h"
#include "support/Stream.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void RoundTrip(const uint8_t* data, size_t size)
{
    TMemoryStream packed;
    {
        TPackStream pack(&packed);
        pack.WriteBuffer(data, int64_t(size));
        pack.Finish();
    }
    packed.Seek(0, TSeekOrigin::Beginning);
    TUnpackStream stream(&packed);
    if (stream.Size() != int64_t(size))
        __builtin_trap();
    std::vector<uint8_t> out(size);
    stream.ReadBuffer(out.data(), int64_t(size));
    if (size && std::memcmp(out.data(), data, size) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    uint8_t mode = data[0];
    if (mode & 0x80)
        RoundTrip(data + 1, size - 1);
    else
        CheckUnpacker<TUnpackStream>(mode, data + 1, size - 1);
    return 0;
}
