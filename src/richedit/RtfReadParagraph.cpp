// Paragraph formats and the ends of paragraphs.

#include "richedit/RtfReaderCore.h"

#include "richedit/RichTextProperties.h"

#include <QTextBlock>

using namespace RichText;

namespace RtfRead {

// Every paragraph word goes to ParagraphWord. Arg holds the alignment (0..3), the tab alignment
// (1..3) or the tab leader (1..5). \lin and \rin share the keywords of \li and \ri, and \tx and
// \tb both add a tab stop.
const TKeywordList& TRtfReader::ParagraphWords()
{
    constexpr TWordHandler h = &TRtfReader::ParagraphWord;
    static const TKeywordList words = {
        {"pard", Word(kwPard, h)},
        {"ql", Word(kwAlign, h, 0)},
        {"qc", Word(kwAlign, h, 1)},
        {"qr", Word(kwAlign, h, 2)},
        {"qj", Word(kwAlign, h, 3)},
        {"li", Word(kwLi, h)},
        {"lin", Word(kwLi, h)},
        {"ri", Word(kwRi, h)},
        {"rin", Word(kwRi, h)},
        {"fi", Word(kwFi, h)},
        {"sb", Word(kwSb, h)},
        {"sa", Word(kwSa, h)},
        {"sl", Word(kwSl, h)},
        {"slmult", Word(kwSlmult, h)},
        {"tqr", Word(kwTabAlign, h, 1)},
        {"tqc", Word(kwTabAlign, h, 2)},
        {"tqdec", Word(kwTabAlign, h, 3)},
        {"tldot", Word(kwTabLeader, h, 1)},
        {"tlhyph", Word(kwTabLeader, h, 2)},
        {"tlul", Word(kwTabLeader, h, 3)},
        {"tlth", Word(kwTabLeader, h, 4)},
        {"tleq", Word(kwTabLeader, h, 5)},
        {"tx", Word(kwTabStop, h)},
        {"tb", Word(kwTabStop, h)},
        {"intbl", Word(kwIntbl, h)},
        {"pagebb", Word(kwPagebb, h)},
        {"ls", Word(kwLs, h)},
        {"ilvl", Word(kwIlvl, h)},
    };
    return words;
}

void TRtfReader::ParagraphWord(const TWord& w)
{
    TPara& p = S().Para;
    switch (w.Kw) {
    case kwPard:
        // \pard resets every paragraph property, tabs and list references included.
        p = TPara{};
        return;
    case kwAlign:
        p.Align = w.Arg;
        return;
    case kwLi:
        // Indents are bounded by ClampTwips; spacing before and after takes 0 as its lower bound.
        p.Li = ClampTwips(w.Param);
        return;
    case kwRi:
        p.Ri = ClampTwips(w.Param);
        return;
    case kwFi:
        p.Fi = ClampTwips(w.Param);
        return;
    case kwSb:
        p.Sb = ClampTwips(w.Param, 0);
        return;
    case kwSa:
        p.Sa = ClampTwips(w.Param, 0);
        return;
    case kwSl:
        p.Sl = ClampTwips(w.Param);
        return;
    case kwSlmult:
        // Any nonzero \slmult counts as 1.
        p.SlMult = w.Param != 0 ? 1 : 0;
        return;
    case kwTabAlign:
        // Tab alignment and leader words come before their \tx and apply to that stop only; both
        // reset after every stop, even past MaxTabs.
        p.NextTabAlign = w.Arg;
        return;
    case kwTabLeader:
        p.NextTabLeader = w.Arg;
        return;
    case kwTabStop:
        if (p.Tabs.size() < MaxTabs)
            p.Tabs.push_back(TTab{ClampTwips(w.Param, 0), p.NextTabAlign, p.NextTabLeader});
        p.NextTabAlign = p.NextTabLeader = 0;
        return;
    case kwIntbl:
        p.InTable = w.On();
        AfterRowText = false;
        return;
    case kwPagebb:
        p.PageBreakBefore = w.On();
        return;
    case kwLs:
        p.Ls = w.Param;
        return;
    case kwIlvl:
        // The level is clamped to 0..8, the nine levels a list can hold.
        p.Ilvl = std::clamp(w.Param, 0, 8);
        return;
    default:
        return;
    }
}

// Twips become layout units by dividing by 15 (1440 per inch, 96 per inch), so \li720 gives a left
// margin of 48.
QTextBlockFormat TRtfReader::BlockFormat(const TPara& p) const
{
    QTextBlockFormat f;
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                           Qt::AlignJustify};
    if (p.Align != 0)
        f.setAlignment(aligns[p.Align & 3]);
    if (p.Li)
        f.setLeftMargin(p.Li / 15.0);
    if (p.Ri)
        f.setRightMargin(p.Ri / 15.0);
    if (p.Fi)
        f.setTextIndent(p.Fi / 15.0);
    if (p.Sb)
        f.setTopMargin(p.Sb / 15.0);
    if (p.Sa)
        f.setBottomMargin(p.Sa / 15.0);
    // \sl360\slmult1 gives 150% proportional height. \sl360 alone gives a minimum height of 24.
    // \sl-240 gives a fixed height of 16. The raw values are kept as properties too.
    if (p.Sl != 0) {
        f.setProperty(LineSpacing, p.Sl);
        if (p.SlMult)
            f.setProperty(LineSpacingRule, 1);
        if (p.SlMult && p.Sl > 0)
            f.setLineHeight(p.Sl * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
        else if (p.Sl > 0)
            f.setLineHeight(p.Sl / 15.0, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-p.Sl / 15.0, QTextBlockFormat::FixedHeight);
    }
    QList<QTextOption::Tab> tabs;
    if (!p.Tabs.empty()) {
        QString text;
        for (const TTab& t : p.Tabs) {
            // The stops are also kept as "pos,align,leader;" text. A decimal stop becomes a
            // delimiter tab on ','.
            text += QStringLiteral("%1,%2,%3;").arg(t.Pos).arg(t.Align).arg(t.Leader);
            static const QTextOption::TabType types[] = {
                QTextOption::LeftTab, QTextOption::RightTab, QTextOption::CenterTab,
                QTextOption::DelimiterTab};
            tabs << QTextOption::Tab(t.Pos / 15.0, types[t.Align & 3],
                                     t.Align == 3 ? QChar(',') : QChar());
        }
        f.setProperty(TabStops, text);
    }
    if (!tabs.isEmpty())
        f.setTabPositions(tabs);
    // A break comes from \pagebb or from a \page read before this paragraph.
    if (p.PageBreakBefore || PageBreakNext)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
}

void TRtfReader::ApplyParagraph(const TPara& p)
{
    // Plain text carries no block formats; only the pending page break is used up.
    if (Plain) {
        PageBreakNext = false;
        return;
    }
    QTextBlockFormat f = BlockFormat(p);
    // The page break read by BlockFormat applies to one paragraph only.
    PageBreakNext = false;
    int kind = 0;
    QTextListFormat lf = ListFormat(p, &kind);
    // The \listtext run is kept only on list paragraphs, and it is cleared in every case.
    if (kind > 0 && !ListTextRun.trimmed().isEmpty())
        f.setProperty(ListText, ListTextRun.trimmed());
    ListTextRun.clear();
    Cursor.setBlockFormat(f);
    // A paragraph outside lists ends any run of \pn paragraphs, so the next one starts a new list.
    if (kind <= 0) {
        PnList = nullptr;
        return;
    }
    if (kind == 1) {
        // \ls lists keep one QTextList per (\ls, \ilvl) pair across the document. If that list has
        // been deleted the QPointer is null and a new list is made.
        QPointer<QTextList>& slot = LsLists[{p.Ls, p.Ilvl}];
        if (slot)
            slot->add(Cursor.block());
        else
            slot = Cursor.createList(lf);
        PnList = nullptr;
        return;
    }
    // Consecutive \pn paragraphs share a list only when style, start, prefix and suffix all match.
    QString key = QStringLiteral("%1|%2|%3|%4")
                      .arg(lf.style())
                      .arg(ListStartOf(lf))
                      .arg(lf.numberPrefix(), lf.numberSuffix());
    if (PnList && key == PnKey) {
        PnList->add(Cursor.block());
    } else {
        PnList = Cursor.createList(lf);
        PnKey = key;
    }
}

void TRtfReader::EndParagraph()
{
    // The new block for a paragraph is made only when another paragraph ends after it, so the last
    // paragraph mark leaves no empty block.
    if (PendingBreak) {
        // the previous paragraph mark ended an empty paragraph
        Flush();
        NewBlock();
        PendingBreak = false;
    }
    Flush();
    ApplyParagraph(S().Para);
    // The paragraph mark takes the current character format.
    if (!Plain)
        Cursor.setBlockCharFormat(CharFormat(S().Char));
    PendingBreak = true;
    PendingCell = false;
    ParagraphHasContent = false;
    AnyParagraphEnded = true;
}

void TRtfReader::Paragraph()
{
    // Inside a table a paragraph mark becomes a line separator within the cell.
    if (S().Para.InTable) {
        Text(QChar(0x2028));
        return;
    }
    // Leaving the table first means the next row starts a new table.
    LeaveTable();
    EndParagraph();
}

void TRtfReader::PageBreak()
{
    // A page break ends the paragraph only when it holds content; the next paragraph gets the
    // break before it.
    if (ParagraphHasContent)
        EndParagraph();
    PageBreakNext = true;
}

} // namespace RtfRead
