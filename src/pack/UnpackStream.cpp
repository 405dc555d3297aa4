/*
 * Runs a decoder over a packed body in the source. Restart reads the size field, checks it against
 * the most the body can decode to, and resets the decoder. InputProc feeds the decoder only bytes
 * inside the body, at its own read position. Transfer decodes or skips in chunks and marks the
 * stream broken on any failure. Read and Seek restart and skip forward from the body's start when
 * the decoder is broken or a seek goes backwards. The derived classes supply the decoder, the size
 * limit and the exception type.
 */
#include "pack/UnpackStream.h"

#include "pack/PackErrors.h"

#include <algorithm>
#include <climits>
#include <string>

// ---------------------------------------------------------------- TUnpackStreamBase

TUnpackStreamBase::TUnpackStreamBase(TStream* source, int64_t compressedSize, bool ownsSource,
                                     const char* methodName)
    : FSource(source), FOwnsSource(ownsSource), FMethodName(methodName), FStart(source->Position())
{
    // A negative compressedSize means the body runs to the end of the source; the max guards a
    // source already positioned past its end.
    FCompressedSize =
        compressedSize >= 0 ? compressedSize : std::max<int64_t>(source->Size() - FStart, 0);
}

TUnpackStreamBase::~TUnpackStreamBase()
{
    if (FOwnsSource)
        delete FSource;
}

void TUnpackStreamBase::Restart()
{
    // FBroken stays true until every check has passed, so after a raised error the next Read or
    // Seek restarts again.
    FBroken = true;
    FPosition = 0;
    FSize = 0;
    if (FCompressedSize < 4)
        RaiseError(PackDamagedMessage);
    FSource->Seek(FStart, TSeekOrigin::Beginning);
    uint8_t field[4];
    if (FSource->Read(field, 4) != 4)
        RaiseError(PackDamagedMessage);
    int64_t size = int64_t(field[0]) | int64_t(field[1]) << 8 | int64_t(field[2]) << 16 |
                   int64_t(field[3]) << 24;
    // Rejects impossible sizes before any decoding; e.g. a 14-byte body leaves 10 stream bytes, 80
    // bits, at most 8 × 66 = 528 bytes for ZKPK.
    if (size > MaxUncompressedSize(FCompressedSize - 4))
        RaiseError(PackDamagedMessage);
    FSourcePos = FStart + 4;
    DecoderReset();
    FSize = size;
    FBroken = false;
}

int TUnpackStreamBase::InputProc(void* buffer, int count)
{
    // Deliveries stop at the body's end, where 0 tells the decoder its input is over.
    int64_t n = std::min<int64_t>(count, FStart + FCompressedSize - FSourcePos);
    if (n <= 0)
        return 0;
    // The source's position is not relied on; it is put back to the body read position before each
    // read.
    if (FSource->Position() != FSourcePos)
        FSource->Seek(FSourcePos, TSeekOrigin::Beginning);
    int64_t got = FSource->Read(buffer, n);
    if (got <= 0)
        return 0;
    FSourcePos += got;
    return int(got);
}

void TUnpackStreamBase::Fail(const char* request)
{
    FBroken = true;
    // Input that ran out means damaged data; any other failure names method and request, e.g.
    // "LZH: Invalid skip request".
    if (DecoderDamaged())
        RaiseError(PackDamagedMessage);
    RaiseError((std::string(FMethodName) + ": Invalid " + request + " request").c_str());
}

// Decodes `count` bytes into `buffer` (null: skips them).
void TUnpackStreamBase::Transfer(uint8_t* buffer, int64_t count, const char* request)
{
    try {
        while (count > 0) {
            int n = int(std::min<int64_t>(count, INT_MAX / 2));
            int got = buffer ? DecoderRead(buffer, n) : DecoderSkip(n);
            if (got != n)
                Fail(request);
            if (buffer)
                buffer += n;
            count -= n;
            FPosition += n;
        }
    } catch (...) {
        FBroken = true;
        throw;
    }
}

int64_t TUnpackStreamBase::Read(void* buffer, int64_t count)
{
    // Clipped to the bytes left before the declared size, so a read at the end returns 0 without
    // touching the decoder.
    int64_t n = std::min(count, FSize - FPosition);
    if (n <= 0)
        return 0;
    if (FBroken) {
        // Bring a decoder that failed earlier back to the current position.
        int64_t target = FPosition;
        Restart();
        Transfer(nullptr, target, "skip");
    }
    Transfer(static_cast<uint8_t*>(buffer), n, "read");
    return n;
}

int64_t TUnpackStreamBase::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t target;
    switch (origin) {
    case TSeekOrigin::Beginning:
        target = offset;
        break;
    case TSeekOrigin::Current:
        target = FPosition + offset;
        break;
    case TSeekOrigin::End:
        target = FSize + offset;
        break;
    default:
        throw EStreamError("Ungültige Stream-Operation");
    }
    target = std::clamp<int64_t>(target, 0, FSize);
    // Forward seeks skip from the current position; after a Restart FPosition is 0, so the skip
    // covers the whole target.
    if (target == FPosition && !FBroken)
        return target;
    if (target < FPosition || FBroken)
        Restart();
    Transfer(nullptr, target - FPosition, "skip");
    return FPosition;
}

// ---------------------------------------------------------------- TUnpackStream

TUnpackStream::TUnpackStream(TStream* source, int64_t compressedSize, bool ownsSource)
    : TUnpackStreamBase(source, compressedSize, ownsSource, "ZKPK"),
      FDecoder([this](void* buffer, int count) { return InputProc(buffer, count); })
{
    Restart();
}

TUnpackStream::~TUnpackStream() = default;

int64_t TUnpackStream::Write(const void*, int64_t)
{
    throw EStreamError("Stream kann nicht geschrieben werden");
}

int64_t TUnpackStream::MaxUncompressedSize(int64_t bodyBytes) const
{
    return tavZkPkMaxUncompressedSize(bodyBytes);
}

void TUnpackStream::RaiseError(const char* message) const
{
    throw EZKPackError(message);
}

// ---------------------------------------------------------------- TUnLzhStream

TUnLzhStream::TUnLzhStream(TStream* source, int64_t compressedSize, bool ownsSource)
    : TUnpackStreamBase(source, compressedSize, ownsSource, "LZH"),
      FDecoder([this](void* buffer, int count) { return InputProc(buffer, count); })
{
    Restart();
}

TUnLzhStream::~TUnLzhStream() = default;

int64_t TUnLzhStream::Write(const void*, int64_t)
{
    throw EStreamError("Ungültige Stream-Operation");
}

int64_t TUnLzhStream::MaxUncompressedSize(int64_t bodyBytes) const
{
    return tavLzhMaxUncompressedSize(bodyBytes);
}

void TUnLzhStream::RaiseError(const char* message) const
{
    throw EZKLzhError(message);
}
