// The ZKPK packer (method "P").
//
// The coder looks 66 bytes ahead. The ring holds the window; positions 4096 to
// 4161 mirror 0 to 65 so that strings can be compared without wrapping. Each
// string (three bytes hashed into 15 bits) is kept in a hash chain, newest
// first. A string leaves its chain when the byte at its position is about to be
// overwritten, 4030 positions after it entered; the chains here hold absolute
// positions, so a chain simply ends at the first string that far back and no
// explicit unlinking is needed. Distances therefore never exceed 4029.
//
// For every position not covered by an earlier match, the whole chain is
// searched from the newest string; the first candidate giving a strictly
// longer match than the best so far (starting from 2) wins, and a full-length
// match ends the search. Matches of at least 3 bytes are coded as a length
// symbol plus a distance; everything else as a literal. There is no lazy
// evaluation. These choices decide the bytes of the stream.

#include "pack/PackEngine.h"
#include "pack/internal/HuffmanModel.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace {

constexpr int RingSize = 4096;
constexpr int RingMask = RingSize - 1;
constexpr int LookAhead = 66;
constexpr int MaxDistance = RingSize - LookAhead - 1;
constexpr int HashSize = 0x8000;
constexpr int64_t MaxTotal = 0xFFFFFFFF; // the framing's size field is 32 bits

struct TDistanceEntry {
    uint16_t Bits;  // prefix followed by the upper extra bits
    uint8_t Length; // their number
};

// The distance code indexed by distance div 64; the low six bits follow.
constexpr std::array<TDistanceEntry, 64> MakeDistanceTable()
{
    struct TRow {
        int Prefix, PrefixLength, Extra, Base;
    };
    constexpr TRow rows[] = {
        {0b000, 3, 6, 0},     {0b0010, 4, 6, 64},    {0b0011, 4, 6, 128},  {0b0100, 4, 6, 192},
        {0b0101, 4, 7, 256},  {0b0110, 4, 7, 384},   {0b0111, 4, 7, 512},  {0b1000, 4, 7, 640},
        {0b1001, 4, 8, 768},  {0b101, 3, 9, 1024},   {0b1100, 4, 9, 1536}, {0b1101, 4, 9, 2048},
        {0b1110, 4, 9, 2560}, {0b1111, 4, 10, 3072},
    };
    std::array<TDistanceEntry, 64> table{};
    for (const TRow& row : rows) {
        int upper = row.Extra - 6;
        for (int u = 0; u < (1 << upper); u++) {
            table[row.Base / 64 + u] = {uint16_t((row.Prefix << upper) | u),
                                        uint8_t(row.PrefixLength + upper)};
        }
    }
    return table;
}

constexpr std::array<TDistanceEntry, 64> DistanceTable = MakeDistanceTable();

int MatchLength(const uint8_t* a, const uint8_t* b, int limit)
{
    int n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (n + 8 <= limit) {
            uint64_t x, y;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            if (x != y)
                return n + std::countr_zero(x ^ y) / 8;
            n += 8;
        }
    }
    while (n < limit && a[n] == b[n])
        n++;
    return n;
}

} // namespace

struct TavEnZkPk {
    TTavOutputProc FOutput;
    void* FUser;
    THuffmanModel<320> FModel;
    uint32_t FHash;
    int64_t FReceived;
    uint32_t FCur; // absolute position of the string being coded
    int FSkip;
    uint64_t FAcc; // FAccBits pending bits, right-aligned
    int FAccBits;
    int FOutCount;
    int64_t FCompressed;
    bool FError;
    bool FFlushed;
    // Absolute position + 1 of the newest string per hash (0: none).
    uint32_t FHead[HashSize];
    // By ring position: absolute position + 1 of the next older string.
    uint32_t FLink[RingSize];
    uint8_t FText[RingSize + LookAhead];
    uint8_t FOut[TavPackBufferSize];

    void Reset();
    void Write(const uint8_t* data, int count);
    void Flush();
    void Step(bool store, uint8_t byte, int limit);
    void PutBits(uint64_t value, int count);
    void EncodeSymbol(int symbol);
    void HandOver();
};

void TavEnZkPk::Reset()
{
    FModel.Start();
    FHash = 0;
    FReceived = 0;
    FCur = 0;
    FSkip = 0;
    FAcc = 0;
    FAccBits = 0;
    FOutCount = 0;
    FCompressed = 0;
    FError = false;
    FFlushed = false;
    std::memset(FHead, 0, sizeof FHead);
    std::memset(FLink, 0, sizeof FLink);
    std::memset(FText, 0, sizeof FText);
}

void TavEnZkPk::HandOver()
{
    if (FOutCount == 0)
        return;
    int accepted = FOutput ? FOutput(FUser, FOut, FOutCount) : 0;
    if (accepted != FOutCount)
        FError = true;
    else
        FCompressed += FOutCount;
    FOutCount = 0;
}

