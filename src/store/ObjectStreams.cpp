/*
 * Reads and writes the byte content of data blocks. TObjectInputStream reads a buffer in place and
 * takes off its method byte. It then routes Read, Seek and Size through FRead, which points at
 * either the raw body or an unpacker. TObjectOutputStream collects written bytes in memory,
 * through a packer for method 'P', and hands them to the node once at Flush. TWmfInputStream
 * passes writes through but holds back the first 22 bytes. It drops them when they start with
 * PlaceableKey and shifts the positions it reports.
 */
#include "store/ObjectStreams.h"

#include "pack/PackStream.h"
#include "pack/UnpackStream.h"
#include "store/TavObj.h"
#include "support/Errors.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------- input

TObjectInputStream::TObjectInputStream(TTavObj* node, bool withMethod)
{
    // List nodes carry no data; like a missing node, they read as an empty stream.
    if (!node || node->IsList()) {
        Open(nullptr, 0, withMethod);
        return;
    }
    Open(node->GetData(), node->GetSize(), withMethod);
}

TObjectInputStream::TObjectInputStream(const void* data, int64_t size, bool withMethod)
{
    Open(data, size, withMethod);
}

TObjectInputStream::~TObjectInputStream() = default;

void TObjectInputStream::Open(const void* data, int64_t size, bool withMethod)
{
    // Without data or without a method byte, the whole buffer is the body and is read as stored; a
    // null pointer gives size 0.
    if (!data || size <= 0 || !withMethod) {
        FBody = std::make_unique<TConstMemoryStream>(data, false, data ? size : 0);
        FRead = FBody.get();
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The first byte selects the decoder, and the body stream covers the remaining size - 1 bytes.
    FMethod = char(bytes[0]);
    FBody = std::make_unique<TConstMemoryStream>(bytes + 1, false, size - 1);
    switch (FMethod) {
    case 'S':
    case 's':
        FRead = FBody.get();
        return;
    case 'P': {
        auto unpack = std::make_unique<TUnpackStream>(FBody.get(), size - 1);
        // Unpacked content over 4096 bytes is read through a buffered stream that is handed the
        // released unpacker; smaller content is read from the unpacker directly.
        if (unpack->Size() > 4096) {
            int64_t unpacked = unpack->Size();
            FDecode = std::make_unique<TBufferedInputStream>(unpack.release(), unpacked, true);
        } else {
            FDecode = std::move(unpack);
        }
        FRead = FDecode.get();
        return;
    }
    case 'H':
        FDecode = std::make_unique<TUnLzhStream>(FBody.get(), size - 1);
        FRead = FDecode.get();
        return;
    default:
        // File content, not a program error: refuse it like damaged data.
        throw ETavError("Die Daten sind in einem unbekannten Format gespeichert.");
    }
}

int64_t TObjectInputStream::Read(void* buffer, int64_t count)
{
    // All reads go to FRead, so Seek and Size refer to the decoded content, not to the stored
    // bytes.
    return FRead->Read(buffer, count);
}

int64_t TObjectInputStream::Write(const void*, int64_t)
{
    return 0;
}

int64_t TObjectInputStream::Seek(int64_t offset, TSeekOrigin origin)
{
    return FRead->Seek(offset, origin);
}

int64_t TObjectInputStream::Size()
{
    return FRead->Size();
}

// ---------------------------------------------------------------- output

TObjectOutputStream::TObjectOutputStream(TTavObj* node, int64_t expectedSize, bool withMethod)
    : FNode(node), FMethodByte(withMethod)
{
    if (!withMethod)
        return;
    // For example, an expected size of 88 gives 'S' and 89 gives 'P'. The method byte is the first
    // byte of FMemory, and the packer writes after it.
    char method = expectedSize < 89 ? 'S' : 'P';
    FMemory.WriteBuffer(&method, 1);
    if (method == 'P')
        FPack = std::make_unique<TPackStream>(&FMemory);
}

TObjectOutputStream::~TObjectOutputStream()
{
    try {
        // Flush clears FNode first, so after an explicit Flush this call does nothing.
        Flush();
    } catch (...) {
    }
}

int64_t TObjectOutputStream::Read(void*, int64_t)
{
    throw EStreamError("Stream kann nicht gelesen werden");
}

int64_t TObjectOutputStream::Write(const void* buffer, int64_t count)
{
    // After Flush has cleared FNode, writes are dropped and report 0 bytes.
    if (!FNode)
        return 0;
    if (FPack)
        return FPack->Write(buffer, count);
    return FMemory.Write(buffer, count);
}

int64_t TObjectOutputStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (FPack) {
        // The packer counts only its own bytes, so positions are shifted by the method byte. For
        // example, seeking to 1 from the beginning asks the packer for 0 and returns 1.
        int64_t base = FMethodByte ? 1 : 0;
        if (origin == TSeekOrigin::Beginning)
            offset -= base;
        return FPack->Seek(offset, origin) + base;
    }
    return FMemory.Seek(offset, origin);
}

