#pragma once
// The streams through which every data block (rich text, picture, embedded
// object) is read and written. A data block is one method byte and a body:
// "S"/"s" stored, "P" packed (ZKPK), "H" packed by earlier versions (LZH,
// read only).

#include "support/Stream.h"

#include <cstdint>
#include <memory>

class TTavObj;

// Reads the content of a data block. The node's (or the caller's) memory is
// read in place and must stay unchanged while the stream lives. Raises
// ETavError for an unknown method byte or damaged packed data.
class TObjectInputStream : public TStream {
public:
    TObjectInputStream(TTavObj* node, bool withMethod = true);
    TObjectInputStream(const void* data, int64_t size, bool withMethod = true);
    ~TObjectInputStream() override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override; // writes nothing
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    // The method byte, 0 without one.
    char Method() const { return FMethod; }

private:
    void Open(const void* data, int64_t size, bool withMethod);
    std::unique_ptr<TStream> FBody;   // over the bytes after the method byte
    std::unique_ptr<TStream> FDecode; // the unpacker, when there is one
    TStream* FRead = nullptr;         // what Read goes to
    char FMethod = 0;
};

// Collects the content of a data block and stores it in the node (one change
// through SetData) at Flush or destruction. Stored when the expected size is
// below 89 bytes, packed otherwise.
class TObjectOutputStream : public TStream {
public:
    TObjectOutputStream(TTavObj* node, int64_t expectedSize, bool withMethod = true);
    ~TObjectOutputStream() override; // flushes; errors there are lost, call Flush
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Positions include the method byte.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void Flush();

private:
    TTavObj* FNode;
    TMemoryStream FMemory;
    std::unique_ptr<class TPackStream> FPack;
    bool FMethodByte;
};

// A write filter that removes the 22-byte placeable header from a metafile
// written through it (into `header`, when given).
class TWmfInputStream : public TStream {
public:
    static constexpr int HeaderSize = 22;
    static constexpr uint32_t PlaceableKey = 0x9AC6CDD7u;
    TWmfInputStream(TStream* target, uint8_t* header);
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    bool HeaderRemoved() const { return FRemoved; }

private:
    TStream* FTarget;
    uint8_t* FHeader;
    int FCaptured = 0;
    bool FRemoved = false;
};
