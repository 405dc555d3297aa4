// Plays arbitrary bytes as a Windows metafile into a small image, and takes
// them as a device-independent bitmap and as a picture block's metafile.
#include "QtFuzzInit.h"
#include "richedit/Wmf.h"

#include <QImage>
#include <QPainter>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeQtForFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TByteSpan bytes(data, size);
    (void)WmfIsMetafile(bytes);
    QSize natural = WmfNaturalSizeHimetric(bytes);
    if (natural.isEmpty())
        __builtin_trap();
    (void)WmfLogicalBounds(bytes);
    TWmfPlaceableHeader header;
    TBytes records = WmfStripPlaceableHeader(bytes, &header);
    QImage image = WmfRender(bytes, QSize(48, 32));
    QImage flipped(40, 40, QImage::Format_ARGB32_Premultiplied);
    flipped.fill(Qt::white);
    QPainter painter(&flipped);
    WmfPlay(painter, records, QRectF(40, 40, -40, -40));
    painter.end();
    (void)ImageFromDib(bytes);
    return 0;
}
