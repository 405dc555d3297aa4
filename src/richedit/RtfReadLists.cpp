// The list table (\listtable), the list-override table (\listoverridetable)
// and the older paragraph numbering (\pn), and the list format they give a
// paragraph.

#include "richedit/RtfReaderCore.h"

#include "richedit/RichTextProperties.h"
#include "support/Win1252.h"

using namespace RichText;

namespace RtfRead {

namespace {

// Maps \levelnfc values 0 to 4 to numbered styles; every other value becomes a bullet. ListFormat
// handles 255 before calling this.
QTextListFormat::Style StyleFromNfc(int nfc)
{
    switch (nfc) {
    case 0:
        return QTextListFormat::ListDecimal;
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    default:
        return QTextListFormat::ListDisc;
    }
}

} // namespace

// \levelnfc and \levelnfcn share one keyword. Each \pn kind word carries its QTextListFormat style
// as Arg, which PnWord stores. \pnlvlbody and \pnlvlcont change nothing, so the decimal default
// set by OpenPn stays.
const TKeywordList& TRtfReader::ListWords()
{
    // \ls and \ilvl of a paragraph are paragraph formats (RtfReadParagraph.cpp).
    static const TKeywordList words = {
        {"listtable", Opens(&TRtfReader::OpenListTable, true)},
        {"list", Opens(&TRtfReader::OpenList)},
        {"listlevel", Opens(&TRtfReader::OpenListLevel)},
        {"leveltext", Opens(&TRtfReader::OpenLevelText)},
        {"listoverridetable", Opens(&TRtfReader::OpenListOverrideTable, true)},
        {"listoverride", Opens(&TRtfReader::OpenListOverride)},
        {"levelnfc", Word(kwLevelnfc)},
        {"levelnfcn", Word(kwLevelnfc)},
        {"levelstartat", Word(kwLevelstartat)},
        {"listid", Word(kwListid)},
        {"pn", Opens(&TRtfReader::OpenPn, true)},
        {"pntxta", Opens(&TRtfReader::OpenPnTxtA, true)},
        {"pntxtb", Opens(&TRtfReader::OpenPnTxtB, true)},
        {"pnlvlblt", Word(kwPnKind, nullptr, QTextListFormat::ListDisc)},
        {"pnlvlbody", Word(kwIgnored)},
        {"pnlvlcont", Word(kwIgnored)},
        {"pndec", Word(kwPnKind, nullptr, QTextListFormat::ListDecimal)},
        {"pnlcltr", Word(kwPnKind, nullptr, QTextListFormat::ListLowerAlpha)},
        {"pnucltr", Word(kwPnKind, nullptr, QTextListFormat::ListUpperAlpha)},
        {"pnlcrm", Word(kwPnKind, nullptr, QTextListFormat::ListLowerRoman)},
        {"pnucrm", Word(kwPnKind, nullptr, QTextListFormat::ListUpperRoman)},
        {"pnstart", Word(kwPnstart)},
    };
    return words;
}

void TRtfReader::OpenListTable(const TWord&)
{
    SetDest(TDest::ListTable);
}

void TRtfReader::OpenList(const TWord&)
{
    // \list opens only inside \listtable; elsewhere the destination is unchanged. The list
    // collected before is dropped here, so ListEnded must have stored it.
    if (S().Dest == TDest::ListTable) {
        SetDest(TDest::List);
        CurrentList = TListDef{};
    }
}

void TRtfReader::OpenListLevel(const TWord&)
{
    // At most nine levels are kept. Extra \listlevel groups add none, so their words change the
    // ninth level.
    if (S().Dest == TDest::List && CurrentList.Levels.size() < 9)
        CurrentList.Levels.push_back(TListLevel{});
}

void TRtfReader::OpenLevelText(const TWord&)
{
    // Level text needs a level to belong to; without one its group is skipped.
    if (S().Dest == TDest::List && !CurrentList.Levels.empty()) {
        SetDest(TDest::LevelText);
        CurrentList.Levels.back().Text.clear();
    } else {
        SetDest(TDest::Skip);
    }
}

void TRtfReader::OpenListOverrideTable(const TWord&)
{
    SetDest(TDest::ListOverrideTable);
}

void TRtfReader::OpenListOverride(const TWord&)
{
    // CurrentOverrideId starts at 0, so an override without \listid maps to list id 0.
    if (S().Dest == TDest::ListOverrideTable) {
        SetDest(TDest::ListOverride);
        CurrentOverrideId = 0;
    }
}

void TRtfReader::OpenPn(const TWord&)
{
    // The defaults go into the group's own state: decimal numbering from 1 with no texts. PnEnded
    // copies the result to the parent when the group closes.
    SetDest(TDest::Pn);
    TPara& p = S().Para;
    p.PnKind = QTextListFormat::ListDecimal;
    p.PnStart = 1;
    p.PnTxtA.clear();
    p.PnTxtB.clear();
}

void TRtfReader::OpenListText(const TWord&)
{
    // \listtext is collected only in body text and only when a document is built; ApplyParagraph
    // consumes ListTextRun.
    if (S().Dest == TDest::Text && !Plain) {
        SetDest(TDest::ListText);
        ListTextRun.clear();
    } else {
        SetDest(TDest::Skip);
    }
}

void TRtfReader::OpenPnTxtA(const TWord&)
{
    // The text after the number (\pntxta) is read only inside \pn.
    if (S().Dest == TDest::Pn) {
        SetDest(TDest::PnTxtA);
        S().Para.PnTxtA.clear();
    } else {
        SetDest(TDest::Skip);
    }
}

void TRtfReader::OpenPnTxtB(const TWord&)
{
    // The text before the number (\pntxtb) is read only inside \pn.
    if (S().Dest == TDest::Pn) {
        SetDest(TDest::PnTxtB);
        S().Para.PnTxtB.clear();
    } else {
        SetDest(TDest::Skip);
    }
}

void TRtfReader::ListWord(const TWord& w)
{
    // \listid is stored even before any level. Format and start words change the latest level,
    // with the start clamped to 0..32767.
    if (w.Kw == kwListid) {
        CurrentList.Id = w.Param;
        return;
    }
    if (CurrentList.Levels.empty())
        return;
    if (w.Kw == kwLevelnfc)
        CurrentList.Levels.back().Nfc = w.Param;
    else if (w.Kw == kwLevelstartat)
        CurrentList.Levels.back().Start = std::clamp(w.Param, 0, 32767);
}

void TRtfReader::ListOverrideWord(const TWord& w)
{
    // \ls maps the override number to the \listid seen before it in the group; a repeated \ls
    // number replaces the earlier mapping.
    if (w.Kw == kwListid)
        CurrentOverrideId = w.Param;
    else if (w.Kw == kwLs)
        ListOverrides[w.Param] = CurrentOverrideId;
}

void TRtfReader::LevelTextWord(const TWord& w)
{
    if (w.Kw == kwU && !CurrentList.Levels.empty()) {
        CurrentList.Levels.back().Text += QChar(char16_t(w.Param < 0 ? w.Param + 65536 : w.Param));
        SkipCount = S().Uc;
    }
}

void TRtfReader::PnWord(const TWord& w)
{
    TPara& p = S().Para;
    switch (w.Kw) {
    case kwPnKind:
        p.PnKind = w.Arg;
        return;
    case kwPnstart:
        p.PnStart = std::clamp(w.Param, 0, 32767);
        return;
    default:
        return;
    }
}

void TRtfReader::LevelTextEscapedByte(uint8_t b)
{
    // the level text starts with its length and holds the level numbers 0..8
    if (!CurrentList.Levels.empty())
        CurrentList.Levels.back().Text += QChar(char16_t(b < 0x20 ? b : Win1252ToUnicode(b)));
}

void TRtfReader::ListEnded(TState& parent)
{
    // Only lists read inside the list table are stored; a repeated id replaces the earlier list.
    if (parent.Dest == TDest::ListTable)
        ListDefs[CurrentList.Id] = CurrentList;
}

void TRtfReader::PnEnded(const TState& old, TState& parent)
{
    // Inside an enclosing \pn group nothing is copied. Otherwise the numbering settings outlive
    // the group by going to the parent's paragraph.
    if (parent.Dest == TDest::Pn)
        return;
    TPara& p = parent.Para;
    p.PnKind = old.Para.PnKind;
    p.PnStart = old.Para.PnStart;
    p.PnTxtA = old.Para.PnTxtA;
    p.PnTxtB = old.Para.PnTxtB;
}

void TRtfReader::PnTextEnded(const TState& old, TState& parent)
{
    // \pntxta and \pntxtb texts are handed up to their \pn group.
    if (parent.Dest == TDest::Pn) {
        parent.Para.PnTxtA = old.Para.PnTxtA;
        parent.Para.PnTxtB = old.Para.PnTxtB;
    }
}

// *key tells the caller the kind: 1 for \ls numbering, 2 for \pn numbering, -1 for a level with no
// number (format 255), and 0 for no list.
QTextListFormat TRtfReader::ListFormat(const TPara& p, int* key) const
{
    QTextListFormat lf;
    lf.setIndent(0);
    if (p.Ls > 0) {
        auto over = ListOverrides.find(p.Ls);
        // When no override exists for the \ls number, that number is used as a list id directly.
        auto def = ListDefs.find(over != ListOverrides.end() ? over->second : p.Ls);
        const TListLevel* level = nullptr;
        if (def != ListDefs.end() && size_t(p.Ilvl) < def->second.Levels.size())
            level = &def->second.Levels[size_t(p.Ilvl)];
        // A paragraph whose list or level is unknown still becomes a bullet list.
        if (!level) {
            lf.setStyle(QTextListFormat::ListDisc);
        } else if (level->Nfc == 255) {
            *key = -1;
            return lf;
        } else {
            lf.setStyle(StyleFromNfc(level->Nfc));
            if (lf.style() != QTextListFormat::ListDisc) {
                lf.setProperty(ListStart, std::max(1, level->Start));
                // level text: length, then text with placeholders 0..8
                QString t = level->Text.mid(1);
                qsizetype first = -1, last = -1;
                for (qsizetype i = 0; i < t.size(); ++i) {
                    if (t[i].unicode() < 9) {
                        if (first < 0)
                            first = i;
                        last = i;
                    }
                }
                if (first >= 0) {
                    QString prefix = t.left(first), suffix = t.mid(last + 1);
                    suffix.remove(QLatin1Char(';'));
                    // The suffix is set even when empty, so the default suffix after the number is
                    // replaced; a prefix is set only when present.
                    if (!prefix.isEmpty())
                        lf.setNumberPrefix(prefix);
                    lf.setNumberSuffix(suffix);
                }
            }
        }
        *key = 1;
        return lf;
    }
    // Qt's list styles are all nonzero, so a PnKind of 0 means no \pn numbering.
    if (p.PnKind != 0) {
        lf.setStyle(QTextListFormat::Style(p.PnKind));
        if (p.PnKind != QTextListFormat::ListDisc) {
            // The text before the number (\pntxtb) becomes the prefix and the text after it
            // (\pntxta) the suffix.
            lf.setProperty(ListStart, std::max(1, p.PnStart));
            if (!p.PnTxtB.isEmpty())
                lf.setNumberPrefix(p.PnTxtB);
            lf.setNumberSuffix(p.PnTxtA);
        }
        *key = 2;
        return lf;
    }
    *key = 0;
    return lf;
}

} // namespace RtfRead
