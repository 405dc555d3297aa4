/*
 * Wraps each C engine in an object: the engine gets a static callback and `this` as its user
 * pointer, and the callback forwards to the stored event. An exception from the event is kept in
 * FPending while the engine sees 0 bytes. Each wrapper call rethrows it once the engine returns.
 */
#include "pack/ZKPack.h"

#include <new>
#include <utility>

namespace {

template <class TEngine> TEngine* Check(TEngine* engine)
{
    // A null engine is raised as std::bad_alloc, so a constructed wrapper always holds an engine.
    if (!engine)
        throw std::bad_alloc();
    return engine;
}

// Calls an engine's input or output event. An exception cannot cross the
// engine's C interface: it is kept until the engine call returns, and the
// engine sees 0 bytes (and no further calls are made).
template <class TEvent, class TBuffer>
int ForwardEvent(std::exception_ptr& pending, const TEvent& event, TBuffer buffer, int count)
{
    // Once an exception is pending the event is not called again, so the first exception is the
    // one rethrown.
    if (pending || !event)
        return 0;
    try {
        return event(buffer, count);
    } catch (...) {
        pending = std::current_exception();
        return 0;
    }
}

void Rethrow(std::exception_ptr& pending)
{
    // std::exchange empties the slot before rethrowing, so the next engine call starts without a
    // pending exception.
    if (pending)
        std::rethrow_exception(std::exchange(pending, nullptr));
}

} // namespace

// ---------------------------------------------------------------- TZKPack

TZKPack::TZKPack(TWriteEvent onWrite)
    : FEngine(Check(tavEnZkPkCreate(&ZKPackWrite, this))), FOnWrite(std::move(onWrite))
{
}

TZKPack::~TZKPack()
{
    // Destroying the encoder flushes it; an exception from the output event there stays in
    // FPending and is dropped.
    tavEnZkPkDestroy(FEngine);
}

int TZKPack::ZKPackWrite(void* user, const void* buffer, int count)
{
    auto* self = static_cast<TZKPack*>(user);
    return ForwardEvent(self->FPending, self->FOnWrite, buffer, count);
}

int TZKPack::Write(const void* data, int count)
{
    int result = tavEnZkPkWrite(FEngine, data, count);
    Rethrow(FPending);
    return result;
}

int TZKPack::Flush()
{
    int result = tavEnZkPkFlush(FEngine);
    Rethrow(FPending);
    return result;
}

void TZKPack::Reset()
{
    // Cleared first, so an exception left by an earlier failed call is not rethrown after the next
    // one.
    FPending = nullptr;
    tavEnZkPkReset(FEngine);
}

// ---------------------------------------------------------------- TZKUnpack

TZKUnpack::TZKUnpack(TReadEvent onRead)
    : FEngine(Check(tavDeZkPkCreate(&ZKUnpackRead, this))), FOnRead(std::move(onRead))
{
}

TZKUnpack::~TZKUnpack()
{
    tavDeZkPkDestroy(FEngine);
}

int TZKUnpack::ZKUnpackRead(void* user, void* buffer, int count)
{
    auto* self = static_cast<TZKUnpack*>(user);
    return ForwardEvent(self->FPending, self->FOnRead, buffer, count);
}

int TZKUnpack::Read(void* buffer, int count)
{
    int result = tavDeZkPkRead(FEngine, buffer, count);
    Rethrow(FPending);
    return result;
}

int TZKUnpack::Skip(int count)
{
    int result = tavDeZkPkSkip(FEngine, count);
    Rethrow(FPending);
    return result;
}

void TZKUnpack::Reset()
{
    FPending = nullptr;
    tavDeZkPkReset(FEngine);
}

// ---------------------------------------------------------------- TZKUnLzh

TZKUnLzh::TZKUnLzh(TReadEvent onRead)
    : FEngine(Check(tavDeLzhCreate(&UnLzhRead, this))), FOnRead(std::move(onRead))
{
}

TZKUnLzh::~TZKUnLzh()
{
    tavDeLzhDestroy(FEngine);
}

int TZKUnLzh::UnLzhRead(void* user, void* buffer, int count)
{
    auto* self = static_cast<TZKUnLzh*>(user);
    return ForwardEvent(self->FPending, self->FOnRead, buffer, count);
}

int TZKUnLzh::Read(void* buffer, int count)
{
    int result = tavDeLzhRead(FEngine, buffer, count);
    Rethrow(FPending);
    return result;
}

int TZKUnLzh::Skip(int count)
{
    int result = tavDeLzhSkip(FEngine, count);
    Rethrow(FPending);
    return result;
}

void TZKUnLzh::Reset()
{
    FPending = nullptr;
    tavDeLzhReset(FEngine);
}
