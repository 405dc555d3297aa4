#pragma once
// Object wrappers of the coding engines (PackEngine.h). Each owns one engine
// instance and forwards the engine's callback to an event. An exception thrown
// by the event does not cross the engine: it is kept, the engine sees a failed
// transfer, and the exception is raised again when the engine call returns.

#include "pack/PackEngine.h"

#include <exception>
#include <functional>

class TZKPack {
public:
    // Accepts `count` bytes of the bit stream; returns the number accepted.
    using TWriteEvent = std::function<int(const void* buffer, int count)>;
    explicit TZKPack(TWriteEvent onWrite);
    ~TZKPack(); // flushes; errors there are lost
    TZKPack(const TZKPack&) = delete;
    TZKPack& operator=(const TZKPack&) = delete;

    int Write(const void* data, int count); // count or -1
    int Flush();                            // 0 or -1
    void Reset();
    int64_t UncompressedByteCount() const { return tavEnZkPkUncompressedByteCount(FEngine); }
    int64_t CompressedByteCount() const { return tavEnZkPkCompressedByteCount(FEngine); }

private:
    static int ZKPackWrite(void* user, const void* buffer, int count);

    TavEnZkPk* FEngine;
    TWriteEvent FOnWrite;
    std::exception_ptr FPending;
};

class TZKUnpack {
public:
    // Delivers up to `count` bytes of the bit stream; 0 at its end.
    using TReadEvent = std::function<int(void* buffer, int count)>;
    explicit TZKUnpack(TReadEvent onRead);
    ~TZKUnpack();
    TZKUnpack(const TZKUnpack&) = delete;
    TZKUnpack& operator=(const TZKUnpack&) = delete;

    int Read(void* buffer, int count); // count or -1
    int Skip(int count);               // count or -1
    void Reset();
    bool IsDamaged() const { return tavDeZkPkIsDamaged(FEngine); }
    int64_t UncompressedByteCount() const { return tavDeZkPkUncompressedByteCount(FEngine); }
    int64_t CompressedByteCount() const { return tavDeZkPkCompressedByteCount(FEngine); }

private:
    static int ZKUnpackRead(void* user, void* buffer, int count);

    TavDeZkPk* FEngine;
    TReadEvent FOnRead;
    std::exception_ptr FPending;
};

class TZKUnLzh {
public:
    using TReadEvent = std::function<int(void* buffer, int count)>;
    explicit TZKUnLzh(TReadEvent onRead);
    ~TZKUnLzh();
    TZKUnLzh(const TZKUnLzh&) = delete;
    TZKUnLzh& operator=(const TZKUnLzh&) = delete;

    int Read(void* buffer, int count);
    int Skip(int count);
    void Reset();
    bool IsDamaged() const { return tavDeLzhIsDamaged(FEngine); }
    int64_t UncompressedByteCount() const { return tavDeLzhUncompressedByteCount(FEngine); }
    int64_t CompressedByteCount() const { return tavDeLzhCompressedByteCount(FEngine); }

private:
    static int UnLzhRead(void* user, void* buffer, int count);

    TavDeLzh* FEngine;
    TReadEvent FOnRead;
    std::exception_ptr FPending;
};
