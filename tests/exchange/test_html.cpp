// HTML fragments to rich text and back: what our model carries survives the
// way through the stored RTF, the HTML of platform editors reads with the
// right formats, pictures keep their pixels, hostile input does no harm.

#include "exchange/HtmlRichText.h"

#include "richedit/RichEditObject.h"
#include "richedit/RichEditWindow.h"
#include "richedit/Wmf.h"
#include "richtext/RichTextStorage.h"
#include "store/TavCatalog.h"
#include "store/TavFile.h"
#include "support/Errors.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Stores the document as a question text and loads it again.
void ThroughStorage(QTextDocument& document)
{
    // Makes a new catalog file and hangs a chain of three children under its root, each made with
    // MAKETYPE_NO; the innermost one is the object whose text slot under Keys::frag holds the
    // document.
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* question =
        AddChild(AddChild(AddChild(file->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1)),
                 MAKETYPE_NO('F', 1));
    // The window works on the caller's document itself, so the save reads from it and the load
    // writes back into the same object.
    TTextDocumentRichEditWindow window(&document, false);
    SaveFullTextFromMemo(window, question, Keys::frag, false);
    // Clearing between save and load makes sure that whatever the document holds afterwards came
    // from the stored text and not from before.
    document.clear();
    LoadFullTextIntoMemo(window, question, Keys::frag);
}

// Goes from HTML to a document, optionally through storage, and back to HTML. Both conversions
// must report no losses. Written pictures land in *out when it is given and otherwise in a local
// vector that is dropped on return. "bild" is the base of the picture names, which come out as
// bild1.png and so on.
std::string RoundTrip(const std::string& html, bool stored,
                      std::vector<TExchangeFile>* out = nullptr)
{
    QTextDocument document;
    std::vector<std::string> losses;
    // No files are supplied, so any picture in the input could not be resolved and would show up
    // as a loss.
    HtmlToDocument(document, html, {}, losses);
    EXPECT_TRUE(losses.empty());
    if (stored)
        ThroughStorage(document);
    std::vector<TExchangeFile> files;
    std::string result = DocumentToHtml(document, "bild", out ? *out : files, losses);
    EXPECT_TRUE(losses.empty());
    return result;
}

TEST(HtmlRichText, ModelSurvivesDocumentAndStoredRtf)
{
    // Each case must come back byte for byte, both directly and after storage. The writer's output
    // for these inputs is therefore fixed: its choice of tags, its escaping of entities and
    // ampersands in addresses, its quoting of attributes and its alignment styles.
    const char* cases[] = {
        "<p>Hallo <strong>fett</strong> <em>kursiv</em> <u>unter</u> H<sub>2</sub>O "
        "x<sup>2</sup></p>",
        "<p><strong><em>beides</em></strong> und &lt;&amp;&gt; &quot;zitiert&quot;</p>",
        "<p style=\"text-align:center\">Mitte</p><p style=\"text-align:right\">rechts</p>",
        "<p>erste Zeile<br>zweite Zeile</p><p>Größe: 5&nbsp;m²</p>",
        "<ul><li>eins</li><li>zwei</li></ul><p>danach</p>",
        "<ol><li>eins</li><li>zwei</li></ol>",
        "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>",
        "<p>Siehe <a href=\"https://example.org/x?a=1&amp;b=2\">die Seite</a>.</p>",
        "<p><a href=\"https://example.org/background/url(1).png\">Bild</a></p>",
    };
    for (const char* html : cases) {
        EXPECT_EQ(RoundTrip(html, false), html) << "direct";
        EXPECT_EQ(RoundTrip(html, true), html) << "stored";
    }
    // Our RTF keeps one level of lists: nested items come back as items of one list.
    const char* nested = "<ul><li>außen<ul><li>innen</li></ul></li><li>wieder außen</li></ul>";
    // Without storage the nesting is kept in memory, so only the stored path flattens it.
    EXPECT_EQ(RoundTrip(nested, false), nested);
    EXPECT_EQ(RoundTrip(nested, true),
              "<ul><li>außen</li><li>innen</li><li>wieder außen</li></ul>");
}

