/*
 * Draws the pictures embedded in a QTextDocument as image objects. A handler registered on the
 * document's layout reports each picture's size and passes drawing to DrawObjectPicture. That
 * function chooses the form: on vector devices, WMF and EMF records are played as drawing commands
 * and PNG, JPEG or DIB data is decoded from the format itself. Otherwise it draws the document's
 * image resource, or an image rendered at the target size when there is none.
 */
#include "richedit/PictureDrawing.h"

#include "richedit/Emf.h"
#include "richedit/RichEditObject.h"
#include "richedit/RichTextProperties.h"
#include "richedit/Wmf.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextObjectInterface>
#include <QUrl>

#include <cstring>

using namespace RichText;

namespace {

// Image widths and heights in a format count as pixels at this resolution.
constexpr double ScreenDpi = 96;

TByteSpan Span(const QByteArray& a)
{
    return TByteSpan(reinterpret_cast<const uint8_t*>(a.constData()), size_t(a.size()));
}

// Paper and PDF get vectors; screens and images the rendered picture.
bool WantsVectors(const QPainter& painter)
{
    // A painter without an engine counts as a raster target.
    QPaintEngine* engine = painter.paintEngine();
    if (!engine)
        return false;
    switch (engine->type()) {
    case QPaintEngine::Pdf:
    case QPaintEngine::Picture:
    case QPaintEngine::SVG:
    case QPaintEngine::Windows:
    case QPaintEngine::MacPrinter:
    case QPaintEngine::User:
        return true;
    default:
        return false;
    }
}

class TPictureHandler : public QObject, public QTextObjectInterface {
public:
    // What moc would write for Q_INTERFACES, so that the layout finds the
    // interface (this library builds without moc).
    void* qt_metacast(const char* name) override
    {
        // Answering the interface id lets the layout's qobject_cast find the handler.
        if (name && std::strcmp(name, qobject_interface_iid<QTextObjectInterface*>()) == 0)
            return static_cast<QTextObjectInterface*>(this);
        return QObject::qt_metacast(name);
    }

    QSizeF intrinsicSize(QTextDocument* document, int, const QTextFormat& format) override
    {
        QTextImageFormat image = format.toImageFormat();
        // Negative widths or heights are clamped to zero.
        QSizeF size(std::max(0.0, image.width()), std::max(0.0, image.height()));
        QPaintDevice* device = document && document->documentLayout()
                                   ? document->documentLayout()->paintDevice()
                                   : nullptr;
        // Example: 96 pixels on a 300 dpi layout device give a size of 300.
        if (device)
            size *= device->logicalDpiY() / ScreenDpi;
        return size;
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                    const QTextFormat& format) override
    {
        DrawObjectPicture(*painter, rect, format, document, WantsVectors(*painter));
    }
};

TPictureHandler& Handler()
{
    // Never deleted, so it outlives every document that registered it.
    static TPictureHandler* handler = new TPictureHandler; // lives as long as the program
    return *handler;
}

} // namespace

void InstallPictureDrawing(QTextDocument& document)
{
    // A document without a layout gets no handler.
    if (QAbstractTextDocumentLayout* layout = document.documentLayout())
        layout->registerHandler(QTextFormat::ImageObject, &Handler());
}

void DrawObjectPicture(QPainter& painter, const QRectF& rect, const QTextFormat& format,
                       const QTextDocument* document, bool vectors)
{
    if (rect.isEmpty())
        return;
    auto kind = TPictureKind(format.intProperty(PictureKind));
    QByteArray data = format.property(PictureData).toByteArray();
    // Every path below ends in restore, so render hints and clipping do not leak to the caller.
    painter.save();
    if (vectors && (kind == pkWmf || kind == pkEmf)) {
        // bitmaps inside the metafile are not compressed lossily either
        painter.setRenderHint(QPainter::LosslessImageRendering);
        painter.setClipRect(rect, Qt::IntersectClip);
        if (kind == pkWmf)
            WmfPlay(painter, Span(data), rect);
        else
            EmfPlay(painter, Span(data), rect);
        painter.restore();
        return;
    }
    QImage image;
    if (vectors && (kind == pkPng || kind == pkJpeg || kind == pkDib)) {
        image = kind == pkDib ? ImageFromDib(Span(data)) : QImage::fromData(data);
        // Lossless rendering is asked for except with JPEG, which is lossy already.
        painter.setRenderHint(QPainter::LosslessImageRendering, kind != pkJpeg);
    }
    // This is reached on raster devices, and on vector devices when decoding fails or the kind has
    // no decoder here.
    if (image.isNull() && document) {
        image =
            document->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                .value<QImage>();
    }
    if (image.isNull()) {
        // Example: a 0.4 × 5000 rect renders at 1 × 2048 pixels and is then stretched to fit.
        QSize size = rect.size().toSize().expandedTo(QSize(1, 1)).boundedTo(QSize(2048, 2048));
        image = RenderObjectPicture(format, size, document);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, image);
    painter.restore();
}
