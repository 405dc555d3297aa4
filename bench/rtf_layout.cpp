// Word-processor RTF on paper: a 1 MB formatted text with tables and
// pictures read and laid out for A4, one page of it drawn into a PDF, and the
// same file converted by LibreOffice, in one run.
//
//   bench_rtf_layout [--dir DIR] [--bytes N] [--soffice PROGRAM]
//
// 1. ReadRtf and the layout of the whole text on A4 pages (2 cm margins).
// 2. The first page drawn into a PDF (metafiles as vectors and text).
// 3. `soffice --headless --convert-to pdf` of the same file (whole process,
//    a fresh user profile made once before, so that its first start is not
//    measured). Goal: 1 + 2 faster than 3.

#include "BenchUtil.h"
#include "richedit/PictureDrawing.h"
#include "richedit/RtfReader.h"
#include "richedit/Wmf.h"
#include "richedit/WmfRecorder.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace Bench;

std::string Hex(const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
        if (i % 64 == 63)
            out += "\r\n";
    }
    return out;
}

QImage Picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, ((x / 8 + y / 8) % 2) * 200));
    return image;
}

// A metafile with a frame, a filled circle, a diagonal and a caption, as
// word processors embed drawings (recorded as metafile records).
std::string DrawingGroup()
{
    TWmfRecorder recorder(2268, 1134);
    QPainter p(&recorder);
    p.setPen(QPen(Qt::black, 15));
    p.setBrush(Qt::NoBrush);
    p.drawRect(30, 30, 2200, 1070);
    p.setBrush(QColor(0, 90, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(560, 560), 400, 400);
    p.setPen(QPen(Qt::red, 20));
    p.drawLine(1100, 100, 2150, 1030);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(160);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(1150, 600), QStringLiteral("Skizze"));
    p.end();
    TBytes wmf = recorder.Records();
    return "{\\pict\\wmetafile8\\picwgoal2268\\pichgoal1134 " + Hex(wmf.data(), wmf.size()) + "}";
}

std::string PngGroup()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Picture(120, 80).save(&buffer, "PNG");
    return "{\\pict\\pngblip\\picwgoal1800\\pichgoal1200 " +
           Hex(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size())) + "}";
}

std::string TableRow(unsigned n)
{
    std::string row = "\\trowd\\trgaph108\\trleft0";
    for (int c = 1; c <= 3; ++c) {
        for (const char* side : {"t", "l", "b", "r"})
            row += std::string("\\clbrdr") + side + "\\brdrs\\brdrw10";
        if (c == 2 && n % 2)
            row += "\\clcbpat3";
        row += "\\cellx" + std::to_string(c * 3000);
    }
    row += "\r\n\\pard\\intbl\\ql Aufgabe " + std::to_string(n) +
           "\\cell\\pard\\intbl\\qc \\b Punkte\\b0\\cell\\pard\\intbl\\qr " +
           std::to_string(n % 7 + 1) + ",5\\cell\\row\r\n";
    return row;
}

std::string FormattedRtf(size_t size)
{
    static const char* const words[] = {"Gr\\'f6\\'dfe", "W\\'e4rme", "\\'fcber",   "L\\'f6sung",
                                        "Aufgabe",       "Ergebnis",  "Fl\\'e4che", "Dreieck",
                                        "Spannung",      "Energie",   "Z\\'e4hler", "Nenner"};
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                      "Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}}\r\n{\\colortbl "
                      ";\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red230\\green230"
                      "\\blue230;}\r\n\\viewkind4\\uc1";
    std::string drawing = DrawingGroup(), png = PngGroup();
    unsigned n = 0;
    while (rtf.size() < size) {
        switch (n % 6) {
        case 0:
            rtf += "\\pard\\li567\\fi-567\\tx567\\sa120 ";
            break;
        case 1:
            rtf += "\\pard\\qc\\sb60 ";
            break;
        case 2:
            rtf += "\\pard\\qj\\li360 ";
            break;
        case 3:
            for (unsigned r = 0; r < 4; ++r)
                rtf += TableRow(n + r);
            rtf += "\\pard ";
            break;
        case 4:
            rtf += "\\pard\\qc " + (n % 12 == 4 ? drawing : png) + "\\par\\pard ";
            break;
        default:
            rtf += "\\pard\\sa120 ";
            break;
        }
        for (unsigned w = 0; w < 40; ++w) {
            unsigned k = (n * 7 + w * 3) % 12;
            if (w % 9 == 0)
                rtf += "{\\b ";
            else if (w % 11 == 0)
                rtf += "{\\i\\cf1 ";
            rtf += words[k];
            if (w % 9 == 0 || w % 11 == 0)
                rtf += "}";
            rtf += ' ';
        }
        rtf += "\\par\r\n";
        ++n;
    }
    rtf += "}\r\n";
    return rtf;
}

} // namespace

