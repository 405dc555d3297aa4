// The packing and unpacking stream classes: seeks, limits, refusals and
// damaged bodies.

#include "PackTestData.h"
#include "TestCoders.h"

#include "pack/PackEngine.h"
#include "pack/PackErrors.h"
#include "pack/PackStream.h"
#include "pack/UnpackStream.h"
#include "support/Stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// The message of the exception `action` raises, "" when it raises none.
template <class TException> std::string MessageOf(const std::function<void()>& action)
{
    try {
        // Only TException is caught; any other exception leaves the helper.
        action();
    } catch (const TException& e) {
        return e.what();
    }
    return "";
}

template <class TDecoderStream> void CheckSeeks(const TBytes& data, const TBytes& body)
{
    TConstMemoryStream source(body.data(), false, int64_t(body.size()));
    TDecoderStream stream(&source);
    // The decoder reports its size from the body before any data is read.
    ASSERT_EQ(stream.Size(), int64_t(data.size()));
    int64_t size = stream.Size();
    // Each expected position counts the 300-byte read after the step before it. Reading from 1000
    // reaches 1300, so -310 lands at 990 and 0 from Current reports 1290. Reading from 4095
    // reaches 4395, and +7 gives 4402. Targets outside 0..size are clamped.
    struct Step {
        int64_t offset;
        TSeekOrigin origin;
        int64_t expected; // position after the seek
    } steps[] = {
        {1000, TSeekOrigin::Beginning, 1000},
        {-310, TSeekOrigin::Current, 990}, // backwards: restart
        {0, TSeekOrigin::Current, 1290},
        {-5000, TSeekOrigin::End, size - 5000},
        {-1, TSeekOrigin::Beginning, 0}, // clamped
        {size + 10, TSeekOrigin::Beginning, size},
        {-1, TSeekOrigin::End, size - 1},
        {4097, TSeekOrigin::Beginning, 4097},
        {4095, TSeekOrigin::Beginning, 4095},
        {7, TSeekOrigin::Current, 4402},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(stream.Seek(step.offset, step.origin), step.expected);
        ASSERT_EQ(stream.Position(), step.expected);
        uint8_t buffer[300];
        int64_t got = stream.Read(buffer, sizeof buffer);
        // At the end the read returns 0 bytes, and one byte before the end it returns 1.
        int64_t expectedCount = std::min<int64_t>(sizeof buffer, size - step.expected);
        ASSERT_EQ(got, expectedCount) << step.expected;
        EXPECT_EQ(TBytes(buffer, buffer + got),
                  TBytes(data.begin() + step.expected, data.begin() + step.expected + got))
            << step.expected;
    }
}

} // namespace

TEST(UnpackStream, BackwardSeeksReadTheSameBytes)
{
    TBytes data = GermanText(30000, 100);
    CheckSeeks<TUnpackStream>(data, PackStream(data));
}

TEST(UnLzhStream, BackwardSeeksReadTheSameBytes)
{
    TBytes data = GermanText(9000, 101);
    CheckSeeks<TUnLzhStream>(data, TestLzhPack(data));
}

TEST(UnpackStream, ReadingPastTheEndReturnsFewerBytes)
{
    TBytes data = GermanText(500, 102);
    TBytes body = PackStream(data);
    TConstMemoryStream source(body.data(), false, int64_t(body.size()));
    TUnpackStream stream(&source);
    TBytes buffer(800);
    // Only the 500 decoded bytes come back from an 800-byte request, and later reads return 0.
    EXPECT_EQ(stream.Read(buffer.data(), 800), 500);
    EXPECT_EQ(TBytes(buffer.begin(), buffer.begin() + 500), data);
    EXPECT_EQ(stream.Read(buffer.data(), 800), 0);
    EXPECT_EQ(stream.Read(buffer.data(), 0), 0);
    EXPECT_EQ(stream.Position(), 500);
    // After all output has been read, the whole body has been consumed.
    EXPECT_EQ(stream.CompressedSize(), int64_t(body.size()));
    EXPECT_EQ(stream.CompressedPosition(), int64_t(body.size()));

    // An empty input still packs to a body whose size field is 0.
    TBytes empty = PackStream({});
    TConstMemoryStream emptySource(empty.data(), false, int64_t(empty.size()));
    TUnpackStream emptyStream(&emptySource);
    EXPECT_EQ(emptyStream.Size(), 0);
    EXPECT_EQ(emptyStream.Read(buffer.data(), 10), 0);
}

