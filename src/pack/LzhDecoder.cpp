// The LZH unpacker (method "H"), for data blocks written by earlier versions.
//
// Symbols 0-255 are literals, 256-313 matches of length 3-60. A match symbol
// is followed by a position p: the next 8 bits index the tables below, whose
// code gives the upper six bits of p; then d_len - 2 further bits are appended
// to the index and the low six bits of the result are the lower six bits of p.
// The match copies from ring position (write position - p - 1). The ring starts
// filled with zero bytes and writing starts at position 0.

#include "pack/PackEngine.h"
#include "pack/internal/DecoderCore.h"

#include <array>
#include <new>

namespace {

// The prefix code of the upper six bits of a position: code lengths and the
// codes themselves, left-aligned in a byte.
constexpr uint8_t PositionLength[64] = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};
constexpr uint8_t PositionCode[64] = {
    0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88, 0x90, 0x94, 0x98, 0x9C,
    0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC2, 0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE,
    0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC, 0xDE, 0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA, 0xEC, 0xEE,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

struct TPositionTables {
    std::array<uint8_t, 256> Code{};   // d_code: the upper six bits
    std::array<uint8_t, 256> Length{}; // d_len: 3 .. 8
};

// The decoding tables d_code and d_len: every byte that starts with the code
// of u maps to u and that code's length.
constexpr TPositionTables MakePositionTables()
{
    TPositionTables tables;
    for (int u = 0; u < 64; u++) {
        int span = 1 << (8 - PositionLength[u]);
        for (int b = PositionCode[u]; b < PositionCode[u] + span; b++) {
            tables.Code[b] = uint8_t(u);
            tables.Length[b] = PositionLength[u];
        }
    }
    return tables;
}

constexpr TPositionTables PositionTables = MakePositionTables();

struct TLzhMethod {
    static constexpr int Symbols = 314;

    static int MatchSource(TBitReader& bits, int writePosition)
    {
        uint32_t index = bits.Peek(8);
        int total = PositionTables.Length[index] + 6;
        uint32_t value = bits.Peek(total);
        bits.Drop(total);
        int position = (int(PositionTables.Code[index]) << 6) | int(value & 0x3F);
        return (writePosition - position - 1) & 4095;
    }
};

} // namespace

struct TavDeLzh {
    TDecoderCore<TLzhMethod> Core;
};

TavDeLzh* tavDeLzhCreate(TTavInputProc input, void* user)
{
    void* memory = tavMalloc(sizeof(TavDeLzh));
    if (!memory)
        return nullptr;
    auto* instance = new (memory) TavDeLzh;
    instance->Core.Reset();
    instance->Core.FBitsIn.FInput = input;
    instance->Core.FBitsIn.FUser = user;
    return instance;
}

void tavDeLzhSetIoProc(TavDeLzh* instance, TTavInputProc input, void* user)
{
    if (!instance)
        return;
    instance->Core.FBitsIn.FInput = input;
    instance->Core.FBitsIn.FUser = user;
}

void tavDeLzhReset(TavDeLzh* instance)
{
    if (instance)
        instance->Core.Reset();
}

int tavDeLzhRead(TavDeLzh* instance, void* buffer, int count)
{
    if (!instance || (!buffer && count > 0))
        return -1;
    return instance->Core.Read(static_cast<uint8_t*>(buffer), count);
}

int tavDeLzhSkip(TavDeLzh* instance, int count)
{
    if (!instance)
        return -1;
    return instance->Core.Read(nullptr, count);
}

int64_t tavDeLzhUncompressedByteCount(TavDeLzh* instance)
{
    return instance ? instance->Core.FUncompressed : -1;
}

int64_t tavDeLzhCompressedByteCount(TavDeLzh* instance)
{
    return instance ? instance->Core.FBitsIn.ConsumedBytes() : -1;
}

bool tavDeLzhIsDamaged(TavDeLzh* instance)
{
    return instance && instance->Core.FError && instance->Core.FBitsIn.Damaged();
}

void tavDeLzhDestroy(TavDeLzh* instance)
{
    if (!instance)
        return;
    instance->~TavDeLzh();
    tavFree(instance);
}
