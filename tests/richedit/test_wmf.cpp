/*
 * Tests the metafile helpers against fixtures and against pictures generated in code. They cover
 * detecting, stripping and re-adding the placeable header; computing the natural size in
 * hundredths of a millimetre, including fallbacks for missing or zero sizes; round trips from
 * image to metafile and back to pixels; wrapping PNG and BMP files; and drawing of shapes, text
 * and bitmaps. They also check that truncated or corrupted input never crashes or yields an empty
 * size, and they cover DIB conversion.
 */
#include "RichEditTestSupport.h"

#include "richedit/Wmf.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TBytes Bytes(const std::string& s)
{
    return TBytes(s.begin(), s.end());
}

// Neighbouring pixels differ, so a picture that is shifted or scaled by one pixel fails the exact
// comparisons; for example, pixel (1, 0) is rgb(37, 0, 11).
QImage TestPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 37) & 255, (y * 53) & 255, ((x ^ y) * 11) & 255));
    return image;
}

} // namespace

TEST(Wmf, PlaceableHeaderIsRecognisedAndRemoved)
{
    TBytes placeable = Bytes(ReadFixture("wmf/shapes_placeable.wmf"));
    TBytes plain = Bytes(ReadFixture("wmf/shapes_plain.wmf"));
    EXPECT_TRUE(WmfHasPlaceableHeader(placeable));
    EXPECT_FALSE(WmfHasPlaceableHeader(plain));
    TWmfPlaceableHeader header;
    // Stripping must give the plain fixture byte for byte; stripping the plain file returns it
    // unchanged and leaves a header that is not placeable.
    EXPECT_EQ(WmfStripPlaceableHeader(placeable, &header), plain);
    EXPECT_TRUE(header.IsPlaceable());
    EXPECT_EQ(header.Right, 2000);
    EXPECT_EQ(header.Bottom, 1000);
    EXPECT_EQ(header.Inch, 1440);
    EXPECT_EQ(header.Checksum, header.ComputeChecksum());
    EXPECT_EQ(WmfStripPlaceableHeader(plain, &header), plain);
    EXPECT_FALSE(header.IsPlaceable());
    // Re-adding the header read from the placeable file must reproduce that file exactly, checksum
    // included.
    EXPECT_EQ(WmfAddPlaceableHeader(plain, *WmfReadPlaceableHeader(placeable)), placeable);
    EXPECT_TRUE(WmfIsMetafile(placeable));
    EXPECT_TRUE(WmfIsMetafile(plain));
}

// Sizes are in hundredths of a millimetre, so 2540 is one inch and serves as the fallback. The
// placeable box of 2000 by 1000 at 1440 per inch gives 2000 / 1440 × 2540 ≈ 3528 by 1764. Without
// the header, the window extent counts as pixels at 96 per inch: 2000 / 96 × 2540 ≈ 52917. A zero
// unit falls back to one inch, and an empty box falls back to the window extent.
TEST(Wmf, NaturalSizeIsNeverEmpty)
{
    struct Case {
        const char* name;
        TBytes data;
        QSize himetric;
    } cases[] = {
        {"placeable: box and unit", Bytes(ReadFixture("wmf/shapes_placeable.wmf")),
         QSize(3528, 1764)},
        {"window extent as pixels", Bytes(ReadFixture("wmf/shapes_plain.wmf")),
         QSize(52917, 26458)},
        {"zero extent", Bytes(ReadFixture("wmf/zero_extent.wmf")), QSize(2540, 2540)},
        {"nothing", {}, QSize(2540, 2540)},
        {"placeable with zero unit",
         WmfAddPlaceableHeader(Bytes(ReadFixture("wmf/zero_extent.wmf")),
                               TWmfPlaceableHeader::Make(0, 0, 100, 100, 0)),
         QSize(2540, 2540)},
        {"placeable with empty box",
         WmfAddPlaceableHeader(Bytes(ReadFixture("wmf/shapes_plain.wmf")),
                               TWmfPlaceableHeader::Make(5, 5, 5, 5, 1440)),
         QSize(52917, 26458)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WmfNaturalSizeHimetric(c.data), c.himetric) << c.name;
}

TEST(Wmf, WrittenPictureDrawsBackPixelEqual)
{
    // Covers a one-pixel picture and odd sizes, each with and without a header.
    for (QSize size : {QSize(1, 1), QSize(7, 5), QSize(64, 33)}) {
        QImage source = TestPicture(size.width(), size.height());
        for (bool placeable : {true, false}) {
            TBytes wmf = WmfFromImage(source, placeable);
            EXPECT_EQ(WmfHasPlaceableHeader(wmf), placeable);
            ASSERT_TRUE(WmfIsMetafile(wmf));
            // Converting to RGB32 makes the comparison depend only on pixel values, not on the
            // image format.
            QImage drawn = WmfRender(wmf, size, Qt::black).convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(drawn, source) << size.width() << "x" << size.height();
        }
    }
}

TEST(Wmf, WrittenPictureAnnouncesNaturalSize)
{
    QImage source = TestPicture(96, 48);
    // 3780 dots per metre is about 96 per inch, so 96 by 48 pixels is one inch by half an inch,
    // which is 2540 by 1270.
    source.setDotsPerMeterX(3780); // 96 per inch
    source.setDotsPerMeterY(3780);
    TBytes wmf = WmfFromImage(source, true);
    EXPECT_EQ(WmfNaturalSizeHimetric(wmf), QSize(2540, 1270));
    auto header = WmfReadPlaceableHeader(wmf);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Checksum, header->ComputeChecksum());
}

