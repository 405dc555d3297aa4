// The ZKPK unpacker (method "P").
//
// Symbols 0-255 are literals, 256-319 matches of length 3-66. A match symbol
// is followed by its distance d (0-4095), a fixed prefix code: prefix bits,
// then extra bits most significant first, d = base + extra. The match copies
// from ring position (write position - d).

#include "pack/PackEngine.h"
#include "pack/internal/DecoderCore.h"

#include <new>

namespace {

struct TDistanceCode {
    uint8_t PrefixLength;
    uint8_t Extra;
    uint16_t Base;
};

// Indexed by the next four bits; the 3-bit prefixes 000 and 101 fill two rows.
constexpr TDistanceCode DistanceCodes[16] = {
    {3, 6, 0},    {3, 6, 0},    {4, 6, 64},   {4, 6, 128},   // 000x 0010 0011
    {4, 6, 192},  {4, 7, 256},  {4, 7, 384},  {4, 7, 512},   // 0100 0101 0110 0111
    {4, 7, 640},  {4, 8, 768},  {3, 9, 1024}, {3, 9, 1024},  // 1000 1001 101x
    {4, 9, 1536}, {4, 9, 2048}, {4, 9, 2560}, {4, 10, 3072}, // 1100 1101 1110 1111
};

struct TZkPkMethod {
    static constexpr int Symbols = 320;

    static int MatchSource(TBitReader& bits, int writePosition)
    {
        const TDistanceCode& code = DistanceCodes[bits.Peek(4)];
        int total = code.PrefixLength + code.Extra;
        uint32_t value = bits.Peek(total);
        bits.Drop(total);
        int distance = code.Base + int(value & ((1u << code.Extra) - 1));
        return (writePosition - distance) & 4095;
    }
};

} // namespace

struct TavDeZkPk {
    TDecoderCore<TZkPkMethod> Core;
};

TavDeZkPk* tavDeZkPkCreate(TTavInputProc input, void* user)
{
    void* memory = tavMalloc(sizeof(TavDeZkPk));
    if (!memory)
        return nullptr;
    auto* instance = new (memory) TavDeZkPk;
    instance->Core.Reset();
    instance->Core.FBitsIn.FInput = input;
    instance->Core.FBitsIn.FUser = user;
    return instance;
}

void tavDeZkPkSetIoProc(TavDeZkPk* instance, TTavInputProc input, void* user)
{
    if (!instance)
        return;
    instance->Core.FBitsIn.FInput = input;
    instance->Core.FBitsIn.FUser = user;
}

void tavDeZkPkReset(TavDeZkPk* instance)
{
    if (instance)
        instance->Core.Reset();
}

int tavDeZkPkRead(TavDeZkPk* instance, void* buffer, int count)
{
    if (!instance || (!buffer && count > 0))
        return -1;
    return instance->Core.Read(static_cast<uint8_t*>(buffer), count);
}

int tavDeZkPkSkip(TavDeZkPk* instance, int count)
{
    if (!instance)
        return -1;
    return instance->Core.Read(nullptr, count);
}

int64_t tavDeZkPkUncompressedByteCount(TavDeZkPk* instance)
{
    return instance ? instance->Core.FUncompressed : -1;
}

int64_t tavDeZkPkCompressedByteCount(TavDeZkPk* instance)
{
    return instance ? instance->Core.FBitsIn.ConsumedBytes() : -1;
}

bool tavDeZkPkIsDamaged(TavDeZkPk* instance)
{
    return instance && instance->Core.FError && instance->Core.FBitsIn.Damaged();
}

void tavDeZkPkDestroy(TavDeZkPk* instance)
{
    if (!instance)
        return;
    instance->~TavDeZkPk();
    tavFree(instance);
}
