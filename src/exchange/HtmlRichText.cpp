/*
 * Converts Qt rich-text documents to HTML plus picture files, and HTML plus picture files back
 * into documents. On export the document is split into paragraph units, one per top-level block or
 * table row. THtmlWriter writes a chosen range of these units, turns each picture into a PNG, JPEG
 * or SVG file through PictureFile, and records what it cannot keep as losses. On import, Defuse
 * first rewrites the HTML so img sources become qvimg:N indexes and style addresses are disarmed,
 * and the result is parsed through a sealed reader. ReplacePictures then decodes each picture from
 * the given files or data addresses, and Normalise strips fonts and spacing.
 */
#include "exchange/HtmlRichText.h"

#include "exchange/ExchangeLimits.h"

#include "richedit/Emf.h"
#include "richedit/RichEditObject.h"
#include "richedit/RichTextProperties.h"
#include "richedit/SealedHtml.h"
#include "richedit/Wmf.h"
#include "support/Errors.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

using namespace RichText;

namespace {

std::string Utf8(const QString& text)
{
    // Qt's toStdString yields UTF-8, so this and FromUtf8 are the two directions of the
    // QString/std::string boundary used throughout the file.
    return text.toStdString();
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

TByteSpan Span(const QByteArray& data)
{
    // A non-owning view of the array's bytes; it stays valid only while `data` lives and is not
    // modified.
    return {reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())};
}

// ---------------------------------------------------------------- pictures out

uint16_t Word16(const uint8_t* p)
{
    // Little-endian 16-bit read, the byte order of metafile fields; the caller makes sure two
    // bytes are there.
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Word32(const uint8_t* p)
{
    // Little-endian 32-bit read; each byte is widened before shifting so the top byte never
    // reaches the sign bit of int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// What the records of a metafile draw: the DIB of its only bitmap record
// when that is all it draws (empty otherwise), and whether anything else
// is drawn.
struct TMetafileContent {
    // The DIB bytes after the fixed parameters of a DIB record; cleared at the end unless that
    // record is all the picture shows.
    TByteSpan Dib;
    // Counts records that carry or copy a bitmap: the DIB records and the BitBlt family alike.
    int Bitmaps = 0;
    // Set by any record outside the listed state records, and by a DIB record too short to hold a
    // DIB.
    bool Drawing = false;
};

TMetafileContent ScanMetafile(TByteSpan data)
{
    TMetafileContent content;
    // A placeable header sits before the standard header; it is skipped so the offsets below count
    // from the standard header.
    if (WmfHasPlaceableHeader(data))
        data = data.subspan(std::min<size_t>(data.size(), TWmfPlaceableHeader::Size));
    // 18 bytes is the standard metafile header; anything shorter has no records to scan.
    if (data.size() < 18)
        return content;
    // The header's size field at byte 2 is in 16-bit words, so the first record starts at twice
    // that.
    size_t position = size_t(Word16(data.data() + 2)) * 2;
    while (position + 6 <= data.size()) {
        const uint8_t* record = data.data() + position;
        // Record sizes are in 16-bit words; widening to 64 bits before doubling keeps a huge size
        // field from wrapping, so the bounds check below holds.
        uint64_t size = uint64_t(Word32(record)) * 2;
        uint16_t function = Word16(record + 4);
        // A size below the 6-byte record header, a record running past the data, or function 0
        // (the end record) ends the scan; what was gathered so far is still judged below.
        if (size < 6 || position + size > data.size() || function == 0)
            break;
        size_t fixed = 0;
        switch (function) {
        case 0x0F43: // StretchDIBits
            // For the three DIB records, `fixed` is the 6-byte record header plus the parameter
            // words before the DIB, so the DIB starts at record + fixed.
            fixed = 6 + 22;
            break;
        case 0x0B41: // DIBStretchBlt
            fixed = 6 + 20;
            break;
        case 0x0940: // DIBBitBlt
            fixed = 6 + 16;
            break;
        case 0x0922: // BitBlt
        case 0x0B23: // StretchBlt
        case 0x0D33: // SetDIBitsToDevice
            ++content.Bitmaps;
            content.Drawing = true; // not taken apart: rendered as a whole
            break;
        // State records: they set up, but draw nothing.
        case 0x001E: // SaveDC
        case 0x0127: // RestoreDC
        case 0x0102: // SetBkMode
        case 0x0103: // SetMapMode
        case 0x0104: // SetROP2
        case 0x0106: // SetPolyFillMode
        case 0x0107: // SetStretchBltMode
        case 0x0201: // SetBkColor
        case 0x0209: // SetTextColor
        case 0x020B: // SetWindowOrg
        case 0x020C: // SetWindowExt
        case 0x020D: // SetViewportOrg
        case 0x020E: // SetViewportExt
        case 0x0626: // Escape
        case 0x012E: // SetTextAlign
        case 0x0231: // SetMapperFlags
            break;
        default:
            content.Drawing = true;
        }
        // A later DIB record overwrites Dib, but then the count exceeds one and Dib is cleared
        // below.
        if (fixed) {
            ++content.Bitmaps;
            if (size > fixed)
                content.Dib = TByteSpan(record + fixed, size_t(size - fixed));
            else
                content.Drawing = true;
        }
        position += size_t(size);
    }
    // Example: SetMapMode, SetWindowExt and one StretchDIBits keep the DIB; add a LineTo (default
    // case) or a second DIB record and Dib is emptied.
    if (content.Bitmaps != 1 || content.Drawing)
        content.Dib = {};
    return content;
}

QByteArray PngBytes(const QImage& image)
{
    // Encodes as PNG into memory; if saving fails (a null image, say) the array stays empty, which
    // WritePicture treats as a picture that could not be converted.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The metafile or EMF as SVG: the picture played through our player.
QByteArray SvgBytes(TByteSpan data, bool emf, QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Size and viewBox both equal the shown size in pixels at 96 dpi, so one SVG unit is one pixel
    // of the shown picture.
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(96);
    {
        // The painter lives in its own scope: the generator completes the SVG into `bytes` when
        // painting ends, which the painter's destruction brings about before the array is
        // returned.
        QPainter painter(&generator);
        QRectF target(0, 0, size.width(), size.height());
        if (emf)
            EmfPlay(painter, data, target);
        else
            WmfPlay(painter, data, target);
    }
    return bytes;
}

int HimetricToPixels(int himetric)
{
    // Himetric units are hundredths of a millimetre, 2540 to the inch; at 96 pixels per inch 2540
    // gives 96 and 1000 gives 38 (37.8 rounded). Zero or tiny extents still give 1 pixel.
    return std::max(1, int(std::lround(himetric * 96.0 / 2540)));
}

struct TPictureOut {
    QByteArray Data;
    // The defaults describe PNG; only the JPEG and SVG branches of PictureFile change them.
    const char* Extension = "png";
    const char* Mime = "image/png";
};

TPictureOut PictureFile(const QTextFormat& format, const QTextDocument& document, QSize shown)
{
    TPictureOut out;
    // The output is chosen by the stored kind: PNG and JPEG bytes pass through unchanged, a DIB
    // becomes PNG, an EMF becomes SVG at the shown size, and everything else takes the metafile
    // path below.
    auto kind = TPictureKind(format.intProperty(PictureKind));
    QByteArray data = format.property(PictureData).toByteArray();
    // An empty PNG or JPEG payload does not return here; it falls through to the metafile taken
    // from the object.
    if (kind == pkPng && !data.isEmpty()) {
        out.Data = data;
        return out;
    }
    if (kind == pkJpeg && !data.isEmpty()) {
        out.Data = data;
        out.Extension = "jpg";
        out.Mime = "image/jpeg";
        return out;
    }
    if (kind == pkDib) {
        out.Data = PngBytes(ImageFromDib(Span(data)));
        return out;
    }
    if (kind == pkEmf) {
        out.Data = SvgBytes(Span(data), true, shown);
        out.Extension = "svg";
        out.Mime = "image/svg+xml";
        return out;
    }
    // For a WMF the stored bytes are the metafile; for any other kind it is the metafile of the
    // object built from the format.
    TBytes metafile;
    if (kind == pkWmf)
        metafile.assign(data.begin(), data.end());
    else
        metafile = ObjectFromFormat(format, &document).Metafile;
    TMetafileContent content = ScanMetafile(metafile);
    // A metafile that shows one bitmap and nothing else becomes that bitmap as PNG, without going
    // through a player. If the DIB does not decode, the steps below decide instead.
    if (!content.Dib.empty()) {
        QImage image = ImageFromDib(content.Dib);
        if (!image.isNull()) {
            out.Data = PngBytes(image);
            return out;
        }
    }
    // Anything drawn beyond a single bitmap becomes vector SVG.
    if (content.Drawing) {
        out.Data = SvgBytes(metafile, false, shown);
        out.Extension = "svg";
        out.Mime = "image/svg+xml";
        return out;
    }
    // What is left, metafiles with no drawing records and a lone DIB that would not decode, is
    // rendered to a raster at the shown size.
    out.Data = PngBytes(WmfRender(metafile, shown));
    return out;
}

// ---------------------------------------------------------------- HTML out

// A paragraph as the rich-edit control counts it: a block outside any
// table, or a row of a table of the root frame.
struct TParagraphUnit {
    // Valid only when Table is null.
    QTextBlock Block;
    // The table this unit is a row of; null for a plain block.
    QTextTable* Table = nullptr;
    // Row index within Table; 0 and unused for a block.
    int Row = 0;
};

std::vector<TParagraphUnit> ParagraphUnits(const QTextDocument& document)
{
    // Only the root frame's direct children are walked, so blocks inside table cells never become
    // units; each table gives one unit per row instead. A paragraph, a two-row table and a
    // paragraph give four units.
    std::vector<TParagraphUnit> units;
    QTextFrame* root = document.rootFrame();
    for (QTextFrame::iterator it = root->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(frame))
                for (int row = 0; row < table->rows(); ++row)
                    units.push_back({QTextBlock(), table, row});
            // Other frames do not occur in our texts; their blocks are skipped.
        } else if (it.currentBlock().isValid()) {
            units.push_back({it.currentBlock(), nullptr, 0});
        }
    }
    return units;
}

// The order is the nesting order of inline tags: a link is outermost, sub or sup innermost.
// inCount has no tag and is never pushed.
enum TInline { inLink, inStrong, inEm, inU, inSub, inSup, inCount };

// Writes a range of paragraph units as HTML, appending pictures to FFiles and loss messages to
// FLosses. Write moves its output out, so an instance serves one call; the public functions below
// create a fresh one each time.
class THtmlWriter {
public:
    // Holds references only: document, prefix, files and losses must outlive the writer.
    THtmlWriter(const QTextDocument& document, const std::string& prefix,
                std::vector<TExchangeFile>& files, std::vector<std::string>& losses)
        : FDocument(document), FPrefix(prefix), FFiles(files), FLosses(losses)
    {
    }

    std::string Write(const std::vector<TParagraphUnit>& units, size_t first, size_t end)
    {
        for (size_t i = first; i < end; ++i) {
            const TParagraphUnit& unit = units[i];
            // The document keeps a paragraph before a table at its start and
            // after one at its end; empty, they are no content of their own.
            bool framing = (i == 0 && i + 1 < units.size() && units[i + 1].Table) ||
                           (i + 1 == units.size() && i > 0 && units[i - 1].Table);
            // The framing test looks at the whole unit list, not at first..end: for [empty P, row,
            // row, empty P] both paragraphs are skipped, also when a range starts at unit 0.
            // length() counts the block separator, so 1 means no text.
            if (!unit.Table && framing && unit.Block.length() <= 1)
                continue;
            // A plain block ends any open table first, then goes through the list logic.
            if (!unit.Table) {
                CloseTable();
                WriteListBlock(unit.Block);
                continue;
            }
            // Lists do not stay open across a table row; consecutive rows of one table share a
            // single <table> element.
            CloseLists();
            if (unit.Table != FOpenTable) {
                CloseTable();
                FOut += "<table>";
                FOpenTable = unit.Table;
            }
            WriteRow(unit.Table, unit.Row);
        }
        CloseTable();
        CloseLists();
        return std::move(FOut);
    }

private:
    const QTextDocument& FDocument;
    const std::string& FPrefix;
    std::vector<TExchangeFile>& FFiles;
    std::vector<std::string>& FLosses;
    std::string FOut;
    // The table whose <table> is open, null when none. It is compared by pointer, so two adjacent
    // tables each get their own element.
    QTextTable* FOpenTable = nullptr;
    struct TOpenList {
        QTextList* List;
        // The indent of the list's format, compared with the next block's list to decide nesting.
        int Indent;
    };
    // Stack of open lists, outermost first; each has an <li> open at its top.
    std::vector<TOpenList> FLists;
    // Stack of open inline tags in TInline order, outermost first.
    std::vector<TInline> FInline;
    // The address of the open link, compared so that a change of target closes and reopens the
    // <a>.
    std::string FHref;

    void CloseTable()
    {
        if (FOpenTable)
            FOut += "</table>";
        FOpenTable = nullptr;
    }

    static bool Ordered(const QTextListFormat& format)
    {
        // Only the three bullet styles count as unordered; decimal, alphabetic, roman and any
        // other style give <ol>.
        switch (format.style()) {
        case QTextListFormat::ListDisc:
        case QTextListFormat::ListCircle:
        case QTextListFormat::ListSquare:
            return false;
        default:
            return true;
        }
    }

    void CloseList()
    {
        // Closes the list's open item and then the list, using the same ordered test as when it
        // was opened.
        FOut += Ordered(FLists.back().List->format()) ? "</li></ol>" : "</li></ul>";
        FLists.pop_back();
    }

    void CloseLists()
    {
        while (!FLists.empty())
            CloseList();
    }

    void OpenList(QTextList* list)
    {
        QTextListFormat format = list->format();
        // Opens the list and its first item; the item stays open until the next block of the same
        // list or until the list is closed.
        if (!Ordered(format)) {
            FOut += "<ul>";
        } else {
            FOut += "<ol";
            switch (format.style()) {
            case QTextListFormat::ListLowerAlpha:
                FOut += " type=\"a\"";
                break;
            case QTextListFormat::ListUpperAlpha:
                FOut += " type=\"A\"";
                break;
            case QTextListFormat::ListLowerRoman:
                FOut += " type=\"i\"";
                break;
            case QTextListFormat::ListUpperRoman:
                FOut += " type=\"I\"";
                break;
            default:
                break;
            }
            // The start number is written only when it is not 1, the HTML default.
            if (int start = ListStartOf(format); start != 1)
                FOut += " start=\"" + std::to_string(start) + "\"";
            FOut += '>';
        }
        FLists.push_back({list, format.indent()});
        FOut += "<li>";
    }

    // A block, inside the lists it belongs to (a deeper list nests inside
    // the item before it).
    void WriteListBlock(const QTextBlock& block)
    {
        // A block outside any list closes all open lists and becomes a <p>.
        QTextList* list = block.textList();
        if (!list) {
            CloseLists();
            WriteParagraph(block, "p");
            return;
        }
        // Lists deeper than this one, and a different list at the same depth, are closed first.
        // Example: list A at indent 1, then a block of list B at indent 2 nests B inside A's open
        // item; a following block of A closes B and continues A with </li><li>.
        int indent = list->format().indent();
        while (!FLists.empty() && (FLists.back().Indent > indent ||
                                   (FLists.back().Indent == indent && FLists.back().List != list)))
            CloseList();
        if (!FLists.empty() && FLists.back().List == list)
            FOut += "</li><li>";
        else
            OpenList(list);
        WriteContent(block);
    }

    void WriteRow(QTextTable* table, int row)
    {
        FOut += "<tr>";
        // cellAt for a position covered by a span returns the spanning cell, whose own row and
        // column then differ, so each merged cell is written once at its top-left, and a rowspan
        // cell only in its first row's unit.
        for (int column = 0; column < table->columns(); ++column) {
            QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue; // covered by a merged cell
            FOut += "<td";
            if (cell.rowSpan() > 1)
                FOut += " rowspan=\"" + std::to_string(cell.rowSpan()) + "\"";
            if (cell.columnSpan() > 1)
                FOut += " colspan=\"" + std::to_string(cell.columnSpan()) + "\"";
            FOut += '>';
            bool first = true;
            // The blocks of one cell are joined with <br>, with no <p> or list markup, so a cell's
            // content stays inline.
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                QTextBlock block = it.currentBlock();
                if (!block.isValid())
                    continue;
                if (!first)
                    FOut += "<br>";
                first = false;
                WriteContent(block);
            }
            FOut += "</td>";
        }
        FOut += "</tr>";
    }

    void WriteParagraph(const QTextBlock& block, const char* tag)
    {
        FOut += '<';
        FOut += tag;
        // Only the horizontal bits count. Centre is tested first, then justify; right is written
        // only when it is not absolute, and left, the HTML default, writes nothing.
        Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (alignment & Qt::AlignHCenter)
            FOut += " style=\"text-align:center\"";
        else if (alignment & Qt::AlignJustify)
            FOut += " style=\"text-align:justify\"";
        else if ((alignment & Qt::AlignRight) && !(alignment & Qt::AlignAbsolute))
            FOut += " style=\"text-align:right\"";
        FOut += '>';
        WriteContent(block);
        FOut += "</";
        FOut += tag;
        FOut += '>';
    }

    static const char* Tag(TInline kind)
    {
        // Indexed by TInline; the "a" entry is used only for closing, since a link is opened with
        // its href in SetInline.
        static const char* const tags[] = {"a", "strong", "em", "u", "sub", "sup"};
        return tags[kind];
    }

    void CloseInline()
    {
        FOut += "</";
        FOut += Tag(FInline.back());
        FOut += '>';
        FInline.pop_back();
    }

    // Opens and closes inline elements so that exactly `wanted` are open
    // (always nested in the order of TInline, so that the HTML stays well
    // formed).
    void SetInline(const QTextCharFormat& format)
    {
        // The wanted tags are built in TInline order, the longest common prefix with the open
        // stack is kept (a link only when its href matches), the rest is closed and the missing
        // tags are opened. Example: open [strong, em], wanted [strong, u] closes em and opens u.
        std::vector<TInline> wanted;
        QString href = format.isAnchor() ? format.anchorHref() : QString();
        if (!href.isEmpty())
            wanted.push_back(inLink);
        // Weight counts only when set on the format, so an inherited default gives no <strong>;
        // DemiBold or heavier does.
        if (format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::DemiBold)
            wanted.push_back(inStrong);
        if (format.fontItalic())
            wanted.push_back(inEm);
        if (format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline)
            wanted.push_back(inU);
        // Sub and sup exclude each other, since one alignment value holds only one of them.
        if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            wanted.push_back(inSub);
        else if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            wanted.push_back(inSup);
        std::string hrefText = Utf8(href);
        size_t keep = 0;
        while (keep < FInline.size() && keep < wanted.size() && FInline[keep] == wanted[keep] &&
               (wanted[keep] != inLink || hrefText == FHref))
            ++keep;
        while (FInline.size() > keep)
            CloseInline();
        for (size_t i = keep; i < wanted.size(); ++i) {
            if (wanted[i] == inLink) {
                FHref = hrefText;
                FOut += "<a href=\"" + HtmlEscape(hrefText) + "\">";
            } else {
                FOut += '<';
                FOut += Tag(wanted[i]);
                FOut += '>';
            }
            FInline.push_back(wanted[i]);
        }
    }

    void WriteText(const QString& text, bool& afterBlank)
    {
        QString out;
        out.reserve(text.size() + 16);
        // afterBlank carries across the fragments of a block, so two blanks split over two
        // fragments still give one normal and one non-breaking blank.
        for (QChar c : text) {
            char16_t u = c.unicode();
            // U+2028, newline and carriage return each become <br>; a blank right after one is
            // then written as &nbsp; so it survives.
            if (u == 0x2028 || u == '\n' || u == '\r') {
                out += QLatin1String("<br>");
                afterBlank = true;
                continue;
            }
            // Example: "a  b" gives "a &nbsp;b", and a blank at the start of a block gives &nbsp;
            // because WriteContent starts with afterBlank true.
            if (u == ' ' || u == QChar::Nbsp) {
                // Blanks that HTML would swallow stay as non-breaking ones.
                out +=
                    afterBlank || u == QChar::Nbsp ? QLatin1String("&nbsp;") : QLatin1String(" ");
                afterBlank = true;
                continue;
            }
            afterBlank = false;
            // Only the four characters with meaning in HTML text and attributes are escaped;
            // everything else goes through and is UTF-8-encoded on output.
            switch (u) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '"':
                out += QLatin1String("&quot;");
                break;
            default:
                out += c;
            }
        }
        FOut += out.toStdString();
    }