TEST(Wmf, PictureFilesAreWrapped)
{
    QImage source = TestPicture(20, 10);
    // Each format is saved into memory, wrapped and drawn at its own size; three junk bytes must
    // give no result.
    for (const char* format : {"PNG", "BMP"}) {
        QByteArray file;
        QBuffer buffer(&file);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.save(&buffer, format));
        auto wmf = WmfFromPictureFile(
            TByteSpan(reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())),
            true);
        ASSERT_TRUE(wmf) << format;
        EXPECT_EQ(WmfRender(*wmf, QSize(20, 10)).convertToFormat(QImage::Format_RGB32), source);
    }
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_FALSE(WmfFromPictureFile(junk, true));
}

TEST(Wmf, PlayerDrawsShapesTextAndBitmaps)
{
    TBytes wmf = Bytes(ReadFixture("wmf/shapes_placeable.wmf"));
    // The fixture is drawn at 400 by 200, so the pixel positions below refer to that size.
    QImage image = WmfRender(wmf, QSize(400, 200));
    // blue rectangle (20..180 at this scale), green ellipse to its right
    EXPECT_EQ(image.pixelColor(40, 40), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(300, 100), QColor(0, 255, 0));
    // yellow bitmap at (330..390, 140..180)
    EXPECT_EQ(image.pixelColor(360, 160), QColor(255, 255, 0));
    // "Hallo" with its baseline at (60, 100): black on the opaque white ground
    int black = 0, white = 0;
    // Counts dark and white pixels in the box above the text's baseline rather than at exact
    // pixels, so small differences in font rasterising do not matter.
    for (int y = 80; y < 100; ++y) {
        for (int x = 60; x < 110; ++x) {
            QColor c = image.pixelColor(x, y);
            black += c.lightness() < 60 && c != QColor(0, 0, 255);
            white += c == QColor(Qt::white);
        }
    }
    EXPECT_GT(black, 50);
    EXPECT_GT(white, 200);
    // the opaque box of the second text line reaches to its rectangle's right edge
    EXPECT_EQ(image.pixelColor(170, 125), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(170, 155), QColor(0, 0, 255));
    // Without the placeable header the window records give the same picture.
    EXPECT_EQ(WmfRender(Bytes(ReadFixture("wmf/shapes_plain.wmf")), QSize(400, 200)), image);
}

TEST(Wmf, DamagedMetafilesNeverCrash)
{
    TBytes good = Bytes(ReadFixture("wmf/shapes_placeable.wmf"));
    std::vector<TBytes> damaged;
    // Includes truncations to nothing, into the 22-byte placeable header, into the standard header
    // and to one byte short.
    for (size_t cut : {size_t(0), size_t(4), size_t(22), size_t(30), size_t(40), good.size() / 2,
                       good.size() - 1})
        damaged.emplace_back(good.begin(), good.begin() + ptrdiff_t(cut));
    // From the end of the placeable header onward, every seventh byte is corrupted twice: once
    // inverted and once zeroed.
    for (size_t at = 22; at < good.size(); at += 7) {
        TBytes b = good;
        b[at] ^= 0xFF;
        damaged.push_back(b);
        b = good;
        b[at] = 0;
        damaged.push_back(b);
    }
    // A record announcing more than there is, and one announcing two words.
    TBytes huge = good;
    // Bytes 40 and 41 are the low word of the first record's size (22 bytes of placeable header
    // plus the 18-byte standard header), so the record claims 65535 more words than the file
    // holds.
    huge[22 + 18] = 0xFF;
    huge[22 + 19] = 0xFF;
    damaged.push_back(huge);
    for (const TBytes& d : damaged) {
        // Every damaged input must still render a non-null image and have a non-empty natural
        // size.
        QImage image = WmfRender(d, QSize(40, 20));
        EXPECT_FALSE(image.isNull());
        EXPECT_FALSE(WmfNaturalSizeHimetric(d).isEmpty());
        (void)ImageFromDib(d);
    }
}

TEST(Wmf, DibConversion)
{
    QImage source = TestPicture(5, 3);
    TBytes dib = DibFromImage(source);
    // A 40-byte info header plus 3 rows; each row is 5 pixels of 3 bytes, which is 15 bytes,
    // padded up to 16 for four-byte row alignment.
    EXPECT_EQ(dib.size(), 40u + 16u * 3u);
    EXPECT_EQ(ImageFromDib(dib).convertToFormat(QImage::Format_RGB32), source);
    TBytes lying = dib;
    // Bytes 4 and 5 are the low bytes of the width, turning 5 into 32767.
    lying[4] = 0xFF; // width far larger than the bits
    lying[5] = 0x7F;
    EXPECT_TRUE(ImageFromDib(lying).isNull());
}
