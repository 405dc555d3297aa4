#pragma once
// Character sets of fonts and the code pages of their 8-bit text, as RTF
// font tables and metafile fonts announce them, and the decoding of such text
// into Unicode. Symbol fonts have no code page: their characters are mapped
// to the Unicode characters they show.

#include <QString>

#include <cstdint>
#include <string_view>

namespace CodePages {

// The pseudo code page of symbol fonts (character set 2).
constexpr int Symbol = 42;
constexpr int Ansi = 1252;

// The code page of a font's character set; `ansi` for the ANSI and default
// character sets (0, 1) and for unknown ones.
int CodePageOfCharSet(int charSet, int ansi = Ansi);

// True for the East Asian double-byte code pages (932, 936, 949, 950, 1361).
bool IsDoubleByte(int codePage);
// True when `b` starts a two-byte character in a double-byte code page.
bool IsLeadByte(int codePage, uint8_t b);

// The character of one byte in a single-byte code page (code pages that
// cannot be decoded here are read as Windows-1252); U+FFFD where the code
// page has no character.
char32_t DecodeByte(int codePage, uint8_t b);
// The character of a lead and a trail byte in a double-byte code page.
char32_t DecodePair(int codePage, uint8_t lead, uint8_t trail);
// Text in a code page, double-byte characters included.
QString Decode(int codePage, std::string_view bytes);

// The Unicode character a symbol font shows for `b` (private-use U+F0xx
// where there is none).
char32_t SymbolToUnicode(uint8_t b);
// Characters written as U+F020..U+F0FF for a symbol font, mapped as the byte;
// other characters unchanged.
char32_t SymbolPrivateToUnicode(char32_t c);

// True for face names of symbol fonts ("Symbol").
bool IsSymbolFace(const QString& face);

} // namespace CodePages
