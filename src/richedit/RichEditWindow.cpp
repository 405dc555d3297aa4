/*
 * Implements the rich edit window interface on top of a QTextDocument. The free converters
 * translate between the control's format records (twips, effect bits and masks) and Qt formats,
 * whose lengths are pixels at 96 per inch, so one pixel is 15 twips. TTextDocumentRichEditWindow
 * keeps the document, a selection cursor, a default character format and a scroll position.
 * Selection methods read the cursor through Selection(), edit with cursors of their own and hand
 * the result back through SetSelectionCursor. Text positions follow the document's raw characters:
 * paragraph separators read as CR, line separators as vertical tab, and table frame marks as CR or
 * tab.
 */
#include "richedit/RichEditWindow.h"

#include "richedit/PictureDrawing.h"
#include "richedit/RichTextProperties.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"
#include "support/Stream.h"
#include "support/Win1252.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <cmath>

using namespace RichText;

namespace {

// Windows colour value with red in the low byte, then green and blue; FromColorRef undoes it and
// ignores anything above bit 23.
uint32_t ColorRef(const QColor& c)
{
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}
QColor FromColorRef(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A table's marks read as the control's text of a row: a tab between
// cells, a paragraph break before and after each row.
QChar TableMark(const QTextDocument& document, int position)
{
    // U+FDD1 gives a CR. For any other mark, the cell just after it decides: column 0 gives CR and
    // any other column a tab, while a mark outside any table gives CR.
    if (document.characterAt(position).unicode() == 0xFDD1)
        return QLatin1Char('\r');
    // QTextCursor needs a mutable document; this cursor only reads.
    QTextCursor c(const_cast<QTextDocument*>(&document));
    c.setPosition(position + 1);
    QTextTable* table = c.currentTable();
    if (!table)
        return QLatin1Char('\r');
    QTextTableCell cell = table->cellAt(position + 1);
    return cell.column() == 0 ? QLatin1Char('\r') : QLatin1Char('\t');
}

// 96 pixels against 1440 twips per inch makes one pixel 15 twips, e.g. 48 px gives 720.
int Twips(double px)
{
    return int(std::lround(px * 15));
}

// A zero length clears the property instead of storing 0, so the format stays equal to one that
// never set it.
void SetOrClear(QTextFormat& f, int property, double px)
{
    if (px != 0)
        f.setProperty(property, px);
    else
        f.clearProperty(property);
}

QTextListFormat ListFormatFor(const TParaFormat& p)
{
    QTextListFormat lf;
    // Indent 0 keeps the list from adding indentation of its own; the block margins carry it.
    lf.setIndent(0);
    switch (p.Numbering) {
    case PFN_ARABIC:
        lf.setStyle(QTextListFormat::ListDecimal);
        break;
    case PFN_LCLETTER:
        lf.setStyle(QTextListFormat::ListLowerAlpha);
        break;
    case PFN_UCLETTER:
        lf.setStyle(QTextListFormat::ListUpperAlpha);
        break;
    case PFN_LCROMAN:
        lf.setStyle(QTextListFormat::ListLowerRoman);
        break;
    case PFN_UCROMAN:
        lf.setStyle(QTextListFormat::ListUpperRoman);
        break;
    default:
        // Bullets return here without a start number or punctuation.
        lf.setStyle(QTextListFormat::ListDisc);
        return lf;
    }
    // Numbering starts at 1 at the least.
    lf.setProperty(ListStart, std::max<int>(1, p.NumberingStart));
    // Only the bits 0xF00 choose the punctuation; anything unrecognised gets a trailing period.
    switch (p.NumberingStyle & 0xF00) {
    case PFNS_PAREN:
        lf.setNumberSuffix(QStringLiteral(")"));
        break;
    case PFNS_PARENS:
        lf.setNumberPrefix(QStringLiteral("("));
        lf.setNumberSuffix(QStringLiteral(")"));
        break;
    case PFNS_PLAIN:
        lf.setNumberSuffix(QString());
        break;
    default:
        lf.setNumberSuffix(QStringLiteral("."));
        break;
    }
    return lf;
}

// Lists count as equal when style, start, prefix and suffix agree; SetParaFormat uses this to keep
// a block in its list or join it to the previous one.
bool SameList(const QTextListFormat& a, const QTextListFormat& b)
{
    return a.style() == b.style() && ListStartOf(a) == ListStartOf(b) &&
           a.numberPrefix() == b.numberPrefix() && a.numberSuffix() == b.numberSuffix();
}

} // namespace

// ---- format records ----

TCharFormat CharFormatFromQt(const QTextCharFormat& f, const QFont& defaultFont)
{
    TCharFormat c;
    // Every field is reported; the selection readers clear bits afterwards where the selection
    // disagrees.
    c.Mask = CFM_ALL | CFM_BACKCOLOR | CFM_HIDDEN | CFM_SUPERSCRIPT | CFM_UNDERLINETYPE;
    // Only an explicitly set weight of DemiBold or more counts as bold.
    if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold)
        c.Effects |= CFE_BOLD;
    if (f.fontItalic())
        c.Effects |= CFE_ITALIC;
    // The stored underline kind wins; otherwise any Qt underline except the spell-check one reads
    // as single.
    int underline =
        f.hasProperty(UnderlineKind) ? f.intProperty(UnderlineKind)
        : (f.fontUnderline() || (f.underlineStyle() != QTextCharFormat::NoUnderline &&
                                 f.underlineStyle() != QTextCharFormat::SpellCheckUnderline))
            ? int(ulSingle)
            : int(ulNone);
    if (underline != ulNone)
        c.Effects |= CFE_UNDERLINE;
    c.UnderlineType = uint8_t(underline);
    if (f.fontStrikeOut())
        c.Effects |= CFE_STRIKEOUT;
    if (f.boolProperty(Protected))
        c.Effects |= CFE_PROTECTED;
    if (f.isAnchor())
        c.Effects |= CFE_LINK;
    if (f.boolProperty(Hidden))
        c.Effects |= CFE_HIDDEN;
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        c.Effects |= CFE_SUPERSCRIPT;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        c.Effects |= CFE_SUBSCRIPT;
    // The point size falls back to the default font's, then to 10; Height is twips, e.g. 10.5 pt
    // gives 210.
    double points = f.fontPointSize() > 0          ? f.fontPointSize()
                    : defaultFont.pointSizeF() > 0 ? defaultFont.pointSizeF()
                                                   : 10;
    c.Height = int32_t(std::lround(points * 20));
    c.Offset = f.intProperty(Offset);
    // No brush means automatic colour rather than a stored one; the same holds for the background.
    if (f.foreground().style() == Qt::NoBrush)
        c.Effects |= CFE_AUTOCOLOR;
    else
        c.TextColor = ColorRef(f.foreground().color());
    if (f.background().style() == Qt::NoBrush)
        c.Effects |= CFE_AUTOBACKCOLOR;
    else
        c.BackColor = ColorRef(f.background().color());
    c.CharSet = uint8_t(f.intProperty(CharSet));
    QString face = f.fontFamilies().toStringList().value(0);
    // The first family, or the default font's family when there is none, cut to 31 characters.
    c.FaceName = (face.isEmpty() ? defaultFont.family() : face).left(31);
    return c;
}

