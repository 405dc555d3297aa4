/*
 * Turns message formats and tagged arguments into finished UTF-8 text and hands that text to the
 * installed user interaction. The count first picks one "|" form of the format. Each "{n}" is then
 * replaced by argument n's text, which is reduced by the same count unless it is user text. A
 * format containing "%s" or "%d" takes a plain printf-like path instead. Operating-system errors
 * get German texts for common file errors and the system's text otherwise.
 */
#include "support/Messages.h"

#include "support/Errors.h"
#include "support/UserInteraction.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

std::string TMsgArg::ToText() const
{
    struct Visitor {
        std::string operator()(Nil) const { return "Nil"; }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(double v) const
        {
            char buffer[64];
            // Fifteen significant digits are kept and then the point becomes a comma, so 2.5 gives
            // "2,5" and 1e20 gives "1e+20".
            std::snprintf(buffer, sizeof buffer, "%.15g", v);
            std::string text = buffer;
            for (char& c : text)
                if (c == '.')
                    c = ','; // the German locale's decimal separator
            return text;
        }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const void* v) const
        {
            if (!v)
                return "Nil";
            char buffer[32];
            // Only the low 32 bits of the address are shown, as eight hex digits after "$", so
            // address 0x1234 gives "$00001234".
            std::snprintf(buffer, sizeof buffer, "$%08llX",
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)) &
                              0xFFFFFFFFull);
            return buffer;
        }
    };
    return std::visit(Visitor{}, FValue);
}

std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // Empty pieces are kept and the result is never empty: "a||b" gives "a", "", "b", and an empty
    // text gives one empty piece.
    for (;;) {
        size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string SingularPlural(std::string_view text, int32_t count)
{
    if (count == NoCount)
        return std::string(text);
    std::vector<std::string> forms = Split(text, '|');
    // Form 0 is the singular, and form 1 serves every other count, negative ones too. Form 2
    // serves zero only when there are three forms. With "Aufgabe|+n|keine", 0 gives "keine", and 5
    // gives "Aufgaben", because a form starting with "+" is appended to form 0.
    size_t chosen;
    if (forms.size() == 1 || count == 1)
        chosen = 0;
    else if (count != 0 || forms.size() < 3)
        chosen = 1;
    else
        chosen = 2;
    const std::string& form = forms[chosen];
    if (!form.empty() && form[0] == '+')
        return forms[0] + form.substr(1);
    return form;
}

namespace {

template <typename Args>
std::string Format(int32_t count, std::string_view format, const Args& args)
{
    if (args.size() > 255)
        throw EFormatError();
    // The count picks the form of the whole format before any placeholder is read, so a "|" in the
    // format splits the format and not an argument.
    std::string text = SingularPlural(format, count);
    std::string result;
    result.reserve(256);
    // Caches each argument's finished text by index, so an argument used twice is converted and
    // reduced only once.
    std::map<size_t, std::string> converted;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // Braces are doubled to stand for themselves; a lone "}" is an error.
        if (c == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
                result += '}';
                i += 2;
                continue;
            }
            throw EFormatError();
        }
        if (c != '{') {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            result += '{';
            i += 2;
            continue;
        }
        size_t j = i + 1;
        size_t index = 0;
        // Capping the index at 1000 while the digits are read keeps a long digit run from
        // overflowing before the range check.
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            index = index * 10 + size_t(text[j] - '0');
            if (index > 1000)
                throw EFormatError();
            ++j;
        }
        // Rejects "{}", an unclosed "{3", a stray character before "}" and an index past the
        // arguments, such as "{1}" with one argument.
        if (j == i + 1 || j >= text.size() || text[j] != '}' || index >= args.size())
            throw EFormatError();
        auto it = converted.find(index);
        if (it == converted.end()) {
            const TMsgArg& arg = *(args.begin() + index);
            std::string argText = arg.ToText();
            // Arguments that are not user text may carry "|" forms of their own, and they are
            // reduced by the same count. For example, count 3 and "Datei|+en" give "Dateien".
            if (!arg.IsUserText())
                argText = SingularPlural(argText, count);
            it = converted.emplace(index, std::move(argText)).first;
        }
        result += it->second;
        i = j + 1;
    }
    return result;
}

