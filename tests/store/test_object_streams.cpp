/*
 * Tests the data-block streams and the metafile filter. WriteDataBlock stores a content either as
 * is ('S') or packed ('P'), choosing from the content size and the expected size it is given.
 * ReadDataBlock and TObjectInputStream read that block back, the stream also seeking in both
 * directions. TObjectOutputStream holds its writes until Flush or destruction, and TWmfInputStream
 * passes bytes on to a target stream after taking a leading header out of them. Text gives
 * repeatable content and BlockOf the raw block with its method byte.
 */
#include "StoreTestUtil.h"

#include "pack/PackStream.h"
#include "store/DataBlock.h"
#include "store/ObjectStreams.h"
#include "store/TavObj.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds exactly size bytes from six words picked by an mt19937 with the fixed seed 7, so equal
// sizes always give equal content; size 0 gives an empty string.
std::string Text(size_t size)
{
    std::string s;
    std::mt19937 random(7);
    const char* words[] = {"Frage ", "Antwort ", "{\\rtf1 ", "\\par ", "Prüfung ", "\xe4"};
    // The last word added may run past size; the resize below cuts the string back to size.
    while (s.size() < size)
        s += words[random() % 6];
    s.resize(size);
    return s;
}

// Copies the node's whole data, so index 0 is the method byte and the content follows it.
std::string BlockOf(TTavObj* node)
{
    return std::string(reinterpret_cast<const char*>(node->GetData()), size_t(node->GetSize()));
}

} // namespace

// The writer stores small contents and packs the rest; every block reads back.
TEST(ObjectStreams, MethodChoiceAndRoundTrip)
{
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* root = file->Root;
    // size is the content length, expected the size passed to WriteDataBlock, and method the first
    // block byte it must produce.
    struct Case {
        size_t size;
        int expected;
        char method;
    } cases[] = {
        {0, 0, 'S'},    {10, 10, 'S'},     {88, 88, 'S'},      {89, 89, 'P'},
        {10, 200, 'P'}, {5000, 5000, 'P'}, {100000, 200, 'P'}, {200, 50, 'S'},
    };
    // The cases show that both values matter: 88 bytes are stored and 89 packed when expected
    // equals size, 10 bytes with an expected 200 are packed, and 200 bytes with an expected 50 are
    // stored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Each case gets a fresh child that is deleted at the end, so no case reads the data of
        // another.
        TTavObj* node = AddChild(root, MakeKey("frag"));
        std::string content = Text(c.size);
        WriteDataBlock(node, content, c.expected);
        EXPECT_EQ(BlockOf(node)[0], c.method);
        EXPECT_EQ(ReadDataBlock(node), content);
        // Reading through the stream, with seeks back and forth.
        TObjectInputStream in(node);
        // Size is the length of the content, not of the block with its method byte.
        EXPECT_EQ(in.Method(), c.method);
        EXPECT_EQ(in.Size(), int64_t(c.size));
        // Only contents above 20 bytes have room for both 10-byte windows read below.
        if (c.size > 20) {
            std::string part(10, '\0');
            // For size 89 this reads bytes 79 to 88; the later seek to 5 then checks that the
            // stream can also move backwards.
            in.Seek(int64_t(c.size) - 10, TSeekOrigin::Beginning);
            in.ReadBuffer(part.data(), 10);
            EXPECT_EQ(part, content.substr(c.size - 10));
            in.Seek(5, TSeekOrigin::Beginning);
            in.ReadBuffer(part.data(), 10);
            EXPECT_EQ(part, content.substr(5, 10));
            // Past the end gives fewer bytes, never an error.
            in.Seek(-3, TSeekOrigin::End);
            // A seek of -3 from End leaves 3 bytes, so a read of 10 returns 3.
            EXPECT_EQ(in.Read(part.data(), 10), 3);
        }
        node->Delete();
    }
}

TEST(ObjectStreams, StoredMethodsAndRawData)
{
    // With withMethod the first byte selects the method; without it the whole block, method letter
    // included, is content.
    struct Case {
        std::string block;
        bool withMethod;
        std::string content;
    } cases[] = {
        {"Sabc", true, "abc"},   {"sabc", true, "abc"}, {"", true, ""},
        {"Sabc", false, "Sabc"}, {"S", true, ""},
    };
    // The cases show that a lowercase 's' also reads as stored, and that an empty block or a block
    // of just the method byte gives empty content.
    for (const auto& c : cases) {
        TObjectInputStream in(c.block.data(), int64_t(c.block.size()), c.withMethod);
        std::string got(size_t(in.Size()), '\0');
        in.ReadBuffer(got.data(), int64_t(got.size()));
        EXPECT_EQ(got, c.content) << c.block;
        // An input stream does not take writes; Write reports 0 bytes instead of throwing.
        EXPECT_EQ(in.Write("x", 1), 0);
    }
    // The cast selects the node constructor; a null node gives an empty stream.
    TObjectInputStream none(static_cast<TTavObj*>(nullptr));
    EXPECT_EQ(none.Size(), 0);
}