TEST(UnpackStream, ReadsOnlyItsBlock)
{
    // The body sits between other data; the stream starts at the source's
    // position and takes the given number of bytes.
    TBytes data = GermanText(3000, 103);
    TBytes body = PackStream(data);
    TBytes file = Bytes("vorher");
    file.insert(file.end(), body.begin(), body.end());
    TBytes after = Bytes("nachher");
    file.insert(file.end(), after.begin(), after.end());
    TConstMemoryStream source(file.data(), false, int64_t(file.size()));
    // "vorher" is 6 bytes, so the source now sits at the body's start, and the length argument
    // keeps the stream from reading "nachher".
    source.Seek(6, TSeekOrigin::Beginning);
    TUnpackStream stream(&source, int64_t(body.size()));
    TBytes out(3000);
    stream.ReadBuffer(out.data(), 3000);
    EXPECT_EQ(out, data);
    // A backward seek reads from the block again, not from the start of the source.
    stream.Seek(10, TSeekOrigin::Beginning);
    stream.ReadBuffer(out.data(), 2990);
    EXPECT_EQ(TBytes(out.begin(), out.begin() + 2990), TBytes(data.begin() + 10, data.end()));
}

TEST(UnpackStream, RefusesWrites)
{
    TBytes body = PackStream(Bytes("Hallo"));
    TConstMemoryStream source(body.data(), false, int64_t(body.size()));
    TUnpackStream stream(&source);
    // The two decoder classes refuse writes with different messages.
    EXPECT_EQ(MessageOf<EStreamError>([&] { stream.Write("x", 1); }),
              "Stream kann nicht geschrieben werden");
    TBytes lzh = TestLzhPack(Bytes("Hallo"));
    TConstMemoryStream lzhSource(lzh.data(), false, int64_t(lzh.size()));
    TUnLzhStream lzhStream(&lzhSource);
    EXPECT_EQ(MessageOf<EStreamError>([&] { lzhStream.Write("x", 1); }),
              "Ungültige Stream-Operation");
    // An origin outside the enum is refused as an invalid operation.
    EXPECT_EQ(MessageOf<EStreamError>([&] { stream.Seek(0, TSeekOrigin(7)); }),
              "Ungültige Stream-Operation");
}

TEST(PackStream, OnlyWrites)
{
    TMemoryStream target;
    TPackStream pack(&target);
    pack.WriteBuffer("abcdef", 6);
    EXPECT_EQ(pack.Position(), 6);
    // A seek to the current position is allowed. Every other seek below is refused with the read
    // message.
    EXPECT_EQ(pack.Seek(6, TSeekOrigin::Beginning), 6);
    EXPECT_EQ(pack.Size(), 6);
    uint8_t buffer[4];
    const std::string refused = "Stream kann nicht gelesen werden";
    EXPECT_EQ(MessageOf<EStreamError>([&] { pack.Read(buffer, 4); }), refused);
    EXPECT_EQ(MessageOf<EStreamError>([&] { pack.Seek(0, TSeekOrigin::Beginning); }), refused);
    EXPECT_EQ(MessageOf<EStreamError>([&] { pack.Seek(0, TSeekOrigin::End); }), refused);
    EXPECT_EQ(MessageOf<EStreamError>([&] { pack.Seek(1, TSeekOrigin::Current); }), refused);
}

