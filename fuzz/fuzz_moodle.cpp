// Reads arbitrary bytes with the MoodleXml reader (files come from anywhere),
// writes what was read and reads that again. A damaged file may raise
// ETavError; nothing may crash, hang or leak.
#include "QtFuzzInit.h"
#include "exchange/MoodleXml.h"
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
    TExchangeReport report;
    TExchangeSet set;
    try {
        set = ReadMoodleXml(bytes, report);
    } catch (const ETavError&) {
        return 0;
    }
    // What the writer writes, its reader reads again, every question.
    TExchangeReport written;
    std::string again = WriteMoodleXml(set, written);
    TExchangeReport reread;
    if (ReadMoodleXml(again, reread).Questions.size() != size_t(written.Questions))
        __builtin_trap();
    return 0;
}
