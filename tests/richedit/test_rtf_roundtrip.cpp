/*
 * Round-trip tests for the RTF writer and reader and for the rich-edit window's RTF streams.
 * Corpus fixtures are read, written in object-group mode and read again. DescribeDocument must
 * match, and a second write must produce identical bytes. The default write mode replaces pictures
 * and objects with one blank each. Window tests build or stream documents with objects and check
 * that class ids, OLE data, extents and metafiles survive. The peer tests convert our RTF to PDF
 * with soffice through ConvertToPdf. They then compare its text (PdfText, WithoutSpace) with
 * RtfToText of the same RTF and count coloured pixels in a pdftoppm raster.
 */
#include "../PeerTools.h"
#include "RichEditTestSupport.h"

#include "richedit/RichEditText.h"
#include "richedit/RichEditWindow.h"
#include "richedit/RichTextProperties.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"
#include "support/Stream.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <fstream>

using namespace RichText;

namespace {

// Names are sorted and carry the "rtf/" prefix so they can be passed straight to ReadFixture in a
// stable order.
std::vector<std::string> Corpus()
{
    std::vector<std::string> names;
    QDir dir(QString::fromStdString(FixturePath("rtf")));
    for (const QString& name : dir.entryList({"*.rtf"}, QDir::Files, QDir::Name))
        names.push_back("rtf/" + name.toStdString());
    return names;
}

// Each object replacement character becomes a space, and each block ends with "\n". Documents
// compare equal when every object still occupies exactly one position in the same block, whether
// it came back as an object or as a blank.
QString TextWithBlanks(const QTextDocument& d)
{
    QString t;
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
        t += b.text().replace(QChar::ObjectReplacementCharacter, QLatin1Char(' ')) + "\n";
    return t;
}

} // namespace

// Read, write with objects, read again: the same document; writing that
// again gives the same bytes.
TEST(RtfRoundTrip, CorpusKeepsTextAndFormats)
{
    std::vector<std::string> corpus = Corpus();
    ASSERT_GE(corpus.size(), 4u);
    for (const std::string& name : corpus) {
        SCOPED_TRACE(name);
        QTextDocument first;
        ReadRtf(first, ReadFixture(name));
        // An empty QTextDocument has a character count of 1, so this ensures the fixture produced
        // some content.
        ASSERT_GT(first.characterCount(), 1);
        TRtfWriteOptions groups{TRtfObjectMode::Groups};
        std::string written = WriteRtf(first, groups);
        QTextDocument second;
        ReadRtf(second, written);
        EXPECT_EQ(DescribeDocument(second), DescribeDocument(first));
        // After one round trip the writer must reach a fixed point: rewriting the reread document
        // gives exactly the same bytes.
        EXPECT_EQ(WriteRtf(second, groups), written);
    }
}

TEST(RtfRoundTrip, BlanksModeWritesOneBlankPerObject)
{
    QTextDocument first;
    ReadRtf(first, ReadFixture("rtf/re_pictures.rtf"));
    // No options are given, so the default mode is used. The checks below require it to emit
    // neither \pict nor \object groups.
    std::string written = WriteRtf(first);
    EXPECT_EQ(written.find("\\pict"), std::string::npos);
    EXPECT_EQ(written.find("\\object"), std::string::npos);
    QTextDocument second;
    ReadRtf(second, written);
    EXPECT_EQ(TextWithBlanks(second), TextWithBlanks(first));
    // Equal character counts mean each object was written as exactly one character.
    EXPECT_EQ(second.characterCount(), first.characterCount());
    EXPECT_EQ(RtfToText(written), RtfToText(ReadFixture("rtf/re_pictures.rtf")));
}

