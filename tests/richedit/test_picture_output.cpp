// Pictures on paper: a metafile prints as vectors and text, PNG pictures and
// the bitmaps inside metafiles without lossy compression, JPEG as JPEG.
// The PDF is examined by pdffonts and pdfimages.

#include "../PeerTools.h"
#include "RichEditTestSupport.h"

#include "richedit/Emf.h"
#include "richedit/RichEditWindow.h"
#include "richedit/Wmf.h"
#include "support/Stream.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex().toStdString();
}

QByteArray Encoded(const char* format)
{
    QImage image(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 6, (x * y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A metafile with shapes and text (from the EMF fixture) and one with a bitmap.
std::string MetafilePictures()
{
    std::string rtf = ReadFixture("rtf/emf-picture.rtf");
    QImage image = QImage::fromData(Encoded("PNG"));
    TBytes bitmap = WmfFromImage(image, false);
    std::string group =
        "{\\pict\\wmetafile8\\picwgoal900\\pichgoal600 " +
        Hex(QByteArray(reinterpret_cast<const char*>(bitmap.data()), qsizetype(bitmap.size()))) +
        "}";
    return rtf.substr(0, rtf.rfind('}')) + group + "}";
}

struct TPdf {
    QString Fonts;
    QString Images;
};

TPdf Print(const std::string& rtf)
{
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    QString name = dir.filePath("bilder.pdf");
    auto window = RichEditWindow();
    TConstMemoryStream in(rtf.data(), false, int64_t(rtf.size()));
    window->StreamIn(in, SF_RTF);
    {
        QPdfWriter writer(name);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setResolution(600);
        window->Document()->print(&writer);
    }
    auto run = [&](const char* program, QStringList args) {
        QProcess process;
        process.start(QString::fromLatin1(program), args << name);
        EXPECT_TRUE(process.waitForFinished(60000)) << program;
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    return {run("pdffonts", {}), run("pdfimages", {"-list"})};
}

// The "enc" column of each image pdfimages lists.
QStringList Encodings(const QString& list)
{
    QStringList encodings;
    for (const QString& line : list.split('\n').mid(2)) {
        QStringList columns = line.simplified().split(' ');
        if (columns.size() > 8)
            encodings << columns[8];
    }
    return encodings;
}

} // namespace

TEST(PictureOutput, MetafilesPrintAsVectorsAndText)
{
    QUORVAT_GTEST_NEEDS_TOOLS("pdffonts", "pdfimages");
    TPdf pdf = Print(MetafilePictures());
    // the word of the metafile is text with its font, not pixels
    EXPECT_TRUE(pdf.Fonts.contains(QRegularExpression("Arial|Liberation|Sans")))
        << pdf.Fonts.toStdString();
    QStringList encodings = Encodings(pdf.Images);
    EXPECT_EQ(encodings.size(), 1)
        << pdf.Images.toStdString(); // the bitmap inside the second metafile
    EXPECT_FALSE(encodings.contains("jpeg")) << pdf.Images.toStdString();
}

TEST(PictureOutput, PngStaysLosslessJpegStaysJpeg)
{
    QUORVAT_GTEST_NEEDS_TOOLS("pdffonts", "pdfimages");
    std::string png =
        "{\\rtf1\\ansi {\\pict\\pngblip\\picwgoal900\\pichgoal600 " + Hex(Encoded("PNG")) + "}}";
    QStringList encodings = Encodings(Print(png).Images);
    ASSERT_EQ(encodings.size(), 1);
    EXPECT_NE(encodings[0], "jpeg");
    std::string jpeg =
        "{\\rtf1\\ansi {\\pict\\jpegblip\\picwgoal900\\pichgoal600 " + Hex(Encoded("JPEG")) + "}}";
    encodings = Encodings(Print(jpeg).Images);
    ASSERT_EQ(encodings.size(), 1);
    EXPECT_EQ(encodings[0], "jpeg");
}