    void WriteContent(const QTextBlock& block)
    {
        // Starts as if after a blank, so a leading blank is kept as &nbsp;.
        bool afterBlank = true;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat format = fragment.charFormat();
            // Inline tags are set before every fragment, pictures included, so a linked picture
            // lands inside the <a>.
            SetInline(format);
            if (IsEmbeddedObject(format)) {
                // An object fragment holds one replacement character per object; each is written
                // as its own picture, and a picture counts as non-blank for the text that follows.
                for (int i = 0; i < fragment.length(); ++i)
                    WritePicture(format);
                afterBlank = false;
                continue;
            }
            QString text = fragment.text();
            // Replacement characters in a non-object fragment have no picture behind them and are
            // dropped.
            text.remove(QChar::ObjectReplacementCharacter);
            WriteText(text, afterBlank);
        }
        // Closing all inline tags here means none spans two blocks, cells or list items.
        while (!FInline.empty())
            CloseInline();
    }

    void WritePicture(const QTextFormat& format)
    {
        QTextImageFormat image = format.toImageFormat();
        // The shown size comes, in this order of preference, from the format's himetric extent,
        // from the image format's width and height, or from the extent of the object built from
        // the format; it is then capped at 20000 pixels a side.
        QSize shown;
        if (format.hasProperty(ExtentX) && format.intProperty(ExtentX) > 0 &&
            format.intProperty(ExtentY) > 0)
            shown = QSize(HimetricToPixels(format.intProperty(ExtentX)),
                          HimetricToPixels(format.intProperty(ExtentY)));
        else if (image.width() > 0 && image.height() > 0)
            shown = QSize(std::max(1, int(std::lround(image.width()))),
                          std::max(1, int(std::lround(image.height()))));
        else
            shown = QSize(HimetricToPixels(ObjectFromFormat(format, &FDocument).Extent.width()),
                          HimetricToPixels(ObjectFromFormat(format, &FDocument).Extent.height()));
        shown = shown.boundedTo(QSize(20000, 20000));
        bool object =
            format.hasProperty(ObjectData) && !format.property(ObjectData).toByteArray().isEmpty();
        // An embedded object with data of its own is exported only as its picture; this is
        // recorded as a loss under its class name, or "?" when it has none.
        if (object) {
            std::string name = format.property(ObjectClassName).toByteArray().toStdString();
            FLosses.push_back("Objekt „" + (name.empty() ? std::string("?") : name) +
                              "“ nur als Bild übernommen");
        }
        TPictureOut picture = PictureFile(format, FDocument, shown);
        if (picture.Data.isEmpty()) {
            FLosses.push_back("Ein Bild ließ sich nicht umwandeln.");
            return;
        }
        // Files are numbered by the list's size, so names stay unique across calls sharing the
        // list: with two files already there, the next is prefix + "3.png".
        std::string name = FPrefix + std::to_string(FFiles.size() + 1) + "." + picture.Extension;
        FFiles.push_back({name, picture.Mime, picture.Data.toStdString()});
        // Width and height are the shown size, not the picture's own pixel size.
        FOut += "<img src=\"" + HtmlEscape(name) + "\" width=\"" + std::to_string(shown.width()) +
                "\" height=\"" + std::to_string(shown.height()) + "\" alt=\"\">";
    }
};