// Only fields whose mask bits are set change; everything else in `f` stays as it was.
void ApplyCharFormat(const TCharFormat& c, QTextCharFormat& f)
{
    // For a masked flag, a set effect bit sets the property and a clear bit removes it instead of
    // storing false.
    auto flag = [&](uint32_t bit, int property, auto set) {
        if (!(c.Mask & bit))
            return;
        if (c.Effects & bit)
            set();
        else
            f.clearProperty(property);
    };
    flag(CFM_BOLD, QTextFormat::FontWeight, [&] { f.setFontWeight(QFont::Bold); });
    flag(CFM_ITALIC, QTextFormat::FontItalic, [&] { f.setFontItalic(true); });
    flag(CFM_STRIKEOUT, QTextFormat::FontStrikeOut, [&] { f.setFontStrikeOut(true); });
    flag(CFM_PROTECTED, Protected, [&] { f.setProperty(Protected, true); });
    flag(CFM_HIDDEN, Hidden, [&] { f.setProperty(Hidden, true); });
    // Either the underline bit or the type may be masked alone. With only the type, any type but
    // none turns underline on; with only the bit, the kind is single. All three underline
    // properties are cleared first so no old style survives.
    if (c.Mask & (CFM_UNDERLINE | CFM_UNDERLINETYPE)) {
        int kind = (c.Mask & CFM_UNDERLINETYPE) ? int(c.UnderlineType) : int(ulSingle);
        bool on = (c.Mask & CFM_UNDERLINE) ? (c.Effects & CFE_UNDERLINE) != 0 : kind != ulNone;
        f.clearProperty(QTextFormat::TextUnderlineStyle);
        f.clearProperty(QTextFormat::FontUnderline);
        f.clearProperty(UnderlineKind);
        if (on)
            SetUnderlineKind(f, kind);
    }
    if (c.Mask & CFM_LINK) {
        // Turning a link off also drops its target.
        if (c.Effects & CFE_LINK)
            f.setAnchor(true);
        else {
            f.clearProperty(QTextFormat::IsAnchor);
            f.clearProperty(QTextFormat::AnchorHref);
        }
    }
    if ((c.Mask & CFM_SUPERSCRIPT)) {
        // Superscript wins when both effects are set; with neither, the alignment is cleared.
        if (c.Effects & CFE_SUPERSCRIPT)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (c.Effects & CFE_SUBSCRIPT)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        else
            f.clearProperty(QTextFormat::TextVerticalAlignment);
    }
    // Twips are clamped to 20..32760, that is 1 to 1638 points.
    if ((c.Mask & CFM_SIZE) && c.Height > 0)
        f.setFontPointSize(std::clamp(c.Height, 20, 32760) / 20.0);
    // This runs after the size, so the baseline offset is a percentage of the new point size: 60
    // twips (3 pt) at 12 pt gives 25 %. The twips value is kept as well so it reads back exactly.
    if (c.Mask & CFM_OFFSET) {
        if (c.Offset != 0) {
            f.setProperty(Offset, c.Offset);
            double points = f.fontPointSize() > 0 ? f.fontPointSize() : 10;
            f.setBaselineOffset(c.Offset / 20.0 * 100 / points);
        } else {
            f.clearProperty(Offset);
            f.clearProperty(QTextFormat::TextBaselineOffset);
        }
    }
    if (c.Mask & CFM_COLOR) {
        if (c.Effects & CFE_AUTOCOLOR)
            f.clearForeground();
        else
            f.setForeground(FromColorRef(c.TextColor));
    }
    if (c.Mask & CFM_BACKCOLOR) {
        if (c.Effects & CFE_AUTOBACKCOLOR)
            f.clearBackground();
        else
            f.setBackground(FromColorRef(c.BackColor));
    }
    // Character set 0 is stored as no property at all.
    if (c.Mask & CFM_CHARSET) {
        if (c.CharSet)
            f.setProperty(CharSet, int(c.CharSet));
        else
            f.clearProperty(CharSet);
    }
    // An empty face name leaves the font family alone.
    if ((c.Mask & CFM_FACE) && !c.FaceName.isEmpty())
        f.setFontFamilies(QStringList{c.FaceName.left(31)});
}

