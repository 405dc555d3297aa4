// Character formats: what the control words set in the state of the group,
// and the QTextCharFormat of a run.

#include "richedit/RtfReaderCore.h"

#include "richedit/RichTextProperties.h"

using namespace RichText;

namespace RtfRead {

// The table is built once, on the first call. Each entry sends its control word to CharacterWord,
// and the third argument is the Arg that CharacterWord reads for underline and caps kinds.
const TKeywordList& TRtfReader::CharacterWords()
{
    constexpr TWordHandler h = &TRtfReader::CharacterWord;
    static const TKeywordList words = {
        {"plain", Word(kwPlain, h)},
        {"f", Word(kwF, h)},
        {"fs", Word(kwFs, h)},
        {"b", Word(kwB, h)},
        {"i", Word(kwI, h)},
        {"ul", Word(kwUnderline, h, ulSingle)},
        {"ulnone", Word(kwUnderline, h, ulNone)},
        {"uld", Word(kwUnderline, h, ulDotted)},
        {"uldash", Word(kwUnderline, h, ulDash)},
        {"uldashd", Word(kwUnderline, h, ulDashDot)},
        {"uldashdd", Word(kwUnderline, h, ulDashDotDot)},
        {"uldb", Word(kwUnderline, h, ulDouble)},
        {"ulth", Word(kwUnderline, h, ulThick)},
        {"ulw", Word(kwUnderline, h, ulWord)},
        {"ulwave", Word(kwUnderline, h, ulWave)},
        {"strike", Word(kwStrike, h)},
        {"cf", Word(kwCf, h)},
        {"cb", Word(kwCb, h)},
        {"chcbpat", Word(kwCb, h)},
        {"highlight", Word(kwCb, h)},
        {"super", Word(kwSuper, h)},
        {"sub", Word(kwSub, h)},
        {"nosupersub", Word(kwNosupersub, h)},
        {"up", Word(kwUp, h)},
        {"dn", Word(kwDn, h)},
        {"v", Word(kwV, h)},
        {"protect", Word(kwProtect, h)},
        {"scaps", Word(kwCaps, h, 1)},
        {"caps", Word(kwCaps, h, 2)},
    };
    return words;
}

// Changes only S().Char, the character state of the current group. Words with no case below are
// ignored.
void TRtfReader::CharacterWord(const TWord& w)
{
    TChar& c = S().Char;
    switch (w.Kw) {
    case kwPlain: {
        int link = c.Link; // the field's hyperlink is no character format
        c = TChar{};
        c.Link = link;
        return;
    }
    case kwF:
        c.Font = std::max(0, w.Param);
        return;
    case kwFs:
        // A positive size is clamped to 2..3276 half-points, so \fs24 gives 12 pt. A zero or
        // negative size falls back to 24.
        c.HalfPoints = w.Param > 0 ? std::clamp(w.Param, 2, 3276) : 24;
        return;
    case kwB:
        c.Bold = w.On();
        return;
    case kwI:
        c.Italic = w.On();
        return;
    case kwUnderline:
        // Arg carries the underline kind from the table. When On() is false, the underline is
        // cleared whatever the word's kind.
        c.Underline = w.On() ? w.Arg : ulNone;
        return;
    case kwStrike:
        c.Strike = w.On();
        return;
    case kwCf:
        c.Fg = std::max(0, w.Param);
        return;
    case kwCb:
        c.Bg = std::max(0, w.Param);
        return;
    case kwSuper:
        c.VAlign = w.On() ? 1 : 0;
        return;
    case kwSub:
        c.VAlign = w.On() ? -1 : 0;
        return;
    case kwNosupersub:
        c.VAlign = 0;
        return;
    case kwUp:
        c.Offset = std::clamp(w.HasParam ? w.Param : 6, 0, 3276);
        return;
    case kwDn:
        c.Offset = -std::clamp(w.HasParam ? w.Param : 6, 0, 3276);
        return;
    case kwV:
        c.Hidden = w.On();
        return;
    case kwProtect:
        c.Protect = w.On();
        return;
    case kwCaps:
        // Arg is 1 for \scaps and 2 for \caps. CharFormat maps 1 to small caps and any other
        // non-zero value to all uppercase.
        c.Caps = w.On() ? w.Arg : 0;
        return;
    default:
        return;
    }
}

// Builds a fresh format from the state alone, so anything not set here stays unset rather than
// carrying over from an earlier run.
QTextCharFormat TRtfReader::CharFormat(const TChar& c) const
{
    QTextCharFormat f;
    // A negative font number falls back to DefaultFont. A number missing from the font table
    // leaves the family unset.
    auto font = Fonts.find(c.Font >= 0 ? c.Font : DefaultFont);
    if (font != Fonts.end()) {
        f.setFontFamilies(QStringList{font->second.Name});
        if (font->second.CharSet != 0)
            f.setProperty(CharSet, font->second.CharSet);
    }
    f.setFontPointSize(c.HalfPoints / 2.0);
    if (c.Bold)
        f.setFontWeight(QFont::Bold);
    if (c.Italic)
        f.setFontItalic(true);
    SetUnderlineKind(f, c.Underline);
    if (c.Strike)
        f.setFontStrikeOut(true);
    // Colour index 0, an index past the table, or an invalid colour leaves the colour unset.
    if (c.Fg > 0 && size_t(c.Fg) < Colors.size() && Colors[size_t(c.Fg)].isValid())
        f.setForeground(Colors[size_t(c.Fg)]);
    if (c.Bg > 0 && size_t(c.Bg) < Colors.size() && Colors[size_t(c.Bg)].isValid())
        f.setBackground(Colors[size_t(c.Bg)]);
    if (c.VAlign > 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.VAlign < 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (c.Offset != 0) {
        // The half-point offset is stored in twips for the writer, so 6 becomes 60. It is also
        // shown as a percentage of the font size: 6 over 24 half-points gives 25 percent.
        f.setProperty(Offset, c.Offset * 10);
        f.setBaselineOffset(c.Offset * 100.0 / c.HalfPoints);
    }
    if (c.Caps)
        f.setFontCapitalization(c.Caps == 1 ? QFont::SmallCaps : QFont::AllUppercase);
    if (c.Hidden)
        f.setProperty(Hidden, true);
    if (c.Protect)
        f.setProperty(Protected, true);
    // Only an index that falls inside Links makes the run an anchor.
    if (c.Link >= 0 && size_t(c.Link) < Links.size()) {
        f.setAnchor(true);
        f.setAnchorHref(Links[size_t(c.Link)]);
    }
    return f;
}

} // namespace RtfRead