// ---------------------------------------------------------------- HTML in

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix)
{
    if (text.size() < lowerPrefix.size())
        return false;
    // Only `text` is lowered; the prefix must already be lower case, or letters in it never match.
    for (size_t i = 0; i < lowerPrefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerPrefix[i])
            return false;
    return true;
}

size_t FindNoCase(std::string_view text, std::string_view lowerNeedle, size_t from = 0)
{
    // A plain scan from `from`; it returns npos also when `from` lies past the end.
    for (size_t i = from; i + lowerNeedle.size() <= text.size(); ++i)
        if (StartsWithNoCase(text.substr(i), lowerNeedle))
            return i;
    return std::string_view::npos;
}

void ReplaceNoCase(std::string& text, std::string_view lowerNeedle, std::string_view by)
{
    size_t at = 0;
    // The search continues after the inserted text, so a replacement that contains the needle
    // itself is not replaced again.
    while ((at = FindNoCase(text, lowerNeedle, at)) != std::string::npos) {
        text.replace(at, lowerNeedle.size(), by);
        at += by.size();
    }
}

std::string DecodeEntities(std::string_view value)
{
    // Values without '&' skip the parser.
    if (value.find('&') == std::string_view::npos)
        return std::string(value);
    QString html = FromUtf8(value);
    // Escaping every '<' makes the fragment parser see only text, so just entities are decoded:
    // "a&amp;b.png" gives "a&b.png".
    html.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    return Utf8(QTextDocumentFragment::fromHtml(html).toPlainText());
}

