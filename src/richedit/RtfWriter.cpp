/*
 * Writes a QTextDocument, or a character range of it, as RTF text. TRtfWriter::Write first
 * collects the fonts and colours of the range, then builds the body, and only then the header,
 * because the body adds colours of its own (cell borders and shading) that the colour table must
 * list. Body walks the blocks in order and hands paragraph, character and hyperlink state to
 * WriteParagraph, WriteChar and Link. WriteChar skips a format equal to the last one written, and
 * HaveCurrent is cleared wherever a group or paragraph changes the state. Tables go out row by row
 * as \trowd definitions followed by \cell and \row marks, and embedded objects become \pict or
 * \object groups through PictGroupRtf and ObjectGroupRtf.
 */
#include "richedit/RtfWriter.h"

#include "richedit/RichEditObject.h"
#include "richedit/RichTextProperties.h"
#include "support/Win1252.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <cmath>
#include <map>
#include <vector>

using namespace RichText;

namespace {

// Key of the font table: a family together with its \fcharset, so one family in two character sets
// gets two entries; keys are ordered by family, then by character set.
struct TFontKey {
    QString Family;
    int CharSet;
    bool operator<(const TFontKey& o) const
    {
        return Family != o.Family ? Family < o.Family : CharSet < o.CharSet;
    }
};

// The character properties as RTF writes them.
struct TCharOut {
    int Font = 0;
    int HalfPoints = 20;
    bool Bold = false, Italic = false, Strike = false, Hidden = false, Protect = false;
    int Underline = ulNone;
    int Fg = 0, Bg = 0;
    int VAlign = 0;
    int Offset = 0; // twips
    int Caps = 0;   // 1 small capitals, 2 all capitals
    // Equality lets WriteChar skip restating a format that equals the last one written.
    bool operator==(const TCharOut&) const = default;
};

void AppendInt(std::string& out, int v)
{
    out += std::to_string(v);
}

// Writes one UTF-16 unit. RTF specials are escaped, and tab, U+2028 and the non-breaking marks get
// their control symbols. Other control characters below 0x20 are dropped, and printable ASCII goes
// out as it is.
void EscapeChar(std::string& out, char16_t c)
{
    switch (c) {
    case '\\':
        out += "\\\\";
        return;
    case '{':
        out += "\\{";
        return;
    case '}':
        out += "\\}";
        return;
    case '\t':
        out += "\\tab ";
        return;
    case 0x2028:
        out += "\\line ";
        return;
    case 0x00A0:
        out += "\\~";
        return;
    case 0x00AD:
        out += "\\-";
        return;
    case 0x2011:
        out += "\\_";
        return;
    default:
        break;
    }
    if (c >= 0x20 && c < 0x80) {
        out += char(c);
        return;
    }
    if (c < 0x20)
        return;
    // Characters that have a Windows-1252 byte go out as \'hh, matching the \ansicpg1252 of the
    // header; surrogate halves never take this path.
    if (auto b = UnicodeToWin1252(c); b && !(c >= 0xD800 && c <= 0xDFFF)) {
        static const char hex[] = "0123456789abcdef";
        out += "\\'";
        out += hex[*b >> 4];
        out += hex[*b & 15];
        return;
    }
    out += "\\u";
    AppendInt(out, int(int16_t(c)));
    out += '?';
}

void Escape(std::string& out, QStringView text)
{
    for (QChar c : text)
        EscapeChar(out, c.unicode());
}

// Pixels become twips at 15 per pixel, which is 1440 twips per inch at 96 pixels per inch; for
// example 10.4 px gives 156.
int Twips(double px)
{
    return int(std::lround(px * 15));
}

// A stored UnderlineKind wins over the Qt style. Without it the Qt style is mapped, and a plain or
// spell-check style counts as single only where the font's underline flag is set; any other style
// falls back to single.
int UnderlineOf(const QTextCharFormat& f)
{
    if (f.hasProperty(UnderlineKind))
        return f.intProperty(UnderlineKind);
    switch (f.underlineStyle()) {
    case QTextCharFormat::NoUnderline:
    case QTextCharFormat::SpellCheckUnderline:
        return f.fontUnderline() ? ulSingle : ulNone;
    case QTextCharFormat::DashUnderline:
        return ulDash;
    case QTextCharFormat::DotLine:
        return ulDotted;
    case QTextCharFormat::DashDotLine:
        return ulDashDot;
    case QTextCharFormat::DashDotDotLine:
        return ulDashDotDot;
    case QTextCharFormat::WaveUnderline:
        return ulWave;
    default:
        return ulSingle;
    }
}

// Gives the control word of an underline kind; ulNone and unknown kinds give an empty string, so
// nothing is written.
const char* UnderlineWord(int kind)
{
    switch (kind) {
    case ulSingle:
        return "\\ul";
    case ulWord:
        return "\\ulw";
    case ulDouble:
        return "\\uldb";
    case ulDotted:
        return "\\uld";
    case ulDash:
        return "\\uldash";
    case ulDashDot:
        return "\\uldashd";
    case ulDashDotDot:
        return "\\uldashdd";
    case ulWave:
        return "\\ulwave";
    case ulThick:
        return "\\ulth";
    default:
        return "";
    }
}

class TRtfWriter {
public:
    TRtfWriter(const QTextDocument& document, const TRtfWriteOptions& options)
        : Doc(document), Options(options)
    {
        // pointSizeF is not positive for a font sized in pixels, and 10 points is used then.
        QFont f = Doc.defaultFont();
        DefaultFamily = f.family();
        DefaultPoints = f.pointSizeF() > 0 ? f.pointSizeF() : 10;
    }

