#pragma once
// Properties that the RTF reader puts on QTextDocument formats beyond what Qt
// itself models, so that a document written back to RTF keeps them. The RTF
// writer, the rich-edit window and the picture drawing read the same ids.

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextFormat>
#include <QTextList>

namespace RichText {

enum Property : int {
    // character formats
    UnderlineKind = QTextFormat::UserProperty + 1, // TUnderlineKind, when not plain single
    Offset,                                        // raised (+) or lowered (-) text, twips
    Hidden,                                        // bool
    Protected,                                     // bool
    CharSet,                                       // font character set of the run
    // paragraph formats
    TabStops = QTextFormat::UserProperty + 20, // QString "pos,align,leader;..." in twips
    LineSpacing,                               // \sl value, twips
    LineSpacingRule,                           // \slmult value
    TableCells,                                // QString "cellx;cellx;..." of a table row
    ListText, // QString: the list number or bullet as the writing program showed it
    // list formats
    ListStart = QTextFormat::UserProperty + 30, // first number (Qt 6.4 has no start of its own)
    // tables (as rows of RTF read them; the writer writes them back)
    TableColumns = QTextFormat::UserProperty + 35, // QString "cellx;cellx;..." twips, on the table
    TableRowLeft,                                  // \trleft, twips, on the table
    TableRowGap,                                   // \trgaph, twips, on the table
    CellBorders, // QString "kind,width,#rrggbb;" top, left, bottom, right; on a cell
    // embedded pictures and objects (on the QTextImageFormat of the object character)
    PictureKind = QTextFormat::UserProperty + 40, // TPictureKind
    PictureData,     // QByteArray: metafile records (no placeable header) or file bytes
    PicW,            // \picw: HIMETRIC for metafiles, pixels for bitmaps
    PicH,            // \pich
    PicScaleX,       // percent
    PicScaleY,       // percent
    PicWGoal,        // natural width, twips
    PicHGoal,        // natural height, twips
    ExtentX,         // displayed width, HIMETRIC
    ExtentY,         // displayed height, HIMETRIC
    ObjectClassId,   // QByteArray, 16 bytes in GUID layout
    ObjectClassName, // QByteArray, 8-bit ProgID
    ObjectData,      // QByteArray, OLE 1 stream form (empty for static pictures)
    ObjectW,         // \objw, twips
    ObjectH,         // \objh, twips
};

enum TUnderlineKind : int {
    ulNone = 0,
    ulSingle,
    ulWord,
    ulDouble,
    ulDotted,
    ulDash,
    ulDashDot,
    ulDashDotDot,
    ulWave,
    ulThick,
};

enum TPictureKind : int {
    pkNone = 0,
    pkWmf,
    pkEmf,
    pkPng,
    pkJpeg,
    pkDib,
};

} // namespace RichText

// The first number of a list (1 when the format does not say).
inline int ListStartOf(const QTextFormat& listFormat)
{
    return listFormat.hasProperty(RichText::ListStart) ? listFormat.intProperty(RichText::ListStart)
                                                       : 1;
}

// Puts an underline kind on a character format: Qt's nearest line style, and
// the kind itself when it is not a plain single line (Qt has no word, double
// or thick underline, and the writer needs them back).
inline void SetUnderlineKind(QTextCharFormat& format, int kind)
{
    using namespace RichText;
    if (kind == ulNone)
        return;
    QTextCharFormat::UnderlineStyle style = QTextCharFormat::SingleUnderline;
    switch (kind) {
    case ulDotted:
        style = QTextCharFormat::DotLine;
        break;
    case ulDash:
        style = QTextCharFormat::DashUnderline;
        break;
    case ulDashDot:
        style = QTextCharFormat::DashDotLine;
        break;
    case ulDashDotDot:
        style = QTextCharFormat::DashDotDotLine;
        break;
    case ulWave:
        style = QTextCharFormat::WaveUnderline;
        break;
    default:
        break;
    }
    format.setUnderlineStyle(style);
    if (kind != ulSingle)
        format.setProperty(UnderlineKind, kind);
}

// The number or bullet of a list paragraph as it is shown: as the writing
// program showed it where the text said so, else as the list counts from its
// first number ("\u2022" for bullets).
inline QString ListItemText(const QTextBlock& block)
{
    QTextList* list = block.textList();
    if (!list)
        return {};
    QString shown = block.blockFormat().stringProperty(RichText::ListText);
    if (!shown.isEmpty())
        return shown;
    QTextListFormat lf = list->format();
    switch (lf.style()) {
    case QTextListFormat::ListDisc:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListSquare:
        return QString(QChar(0x2022));
    case QTextListFormat::ListDecimal:
        // Qt counts from 1; the list may start elsewhere
        return lf.numberPrefix() + QString::number(list->itemNumber(block) + ListStartOf(lf)) +
               lf.numberSuffix();
    default:
        return list->itemText(block);
    }
}