bool IsNameChar(char c)
{
    // Letters, digits, '-', '_' and ':' (for prefixed names); decides where tag and attribute
    // names end.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':';
}

// The HTML with everything that would make the parser read other files
// taken out: <img src> becomes "qvimg:N" (N indexes `sources`, which gets
// the value as written), <link> goes, style sheets and style and background
// attributes lose their addresses.
std::string Defuse(std::string_view html, std::vector<std::string>& sources)
{
    std::string out;
    out.reserve(html.size() + 64);
    size_t i = 0;
    // Text between tags is copied unchanged; each '<' starts a comment, a stray character, a
    // declaration or a tag that is rebuilt.
    while (i < html.size()) {
        size_t open = html.find('<', i);
        if (open == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, open - i));
        // Comments are dropped with their content; an unclosed one drops everything after it.
        if (html.substr(open, 4) == "<!--") {
            size_t close = html.find("-->", open + 4);
            i = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        char next = open + 1 < html.size() ? html[open + 1] : 0;
        // A '<' not followed by a letter, '/', '!' or '?' is no tag and is written as &lt;, e.g.
        // in "a < b".
        if (!std::isalpha(static_cast<unsigned char>(next)) && next != '/' && next != '!' &&
            next != '?') {
            out += "&lt;";
            i = open + 1;
            continue;
        }
        // Declarations and processing instructions carry nothing for a text.
        // They end at the first ">", quotes or not, as browsers read them:
        // otherwise a quote in one would hide the text and tags that follow.
        if (next == '!' || next == '?') {
            size_t close = html.find('>', open + 2);
            i = close == std::string_view::npos ? html.size() : close + 1;
            continue;
        }
        // The end of the tag, quotes respected.
        size_t end = open + 1;
        char quote = 0;
        for (; end < html.size(); ++end) {
            char c = html[end];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (end >= html.size())
            break; // an unfinished tag at the end is dropped
        std::string_view tag = html.substr(open, end + 1 - open);
        size_t nameEnd = 1;
        if (next == '/')
            ++nameEnd;
        while (nameEnd < tag.size() && IsNameChar(tag[nameEnd]))
            ++nameEnd;
        // The name is lowercased, so the checks below also match <LINK> or <Link>.
        std::string name(tag.substr(next == '/' ? 2 : 1, nameEnd - (next == '/' ? 2 : 1)));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        i = end + 1;
        // These four elements lose their tags, opening and closing alike.
        if (name == "link" || name == "script" || name == "object" || name == "iframe")
            continue;
        // Closing tags are copied unchanged.
        if (next == '/') {
            out.append(tag);
            continue;
        }
        // An opening tag, rebuilt attribute by attribute.
        out += '<';
        out += name;
        // Attributes are parsed and rewritten one by one: names lowercased, values double-quoted,
        // with '"' inside as &quot;. Example: <IMG SRC='a.png' width=20> becomes <img
        // src="qvimg:0" width="20">, and "a.png" is pushed to sources.
        size_t a = nameEnd;
        while (a < tag.size()) {
            // Blanks, slashes (as in <br/>) and the closing '>' are skipped between attributes.
            while (a < tag.size() && (std::isspace(static_cast<unsigned char>(tag[a])) ||
                                      tag[a] == '/' || tag[a] == '>'))
                ++a;
            size_t n0 = a;
            while (a < tag.size() && !std::isspace(static_cast<unsigned char>(tag[a])) &&
                   tag[a] != '=' && tag[a] != '>' && tag[a] != '/')
                ++a;
            // No name here means the tag is used up.
            if (a == n0)
                break;
            std::string attribute(tag.substr(n0, a - n0));
            std::transform(attribute.begin(), attribute.end(), attribute.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            while (a < tag.size() && std::isspace(static_cast<unsigned char>(tag[a])))
                ++a;
            std::string_view value;
            bool hasValue = a < tag.size() && tag[a] == '=';
            if (hasValue) {
                ++a;
                while (a < tag.size() && std::isspace(static_cast<unsigned char>(tag[a])))
                    ++a;
                // A quoted value runs to the matching quote; an unmatched one takes the rest of
                // the tag.
                if (a < tag.size() && (tag[a] == '"' || tag[a] == '\'')) {
                    char q = tag[a++];
                    size_t v0 = a;
                    while (a < tag.size() && tag[a] != q)
                        ++a;
                    value = tag.substr(v0, a - v0);
                    if (a < tag.size())
                        ++a;
                } else {
                    size_t v0 = a;
                    while (a < tag.size() && !std::isspace(static_cast<unsigned char>(tag[a])) &&
                           tag[a] != '>')
                        ++a;
                    value = tag.substr(v0, a - v0);
                }
            }
            // background attributes are dropped, as are names starting with anything other than a
            // letter, digit, '-', '_' or ':'.
            if (attribute == "background" || !IsNameChar(attribute.front()))
                continue;
            std::string v(value);
            // The stored value is entity-decoded, so sources written with &amp; match file names;
            // the tag keeps only the index.
            if (name == "img" && attribute == "src") {
                v = "qvimg:" + std::to_string(sources.size());
                sources.push_back(DecodeEntities(value));
            } else if (attribute == "style") {
                // url( becomes none(, so no address in the style reads as a url() reference.
                ReplaceNoCase(v, "url(", "none(");
            }
            out += ' ';
            out += attribute;
            if (hasValue) {
                size_t quote;
                while ((quote = v.find('"')) != std::string::npos)
                    v.replace(quote, 1, "&quot;");
                out += "=\"" + v + "\"";
            }
        }
        out += '>';
        // A style element's content is copied up to "</style" with url( and @import rewritten the
        // same way; i stops at the closing tag, which the loop then copies like any closing tag.
        // Without one, the rest of the input is taken as the sheet.
        if (name == "style" && next != '/') {
            size_t close = FindNoCase(html, "</style", i);
            std::string sheet(html.substr(
                i, close == std::string_view::npos ? std::string_view::npos : close - i));
            ReplaceNoCase(sheet, "url(", "none(");
            ReplaceNoCase(sheet, "@import", "@x-import");
            out += sheet;
            i = close == std::string_view::npos ? html.size() : close;
        }
    }
    return out;
}

std::string PercentDecoded(const std::string& text)
{
    // Decodes %XX escapes, e.g. %20 to a space, and reads the bytes back as UTF-8 through QString.
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

// The file that an <img src> names: by name, else by the last part of a
// path or address.
const TExchangeFile* FindPictureFile(const std::vector<TExchangeFile>& files,
                                     const std::string& source)
{
    // The written name is tried before its percent-decoded form, and for each the full name before
    // the part after its last '/'. Example: "img/a%20b.png" tries "img/a%20b.png", "a%20b.png",
    // "img/a b.png", then "a b.png".
    for (const std::string& name : {source, PercentDecoded(source)}) {
        for (const TExchangeFile& file : files)
            if (file.Name == name)
                return &file;
        size_t slash = name.find_last_of('/');
        if (slash != std::string::npos)
            for (const TExchangeFile& file : files)
                if (file.Name == name.substr(slash + 1))
                    return &file;
    }
    return nullptr;
}

// The largest picture rendered from an SVG.
constexpr int MaxRenderPixels = 4096;

// Why decoding gave no image; each value selects the loss message in ReplacePictures.
enum class TPictureProblem { None, Unreadable, TooLarge, External };

struct TDecodedPicture {
    // Null whenever Problem is not None.
    QImage Image;
    TPictureProblem Problem = TPictureProblem::None;
};

// The payload of a data: address (empty when it is none).
QByteArray DataAddressBytes(std::string_view address)
{
    // The head lies between "data:" and the first comma; ";base64" anywhere in it, in any case,
    // selects base64, otherwise the body is percent-decoded. Without a comma the result is empty.
    if (!StartsWithNoCase(address, "data:"))
        return {};
    size_t comma = address.find(',');
    if (comma == std::string_view::npos)
        return {};
    std::string head(address.substr(5, comma - 5));
    QByteArray body = QByteArray::fromStdString(std::string(address.substr(comma + 1)));
    return FindNoCase(head, ";base64") != std::string::npos
               ? QByteArray::fromBase64(body)
               : QUrl::fromPercentEncoding(body).toUtf8();
}

bool IsPlainRaster(const QByteArray& bytes)
{
    // The leading signatures of PNG, JPEG, GIF and BMP files; only these count as inline raster
    // pictures in an SVG.
    return bytes.startsWith("\x89PNG") || bytes.startsWith("\xFF\xD8\xFF") ||
           bytes.startsWith("GIF8") || bytes.startsWith("BM");
}

// True when rendering the SVG reads nothing but its own bytes: every
// reference points inside it (#name) or is an inline raster picture, and no
// processing instruction names a style sheet. The renderer would otherwise
// load the pictures and style sheets that the SVG names from this machine.
bool SvgIsSelfContained(const QByteArray& bytes)
{
    if (bytes.startsWith("\x1F\x8B"))
        return false; // packed SVG: not looked into, so not rendered
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        // Any processing instruction rejects the SVG, not only one naming a style sheet.
        case QXmlStreamReader::ProcessingInstruction:
            return false;
        case QXmlStreamReader::StartElement:
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                // name() is the local name, so xlink:href and plain href are both checked; an
                // empty reference or one starting with '#' stays inside the document.
                if (attribute.name() != u"href")
                    continue;
                std::string value = attribute.value().trimmed().toString().toStdString();
                if (value.empty() || value.front() == '#')
                    continue;
                // Any other reference must be a data address whose payload starts like a plain
                // raster file; a path or web address decodes to nothing and fails.
                if (!IsPlainRaster(DataAddressBytes(value)))
                    return false;
            }
            break;
        case QXmlStreamReader::Characters:
            // Text containing @import, as in a <style> element, rejects the SVG.
            if (xml.text().contains(u"@import", Qt::CaseInsensitive))
                return false;
            break;
        default:
            break;
        }
    }
    // A document the reader cannot parse to its end is rejected.
    return !xml.hasError();
}

