// The font table (\fonttbl), the colour table (\colortbl) and the document's
// default font.

#include "richedit/RtfReaderCore.h"

#include "richedit/CodePages.h"

namespace RtfRead {

// Keywords of the font and colour tables. \fonttbl, \colortbl and \fname open a destination. The
// other words are plain keywords, except \deff and \ansicpg, which carry DocumentWord as their
// handler. \f itself is listed with the character formats, but inside the font table FontTableWord
// turns it into the start of a new entry.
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
        {"ansicpg", Word(kwAnsicpg, &TRtfReader::DocumentWord)},
        {"fname", Opens(&TRtfReader::OpenFontAltName, true)},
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
    // -1 means that a component was not given, so ColorTableByte can tell an entry with no
    // components from black.
    Red = Green = Blue = -1;
}

void TRtfReader::OpenFontAltName(const TWord&)
{
    // \fname is read only inside the font table; anywhere else its group is skipped.
    if (S().Dest == TDest::FontTable)
        SetDest(TDest::FontAltName);
    else
        SetDest(TDest::Skip);
}

void TRtfReader::DocumentWord(const TWord& w)
{
    // A negative \deff becomes font 0. \ansicpg is taken only with a parameter from 1 to 65535;
    // otherwise the previous code page stays.
    if (w.Kw == kwDeff)
        DefaultFont = std::max(0, w.Param);
    else if (w.Kw == kwAnsicpg && w.HasParam && w.Param > 0 && w.Param < 65536)
        AnsiCodePage = w.Param;
}

void TRtfReader::FontTableWord(const TWord& w)
{
    switch (w.Kw) {
    case kwF:
        if (FontNumber >= 0 && !FontName.trimmed().isEmpty())
            CommitFont();
        // A negative number becomes 0. The name buffers are emptied and the charset goes back to 0
        // for the new entry.
        FontNumber = std::max(0, w.Param);
        FontName.clear();
        FontNameBytes.clear();
        FontAltNameBytes.clear();
        FontCharSet = 0;
        return;
    case kwFcharset:
        FontCharSet = std::clamp(w.Param, 0, 255);
        return;
    case kwU:
        // characters of the name in the order they came
        FontName += CodePages::Decode(
            CodePages::CodePageOfCharSet(FontCharSet, AnsiCodePage),
            std::string_view(FontNameBytes.constData(), size_t(FontNameBytes.size())));
        FontNameBytes.clear();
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
    if (S().Dest == TDest::FontAltName) {
        // In the alternate name a ';' is dropped rather than ending the entry, and bytes count
        // only once a \f has set a font number.
        if (b != ';' && FontNumber >= 0)
            FontAltNameBytes += char(b);
        return;
    }
    // ';' ends the entry. FontNumber stays set, so bytes before the next \f collect under the same
    // number, but CommitFont keeps the first name stored for it.
    if (b == ';') {
        if (FontNumber >= 0)
            CommitFont();
        FontName.clear();
        FontNameBytes.clear();
        FontAltNameBytes.clear();
    } else if (FontNumber >= 0) {
        FontNameBytes += char(b);
    }
}

void TRtfReader::FontTableEscapedByte(uint8_t b)
{
    if (S().Dest == TDest::FontAltName) {
        if (FontNumber >= 0)
            FontAltNameBytes += char(b);
        return;
    }
    // Escaped bytes are never tested for ';', so \'3b is kept as part of the name.
    if (FontNumber >= 0)
        FontNameBytes += char(b);
}

void TRtfReader::ColorTableByte(uint8_t b)
{
    // Only ';' completes a colour; any other byte is ignored.
    if (b != ';')
        return;
    // An entry with no component gives an invalid QColor. Otherwise a missing component counts as
    // 0: "\red255;" gives (255,0,0).
    Colors.push_back(Red < 0 && Green < 0 && Blue < 0
                         ? QColor()
                         : QColor(std::max(Red, 0), std::max(Green, 0), std::max(Blue, 0)));
    Red = Green = Blue = -1;
}

void TRtfReader::FontTableEnded()
{
    // A last entry with no closing ';' is still committed when either part of its name has text.
    if (FontNumber >= 0 && (!FontName.trimmed().isEmpty() || !FontNameBytes.trimmed().isEmpty()))
        CommitFont();
}

void TRtfReader::CommitFont()
{
    // The name is in the font's own character set; \fname gives the face
    // name where the entry carries one.
    int codePage = CodePages::CodePageOfCharSet(FontCharSet, AnsiCodePage);
    // Names in the Symbol code page are decoded as ANSI text.
    auto decode = [&](const QByteArray& bytes) {
        return CodePages::Decode(codePage == CodePages::Symbol ? AnsiCodePage : codePage,
                                 std::string_view(bytes.constData(), size_t(bytes.size())));
    };
    QString name = (FontName + decode(FontNameBytes)).trimmed();
    QString alt = decode(FontAltNameBytes).trimmed();
    if (!alt.isEmpty())
        name = alt;
    // A face recognised as a symbol font gets the Symbol code page whatever its \fcharset said.
    if (CodePages::IsSymbolFace(name))
        codePage = CodePages::Symbol;
    // Empty names are dropped, and an existing entry for the number is never overwritten.
    if (!name.isEmpty() && !Fonts.count(FontNumber))
        Fonts[FontNumber] = TFont{name, FontCharSet, codePage};
    FontName.clear();
    FontNameBytes.clear();
    FontAltNameBytes.clear();
}

} // namespace RtfRead
