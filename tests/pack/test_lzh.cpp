// The LZH unpacker against hand-worked bits and the test-only LZH packer.

#include "PackTestData.h"
#include "TestCoders.h"

#include "pack/UnpackStream.h"

#include <gtest/gtest.h>

TEST(LzhBits, HandDerivedBodies)
{
    // 314 symbols: the parent of node k starts as 314 + k div 2. "a" (97) runs
    // through nodes 97, 362, 495, 561, 594, 611, 619, 623, 625 below the root
    // 626: 1111 0110 1.
    EXPECT_EQ(UnLzhStream({1, 0, 0, 0, 0xF6, 0x80}), Bytes("a"));
    EXPECT_EQ(UnLzhStream({0, 0, 0, 0}), TBytes{});
    EXPECT_EQ(Hex(TestLzhPack(Bytes("a"))), "01 00 00 00 F6 80");
}

TEST(LzhBits, RoundTripsThroughTheTestPacker)
{
    struct Case {
        const char* name;
        TBytes input;
        bool initialZeros;
    } cases[] = {
        {"empty", {}, true},
        {"one byte", Bytes("x"), true},
        {"text", GermanText(12000, 200), false},
        {"text using zero ring", GermanText(5000, 201), true},
        {"random", RandomBytes(5000, 202), true},
        {"runs", Runs(15000, 203), true},
        // starts with zeros: matches from the never-written ring
        {"leading zeros",
         [] {
             TBytes d(200, 0);
             TBytes t = GermanText(300, 204);
             d.insert(d.end(), t.begin(), t.end());
             return d;
         }(),
         true},
        {"4097 bytes", GermanText(4097, 205), true},
    };
    for (const Case& c : cases) {
        TBytes body = TestLzhPack(c.input, c.initialZeros);
        EXPECT_EQ(UnLzhStream(body), c.input) << c.name;
    }
}

TEST(LzhBits, StaysInStepAcrossRebuilds)
{
    // More than 32768 literals, then text with matches.
    TBytes data = RandomBytes(36000, 206);
    TBytes text = GermanText(4000, 207);
    data.insert(data.end(), text.begin(), text.end());
    EXPECT_EQ(UnLzhStream(TestLzhPack(data, true, false)), data);
    TBytes mixed = GermanText(30000, 208);
    TBytes random = RandomBytes(8000, 209);
    mixed.insert(mixed.end(), random.begin(), random.end());
    EXPECT_EQ(UnLzhStream(TestLzhPack(mixed)), mixed);
}
