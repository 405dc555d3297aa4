/*
 * Packs the bytes written to it into the target as a ZKPK body. The constructor reserves a 4-byte
 * size field at the target's current position. Write feeds the bytes to the TZKPack encoder, whose
 * output event writes straight to the target. Finish flushes the encoder and fills in the size
 * field, little-endian.
 */
#include "pack/PackStream.h"

#include "pack/PackErrors.h"

#include <algorithm>
#include <climits>

TPackStream::TPackStream(TStream* target)
    : FTarget(target), FStart(target->Position()),
      FPack([this](const void* buffer, int count) { return int(FTarget->Write(buffer, count)); })
{
    // The size is known only after the last write, so zeros go here now and Finish overwrites
    // them.
    const uint8_t placeholder[4] = {0, 0, 0, 0};
    FTarget->WriteBuffer(placeholder, 4);
}

TPackStream::~TPackStream()
{
    try {
        Finish();
    } catch (...) {
    }
}

int64_t TPackStream::Read(void*, int64_t)
{
    throw EStreamError("Stream kann nicht gelesen werden");
}

int64_t TPackStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (FFinished)
        throw EZKPackError("ZKPK: Invalid write request");
    // Checked before any byte is packed, so a refused write changes nothing; e.g. FCount
    // 4294967290 plus 6 is refused.
    if (FCount + count > int64_t(UINT32_MAX))
        throw EZKPackError(PackTooLargeMessage);
    auto* data = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // Chunks keep each count within the engine's int parameter.
        int n = int(std::min<int64_t>(count - done, INT_MAX / 2));
        if (FPack.Write(data + done, n) != n)
            throw EZKPackError("ZKPK: Invalid write request");
        done += n;
        FCount += n;
    }
    return count;
}

int64_t TPackStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if ((origin == TSeekOrigin::Beginning && offset == FCount) ||
        (origin == TSeekOrigin::Current && offset == 0))
        return FCount;
    throw EStreamError("Stream kann nicht gelesen werden");
}

void TPackStream::Finish()
{
    if (FFinished)
        return;
    // Set before flushing, so a flush that throws is not repeated by a second call or the
    // destructor.
    FFinished = true;
    if (FPack.Flush() != 0)
        throw EZKPackError("ZKPK: Invalid write request");
    int64_t end = FTarget->Position();
    const auto size = uint32_t(FCount);
    const uint8_t field[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16),
                              uint8_t(size >> 24)};
    FTarget->Seek(FStart, TSeekOrigin::Beginning);
    FTarget->WriteBuffer(field, 4);
    FTarget->Seek(end, TSeekOrigin::Beginning);
}
