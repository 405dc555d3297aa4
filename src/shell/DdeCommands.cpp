/*
 * Parses the command macros that a second start hands to the running program, and splits and joins
 * command lines. ExecuteDdeMacro treats zero bytes, line breaks and "|" alike as line ends. It
 * decodes each line in the code page set by the last Ansi, UTF8 or UTF7 word and calls the
 * matching action from TDdeActions. HandOverMacro builds the macro such a start sends.
 * NextParamStr reads one argument at a time, SplitCommandLine loops it over the text,
 * JoinCommandLine quotes arguments so they split back the same way, and ProcessCommandLine passes
 * the split arguments to an open callback.
 */
#include "shell/DdeCommands.h"

#include "store/FileSystem.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <array>

namespace {

// Decides how the bytes of the macro lines that follow are turned into text.
enum class TCodePage { Ansi, Utf8, Utf7 };

// Ansi drops out of the switch into the local 8-bit decoding.
QString Decode(const QByteArray& bytes, TCodePage codePage)
{
    switch (codePage) {
    case TCodePage::Utf8:
        return QString::fromUtf8(bytes);
    case TCodePage::Utf7:
        return DecodeUtf7(bytes);
    case TCodePage::Ansi:
        break;
    }
    return QString::fromLocal8Bit(bytes);
}

// Maps a character of the standard base64 alphabet to its 6-bit value; -1 marks any other
// character, which ends a UTF-7 run.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// The blank and every control character (code 32 and below) separate arguments, so tabs and line
// breaks count like blanks.
bool IsSeparator(QChar c)
{
    return c.unicode() <= 32;
}

} // namespace

QByteArray HandOverMacro(const QString& commandLine)
{
    // The macro switches to Ansi before the command line, matching the local 8-bit encoding used
    // just below.
    QByteArray macro = QByteArrayLiteral("BringToFront|Ansi|CommandLine ");
    macro += commandLine.toLocal8Bit();
    // In ExecuteDdeMacro the trailing zero byte becomes an empty line, which is skipped.
    macro += '\0';
    return macro;
}

QString DecodeUtf7(const QByteArray& text)
{
    QString result;
    qsizetype i = 0;
    while (i < text.size()) {
        char c = text[i++];
        if (c != '+') {
            // Direct characters are taken byte for byte as Latin-1 code points.
            result += QChar(uchar(c));
            continue;
        }
        if (i < text.size() && text[i] == '-') { // "+-" is a plus sign
            result += QLatin1Char('+');
            ++i;
            continue;
        }
        // A base64 run of UTF-16 code units, ended by any other character;
        // a "-" that ends it is absorbed.
        quint32 bits = 0;
        // bits collects 6 bits per base64 character, and count holds how many of them are not yet
        // emitted. Example: "+AGE-" reads A, G and E (0, 6, 4) as 18 bits; after E, count becomes
        // 2 and the 16 bits above them, 0x0061, give "a". The 2 leftover bits are dropped when the
        // run ends.
        int count = 0;
        while (i < text.size() && Base64Value(text[i]) >= 0) {
            bits = (bits << 6) | quint32(Base64Value(text[i++]));
            count += 6;
            if (count >= 16) {
                count -= 16;
                // Shifting the 32-bit accumulator drops old high bits; at most 21 bits are ever
                // pending, so the unit that is read stays intact.
                result += QChar(char16_t((bits >> count) & 0xffff));
            }
        }
        // The "-" that ends a run is consumed, so "+AGE-x" gives "ax".
        if (i < text.size() && text[i] == '-')
            ++i;
    }
    return result;
}

