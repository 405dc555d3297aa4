#include "pack/ZKPack.h"

#include <new>
#include <utility>

namespace {

template <class TEngine> TEngine* Check(TEngine* engine)
{
    if (!engine)
        throw std::bad_alloc();
    return engine;
}

void Rethrow(std::exception_ptr& pending)
{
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
    tavEnZkPkDestroy(FEngine);
}

int TZKPack::ZKPackWrite(void* user, const void* buffer, int count)
{
    auto* self = static_cast<TZKPack*>(user);
    if (self->FPending || !self->FOnWrite)
        return 0;
    try {
        return self->FOnWrite(buffer, count);
    } catch (...) {
        self->FPending = std::current_exception();
        return 0;
    }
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
    if (self->FPending || !self->FOnRead)
        return 0;
    try {
        return self->FOnRead(buffer, count);
    } catch (...) {
        self->FPending = std::current_exception();
        return 0;
    }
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
    if (self->FPending || !self->FOnRead)
        return 0;
    try {
        return self->FOnRead(buffer, count);
    } catch (...) {
        self->FPending = std::current_exception();
        return 0;
    }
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
