#pragma once
// TPackStream: a write-only stream that packs everything written to it into a
// target stream as a ZKPK body (u32 little-endian uncompressed size, then the
// bit stream).

#include "pack/ZKPack.h"
#include "support/Stream.h"

#include <cstdint>

class TPackStream : public TStream {
public:
    // Writes a 4-byte size placeholder at the target's current position.
    explicit TPackStream(TStream* target);
    ~TPackStream() override; // finishes; errors there are lost, call Finish first
    TPackStream(const TPackStream&) = delete;
    TPackStream& operator=(const TPackStream&) = delete;

    // Raises EStreamError "Stream kann nicht gelesen werden".
    int64_t Read(void* buffer, int64_t count) override;
    // Packs; raises EZKPackError when the output was not written completely.
    int64_t Write(const void* buffer, int64_t count) override;
    // Only answers the position (the uncompressed count): from the beginning
    // to that count, or relative by 0. Every other seek raises EStreamError.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FCount; }

    // Codes the rest, writes the size field and leaves the target at the end
    // of the body. Only the first call does anything.
    void Finish();
    bool Finished() const { return FFinished; }
    // The packed body written so far: size field plus bit-stream bytes handed
    // to the target (complete after Finish).
    int64_t CompressedSize() const { return 4 + FPack.CompressedByteCount(); }

private:
    TStream* FTarget;
    int64_t FStart;
    int64_t FCount = 0;
    bool FFinished = false;
    TZKPack FPack;
};
