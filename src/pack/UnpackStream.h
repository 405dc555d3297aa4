#pragma once
// Read-only unpacking streams over a packed body (u32 little-endian
// uncompressed size, then the bit stream): TUnpackStream for ZKPK (method "P")
// and TUnLzhStream for LZH (method "H").
//
// The body starts at the source's position at construction and extends over
// `compressedSize` bytes (size field included), by default to the end of the
// source; pass the source limited to the data block. Nothing beyond the body
// is read. A declared size that the body cannot hold, and a bit stream that
// ends before the declared size is decoded, raise the method's error with
// PackDamagedMessage; nothing is allocated according to the declared size.
//
// Reading past the declared size returns fewer bytes. Seeking backwards
// restarts the decoder from the beginning of the body and skips forward.

#include "pack/ZKPack.h"
#include "support/Stream.h"

#include <cstdint>

class TUnpackStreamBase : public TStream {
public:
    ~TUnpackStreamBase() override;
    TUnpackStreamBase(const TUnpackStreamBase&) = delete;
    TUnpackStreamBase& operator=(const TUnpackStreamBase&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    // Any origin; the target is clamped to 0 .. Size().
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // The declared uncompressed size.
    int64_t Size() override { return FSize; }

    // The packed body: 4-byte size field plus bit stream.
    int64_t CompressedSize() const { return FCompressedSize; }
    // Bytes of the body consumed so far (size field included).
    virtual int64_t CompressedPosition() const = 0;

protected:
    TUnpackStreamBase(TStream* source, int64_t compressedSize, bool ownsSource,
                      const char* methodName);
    // Reads the size field and resets the decoder; derived constructors call it.
    void Restart();
    int InputProc(void* buffer, int count);

    virtual void DecoderReset() = 0;
    virtual int DecoderRead(void* buffer, int count) = 0; // count or -1
    virtual int DecoderSkip(int count) = 0;
    virtual bool DecoderDamaged() const = 0;
    virtual int64_t MaxUncompressedSize(int64_t bodyBytes) const = 0;
    [[noreturn]] virtual void RaiseError(const char* message) const = 0;

private:
    void Fail(const char* request);
    void Transfer(uint8_t* buffer, int64_t count, const char* request);

    TStream* FSource;
    bool FOwnsSource;
    const char* FMethodName;
    int64_t FStart;
    int64_t FCompressedSize;
    int64_t FSourcePos = 0;
    int64_t FSize = 0;
    int64_t FPosition = 0;
    bool FBroken = false; // a failed transfer left the decoder out of step
};

class TUnpackStream : public TUnpackStreamBase {
public:
    // Raises EZKPackError (PackDamagedMessage) when the size field is missing
    // or larger than the body can hold.
    explicit TUnpackStream(TStream* source, int64_t compressedSize = -1, bool ownsSource = false);
    ~TUnpackStream() override;
    // Raises EStreamError "Stream kann nicht geschrieben werden".
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t CompressedPosition() const override { return 4 + FDecoder.CompressedByteCount(); }

protected:
    void DecoderReset() override { FDecoder.Reset(); }
    int DecoderRead(void* buffer, int count) override { return FDecoder.Read(buffer, count); }
    int DecoderSkip(int count) override { return FDecoder.Skip(count); }
    bool DecoderDamaged() const override { return FDecoder.IsDamaged(); }
    int64_t MaxUncompressedSize(int64_t bodyBytes) const override;
    [[noreturn]] void RaiseError(const char* message) const override;

private:
    TZKUnpack FDecoder;
};

class TUnLzhStream : public TUnpackStreamBase {
public:
    explicit TUnLzhStream(TStream* source, int64_t compressedSize = -1, bool ownsSource = false);
    ~TUnLzhStream() override;
    // Raises EStreamError "Ungültige Stream-Operation".
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t CompressedPosition() const override { return 4 + FDecoder.CompressedByteCount(); }

protected:
    void DecoderReset() override { FDecoder.Reset(); }
    int DecoderRead(void* buffer, int count) override { return FDecoder.Read(buffer, count); }
    int DecoderSkip(int count) override { return FDecoder.Skip(count); }
    bool DecoderDamaged() const override { return FDecoder.IsDamaged(); }
    int64_t MaxUncompressedSize(int64_t bodyBytes) const override;
    [[noreturn]] void RaiseError(const char* message) const override;

private:
    TZKUnLzh FDecoder;
};