TParaFormat ParaFormatFromQt(const QTextBlock& block)
{
    QTextBlockFormat f = block.blockFormat();
    TParaFormat p;
    p.Mask = PFM_ALL;
    // Qt's left margin is where wrapped lines start, and its text indent moves the first line from
    // there. The record holds the first line's indent and the offset of the other lines from it.
    // Example: left margin 48 px and text indent -24 px give li 720 and fi -360, so StartIndent
    // 360 and Offset 360.
    int li = Twips(f.leftMargin()), fi = Twips(f.textIndent());
    p.StartIndent = li + fi;
    p.Offset = -fi;
    p.RightIndent = Twips(f.rightMargin());
    Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    // Centre is tested first, then justify, then right; anything else is left.
    p.Alignment = (a & Qt::AlignHCenter)   ? PFA_CENTER
                  : (a & Qt::AlignJustify) ? PFA_JUSTIFY
                  : (a & Qt::AlignRight)   ? PFA_RIGHT
                                           : PFA_LEFT;
    // Stored stops ("position,alignment,leader;" in twips) are preferred because they keep leaders
    // and exact positions. Each becomes the position in bits 0-23, the alignment in bits 24-27 and
    // the leader in bits 28-31.
    QString stored = f.stringProperty(TabStops);
    if (!stored.isEmpty()) {
        for (const QString& entry : stored.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QStringList v = entry.split(QLatin1Char(','));
            // stored 1 right, 2 centre, 3 decimal; the record has 1 centre, 2 right
            static const int align[] = {0, 2, 1, 3};
            p.Tabs.push_back((v.value(0).toInt() & 0xFFFFFF) |
                             (align[v.value(1).toInt() & 3] << 24) |
                             ((v.value(2).toInt() & 0xF) << 28));
        }
    } else if (!f.hasProperty(TableCells)) {
        for (const QTextOption::Tab& t : f.tabPositions()) {
            int align = t.type == QTextOption::CenterTab      ? 1
                        : t.type == QTextOption::RightTab     ? 2
                        : t.type == QTextOption::DelimiterTab ? 3
                                                              : 0;
            p.Tabs.push_back((Twips(t.position) & 0xFFFFFF) | (align << 24));
        }
    }
    p.SpaceBefore = Twips(f.topMargin());
    p.SpaceAfter = Twips(f.bottomMargin());
    // LineSpacing holds twips, or with the multiple flag 240ths of a line. 240, 360 and 480 are
    // rules 0-2, and other multiples become rule 5 in twentieths, e.g. 300 gives 25. Positive
    // plain values are rule 3, and negative ones rule 4 with the sign dropped.
    if (f.hasProperty(LineSpacing)) {
        int sl = f.intProperty(LineSpacing);
        if (f.intProperty(LineSpacingRule)) {
            if (sl == 240)
                p.LineSpacingRule = 0;
            else if (sl == 360)
                p.LineSpacingRule = 1;
            else if (sl == 480)
                p.LineSpacingRule = 2;
            else {
                p.LineSpacingRule = 5;
                p.LineSpacing = sl / 12;
            }
        } else if (sl > 0) {
            p.LineSpacingRule = 3;
            p.LineSpacing = sl;
        } else {
            p.LineSpacingRule = 4;
            p.LineSpacing = -sl;
        }
    }
    p.PageBreakBefore = (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0;
    if (QTextList* list = block.textList()) {
        QTextListFormat lf = list->format();
        switch (lf.style()) {
        case QTextListFormat::ListDecimal:
            p.Numbering = PFN_ARABIC;
            break;
        case QTextListFormat::ListLowerAlpha:
            p.Numbering = PFN_LCLETTER;
            break;
        case QTextListFormat::ListUpperAlpha:
            p.Numbering = PFN_UCLETTER;
            break;
        case QTextListFormat::ListLowerRoman:
            p.Numbering = PFN_LCROMAN;
            break;
        case QTextListFormat::ListUpperRoman:
            p.Numbering = PFN_UCROMAN;
            break;
        default:
            p.Numbering = PFN_BULLET;
            break;
        }
        // The start is clamped into the record's 16-bit field.
        p.NumberingStart = int16_t(std::clamp(ListStartOf(lf), 0, 32767));
        QString suffix = lf.numberSuffix();
        // A prefix means both parentheses, a lone ")" suffix one parenthesis, an empty suffix no
        // punctuation, and anything else a period.
        p.NumberingStyle = !lf.numberPrefix().isEmpty()   ? PFNS_PARENS
                           : suffix == QLatin1String(")") ? PFNS_PAREN
                           : suffix.isEmpty()             ? PFNS_PLAIN
                                                          : PFNS_PERIOD;
    }
    return p;
}

void ApplyParaFormat(const TParaFormat& p, QTextBlockFormat& f)
{
    // This starts from the block's current indents, so a record that masks only one of them keeps
    // the other.
    int li = Twips(f.leftMargin()), fi = Twips(f.textIndent());
    int start = li + fi, offset = -fi;
    if (p.Mask & PFM_STARTINDENT)
        start = p.StartIndent;
    if (p.Mask & PFM_OFFSET)
        offset = p.Offset;
    if (p.Mask & (PFM_STARTINDENT | PFM_OFFSET)) {
        // The inverse of ParaFormatFromQt: StartIndent 360 and Offset 360 give a left margin of 48
        // px and a text indent of -24 px.
        SetOrClear(f, QTextFormat::BlockLeftMargin, (start + offset) / 15.0);
        SetOrClear(f, QTextFormat::TextIndent, -offset / 15.0);
    }
    if (p.Mask & PFM_RIGHTINDENT)
        SetOrClear(f, QTextFormat::BlockRightMargin, p.RightIndent / 15.0);
    if (p.Mask & PFM_ALIGNMENT) {
        switch (p.Alignment) {
        case PFA_CENTER:
            f.setAlignment(Qt::AlignHCenter);
            break;
        case PFA_RIGHT:
            f.setAlignment(Qt::AlignRight);
            break;
        case PFA_JUSTIFY:
            f.setAlignment(Qt::AlignJustify);
            break;
        default:
            f.clearProperty(QTextFormat::BlockAlignment);
            break;
        }
    }
    if (p.Mask & PFM_TABSTOPS) {
        // Both tab representations are cleared and rebuilt together so they cannot disagree; an
        // empty list leaves neither.
        f.clearProperty(TabStops);
        f.clearProperty(QTextFormat::TabPositions);
        if (!p.Tabs.empty()) {
            QString text;
            QList<QTextOption::Tab> tabs;
            for (int32_t t : p.Tabs) {
                int pos = t & 0xFFFFFF, align = (t >> 24) & 0xF, leader = (t >> 28) & 0xF;
                // Swapping codes 1 and 2 is its own inverse, so the same table maps record codes
                // to stored ones and back.
                static const int stored[] = {0, 2, 1, 3};
                text += QStringLiteral("%1,%2,%3;").arg(pos).arg(stored[align & 3]).arg(leader);
                static const QTextOption::TabType types[] = {
                    QTextOption::LeftTab, QTextOption::CenterTab, QTextOption::RightTab,
                    QTextOption::DelimiterTab};
                // Decimal tabs align on a comma.
                tabs << QTextOption::Tab(pos / 15.0, types[align & 3],
                                         (align & 3) == 3 ? QChar(',') : QChar());
            }
            f.setProperty(TabStops, text);
            f.setTabPositions(tabs);
        }
    }
    if (p.Mask & PFM_SPACEBEFORE)
        SetOrClear(f, QTextFormat::BlockTopMargin, p.SpaceBefore / 15.0);
    if (p.Mask & PFM_SPACEAFTER)
        SetOrClear(f, QTextFormat::BlockBottomMargin, p.SpaceAfter / 15.0);
    if (p.Mask & PFM_LINESPACING) {
        // All four spacing properties are cleared first; rule 0 and unknown rules leave them
        // cleared.
        f.clearProperty(LineSpacing);
        f.clearProperty(LineSpacingRule);
        f.clearProperty(QTextFormat::LineHeight);
        f.clearProperty(QTextFormat::LineHeightType);
        int sl = 0, mult = 0;
        switch (p.LineSpacingRule) {
        case 1:
            sl = 360, mult = 1;
            break;
        case 2:
            sl = 480, mult = 1;
            break;
        case 3:
            sl = p.LineSpacing;
            break;
        case 4:
            sl = -std::abs(p.LineSpacing);
            break;
        case 5:
            sl = p.LineSpacing * 12, mult = 1;
            break;
        default:
            break;
        }
        if (sl != 0) {
            f.setProperty(LineSpacing, sl);
            if (mult)
                f.setProperty(LineSpacingRule, 1);
            // Multiples become a percentage of 240, e.g. 360 gives 150 %; positive twips give a
            // minimum height and negative twips a fixed one.
            if (mult)
                f.setLineHeight(sl * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
            else if (sl > 0)
                f.setLineHeight(sl / 15.0, QTextBlockFormat::MinimumHeight);
            else
                f.setLineHeight(-sl / 15.0, QTextBlockFormat::FixedHeight);
        }
    }
    if (p.Mask & PFM_PAGEBREAKBEFORE) {
        if (p.PageBreakBefore)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        else
            f.clearProperty(QTextFormat::PageBreakPolicy);
    }
}

// ---- base ----

void TRichEditWindowBase::BeginUpdate()
{
    // Calls nest: only the outermost BeginUpdate turns redrawing off, and only the matching last
    // EndUpdate turns it on again; a surplus EndUpdate does nothing.
    if (FUpdateCount++ == 0)
        SetRedraw(false);
}

void TRichEditWindowBase::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        SetRedraw(true);
}

void TRichEditWindowBase::Clear()
{
    // Selecting everything and streaming in empty plain text replaces the whole content.
    SetSelection(0, -1);
    TMemoryStream empty;
    StreamIn(empty, SF_TEXT);
}

// ---- QTextDocument window ----

TTextDocumentRichEditWindow::TTextDocumentRichEditWindow(QTextDocument* document, bool owns)
    : FDocument(document), FOwns(owns), FCursor(document)
{
    InstallPictureDrawing(*document);
}

TTextDocumentRichEditWindow::~TTextDocumentRichEditWindow()
{
    // The cursor is released before the document it points into may be deleted.
    FCursor = QTextCursor();
    if (FOwns)
        delete FDocument;
}

void TTextDocumentRichEditWindow::Clear()
{
    QTextCursor c(FDocument);
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    // Removing the text leaves the last block's format and list in place, so both are reset here;
    // the default character format then goes to the empty block and the caret.
    c.setBlockFormat(QTextBlockFormat());
    if (QTextList* list = c.currentList())
        list->remove(c.block());
    c.setBlockCharFormat(FDefaultFormat);
    c.setCharFormat(FDefaultFormat);
    SetSelectionCursor(c);
}

void TTextDocumentRichEditWindow::Reformat(int)
{
    // Asks the layout for the document size and discards it; the argument is ignored.
    if (FDocument->documentLayout())
        FDocument->documentLayout()->documentSize();
}

QRect TTextDocumentRichEditWindow::GetClientRect()
{
    // A fixed area whose width matches the 640-pixel text width that RichEditWindow sets.
    return QRect(0, 0, 640, 480);
}

void TTextDocumentRichEditWindow::SetSelection(int start, int end)
{
    int length = GetTextLength();
    // A negative start puts the caret at the end; a negative end selects to the end, so (0, -1)
    // selects everything. Positions beyond the text are clamped.
    if (start < 0) {
        start = end = length;
    } else {
        start = std::min(start, length);
        end = end < 0 ? length : std::clamp(end, 0, length);
    }
    QTextCursor c(FDocument);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    SetSelectionCursor(c);
}

void TTextDocumentRichEditWindow::GetSelection(int& start, int& end)
{
    QTextCursor c = Selection();
    start = c.selectionStart();
    end = c.selectionEnd();
}

TCharFormat TTextDocumentRichEditWindow::GetSelectionCharFormat()
{
    QTextCursor c = Selection();
    QFont font = FDocument->defaultFont();
    // Without a selection the result is the format that typing would use.
    if (!c.hasSelection())
        return CharFormatFromQt(c.charFormat(), font);
    int s = c.selectionStart(), e = c.selectionEnd();
    bool first = true;
    TCharFormat result;
    // Each fragment overlapping the selection is compared with the first one. Mask bits are
    // cleared wherever they disagree, so the final mask names only what the whole selection
    // shares.
    for (QTextBlock b = FDocument->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment fr = it.fragment();
            if (fr.position() + fr.length() <= s || fr.position() >= e)
                continue;
            TCharFormat f = CharFormatFromQt(fr.charFormat(), font);
            if (first) {
                result = f;
                first = false;
                continue;
            }
            // Effect differences clear mask bits directly, which relies on each listed mask bit
            // having the same value as its effect bit.
            uint32_t differ = result.Effects ^ f.Effects;
            result.Mask &= ~(differ & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT |
                                       CFM_PROTECTED | CFM_LINK | CFM_HIDDEN | CFM_SUPERSCRIPT));
            if ((differ & CFE_AUTOCOLOR) || result.TextColor != f.TextColor)
                result.Mask &= ~CFM_COLOR;
            if ((differ & CFE_AUTOBACKCOLOR) || result.BackColor != f.BackColor)
                result.Mask &= ~CFM_BACKCOLOR;
            if (result.Height != f.Height)
                result.Mask &= ~CFM_SIZE;
            if (result.Offset != f.Offset)
                result.Mask &= ~CFM_OFFSET;
            if (result.FaceName != f.FaceName)
                result.Mask &= ~CFM_FACE;
            if (result.CharSet != f.CharSet)
                result.Mask &= ~CFM_CHARSET;
            if (result.UnderlineType != f.UnderlineType)
                result.Mask &= ~CFM_UNDERLINETYPE;
        }
    }
    return result;
}