TEST(RtfRoundTrip, ObjectsKeepClassDataAndPicture)
{
    auto window = RichEditWindow();
    std::string rtf = ReadFixture("rtf/re_pictures.rtf");
    TConstMemoryStream in(rtf.data(), false, int64_t(rtf.size()));
    StreamIntoRichEdit(*window, SF_RTF, in);
    ASSERT_EQ(window->GetObjectCount(), 3);
    TRichEditObject picture = window->GetObject(0);
    // 16 is the length of "Frage mit Bild: ", the text before the picture.
    EXPECT_EQ(picture.Position, 16); // after "Frage mit Bild: "
    EXPECT_TRUE(picture.IsStaticPicture());
    EXPECT_TRUE(picture.OleData.empty());
    std::string plain = ReadFixture("wmf/shapes_plain.wmf");
    EXPECT_EQ(picture.Metafile, TBytes(plain.begin(), plain.end()));
    EXPECT_EQ(picture.Extent, QSize(1764, 1764)); // 2000 twips at 50 %, 1000 twips
    EXPECT_EQ(picture.NaturalSize, QSize(3528, 1764));
    TRichEditObject formula = window->GetObject(1);
    EXPECT_FALSE(formula.IsStaticPicture());
    EXPECT_EQ(formula.ClassName, "Equation.3");
    EXPECT_EQ(formula.ClassId.ToString(), "{0002CE02-0000-0000-C000-000000000046}");
    EXPECT_EQ(formula.OleData.size(), 35u + 1024u); // OLE 1 head, compound file
    TRichEditObject png = window->GetObject(2);
    EXPECT_TRUE(png.IsStaticPicture());
    EXPECT_TRUE(WmfIsMetafile(png.Metafile)); // a bitmap picture is given out as a metafile

    // Out with objects and in again into another control: the same objects.
    TMemoryStream out;
    StreamOutOfRichEdit(*window, SF_RTF, out);
    auto other = RichEditWindow();
    // The stream was just written, so it is rewound before the second control reads it from the
    // start.
    out.SetPosition(0);
    StreamIntoRichEdit(*other, SF_RTF, out);
    ASSERT_EQ(other->GetObjectCount(), 3);
    // NaturalSize is not among the compared fields.
    for (int i = 0; i < 3; ++i) {
        TRichEditObject a = window->GetObject(i), b = other->GetObject(i);
        EXPECT_EQ(a.Position, b.Position);
        EXPECT_EQ(a.ClassId, b.ClassId);
        EXPECT_EQ(a.ClassName, b.ClassName);
        EXPECT_EQ(a.OleData, b.OleData);
        EXPECT_EQ(a.Extent, b.Extent);
        EXPECT_EQ(a.Metafile, b.Metafile);
    }
}

