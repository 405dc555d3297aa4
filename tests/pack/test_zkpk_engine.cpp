// The ZKPK packer's bit stream and choices, and the engine interface.

#include "PackTestData.h"
#include "TestCoders.h"
#include "TestHuffman.h"

#include "pack/PackEngine.h"
#include "pack/internal/HuffmanModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

// Expected bodies worked out by hand. In the initial tree leaf s sits at node s
// and the parent of node k is 320 + k div 2; a node's bit is k and 1. So the
// code of "a" (97) runs through nodes 97, 368, 504, 572, 606, 623, 631, 635, 637
// and reads 1111 0000 1 from the root. Counting "a" moves leaf 97 to node 319
// (the last node of frequency 1) and leaf 319 to node 97; no other exchange
// happens on the way to the root.
//   "b" (98): nodes 98, 369, 504, ... -> 1111 0001 0.
//   length 65 (symbol 318): nodes 318, 479, 559, 599, 619, 629, 634, 637 -> 1011 1110.
//   length 66 (symbol 319, now at node 97): the old code of "a", 1111 0000 1.
//   distance 1: prefix 000, extra 000001.
TEST(ZkPkBits, HandDerivedBodies)
{
    struct Case {
        const char* name;
        TBytes input;
        const char* body;
    } cases[] = {
        {"empty", {}, "00 00 00 00"},
        {"one literal", Bytes("a"), "01 00 00 00 F0 80"},
        // 111100001 111100010, padded
        {"two literals", Bytes("ab"), "02 00 00 00 F0 F8 80"},
        // literal "a", then at the flush a match of 65 (all that is left) at distance 1:
        // 111100001 10111110 000000001
        {"66 equal bytes", TBytes(66, 'a'), "42 00 00 00 F0 DF 00 40"},
        // the 67th byte codes position 0 as a literal; at the flush position 1
        // sees 66 bytes left and a full match at distance 1:
        // 111100001 111100001 000000001
        {"67 equal bytes", TBytes(67, 'a'), "43 00 00 00 F0 F8 40 20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(PackStream(c.input)), c.body) << c.name;
        EXPECT_EQ(Hex(PackEngine(c.input, 1)), c.body) << c.name;
        EXPECT_EQ(Hex(ReferenceZkPk(c.input)), c.body) << c.name;
        EXPECT_EQ(UnpackStream(PackStream(c.input)), c.input) << c.name;
    }
}

TEST(ZkPkBits, FewerThanThreeBytesAreLiterals)
{
    // Two equal bytes cannot form a match: two literal codes, no distance.
    TBytes body = PackStream(Bytes("aa"));
    // "a" 111100001, then "a" again after one update (now at node 319):
    // nodes 319, 479, 559, 599, 619, 629, 634, 637 -> 1011 1111 (8 bits).
    EXPECT_EQ(Hex(body), "02 00 00 00 F0 DF 80");
    EXPECT_EQ(UnpackStream(body), Bytes("aa"));
}

// The packer's choices decide the bytes: the optimised packer must produce
// exactly what the step-by-step reference produces.
TEST(ZkPkBits, MatchesReferencePacker)
{
    struct Case {
        const char* name;
        TBytes input;
    } cases[] = {
        {"3 bytes", Bytes("abc")},
        {"abcabc", Bytes("abcabcabcabc")},
        {"65 bytes", GermanText(65, 1)},
        {"66 bytes", GermanText(66, 2)},
        {"67 bytes", GermanText(67, 3)},
        {"88 bytes", GermanText(88, 4)},
        {"89 bytes", GermanText(89, 5)},
        {"4095 text", GermanText(4095, 6)},
        {"4096 text", GermanText(4096, 7)},
        {"4097 text", GermanText(4097, 8)},
        {"text", GermanText(60000, 9)},
        {"random", RandomBytes(20000, 10)},
        {"runs", Runs(50000, 11)},
        {"zeros", TBytes(9000, 0)},
        {"period 3",
         [] {
             TBytes d;
             for (int i = 0; i < 10000; i++)
                 d.push_back(uint8_t("xyz"[i % 3]));
             return d;
         }()},
        // few distinct bytes: long hash chains, many equal-length candidates
        {"binary noise",
         [] {
             TBytes d = RandomBytes(30000, 12);
             for (auto& b : d)
                 b &= 1;
             return d;
         }()},
        // repeats at distances around the window limit
        {"far repeats",
         [] {
             TBytes block = RandomBytes(4029, 13);
             TBytes d = block;
             d.insert(d.end(), block.begin(), block.end());
             TBytes block2 = RandomBytes(4030, 14);
             d.insert(d.end(), block2.begin(), block2.end());
             d.insert(d.end(), block2.begin(), block2.end());
             return d;
         }()},
    };
    for (const Case& c : cases) {
        TBytes expected = ReferenceZkPk(c.input);
        EXPECT_EQ(PackStream(c.input), expected) << c.name;
        EXPECT_EQ(PackEngine(c.input, 7), expected) << c.name;
        EXPECT_EQ(UnpackStream(expected), c.input) << c.name;
    }
}

TEST(ZkPkBits, MatchesReferencePackerAcrossRebuilds)
{
    // More than 32768 symbols: the tree is rebuilt several times.
    TBytes data = RandomBytes(40000, 20);
    TBytes text = GermanText(150000, 21);
    data.insert(data.end(), text.begin(), text.end());
    TBytes expected = ReferenceZkPk(data);
    EXPECT_EQ(PackStream(data), expected);
    EXPECT_EQ(UnpackStream(expected), data);
}

TEST(ZkPkBits, DistancesStayInsideTheWindow)
{
    // A block repeated at distance 4029 can be matched; at 4030 it is gone.
    for (size_t gap : {size_t(4029), size_t(4030)}) {
        TBytes block = RandomBytes(100, 30);
        TBytes data = block;
        TBytes filler = RandomBytes(gap - block.size(), 31);
        data.insert(data.end(), filler.begin(), filler.end());
        data.insert(data.end(), block.begin(), block.end());
        TBytes body = PackStream(data);
        TBytes literalsOnly = PackStream(RandomBytes(data.size(), 32));
        if (gap == 4029)
            EXPECT_LT(body.size() + 50, literalsOnly.size());
        else
            EXPECT_GT(body.size() + 20, literalsOnly.size());
        EXPECT_EQ(UnpackStream(body), data);
    }
}

namespace {

// Symbols 0 .. 8 with counts growing by the golden ratio from 300 on, shuffled:
// about the deepest tree that weights below 32768 allow beside 311 leaves of
// frequency 1 (codes of 18 bits), and enough symbols for a rebuild.
std::vector<int> FibonacciSymbols()
{
    std::vector<int> symbols;
    double weight = 300;
    for (int j = 0; j < 9; j++) {
        weight *= 1.618034;
        symbols.insert(symbols.end(), size_t(weight), j);
    }
    std::mt19937 random(1);
    std::shuffle(symbols.begin(), symbols.end(), random);
    for (int s = 0; s < 320; s++)
        symbols.push_back(319 - s);
    return symbols;
}

} // namespace

// The model against the plain construction, across rebuilds and with codes
// longer than 16 bits.
TEST(HuffmanModel, AgreesWithPlainModelAndGrowsLongCodes)
{
    auto model = std::make_unique<THuffmanModel<320>>();
    model->Start();
    TTestHuffman plain(320);
    std::mt19937 random(40);
    std::vector<int> symbols = FibonacciSymbols();
    for (int n = 0; n < 100000; n++)
        symbols.push_back(random() % 8 != 0 ? int(random() % 4) : int(random() % 320));
    int longest = 0;
    int rebuilds = 0;
    for (size_t n = 0; n < symbols.size(); n++) {
        int symbol = symbols[n];
        std::vector<bool> expected;
        plain.Encode(symbol, expected);
        int length;
        uint64_t code = model->Code(symbol, length);
        std::vector<bool> actual;
        for (int i = length - 1; i >= 0; i--)
            actual.push_back((code >> i) & 1);
        ASSERT_EQ(actual, expected) << "symbol " << n;
        longest = std::max(longest, length);
        rebuilds += model->FFreq[THuffmanModel<320>::R] == THuffmanModel<320>::MaxFreq;
        model->Update(symbol);
    }
    EXPECT_GT(longest, 16);
    EXPECT_GE(rebuilds, 3);
}

TEST(ZkPkBits, LongLiteralCodesRoundTrip)
{
    // The same frequencies as bytes, so that the rare bytes at the end get
    // long literal codes.
    TBytes data;
    for (int s : FibonacciSymbols())
        data.push_back(uint8_t(s * 29));
    TBytes body = PackStream(data);
    EXPECT_EQ(body, ReferenceZkPk(data));
    EXPECT_EQ(UnpackStream(body), data);
}

TEST(ZkPkBits, LongCodesRoundTrip)
{
    // A long run makes one length symbol dominate; bytes coded afterwards
    // have codes well over 16 bits, and the tree is rebuilt on the way.
    TBytes data(66 * 33000, 0);
    TBytes tail = RandomBytes(3000, 41);
    data.insert(data.end(), tail.begin(), tail.end());
    TBytes body = PackStream(data);
    EXPECT_EQ(UnpackStream(body), data);
    EXPECT_LE(int64_t(data.size()), tavZkPkMaxUncompressedSize(int64_t(body.size()) - 4));
}

TEST(ZkPkBits, RoundTrips)
{
    struct Case {
        const char* name;
        TBytes input;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x00}},
        {"88 bytes", GermanText(88, 50)},
        {"89 bytes", GermanText(89, 51)},
        {"4095", RandomBytes(4095, 52)},
        {"4096", Runs(4096, 53)},
        {"4097", GermanText(4097, 54)},
        {"text", GermanText(300000, 55)},
        {"random", RandomBytes(100000, 56)},
        {"runs", Runs(300000, 57)},
        {"all values",
         [] {
             TBytes d;
             for (int i = 0; i < 256 * 40; i++)
                 d.push_back(uint8_t(i * 7));
             return d;
         }()},
    };
    for (const Case& c : cases) {
        TBytes body = PackStream(c.input);
        EXPECT_EQ(UnpackStream(body), c.input) << c.name;
        EXPECT_EQ(body, PackEngine(c.input, 16384)) << c.name;
    }
}

