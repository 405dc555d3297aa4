#pragma once
// Drawing of embedded pictures in a QTextDocument. On screen the rendered
// image (the document resource) is shown; on paper and in PDF metafiles are
// played as vectors and text, and bitmaps are handed over without lossy
// compression (JPEG pictures stay JPEG).

#include <QSizeF>

class QPaintDevice;
class QPainter;
class QRectF;
class QTextDocument;
class QTextFormat;

// Makes `document` draw its embedded pictures as above (again after its
// layout was replaced).
void InstallPictureDrawing(QTextDocument& document);
// Draws the picture of an embedded object into `rect`; `vectors` plays
// metafiles on the painter instead of drawing a rendered image.
void DrawObjectPicture(QPainter& painter, const QRectF& rect, const QTextFormat& format,
                       const QTextDocument* document, bool vectors);