void TObjectOutputStream::Flush()
{
    if (!FNode)
        return;
    TTavObj* node = FNode;
    // FNode is cleared before anything can throw, so a failing Flush is not repeated by the
    // destructor and later writes are dropped.
    FNode = nullptr;
    // Finish completes the packed body in FMemory before its size is checked.
    if (FPack)
        FPack->Finish();
    FPack.reset();
    // SetData takes an int32_t size, so content near 2 GB is refused rather than cut short.
    if (FMemory.Size() > INT32_MAX - 16)
        throw ETavError("Die Daten sind zu umfangreich (mehr als 2 GB).");
    node->SetData(FMemory.Memory(), int32_t(FMemory.Size()));
    FMemory.SetSize(0);
}

// ---------------------------------------------------------------- metafile filter

TWmfInputStream::TWmfInputStream(TStream* target, uint8_t* header)
    : FTarget(target), FHeader(header)
{
    // The header buffer starts zeroed and stays zero when no placeable header is found.
    if (FHeader)
        std::memset(FHeader, 0, HeaderSize);
}

int64_t TWmfInputStream::Read(void* buffer, int64_t count)
{
    return FTarget->Read(buffer, count);
}

int64_t TWmfInputStream::Write(const void* buffer, int64_t count)
{
    const auto* in = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    // The first HeaderSize bytes are held back, even across several Write calls, until the key can
    // be checked.
    if (FHeader && FCaptured < HeaderSize && count > 0) {
        int n = int(std::min<int64_t>(HeaderSize - FCaptured, count));
        std::memcpy(FHeader + FCaptured, in, size_t(n));
        FCaptured += n;
        done = n;
        if (FCaptured == HeaderSize) {
            // The key is read little-endian from the first four bytes.
            uint32_t key = uint32_t(FHeader[0]) | uint32_t(FHeader[1]) << 8 |
                           uint32_t(FHeader[2]) << 16 | uint32_t(FHeader[3]) << 24;
            if (key != PlaceableKey) {
                // No placeable header: the held bytes are written through after all, and the
                // caller's header buffer is zeroed again.
                FTarget->WriteBuffer(FHeader, HeaderSize);
                std::memset(FHeader, 0, HeaderSize);
            } else {
                FRemoved = true;
            }
        }
    }
    if (done < count)
        FTarget->WriteBuffer(in + done, count - done);
    return count;
}

int64_t TWmfInputStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // Positions are reported as if the header were still present: once removed, target positions
    // plus 22.
    int64_t extra = FRemoved ? HeaderSize : 0;
    if (origin == TSeekOrigin::Beginning) {
        // A seek into the removed header lands at the start of the remaining body.
        if (FRemoved && offset < HeaderSize)
            return FTarget->Seek(0, origin) + extra;
        return FTarget->Seek(offset - extra, origin) + extra;
    }
    // While the header is still being collected, none of it is in the target yet, so the bytes
    // held so far are added.
    if (FHeader && !FRemoved && FCaptured < HeaderSize)
        return FTarget->Seek(offset, origin) + FCaptured;
    return FTarget->Seek(offset, origin) + extra;
}

int64_t TWmfInputStream::Size()
{
    return FTarget->Size() + (FRemoved ? HeaderSize : 0);
}
