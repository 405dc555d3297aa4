// Text in metafiles: the font's character set, the spacing array of
// ExtTextOut and the font width, probed in rendered pixels.

#include "RichEditTestSupport.h"

#include "richedit/Wmf.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A metafile built record by record: window 0..W x 0..H, one font, black
// text on a transparent ground with the baseline at the reference point.
class TWmfBuilder {
public:
    TWmfBuilder(int w, int h)
    {
        Record(0x020B, {0, 0});                   // SETWINDOWORG y, x
        Record(0x020C, {int16_t(h), int16_t(w)}); // SETWINDOWEXT y, x
        Record(0x0102, {1});                      // SETBKMODE transparent
        Record(0x012E, {24});                     // SETTEXTALIGN baseline
    }

    void Font(int height, int width, int charSet, const char* face = "Arial")
    {
        std::vector<int16_t> p = {int16_t(height), int16_t(width), 0, 0, 400};
        uint8_t bytes[] = {0, 0, 0, uint8_t(charSet), 0, 0, 0, 0};
        for (int i = 0; i < 8; i += 2)
            p.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
        std::string name(face);
        name.resize(32, '\0');
        for (size_t i = 0; i < 32; i += 2)
            p.push_back(int16_t(uint8_t(name[i]) | uint8_t(name[i + 1]) << 8));
        Record(0x02FB, p);
        Record(0x012D, {0}); // SELECTOBJECT 0
    }

    void ExtTextOut(int x, int y, const std::string& bytes, const std::vector<int16_t>& dx = {})
    {
        std::vector<int16_t> p = {int16_t(y), int16_t(x), int16_t(bytes.size()), 0};
        std::string padded = bytes;
        if (padded.size() % 2)
            padded += '\0';
        for (size_t i = 0; i < padded.size(); i += 2)
            p.push_back(int16_t(uint8_t(padded[i]) | uint8_t(padded[i + 1]) << 8));
        p.insert(p.end(), dx.begin(), dx.end());
        Record(0x0A32, p);
    }

    TBytes Bytes() const
    {
        TBytes out;
        auto put16 = [&](int v) {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        };
        size_t words = 9 + Records.size() / 2 + 3;
        put16(1);
        put16(9);
        put16(0x300);
        put16(int(words & 0xFFFF));
        put16(int(words >> 16));
        put16(1); // objects
        put16(0);
        put16(0);
        put16(0);
        out.insert(out.end(), Records.begin(), Records.end());
        put16(3);
        put16(0);
        put16(0); // EOF
        return out;
    }

private:
    std::vector<uint8_t> Records;

    void Record(int function, const std::vector<int16_t>& params)
    {
        uint32_t words = uint32_t(3 + params.size());
        for (int i = 0; i < 4; ++i)
            Records.push_back(uint8_t(words >> (8 * i)));
        Records.push_back(uint8_t(function));
        Records.push_back(uint8_t(function >> 8));
        for (int16_t v : params) {
            Records.push_back(uint8_t(v));
            Records.push_back(uint8_t(uint16_t(v) >> 8));
        }
    }
};

// Columns with at least one dark pixel.
std::vector<bool> InkColumns(const QImage& image)
{
    std::vector<bool> ink(size_t(image.width()), false);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                ink[size_t(x)] = true;
    return ink;
}

int LastInk(const QImage& image)
{
    std::vector<bool> ink = InkColumns(image);
    for (int x = image.width() - 1; x >= 0; --x)
        if (ink[size_t(x)])
            return x;
    return -1;
}

QImage RenderText(int charSet, const std::string& bytes, const char* face = "Arial")
{
    TWmfBuilder wmf(200, 100);
    wmf.Font(-40, 0, charSet, face);
    wmf.ExtTextOut(20, 60, bytes);
    return WmfRender(wmf.Bytes(), QSize(200, 100));
}

// The same text drawn by Qt directly, where the metafile puts it.
QImage ReferenceText(const QString& text)
{
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(40);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.translate(20, 60);
    painter.drawText(QPointF(0, 0), text);
    painter.end();
    return image;
}

} // namespace