    std::string Write(int from, int to)
    {
        // characterCount includes the final paragraph separator, so `end` is the position of that
        // separator. `from` is clamped to [0, end]. A negative `to` means up to and including the
        // final separator; any other `to` is clamped to [from, end + 1].
        int end = Doc.characterCount() - 1;
        from = std::clamp(from, 0, end);
        to = to < 0 ? end + 1 : std::clamp(to, from, end + 1);
        // The body is built before the header: Collect numbers the fonts and colours of the text
        // in document order, and the row definitions add border and shading colours while the body
        // is written, all of which the tables below must list.
        Collect(from, to);
        std::string body;
        body.reserve(size_t(to - from) * 2 + 256);
        Body(body, from, to);

        // \deff0 refers to the font that Collect registers first, the document default.
        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl";
        for (size_t i = 0; i < FontList.size(); ++i) {
            out += "{\\f";
            AppendInt(out, int(i));
            out += "\\fnil\\fcharset";
            AppendInt(out, FontList[i].CharSet);
            out += ' ';
            Escape(out, FontList[i].Family);
            out += ";}";
        }
        // The colour table begins with an empty entry, colour 0, which RTF reads as automatic;
        // ColorIndex numbers real colours from 1.
        out += "}\r\n{\\colortbl ;";
        for (const QColor& c : ColorList) {
            out += "\\red";
            AppendInt(out, c.red());
            out += "\\green";
            AppendInt(out, c.green());
            out += "\\blue";
            AppendInt(out, c.blue());
            out += ';';
        }
        out += "}\r\n\\viewkind4\\uc1";
        out += body;
        out += "}\r\n";
        return out;
    }

private:
    const QTextDocument& Doc;
    TRtfWriteOptions Options;
    QString DefaultFamily;
    double DefaultPoints;
    std::map<TFontKey, int> Fonts;
    std::vector<TFontKey> FontList;
    std::map<QRgb, int> Colors;
    std::vector<QColor> ColorList;
    TCharOut Current;
    bool HaveCurrent = false;
    QString OpenLink;

    // Fonts are numbered in the order they are first met. The first family of fontFamilies is
    // used, else the document's default family, and the CharSet property counts as 0 where it is
    // absent.
    int FontIndex(const QTextCharFormat& f)
    {
        QString family = f.fontFamilies().toStringList().value(0);
        if (family.isEmpty())
            family = DefaultFamily;
        TFontKey key{family, f.intProperty(CharSet)};
        auto [it, inserted] = Fonts.emplace(key, int(FontList.size()));
        if (inserted)
            FontList.push_back(key);
        return it->second;
    }

