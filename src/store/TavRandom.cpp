/*
 * Draws pseudo-random numbers from 31 words of state with a front and a rear index three apart,
 * stepping both on each draw. ProcessRandom holds one generator for the process, which the free
 * functions use.
 */
#include "store/TavRandom.h"

#include <chrono>

namespace {
// The initial state of the degree-31 additive generator.
constexpr std::array<uint32_t, 31> InitialTable = {
    0x9a319039, 0x32d9c024, 0x9b663182, 0x5da1f342, 0xde3b81e0, 0xdf0a6fb5, 0xf103bc02, 0x48f340fb,
    0x7449e56b, 0xbeb1dbb0, 0xab5c5918, 0x946554fd, 0x8c2e680f, 0xeb3d799f, 0xb11ee0b7, 0x2d436b86,
    0xda672e2a, 0x1588ca88, 0xe369735d, 0x904f35f7, 0xd7158fd6, 0x6fa6f051, 0x616e6b96, 0xac94efdc,
    0x36413f93, 0xc622c298, 0xf5a42ab8, 0x8a88d77b, 0xf5ad9d0e, 0x8999220b, 0x27fb47b9};
} // namespace

TTavRandom::TTavRandom() : FWords(InitialTable) {}

uint32_t TTavRandom::Next()
{
    // The rear word is added into the front word modulo 2^32, and the sum shifted right by one, so
    // results stay below 2^31.
    FWords[size_t(FFront)] += FWords[size_t(FRear)];
    uint32_t result = FWords[size_t(FFront)] >> 1;
    FFront = FFront == 30 ? 0 : FFront + 1;
    FRear = FRear == 30 ? 0 : FRear + 1;
    return result;
}

int TTavRandom::Random(int n)
{
    if (n <= 0)
        return 0;
    // Modulo n of a value below 2^31; n <= 0 returns 0 without drawing.
    return int(Next() % uint32_t(n));
}

void TTavRandom::Seed(uint32_t seed)
{
    FWords[0] = seed;
    for (size_t i = 1; i < FWords.size(); ++i)
        FWords[i] = FWords[i - 1] * 1103515245u + 12345u;
    FFront = 3;
    FRear = 0;
    // Discards 310 values, ten passes over the 31 words, before the sequence is used.
    for (int i = 0; i < 310; ++i)
        Next();
    FSeeded = true;
}

void TTavRandom::Randomize()
{
    if (FSeeded)
        return;
    auto ticks = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    // Folds the 64-bit tick count into 32 bits by an XOR of its halves.
    Seed(uint32_t(ticks) ^ uint32_t(ticks >> 32));
}

TTavRandom& ProcessRandom()
{
    static TTavRandom generator;
    return generator;
}

int Random(int n)
{
    return ProcessRandom().Random(n);
}

void RandomSeed(uint32_t seed)
{
    ProcessRandom().Seed(seed);
}

void Randomize()
{
    ProcessRandom().Randomize();
}
