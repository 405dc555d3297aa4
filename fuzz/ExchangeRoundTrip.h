#pragma once
// One fuzz input through a reader of an exchange format (files come from
// anywhere), the format's writer and the reader again. A damaged file may
// raise ETavError; nothing may crash, hang or leak, and what the writer wrote
// must read back with as many questions as it wrote.

#include "QtFuzzInit.h"
#include "exchange/ExchangeModel.h"
#include "support/Errors.h"

#include <cstdint>
#include <string>
#include <string_view>

using TExchangeReader = TExchangeSet (*)(std::string_view, TExchangeReport&);
using TExchangeWriter = std::string (*)(const TExchangeSet&, TExchangeReport&);

inline int FuzzExchangeRoundTrip(const uint8_t* data, size_t size, TExchangeReader read,
                                 TExchangeWriter write)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TExchangeSet set;
    try {
        TExchangeReport report;
        set = read(bytes, report);
    } catch (const ETavError&) {
        return 0;
    }
    TExchangeReport written;
    std::string again = write(set, written);
    TExchangeReport reread;
    if (read(again, reread).Questions.size() != size_t(written.Questions))
        __builtin_trap();
    return 0;
}

#define QUORVAT_EXCHANGE_FUZZ_TARGET(read, write)                                                  \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                   \
    {                                                                                              \
        InitializeQtForFuzzing(argc, argv);                                                        \
        return 0;                                                                                  \
    }                                                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                        \
    {                                                                                              \
        return FuzzExchangeRoundTrip(data, size, read, write);                                     \
    }