    int ColorIndex(const QBrush& brush)
    {
        // No brush means colour 0, the automatic colour, for which no control word is written.
        if (brush.style() == Qt::NoBrush)
            return 0;
        // Alpha is masked off, so colours that differ only in alpha share one entry, holding the
        // first one met.
        QRgb rgb = brush.color().rgb() & 0xFFFFFF;
        auto [it, inserted] = Colors.emplace(rgb, int(ColorList.size()) + 1);
        if (inserted)
            ColorList.push_back(brush.color());
        return it->second;
    }

    // Maps a Qt character format to what RTF writes, registering its font and colours on the way.
    TCharOut CharOf(const QTextCharFormat& f)
    {
        TCharOut c;
        c.Font = FontIndex(f);
        double points = f.fontPointSize() > 0 ? f.fontPointSize() : DefaultPoints;
        // Points are doubled and rounded, for example 10.5 pt gives 21, and kept within 2 to 3276
        // half points.
        c.HalfPoints = std::clamp(int(std::lround(points * 2)), 2, 3276);
        // Bold applies only where a weight is set explicitly and is at least DemiBold.
        c.Bold = f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold;
        c.Italic = f.fontItalic();
        c.Strike = f.fontStrikeOut();
        c.Underline = UnderlineOf(f);
        c.Fg = ColorIndex(f.foreground());
        c.Bg = ColorIndex(f.background());
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            c.VAlign = 1;
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            c.VAlign = -1;
        c.Offset = f.intProperty(Offset);
        if (f.fontCapitalization() == QFont::SmallCaps)
            c.Caps = 1;
        else if (f.fontCapitalization() == QFont::AllUppercase)
            c.Caps = 2;
        c.Hidden = f.boolProperty(Hidden);
        c.Protect = f.boolProperty(Protected);
        return c;
    }

    void Collect(int from, int to)
    {
        // Registered first so that the default font gets index 0.
        FontIndex(QTextCharFormat()); // the default font is \f0
        // Each block's own character format is collected too, since Body writes it before the
        // paragraph mark.
        for (QTextBlock b = Doc.findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
            CharOf(b.charFormat());
            for (auto it = b.begin(); !it.atEnd(); ++it)
                CharOf(it.fragment().charFormat());
        }
    }

    // \plain resets every character property, so each property that is set is written again after
    // it, and an unset one needs no word. The trailing space ends the last control word before the
    // text.
    void WriteChar(std::string& out, const TCharOut& c)
    {
        if (HaveCurrent && c == Current)
            return;
        Current = c;
        HaveCurrent = true;
        out += "\\plain\\f";
        AppendInt(out, c.Font);
        out += "\\fs";
        AppendInt(out, c.HalfPoints);
        if (c.Bold)
            out += "\\b";
        if (c.Italic)
            out += "\\i";
        out += UnderlineWord(c.Underline);
        if (c.Strike)
            out += "\\strike";
        if (c.Fg) {
            out += "\\cf";
            AppendInt(out, c.Fg);
        }
        if (c.Bg) {
            out += "\\highlight";
            AppendInt(out, c.Bg);
        }
        if (c.VAlign > 0)
            out += "\\super";
        else if (c.VAlign < 0)
            out += "\\sub";
        if (c.Offset > 0) {
            out += "\\up";
            AppendInt(out, (c.Offset + 5) / 10);
        } else if (c.Offset < 0) {
            out += "\\dn";
            AppendInt(out, (-c.Offset + 5) / 10);
        }
        if (c.Caps == 1)
            out += "\\scaps";
        else if (c.Caps == 2)
            out += "\\caps";
        if (c.Hidden)
            out += "\\v";
        if (c.Protect)
            out += "\\protect";
        out += ' ';
    }

    // Each hyperlink is a field whose result holds the linked text. A change of target closes the
    // open field (its \fldrslt and \field groups) before opening the next; an empty href only
    // closes.
    void Link(std::string& out, const QTextCharFormat& f)
    {
        QString href = f.isAnchor() ? f.anchorHref() : QString();
        if (href == OpenLink)
            return;
        if (!OpenLink.isEmpty())
            out += "}}";
        OpenLink = href;
        HaveCurrent = false; // groups change the state
        if (href.isEmpty())
            return;
        out += "{\\field{\\*\\fldinst HYPERLINK \"";
        Escape(out, href);
        out += "\"}{\\fldrslt ";
    }

