// Reads arbitrary bytes as a QTI package or item, writes what was read as a
// package again and reads that back. Damaged input may raise ETavError;
// nothing may crash, hang or leak whatever the input.
#include "QtFuzzInit.h"
#include "exchange/QtiPackage.h"
#include "support/Errors.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeQtForFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TExchangeSet set;
    try {
        TExchangeReport report;
        set = ReadQti(bytes, report);
    } catch (const ETavError&) {
        return 0;
    }
    // What was read is written and read again without an error.
    TExchangeReport report;
    std::string package = WriteQtiPackage(set, report);
    TExchangeSet again = ReadQti(package, report);
    if (again.Questions.size() != set.Questions.size())
        __builtin_trap();
    return 0;
}
