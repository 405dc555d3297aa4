// Plays arbitrary bytes as an enhanced metafile into a small image, turns
// them into metafile records and plays those, and draws them as an embedded
// picture the way paper and PDF get it (vectors).
#include "QtFuzzInit.h"
#include "richedit/Emf.h"
#include "richedit/PictureDrawing.h"
#include "richedit/RichTextProperties.h"

#include <QImage>
#include <QPainter>
#include <QTextFormat>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeQtForFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TByteSpan bytes(data, size);
    (void)EmfIsMetafile(bytes);
    if (EmfNaturalSizeHimetric(bytes).isEmpty())
        __builtin_trap();
    (void)EmfRender(bytes, QSize(48, 32));
    TBytes wmf = WmfFromEmf(bytes);
    if (!wmf.empty() && !WmfIsMetafile(wmf))
        __builtin_trap();
    (void)WmfRender(wmf, QSize(32, 24));
    QTextImageFormat format;
    format.setProperty(RichText::PictureKind, int(RichText::pkEmf));
    format.setProperty(RichText::PictureData,
                       QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawObjectPicture(painter, QRectF(40, 40, -40, -40), format, nullptr, true);
    painter.end();
    return 0;
}