    // Called at each paragraph end, so a link is never carried across a paragraph mark; a link
    // over several paragraphs becomes one field per paragraph.
    void CloseLink(std::string& out)
    {
        if (!OpenLink.isEmpty()) {
            out += "}}";
            OpenLink.clear();
            HaveCurrent = false;
        }
    }

    void WriteTabs(std::string& out, const QTextBlockFormat& f)
    {
        // TabStops keeps tabs as "pos,align,leader" entries separated by ';', with positions
        // already in twips. When present, it replaces the Qt tab positions entirely.
        QString stored = f.stringProperty(TabStops);
        if (!stored.isEmpty()) {
            for (const QString& entry : stored.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                QStringList v = entry.split(QLatin1Char(','));
                int pos = v.value(0).toInt(), align = v.value(1).toInt(),
                    leader = v.value(2).toInt();
                static const char* aligns[] = {"", "\\tqr", "\\tqc", "\\tqdec"};
                static const char* leaders[] = {"",       "\\tldot", "\\tlhyph",
                                                "\\tlul", "\\tlth",  "\\tleq"};
                // align & 3 indexes the four alignment words, and a leader outside 0 to 5 writes
                // no word.
                out += aligns[align & 3];
                out += leader >= 0 && leader <= 5 ? leaders[leader] : "";
                out += "\\tx";
                AppendInt(out, pos);
            }
            return;
        }
        // Qt tabs have their positions converted from pixels; left tabs write only \tx, and no
        // leader is written for them.
        for (const QTextOption::Tab& t : f.tabPositions()) {
            if (t.type == QTextOption::RightTab)
                out += "\\tqr";
            else if (t.type == QTextOption::CenterTab)
                out += "\\tqc";
            else if (t.type == QTextOption::DelimiterTab)
                out += "\\tqdec";
            out += "\\tx";
            AppendInt(out, Twips(t.position));
        }
    }

    void WriteParagraph(std::string& out, const QTextBlock& block, bool inTable)
    {
        QTextBlockFormat f = block.blockFormat();
        // \pard resets the paragraph format, so every property is written again for each
        // paragraph.
        out += "\\pard";
        if (inTable)
            out += "\\intbl";
        Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        // Centre is tested first, then justify; trailing alignment counts as right unless it is
        // absolute. Left writes nothing, as it is the default.
        if (a & Qt::AlignHCenter)
            out += "\\qc";
        else if (a & Qt::AlignJustify)
            out += "\\qj";
        else if ((a & Qt::AlignRight) || ((a & Qt::AlignTrailing) && !(a & Qt::AlignAbsolute)))
            out += "\\qr";
        // Values that round to 0 twips are left out.
        auto twipsWord = [&](const char* word, double px) {
            int v = Twips(px);
            if (v != 0) {
                out += word;
                AppendInt(out, v);
            }
        };
        twipsWord("\\li", f.leftMargin());
        twipsWord("\\fi", f.textIndent());
        WriteTabs(out, f); // directly after the indents, where the load filter looks
        twipsWord("\\ri", f.rightMargin());
        twipsWord("\\sb", f.topMargin());
        twipsWord("\\sa", f.bottomMargin());
        // A stored LineSpacing and its rule are written as they were read. Otherwise proportional
        // height becomes a multiple of 240: 150% gives \sl360\slmult1, and 100% writes nothing.
        // Minimum height is a positive \sl in twips, and fixed height a negative one.
        if (f.hasProperty(LineSpacing)) {
            out += "\\sl";
            AppendInt(out, f.intProperty(LineSpacing));
            out += f.intProperty(LineSpacingRule) ? "\\slmult1" : "\\slmult0";
        } else if (f.lineHeightType() == QTextBlockFormat::ProportionalHeight &&
                   f.lineHeight() != 100) {
            out += "\\sl";
            AppendInt(out, int(std::lround(f.lineHeight() * 240 / 100)));
            out += "\\slmult1";
        } else if (f.lineHeightType() == QTextBlockFormat::MinimumHeight) {
            out += "\\sl";
            AppendInt(out, Twips(f.lineHeight()));
            out += "\\slmult0";
        } else if (f.lineHeightType() == QTextBlockFormat::FixedHeight) {
            out += "\\sl";
            AppendInt(out, -Twips(f.lineHeight()));
            out += "\\slmult0";
        }
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            out += "\\pagebb";
        if (QTextList* list = block.textList())
            WriteNumbering(out, list, block);
        // A closing brace already ends the last control word; otherwise a space does.
        if (out.back() != '}')
            out += ' ';
        // The next run restates its character format after the paragraph's words and groups.
        HaveCurrent = false;
    }

