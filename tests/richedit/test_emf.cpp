// Enhanced metafiles: the player, the conversion into metafile records, and
// pictures of floating shapes and \nonshppict copies read from RTF.

#include "RichEditTestSupport.h"

#include "richedit/Emf.h"
#include "richedit/RichEditWindow.h"
#include "richedit/RichTextProperties.h"
#include "richedit/RtfReader.h"
#include "richedit/Wmf.h"
#include "support/Stream.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The EMF inside the \pict group of an RTF fixture.
TBytes EmfOfFixture(const std::string& name)
{
    QString rtf = QString::fromStdString(ReadFixture(name));
    auto match = QRegularExpression(R"(\\emfblip[^\r\n]*\r?\n([0-9a-f\r\n]+)\})").match(rtf);
    QByteArray hex = match.captured(1).remove('\r').remove('\n').toLatin1();
    QByteArray bytes = QByteArray::fromHex(hex);
    return TBytes(bytes.begin(), bytes.end());
}

bool Near(QRgb pixel, QColor expected)
{
    return std::abs(qRed(pixel) - expected.red()) < 40 &&
           std::abs(qGreen(pixel) - expected.green()) < 40 &&
           std::abs(qBlue(pixel) - expected.blue()) < 40;
}

// The fixture picture at 200 x 100: red left half, blue circle around
// (150, 50), green line at y = 95, white elsewhere.
void ExpectFixturePicture(const QImage& image)
{
    ASSERT_EQ(image.size(), QSize(200, 100));
    struct Probe {
        QPoint at;
        QColor color;
    } probes[] = {
        {{50, 20}, Qt::red},
        {{90, 80}, Qt::red},
        {{150, 50}, Qt::blue},
        {{135, 40}, Qt::blue},
        {{110, 50}, Qt::white},
        {{190, 20}, Qt::white},
        {{150, 95}, QColor(0, 255, 0)},
        {{150, 88}, Qt::white},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(image.pixel(p.at), p.color))
            << p.at.x() << "," << p.at.y() << ": "
            << QColor(image.pixel(p.at)).name().toStdString();
    // the word "Emf" in black, in the red half from x = 10
    int dark = 0;
    for (int y = 35; y < 62; ++y)
        for (int x = 10; x < 60; ++x)
            dark += qGray(image.pixel(x, y)) < 60;
    EXPECT_GT(dark, 20);
}

std::unique_ptr<TTextDocumentRichEditWindow> Loaded(const std::string& rtf)
{
    auto window = RichEditWindow();
    TConstMemoryStream in(rtf.data(), false, int64_t(rtf.size()));
    window->StreamIn(in, SF_RTF);
    return window;
}

} // namespace

TEST(Emf, HeaderAndNaturalSize)
{
    TBytes emf = EmfOfFixture("rtf/emf-picture.rtf");
    EXPECT_TRUE(EmfIsMetafile(emf));
    EXPECT_EQ(EmfNaturalSizeHimetric(emf), QSize(5080, 2540));
    TBytes damaged(emf.begin(), emf.begin() + 60);
    EXPECT_FALSE(EmfIsMetafile(damaged));
    EXPECT_EQ(EmfNaturalSizeHimetric(damaged), QSize(2540, 2540));
}

TEST(Emf, PlayerDrawsShapesAndText)
{
    ExpectFixturePicture(EmfRender(EmfOfFixture("rtf/emf-picture.rtf"), QSize(200, 100)));
}

// The metafile records made from the EMF draw the same picture.
TEST(Emf, ConvertedMetafileDrawsTheSamePicture)
{
    TBytes wmf = WmfFromEmf(EmfOfFixture("rtf/emf-picture.rtf"));
    ASSERT_TRUE(WmfIsMetafile(wmf));
    EXPECT_EQ(WmfLogicalBounds(wmf), QRectF(0, 0, 2880, 1440));
    ExpectFixturePicture(WmfRender(wmf, QSize(200, 100)));
    EXPECT_TRUE(WmfFromEmf(TBytes(100, 0)).empty());
}

// Damaged EMF: every prefix and a record with an absurd size play without harm.
TEST(Emf, DamagedDataIsHarmless)
{
    TBytes emf = EmfOfFixture("rtf/emf-picture.rtf");
    for (size_t n = 0; n < emf.size(); n += 7) {
        TBytes cut(emf.begin(), emf.begin() + ptrdiff_t(n));
        EmfRender(cut, QSize(20, 10));
        WmfFromEmf(cut);
    }
    TBytes wild = emf;
    wild[88 + 4] = 0xF0; // size of the first record after the header
    EmfRender(wild, QSize(20, 10));
}

// An EMF picture, a \nonshppict copy without \shppict, and the picture of a
// floating shape all show inline and are kept as metafile records that draw
// them; the shape's result copy is left out.
TEST(Emf, PicturesOfWordProcessorsShowInline)
{
    for (const char* name :
         {"rtf/emf-picture.rtf", "rtf/emf-nonshppict.rtf", "rtf/shape-floating.rtf"}) {
        SCOPED_TRACE(name);
        auto window = Loaded(ReadFixture(name));
        EXPECT_EQ(window->GetTextRange(0, -1),
                  QString("Vor ") + QChar::ObjectReplacementCharacter +
                      (std::string(name).find("shape") != std::string::npos ? "" : " ") + "nach");
        ASSERT_EQ(window->GetObjectCount(), 1);
        TRichEditObject picture = window->GetObject(0);
        EXPECT_TRUE(WmfIsMetafile(picture.Metafile));
        EXPECT_EQ(picture.Extent, QSize(5080, 2540));
        ExpectFixturePicture(WmfRender(picture.Metafile, QSize(200, 100)));
    }
}
