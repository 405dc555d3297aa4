#pragma once
// The random generator of the program: an additive feedback generator over
// 31 words (degree 31, separation 3), whose unseeded state is the classic
// initial table. The draw, the shuffle and the learning sessions share one
// generator per process, seeded once from the clock by Randomize, so that
// the sequence differs between runs; RandomSeed makes it reproducible.
//
// TTavRandom is the generator itself; the free functions work on the
// process-wide one.

#include <array>
#include <cstdint>

class TTavRandom {
public:
    TTavRandom(); // the initial table, front 3, rear 0, not seeded
    // Next value in 0 .. 2^31-1.
    uint32_t Next();
    // An integer in 0 .. n-1; 0 for n <= 0 without using up a value.
    int Random(int n);
    // word[0] = seed, word[i] = word[i-1] * 1103515245 + 12345, then 310
    // values are discarded. Marks the generator seeded.
    void Seed(uint32_t seed);
    // Seeds from the clock unless already seeded.
    void Randomize();
    bool Seeded() const { return FSeeded; }
    const std::array<uint32_t, 31>& Words() const { return FWords; }

private:
    std::array<uint32_t, 31> FWords;
    int FFront = 3;
    int FRear = 0;
    bool FSeeded = false;
};

// The generator of the process.
TTavRandom& ProcessRandom();
int Random(int n);
void RandomSeed(uint32_t seed);
void Randomize();
