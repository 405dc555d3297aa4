/*
 * Implements byte streams that share Read, Write, Seek, Size and SetSize. They include a
 * file-descriptor stream, three memory streams (growable, read-only over a given buffer, and
 * fixed-size over a shared block) and buffering wrappers around another stream. The wrappers keep
 * the absolute offset of their buffer in the wrapped stream and reposition that stream before each
 * transfer, so others may move it in between. Whole-buffer transfers that fall short raise
 * EStreamError, failed system calls raise EOSError, and a copy between two descriptors can be left
 * to the kernel.
 */
#include "support/Stream.h"

#include "support/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

int64_t Clamp(int64_t value, int64_t low, int64_t high)
{
    return std::max(low, std::min(value, high));
}

int64_t Target(int64_t offset, TSeekOrigin origin, int64_t position, int64_t size)
{
    switch (origin) {
    case TSeekOrigin::Beginning:
        return offset;
    case TSeekOrigin::Current:
        return position + offset;
    case TSeekOrigin::End:
        return size + offset;
    }
    return position;
}

} // namespace

// ---------------------------------------------------------------- TStream

int64_t TStream::Size()
{
    // Finds the size by seeking to the end and back, so it needs a Seek that returns the new
    // absolute position. THandleStream and TBufferedOutputStream answer without seeking.
    int64_t position = Seek(0, TSeekOrigin::Current);
    int64_t size = Seek(0, TSeekOrigin::End);
    Seek(position, TSeekOrigin::Beginning);
    return size;
}

void TStream::SetSize(int64_t)
{
    throw EStreamError("Stream-Schreibfehler");
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A zero or negative count does nothing, and any short transfer is an error, unlike Read,
    // which may return fewer bytes.
    if (count > 0 && Read(buffer, count) != count)
        throw EStreamError("Stream-Lesefehler");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EStreamError("Stream-Schreibfehler");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    constexpr int64_t chunk = 65536;
    // Copies from the source's current position in 64 KiB chunks through one heap buffer. For
    // example, 150000 bytes go as 65536, 65536 and 18928, and a source that runs short raises a
    // read error midway.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[chunk]);
    int64_t done = 0;
    while (done < count) {
        int64_t n = std::min(chunk, count - done);
        source.ReadBuffer(buffer.get(), n);
        WriteBuffer(buffer.get(), n);
        done += n;
    }
    return done;
}