TEST(RtfRoundTrip, DocumentBuiltThroughTheWindow)
{
    auto window = RichEditWindow();
    TMemoryStream text;
    std::string plain =
        "Erste Zeile mit \xE4 und {Klammern} \\ Backslash\r\nZweite\tSpalte\r\nDritte";
    text.WriteBuffer(plain.data(), int64_t(plain.size()));
    text.SetPosition(0);
    // The expected text shows that plain-text input turns \r\n into \r and reads the byte \xE4 as
    // ä. Braces and the backslash stay literal text, so the writer must escape them later.
    StreamIntoRichEdit(*window, SF_TEXT, text);
    ASSERT_EQ(
        window->GetTextRange(0, -1),
        QString::fromUtf8("Erste Zeile mit ä und {Klammern} \\ Backslash\rZweite\tSpalte\rDritte"));

    window->SetSelection(0, 5);
    TCharFormat bold;
    bold.Mask = CFM_BOLD | CFM_COLOR | CFM_SIZE | CFM_FACE | CFM_UNDERLINETYPE;
    bold.Effects = CFE_BOLD;
    bold.TextColor = 0x0000C0;
    bold.Height = 280;
    bold.FaceName = "Times New Roman";
    bold.UnderlineType = ulWave;
    window->SetSelectionCharFormat(bold);
    // "Dritte" starts at position 59, after 44 characters of the first line, a break,
    // "Zweite\tSpalte" and a second break. Position 61 is therefore its 'i'.
    window->SetSelection(61, 62); // in "Dritte"
    TParaFormat para;
    para.Mask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_OFFSET | PFM_TABSTOPS | PFM_NUMBERING |
                PFM_SPACEBEFORE | PFM_LINESPACING;
    para.Alignment = PFA_RIGHT;
    para.StartIndent = 0;
    para.Offset = 567;
    // The second tab packs additional fields above bit 24. The read-back compares the whole Tabs
    // vector, so those bits must survive writing and reading.
    para.Tabs = {567, 2000 | (2 << 24) | (1 << 28)};
    para.Numbering = PFN_UCROMAN;
    para.NumberingStart = 1;
    para.NumberingStyle = PFNS_PAREN;
    para.SpaceBefore = 120;
    para.LineSpacingRule = 1;
    window->SetParaFormat(para);
    std::string wmf = ReadFixture("wmf/shapes_placeable.wmf");
    TRichEditObject object;
    object.Metafile = WmfStripPlaceableHeader(
        TByteSpan(reinterpret_cast<const uint8_t*>(wmf.data()), wmf.size()));
    object.NaturalSize = QSize(3528, 1764);
    object.Extent = QSize(1764, 882);
    // Real OLE 1 data: RTF carries the class id only inside its compound file.
    auto source = RichEditWindow();
    std::string withObjects = ReadFixture("rtf/re_pictures.rtf");
    TConstMemoryStream objects(withObjects.data(), false, int64_t(withObjects.size()));
    StreamIntoRichEdit(*source, SF_RTF, objects);
    ASSERT_EQ(source->GetObjectCount(), 3);
    object.ClassId = TGuid::FromString("{0002CE02-0000-0000-C000-000000000046}");
    object.ClassName = "Equation.3";
    object.OleData = source->GetObject(1).OleData;
    // Position 6 is before "Zeile" in the first paragraph, so the object does not change block
    // numbers. "Dritte" remains block 2 for the read-back.
    window->SetSelection(6, 6);
    window->InsertObject(object);
    ASSERT_EQ(window->GetObjectCount(), 1);
    TRichEditObject inserted = window->GetObject(0);
    EXPECT_EQ(inserted.Position, 6);
    EXPECT_EQ(inserted.Extent, object.Extent);
    EXPECT_EQ(inserted.NaturalSize, object.NaturalSize);
    EXPECT_EQ(inserted.ClassId, object.ClassId);
    EXPECT_EQ(inserted.OleData, object.OleData);
    EXPECT_EQ(inserted.Metafile, object.Metafile);

    QTextDocument* d = window->Document();
    std::string written = WriteRtf(*d, TRtfWriteOptions{TRtfObjectMode::Groups});
    QTextDocument again;
    ReadRtf(again, written);
    EXPECT_EQ(DescribeDocument(again), DescribeDocument(*d));
    TParaFormat back = ParaFormatFromQt(again.findBlockByNumber(2)); // "Dritte"
    EXPECT_EQ(back.Alignment, PFA_RIGHT);
    EXPECT_EQ(back.Offset, 567);
    EXPECT_EQ(back.Numbering, PFN_UCROMAN);
    EXPECT_EQ(back.NumberingStyle, PFNS_PAREN);
    EXPECT_EQ(back.Tabs, para.Tabs);
    EXPECT_EQ(back.LineSpacingRule, 1);
}