// ---- the engine interface

namespace {

struct TSink {
    TBytes Data;
    int Limit = 1 << 30; // accepts at most this many bytes per call
};

int SinkWrite(void* user, const void* buffer, int count)
{
    auto* sink = static_cast<TSink*>(user);
    int n = std::min(count, sink->Limit);
    auto* bytes = static_cast<const uint8_t*>(buffer);
    sink->Data.insert(sink->Data.end(), bytes, bytes + n);
    return n;
}

} // namespace

TEST(ZkPkEngine, NullInstancesAreHarmless)
{
    uint8_t buffer[4] = {};
    EXPECT_EQ(tavEnZkPkWrite(nullptr, buffer, 4), -1);
    EXPECT_EQ(tavEnZkPkFlush(nullptr), -1);
    EXPECT_EQ(tavEnZkPkUncompressedByteCount(nullptr), -1);
    EXPECT_EQ(tavEnZkPkCompressedByteCount(nullptr), -1);
    tavEnZkPkReset(nullptr);
    tavEnZkPkDestroy(nullptr);
    EXPECT_EQ(tavDeZkPkRead(nullptr, buffer, 4), -1);
    EXPECT_EQ(tavDeZkPkSkip(nullptr, 4), -1);
    EXPECT_EQ(tavDeZkPkUncompressedByteCount(nullptr), -1);
    EXPECT_EQ(tavDeZkPkCompressedByteCount(nullptr), -1);
    EXPECT_FALSE(tavDeZkPkIsDamaged(nullptr));
    tavDeZkPkSetIoProc(nullptr, nullptr, nullptr);
    tavDeZkPkReset(nullptr);
    tavDeZkPkDestroy(nullptr);
    EXPECT_EQ(tavDeLzhRead(nullptr, buffer, 4), -1);
    EXPECT_EQ(tavDeLzhSkip(nullptr, 4), -1);
    EXPECT_EQ(tavDeLzhUncompressedByteCount(nullptr), -1);
    tavDeLzhReset(nullptr);
    tavDeLzhDestroy(nullptr);
}

