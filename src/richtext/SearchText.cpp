#include "richtext/SearchText.h"

#include "richedit/RichEditText.h"
#include "support/Win1252.h"

namespace {

class TRichTextPlainText : public ITavPlainText {
public:
    std::string RtfToPlain(std::string_view rtf) const override
    {
        QString text = RtfToText(rtf);
        std::string bytes;
        bytes.reserve(size_t(text.size()));
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                ++i;
            }
            auto b = UnicodeToWin1252(c);
            bytes += b ? char(*b) : '?';
        }
        return bytes;
    }
};

} // namespace

const ITavPlainText& RichTextPlainText()
{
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
