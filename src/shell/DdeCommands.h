#pragma once
// The command language that a second start of the program sends to the
// running one, and the splitting of a command line into document names.
// Pure logic: the actions are handed in, so that it runs without windows.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// What the command words do in the running program.
struct TDdeActions {
    std::function<void()> BringToFront;
    std::function<void(const QString&)> FileOpen;
    std::function<void(const QString&)> CommandLine;
};

// The text that a second start hands over: its command line behind
// "BringToFront|Ansi|CommandLine ", with a terminating zero byte.
QByteArray HandOverMacro(const QString& commandLine);

// Runs a received macro: zero bytes, carriage returns and line feeds
// separate lines like "|"; each line is a command word (any case) and its
// argument. An unknown word raises ETavError ("Unbekannter DDE-Befehl <...>")
// and drops the rest of the macro; errors of the actions propagate.
void ExecuteDdeMacro(const QByteArray& macro, const TDdeActions& actions);

// Decodes UTF-7 text; malformed parts are taken as they stand.
QString DecodeUtf7(const QByteArray& text);

// The next argument from `position` on, and the position behind it: blanks
// and control characters separate arguments; a quoted argument ("..." with
// "" for one quote) loses its quotes when the closing quote ends the
// argument, otherwise quotes only keep blanks together and stay in it.
QString NextParamStr(const QString& text, qsizetype& position);
// Every non-empty argument of a command line.
QStringList SplitCommandLine(const QString& text);
// The command line that SplitCommandLine splits into `arguments` again.
QString JoinCommandLine(const QStringList& arguments);

// Hands every document of `commandLine` to `open`, in order; a first
// argument that names `ownProgram` (the program's own file) is skipped.
void ProcessCommandLine(const QString& commandLine, const QString& ownProgram,
                        const std::function<void(const QString&)>& open);