void TTextDocumentRichEditWindow::SetSelectionCharFormat(const TCharFormat& format)
{
    QTextCursor c = Selection();
    // With no selection only the typing format changes. An empty paragraph (just its mark) also
    // gets it as its block format.
    if (!c.hasSelection()) {
        QTextCharFormat f = c.charFormat();
        ApplyCharFormat(format, f);
        c.setCharFormat(f);
        if (c.block().length() == 1)
            c.setBlockCharFormat(f);
        SetSelectionCursor(c);
        return;
    }
    int s = c.selectionStart(), e = c.selectionEnd();
    struct TPiece {
        int Start, End;
        QTextCharFormat Format;
    };
    // Each fragment's range and its own format are collected before editing. Each piece then
    // changes only in the masked fields, keeping its other differences, and the fragments are not
    // walked while they change.
    std::vector<TPiece> pieces;
    for (QTextBlock b = FDocument->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment fr = it.fragment();
            int fs = std::max(fr.position(), s), fe = std::min(fr.position() + fr.length(), e);
            if (fs < fe)
                pieces.push_back({fs, fe, fr.charFormat()});
        }
        // the paragraph mark takes the format when the selection covers it
        int mark = b.position() + b.length() - 1;
        if (mark >= s && mark < e) {
            QTextCharFormat f = b.charFormat();
            ApplyCharFormat(format, f);
            QTextCursor bc(b);
            bc.setBlockCharFormat(f);
        }
    }
    QTextCursor edit(FDocument);
    // One edit block makes the whole change a single undo step.
    edit.beginEditBlock();
    for (TPiece& p : pieces) {
        ApplyCharFormat(format, p.Format);
        edit.setPosition(p.Start);
        edit.setPosition(p.End, QTextCursor::KeepAnchor);
        edit.setCharFormat(p.Format);
    }
    edit.endEditBlock();
}