TEST(PackStream, WritesTheSizeAtItsStartAndEndsAtTheEnd)
{
    TBytes data = GermanText(5000, 104);
    TMemoryStream target;
    // A leading byte checks that the pack stream starts at the target's current position.
    target.WriteBuffer("P", 1);
    {
        TPackStream pack(&target);
        pack.WriteBuffer(data.data(), 2000);
        pack.WriteBuffer(data.data() + 2000, 3000);
        // destruction finishes
    }
    // Finishing leaves the target positioned after the body, so later writes append.
    EXPECT_EQ(target.Position(), target.Size());
    target.WriteBuffer("!", 1);
    TBytes file = target.Data();
    ASSERT_EQ(file[0], 'P');
    EXPECT_EQ(file.back(), '!');
    TBytes body(file.begin() + 1, file.end() - 1);
    EXPECT_EQ(body, PackStream(data));
    // 5000 is 0x1388, stored little-endian.
    EXPECT_EQ(Hex(TBytes(body.begin(), body.begin() + 4)), "88 13 00 00");

    TMemoryStream second;
    TPackStream pack(&second);
    pack.WriteBuffer(data.data(), int64_t(data.size()));
    pack.Finish();
    EXPECT_EQ(pack.CompressedSize(), int64_t(body.size()));
    // A second Finish adds nothing to the target.
    pack.Finish(); // once only
    EXPECT_EQ(second.Data(), body);
    // A finished pack stream refuses further data.
    EXPECT_THROW(pack.Write("x", 1), EZKPackError);
}

TEST(PackStream, TargetRefusingBytesIsAnError)
{
    // A fixed-size block takes the size field but not the packed bytes.
    THGLOBALStream target(10);
    TBytes data = RandomBytes(1000, 105);
    TPackStream pack(&target);
    pack.WriteBuffer(data.data(), int64_t(data.size()));
    // The size field fits the 10-byte block, so the failure shows up when Finish writes the packed
    // bits.
    EXPECT_EQ(MessageOf<EZKPackError>([&] { pack.Finish(); }), "ZKPK: Invalid write request");
}

namespace {

// A memory stream whose reads and writes fail with an operating-system error
// after the first one.
class TFailingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int64_t Read(void* buffer, int64_t count) override
    {
        // The first call goes through, and each later one fails with error code 5.
        if (++reads > 1)
            throw EOSError("Eingabe/Ausgabefehler.", 5);
        return TMemoryStream::Read(buffer, count);
    }
    int64_t Write(const void* buffer, int64_t count) override
    {
        if (++writes > 1)
            throw EOSError("Eingabe/Ausgabefehler.", 5);
        return TMemoryStream::Write(buffer, count);
    }
    // These are public so a test can reset them; a negative value allows that many more calls
    // before failing.
    int reads = 0;
    int writes = 0;
};

} // namespace

TEST(PackStream, ErrorsOfTheTargetPassThrough)
{
    TFailingStream target; // takes the size field only
    TBytes data = RandomBytes(40000, 106);
    TPackStream pack(&target);
    // 40000 random bytes make the pack stream write to the target more than once, and the second
    // write fails.
    EXPECT_THROW(pack.WriteBuffer(data.data(), int64_t(data.size())), EOSError);
    // Once the target has failed, the pack stream refuses further writes with its own error class.
    EXPECT_THROW(pack.Write(data.data(), 1), EZKPackError);
}

// ---- damaged bodies

namespace {

// What a decoder gives for a body: the bytes, or the message it refused with.
struct TDecoded {
    TBytes Bytes;
    std::string Error;
};

template <class TDecoderStream> TDecoded Decode(const TBytes& body)
{
    TDecoded result;
    try {
        TConstMemoryStream source(body.data(), false, int64_t(body.size()));
        TDecoderStream stream(&source);
        result.Bytes.resize(size_t(stream.Size()));
        stream.ReadBuffer(result.Bytes.data(), int64_t(result.Bytes.size()));
    } catch (const ETavError& e) {
        result.Bytes.clear();
        result.Error = e.what();
    }
    return result;
}

template <class TDecoderStream> std::string ReadAllError(const TBytes& body)
{
    return Decode<TDecoderStream>(body).Error;
}

TBytes WithSize(TBytes body, uint32_t size)
{
    // Overwrites the little-endian size field in place; the body must have at least 4 bytes.
    for (int i = 0; i < 4; i++)
        body[size_t(i)] = uint8_t(size >> (8 * i));
    return body;
}

TBytes Truncated(const TBytes& body, size_t keep)
{
    return TBytes(body.begin(), body.begin() + keep);
}

} // namespace

