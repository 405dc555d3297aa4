// The font table (\fonttbl), the colour table (\colortbl) and the document's
// default font.

#include "richedit/RtfReaderCore.h"

#include "support/Win1252.h"

namespace RtfRead {

const TKeywordList& TRtfReader::FontWords()
{
    // \f is a character format as well (RtfReadCharacter.cpp).
    static const TKeywordList words = {
        {"fonttbl", Opens(&TRtfReader::OpenFontTable)},
        {"colortbl", Opens(&TRtfReader::OpenColorTable)},
        {"fcharset", Word(kwFcharset)},
        {"red", Word(kwRed)},
        {"green", Word(kwGreen)},
        {"blue", Word(kwBlue)},
        {"deff", Word(kwDeff, &TRtfReader::DocumentWord)},
        {"ansicpg", Word(kwIgnored)},
    };
    return words;
}

void TRtfReader::OpenFontTable(const TWord&)
{
    SetDest(TDest::FontTable);
}

void TRtfReader::OpenColorTable(const TWord&)
{
    SetDest(TDest::ColorTable);
    Red = Green = Blue = -1;
}

void TRtfReader::DocumentWord(const TWord& w)
{
    if (w.Kw == kwDeff)
        DefaultFont = std::max(0, w.Param);
}

void TRtfReader::FontTableWord(const TWord& w)
{
    switch (w.Kw) {
    case kwF:
        if (FontNumber >= 0 && !FontName.trimmed().isEmpty())
            CommitFont();
        FontNumber = std::max(0, w.Param);
        FontName.clear();
        FontCharSet = 0;
        return;
    case kwFcharset:
        FontCharSet = std::clamp(w.Param, 0, 255);
        return;
    case kwU:
        FontName += QChar(char16_t(w.Param < 0 ? w.Param + 65536 : w.Param));
        SkipCount = S().Uc;
        return;
    default:
        return;
    }
}

void TRtfReader::ColorTableWord(const TWord& w)
{
    switch (w.Kw) {
    case kwRed:
        Red = std::clamp(w.Param, 0, 255);
        return;
    case kwGreen:
        Green = std::clamp(w.Param, 0, 255);
        return;
    case kwBlue:
        Blue = std::clamp(w.Param, 0, 255);
        return;
    default:
        return;
    }
}

void TRtfReader::FontTableByte(uint8_t b)
{
    if (b == ';') {
        if (FontNumber >= 0)
            CommitFont();
        FontName.clear();
    } else if (FontNumber >= 0) {
        FontName += QChar(char16_t(Win1252ToUnicode(b)));
    }
}

void TRtfReader::FontTableEscapedByte(uint8_t b)
{
    if (FontNumber >= 0)
        FontName += QChar(char16_t(Win1252ToUnicode(b)));
}

void TRtfReader::ColorTableByte(uint8_t b)
{
    if (b != ';')
        return;
    Colors.push_back(Red < 0 && Green < 0 && Blue < 0
                         ? QColor()
                         : QColor(std::max(Red, 0), std::max(Green, 0), std::max(Blue, 0)));
    Red = Green = Blue = -1;
}

void TRtfReader::FontTableEnded()
{
    if (FontNumber >= 0 && !FontName.trimmed().isEmpty())
        CommitFont();
}

void TRtfReader::CommitFont()
{
    QString name = FontName.trimmed();
    if (!name.isEmpty() && !Fonts.count(FontNumber))
        Fonts[FontNumber] = TFont{name, FontCharSet};
    FontName.clear();
}

} // namespace RtfRead