void TTextDocumentRichEditWindow::SetDefaultCharFormat(const TCharFormat& format)
{
    // Both the stored default format and the document's default font change; the font takes only
    // face and size.
    ApplyCharFormat(format, FDefaultFormat);
    QFont font = FDocument->defaultFont();
    if ((format.Mask & CFM_FACE) && !format.FaceName.isEmpty())
        font.setFamilies(QStringList{format.FaceName});
    if ((format.Mask & CFM_SIZE) && format.Height > 0)
        font.setPointSizeF(format.Height / 20.0);
    FDocument->setDefaultFont(font);
    // An empty document has no text to carry the format, so its only block and the caret take it.
    if (GetTextLength() == 0) {
        QTextCursor c(FDocument);
        c.setBlockCharFormat(FDefaultFormat);
        c.setCharFormat(FDefaultFormat);
        SetSelectionCursor(c);
    }
}

void TTextDocumentRichEditWindow::SetAllCharFormat(const TCharFormat& format)
{
    QTextCursor old = Selection();
    // Anchor and position are kept separately so the selection's direction survives the select-all
    // below.
    int s = old.anchor(), e = old.position();
    SetSelection(0, -1);
    SetSelectionCharFormat(format);
    // Paragraph marks hold a character format of their own, so each block's mark is updated too.
    for (QTextBlock b = FDocument->begin(); b.isValid(); b = b.next()) {
        QTextCharFormat f = b.charFormat();
        ApplyCharFormat(format, f);
        QTextCursor(b).setBlockCharFormat(f);
    }
    QTextCursor c(FDocument);
    c.setPosition(std::min(s, GetTextLength()));
    c.setPosition(std::min(e, GetTextLength()), QTextCursor::KeepAnchor);
    // A caret without a selection takes the new format for typing as well.
    if (!c.hasSelection()) {
        QTextCharFormat f = c.charFormat();
        ApplyCharFormat(format, f);
        c.setCharFormat(f);
    }
    SetSelectionCursor(c);
}