TEST(DamagedBodies, AreRefusedWithAMessage)
{
    const std::string damaged = PackDamagedMessage;
    TBytes text = GermanText(20000, 110);
    TBytes zkpk = PackStream(text);
    TBytes lzh = TestLzhPack(text);
    // A size field of 0 followed by one byte of bits, 11110000. The cases below overwrite the
    // size.
    TBytes oneByte = {0, 0, 0, 0, 0xF0};
    struct Case {
        const char* name;
        TBytes body;
        bool lzh;
    } cases[] = {
        {"no size field", {1, 0, 0}, false},
        {"no size field", {}, true},
        {"size 4 GB, 10 bytes", WithSize(TBytes(14, 0x55), 0xFFFFFFFF), false},
        {"size 4 GB, 10 bytes", WithSize(TBytes(14, 0x55), 0xFFFFFFFF), true},
        {"size without body", WithSize(TBytes(4, 0), 1), false},
        // one byte of bits holds at most 8 literals of 1 bit
        {"one byte, 9 bytes", WithSize(oneByte, 9), false},
        // 8 is possible in principle, but not in the initial tree
        {"one byte, 8 bytes", WithSize(oneByte, 8), false},
        {"one byte, 8 bytes", WithSize(oneByte, 8), true},
        {"twice the size", WithSize(zkpk, uint32_t(text.size() * 2)), false},
        {"twice the size", WithSize(lzh, uint32_t(text.size() * 2)), true},
        {"last byte missing", Truncated(zkpk, zkpk.size() - 1), false},
        {"last byte missing", Truncated(lzh, lzh.size() - 1), true},
        {"half missing", Truncated(zkpk, zkpk.size() / 2), false},
        {"half missing", Truncated(lzh, lzh.size() / 2), true},
    };
    for (const Case& c : cases) {
        std::string message =
            c.lzh ? ReadAllError<TUnLzhStream>(c.body) : ReadAllError<TUnpackStream>(c.body);
        EXPECT_EQ(message, damaged) << c.name << (c.lzh ? " (LZH)" : " (ZKPK)");
    }
    // The intact bodies decode without error, so the refusals above come from the damage alone.
    EXPECT_EQ(ReadAllError<TUnpackStream>(zkpk), "");
    EXPECT_EQ(ReadAllError<TUnLzhStream>(lzh), "");
}

TEST(DamagedBodies, ErrorClassNamesTheMethod)
{
    // A size of 1000 with only four zero bytes of bits: both decoders refuse it while they are
    // being constructed.
    TBytes bad = WithSize(TBytes(8, 0), 1000);
    TConstMemoryStream source(bad.data(), false, int64_t(bad.size()));
    EXPECT_THROW(TUnpackStream{&source}, EZKPackError);
    // The first constructor consumed part of the source, so it is rewound for the second.
    source.Seek(0, TSeekOrigin::Beginning);
    EXPECT_THROW(TUnLzhStream{&source}, EZKLzhError);
}