void TavEnZkPk::PutBits(uint64_t value, int count)
{
    if (count > 32) {
        PutBits(value >> 32, count - 32);
        value &= 0xFFFFFFFFu;
        count = 32;
    }
    FAcc = (FAcc << count) | value;
    FAccBits += count;
    while (FAccBits >= 8) {
        FAccBits -= 8;
        FOut[FOutCount++] = uint8_t(FAcc >> FAccBits);
        if (FOutCount > TavPackBufferSize - 5)
            HandOver();
    }
}

void TavEnZkPk::EncodeSymbol(int symbol)
{
    int length;
    uint64_t code = FModel.Code(symbol, length);
    PutBits(code, length);
    FModel.Update(symbol);
}

// One position: take in the byte at the insert position (unless flushing),
// enter the string at the current position into its chain, and code it unless
// a match covers it. `limit` is the longest match allowed.
void TavEnZkPk::Step(bool store, uint8_t byte, int limit)
{
    const uint32_t cur = FCur;
    const int cc = int(cur & RingMask);
    if (store) {
        int ip = (cc + LookAhead) & RingMask;
        FText[ip] = byte;
        if (ip < LookAhead)
            FText[ip + RingSize] = byte;
    }
    FHash = ((FHash << 5) ^ FText[cc + 2]) & (HashSize - 1);
    FLink[cc] = FHead[FHash];
    FHead[FHash] = cur + 1;

    if (FSkip > 1) {
        FSkip--;
    } else {
        const uint8_t* here = FText + cc;
        int best = 2;
        uint32_t bestDistance = 0;
        if (limit > 2) {
            for (uint32_t link = FLink[cc]; link != 0;) {
                uint32_t p = link - 1;
                uint32_t distance = cur - p;
                if (distance > uint32_t(MaxDistance))
                    break;
                int pp = int(p & RingMask);
                // A longer match must agree at index `best` first.
                if (FText[pp + best] == here[best]) {
                    int m = MatchLength(FText + pp, here, limit);
                    if (m > best) {
                        best = m;
                        bestDistance = distance;
                        if (m >= limit)
                            break;
                    }
                }
                link = FLink[pp];
            }
        }
        if (best >= 3) {
            EncodeSymbol(best + 253);
            const TDistanceEntry& e = DistanceTable[bestDistance >> 6];
            PutBits((uint64_t(e.Bits) << 6) | (bestDistance & 63), e.Length + 6);
            FSkip = best;
        } else {
            EncodeSymbol(here[0]);
            FSkip = 1;
        }
    }
    FCur = cur + 1;
}

void TavEnZkPk::Write(const uint8_t* data, int count)
{
    for (int i = 0; i < count && !FError; i++) {
        if (FReceived < LookAhead) {
            FText[FReceived] = data[i];
            FText[FReceived + RingSize] = data[i];
            FReceived++;
            if (FReceived == LookAhead)
                FHash = FText[1] ^ (uint32_t(FText[0]) << 5);
        } else {
            Step(true, data[i], LookAhead);
            FReceived++;
        }
    }
}

void TavEnZkPk::Flush()
{
    if (FReceived < LookAhead && FReceived >= 3)
        FHash = FText[1] ^ (uint32_t(FText[0]) << 5);
    // The remaining look-ahead, one position at a time; strings still leave
    // their chains as the insert position advances, but no byte is stored.
    while (int64_t(FCur) < FReceived && !FError)
        Step(false, 0, int(FReceived - int64_t(FCur)));
    if (FAccBits > 0) {
        FOut[FOutCount++] = uint8_t(FAcc << (8 - FAccBits));
        FAccBits = 0;
    }
    HandOver();
}

TavEnZkPk* tavEnZkPkCreate(TTavOutputProc output, void* user)
{
    void* memory = tavMalloc(sizeof(TavEnZkPk));
    if (!memory)
        return nullptr;
    auto* instance = new (memory) TavEnZkPk;
    instance->Reset();
    instance->FOutput = output;
    instance->FUser = user;
    return instance;
}

int tavEnZkPkWrite(TavEnZkPk* instance, const void* data, int count)
{
    if (!instance || instance->FError || instance->FFlushed || count < 0 || (!data && count > 0))
        return -1;
    if (instance->FReceived + count > MaxTotal)
        return -1;
    instance->Write(static_cast<const uint8_t*>(data), count);
    return instance->FError ? -1 : count;
}

int tavEnZkPkFlush(TavEnZkPk* instance)
{
    if (!instance || instance->FError)
        return -1;
    if (!instance->FFlushed) {
        instance->FFlushed = true;
        instance->Flush();
    }
    return instance->FError ? -1 : 0;
}

void tavEnZkPkReset(TavEnZkPk* instance)
{
    if (instance)
        instance->Reset();
}

int64_t tavEnZkPkUncompressedByteCount(TavEnZkPk* instance)
{
    return instance ? instance->FReceived : -1;
}

int64_t tavEnZkPkCompressedByteCount(TavEnZkPk* instance)
{
    return instance ? instance->FCompressed : -1;
}

void tavEnZkPkDestroy(TavEnZkPk* instance)
{
    if (!instance)
        return;
    tavEnZkPkFlush(instance);
    instance->~TavEnZkPk();
    tavFree(instance);
}