int main(int argc, char** argv)
{
    auto options =
        Options(argc, argv, {{"dir", "/tmp"}, {"bytes", "1048576"}, {"soffice", "soffice"}});
    QGuiApplication app(argc, argv);
    QString dir = QString::fromStdString(options["dir"]);
    size_t bytes = size_t(std::stoul(options["bytes"]));
    QString soffice = QString::fromStdString(options["soffice"]);

    std::string rtf = FormattedRtf(bytes);
    QString rtfName = QDir(dir).filePath("bench-layout.rtf");
    QFile file(rtfName);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(rtf.data(), qint64(rtf.size()));
    file.close();

    double read = 1e9, layout = 1e9, page = 1e9;
    int pages = 0;
    for (int run = 0; run < 3; ++run) {
        QTextDocument document;
        document.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        InstallPictureDrawing(document);
        auto t0 = Clock::now();
        ReadRtf(document, rtf);
        read = std::min(read, Seconds(t0));

        QString pdfName = QDir(dir).filePath("bench-layout-ours.pdf");
        QPdfWriter writer(pdfName);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        writer.setResolution(600);
        auto t1 = Clock::now();
        document.documentLayout()->setPaintDevice(&writer);
        QSizeF pageSize = writer.pageLayout().paintRectPixels(writer.resolution()).size();
        document.setPageSize(pageSize);
        pages = document.pageCount();
        layout = std::min(layout, Seconds(t1));

        auto t2 = Clock::now();
        QPainter painter(&writer);
        document.drawContents(&painter, QRectF(QPointF(0, 0), pageSize));
        painter.end();
        page = std::min(page, Seconds(t2));
    }

    // LibreOffice: a profile of its own, made by one start that is not measured.
    // Every start has to end well and leave its PDF (a start that hands the
    // file to a running instance ends well and converts nothing): a failed
    // conversion gives no figure, the benchmark stops with an error.
    QString profile = QDir(dir).filePath("bench-layout-profile");
    QStringList common = {"-env:UserInstallation=file://" + profile,
                          "--headless",
                          "--convert-to",
                          "pdf",
                          "--outdir",
                          QDir(dir).filePath("bench-lo")};
    QString officePdf = QDir(dir).filePath("bench-lo/bench-layout.pdf");
    auto convert = [&] {
        QFile::remove(officePdf);
        int code = QProcess::execute(soffice, common + QStringList{rtfName});
        if (code == 0 && QFileInfo(officePdf).size() > 0)
            return true;
        QString why = code == -2   ? QStringLiteral("could not start")
                      : code == -1 ? QStringLiteral("crashed")
                      : code != 0  ? QStringLiteral("exit status %1").arg(code)
                                   : QStringLiteral("no ") + officePdf;
        std::fprintf(stderr, "failed: %s --convert-to pdf %s: %s\n", qPrintable(soffice),
                     qPrintable(rtfName), qPrintable(why));
        return false;
    };
    if (!convert())
        return 1;
    double office = 1e9;
    for (int run = 0; run < 2; ++run) {
        auto t = Clock::now();
        if (!convert())
            return 1;
        office = std::min(office, Seconds(t));
    }

    std::printf("RTF %.2f MB, %d A4 pages\n", rtf.size() / 1e6, pages);
    std::printf("read RTF into the document   %7.3f s\n", read);
    std::printf("lay out on A4 pages          %7.3f s\n", layout);
    std::printf("draw page 1 into a PDF       %7.3f s\n", page);
    std::printf("ours, all three              %7.3f s\n", read + layout + page);
    std::printf("soffice --convert-to pdf     %7.3f s (whole file, whole process)\n", office);
    return 0;
}