int64_t ReadUpTo(TStream& stream, void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    // A short stream is not an error here: reading stops at the first call that returns nothing,
    // and the count so far is returned.
    while (done < count) {
        int64_t n = stream.Read(out + done, count - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

std::vector<uint8_t> ReadToEnd(TStream& stream)
{
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    for (;;) {
        int64_t n = stream.Read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        data.insert(data.end(), buffer, buffer + n);
    }
    return data;
}

void TStream::CopyRangeFrom(TStream& source, int64_t offset, int64_t count)
{
    source.Seek(offset, TSeekOrigin::Beginning);
    CopyFrom(source, count);
}

int GetStreamHandle(TStream* stream)
{
    // Unwraps one buffering layer only; anything that does not end in a THandleStream there yields
    // -1.
    if (auto* buffered = dynamic_cast<TBufferedInputStream*>(stream))
        stream = buffered->Source();
    else if (auto* out = dynamic_cast<TBufferedOutputStream*>(stream))
        stream = out->Target();
    auto* handle = dynamic_cast<THandleStream*>(stream);
    return handle ? handle->Handle() : -1;
}

// ---------------------------------------------------------------- handle streams

namespace {

// Repeats a read or write until `count` bytes are done, the file ends or an
// error other than an interrupted call occurs.
template <typename TOp> int64_t TransferAll(int64_t count, TOp op)
{
    int64_t done = 0;
    while (done < count) {
        // The callback gets the bytes already done and those still wanted, so it resumes after a
        // partial transfer. An interrupted call is retried, and a return of zero (end of file)
        // ends the loop with a short count.
        ssize_t n = op(done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseLastOSError(errno);
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

int64_t THandleStream::Read(void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    return TransferAll(count,
                       [&](int64_t done, size_t n) { return ::read(FHandle, out + done, n); });
}

int64_t THandleStream::Write(const void* buffer, int64_t count)
{
    auto* in = static_cast<const uint8_t*>(buffer);
    return TransferAll(count,
                       [&](int64_t done, size_t n) { return ::write(FHandle, in + done, n); });
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
                 : origin == TSeekOrigin::Current ? SEEK_CUR
                                                  : SEEK_END;
    off_t result = ::lseek(FHandle, off_t(offset), whence);
    if (result < 0)
        RaiseLastOSError(errno);
    return result;
}

int64_t THandleStream::Size()
{
    struct stat st {};
    if (::fstat(FHandle, &st) != 0)
        RaiseLastOSError(errno);
    return st.st_size;
}

void THandleStream::SetSize(int64_t size)
{
    if (::ftruncate(FHandle, off_t(size)) != 0)
        RaiseLastOSError(errno);
}

TClosingHandleStream::~TClosingHandleStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

// ---------------------------------------------------------------- memory streams

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // A position at or past the end reads nothing. For example, 10 bytes, position 7 and count 5
    // give 3.
    int64_t n = Clamp(int64_t(FData.size()) - FPosition, 0, std::max<int64_t>(count, 0));
    if (n > 0)
        std::memcpy(buffer, FData.data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (FPosition + count > int64_t(FData.size())) {
        // Reserving at least half again the capacity keeps repeated small writes from reallocating
        // each time. A position past the end leaves a gap that resize fills with zeros: writing 3
        // bytes at position 12 of 10 gives 15 bytes, with bytes 10 and 11 zero.
        if (FPosition + count > int64_t(FData.capacity()))
            FData.reserve(std::max<size_t>(size_t(FPosition + count), FData.capacity() * 3 / 2));
        FData.resize(size_t(FPosition + count));
    }
    std::memcpy(FData.data() + FPosition, buffer, size_t(count));
    FPosition += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // Only negative targets are clamped, so seeking past the end is allowed and the next Write
    // fills the gap.
    FPosition = std::max<int64_t>(0, Target(offset, origin, FPosition, int64_t(FData.size())));
    return FPosition;
}

void TMemoryStream::SetSize(int64_t size)
{
    FData.resize(size_t(std::max<int64_t>(size, 0)));
    FPosition = std::min<int64_t>(FPosition, size);
}

// A negative size counts as zero. With owns set, the buffer is freed with delete[] when the stream
// is destroyed, so it must come from new[].
TConstMemoryStream::TConstMemoryStream(const void* data, bool owns, int64_t size)
    : FData(static_cast<const uint8_t*>(data)), FOwns(owns), FSize(std::max<int64_t>(size, 0))
{
}

TConstMemoryStream::~TConstMemoryStream()
{
    if (FOwns)
        delete[] FData;
}

int64_t TConstMemoryStream::Read(void* buffer, int64_t count)
{
    int64_t n = Clamp(FSize - FPosition, 0, std::max<int64_t>(count, 0));
    if (n > 0)
        std::memcpy(buffer, FData + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TConstMemoryStream::Write(const void*, int64_t)
{
    throw EStreamError("Stream-Schreibfehler");
}

int64_t TConstMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    FPosition = Clamp(Target(offset, origin, FPosition, FSize), 0, FSize);
    return FPosition;
}

THGLOBALStream::THGLOBALStream(int64_t size, bool owns, std::shared_ptr<std::vector<uint8_t>> block)
    : FBlock(std::move(block)), FOwns(owns)
{
    // Without a block, a zero-filled one of `size` bytes is made and always owned. A given block
    // longer than a non-negative size is cut down in place, which every other holder of the shared
    // block sees; -1 keeps the block whole.
    if (!FBlock) {
        FBlock = std::make_shared<std::vector<uint8_t>>(size_t(std::max<int64_t>(size, 0)), 0);
        FOwns = true;
    } else if (size >= 0 && size < int64_t(FBlock->size())) {
        FBlock->resize(size_t(size));
    }
}

int64_t THGLOBALStream::Read(void* buffer, int64_t count)
{
    int64_t n = Clamp(Size() - FPosition, 0, std::max<int64_t>(count, 0));
    if (n > 0)
        std::memcpy(buffer, FBlock->data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t THGLOBALStream::Write(const void* buffer, int64_t count)
{
    // Writes are bounded by the block's size, as reads are, and the block never grows, so
    // WriteBuffer past the end raises a write error.
    int64_t n = Clamp(Size() - FPosition, 0, std::max<int64_t>(count, 0));
    if (n > 0)
        std::memcpy(FBlock->data() + FPosition, buffer, size_t(n));
    FPosition += n;
    return n;
}

int64_t THGLOBALStream::Seek(int64_t offset, TSeekOrigin origin)
{
    FPosition = Clamp(Target(offset, origin, FPosition, Size()), 0, Size());
    return FPosition;
}

std::shared_ptr<std::vector<uint8_t>> THGLOBALStream::Release()
{
    FPosition = 0;
    return std::exchange(FBlock, nullptr);
}

// ---------------------------------------------------------------- buffered input

TBufferedInputStream::TBufferedInputStream(TStream* source, int64_t size, bool owns)
    : FSource(source), FOwns(owns), FBuffer(new uint8_t[BufferSize])
{
    // A size of -1 takes the source's size. FSize is an end offset in the source, and reading
    // starts at the source's current position.
    FSize = size == -1 ? source->Size() : size;
    FBase = source->Position();
}

TBufferedInputStream::~TBufferedInputStream()
{
    if (FOwns)
        delete FSource;
}

int64_t TBufferedInputStream::Read(void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        if (FIndex >= FValid) {
            // Once the buffer is used up, its base moves past it and the next window is read: at
            // most BufferSize bytes, and never past FSize.
            FBase += FValid;
            FValid = 0;
            FIndex = 0;
            int64_t want = std::min<int64_t>(BufferSize, FSize - FBase);
            if (want <= 0)
                break;
            // The source is repositioned only when it is not already at the window's start, as
            // after a Seek here or a move by another user of the source.
            if (FSource->Position() != FBase)
                FSource->Seek(FBase, TSeekOrigin::Beginning);
            FValid = int(FSource->Read(FBuffer.get(), want));
            if (FValid <= 0) {
                FValid = 0;
                break;
            }
        }
        int n = int(std::min<int64_t>(FValid - FIndex, count - done));
        std::memcpy(out + done, FBuffer.get() + FIndex, size_t(n));
        FIndex += n;
        done += n;
    }
    return done;
}

int64_t TBufferedInputStream::Write(const void*, int64_t)
{
    throw EStreamError("Stream-Schreibfehler");
}

int64_t TBufferedInputStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t target = Clamp(Target(offset, origin, FBase + FIndex, FSize), 0, FSize);
    // A target inside the buffered window, its end included, only moves the index; a window at
    // 4096 holding 4096 bytes and a target of 6000 give index 1904. Any other target drops the
    // buffer, and the next Read refills from there.
    if (target >= FBase && target <= FBase + FValid) {
        FIndex = int(target - FBase);
    } else {
        FBase = target;
        FValid = 0;
        FIndex = 0;
    }
    return target;
}

void TBufferedInputStream::SetSize(int64_t size)
{
    // Only shrinking has an effect, and it never touches the source. The buffered bytes are cut to
    // the new end and the index is parked after them, so the next Read refills from FBase plus
    // FValid.
    if (size < FSize) {
        FSize = std::max<int64_t>(size, 0);
        if (FBase + FValid > FSize)
            FValid = int(std::max<int64_t>(FSize - FBase, 0));
        FIndex = FValid;
    }
}

// ---------------------------------------------------------------- buffered output

TBufferedOutputStream::TBufferedOutputStream(TStream* target, bool owns)
    : FTarget(target), FOwns(owns), FBuffer(new uint8_t[BufferSize])
{
    FBase = target->Position();
}

TBufferedOutputStream::~TBufferedOutputStream()
{
    // A destructor must not throw, so a failure of this last flush is lost; callers that need to
    // see it call Flush first.
    try {
        Flush();
    } catch (...) {
    }
    if (FOwns)
        delete FTarget;
}

int64_t TBufferedOutputStream::Read(void*, int64_t)
{
    throw EStreamError("Stream-Lesefehler");
}

void TBufferedOutputStream::Flush()
{
    if (FCount == 0)
        return;
    // The count is cleared before writing, so after a failed write the buffered bytes are dropped
    // and not written again by a later Flush.
    int count = FCount;
    FCount = 0;
    if (FTarget->Position() != FBase)
        FTarget->Seek(FBase, TSeekOrigin::Beginning);
    FTarget->WriteBuffer(FBuffer.get(), count);
    FBase += count;
}

int64_t TBufferedOutputStream::Write(const void* buffer, int64_t count)
{
    auto* in = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        int n = int(std::min<int64_t>(BufferSize - FCount, count - done));
        std::memcpy(FBuffer.get() + FCount, in + done, size_t(n));
        FCount += n;
        done += n;
        if (FCount == BufferSize)
            Flush();
    }
    return done;
}

int64_t TBufferedOutputStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // Asking for the position needs no flush: it is the buffer's offset plus the bytes still
    // buffered. Any other seek writes the buffer first and takes the target's new position as the
    // next base.
    if (offset == 0 && origin == TSeekOrigin::Current)
        return FBase + FCount;
    Flush();
    FBase = FTarget->Seek(offset, origin);
    return FBase;
}

void TBufferedOutputStream::CopyRangeFrom(TStream& source, int64_t offset, int64_t count)
{
    int in = GetStreamHandle(&source);
    int out = GetStreamHandle(FTarget);
    auto* handle = dynamic_cast<THandleStream*>(FTarget);
    // The kernel copy needs descriptors on both sides, a positive count and a handle target that
    // allows range copies; everything else takes the generic read-and-write path.
    if (in < 0 || out < 0 || count <= 0 || !handle || !handle->AllowsRangeCopy()) {
        TStream::CopyRangeFrom(source, offset, count);
        return;
    }
    Flush();
    if (FTarget->Position() != FBase)
        FTarget->Seek(FBase, TSeekOrigin::Beginning);
    // The source is read at `from`, which the kernel advances, so the source's file position is
    // not moved. The target writes at its file position, which was just set to FBase, and advances
    // it.
    loff_t from = offset;
    int64_t done = 0;
    while (done < count) {
        ssize_t n = copy_file_range(in, &from, out, nullptr, size_t(count - done), 0);
        // These errors mean the kernel cannot copy between these files. They lead to the generic
        // copy only while nothing has been copied; a zero return means the source ended before
        // count bytes.
        if (n < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) &&
            done == 0) {
            TStream::CopyRangeFrom(source, offset, count);
            return;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseLastOSError(errno);
        }
        if (n == 0)
            throw EStreamError("Stream-Lesefehler");
        done += n;
    }
    FBase += count;
}

int64_t TBufferedOutputStream::Size()
{
    // Buffered bytes may reach past the target's current end, so the size is the larger of the
    // two.
    return std::max(FTarget->Size(), FBase + FCount);
}

void TBufferedOutputStream::SetSize(int64_t size)
{
    // Pending bytes are written before the resize, so a later flush cannot undo a truncation.
    Flush();
    FTarget->SetSize(size);
    if (FBase > size)
        FBase = size;
}