TEST(HtmlRichText, PlatformHtmlReadsWithTheRightFormats)
{
    QTextDocument document;
    std::vector<std::string> losses;
    // Mixes inline styles, legacy b and i tags, named and numeric entities, a CDATA section, a
    // list nested in another, a header cell, a link and a picture whose file is not supplied.
    HtmlToDocument(document,
                   "<p dir=\"ltr\" style=\"text-align: left;\"><span style=\"font-weight: bold; "
                   "font-family: Verdana; font-size: 18pt\">Fett</span> <b>b</b> <i>i</i> "
                   "&auml;&szlig;&euro;&#8364;&nbsp;<![CDATA[x]]></p>"
                   "<ol><li>a<ul><li>a1</li></ul></li><li>b</li></ol>"
                   "<table border=\"1\"><tbody><tr><th>K</th><td>W</td></tr></tbody></table>"
                   "<p><a href=\"http://x.de\">L</a><img src=\"fehlt.png\"></p>",
                   {}, losses);
    // Only the unresolved picture counts as a loss. Dropping the font family and size is
    // deliberate and is not reported.
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_NE(losses[0].find("fehlt.png"), std::string::npos);

    QTextBlock first = document.firstBlock();
    // &euro; and &#8364; both give the same character. Only the start of the block is compared, so
    // whatever follows the non-breaking space is not checked.
    EXPECT_TRUE(first.text().startsWith("Fett b i äß€€"));
    QTextCharFormat bold = first.begin().fragment().charFormat();
    EXPECT_GE(bold.fontWeight(), QFont::Bold);
    EXPECT_FALSE(bold.hasProperty(QTextFormat::FontFamilies)); // the catalog's font shows
    EXPECT_FALSE(bold.hasProperty(QTextFormat::FontPointSize));
    // The paragraph's top margin is set to zero rather than taken over from the default HTML
    // paragraph spacing.
    EXPECT_EQ(first.blockFormat().topMargin(), 0);

    // Counts list blocks and link fragments in one pass. Items a, a1 and b each form their own
    // block with a text list, which gives 3.
    int lists = 0, tables = 0, links = 0;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        lists += b.textList() ? 1 : 0;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            links += it.fragment().charFormat().anchorHref() == "http://x.de";
    }
    // Tables are found by putting a cursor at each block's start and asking for its table. Every
    // cell is a block of its own, so a header cell plus a data cell count as 2.
    QTextCursor c(&document);
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        c.setPosition(b.position());
        if (c.currentTable())
            ++tables;
    }
    EXPECT_EQ(lists, 3);
    EXPECT_EQ(tables, 2); // two cells
    EXPECT_EQ(links, 1);

    std::vector<TExchangeFile> files;
    // The dropped styles must not come back as span or style attributes. The nested list, still
    // nested in memory, is written nested.
    std::string html = DocumentToHtml(document, "bild", files, losses);
    EXPECT_EQ(html.find("style=\"font"), std::string::npos) << html;
    EXPECT_EQ(html.find("span"), std::string::npos) << html;
    EXPECT_NE(html.find("<ol><li>a<ul><li>a1</li></ul></li><li>b</li></ol>"), std::string::npos)
        << html;
}

QImage TestImage()
{
    // 37×23 pixels with a colour that changes with position: red is x*7 (up to 252), green y*11
    // (up to 242), blue x*y mod 256. Any resampling, cropping or channel swap therefore changes
    // the picture.
    QImage image(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) % 256));
    return image;
}