bool FitsPictureLimits(QSize size)
{
    using namespace ExchangeLimits;
    // Both sides and the area are bounded; the area is computed in 64 bits so large sides cannot
    // overflow int.
    return size.width() <= MaxPictureSide && size.height() <= MaxPictureSide &&
           int64_t(size.width()) * size.height() <= MaxPicturePixels;
}

TDecodedPicture RenderSvg(const QByteArray& bytes, QSize shown)
{
    if (!SvgIsSelfContained(bytes))
        return {{}, TPictureProblem::External};
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
        return {{}, TPictureProblem::Unreadable};
    // A shown size is rendered at twice its pixels for sharpness; without one the SVG's own size
    // is used, or 300×150 when that is empty too. Example: shown 2500×100 gives 5000×200, capped
    // to 4096×200.
    QSize size = shown.isValid() && !shown.isEmpty() ? shown * 2 : renderer.defaultSize();
    if (size.isEmpty())
        size = QSize(300, 150);
    size = size.boundedTo(QSize(MaxRenderPixels, MaxRenderPixels)).expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Transparent parts of the SVG come out white.
    image.fill(Qt::white);
    QPainter painter(&image);
    // Rendering without a target rectangle fills the whole image, scaling the SVG's viewBox to it.
    renderer.render(&painter);
    return {image, TPictureProblem::None};
}