void ExecuteDdeMacro(const QByteArray& macro, const TDdeActions& actions)
{
    QByteArray text = macro;
    // Line ends are unified before splitting, so "FileOpen a\r\nNoOp" becomes two lines with an
    // empty one between them.
    for (char& c : text)
        if (c == '\0' || c == '\r' || c == '\n')
            c = '|';
    // The code page holds across lines until another code-page word appears; the first line is
    // always read as Ansi.
    TCodePage codePage = TCodePage::Ansi;
    for (const QByteArray& bytes : text.split('|')) {
        QString line = Decode(bytes, codePage).trimmed();
        if (line.isEmpty())
            continue;
        // Only the first blank separates the word from its argument, so "FileOpen a b.tav" opens
        // "a b.tav".
        qsizetype blank = line.indexOf(QLatin1Char(' '));
        QString word = blank < 0 ? line : line.left(blank);
        QString argument = blank < 0 ? QString() : line.mid(blank + 1);
        auto is = [&word](const char* name) {
            return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        if (is("Ansi"))
            codePage = TCodePage::Ansi;
        else if (is("UTF8"))
            codePage = TCodePage::Utf8;
        else if (is("UTF7"))
            codePage = TCodePage::Utf7;
        else if (is("BringToFront")) {
            // A word whose action is not set does nothing; it is not an error.
            if (actions.BringToFront)
                actions.BringToFront();
        } else if (is("FileOpen")) {
            if (actions.FileOpen)
                actions.FileOpen(argument);
        } else if (is("CommandLine")) {
            if (actions.CommandLine)
                actions.CommandLine(argument);
        } else if (!is("NoOp"))
            throw ETavError(NewFormat("Unbekannter DDE-Befehl <{0}>", {line.toStdString()}));
    }
}

QString NextParamStr(const QString& text, qsizetype& position)
{
    // position is written back only on return, after the leading separators and the argument have
    // been passed.
    qsizetype i = position;
    const qsizetype size = text.size();
    while (i < size && IsSeparator(text[i]))
        ++i;
    // A leading quote tries the quoted form first; it only wins when its closing quote is followed
    // by a separator or by the end of the text.
    if (i < size && text[i] == QLatin1Char('"')) {
        QString quoted;
        qsizetype j = i + 1;
        while (j < size) {
            if (text[j] == QLatin1Char('"')) {
                // A doubled quote inside stands for one quote and does not close the argument.
                if (j + 1 < size && text[j + 1] == QLatin1Char('"')) {
                    quoted += QLatin1Char('"');
                    j += 2;
                    continue;
                }
                break;
            }
            quoted += text[j++];
        }
        // Example: in "\"a b\" c" the argument is "a b" and position moves to the blank after it.
        // "\"a\"b" fails this test, as does an unclosed quote, and is read again below as the raw
        // token "\"a\"b".
        if (j < size && (j + 1 == size || IsSeparator(text[j + 1]))) {
            position = j + 1;
            return quoted;
        }
    }
    qsizetype start = i;
    bool inside = false;
    // In the raw form, quotes only switch whether separators are kept; they stay in the result.
    while (i < size && (inside || !IsSeparator(text[i]))) {
        if (text[i] == QLatin1Char('"'))
            inside = !inside;
        ++i;
    }
    // When only separators remain, an empty string comes back with position at the end, which ends
    // SplitCommandLine's loop.
    position = i;
    return text.mid(start, i - start);
}

QStringList SplitCommandLine(const QString& text)
{
    QStringList result;
    qsizetype position = 0;
    while (position < text.size()) {
        QString argument = NextParamStr(text, position);
        // Empty results come from trailing separators and from an argument written as "", and both
        // are dropped.
        if (!argument.isEmpty())
            result << argument;
    }
    return result;
}

QString JoinCommandLine(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& argument : arguments) {
        // An argument goes in bare only when it is non-empty and holds no quote or separator; any
        // other is quoted with inner quotes doubled, so a"b becomes "a""b".
        bool plain = !argument.isEmpty() && !argument.contains(QLatin1Char('"'));
        for (QChar c : argument)
            plain = plain && !IsSeparator(c);
        if (plain) {
            parts << argument;
        } else {
            QString quoted = argument;
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            parts << QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return parts.join(QLatin1Char(' '));
}

void ProcessCommandLine(const QString& commandLine, const QString& ownProgram,
                        const std::function<void(const QString&)>& open)
{
    QStringList arguments = SplitCommandLine(commandLine);
    // Only the first argument is compared with the program's own file, using SameFileName; a later
    // mention of it is opened like any document.
    if (!arguments.isEmpty() && !ownProgram.isEmpty() &&
        SameFileName(arguments.first().toStdString(), ownProgram.toStdString()))
        arguments.removeFirst();
    for (const QString& argument : arguments)
        open(argument);
}