// Encodes the picture as PNG bytes in memory.
std::string Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST(HtmlRichText, PngPictureKeepsItsPixels)
{
    QImage original = TestImage();
    std::vector<TExchangeFile> in = {{"foto.png", "image/png", Png(original)}};
    QTextDocument document;
    std::vector<std::string> losses;
    // Width and height are twice the pixel size. The display size is kept apart from the pixels:
    // the output repeats 74×46, while the file still decodes to 37×23.
    HtmlToDocument(document, "<p>Bild: <img src=\"foto.png\" width=\"74\" height=\"46\"></p>", in,
                   losses);
    EXPECT_TRUE(losses.empty());
    ThroughStorage(document);
    std::vector<TExchangeFile> files;
    std::string html = DocumentToHtml(document, "bild", files, losses);
    // The supplied name is not kept. Output names are the base plus a counter, and an empty alt is
    // always added.
    EXPECT_EQ(html, "<p>Bild: <img src=\"bild1.png\" width=\"74\" height=\"46\" alt=\"\"></p>");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].MimeType, "image/png");
    QImage back = QImage::fromData(QByteArray::fromStdString(files[0].Data));
    ASSERT_EQ(back.size(), original.size());
    // The decoded PNG may come back in another pixel format, so it is converted before comparing.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), original);

    // A data address and an SVG read as well; names continue after the files given.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                      "<rect width=\"20\" height=\"10\" fill=\"red\"/></svg>";
    // A second import into the same document replaces what it held, since only two pictures come
    // out. files still holds bild1.png, so numbering goes on at 2 and 3. Without width and height
    // the data picture takes its natural 37×23. The SVG is sized by its own attributes and is
    // written out as PNG. The @@PLUGINFILE@@/ prefix is resolved against the names of the supplied
    // files.
    HtmlToDocument(document,
                   "<p><img src=\"data:image/png;base64," +
                       QByteArray::fromStdString(Png(original)).toBase64().toStdString() +
                       "\"><img src=\"@@PLUGINFILE@@/zeichnung.svg\"></p>",
                   {{"zeichnung.svg", "image/svg+xml", svg}}, losses);
    EXPECT_TRUE(losses.empty());
    html = DocumentToHtml(document, "bild", files, losses);
    EXPECT_EQ(html, "<p><img src=\"bild2.png\" width=\"37\" height=\"23\" alt=\"\">"
                    "<img src=\"bild3.png\" width=\"20\" height=\"10\" alt=\"\"></p>");
}

TEST(HtmlRichText, VectorMetafileBecomesSvg)
{
    QFile wmf(QUORVAT_TEST_DATA "/wmf/shapes_placeable.wmf");
    ASSERT_TRUE(wmf.open(QIODevice::ReadOnly));
    QByteArray data = wmf.readAll();
    TRichEditObject picture;
    picture.ClassId = CLSID_StaticMetafile;
    // The placeable header is removed before the metafile is stored. The natural size is measured
    // from what remains.
    picture.Metafile = WmfStripPlaceableHeader(
        TByteSpan(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())));
    picture.NaturalSize = WmfNaturalSizeHimetric(picture.Metafile);
    // An extent equal to the natural size shows the picture at 100 %.
    picture.Extent = picture.NaturalSize;
    QTextDocument document;
    // A picture sits in the document as one object replacement character whose format carries the
    // object.
    QTextCursor(&document).insertText(QString(QChar::ObjectReplacementCharacter),
                                      MakeObjectFormat(picture, &document));
    std::vector<TExchangeFile> files;
    std::vector<std::string> losses;
    // A vector metafile is exported as an SVG file, not as a raster PNG.
    std::string html = DocumentToHtml(document, "bild", files, losses);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Name, "bild1.svg");
    EXPECT_EQ(files[0].MimeType, "image/svg+xml");
    EXPECT_NE(files[0].Data.find("<svg"), std::string::npos);
    EXPECT_NE(html.find("<img src=\"bild1.svg\""), std::string::npos);
    // And back: the SVG is drawn into a picture of the catalog.
    HtmlToDocument(document, html, files, losses);
    EXPECT_TRUE(losses.empty());
    EXPECT_EQ(document.toPlainText(), QString(QChar::ObjectReplacementCharacter));
}