TDecodedPicture DecodePicture(const std::string& data, const std::string& mime, QSize shown)
{
    // The byte limit comes first, before any copying or parsing.
    if (data.size() > ExchangeLimits::MaxPictureBytes)
        return {{}, TPictureProblem::TooLarge};
    QByteArray bytes = QByteArray::fromStdString(data);
    // An SVG is recognised by its MIME type or, when the type is missing or generic, by "<svg"
    // anywhere in the bytes.
    bool svg = mime == "image/svg+xml" || (mime.empty() || mime == "application/octet-stream"
                                               ? data.find("<svg") != std::string::npos
                                               : false);
    if (svg)
        return RenderSvg(bytes, shown);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // An SVG under another name goes through the same check.
    if (reader.format().startsWith("svg"))
        return RenderSvg(bytes, shown);
    // The header's size is checked before decoding so an oversized raster is not decoded; the
    // decoded size is checked again because some headers give none.
    QSize size = reader.size();
    if (size.isValid() && !FitsPictureLimits(size))
        return {{}, TPictureProblem::TooLarge};
    QImage image = reader.read();
    if (image.isNull())
        return {{}, TPictureProblem::Unreadable};
    if (!FitsPictureLimits(image.size()))
        return {{}, TPictureProblem::TooLarge};
    return {image, TPictureProblem::None};
}