TParaFormat TTextDocumentRichEditWindow::GetParaFormat()
{
    QTextCursor c = Selection();
    // The first block seeds the result, and every later block up to the one holding the selection
    // end clears the mask bits of the fields that differ.
    QTextBlock first = FDocument->findBlock(c.selectionStart());
    TParaFormat result = ParaFormatFromQt(first);
    QTextBlock last = FDocument->findBlock(c.selectionEnd());
    for (QTextBlock b = first.next(); b.isValid() && b.position() <= last.position();
         b = b.next()) {
        TParaFormat p = ParaFormatFromQt(b);
        if (p.StartIndent != result.StartIndent)
            result.Mask &= ~PFM_STARTINDENT;
        if (p.Offset != result.Offset)
            result.Mask &= ~PFM_OFFSET;
        if (p.RightIndent != result.RightIndent)
            result.Mask &= ~PFM_RIGHTINDENT;
        if (p.Alignment != result.Alignment)
            result.Mask &= ~PFM_ALIGNMENT;
        if (p.Tabs != result.Tabs)
            result.Mask &= ~PFM_TABSTOPS;
        if (p.Numbering != result.Numbering)
            result.Mask &= ~PFM_NUMBERING;
        if (p.SpaceBefore != result.SpaceBefore)
            result.Mask &= ~PFM_SPACEBEFORE;
        if (p.SpaceAfter != result.SpaceAfter)
            result.Mask &= ~PFM_SPACEAFTER;
        if (p.LineSpacing != result.LineSpacing || p.LineSpacingRule != result.LineSpacingRule)
            result.Mask &= ~PFM_LINESPACING;
        if (p.PageBreakBefore != result.PageBreakBefore)
            result.Mask &= ~PFM_PAGEBREAKBEFORE;
    }
    return result;
}