TEST(HtmlRichText, HostileHtmlDoesNoHarm)
{
    // 10000 nested bold tags, far beyond the 256 levels the error names.
    std::string nested;
    for (int i = 0; i < 10000; ++i)
        nested += "<b>";
    nested += "tief";
    // One attribute value of 1 MiB.
    std::string huge = "<p title=\"" + std::string(1 << 20, 'x') + "\">lang</p>";
    // Begins with a valid PNG signature followed by garbage. It is supplied in every case, so only
    // the img that names kaputt.png reaches it.
    std::vector<TExchangeFile> broken = {
        {"kaputt.png", "image/png", std::string("\x89PNG\r\n\x1a\n", 8) + "nonsense"}};
    struct {
        std::string Html;
        size_t Losses;
    } cases[] = {
        {huge, 0},
        {"<p><img src=\"kaputt.png\" width=\"999999999\">x</p>", 1},
        {"<p><img src=\"/etc/hostname\"><img src=\"file:///etc/hostname\"></p>", 2},
        {"<p style=\"background-image:url(file:///etc/hostname)\">a</p><link rel=stylesheet "
         "href=\"/etc/hostname\"><style>@import url(/etc/hostname);</style>",
         0},
        {"<table background=\"/etc/hostname\"><tr><td background=/etc/hostname>z</td></tr>"
         "</table>",
         0},
        {"<p>offen <b>ohne Ende <img src=", 0},
        {"<<<>>></p></table></li>&#xFFFFFFF;&#0;", 0},
    };
    // Expected losses: the broken PNG counts as 1, the two local paths that are not supplied as 2.
    // Style sheets, background addresses and malformed or truncated markup are dropped without a
    // loss. No case may produce any output picture.
    for (const auto& c : cases) {
        QTextDocument document;
        std::vector<std::string> losses;
        HtmlToDocument(document, c.Html, broken, losses);
        EXPECT_EQ(losses.size(), c.Losses) << c.Html.substr(0, 80);
        std::vector<TExchangeFile> files;
        DocumentToHtml(document, "bild", files, losses);
        EXPECT_TRUE(files.empty());
    }
    // Nesting beyond the limit is refused, naming it, before the reader
    // spends minutes on it.
    QTextDocument document;
    std::vector<std::string> losses;
    // ADD_FAILURE fires only if the call returns normally. Any exception other than ETavError
    // escapes the test.
    try {
        HtmlToDocument(document, nested, broken, losses);
        ADD_FAILURE() << "deep nesting taken";
    } catch (const ETavError& error) {
        EXPECT_NE(std::string(error.what()).find("mehr als 256 Ebenen"), std::string::npos);
    }
}

TEST(HtmlRichText, ParagraphsAsTheControlCountsThem)
{
    QTextDocument document;
    std::vector<std::string> losses;
    HtmlToDocument(document,
                   "<p>eins</p><table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr>"
                   "</table><p></p><p>vier</p>",
                   {}, losses);
    // A table row counts as one paragraph, whatever number of cells it has: "eins", row a|b, row
    // c|d, the empty paragraph and "vier" give 5, with indices 0 to 4.
    ASSERT_EQ(ParagraphCount(document), 5);
    std::vector<TExchangeFile> files;
    // The arguments are the first index and a count. A single row comes out wrapped in a table of
    // its own.
    EXPECT_EQ(ParagraphsToHtml(document, 2, 1, "bild", files, losses),
              "<table><tr><td>c</td><td>d</td></tr></table>");
    EXPECT_EQ(ParagraphsToHtml(document, 4, 1, "bild", files, losses), "<p>vier</p>");
    EXPECT_FALSE(ParagraphIsEmpty(document, 1));
    // The empty p at index 3 is empty. Row 1, with its cells a and b, is not.
    EXPECT_TRUE(ParagraphIsEmpty(document, 3));
}

} // namespace