TEST(ZkPkEngine, MemoryFunctions)
{
    auto* memory = static_cast<uint8_t*>(tavMalloc(100));
    ASSERT_NE(memory, nullptr);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(memory[i], 0);
    tavMemSet(memory, 0xAB, 10);
    EXPECT_EQ(memory[9], 0xAB);
    EXPECT_EQ(memory[10], 0);
    tavMemCpy(memory + 50, memory, 10);
    EXPECT_EQ(memory[59], 0xAB);
    tavFree(memory);
    EXPECT_EQ(tavStrLen("Übung"), 6u);
    EXPECT_EQ(tavStrLen(nullptr), 0u);
}

TEST(ZkPkEngine, CountsFlushAndReset)
{
    TSink sink;
    TavEnZkPk* encoder = tavEnZkPkCreate(&SinkWrite, &sink);
    TBytes data = GermanText(50000, 60);
    EXPECT_EQ(tavEnZkPkWrite(encoder, data.data(), 10), 10);
    EXPECT_EQ(sink.Data.size(), 0u); // output starts with the 67th byte
    EXPECT_EQ(tavEnZkPkWrite(encoder, data.data() + 10, int(data.size()) - 10),
              int(data.size()) - 10);
    EXPECT_EQ(tavEnZkPkUncompressedByteCount(encoder), int64_t(data.size()));
    EXPECT_EQ(tavEnZkPkFlush(encoder), 0);
    EXPECT_EQ(tavEnZkPkCompressedByteCount(encoder), int64_t(sink.Data.size()));
    TBytes first = sink.Data;
    EXPECT_EQ(tavEnZkPkFlush(encoder), 0); // a second flush does nothing
    EXPECT_EQ(sink.Data, first);
    EXPECT_EQ(tavEnZkPkWrite(encoder, data.data(), 1), -1); // finished

    tavEnZkPkReset(encoder);
    sink.Data.clear();
    EXPECT_EQ(tavEnZkPkWrite(encoder, data.data(), int(data.size())), int(data.size()));
    tavEnZkPkDestroy(encoder); // flushes
    EXPECT_EQ(sink.Data, first);
}