    // Writes both the shown text of the item (\pntext: the number or bullet, then a tab) and the
    // \pn numbering. Bullets use the \pnlvlblt level, and numbered styles use \pnlvlbody with
    // their numbering word.
    void WriteNumbering(std::string& out, QTextList* list, const QTextBlock& block)
    {
        QTextListFormat lf = list->format();
        bool bullet = lf.style() == QTextListFormat::ListDisc ||
                      lf.style() == QTextListFormat::ListCircle ||
                      lf.style() == QTextListFormat::ListSquare;
        // the number or bullet as it was read (a level's own bullet character,
        // numbers of higher levels), else as the list counts
        QString shown = ListItemText(block);
        // A bullet other than U+2022 is written as its own text; U+2022 is written as \bullet.
        bool ownBullet = bullet && shown != QString(QChar(0x2022));
        out += "{\\pntext\\f0 ";
        if (bullet && !ownBullet)
            out += "\\bullet";
        else
            Escape(out, shown);
        out += "\\tab}{\\*\\pn";
        switch (lf.style()) {
        case QTextListFormat::ListDecimal:
            out += "\\pnlvlbody\\pndec";
            break;
        case QTextListFormat::ListLowerAlpha:
            out += "\\pnlvlbody\\pnlcltr";
            break;
        case QTextListFormat::ListUpperAlpha:
            out += "\\pnlvlbody\\pnucltr";
            break;
        case QTextListFormat::ListLowerRoman:
            out += "\\pnlvlbody\\pnlcrm";
            break;
        case QTextListFormat::ListUpperRoman:
            out += "\\pnlvlbody\\pnucrm";
            break;
        default:
            out += "\\pnlvlblt";
            break;
        }
        // For bullets the \pntxtb group holds the bullet, and "}}" closes both it and the \pn
        // group.
        out += "\\pnf0\\pnindent0";
        if (lf.style() == QTextListFormat::ListDisc || lf.style() == QTextListFormat::ListCircle ||
            lf.style() == QTextListFormat::ListSquare) {
            if (ownBullet) {
                out += "{\\pntxtb ";
                Escape(out, shown);
                out += "}}";
            } else {
                out += "{\\pntxtb\\bullet}}";
            }
            return;
        }
        // Numbered styles carry the start number, the prefix as \pntxtb and the suffix as \pntxta,
        // whose "}}" closes both it and the \pn group.
        out += "\\pnstart";
        AppendInt(out, ListStartOf(lf));
        if (!lf.numberPrefix().isEmpty()) {
            out += "{\\pntxtb ";
            Escape(out, lf.numberPrefix());
            out += '}';
        }
        out += "{\\pntxta ";
        Escape(out, lf.numberSuffix());
        out += "}}";
    }

