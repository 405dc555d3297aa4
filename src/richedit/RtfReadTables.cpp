// Table rows. Each row read becomes a row of a QTextTable: its cells with
// their own paragraph formats, widths from \cellx, borders, shading,
// vertical alignment and merged cells; the row's alignment and indent go to
// the table. Rows that follow each other with the same cell boundaries make
// one table. The text counts as the rich-edit control counts a row (one
// character between cells, one at the end of the row). Without a document
// (plain text) cells are separated by tabs and a row ends a paragraph.

#include "richedit/RtfReaderCore.h"

#include "richedit/RtfReader.h"

#include "richedit/RichTextProperties.h"

#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

using namespace RichText;

namespace RtfRead {

namespace {

constexpr int MaxColumns = 64;

QTextFrameFormat::BorderStyle QtBorderStyle(int kind)
{
    switch (kind) {
    case bkDouble:
        return QTextFrameFormat::BorderStyle_Double;
    case bkDotted:
        return QTextFrameFormat::BorderStyle_Dotted;
    case bkDashed:
        return QTextFrameFormat::BorderStyle_Dashed;
    case bkNone:
        return QTextFrameFormat::BorderStyle_None;
    default:
        return QTextFrameFormat::BorderStyle_Solid;
    }
}

// Cells covered by a merge are empty where word processors write them; a
// covered cell with text of its own is not merged, so that no text moves.
bool Empty(const QTextTableCell& cell)
{
    return cell.isValid() && cell.firstPosition() == cell.lastPosition();
}

// Line width in layout units (pixels at 96 per inch); a visible line is at
// least one pixel wide on screen.
double BorderWidth(const TBorder& b)
{
    if (b.Kind == bkNone)
        return 0;
    int twips = b.Width > 0 ? b.Width : 15;
    if (b.Kind == bkThick)
        twips *= 2;
    if (b.Kind == bkDouble)
        twips *= 3;
    return std::max(1.0, twips / 15.0);
}

} // namespace

const TKeywordList& TRtfReader::TableWords()
{
    constexpr TWordHandler h = &TRtfReader::TableWord;
    static const TKeywordList words = {
        {"trowd", Word(kwTrowd, h)},
        {"cellx", Word(kwCellx, h)},
        {"trleft", Word(kwTrleft, h)},
        {"trgaph", Word(kwTrgaph, h)},
        {"trql", Word(kwRowAlign, h, 0)},
        {"trqc", Word(kwRowAlign, h, 1)},
        {"trqr", Word(kwRowAlign, h, 2)},
        {"clbrdrt", Word(kwBorderSide, h, bsTop)},
        {"clbrdrl", Word(kwBorderSide, h, bsLeft)},
        {"clbrdrb", Word(kwBorderSide, h, bsBottom)},
        {"clbrdrr", Word(kwBorderSide, h, bsRight)},
        {"trbrdrt", Word(kwBorderSide, h, 0x10 | bsTop)},
        {"trbrdrl", Word(kwBorderSide, h, 0x10 | bsLeft)},
        {"trbrdrb", Word(kwBorderSide, h, 0x10 | bsBottom)},
        {"trbrdrr", Word(kwBorderSide, h, 0x10 | bsRight)},
        {"trbrdrh", Word(kwBorderSide, h, 0x10 | bsInsideH)},
        {"trbrdrv", Word(kwBorderSide, h, 0x10 | bsInsideV)},
        {"brdrt", Word(kwBorderSide, h, 0x20)},
        {"brdrl", Word(kwBorderSide, h, 0x20)},
        {"brdrb", Word(kwBorderSide, h, 0x20)},
        {"brdrr", Word(kwBorderSide, h, 0x20)},
        {"box", Word(kwBorderSide, h, 0x20)},
        {"brdrnone", Word(kwBorderKind, h, bkNone)},
        {"brdrnil", Word(kwBorderKind, h, bkNone)},
        {"brdrs", Word(kwBorderKind, h, bkSingle)},
        {"brdrth", Word(kwBorderKind, h, bkThick)},
        {"brdrdb", Word(kwBorderKind, h, bkDouble)},
        {"brdrdot", Word(kwBorderKind, h, bkDotted)},
        {"brdrdash", Word(kwBorderKind, h, bkDashed)},
        {"brdrhair", Word(kwBorderKind, h, bkHair)},
        {"brdrw", Word(kwBrdrw, h)},
        {"brdrcf", Word(kwBrdrcf, h)},
        {"clcbpat", Word(kwClcbpat, h)},
        {"clshdng", Word(kwClshdng, h)},
        {"clmgf", Word(kwCellMerge, h, 1)},
        {"clmrg", Word(kwCellMerge, h, 2)},
        {"clvmgf", Word(kwCellMerge, h, 3)},
        {"clvmrg", Word(kwCellMerge, h, 4)},
        {"clvertalt", Word(kwCellVAlign, h, 0)},
        {"clvertalc", Word(kwCellVAlign, h, 1)},
        {"clvertalb", Word(kwCellVAlign, h, 2)},
    };
    return words;
}

void TRtfReader::TableWord(const TWord& w)
{
    switch (w.Kw) {
    case kwTrowd:
        AfterRowText = false;
        RowDef = TRowDef{};
        CellDef = TCellDef{};
        BorderTarget = nullptr;
        return;
    case kwCellx:
        if (RowDef.Cells.size() < size_t(MaxColumns)) {
            CellDef.Right = ClampTwips(w.Param, -MaxTwips);
            RowDef.Cells.push_back(CellDef);
        }
        CellDef = TCellDef{};
        BorderTarget = nullptr;
        return;
    case kwTrleft:
        RowDef.Left = ClampTwips(w.Param);
        return;
    case kwTrgaph:
        RowDef.Gap = ClampTwips(w.Param, 0);
        return;
    case kwRowAlign:
        RowDef.Align = w.Arg;
        return;
    case kwBorderSide:
        if (w.Arg & 0x20)
            BorderTarget = nullptr; // paragraph borders are not shown
        else if (w.Arg & 0x10)
            BorderTarget = &RowDef.Borders[w.Arg & 0x0F];
        else
            BorderTarget = &CellDef.Borders[w.Arg & 0x03];
        if (BorderTarget)
            *BorderTarget = TBorder{bkNone, 0, 0};
        return;
    case kwBorderKind:
        if (BorderTarget)
            BorderTarget->Kind = w.Arg;
        return;
    case kwBrdrw:
        if (BorderTarget)
            BorderTarget->Width = std::clamp(w.Param, 0, 255);
        return;
    case kwBrdrcf:
        if (BorderTarget)
            BorderTarget->Color = std::max(0, w.Param);
        return;
    case kwClcbpat:
        CellDef.Pattern = std::max(0, w.Param);
        return;
    case kwClshdng:
        CellDef.Shading = std::clamp(w.Param, 0, 10000);
        return;
    case kwCellMerge:
        CellDef.Merge = w.Arg;
        return;
    case kwCellVAlign:
        CellDef.VAlign = w.Arg;
        return;
    default:
        return;
    }
}

void TRtfReader::StartRow()
{
    InRow = true;
    TableColumn = 0;
    int columns = std::max<int>(1, int(RowDef.Cells.size()));
    bool join = AfterRow && Table && Table->columns() == columns;
    if (join) {
        QString cells = Table->format().stringProperty(TableColumns);
        QString these;
        for (const TCellDef& c : RowDef.Cells)
            these += QString::number(c.Right) + QLatin1Char(';');
        join = cells == these;
    }
    AfterRow = false;
    if (join) {
        Table->appendRows(1);
        TableRow = Table->rows() - 1;
    } else {
        // The table takes the place of the paragraph break before it.
        if (PendingBreak)
            Flush();
        PendingBreak = false;
        QTextTableFormat format;
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        format.setBorderCollapse(true);
        Table = Cursor.insertTable(1, columns, format);
        TableRow = 0;
        VMergeStart.assign(size_t(columns), -1);
    }
    Cursor = Table->cellAt(TableRow, 0).firstCursorPosition();
    ParagraphHasContent = false;
}

void TRtfReader::Cell()
{
    if (Plain) {
        if (PendingCell)
            BeforeContent();
        PendingCell = true;
        ParagraphHasContent = true;
        return;
    }
    if (!InRow)
        StartRow();
    EnsureColumn();
    Flush();
    ApplyParagraph(S().Para);
    Cursor.setBlockCharFormat(CharFormat(S().Char));
    ++TableColumn;
    if (TableColumn < Table->columns())
        Cursor = Table->cellAt(TableRow, TableColumn).firstCursorPosition();
    ParagraphHasContent = false;
}

// A cell beyond the row's \cellx gets a column of its own when content
// comes for it; past the limit the rest goes into the last cell.
void TRtfReader::EnsureColumn()
{
    if (!InRow || TableColumn < Table->columns())
        return;
    if (Table->columns() >= MaxColumns) {
        TableColumn = Table->columns() - 1;
        Cursor = Table->cellAt(TableRow, TableColumn).lastCursorPosition();
        return;
    }
    Table->appendColumns(1);
    VMergeStart.push_back(-1);
    TableColumn = Table->columns() - 1;
    Cursor = Table->cellAt(TableRow, TableColumn).firstCursorPosition();
}

void TRtfReader::Row()
{
    if (Plain) {
        PendingCell = false;
        EndParagraph();
        return;
    }
    if (!InRow)
        StartRow();
    Flush();
    if (ParagraphHasContent && TableColumn < Table->columns()) {
        // a last cell without \cell
        ApplyParagraph(S().Para);
    }
    if (TableRow == 0 && Table->rows() == 1) {
        // the table has as many columns as its first row has cells
        int used = std::max(1, TableColumn + (ParagraphHasContent ? 1 : 0));
        for (int c = used; c < Table->columns(); ++c)
            if (!Empty(Table->cellAt(0, c)))
                used = c + 1; // never a column with text
        if (used < Table->columns())
            Table->removeColumns(used, Table->columns() - used);
    }
    FormatRow();
    InRow = false;
    AfterRow = true;
    AfterRowText = true;
    Cursor = Table->lastCursorPosition();
    Cursor.movePosition(QTextCursor::NextBlock);
    PendingBreak = false;
    PendingCell = false;
    ParagraphHasContent = false;
    AnyParagraphEnded = true;
}

// The formats of the row just read: cells, widths, merged cells.
void TRtfReader::FormatRow()
{
    QTextTableFormat tf = Table->format();
    int columns = Table->columns();
    if (TableRow == 0) {
        QVector<QTextLength> widths;
        QString cells;
        int left = RowDef.Left;
        for (int c = 0; c < columns; ++c) {
            int right = c < int(RowDef.Cells.size()) ? RowDef.Cells[size_t(c)].Right : left + 1440;
            widths << QTextLength(QTextLength::FixedLength, std::max(1, right - left) / 15.0);
            if (c < int(RowDef.Cells.size()))
                cells += QString::number(right) + QLatin1Char(';');
            left = right;
        }
        tf.setColumnWidthConstraints(widths);
        tf.setProperty(TableColumns, cells);
        tf.setProperty(TableRowLeft, RowDef.Left);
        tf.setProperty(TableRowGap, RowDef.Gap);
        // The row starts at \trleft; its first cell's text a gap further in.
        tf.setLeftMargin(std::max(0, RowDef.Left) / 15.0);
        static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        tf.setAlignment(aligns[std::clamp(RowDef.Align, 0, 2)]);
        Table->setFormat(tf);
    }
    auto color = [&](int index) {
        return index > 0 && size_t(index) < Colors.size() && Colors[size_t(index)].isValid()
                   ? Colors[size_t(index)]
                   : QColor(Qt::black);
    };
    for (int c = 0; c < columns && c < int(RowDef.Cells.size()); ++c) {
        const TCellDef& def = RowDef.Cells[size_t(c)];
        QTextTableCell cell = Table->cellAt(TableRow, c);
        QTextTableCellFormat f = cell.format().toTableCellFormat();
        QString borders;
        for (int side = 0; side < 4; ++side) {
            TBorder b = def.Borders[side];
            if (b.Kind == bkNone) {
                // the row's lines stand in for the cell's own
                bool outer = (side == bsLeft && c == 0) || (side == bsRight && c == columns - 1) ||
                             side == bsTop || side == bsBottom;
                b = RowDef.Borders[outer ? side : bsInsideV];
            }
            QColor lineColor = color(b.Color);
            double width = BorderWidth(b);
            QBrush brush(lineColor);
            auto style = QtBorderStyle(b.Kind);
            switch (side) {
            case bsTop:
                f.setTopBorder(width), f.setTopBorderStyle(style), f.setTopBorderBrush(brush);
                break;
            case bsLeft:
                f.setLeftBorder(width), f.setLeftBorderStyle(style), f.setLeftBorderBrush(brush);
                break;
            case bsBottom:
                f.setBottomBorder(width), f.setBottomBorderStyle(style);
                f.setBottomBorderBrush(brush);
                break;
            default:
                f.setRightBorder(width), f.setRightBorderStyle(style);
                f.setRightBorderBrush(brush);
                break;
            }
            borders += QStringLiteral("%1,%2,%3;")
                           .arg(b.Kind)
                           .arg(b.Width)
                           .arg(b.Kind == bkNone ? QString() : lineColor.name());
        }
        f.setProperty(CellBorders, borders);
        if (def.Pattern > 0) {
            QColor fill = color(def.Pattern);
            if (def.Shading > 0 && def.Shading < 10000) // a share of the colour over white
                fill = QColor::fromRgbF(1 - (1 - fill.redF()) * def.Shading / 10000,
                                        1 - (1 - fill.greenF()) * def.Shading / 10000,
                                        1 - (1 - fill.blueF()) * def.Shading / 10000);
            f.setBackground(fill);
        }
        double gap = std::max(0, RowDef.Gap) / 15.0;
        f.setLeftPadding(gap);
        f.setRightPadding(gap);
        static const QTextCharFormat::VerticalAlignment valign[] = {
            QTextCharFormat::AlignTop, QTextCharFormat::AlignMiddle, QTextCharFormat::AlignBottom};
        f.setVerticalAlignment(valign[std::clamp(def.VAlign, 0, 2)]);
        cell.setFormat(f);
    }
    // Merged cells: horizontally within the row, vertically with the rows
    // above (the first cell of a merge keeps the text of all).
    for (int c = 0; c < columns && c < int(RowDef.Cells.size()); ++c) {
        int merge = RowDef.Cells[size_t(c)].Merge;
        if (merge == 3)
            VMergeStart[size_t(c)] = TableRow;
        else if (merge == 4 && VMergeStart[size_t(c)] >= 0 && VMergeStart[size_t(c)] < TableRow) {
            int start = VMergeStart[size_t(c)];
            QTextTableCell top = Table->cellAt(start, c);
            if (top.column() == c && Empty(Table->cellAt(TableRow, c)))
                Table->mergeCells(start, c, TableRow - start + 1, top.columnSpan());
        } else if (merge != 4)
            VMergeStart[size_t(c)] = -1;
    }
    for (int c = 0; c < columns && c < int(RowDef.Cells.size()); ++c) {
        if (RowDef.Cells[size_t(c)].Merge != 1)
            continue;
        int span = 1;
        while (c + span < int(RowDef.Cells.size()) && RowDef.Cells[size_t(c + span)].Merge == 2)
            ++span;
        QTextTableCell cell = Table->cellAt(TableRow, c);
        bool empty = true;
        for (int k = 1; k < span; ++k)
            empty = empty && Empty(Table->cellAt(TableRow, c + k));
        if (span > 1 && empty && cell.row() == TableRow && cell.rowSpan() == 1)
            Table->mergeCells(TableRow, c, 1, span);
        c += span - 1;
    }
}

// Content outside a table paragraph after a row: the next row starts a new
// table.
void TRtfReader::LeaveTable()
{
    AfterRow = false;
}

} // namespace RtfRead

