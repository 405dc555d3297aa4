/*
 * Checks TTavRandom against TFormulaGenerator, an additive generator over 31 words. Each step adds
 * the word at rear to the word at front, stores the sum there and returns it shifted right by one.
 * Seeding fills the words from the seed by a multiply-and-add step and then discards 310 outputs,
 * while an unseeded generator starts from a fixed table. Random(n) is the next output modulo n and
 * consumes nothing for n of 0 or less, and Randomize seeds only a generator that has not been
 * seeded.
 */
#include "store/TavRandom.h"

#include <gtest/gtest.h>

namespace {
// The generator written out from its formulas, independent of TTavRandom.
struct TFormulaGenerator {
    uint32_t w[31];
    // front starts three words ahead of rear, and both wrap at 31.
    int front = 3, rear = 0;
    explicit TFormulaGenerator(uint32_t seed)
    {
        w[0] = seed;
        // Each word is the one before times 1103515245 plus 12345, truncated to 32 bits.
        for (int i = 1; i < 31; ++i)
            w[i] = uint32_t(uint64_t(w[i - 1]) * 1103515245u + 12345u);
        for (int i = 0; i < 310; ++i)
            next();
    }
    uint32_t next()
    {
        // The cast wraps the sum modulo 2^32.
        w[front] = uint32_t(uint64_t(w[front]) + w[rear]);
        // Dropping the low bit leaves 31-bit outputs.
        uint32_t r = w[front] >> 1;
        front = (front + 1) % 31;
        rear = (rear + 1) % 31;
        return r;
    }
};
} // namespace

TEST(TavRandom, UnseededStartsFromTheClassicTable)
{
    TTavRandom g;
    EXPECT_FALSE(g.Seeded());
    EXPECT_EQ(g.Words()[0], 0x9a319039u);
    EXPECT_EQ(g.Words()[30], 0x27fb47b9u);
    // First value: (word[3] + word[0]) >> 1.
    EXPECT_EQ(g.Next(), uint32_t(0x5da1f342u + 0x9a319039u) >> 1);
}

TEST(TavRandom, SeedWordsAndOutputsFollowTheFormulas)
{
    TTavRandom g;
    // Seeding fills the words before the 310 discards change them; check
    // the fill on a copy of the formula instead.
    uint32_t w1 = 12345u;
    // For seed 0 the first fill word is 12345 itself, and the second is 12345 times the multiplier
    // plus 12345, mod 2^32.
    uint32_t w2 = uint32_t(uint64_t(12345u) * 1103515245u + 12345u);
    TFormulaGenerator f(0);
    uint32_t w[31];
    w[0] = 0;
    for (int i = 1; i < 31; ++i)
        w[i] = w[i - 1] * 1103515245u + 12345u;
    EXPECT_EQ(w[1], w1);
    EXPECT_EQ(w[2], w2);
    g.Seed(0);
    EXPECT_TRUE(g.Seeded());
    // The words after Seed are compared with those of the formula generator after its 310
    // discards.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(g.Words()[size_t(i)], f.w[i]) << i;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(g.Next(), f.next()) << i;
}

TEST(TavRandom, RandomOfNothingConsumesNothing)
{
    TTavRandom a, b;
    a.Seed(77);
    b.Seed(77);
    EXPECT_EQ(a.Random(0), 0);
    EXPECT_EQ(a.Random(-5), 0);
    EXPECT_EQ(a.Random(1), 0); // consumes one value
    b.Next();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(a.Next(), b.Next());
}

TEST(TavRandom, SameSeedSameSequenceAndRange)
{
    TTavRandom a, b;
    a.Seed(123456789u);
    b.Seed(123456789u);
    TFormulaGenerator f(123456789u);
    for (int i = 0; i < 200; ++i) {
        uint32_t v = f.next();
        int n = 1 + i * 7;
        // n grows by 7 each step, from 1 up to 1394, covering small and large ranges.
        EXPECT_EQ(a.Random(n), int(v % uint32_t(n)));
        EXPECT_EQ(b.Random(n), int(v % uint32_t(n)));
    }
}

TEST(TavRandom, RandomizeSeedsOnce)
{
    TTavRandom g;
    g.Randomize();
    EXPECT_TRUE(g.Seeded());
    auto words = g.Words();
    g.Randomize();
    // A second Randomize leaves the words as they were.
    EXPECT_EQ(g.Words(), words);
    g.Seed(5);
    TTavRandom h;
    h.Seed(5);
    g.Randomize(); // already seeded: no change
    EXPECT_EQ(g.Next(), h.Next());
}