std::string PrintfFormat(std::string_view format, std::initializer_list<TMsgArg> args)
{
    std::string result;
    auto arg = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        // Only "%%", "%s" and "%d" are special; any other "%", and a trailing one, is copied as it
        // stands.
        if (format[i] == '%' && i + 1 < format.size()) {
            char k = format[i + 1];
            if (k == '%') {
                result += '%';
                ++i;
                continue;
            }
            if (k == 's' || k == 'd') {
                // Both %s and %d take the next argument's ToText, whatever its type; once the
                // arguments run out, the conversion yields nothing.
                if (arg != args.end())
                    result += (arg++)->ToText();
                ++i;
                continue;
            }
        }
        result += format[i];
    }
    return result;
}

std::string FormatMessage(std::string_view format, std::initializer_list<TMsgArg> args)
{
    // The choice is made by substring, so one "%s" or "%d" anywhere sends the whole format down
    // the printf path, where "{0}" stays literal text.
    if (format.find("%s") != std::string_view::npos || format.find("%d") != std::string_view::npos)
        return PrintfFormat(format, args);
    return NewFormat(NoCount, format, args);
}

} // namespace

std::string NewFormat(int32_t count, std::string_view format, std::initializer_list<TMsgArg> args)
{
    return Format(count, format, args);
}

std::string NewFormat(std::string_view format, std::initializer_list<TMsgArg> args)
{
    return Format(NoCount, format, args);
}

std::string NewFormat(int32_t count, std::string_view format, const std::vector<TMsgArg>& args)
{
    return Format(count, format, args);
}

std::string NonBreakingString(std::string_view text)
{
    std::string result;
    for (char c : text) {
        // Each ASCII blank becomes the two UTF-8 bytes of U+00A0; tabs and other white space are
        // kept.
        if (c == ' ')
            result += "\u00A0";
        else
            result += c;
    }
    return result;
}

namespace {

// German texts for the errors a user meets with files.
const char* GermanSystemText(int code)
{
    switch (code) {
    case ENOENT:
        return "Die Datei oder der Ordner wurde nicht gefunden.";
    case EACCES:
    case EPERM:
        return "Zugriff verweigert.";
    case ENOSPC:
        return "Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden.";
    case EROFS:
        return "Der Datenträger ist schreibgeschützt.";
    case EISDIR:
        return "Der Name bezeichnet einen Ordner.";
    case ENXIO:
        return "Die Datei ist keine gewöhnliche Datei (ein Gerät, eine Pipe oder ein Socket).";
    case ENOTDIR:
        return "Ein Teil des Pfades ist kein Ordner.";
    case EEXIST:
        return "Die Datei ist bereits vorhanden.";
    case EBUSY:
    case EWOULDBLOCK:
        return "Die Datei wird von einem anderen Prozess verwendet.";
    case EIO:
        return "E/A-Fehler beim Zugriff auf den Datenträger.";
    case ENAMETOOLONG:
        return "Der Dateiname ist zu lang.";
    case EDQUOT:
        return "Das Speicherkontingent ist erschöpft.";
    case EFBIG:
        return "Die Datei ist zu groß.";
    // Codes without a German text fall back to the system's own text in UseSysErrorMessage.
    default:
        return nullptr;
    }
}

} // namespace

std::string UseSysErrorMessage(int code)
{
    const char* german = GermanSystemText(code);
    std::string text = german ? german : std::strerror(code);
    // Strips trailing bytes up to 32 (blanks, line ends, control characters), then adds one period
    // unless the text already ends with one.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.pop_back();
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

void ShowInfo(TMsgFormat format, std::initializer_list<TMsgArg> args)
{
    ShowInfoText(FormatMessage(format.Text(), args));
}

void ShowError(TMsgFormat format, std::initializer_list<TMsgArg> args)
{
    ShowErrorText(FormatMessage(format.Text(), args));
}

void ShowErrorAndAbort(TMsgFormat format, std::string_view text)
{
    // The text goes in as an argument and not as the format, so braces or "%" in a file name are
    // never read as placeholders. The EAbort that follows is the kind that error displays swallow,
    // so the message appears only once.
    ShowError(format, {NonBreakingString(text)});
    Abort();
}

void ShowSystemError(TMsgFormat format, std::string_view fileName, int code)
{
    // The file name becomes argument 0 and the system text argument 1.
    ShowError(format, {NonBreakingString(fileName), UseSysErrorMessage(code)});
}

void ShowInfoText(std::string_view text)
{
    UserInteraction().Message(TMsgKind::Info, std::string(text), TMsgButtons::Ok);
}

void ShowErrorText(std::string_view text)
{
    UserInteraction().Message(TMsgKind::Error, std::string(text), TMsgButtons::Ok);
}

std::string HtmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
