/*
 * Maps node keys to data types through an ordered range table, converts between numbered keys and
 * their numbers, and pairs rich-text keys with picture and embedded-object letters. A numbered key
 * stores 0..12959 as three base-36 digit characters after its letter; MAKETYPE_NO and GET_TYPE_NO
 * invert each other in that range and wrap numbers outside it. StringCrc hashes text through the
 * CRC-32 table built here.
 */
#include "store/TavDefs.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct TKeyRange {
    TTavKey Low;
    TTavKey High;
    TDataType Type;
};

// Spans every numbered key of one letter, with the same bounds that TYPE_IS_NUMBERED checks.
constexpr TKeyRange Numbered(char letter, TDataType type)
{
    return {(TTavKey(uint8_t(letter)) << 24) | 0x303030u,
            (TTavKey(uint8_t(letter)) << 24) | 0x397E7Eu, type};
}

constexpr TKeyRange One(const char (&s)[5], TDataType type)
{
    return {MakeKey(s), MakeKey(s), type};
}

constexpr TKeyRange Span(const char (&a)[5], const char (&b)[5], TDataType type)
{
    return {MakeKey(a), MakeKey(b), type};
}

// First matching row wins.
constexpr TKeyRange KeyTable[] = {
    One("titl", dtString),        One("kmnt", dtString),        One("cprt", dtString),
    One("stdf", dtFont),          One("slay", dtString),        Span("bera", "berp", dtString),
    One("berz", dtString),        Span("pasa", "pase", dtLong), One("grad", dtByte),
    One("berx", dtWord),          One("revs", dtByte),          One("ddat", dtLong),
    One("frag", dtRichText),      One("antw", dtRichText),      One("mcls", dtData),
    One("kopf", dtRichText),      One("fuss", dtRichText),      One("frgx", dtRichText),
    One("antx", dtRichText),      Numbered('f', dtPicture),     Numbered('n', dtPicture),
    Numbered('u', dtPicture),     Numbered('o', dtPicture),     Numbered('k', dtFileName),
    One("katr", dtFileName),      Numbered('a', dtData),        One("mwav", dtFileName),
    One("mavi", dtFileName),      One("nsys", dtData),          One("spez", dtData),
    One("sasw", dtArray),         Numbered('e', dtData),        Numbered('s', dtData),
    Span("npsa", "npse", dtData), Numbered('m', dtText),        One("vers", dtLong),
    One("flag", dtLong),          Numbered('g', dtOleObject),   Numbered('l', dtOleObject),
    Numbered('p', dtOleObject),   Numbered('v', dtOleObject),   Numbered('w', dtOleObject),
    Numbered('r', dtPicture),     One("kdrk", dtString),        One("refn", dtData),
    One("refe", dtData),          One("kprf", dtData),
};
// DATATYPE_OF_TYPE stops at the first row that holds the key, so adding a row means placing it
// with care and updating this count.
static_assert(std::size(KeyTable) == 47);

// Each of the 256 entries takes eight shift-and-xor steps of its byte value with the reflected
// polynomial.
std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

} // namespace

std::string KeyToString(TTavKey key)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char((key >> (24 - 8 * i)) & 0xFF);
    return s;
}

TTavKey MAKETYPE_NO(char letter, int number)
{
    static constexpr char lower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static constexpr char upper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The digits take the letter's case, so list keys get upper-case digits. Example: ('k', 1300)
    // gives 1300/1296 = 1, 1300/36%36 = 0 and 1300%36 = 4, which is "k104".
    const char* digits = (uint8_t(letter) & 0x20) ? lower : upper;
    // Numbers wrap modulo 12960, negative ones too: -1 becomes 12959.
    int n = number % NumberedKeyCount;
    if (n < 0)
        n += NumberedKeyCount;
    return (TTavKey(uint8_t(letter)) << 24) | (TTavKey(uint8_t(digits[n / 1296])) << 16) |
           (TTavKey(uint8_t(digits[n / 36 % 36])) << 8) | TTavKey(uint8_t(digits[n % 36]));
}

