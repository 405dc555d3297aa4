#pragma once
// Helpers of the programs that write sample documents: the 8-bit text that
// node properties hold, and rich texts written as RTF.

#include "support/StoredText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SampleText {

// The stored text of a UTF-8 text; raises for characters outside the code
// page.
inline TStoredText Text(const std::string& utf8)
{
    return TStoredText::FromUtf8(utf8);
}

// A UTF-8 text as RTF: characters above 127 as \'hh escapes of their 8-bit
// code, and "\", "{", "}" escaped.
inline std::string RtfEscape(const std::string& utf8)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    TStoredText stored = Text(utf8);
    for (char c : stored.Bytes()) {
        auto b = uint8_t(c);
        if (b >= 0x80) {
            out += "\\'";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            if (c == '\\' || c == '{' || c == '}')
                out += '\\';
            out += c;
        }
    }
    return out;
}

// The start of an RTF document in the program's default font (Arial 10 pt)
// up to the first paragraph's text.
inline const char* RtfStart()
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss"
           "\\fcharset0 Arial;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";
}

// An RTF document with one paragraph per text (UTF-8).
inline std::string RtfParagraphs(const std::vector<std::string>& paragraphs)
{
    std::string rtf = RtfStart();
    for (const std::string& paragraph : paragraphs)
        rtf += RtfEscape(paragraph) + "\\par\r\n";
    rtf += "}\r\n";
    return rtf;
}

} // namespace SampleText
