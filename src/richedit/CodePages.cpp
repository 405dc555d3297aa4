/*
 * Decodes 8-bit text from RTF and metafile fonts into Unicode. Single-byte code pages go through a
 * 256-entry table built once per code page from iconv; Windows-1252 and any code page iconv cannot
 * open use Win1252ToUnicode instead. Double-byte characters are converted pair by pair through a
 * cached iconv converter, and symbol fonts use a fixed table. The converter and table caches are
 * shared static maps guarded by Lock. DecodeByte and DecodePair take that lock before calling
 * Converter or SingleByteTable, so those two must only be called with it held.
 */
#include "richedit/CodePages.h"

#include "support/Win1252.h"

#include <iconv.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace CodePages {

namespace {

// Characters of a symbol font from 20 to FF hexadecimal; 0 where the font
// shows nothing that Unicode has.
constexpr char16_t SymbolTable[224] = {
    // 20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F,
    // 30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F,
    // 40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
    0x039B, 0x039C, 0x039D, 0x039F,
    // 50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F,
    // 60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
    0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B,
    0x007C, 0x007D, 0x223C, 0,
    // 80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // A0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193,
    // B0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5,
    // C0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
    0x2282, 0x2286, 0x2208, 0x2209,
    // D0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // E0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3,
    0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // F0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6,
    0x23AB, 0x23AC, 0x23AD, 0};

using TTable = std::array<char32_t, 256>;

// iconv's name of a Windows code page.
std::string IconvName(int codePage)
{
    // Most code pages map to "CP" plus the number, so 1252 gives "CP1252"; 932 and 1361 are given
    // names of their own.
    switch (codePage) {
    case 932:
        return "CP932";
    case 1361:
        return "JOHAB";
    default:
        return "CP" + std::to_string(codePage);
    }
}

// One conversion from bytes to UTF-32 (little-endian); empty when the code
// page has none here or the bytes are no character of it.
std::optional<char32_t> ConvertOne(iconv_t cd, const char* bytes, size_t size)
{
    // Resets any shift state left behind by an earlier conversion, because each converter is
    // shared across calls.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // The input is copied into a local buffer because iconv advances a non-const char pointer.
    char in[2] = {bytes[0], size > 1 ? bytes[1] : '\0'};
    char32_t out[2] = {};
    char* inPtr = in;
    size_t inLeft = size;
    auto* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof(out);
    // code pages with combining characters hold a character back until the
    // end of the input: ask for it
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0 ||
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1) ||
        outLeft != sizeof(out) - sizeof(char32_t))
        return std::nullopt;
    return out[0];
}

struct TIconv {
    iconv_t Cd = iconv_t(-1);
    ~TIconv()
    {
        if (Cd != iconv_t(-1))
            iconv_close(Cd);
    }
};

std::mutex Lock;

// The converter of a code page, opened once; null when iconv has none.
iconv_t Converter(int codePage)
{
    // A slot is created on the first request even when iconv_open fails, so a code page without a
    // converter is tried only once and stays marked with -1.
    static std::map<int, std::unique_ptr<TIconv>> converters;
    auto& slot = converters[codePage];
    if (!slot) {
        slot = std::make_unique<TIconv>();
        slot->Cd = iconv_open("UTF-32LE", IconvName(codePage).c_str());
    }
    return slot->Cd == iconv_t(-1) ? nullptr : slot->Cd;
}

const TTable& SingleByteTable(int codePage)
{
    static std::map<int, TTable> tables;
    auto found = tables.find(codePage);
    if (found != tables.end())
        return found->second;
    // Bytes that fail to convert become U+FFFD. Without a converter, whether for Ansi or because
    // iconv has none, the Windows-1252 mapping fills the table instead.
    TTable table{};
    iconv_t cd = codePage == Ansi ? nullptr : Converter(codePage);
    for (int b = 0; b < 256; ++b) {
        char byte = char(b);
        std::optional<char32_t> c;
        if (cd)
            c = ConvertOne(cd, &byte, 1);
        else
            c = Win1252ToUnicode(uint8_t(b));
        table[size_t(b)] = c ? *c : 0xFFFD;
    }
    // References into a std::map stay valid after later insertions, so callers may keep the
    // returned table.
    return tables.emplace(codePage, table).first->second;
}

void Append(QString& text, char32_t c)
{
    // Characters above the BMP become a surrogate pair; for example, U+1F600 becomes D83D DE00.
    if (c > 0xFFFF) {
        text += QChar(QChar::highSurrogate(c));
        text += QChar(QChar::lowSurrogate(c));
    } else {
        text += QChar(char16_t(c));
    }
}

} // namespace

int CodePageOfCharSet(int charSet, int ansi)
{
    switch (charSet) {
    case 2:
        return Symbol;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        // Character sets not listed here, including 0 and 1, take the caller's ansi code page.
        return ansi;
    }
}

bool IsDoubleByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           codePage == 1361;
}

bool IsLeadByte(int codePage, uint8_t b)
{
    // Lead-byte ranges differ per code page; a byte outside its range is decoded alone as a single
    // byte.
    switch (codePage) {
    case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
        return b >= 0x81 && b <= 0xFE;
    case 1361:
        return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default:
        return false;
    }
}

char32_t SymbolToUnicode(uint8_t b)
{
    // Bytes below 0x20 pass through unchanged.
    if (b < 0x20)
        return b;
    char16_t c = SymbolTable[b - 0x20];
    // Gaps in the table become private-use characters, so 0x80 becomes U+F080.
    return c ? char32_t(c) : char32_t(0xF000 + b);
}

char32_t SymbolPrivateToUnicode(char32_t c)
{
    // For example, U+F061 is looked up as byte 0x61, and a byte with no entry maps back to its own
    // U+F0xx value.
    if (c >= 0xF020 && c <= 0xF0FF) {
        char32_t mapped = SymbolToUnicode(uint8_t(c - 0xF000));
        return mapped;
    }
    return c;
}

char32_t DecodeByte(int codePage, uint8_t b)
{
    if (codePage == Symbol)
        return SymbolToUnicode(b);
    // Bytes below 0x80 are returned as they are, without the table or the lock.
    if (b < 0x80)
        return b;
    if (codePage == Ansi) // the table of the common case, without the lock
        return Win1252ToUnicode(b);
    std::lock_guard guard(Lock);
    return SingleByteTable(codePage)[b];
}

char32_t DecodePair(int codePage, uint8_t lead, uint8_t trail)
{
    std::lock_guard guard(Lock);
    iconv_t cd = Converter(codePage);
    if (!cd)
        return 0xFFFD;
    char bytes[2] = {char(lead), char(trail)};
    std::optional<char32_t> c = ConvertOne(cd, bytes, 2);
    return c ? *c : 0xFFFD;
}

QString Decode(int codePage, std::string_view bytes)
{
    QString text;
    // Reserves one QChar per byte; surrogate pairs can need more and pairs need fewer.
    text.reserve(qsizetype(bytes.size()));
    bool doubleByte = IsDoubleByte(codePage);
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = uint8_t(bytes[i]);
        // A lead byte in last position has no trail byte, so it is decoded alone by DecodeByte.
        if (doubleByte && IsLeadByte(codePage, b) && i + 1 < bytes.size())
            Append(text, DecodePair(codePage, b, uint8_t(bytes[++i])));
        else
            Append(text, DecodeByte(codePage, b));
    }
    return text;
}

bool IsSymbolFace(const QString& face)
{
    // Surrounding spaces are ignored and case does not matter, so " symbol " matches.
    return face.trimmed().compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
}

} // namespace CodePages