TEST(ObjectStreams, UnknownAndDamagedBlocksAreRefused)
{
    const std::string unknown = "Xabc";
    try {
        // Without the third argument the first byte is taken as the method, so 'X' must throw
        // ETavError with the German message.
        TObjectInputStream in(unknown.data(), int64_t(unknown.size()));
        FAIL() << "unknown method accepted";
    } catch (const ETavError& e) {
        EXPECT_STREQ(e.what(), "Die Daten sind in einem unbekannten Format gespeichert.");
    }
    // A packed block whose declared size the body cannot hold: refused before
    // anything of that size is allocated.
    const std::string huge = std::string("P") + "\xff\xff\xff\x7f" + "\x01\x02\x03";
    // The three-byte body cannot hold the size declared after 'P', so the constructor itself must
    // throw.
    EXPECT_THROW(TObjectInputStream(huge.data(), int64_t(huge.size())), ETavError);
    // A truncated body: the declared size is plausible but the bits run out.
    TMemoryStream packed;
    {
        // The scope ends pack before packed is read, so the packed bytes are complete before half
        // of them is taken.
        TPackStream pack(&packed);
        std::string text = Text(3000);
        pack.WriteBuffer(text.data(), int64_t(text.size()));
    }
    std::string block = "P" + std::string(reinterpret_cast<const char*>(packed.Memory()),
                                          size_t(packed.Size() / 2));
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* node = AddChild(file->Root, MakeKey("frag"));
    // SetData stores the raw block without WriteDataBlock, so the cut body reaches ReadDataBlock
    // as it is.
    node->SetData(block.data(), int32_t(block.size()));
    EXPECT_THROW(ReadDataBlock(node), ETavError);
}

// Flushing stores the content once, as one undoable change; a second flush
// does nothing, and positions include the method byte.
TEST(ObjectStreams, OutputStreamFlush)
{
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* node = AddChild(file->Root, MakeKey("frag"));
    std::string content = Text(1000);
    {
        TObjectOutputStream out(node, 200);
        out.WriteBuffer(content.data(), 400);
        // The method byte takes position 0, so 400 content bytes leave the position at 401.
        EXPECT_EQ(out.Seek(0, TSeekOrigin::Current), 401);
        out.WriteBuffer(content.data() + 400, 600);
        // Writes stay in the stream; the node is still empty.
        EXPECT_EQ(node->GetSize(), 0); // nothing before the flush
        out.Flush();
        std::string stored = BlockOf(node);
        // A second Flush must leave the block exactly as the first one stored it.
        out.Flush();
        EXPECT_EQ(BlockOf(node), stored);
    }
    EXPECT_EQ(ReadDataBlock(node), content);
    {
        // Ending this scope stores the four bytes through the destructor, giving the block 'S'
        // plus the text.
        TObjectOutputStream out(node, 10);
        out.WriteBuffer("kurz", 4);
        EXPECT_EQ(out.Seek(0, TSeekOrigin::Current), 5);
    } // destruction flushes
    EXPECT_EQ(BlockOf(node), "Skurz");
}

// The metafile filter keeps the placeable header out of the target.
TEST(ObjectStreams, WmfFilterRemovesPlaceableHeader)
{
    // A 22-byte header: the four-byte key the filter looks for, then 18 filler bytes.
    std::string header = "\xd7\xcd\xc6\x9a" + std::string(18, '\x01');
    std::string body = "\x01\x00\x09\x00\x00\x03" + std::string(30, '\x02');
    // Chunks of 1, 5 and 100 bytes check the header both when it is split over many writes and
    // when it arrives in one.
    for (size_t chunk : {size_t(1), size_t(5), size_t(100)}) {
        SCOPED_TRACE(chunk);
        TMemoryStream target;
        // captured receives the removed header; the checks below assume HeaderSize is 22.
        uint8_t captured[TWmfInputStream::HeaderSize];
        TWmfInputStream filter(&target, captured);
        std::string all = header + body;
        for (size_t i = 0; i < all.size(); i += chunk)
            filter.WriteBuffer(all.data() + i, int64_t(std::min(chunk, all.size() - i)));
        EXPECT_TRUE(filter.HeaderRemoved());
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(target.Memory()), size_t(target.Size())),
            body);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(captured), 22), header);
        // Size counts the header too, so it equals all bytes written, not the size of the target.
        EXPECT_EQ(filter.Size(), int64_t(all.size()));
        // A seek to 10 lands inside the removed header; it returns 22, the header length, and puts
        // the target at its start.
        EXPECT_EQ(filter.Seek(10, TSeekOrigin::Beginning), 22);
        EXPECT_EQ(target.Seek(0, TSeekOrigin::Current), 0);
    }
    // Without the key everything reaches the target and the buffer is cleared.
    TMemoryStream target;
    uint8_t captured[TWmfInputStream::HeaderSize];
    TWmfInputStream filter(&target, captured);
    filter.WriteBuffer(body.data(), int64_t(body.size()));
    EXPECT_FALSE(filter.HeaderRemoved());
    EXPECT_EQ(target.Size(), int64_t(body.size()));
    // Without a header all 22 bytes of captured are zero.
    EXPECT_EQ(std::count(captured, captured + 22, 0), 22);
}
