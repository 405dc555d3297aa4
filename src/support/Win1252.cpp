/*
 * Converts between Windows-1252 bytes and UTF-8 text. Only bytes 0x80 to 0x9F differ from their
 * Unicode code points, and these go through a 32-entry table; every other byte equals its code
 * point. Encoding runs AppendUtf8 for each byte, and decoding reads one character with NextUtf8,
 * then looks up its byte. Utf8ToWin1252 signals failure by returning nothing, and
 * Utf8ToWin1252OrRaise raises an error instead.
 */
#include "support/Win1252.h"

#include "support/Errors.h"
#include "support/Messages.h"

namespace {

// 0x80 to 0x9F; the undefined positions map to themselves.
constexpr char32_t HighTable[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Chooses the 1- to 4-byte form by the code point's size; for example, 0xE9 falls below 0x800 and
// becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at `i`; returns false for malformed input.
bool NextUtf8(std::string_view s, size_t& i, char32_t& c)
{
    // The lead byte's high bits decide how many continuation bytes follow and how many of its own
    // bits carry the value.
    auto b = static_cast<unsigned char>(s[i]);
    int extra;
    if (b < 0x80) {
        c = b;
        extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
        c = b & 0x1F;
        extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
        c = b & 0x0F;
        extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
        c = b & 0x07;
        extra = 3;
    } else {
        return false;
    }
    // The last continuation byte would sit at i + extra, which must lie inside the string; a
    // truncated character fails here instead of reading past the end.
    if (i + size_t(extra) >= s.size())
        return false;
    for (int k = 1; k <= extra; ++k) {
        auto n = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((n & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (n & 0x3F);
    }
    // The index only moves on success, so after a failure it still points at the bad character.
    i += size_t(extra) + 1;
    return true;
}

} // namespace

char32_t Win1252ToUnicode(unsigned char byte)
{
    // Only this range needs the table; for every other byte the code point equals the byte.
    if (byte >= 0x80 && byte < 0xA0)
        return HighTable[byte - 0x80];
    return byte;
}

std::optional<unsigned char> UnicodeToWin1252(char32_t c)
{
    // Every character outside the table's range maps to its own value, so only 0x80 to 0x9F and
    // values above 0xFF need the search.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    // Searches the 32 table entries in order; a character not found there cannot be stored.
    for (int i = 0; i < 32; ++i)
        if (HighTable[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::string Win1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Bytes of 0x80 and above grow to two or three UTF-8 bytes, so one eighth extra is reserved.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes)
        AppendUtf8(out, Win1252ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

std::optional<std::string> Utf8ToWin1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c;
        if (!NextUtf8(utf8, i, c))
            return std::nullopt;
        auto b = UnicodeToWin1252(c);
        if (!b)
            return std::nullopt;
        out += char(*b);
    }
    return out;
}

std::string Utf8ToWin1252OrRaise(std::string_view utf8)
{
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        // The start is kept so the error can quote the complete UTF-8 bytes of the character that
        // failed, not only its first byte.
        size_t start = i;
        char32_t c;
        if (!NextUtf8(utf8, i, c))
            throw ETavError("Der Text enthält ungültige Zeichen.");
        auto b = UnicodeToWin1252(c);
        if (!b)
            throw ETavError(
                NewFormat("Das Zeichen \u201E{0}\u201C kann in der Datei nicht gespeichert werden.",
                          {std::string(utf8.substr(start, i - start))}));
        out += char(*b);
    }
    return out;
}
