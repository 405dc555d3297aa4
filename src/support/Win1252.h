#pragma once
// Windows-1252, the code page of every text stored in documents. Texts are
// converted exactly once, at the edge between document bytes and UTF-8.

#include <optional>
#include <string>
#include <string_view>

// Bytes 81, 8D, 8F, 90 and 9D have no character; they map to U+0081 etc.
std::string Win1252ToUtf8(std::string_view bytes);
// The Unicode character of one byte.
char32_t Win1252ToUnicode(unsigned char byte);
// The byte of a character, or nothing when the code page cannot hold it.
std::optional<unsigned char> UnicodeToWin1252(char32_t c);
// Nothing when a character cannot be held (or the UTF-8 is malformed).
std::optional<std::string> Utf8ToWin1252(std::string_view utf8);
// Raises ETavError naming the first character that cannot be stored.
std::string Utf8ToWin1252OrRaise(std::string_view utf8);