TEST(ZkPkEngine, RefusedOutputIsAnError)
{
    TSink sink;
    sink.Limit = 100;
    TavEnZkPk* encoder = tavEnZkPkCreate(&SinkWrite, &sink);
    TBytes data = RandomBytes(40000, 61);
    int result = 0;
    for (size_t i = 0; i < data.size() && result >= 0; i += 1000)
        result = tavEnZkPkWrite(encoder, data.data() + i, 1000);
    EXPECT_EQ(result, -1); // more than 16379 buffered bytes were handed over
    EXPECT_EQ(tavEnZkPkWrite(encoder, data.data(), 1), -1);
    EXPECT_EQ(tavEnZkPkFlush(encoder), -1);
    tavEnZkPkDestroy(encoder);

    sink = TSink{};
    sink.Limit = 0;
    encoder = tavEnZkPkCreate(&SinkWrite, &sink);
    EXPECT_EQ(tavEnZkPkWrite(encoder, data.data(), 100), 100);
    EXPECT_EQ(tavEnZkPkFlush(encoder), -1);
    tavEnZkPkDestroy(encoder);
}

TEST(ZkPkEngine, DecoderReadSkipAndCounts)
{
    TBytes data = GermanText(20000, 62);
    TBytes body = PackStream(data);
    struct TSource {
        const TBytes* Body;
        size_t Pos = 4;
    } source{&body};
    auto input = [](void* user, void* buffer, int count) {
        auto* s = static_cast<TSource*>(user);
        int n = int(std::min<size_t>(size_t(count), s->Body->size() - s->Pos));
        std::copy_n(s->Body->data() + s->Pos, n, static_cast<uint8_t*>(buffer));
        s->Pos += size_t(n);
        return n;
    };
    TavDeZkPk* decoder = tavDeZkPkCreate(input, &source);
    TBytes out(data.size());
    EXPECT_EQ(tavDeZkPkRead(decoder, out.data(), 1000), 1000);
    EXPECT_EQ(tavDeZkPkSkip(decoder, 5000), 5000);
    EXPECT_EQ(tavDeZkPkRead(decoder, out.data() + 6000, 14000), 14000);
    EXPECT_EQ(TBytes(out.begin(), out.begin() + 1000), TBytes(data.begin(), data.begin() + 1000));
    EXPECT_EQ(TBytes(out.begin() + 6000, out.end()), TBytes(data.begin() + 6000, data.end()));
    EXPECT_EQ(tavDeZkPkUncompressedByteCount(decoder), 20000);
    EXPECT_EQ(tavDeZkPkCompressedByteCount(decoder), int64_t(body.size()) - 4);
    EXPECT_FALSE(tavDeZkPkIsDamaged(decoder));
    // Past the end of the bit stream the decoder fails instead of inventing bits.
    uint8_t more[64];
    EXPECT_EQ(tavDeZkPkRead(decoder, more, 64), -1);
    EXPECT_TRUE(tavDeZkPkIsDamaged(decoder));
    EXPECT_EQ(tavDeZkPkRead(decoder, more, 1), -1);

    source.Pos = 4;
    tavDeZkPkReset(decoder);
    EXPECT_FALSE(tavDeZkPkIsDamaged(decoder));
    EXPECT_EQ(tavDeZkPkRead(decoder, out.data(), int(out.size())), int(out.size()));
    EXPECT_EQ(out, data);
    tavDeZkPkDestroy(decoder);
}