namespace {

// Our RTF converted to PDF by the word processor; empty when it failed.
QString ConvertToPdf(const QTemporaryDir& dir, const std::string& rtf, const QString& name)
{
    QString path = dir.filePath(name + ".rtf");
    {
        // The file is written in binary so the RTF bytes reach the converter without newline
        // translation.
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << rtf;
    }
    QProcess convert;
    // The user installation points into the temporary directory, so each run starts soffice with
    // its own profile.
    convert.start(QStandardPaths::findExecutable("soffice"),
                  {"--headless", "-env:UserInstallation=file://" + dir.filePath("profile"),
                   "--convert-to", "pdf", "--outdir", dir.path(), path});
    // The conversion gets 240000 ms. On timeout the empty string signals failure to the caller's
    // ASSERT.
    if (!convert.waitForFinished(240000))
        return {};
    QString pdf = dir.filePath(name + ".pdf");
    return QFileInfo::exists(pdf) ? pdf : QString();
}

// "-" sends the extracted text to standard output. The wait's result is ignored, and whatever
// output exists is returned.
QString PdfText(const QString& pdf)
{
    QProcess text;
    text.start(QStandardPaths::findExecutable("pdftotext"), {pdf, "-"});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

QString WithoutSpace(QString text)
{
    // Removing all whitespace and U+00AD soft hyphens makes the comparison independent of where
    // the word processor wraps or hyphenates lines.
    static const QRegularExpression space("\\s+");
    text.remove(space);
    text.remove(QChar(0x00AD));
    return text;
}

} // namespace

// A word processor opens what we write with the same text in the same order.
TEST(RtfRoundTrip, PeerWordProcessorReadsOurRtf)
{
    QUORVAT_GTEST_NEEDS_TOOLS("soffice", "pdftotext", "pdftoppm");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTextDocument d;
    ReadRtf(d, ReadFixture("rtf/lo_formats.rtf"));
    QTextDocument more;
    ReadRtf(more, ReadFixture("rtf/lo_paragraphs.rtf"));
    // The second fixture is written to RTF and inserted after a new block at the end of the first
    // document. The combined RTF therefore also exercises InsertRtf.
    QTextCursor end(&d);
    end.movePosition(QTextCursor::End);
    end.insertBlock();
    InsertRtf(end, WriteRtf(more));
    std::string rtf = WriteRtf(d);
    QString pdf = ConvertToPdf(dir, rtf, "ours");
    ASSERT_FALSE(pdf.isEmpty());
    QString ours = WithoutSpace(RtfToText(rtf));
    EXPECT_FALSE(ours.isEmpty());
    EXPECT_EQ(WithoutSpace(PdfText(pdf)), ours);
}

// Our picture and object groups open in the word processor: the text stays
// whole and the metafile is drawn with its shapes, bitmap and text.
TEST(RtfRoundTrip, PeerWordProcessorShowsOurPictures)
{
    QUORVAT_GTEST_NEEDS_TOOLS("soffice", "pdftotext", "pdftoppm");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto pictures = RichEditWindow();
    std::string fixture = ReadFixture("rtf/re_pictures.rtf");
    TConstMemoryStream in(fixture.data(), false, int64_t(fixture.size()));
    StreamIntoRichEdit(*pictures, SF_RTF, in);
    ASSERT_EQ(pictures->GetObjectCount(), 3);
    auto window = RichEditWindow();
    std::string formats = ReadFixture("rtf/lo_formats.rtf");
    TConstMemoryStream text(formats.data(), false, int64_t(formats.size()));
    StreamIntoRichEdit(*window, SF_RTF, text);
    // Objects are inserted at 25, 15 and 5, in descending order, so each insertion does not shift
    // the positions of those still to come.
    for (int i : {2, 1, 0}) {
        TRichEditObject object = pictures->GetObject(i);
        object.Extent *= 2; // large enough to find on the page
        window->SetSelection(10 * i + 5, 10 * i + 5);
        window->InsertObject(object);
    }
    std::string rtf = WriteRtf(*window->Document(), TRtfWriteOptions{TRtfObjectMode::Groups});
    QString pdf = ConvertToPdf(dir, rtf, "pictures");
    ASSERT_FALSE(pdf.isEmpty());
    // The metafile's own text records come out as text of the PDF.
    QString peer = WithoutSpace(PdfText(pdf));
    // The metafile's text must appear exactly once. Once removed, the rest of the PDF text must
    // equal our own text.
    EXPECT_EQ(peer.count(QString::fromUtf8("HalloWeltä")), 1);
    peer.remove(QString::fromUtf8("HalloWeltä"));
    EXPECT_EQ(peer, WithoutSpace(RtfToText(rtf)));

    QProcess raster;
    // The first page is rendered at 40 dpi. pdftoppm appends "-1" to the "page" prefix, giving the
    // page-1.png loaded below.
    raster.start(QStandardPaths::findExecutable("pdftoppm"),
                 {"-r", "40", "-png", "-f", "1", "-l", "1", pdf, dir.filePath("page")});
    ASSERT_TRUE(raster.waitForFinished(60000));
    QImage page(dir.filePath("page-1.png"));
    ASSERT_FALSE(page.isNull());
    int blue = 0, green = 0, yellow = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            QColor c = page.pixelColor(x, y);
            // Each counter takes only near-pure colours: one channel above 200 and the others
            // below 60, or red and green high for yellow. Antialiased edges and text are not
            // counted.
            blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            green += c.green() > 200 && c.red() < 60 && c.blue() < 60;
            yellow += c.red() > 200 && c.green() > 200 && c.blue() < 60;
        }
    }
    EXPECT_GT(blue, 10);  // the metafile's rectangle
    EXPECT_GT(green, 10); // its ellipse
    EXPECT_GT(yellow, 2); // its bitmap
}
