#pragma once
// Message formatting: numbered placeholders ("{0}"), singular/plural forms
// separated by "|" ("Aufgabe|+n"), and the message functions through which
// every layer reports to the user. All texts are UTF-8.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

constexpr int32_t NoCount = int32_t(0x80000001);

// One argument of NewFormat (the tagged value of the message functions).
class TMsgArg {
public:
    struct Nil {};
    TMsgArg() : FValue(Nil{}) {}
    TMsgArg(int v) : FValue(int64_t(v)) {}
    TMsgArg(unsigned v) : FValue(int64_t(v)) {}
    TMsgArg(long v) : FValue(int64_t(v)) {}
    TMsgArg(unsigned long v) : FValue(int64_t(v)) {}
    TMsgArg(long long v) : FValue(int64_t(v)) {}
    TMsgArg(bool v) : FValue(v) {}
    TMsgArg(char v) : FValue(std::string(1, v)) {}
    TMsgArg(double v) : FValue(v) {}
    TMsgArg(const char* v) : FValue(v ? std::string(v) : std::string()) {}
    TMsgArg(std::string v) : FValue(std::move(v)) {}
    TMsgArg(std::string_view v) : FValue(std::string(v)) {}
    TMsgArg(const void* v) : FValue(v) {}
    TMsgArg(std::nullptr_t) : FValue(Nil{}) {}

    // A text from the user or a document (a title, a file name): formatted
    // as it stands, never reduced to one of its "|" forms.
    static TMsgArg UserText(std::string text)
    {
        TMsgArg arg(std::move(text));
        arg.FUserText = true;
        return arg;
    }
    bool IsUserText() const { return FUserText; }

    std::string ToText() const;

private:
    std::variant<Nil, int64_t, bool, double, std::string, const void*> FValue;
    bool FUserText = false;
};

std::vector<std::string> Split(std::string_view text, char separator);
std::string SingularPlural(std::string_view text, int32_t count);
// Raises EFormatError ("Format error") for a malformed format.
std::string NewFormat(int32_t count, std::string_view format, std::initializer_list<TMsgArg> args);
std::string NewFormat(std::string_view format, std::initializer_list<TMsgArg> args);
std::string NewFormat(int32_t count, std::string_view format, const std::vector<TMsgArg>& args);

// Every blank becomes a no-break space, so that a file name is not wrapped.
std::string NonBreakingString(std::string_view text);

// Text for HTML: &, <, > and " escaped.
std::string HtmlEscape(std::string_view text);
// The system's text for errno `code`, trailing white space removed, ending in ".".
std::string UseSysErrorMessage(int code);

// The format of a message box: always a text written in the program, never
// a text that was formatted already or came from the user (a file name, an
// exception's message). Only string literals convert to it, so that a
// finished text cannot be read as a format by mistake.
class TMsgFormat {
public:
    template <size_t N> consteval TMsgFormat(const char (&text)[N]) : FText(text, N - 1) {}
    std::string_view Text() const { return FText; }

private:
    std::string_view FText;
};

// Message boxes through the installed user interaction (UserInteraction.h).
// A format that contains "%s" or "%d" is filled printf-style from the
// arguments in order; every other format goes through NewFormat.
void ShowInfo(TMsgFormat format, std::initializer_list<TMsgArg> args = {});
void ShowError(TMsgFormat format, std::initializer_list<TMsgArg> args = {});
[[noreturn]] void ShowErrorAndAbort(TMsgFormat format, std::string_view text);
void ShowSystemError(TMsgFormat format, std::string_view fileName, int code);
// Show a finished text as it stands (an exception's message, a text built
// with NewFormat): nothing in it is read as a placeholder.
void ShowInfoText(std::string_view text);
void ShowErrorText(std::string_view text);
