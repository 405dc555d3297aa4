// Fuzzes the command language that a second start hands over, and the
// splitting of command lines into document names. The actions only record
// what they were given; no file is opened.

#include "shell/DdeCommands.h"
#include "support/Errors.h"

#include <cstdlib>

namespace {

// Splitting, joining and splitting again gives the same arguments, and every
// step of NextParamStr moves forward.
void CheckCommandLine(const QString& text)
{
    QStringList arguments = SplitCommandLine(text);
    for (const QString& argument : arguments)
        if (argument.isEmpty())
            std::abort();
    if (SplitCommandLine(JoinCommandLine(arguments)) != arguments)
        std::abort();
    qsizetype position = 0;
    while (position < text.size()) {
        qsizetype before = position;
        NextParamStr(text, position);
        if (position <= before || position > text.size())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TDdeActions actions;
    int fronts = 0;
    actions.BringToFront = [&fronts] { ++fronts; };
    actions.FileOpen = [](const QString& name) { CheckCommandLine(name); };
    actions.CommandLine = [](const QString& line) { CheckCommandLine(line); };
    try {
        ExecuteDdeMacro(bytes, actions);
    } catch (const ETavError&) {
        // an unknown command word
    }
    CheckCommandLine(QString::fromUtf8(bytes));
    DecodeUtf7(bytes);
    return 0;
}
