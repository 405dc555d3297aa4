/*
 * Turns stored RTF into the Windows-1252 bytes of its visible text for the full-text search. One
 * shared converter without state serves every caller, and the search tools carry a pointer to it.
 */
#include "richtext/SearchText.h"

#include "richedit/RichEditText.h"
#include "support/Win1252.h"

namespace {

class TRichTextPlainText : public ITavPlainText {
public:
    std::string RtfToPlain(std::string_view rtf) const override
    {
        QString text = RtfToText(rtf);
        // Each UTF-16 unit yields at most one byte, so the buffer never grows and is cut to the
        // bytes written at the end.
        std::string bytes(size_t(text.size()), '\0');
        char* out = bytes.data();
        const QChar* in = text.constData();
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            char16_t u = in[i].unicode();
            if (u < 0x80) { // most of the text
                *out++ = char(u);
                continue;
            }
            char32_t c = u;
            // A surrogate pair is one character and gives one output byte; a lone surrogate goes
            // on as it stands.
            if (in[i].isHighSurrogate() && i + 1 < n && in[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(in[i], in[i + 1]);
                ++i;
            }
            // A character with no Windows-1252 byte becomes '?'.
            auto b = UnicodeToWin1252(c);
            *out++ = b ? char(*b) : '?';
        }
        bytes.resize(size_t(out - bytes.data()));
        return bytes;
    }
};

} // namespace

const ITavPlainText& RichTextPlainText()
{
    // A function-local static is built once, thread-safely, on first use.
    static const TRichTextPlainText plain;
    return plain;
}

TSearchTools RichTextSearchTools(int workers)
{
    TSearchTools tools;
    tools.PlainText = &RichTextPlainText();
    tools.Workers = workers;
    return tools;
}