void TTextDocumentRichEditWindow::SetParaFormat(const TParaFormat& format)
{
    QTextCursor sel = Selection();
    QTextBlock first = FDocument->findBlock(sel.selectionStart());
    QTextBlock last = FDocument->findBlock(sel.selectionEnd());
    QTextCursor edit(FDocument);
    edit.beginEditBlock();
    // Every block from the selection's first to its last is reformatted; lists are touched only
    // when numbering is masked.
    for (QTextBlock b = first; b.isValid() && b.position() <= last.position(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        ApplyParaFormat(format, f);
        edit.setPosition(b.position());
        edit.setBlockFormat(f);
        if (!(format.Mask & PFM_NUMBERING))
            continue;
        QTextList* current = b.textList();
        // PFN_NONE takes the block out of its list.
        if (format.Numbering == PFN_NONE) {
            if (current)
                current->remove(b);
            continue;
        }
        QTextListFormat wanted = ListFormatFor(format);
        // A block already in an equal list stays where it is.
        if (current && SameList(current->format(), wanted))
            continue;
        if (current)
            current->remove(b);
        // A block joins the previous block's list when that list is equal, otherwise it starts a
        // new one. Example: two blocks set to arabic numbering; the first creates a list and the
        // second joins it.
        QTextList* previous = b.previous().isValid() ? b.previous().textList() : nullptr;
        if (previous && SameList(previous->format(), wanted))
            previous->add(b);
        else
            edit.createList(wanted);
    }
    edit.endEditBlock();
}

void TTextDocumentRichEditWindow::StreamIn(TStream& source, uint32_t format)
{
    // The whole stream is read before the document changes.
    std::vector<uint8_t> data = ReadToEnd(source);
    std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    bool selection = format & SFF_SELECTION;
    QTextCursor c = selection ? Selection() : QTextCursor(FDocument);
    // RTF is parsed only when the kind is SF_RTF and the bytes look like RTF; anything else is
    // loaded as plain text.
    if ((format & 0x0F) == SF_RTF && LooksLikeRtf(bytes)) {
        if (selection) {
            InsertRtf(c, bytes);
        } else {
            // Without SFF_SELECTION the RTF replaces the whole document, and the caret goes to the
            // start.
            ReadRtf(*FDocument, bytes);
            c = QTextCursor(FDocument);
        }
        SetSelectionCursor(c);
        return;
    }
    QString text;
    // UTF-16 takes two bytes per character; an odd last byte is dropped.
    if (format & SF_UNICODE)
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data.data()),
                                  qsizetype(data.size() / 2));
    else
        text = QString::fromStdString(Win1252ToUtf8(bytes));
    // CR LF is replaced first and a lone CR after it, so each break becomes a single newline for
    // insertText to turn into a paragraph. Vertical tab becomes a line separator.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar(0x0B), QChar(0x2028));
    // Object characters are dropped, because plain text carries no object data.
    text.remove(QChar::ObjectReplacementCharacter);
    // Replacing everything clears the document first and puts the caret back at the start.
    if (!selection) {
        Clear();
        c = QTextCursor(FDocument);
    }
    c.insertText(text, c.charFormat());
    if (!selection)
        c.setPosition(0);
    SetSelectionCursor(c);
}