TEST(WmfText, FontCharacterSetDecidesTheLetters)
{
    struct Case {
        const char* name;
        int charSet;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"Polish", 238, "\xb3\xf3\x9f", "łóź"}, {"Czech", 238, "\xf8\x9e", "řž"},
        {"Greek", 161, "\xe1\xe2", "αβ"},       {"Russian", 204, "\xc4\xe0", "Да"},
        {"Turkish", 162, "\xfe\xf0", "şğ"},     {"Western", 0, "\xe4\x80", "ä€"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage ours = RenderText(c.charSet, c.bytes);
        EXPECT_EQ(ours, ReferenceText(QString::fromUtf8(c.text)));
        // and not the Windows-1252 reading of the same bytes
        if (c.charSet != 0) {
            EXPECT_NE(ours, RenderText(0, c.bytes));
        }
    }
    // a symbol font shows Greek for Latin letters
    EXPECT_EQ(RenderText(0, "a", "Symbol"), RenderText(161, "\xe1", "Symbol"));
}

// ExtTextOut's spacing array places each character: "II" with 120 units
// between the two letters leaves a gap that the font's own spacing does not.
TEST(WmfText, SpacingArrayPlacesEachCharacter)
{
    TWmfBuilder spaced(200, 100), natural(200, 100);
    spaced.Font(-40, 0, 0);
    natural.Font(-40, 0, 0);
    spaced.ExtTextOut(20, 60, "II", {120, 10});
    natural.ExtTextOut(20, 60, "II");
    std::vector<bool> a = InkColumns(WmfRender(spaced.Bytes(), QSize(200, 100)));
    std::vector<bool> b = InkColumns(WmfRender(natural.Bytes(), QSize(200, 100)));
    auto inkIn = [](const std::vector<bool>& ink, int from, int to) {
        for (int x = from; x < to; ++x)
            if (ink[size_t(x)])
                return true;
        return false;
    };
    EXPECT_TRUE(inkIn(a, 20, 35));   // first I
    EXPECT_FALSE(inkIn(a, 40, 135)); // the gap
    EXPECT_TRUE(inkIn(a, 140, 155)); // second I at 20 + 120
    EXPECT_FALSE(inkIn(b, 60, 200)); // without the array both are close together
    // the array counts in logical units: at half the window's scale the
    // second letter moves to half the distance
    TWmfBuilder wide(400, 200);
    wide.Font(-80, 0, 0);
    wide.ExtTextOut(40, 120, "II", {240, 10});
    std::vector<bool> c = InkColumns(WmfRender(wide.Bytes(), QSize(200, 100)));
    EXPECT_FALSE(inkIn(c, 40, 135));
    EXPECT_TRUE(inkIn(c, 140, 155));
}

// The font width (lfWidth) stretches the letters.
TEST(WmfText, FontWidthStretchesTheText)
{
    auto extent = [](int width) {
        TWmfBuilder wmf(400, 100);
        wmf.Font(-40, width, 0);
        wmf.ExtTextOut(10, 60, "nnnn");
        return LastInk(WmfRender(wmf.Bytes(), QSize(400, 100))) - 10;
    };
    int natural = extent(0);
    int narrow = extent(10);
    int wide = extent(40);
    ASSERT_GT(natural, 40);
    EXPECT_LT(narrow, natural * 3 / 4);
    EXPECT_GT(wide, natural * 5 / 4);
    // n is about as wide as the average character: 4 x 40 units
    EXPECT_NEAR(wide, 160, 40);
}

// A pen of width 0 is one screen pixel: one device pixel at 96 per inch,
// the size of a screen pixel on a device of higher resolution.
TEST(WmfText, WidthZeroPenIsOneScreenPixel)
{
    auto lineWidth = [](int dpi) {
        TBytes wmf;
        {
            TWmfBuilder b(100, 100);
            wmf = b.Bytes();
        }
        // a line across the middle with the default pen (width 0)
        // MOVETO (50, 0), LINETO (50, 100); parameters y first
        std::vector<uint8_t> records = {5, 0, 0, 0, 0x14, 0x02, 0,   0, 50, 0,
                                        5, 0, 0, 0, 0x13, 0x02, 100, 0, 50, 0};
        wmf.insert(wmf.end() - 6, records.begin(), records.end());
        QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        image.fill(Qt::white);
        QPainter painter(&image);
        WmfPlay(painter, wmf, QRectF(0, 0, 400, 400));
        painter.end();
        int dark = 0;
        for (int x = 0; x < 400; ++x)
            dark += qGray(image.pixel(x, 100)) < 160;
        return dark;
    };
    EXPECT_GE(lineWidth(96), 1);
    EXPECT_LE(lineWidth(96), 2);
    EXPECT_GE(lineWidth(384), 3);
    EXPECT_LE(lineWidth(384), 6);
}
