#pragma once
// Streams of the support library: a small stream base with 64-bit positions,
// file-handle streams, memory streams and the buffered reader and writer that
// the document store uses for lazy loading and saving.

#include <cstdint>
#include <memory>
#include <vector>

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    // Return the number of bytes transferred (0 at the end or when refused).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t size);

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }
    // Transfer exactly `count` bytes or raise EStreamError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copy `count` bytes from the current position of `source`.
    int64_t CopyFrom(TStream& source, int64_t count);
    // Copy `count` bytes from `source` at `offset`; streams over files let
    // the kernel copy the range.
    virtual void CopyRangeFrom(TStream& source, int64_t offset, int64_t count);
};

// Reads up to `count` bytes; fewer only at the end of the stream.
int64_t ReadUpTo(TStream& stream, void* buffer, int64_t count);
// Everything from the current position to the end of the stream.
std::vector<uint8_t> ReadToEnd(TStream& stream);

// The file descriptor under a stream (also through one buffered reader or
// writer), or -1.
int GetStreamHandle(TStream* stream);

// A stream over a POSIX file descriptor; the descriptor is not closed.
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle) : FHandle(handle) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t size) override;
    int Handle() const { return FHandle; }
    // Whether the kernel may copy ranges into this file past Write.
    virtual bool AllowsRangeCopy() const { return true; }

protected:
    int FHandle;
};

// The handle stream that closes its descriptor when destroyed.
class TClosingHandleStream : public THandleStream {
public:
    explicit TClosingHandleStream(int handle) : THandleStream(handle) {}
    ~TClosingHandleStream() override;
    TClosingHandleStream(const TClosingHandleStream&) = delete;
    TClosingHandleStream& operator=(const TClosingHandleStream&) = delete;
};

// A growable memory stream.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> data) : FData(std::move(data)) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return int64_t(FData.size()); }
    void SetSize(int64_t size) override;

    const std::vector<uint8_t>& Data() const { return FData; }
    std::vector<uint8_t>& Data() { return FData; }
    uint8_t* Memory() { return FData.data(); }

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// A read-only stream over memory that it owns or only borrows.
class TConstMemoryStream : public TStream {
public:
    TConstMemoryStream(const void* data, bool owns, int64_t size);
    ~TConstMemoryStream() override;
    TConstMemoryStream(const TConstMemoryStream&) = delete;
    TConstMemoryStream& operator=(const TConstMemoryStream&) = delete;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }
    const uint8_t* Memory() const { return FData; }

private:
    const uint8_t* FData;
    bool FOwns;
    int64_t FSize;
    int64_t FPosition = 0;
};

// A fixed-size memory block (the exchange form of clipboard data): reads and
// writes are clipped to the size, which never grows.
class THGLOBALStream : public TStream {
public:
    // size < 0 with a block takes the block's size; without a block a zeroed
    // block of `size` bytes is allocated and owned.
    THGLOBALStream(int64_t size, bool owns = true,
                   std::shared_ptr<std::vector<uint8_t>> block = {});
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FBlock ? int64_t(FBlock->size()) : 0; }
    // Hands the block to the caller; the stream no longer accesses it.
    std::shared_ptr<std::vector<uint8_t>> Release();

private:
    std::shared_ptr<std::vector<uint8_t>> FBlock;
    bool FOwns;
    int64_t FPosition = 0;
};

// Reads a source through a 16384-byte buffer. Several readers may share one
// source: each seeks the source before it reads.
class TBufferedInputStream : public TStream {
public:
    static constexpr int BufferSize = 16384;
    // size -1 takes the source's size now; any other value is the logical size.
    TBufferedInputStream(TStream* source, int64_t size, bool owns);
    ~TBufferedInputStream() override;
    TBufferedInputStream(const TBufferedInputStream&) = delete;
    TBufferedInputStream& operator=(const TBufferedInputStream&) = delete;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override; // raises "Stream-Schreibfehler"
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }
    void SetSize(int64_t size) override; // only shrinks
    TStream* Source() const { return FSource; }

private:
    TStream* FSource;
    bool FOwns;
    int64_t FSize;
    int64_t FBase = 0;
    int FValid = 0;
    int FIndex = 0;
    std::unique_ptr<uint8_t[]> FBuffer;
};

// Writes a target through a 16384-byte buffer; flushes at destruction.
class TBufferedOutputStream : public TStream {
public:
    static constexpr int BufferSize = 16384;
    TBufferedOutputStream(TStream* target, bool owns);
    ~TBufferedOutputStream() override; // flushes; errors there are lost, call Flush first
    TBufferedOutputStream(const TBufferedOutputStream&) = delete;
    TBufferedOutputStream& operator=(const TBufferedOutputStream&) = delete;
    int64_t Read(void* buffer, int64_t count) override; // raises "Stream-Lesefehler"
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t size) override;
    void Flush();
    void CopyRangeFrom(TStream& source, int64_t offset, int64_t count) override;
    TStream* Target() const { return FTarget; }

private:
    TStream* FTarget;
    bool FOwns;
    int64_t FBase = 0;
    int FCount = 0;
    std::unique_ptr<uint8_t[]> FBuffer;
};