namespace {

QString RowText(QTextTable* table, int r)
{
    QString row;
    for (int c = 0; c < table->columns(); ++c) {
        if (c > 0)
            row += QLatin1Char('\t');
        QTextTableCell cell = table->cellAt(r, c);
        if (cell.row() != r || cell.column() != c)
            continue;
        QStringList inner;
        for (auto b = cell.begin(); !b.atEnd(); ++b)
            if (b.currentBlock().isValid())
                inner << b.currentBlock().text();
        row += inner.join(QChar::LineSeparator);
    }
    return row;
}

} // namespace

QString DocumentText(const QTextDocument& document)
{
    // The document has an empty paragraph before a table at its start,
    // between two tables and after a table at its end; the reader's text
    // has none of them.
    struct TItem {
        QString Text;
        bool Table;
    };
    std::vector<TItem> items;
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) {
            for (int r = 0; r < table->rows(); ++r)
                items.push_back({RowText(table, r), true});
        } else if (!it.currentFrame() && it.currentBlock().isValid()) {
            items.push_back({it.currentBlock().text(), false});
        }
    }
    QStringList kept;
    for (size_t i = 0; i < items.size(); ++i) {
        bool tableBefore = i > 0 && items[i - 1].Table;
        bool tableAfter = i + 1 < items.size() && items[i + 1].Table;
        bool structural = !items[i].Table && items[i].Text.isEmpty() &&
                          ((i == 0 && tableAfter) || (tableBefore && tableAfter) ||
                           (tableBefore && i + 1 == items.size()));
        if (!structural)
            kept << items[i].Text;
    }
    return kept.join(QChar::ParagraphSeparator);
}