TEST(DamagedBodies, TruncatedBodyFailsOnEveryAccess)
{
    TBytes text = GermanText(20000, 111);
    // Only the first 3000 of the packed bytes are kept, which still decode the first 2000 bytes of
    // text.
    TBytes body = Truncated(PackStream(text), 3000);
    TConstMemoryStream source(body.data(), false, int64_t(body.size()));
    TUnpackStream stream(&source);
    TBytes out(20000);
    EXPECT_THROW(stream.ReadBuffer(out.data(), 20000), EZKPackError);
    // A failed read leaves the position where it was.
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_THROW(stream.Seek(19000, TSeekOrigin::Beginning), EZKPackError);
    // What is still there can be read: the decoder starts again.
    EXPECT_EQ(stream.Seek(1000, TSeekOrigin::Current), 1000);
    stream.ReadBuffer(out.data(), 1000);
    EXPECT_EQ(TBytes(out.begin(), out.begin() + 1000),
              TBytes(text.begin() + 1000, text.begin() + 2000));
    EXPECT_EQ(stream.Seek(0, TSeekOrigin::Beginning), 0);
    stream.ReadBuffer(out.data(), 1000);
    EXPECT_EQ(TBytes(out.begin(), out.begin() + 1000), TBytes(text.begin(), text.begin() + 1000));
    // Reading on toward the end runs into the missing bits again.
    EXPECT_THROW(stream.ReadBuffer(out.data(), 19000), EZKPackError);
}

TEST(DamagedBodies, ErrorsOfTheSourcePassThrough)
{
    TBytes text = GermanText(1000, 112);
    TFailingStream source(PackStream(text));
    TUnpackStream stream(&source); // the size field is the first read
    TBytes out(1000);
    EXPECT_THROW(stream.ReadBuffer(out.data(), 1000), EOSError);
    // Allows more reads: the same stream now recovers and returns the whole text.
    source.reads = -100;
    stream.ReadBuffer(out.data(), 1000);
    EXPECT_EQ(out, text);
}

TEST(DamagedBodies, FlippedBitsNeverCrash)
{
    // Corrupt bits decode to wrong bytes or are refused as damaged data, but
    // never read out of bounds and never give the original back unnoticed.
    TBytes text = GermanText(10000, 113);
    struct Method {
        const char* name;
        TBytes body;
        uint8_t bit;
        TDecoded (*decode)(const TBytes&);
    } methods[] = {
        {"ZKPK", PackStream(text), 0x10, &Decode<TUnpackStream>},
        {"LZH", TestLzhPack(text), 0x08, &Decode<TUnLzhStream>},
    };
    for (const Method& m : methods) {
        int refused = 0;
        // Starts after the size field and flips one bit in every 97th byte, one copy per damaged
        // byte.
        for (size_t i = 4; i < m.body.size(); i += 97) {
            TBytes bad = m.body;
            bad[i] ^= m.bit;
            TDecoded decoded = m.decode(bad);
            if (decoded.Error.empty()) {
                EXPECT_NE(decoded.Bytes, text) << m.name << ", byte " << i << " changed";
            } else {
                EXPECT_EQ(decoded.Error, PackDamagedMessage) << m.name << ", byte " << i;
                ++refused;
            }
        }
        // Some damage is refused as such: the message check is not vacuous.
        EXPECT_GT(refused, 0) << m.name;
    }
}

TEST(MaxUncompressedSize, BoundsTheDeclaredSize)
{
    EXPECT_EQ(tavZkPkMaxUncompressedSize(0), 0);
    EXPECT_EQ(tavZkPkMaxUncompressedSize(1), 8);
    EXPECT_EQ(tavZkPkMaxUncompressedSize(5), 4 * 66);
    EXPECT_EQ(tavLzhMaxUncompressedSize(5), 4 * 60);
    // The best case of the packer stays inside: one long run.
    TBytes zeros(2000000, 0);
    TBytes body = PackStream(zeros);
    EXPECT_LE(int64_t(zeros.size()), tavZkPkMaxUncompressedSize(int64_t(body.size()) - 4));
    EXPECT_EQ(UnpackStream(body), zeros);
    TBytes lzh = TestLzhPack(TBytes(300000, 0));
    EXPECT_LE(300000, tavLzhMaxUncompressedSize(int64_t(lzh.size()) - 4));
}