std::string PictureName(const std::string& source)
{
    // Data addresses are shortened to "data:…" and other names to 80 characters (77 plus "..."),
    // so loss messages stay readable.
    if (StartsWithNoCase(source, "data:"))
        return "data:…";
    return source.size() > 80 ? source.substr(0, 77) + "..." : source;
}

void ReplacePictures(QTextDocument& document, const std::vector<std::string>& sources,
                     const std::vector<TExchangeFile>& files, std::vector<std::string>& losses)
{
    struct TFound {
        int Position;
        QTextImageFormat Format;
    };
    std::vector<TFound> found;
    // One position per image character is gathered first, and the list is handled from the last
    // one back: removing or inserting one character then never moves a position still to come.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                for (int i = 0; i < fragment.length(); ++i)
                    found.push_back(
                        {fragment.position() + i, fragment.charFormat().toImageFormat()});
        }
    QTextCursor cursor(&document);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        std::string name = it->Format.name().toStdString();
        std::string source;
        // A rewritten name carries an index into sources; an index out of range leaves the source
        // empty.
        if (name.rfind("qvimg:", 0) == 0) {
            size_t index = std::strtoul(name.c_str() + 6, nullptr, 10);
            if (index < sources.size())
                source = sources[index];
        } else {
            // A picture that came past the rewriting: looked for by its name
            // among the files like every other.
            source = name;
        }
        // Width and height as the HTML gave them, 0 where none was given.
        QSize shown(int(std::lround(it->Format.width())), int(std::lround(it->Format.height())));
        TDecodedPicture decoded;
        // Data addresses are decoded here; their MIME type is the head up to the first ';', e.g.
        // "image/png" for "data:image/png;base64,...".
        if (StartsWithNoCase(source, "data:")) {
            size_t comma = source.find(',');
            std::string head = source.substr(5, comma == std::string::npos ? 0 : comma - 5);
            std::string body = comma == std::string::npos ? "" : source.substr(comma + 1);
            QByteArray bytes =
                head.find(";base64") != std::string::npos
                    ? QByteArray::fromBase64(QByteArray::fromStdString(body))
                    : QUrl::fromPercentEncoding(QByteArray::fromStdString(body)).toUtf8();
            std::string mime = head.substr(0, head.find(';'));
            decoded = DecodePicture(bytes.toStdString(), mime, shown);
        } else if (const TExchangeFile* file = FindPictureFile(files, source)) {
            // Without a stored MIME type, the file name decides it.
            std::string mime =
                file->MimeType.empty() ? MimeTypeForName(file->Name) : file->MimeType;
            decoded = DecodePicture(file->Data, mime, shown);
        } else {
            // A picture whose source is not found is removed from the text and recorded as
            // missing.
            losses.push_back("Bild „" + PictureName(source) + "“ fehlt");
            cursor.setPosition(it->Position);
            cursor.setPosition(it->Position + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            continue;
        }
        cursor.setPosition(it->Position);
        cursor.setPosition(it->Position + 1, QTextCursor::KeepAnchor);
        QImage image = decoded.Image;
        // A picture that did not decode is removed as well, with the reason chosen by its problem.
        if (image.isNull()) {
            std::string why = "ist nicht lesbar";
            if (decoded.Problem == TPictureProblem::TooLarge)
                why = ExchangeLimits::PictureTooLarge();
            else if (decoded.Problem == TPictureProblem::External)
                why = "verweist auf Dateien außerhalb der importierten Datei und wird "
                      "nicht übernommen";
            losses.push_back("Bild „" + PictureName(source) + "“ " + why);
            cursor.removeSelectedText();
            continue;
        }
        // Pixels of a picture count at 96 per inch, as in the browser.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        TRichEditObject object = StaticPictureObject(image);
        // Missing sides are taken from the image: both missing give its pixel size, one missing
        // keeps the aspect ratio. Example: height 50 on a 200×100 image gives width 100.
        if (shown.width() <= 0 && shown.height() <= 0)
            shown = image.size();
        else if (shown.width() <= 0)
            shown.setWidth(
                std::max(1, shown.height() * image.width() / std::max(1, image.height())));
        else if (shown.height() <= 0)
            shown.setHeight(
                std::max(1, shown.width() * image.height() / std::max(1, image.width())));
        shown = shown.boundedTo(QSize(20000, 20000));
        // The extent is in himetric at 96 pixels per inch, so 96 pixels give 2540.
        object.Extent = QSize(std::max(1, int(std::lround(shown.width() * 2540.0 / 96))),
                              std::max(1, int(std::lround(shown.height() * 2540.0 / 96))));
        // The selected image character is replaced by one object character that carries the
        // picture.
        cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                          MakeObjectFormat(object, nullptr));
    }
}