    // The row definition of row `row`: \trowd, the row's indent, gap and
    // alignment, and for each column its merge, borders, shading, vertical
    // alignment and right edge.
    void WriteRowDefinition(std::string& out, QTextTable* table, int row)
    {
        QTextTableFormat tf = table->format();
        out += "\\trowd\\trgaph";
        // 108 twips is the gap written when the table has no stored gap.
        int gap = tf.hasProperty(TableRowGap) ? tf.intProperty(TableRowGap) : 108;
        AppendInt(out, gap);
        int left =
            tf.hasProperty(TableRowLeft) ? tf.intProperty(TableRowLeft) : Twips(tf.leftMargin());
        if (left != 0) {
            out += "\\trleft";
            AppendInt(out, left);
        }
        Qt::Alignment a = tf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            out += "\\trqc";
        else if (a & Qt::AlignRight)
            out += "\\trqr";
        QStringList rights =
            tf.stringProperty(TableColumns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QVector<QTextLength> widths = tf.columnWidthConstraints();
        int x = left;
        // cellAt returns the cell covering the position, and that cell's row and column are those
        // of its first position. A row or column different from the one asked for marks a covered
        // cell (\clvmrg, \clmrg), and a span over 1 marks the first cell of a merge.
        for (int c = 0; c < table->columns(); ++c) {
            QTextTableCell cell = table->cellAt(row, c);
            if (cell.row() != row)
                out += "\\clvmrg";
            else if (cell.rowSpan() > 1)
                out += "\\clvmgf";
            if (cell.column() != c)
                out += "\\clmrg";
            else if (cell.columnSpan() > 1)
                out += "\\clmgf";
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            static const char* sides[] = {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"};
            static const char* kinds[] = {"\\brdrnone", "\\brdrs",    "\\brdrth",  "\\brdrdb",
                                          "\\brdrdot",  "\\brdrdash", "\\brdrhair"};
            // CellBorders holds "kind,width,colour" per side, separated by ';', in the order top,
            // left, bottom, right. Kinds are clamped to the seven words, and kind 0 writes no
            // border.
            QStringList borders = f.stringProperty(CellBorders).split(QLatin1Char(';'));
            for (int side = 0; side < 4; ++side) {
                QStringList v = borders.value(side).split(QLatin1Char(','));
                int kind = std::clamp(v.value(0).toInt(), 0, 6);
                if (kind == 0)
                    continue;
                out += sides[side];
                out += kinds[kind];
                out += "\\brdrw";
                AppendInt(out, v.value(1).toInt());
                QColor color(v.value(2));
                // Black and unreadable colours are left to the default border colour.
                if (color.isValid() && color != Qt::black) {
                    out += "\\brdrcf";
                    AppendInt(out, ColorIndex(QBrush(color)));
                }
            }
            if (f.background().style() != Qt::NoBrush) {
                out += "\\clcbpat";
                AppendInt(out, ColorIndex(f.background()));
            }
            if (f.verticalAlignment() == QTextCharFormat::AlignMiddle)
                out += "\\clvertalc";
            else if (f.verticalAlignment() == QTextCharFormat::AlignBottom)
                out += "\\clvertalb";
            // Right edges are absolute. A stored edge is taken as it is, a fixed Qt width is added
            // to the previous edge, and any other column is one inch (1440 twips) wide. For
            // example, with left 0 and fixed widths of 100 px, the edges are 1500 and 3000.
            if (c < rights.size())
                x = rights[c].toInt();
            else if (c < widths.size() && widths[c].type() == QTextLength::FixedLength)
                x += Twips(widths[c].rawValue());
            else
                x += 1440;
            out += "\\cellx";
            AppendInt(out, x);
        }
        out += "\r\n";
    }

    // The \cell marks of columns from `column` on in `row` whose cells are
    // covered by a cell above (vertically merged): they have no text here.
    int SkipCoveredCells(std::string& out, QTextTable* table, int row, int column)
    {
        // Stops at the first column whose cell begins in this row; a covered merged cell advances
        // by its span. Returns columns() when the rest of the row is covered.
        while (column < table->columns()) {
            QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() == row)
                break;
            out += "\\pard\\intbl\\cell ";
            column += std::max(1, cell.columnSpan());
        }
        return column;
    }

    // Writes the blocks from the one containing `from` up to `to`, clipping the text of the first
    // and last paragraphs to the range. rowTable and row hold the table row being written, and
    // column is the next column after the cells written.
    void Body(std::string& out, int from, int to)
    {
        QTextTable* rowTable = nullptr;
        int row = -1, column = 0;
        for (QTextBlock b = Doc.findBlock(from); b.isValid(); b = b.next()) {
            int start = b.position(), breakAt = start + b.length() - 1;
            // Stops past the range. A block starting exactly at `to` is outside it, unless the
            // range is empty, in which case the paragraph at `from` still writes its format.
            if (start > to || (start == to && to > from))
                break;
            QTextCursor at(b);
            QTextTable* table = at.currentTable();
            QTextTableCell cell = table ? table->cellAt(b.position()) : QTextTableCell();
            // A table block whose table or row differs from the current one starts a new row
            // definition.
            if (table && (table != rowTable || cell.row() != row)) {
                if (rowTable)
                    out += "\\row\r\n"; // a row of a selection ending in its middle
                rowTable = table;
                row = cell.row();
                WriteRowDefinition(out, table, row);
                column = SkipCoveredCells(out, table, row, 0);
            } else if (!table && rowTable) {
                out += "\\row\r\n";
                rowTable = nullptr;
                row = -1;
            }
            // True for the last paragraph of its cell, whose mark becomes \cell instead of \par.
            bool lastInCell = table && b.position() + b.length() >= cell.lastPosition() + 1;
            WriteParagraph(out, b, table != nullptr);
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                QTextFragment fragment = it.fragment();
                int fs = fragment.position(), fe = fs + fragment.length();
                // Fragments are clipped to [from, to).
                int s = std::max(fs, from), e = std::min(fe, to);
                if (s >= e)
                    continue;
                QTextCharFormat f = fragment.charFormat();
                Link(out, f);
                WriteChar(out, CharOf(f));
                QString text = fragment.text().mid(s - fs, e - s);
                for (QChar c : text) {
                    if (c == QChar::ObjectReplacementCharacter && IsEmbeddedObject(f)) {
                        // Without groups, a space takes the object's place, so it still counts as
                        // one character.
                        if (Options.Objects == TRtfObjectMode::Groups)
                            out += ObjectGroupRtf(f, &Doc);
                        else
                            out += ' ';
                    } else {
                        EscapeChar(out, c.unicode());
                    }
                }
            }
            CloseLink(out);
            if (breakAt >= to)
                break; // the range ends inside the paragraph
            // The block's own character format is written just before the mark, so the mark
            // carries it.
            QTextCharFormat blockChar = b.charFormat();
            if (table)
                blockChar.clearBackground(); // the cell's shading, not the text's
            WriteChar(out, CharOf(blockChar));
            if (!table || !lastInCell) {
                out += "\\par\r\n";
            } else {
                out += "\\cell ";
                for (int c = cell.column() + 1; c < cell.column() + cell.columnSpan(); ++c)
                    out += "\\cell "; // the merged cells after the first keep their mark
                // After the cell and its horizontally merged neighbours, covered cells are
                // skipped; reaching the last column ends the row.
                column = SkipCoveredCells(out, table, row, cell.column() + cell.columnSpan());
                if (column >= table->columns()) {
                    out += "\\row\r\n";
                    rowTable = nullptr;
                    row = -1;
                }
            }
            HaveCurrent = false;
            // The paragraph mark was the last character of the range. For the whole document `to`
            // is end + 1, so the final paragraph ends in \par and the loop stops here.
            if (breakAt + 1 >= to)
                break;
        }
    }
};

const char* HexDigits = "0123456789abcdef";

int Prop(const QTextFormat& f, int id, int fallback)
{
    return f.hasProperty(id) ? f.intProperty(id) : fallback;
}

} // namespace