void TTextDocumentRichEditWindow::StreamOut(TStream& target, uint32_t format)
{
    // An end of -1 means the end of the text.
    int s = 0, e = -1;
    if (format & SFF_SELECTION)
        GetSelection(s, e);
    uint32_t kind = format & 0x0F;
    if (kind == SF_RTF || kind == SF_RTFNOOBJS) {
        TRtfWriteOptions options;
        // SF_RTF writes objects as groups and SF_RTFNOOBJS writes them as blanks.
        options.Objects = kind == SF_RTF ? TRtfObjectMode::Groups : TRtfObjectMode::Blanks;
        std::string rtf = WriteRtf(*FDocument, s, e, options);
        target.WriteBuffer(rtf.data(), int64_t(rtf.size()));
        return;
    }
    QString text = GetTextRange(s, e);
    // Line separators (vertical tab) and paragraph breaks (CR) both go out as CR LF.
    text.replace(QChar(0x0B), QLatin1String("\r\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\r\n"));
    text.replace(QLatin1String("\r\n\n"), QLatin1String("\r\n"));
    text.replace(QChar::ObjectReplacementCharacter, QLatin1Char(' '));
    if (format & SF_UNICODE) {
        // UTF-16 code units are written in the order they have in memory.
        target.WriteBuffer(text.utf16(), int64_t(text.size()) * 2);
        return;
    }
    std::string bytes;
    bytes.reserve(size_t(text.size()));
    for (QChar ch : text) {
        auto b = UnicodeToWin1252(ch.unicode());
        // Characters outside Windows-1252, and surrogate halves, become '?'.
        bytes += b && !ch.isSurrogate() ? char(*b) : '?';
    }
    target.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

QString TTextDocumentRichEditWindow::GetTextRange(int start, int end)
{
    int length = GetTextLength();
    start = std::clamp(start, 0, length);
    // A negative end means the end of the text, and an end before start gives an empty string.
    end = end < 0 ? length : std::clamp(end, start, length);
    if (start >= end)
        return {};
    // the characters as they stand (a cursor would widen a range that ends
    // inside a table to whole cells)
    QString text = FDocument->toRawText().mid(start, end - start);
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar& ch = text[i];
        if (ch == QChar::ParagraphSeparator)
            ch = QLatin1Char('\r');
        else if (ch == QChar::LineSeparator)
            ch = QChar(0x0B);
        else if (ch.unicode() == 0xFDD0 || ch.unicode() == 0xFDD1)
            ch = TableMark(*FDocument, start + int(i));
    }
    return text;
}

// characterCount includes the separator after the last block, which the control does not count.
int TTextDocumentRichEditWindow::GetTextLength()
{
    return FDocument->characterCount() - 1;
}
bool TTextDocumentRichEditWindow::GetModify()
{
    return FDocument->isModified();
}
void TTextDocumentRichEditWindow::SetModify(bool modified)
{
    FDocument->setModified(modified);
}
void TTextDocumentRichEditWindow::EmptyUndoBuffer()
{
    FDocument->clearUndoRedoStacks();
}
QPoint TTextDocumentRichEditWindow::GetScrollPos()
{
    return FScroll;
}
void TTextDocumentRichEditWindow::SetScrollPos(QPoint position)
{
    // The position is only stored; nothing scrolls.
    FScroll = position;
}

// Positions of every object replacement character in fragments formatted as embedded objects, in
// document order.
std::vector<int> TTextDocumentRichEditWindow::ObjectPositions()
{
    std::vector<int> positions;
    for (QTextBlock b = FDocument->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment f = it.fragment();
            if (!IsEmbeddedObject(f.charFormat()))
                continue;
            QString text = f.text();
            for (qsizetype i = 0; i < text.size(); ++i)
                if (text[i] == QChar::ObjectReplacementCharacter)
                    positions.push_back(f.position() + int(i));
        }
    }
    return positions;
}

int TTextDocumentRichEditWindow::GetObjectCount()
{
    return int(ObjectPositions().size());
}

TRichEditObject TTextDocumentRichEditWindow::GetObject(int index)
{
    std::vector<int> positions = ObjectPositions();
    // An index outside 0..count-1 throws std::out_of_range.
    if (index < 0 || size_t(index) >= positions.size())
        throw std::out_of_range("GetObject: kein eingebettetes Objekt mit diesem Index");
    QTextCursor c(FDocument);
    // A cursor reports the format of the character before it, so it sits one past the object.
    c.setPosition(positions[size_t(index)] + 1);
    TRichEditObject object = ObjectFromFormat(c.charFormat(), FDocument);
    object.Position = positions[size_t(index)];
    return object;
}

void TTextDocumentRichEditWindow::InsertObject(const TRichEditObject& object)
{
    QTextCursor c = Selection();
    QTextCharFormat format = c.charFormat();
    // The object's format is merged over the typing format, so the object keeps the surrounding
    // character attributes. It replaces any selection, and the caret ends after it.
    format.merge(MakeObjectFormat(object, FDocument));
    c.insertText(QString(QChar::ObjectReplacementCharacter), format);
    SetSelectionCursor(c);
}

void TTextDocumentRichEditWindow::CloseObjects(int) {}

std::unique_ptr<TTextDocumentRichEditWindow> RichEditWindow()
{
    // The window owns this document and deletes it in its destructor.
    auto* document = new QTextDocument;
    document->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    // A text width of 640 matches the client rectangle from GetClientRect.
    document->setTextWidth(640);
    QTextOption option = document->defaultTextOption();
    option.setTabStopDistance(48); // 720 twips
    document->setDefaultTextOption(option);
    auto window = std::make_unique<TTextDocumentRichEditWindow>(document, true);
    return window;
}