// Formats as our editor and RTF writer expect them: no fonts or sizes of
// their own (the catalog's default font shows), no paragraph spacing from
// the HTML defaults.
void Normalise(QTextDocument& document)
{
    static const int charProperties[] = {
        QTextFormat::FontFamilies,       QTextFormat::FontStyleName,
        QTextFormat::FontPointSize,      QTextFormat::FontPixelSize,
        QTextFormat::FontSizeAdjustment, QTextFormat::FontFixedPitch,
        QTextFormat::FontStyleHint,      QTextFormat::FontStyleStrategy,
        QTextFormat::FontLetterSpacing,  QTextFormat::FontWordSpacing,
        QTextFormat::FontCapitalization,
    };
    static const int blockProperties[] = {
        QTextFormat::BlockTopMargin,
        QTextFormat::BlockBottomMargin,
        QTextFormat::BlockLeftMargin,
        QTextFormat::BlockRightMargin,
        QTextFormat::TextIndent,
        QTextFormat::LayoutDirection,
        QTextFormat::LineHeight,
        QTextFormat::LineHeightType,
        QTextFormat::BlockNonBreakableLines,
        QTextFormat::PageBreakPolicy,
        QTextFormat::BlockIndent,
        QTextFormat::HeadingLevel,
        QTextFormat::BlockMarker,
    };
    // Takes the format by value and returns the stripped copy; comparing it with the original
    // shows whether anything must change.
    auto cleanChar = [](QTextCharFormat format) {
        for (int property : charProperties)
            format.clearProperty(property);
        // A background picture is no part of our texts (nor ever loaded).
        if (format.background().style() == Qt::TexturePattern)
            format.clearBackground();
        format.clearProperty(QTextFormat::BackgroundImageUrl);
        if (format.isAnchor()) {
            // The parser's link look (blue, underlined) is no format of the text.
            format.clearProperty(QTextFormat::TextUnderlineStyle);
            format.clearProperty(QTextFormat::FontUnderline);
            format.clearProperty(QTextFormat::ForegroundBrush);
        }
        return format;
    };
    struct TRun {
        int Position, Length;
        QTextCharFormat Format;
    };
    // Fragment formats are collected first and applied after the walk, since setting a char format
    // can merge or split fragments and would disturb the iteration.
    std::vector<TRun> runs;
    QTextCursor cursor(&document);
    // One edit block groups all changes into a single undo step.
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        for (int property : blockProperties)
            format.clearProperty(property);
        QTextCharFormat blockChar = cleanChar(block.charFormat());
        // Block and block char formats are written only when stripping changed them.
        if (format != block.blockFormat() || blockChar != block.charFormat()) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
            cursor.setBlockCharFormat(blockChar);
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            // Image fragments keep their formats, with their size and name properties.
            if (!fragment.isValid() || fragment.charFormat().isImageFormat())
                continue;
            QTextCharFormat clean = cleanChar(fragment.charFormat());
            if (clean != fragment.charFormat())
                runs.push_back({fragment.position(), fragment.length(), clean});
        }
    }
    for (const TRun& run : runs) {
        cursor.setPosition(run.Position);
        cursor.setPosition(run.Position + run.Length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.Format);
    }
    cursor.endEditBlock();
}

} // namespace

std::string DocumentToHtml(const QTextDocument& document, const std::string& prefix,
                           std::vector<TExchangeFile>& files, std::vector<std::string>& losses)
{
    // All units, first to last.
    std::vector<TParagraphUnit> units = ParagraphUnits(document);
    return THtmlWriter(document, prefix, files, losses).Write(units, 0, units.size());
}

int ParagraphCount(const QTextDocument& document)
{
    // The number of units, the same indexing that ParagraphsToHtml and ParagraphIsEmpty use: one
    // per top-level block and one per table row.
    return int(ParagraphUnits(document).size());
}

std::string ParagraphsToHtml(const QTextDocument& document, int first, int count,
                             const std::string& prefix, std::vector<TExchangeFile>& files,
                             std::vector<std::string>& losses)
{
    std::vector<TParagraphUnit> units = ParagraphUnits(document);
    // Out-of-range arguments are clamped: with five units, first 3 and count 10 give units 3 and
    // 4, and a negative count gives nothing.
    size_t begin = size_t(std::clamp(first, 0, int(units.size())));
    size_t end = size_t(std::clamp(first + std::max(0, count), int(begin), int(units.size())));
    return THtmlWriter(document, prefix, files, losses).Write(units, begin, end);
}

bool ParagraphIsEmpty(const QTextDocument& document, int paragraph)
{
    std::vector<TParagraphUnit> units = ParagraphUnits(document);
    // An index outside the units counts as empty.
    if (paragraph < 0 || paragraph >= int(units.size()))
        return true;
    const TParagraphUnit& unit = units[size_t(paragraph)];
    QString text;
    if (!unit.Table) {
        text = unit.Block.text();
    } else {
        // A row is empty when the text of all its cells is; a cell holding several paragraphs
        // yields U+2029 between them in its selection, which is why that character is ignored
        // below.
        for (int column = 0; column < unit.Table->columns(); ++column) {
            QTextTableCell cell = unit.Table->cellAt(unit.Row, column);
            // QTextCursor needs a non-const document; this cursor only selects and reads.
            QTextCursor c(const_cast<QTextDocument*>(&document));
            c.setPosition(cell.firstPosition());
            c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
            text += c.selectedText();
        }
    }
    for (QChar c : text)
        if (!c.isSpace() && c != QChar(0x2028) && c != QChar(0x2029))
            return false;
    return true;
}

void HtmlToDocument(QTextDocument& document, std::string_view html,
                    const std::vector<TExchangeFile>& files, std::vector<std::string>& losses)
{
    // Too deeply nested HTML is refused with an error before any parsing.
    if (HtmlNestingDepth(html) > ExchangeLimits::MaxHtmlDepth)
        throw ETavError(ExchangeLimits::HtmlTooDeep("Ein Text"));
    std::vector<std::string> sources;
    // Defuse rewrites img sources to qvimg:N and fills sources in the same order.
    std::string safe = Defuse(html, sources);
    // The rewriting above is a first line only: the document answers every
    // address the reader asks for itself, so nothing is read from anywhere.
    TSealedResources sealed(document);
    TSealedDocument reader;
    // Relative names resolve to nowhere, never to files of this machine.
    reader.setBaseUrl(QUrl(QStringLiteral("qvimg:/")));
    QTextDocumentFragment fragment = QTextDocumentFragment::fromHtml(FromUtf8(safe), &reader);
    // The old content is replaced by the parsed fragment.
    document.clear();
    QTextCursor(&document).insertFragment(fragment);
    // Pictures are replaced while their image formats still carry the qvimg names; Normalise runs
    // last, over the text as it will stay.
    ReplacePictures(document, sources, files, losses);
    Normalise(document);
}