int ChVal(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Lower-case letters land on 10..35 as well, since 'a' (97) minus 87 is 10; other bytes give
    // values outside 0..35.
    return int(c) - 87;
}

int GET_TYPE_NO(TTavKey key)
{
    int n = ChVal(uint8_t(key >> 16)) * 1296 + ChVal(uint8_t(key >> 8)) * 36 + ChVal(uint8_t(key));
    // The sum is reduced into 0..12959, so a key with unexpected characters still yields a number
    // in range.
    n %= NumberedKeyCount;
    return n < 0 ? n + NumberedKeyCount : n;
}

bool TYPE_IS_NUMBERED(TTavKey key, char letter)
{
    TTavKey base = TTavKey(uint8_t(letter)) << 24;
    return key >= base + 0x303030u && key <= base + 0x397E7Eu;
}

bool TYPE_IS_ANY_NUMBERED(TTavKey key)
{
    // Ignores the letter byte and checks only the three digit bytes.
    TTavKey low = key & 0xFFFFFFu;
    return low >= 0x303030u && low <= 0x397E7Eu;
}

bool TYPE_IS_FRAGE(TTavKey key)
{
    return TYPE_IS_NUMBERED(key, 'F');
}

TDataType DATATYPE_OF_TYPE(TTavKey key)
{
    // List keys are recognised before the table is searched, whatever their characters.
    if (IsListKey(key))
        return dtList;
    for (const auto& row : KeyTable)
        if (key >= row.Low && key <= row.High)
            return row.Type;
    return dtUnknown;
}

int DATASIZE_OF_TYPE(TTavKey key)
{
    // Only byte, word and long values have a fixed size; every other type reports 0.
    switch (DATATYPE_OF_TYPE(key)) {
    case dtByte:
        return 1;
    case dtWord:
        return 2;
    case dtLong:
        return 4;
    default:
        return 0;
    }
}

char PictureTagFromObjectKey(TTavKey key)
{
    switch (key) {
    case Keys::frag:
    case Keys::frgx:
        return 'f';
    case Keys::antw:
    case Keys::antx:
        return 'n';
    case Keys::fuss:
        return 'u';
    case Keys::kopf:
        return 'o';
    case Keys::eblg:
        return 'r';
    default:
        return 0;
    }
}

char OleObjectForPictureTag(char tag)
{
    switch (tag) {
    case 'f':
        return 'g';
    case 'n':
        return 'w';
    case 'o':
        return 'p';
    case 'r':
        return 'l';
    case 'u':
        return 'v';
    default:
        return 0;
    }
}

uint32_t Crc32TableEntry(uint8_t index)
{
    static const std::array<uint32_t, 256> table = MakeCrcTable();
    return table[index];
}

uint32_t StringCrc(std::string_view text)
{
    // The text is taken in chunks of at most 255 bytes that all update the same running value h;
    // an empty text returns 0.
    uint32_t h = 0;
    auto xorByte = [&h](int which, uint32_t value) { h ^= (value & 0xFF) << (8 * which); };
    while (!text.empty()) {
        size_t n = std::min<size_t>(text.size(), 255);
        auto s = [&](size_t i) { return uint32_t(uint8_t(text[i % n])); };
        // Before the table steps, the four bytes of h are mixed with chunk bytes at positions 122,
        // 125, 128 and 131, taken modulo the chunk length, so short chunks wrap around.
        xorByte(2, s(122) + 122 + uint32_t(n) - 1);
        xorByte(0, s(125) + 125 + uint32_t(n) - 1);
        xorByte(3, s(128) + 128 + uint32_t(n) - 1);
        xorByte(1, s(131) + 131 + uint32_t(n) - 1);
        // Each of the 256 steps feeds a chunk byte plus its position plus n - 1 through the CRC
        // table, so a chunk shorter than 256 bytes is read more than once.
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t index = ((s(i) + i + uint32_t(n) - 1) & 0xFF) ^ (h & 0xFF);
            h = Crc32TableEntry(uint8_t(index)) ^ (h >> 8);
        }
        text.remove_prefix(n);
    }
    return h;
}