// Writes the bytes as lowercase hex, 64 bytes (128 digits) per line with CRLF after each line; no
// bytes write nothing.
void AddHexLines(std::string& out, TByteSpan bytes)
{
    out.reserve(out.size() + bytes.size() * 2 + bytes.size() / 32 + 2);
    for (size_t i = 0; i < bytes.size(); i += 64) {
        size_t n = std::min<size_t>(64, bytes.size() - i);
        for (size_t k = 0; k < n; ++k) {
            out += HexDigits[bytes[i + k] >> 4];
            out += HexDigits[bytes[i + k] & 15];
        }
        out += "\r\n";
    }
}

// Sizes come from the stored picture properties, with scales of 100 percent where they are absent.
std::string PictGroupRtf(const QTextFormat& format, const QTextDocument* document)
{
    auto kind = TPictureKind(format.intProperty(PictureKind));
    QByteArray data = format.property(PictureData).toByteArray();
    TBytes generated;
    TByteSpan bytes(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    TPictureSizes z;
    z.PicW = Prop(format, PicW, 0);
    z.PicH = Prop(format, PicH, 0);
    z.ScaleX = Prop(format, PicScaleX, 100);
    z.ScaleY = Prop(format, PicScaleY, 100);
    z.GoalW = Prop(format, PicWGoal, 0);
    z.GoalH = Prop(format, PicHGoal, 0);
    if (kind == pkNone) {
        // A picture from elsewhere: written as the metafile of its image.
        TRichEditObject object = ObjectFromFormat(format, document);
        generated = object.Metafile;
        bytes = generated;
        kind = pkWmf;
        z.PicW = object.Extent.width();
        z.PicH = object.Extent.height();
        // NaturalSize is taken in hundredths of a millimetre (2540 to the inch) and turned into
        // twips, so 2540 gives 1440. The scales are Extent over NaturalSize in percent, for
        // example 5080 over 2540 gives 200; all four values are kept at least 1.
        z.GoalW = std::max(1, int(std::lround(object.NaturalSize.width() * 1440.0 / 2540)));
        z.GoalH = std::max(1, int(std::lround(object.NaturalSize.height() * 1440.0 / 2540)));
        z.ScaleX = std::max(
            1, int(std::lround(object.Extent.width() * 100.0 / object.NaturalSize.width())));
        z.ScaleY = std::max(
            1, int(std::lround(object.Extent.height() * 100.0 / object.NaturalSize.height())));
    }
    std::string out = "{\\pict";
    switch (kind) {
    case pkWmf:
        out += "\\wmetafile8";
        break;
    case pkEmf:
        out += "\\emfblip";
        break;
    case pkPng:
        out += "\\pngblip";
        break;
    case pkJpeg:
        out += "\\jpegblip";
        break;
    // Any other kind, DIB among them, is written as \dibitmap0.
    default:
        out += "\\dibitmap0";
        break;
    }
    auto word = [&](const char* w, int v) {
        out += w;
        AppendInt(out, v);
    };
    word("\\picw", z.PicW);
    word("\\pich", z.PicH);
    word("\\picscalex", z.ScaleX);
    word("\\picscaley", z.ScaleY);
    word("\\picwgoal", z.GoalW);
    word("\\pichgoal", z.GoalH);
    // The space ends the last control word before the hex data.
    out += " \r\n";
    AddHexLines(out, bytes);
    out += '}';
    return out;
}

// An object with stored object data is written as an \object group holding its class, its size,
// its data as hex and a \result with its picture; without data only the picture group is written.
std::string ObjectGroupRtf(const QTextFormat& format, const QTextDocument* document)
{
    if (!format.hasProperty(ObjectData))
        return PictGroupRtf(format, document);
    QByteArray data = format.property(ObjectData).toByteArray();
    std::string out = "{\\object\\objemb{\\*\\objclass ";
    // Backslashes and braces in the class name are escaped.
    for (char c : format.property(ObjectClassName).toByteArray()) {
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
    out += "}\\objw";
    // The object size falls back to the picture's goal size, then to 0.
    AppendInt(out, Prop(format, ObjectW, Prop(format, PicWGoal, 0)));
    out += "\\objh";
    AppendInt(out, Prop(format, ObjectH, Prop(format, PicHGoal, 0)));
    out += "{\\*\\objdata \r\n";
    AddHexLines(out,
                TByteSpan(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())));
    out += "}{\\result";
    out += PictGroupRtf(format, document);
    // Closes the \result and \object groups.
    out += "}}";
    return out;
}

std::string WriteRtf(const QTextDocument& document, const TRtfWriteOptions& options)
{
    // -1 asks for the whole document, up to and including its final paragraph separator.
    return TRtfWriter(document, options).Write(0, -1);
}

std::string WriteRtf(const QTextDocument& document, int from, int to,
                     const TRtfWriteOptions& options)
{
    return TRtfWriter(document, options).Write(from, to);
}
