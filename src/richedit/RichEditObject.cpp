/*
 * Builds and reads the QTextImageFormat properties that carry embedded pictures and objects,
 * converting between twips (1440 per inch), HIMETRIC (2540 per inch) and 96-dpi pixels.
 * MakePictureFormat turns picture bytes and picture-group sizes into a format whose width and
 * height are display pixels and whose ExtentX/ExtentY are HIMETRIC. MakeObjectFormat routes an
 * object's sizes through it, then overrides the extent. ObjectFromFormat reverses the mapping, and
 * RenderObjectPicture produces the image that is stored as a document resource under a name taken
 * from an atomic counter. Helpers at the end read the class name and class id out of OLE 1 data.
 */
#include "richedit/RichEditObject.h"

#include "richedit/Emf.h"

#include "support/MulDiv.h"

#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace RichText;

namespace {

constexpr int MaxTwips = 31680 * 4; // 88 inches; larger sizes are taken for damage
// Upper bound on each side, in pixels, of a rendered resource image.
constexpr int MaxRenderSide = 2048;

TGuid StaticClass(uint8_t low)
{
    TGuid g;
    g.Bytes = {low, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    return g;
}

const uint8_t* Data(const QByteArray& a)
{
    return reinterpret_cast<const uint8_t*>(a.constData());
}
TByteSpan Span(const QByteArray& a)
{
    return TByteSpan(Data(a), size_t(a.size()));
}
QByteArray ToQ(const TBytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}
TBytes FromQ(const QByteArray& a)
{
    return TBytes(Data(a), Data(a) + a.size());
}

// Zero and negative sizes become 1 and huge ones MaxTwips, so later divisions and scales never see
// an empty size.
int ClampTwips(int64_t v)
{
    return int(std::clamp<int64_t>(v, 1, MaxTwips));
}

// Natural size of the picture in twips from its own data.
QSize OwnNaturalTwips(TPictureKind kind, const QByteArray& data, QImage* decoded)
{
    // HIMETRIC to twips: 5080 HIMETRIC is two inches, giving 2880 twips.
    if (kind == pkWmf) {
        QSize h = WmfNaturalSizeHimetric(Span(data));
        return QSize(MulDiv(h.width(), 1440, 2540), MulDiv(h.height(), 1440, 2540));
    }
    QImage image = kind == pkDib ? ImageFromDib(Span(data)) : QImage::fromData(data);
    if (decoded)
        *decoded = image;
    // An undecodable bitmap is given one inch square.
    if (image.isNull())
        return QSize(1440, 1440);
    QSize h = ImageNaturalSizeHimetric(image);
    return QSize(MulDiv(h.width(), 1440, 2540), MulDiv(h.height(), 1440, 2540));
}

// True when a displayed size of `extent` HIMETRIC is what a percent of
// `scale` rounded from it says of a natural size of `natural` twips.
bool AgreesWithScale(int extent, int natural, int scale)
{
    if (extent <= 0)
        return false;
    // Example: natural 1440 twips is 2540 HIMETRIC; at scale 50 that is 1270, and the tolerance is
    // 2540/200+2 = 14, so extents from 1256 to 1284 agree.
    int64_t naturalHimetric = MulDiv(natural, 2540, 1440);
    int64_t scaled = naturalHimetric * scale / 100;
    return std::abs(extent - scaled) <= naturalHimetric / 200 + 2;
}

// Atomic, so that names stay unique even when formats are made on several threads.
std::atomic<quint64> ResourceCounter{0};

void AddResource(QTextImageFormat& format, QTextDocument* document)
{
    // The name is set even without a document, so a format can be given a resource later by
    // EnsurePictureResources.
    QString name = QStringLiteral("quorvat-picture:%1").arg(++ResourceCounter);
    format.setName(name);
    if (!document)
        return;
    QSize size(std::max(1, int(std::lround(format.width()))),
               std::max(1, int(std::lround(format.height()))));
    // Each side is capped on its own; RenderObjectPicture stretches to the exact size without
    // keeping the aspect ratio.
    size = size.boundedTo(QSize(MaxRenderSide, MaxRenderSide));
    QImage image = RenderObjectPicture(format, size);
    if (!image.isNull())
        document->addResource(QTextDocument::ImageResource, QUrl(name), image);
}

} // namespace

const TGuid CLSID_StaticMetafile = StaticClass(0x15);
const TGuid CLSID_StaticDib = StaticClass(0x16);

bool TGuid::IsNull() const
{
    return std::all_of(Bytes.begin(), Bytes.end(), [](uint8_t b) { return b == 0; });
}

std::string TGuid::ToString() const
{
    const auto& b = Bytes;
    char text[40];
    // The first three GUID fields are printed from their little-endian bytes in reverse, the last
    // eight bytes in stored order.
    std::snprintf(text, sizeof text,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

TGuid TGuid::FromString(std::string_view text)
{
    // Only the braced 38-character form is accepted; anything else yields the null GUID.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return {};
    std::string hex;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c == '-') {
            // Dashes are allowed only at the four field boundaries of the braced form.
            if (i != 9 && i != 14 && i != 19 && i != 24)
                return {};
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
        hex += c;
    }
    if (hex.size() != 32)
        return {};
    uint8_t raw[16];
    for (int i = 0; i < 16; ++i)
        raw[i] = uint8_t(std::stoi(hex.substr(size_t(2 * i), 2), nullptr, 16));
    TGuid g;
    // Undoes ToString's byte order: the reversed first three fields go back to little-endian
    // storage.
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        g.Bytes[size_t(order[i])] = raw[i];
    return g;
}

TGuid TGuid::FromBytes(const QByteArray& bytes)
{
    TGuid g;
    // Any other length leaves all sixteen bytes zero.
    if (bytes.size() == 16)
        std::copy(Data(bytes), Data(bytes) + 16, g.Bytes.begin());
    return g;
}

QByteArray TGuid::ToBytes() const
{
    return QByteArray(reinterpret_cast<const char*>(Bytes.data()), 16);
}

QTextImageFormat MakePictureFormat(TPictureKind kind, const QByteArray& data,
                                   const TPictureSizes& sizes, QTextDocument* document)
{
    QTextImageFormat format;
    // The raw sizes are kept as properties next to the bytes, so the picture's sizes can be read
    // back from the format.
    format.setProperty(PictureKind, int(kind));
    format.setProperty(PictureData, data);
    format.setProperty(PicW, sizes.PicW);
    format.setProperty(PicH, sizes.PicH);
    format.setProperty(PicScaleX, sizes.ScaleX);
    format.setProperty(PicScaleY, sizes.ScaleY);
    format.setProperty(PicWGoal, sizes.GoalW);
    format.setProperty(PicHGoal, sizes.GoalH);

    // Natural size in twips: the goal, else \picw and \pich, else the picture's own.
    int64_t w = sizes.GoalW, h = sizes.GoalH;
    // For metafiles \picw and \pich are HIMETRIC; for bitmaps they are pixels, taken as 15 twips
    // each (1440/96).
    if (w <= 0 || h <= 0) {
        if (kind == pkWmf || kind == pkEmf) {
            w = MulDiv(sizes.PicW, 1440, 2540);
            h = MulDiv(sizes.PicH, 1440, 2540);
        } else {
            w = int64_t(sizes.PicW) * 15;
            h = int64_t(sizes.PicH) * 15;
        }
    }
    // Still no size: the picture's own data decides, e.g. a metafile's stated extent.
    if (w <= 0 || h <= 0) {
        QSize own = OwnNaturalTwips(kind, data, nullptr);
        w = own.width();
        h = own.height();
    }
    // A scale of zero or below counts as 100 percent.
    int scaleX = sizes.ScaleX > 0 ? sizes.ScaleX : 100;
    int scaleY = sizes.ScaleY > 0 ? sizes.ScaleY : 100;
    // Example: a 100-pixel PNG with no goal gives 1500 twips; at scale 50 that is 750 twips, an
    // extent of 1323 HIMETRIC and a width of 50 pixels.
    int displayW = ClampTwips(MulDiv(ClampTwips(w), scaleX, 100));
    int displayH = ClampTwips(MulDiv(ClampTwips(h), scaleY, 100));
    int extentX = MulDiv(displayW, 2540, 1440), extentY = MulDiv(displayH, 2540, 1440);
    if (kind == pkWmf || kind == pkEmf) {
        // Picture blocks store the displayed size itself in \picw and \pich and
        // the percent rounded from it; where they agree, the exact size is
        // kept, so that sizes do not drift over loading and saving.
        if (AgreesWithScale(sizes.PicW, ClampTwips(w), scaleX) &&
            AgreesWithScale(sizes.PicH, ClampTwips(h), scaleY)) {
            // The stored \picw then wins over the value recomputed from the percent, and the
            // display size follows from it.
            extentX = sizes.PicW;
            extentY = sizes.PicH;
            displayW = ClampTwips(MulDiv(extentX, 1440, 2540));
            displayH = ClampTwips(MulDiv(extentY, 1440, 2540));
        }
    }
    format.setProperty(ExtentX, extentX);
    format.setProperty(ExtentY, extentY);
    // Twips to 96-dpi pixels: 15 twips per pixel.
    format.setWidth(displayW / 15.0);
    format.setHeight(displayH / 15.0);
    // Must come after the size is set, because the resource is rendered at the format's width and
    // height.
    AddResource(format, document);
    return format;
}

TRichEditObject StaticPictureObject(const QImage& image)
{
    TRichEditObject picture;
    picture.ClassId = CLSID_StaticDib;
    picture.Metafile = WmfFromImage(image, false);
    picture.NaturalSize = ImageNaturalSizeHimetric(image);
    picture.Extent = picture.NaturalSize;
    return picture;
}

QTextImageFormat MakeObjectFormat(const TRichEditObject& object, QTextDocument* document)
{
    // An object without a natural size takes it from its metafile header.
    QSize natural =
        object.NaturalSize.isEmpty() ? WmfNaturalSizeHimetric(object.Metafile) : object.NaturalSize;
    QSize extent = object.Extent.isEmpty() ? natural : object.Extent;
    TPictureSizes sizes;
    sizes.PicW = extent.width();
    sizes.PicH = extent.height();
    sizes.GoalW = std::max(1, MulDiv(natural.width(), 1440, 2540));
    sizes.GoalH = std::max(1, MulDiv(natural.height(), 1440, 2540));
    // Percent of extent over natural: natural 2540 with extent 1270 gives 50; both scales are at
    // least 1.
    sizes.ScaleX = std::max(1, MulDiv(extent.width(), 100, natural.width()));
    sizes.ScaleY = std::max(1, MulDiv(extent.height(), 100, natural.height()));
    // No document here, so no image is rendered at the rounded size; the resource is added below
    // once the exact size is set.
    QTextImageFormat format = MakePictureFormat(pkWmf, ToQ(object.Metafile), sizes, nullptr);
    // Keep the extent exactly as given rather than as rounded through the scale.
    format.setProperty(ExtentX, extent.width());
    format.setProperty(ExtentY, extent.height());
    // HIMETRIC to pixels: 2540 HIMETRIC is one inch, 96 pixels.
    format.setWidth(extent.width() * 96.0 / 2540);
    format.setHeight(extent.height() * 96.0 / 2540);
    // Plain pictures keep only the picture properties; OLE objects, and static pictures that carry
    // OLE data, also keep class, name, data and goal sizes.
    if (!object.IsStaticPicture() || !object.OleData.empty()) {
        format.setProperty(ObjectClassId, object.ClassId.ToBytes());
        format.setProperty(ObjectClassName, QByteArray::fromStdString(object.ClassName));
        format.setProperty(ObjectData, ToQ(object.OleData));
        format.setProperty(ObjectW, sizes.GoalW);
        format.setProperty(ObjectH, sizes.GoalH);
    }
    AddResource(format, document);
    return format;
}

bool IsEmbeddedObject(const QTextFormat& format)
{
    return format.isImageFormat() ||
           format.intProperty(QTextFormat::ObjectType) == QTextFormat::ImageObject;
}

TRichEditObject ObjectFromFormat(const QTextFormat& format, const QTextDocument* document)
{
    TRichEditObject object;
    // A format without PictureKind reads as pkNone, which is how images from elsewhere are
    // recognised.
    auto kind = TPictureKind(format.intProperty(PictureKind));
    QByteArray data = format.property(PictureData).toByteArray();
    QImage image;
    if (kind == pkWmf) {
        object.Metafile = FromQ(data);
    } else {
        // Bitmaps are wrapped as a metafile with one bitmap record; images without picture bytes
        // use the document's rendered resource.
        if (kind == pkDib)
            image = ImageFromDib(Span(data));
        else if (kind != pkNone)
            image = QImage::fromData(data);
        else if (document)
            image =
                document
                    ->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                    .value<QImage>();
        if (!image.isNull())
            object.Metafile = WmfFromImage(image, false);
    }
    // Goal sizes in twips win; both must be positive.
    if (format.hasProperty(PicWGoal) && format.intProperty(PicWGoal) > 0 &&
        format.intProperty(PicHGoal) > 0)
        object.NaturalSize = QSize(MulDiv(format.intProperty(PicWGoal), 2540, 1440),
                                   MulDiv(format.intProperty(PicHGoal), 2540, 1440));
    else if (!image.isNull())
        object.NaturalSize = ImageNaturalSizeHimetric(image);
    else
        object.NaturalSize = WmfNaturalSizeHimetric(object.Metafile);
    // Keeps the natural size non-empty, which MakeObjectFormat relies on when dividing by it.
    object.NaturalSize = object.NaturalSize.expandedTo(QSize(1, 1));
    if (format.hasProperty(ExtentX))
        object.Extent = QSize(format.intProperty(ExtentX), format.intProperty(ExtentY));
    else {
        // Without an extent property the display size in pixels is converted back: 96 pixels give
        // 2540 HIMETRIC.
        QTextImageFormat f = format.toImageFormat();
        object.Extent = f.width() > 0 && f.height() > 0
                            ? QSize(int(std::lround(f.width() * 2540 / 96)),
                                    int(std::lround(f.height() * 2540 / 96)))
                            : object.NaturalSize;
    }
    // Either property marks an OLE object; a missing class id property reads as empty bytes and
    // gives the null GUID.
    if (format.hasProperty(ObjectClassId) || format.hasProperty(ObjectData)) {
        object.ClassId = TGuid::FromBytes(format.property(ObjectClassId).toByteArray());
        object.ClassName = format.property(ObjectClassName).toByteArray().toStdString();
        object.OleData = FromQ(format.property(ObjectData).toByteArray());
    } else {
        // Plain pictures get the static class for their kind: metafile for WMF, DIB for every
        // other kind.
        object.ClassId = kind == pkWmf ? CLSID_StaticMetafile : CLSID_StaticDib;
    }
    return object;
}

QImage RenderObjectPicture(const QTextFormat& format, QSize size, const QTextDocument* document)
{
    // An empty size yields a null image rather than a zero-sized frame.
    if (size.isEmpty())
        return {};
    auto kind = TPictureKind(format.intProperty(PictureKind));
    QByteArray data = format.property(PictureData).toByteArray();
    switch (kind) {
    case pkWmf:
        return WmfRender(Span(data), size);
    case pkEmf:
        return EmfRender(Span(data), size);
    case pkDib:
    case pkPng:
    case pkJpeg: {
        QImage image = kind == pkDib ? ImageFromDib(Span(data)) : QImage::fromData(data);
        if (image.isNull())
            break;
        // Stretched to exactly `size`, ignoring the source's aspect ratio, like the metafile
        // renderers.
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    default:
        break;
    }
    // Images with no picture bytes fall back to the document's resource under the format's name.
    if (document && kind == pkNone) {
        QImage image =
            document->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                .value<QImage>();
        if (!image.isNull())
            return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // A picture that cannot be drawn shows as an empty frame.
    QImage frame(size, QImage::Format_RGB32);
    // White, because the RGB32 image is not initialised on creation.
    frame.fill(Qt::white);
    return frame;
}

void EnsurePictureResources(QTextDocument& document)
{
    // Walks every fragment of every block; only image formats that carry PictureKind are ours to
    // render.
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment f = it.fragment();
            QTextCharFormat cf = f.charFormat();
            if (!cf.isImageFormat() || !cf.hasProperty(PictureKind))
                continue;
            QTextImageFormat image = cf.toImageFormat();
            QVariant existing = document.resource(QTextDocument::ImageResource, QUrl(image.name()));
            // Resources already present are left as they are, so repeated calls render nothing
            // twice.
            if (existing.isValid())
                continue;
            QSize size(std::max(1, int(std::lround(image.width()))),
                       std::max(1, int(std::lround(image.height()))));
            document.addResource(QTextDocument::ImageResource, QUrl(image.name()),
                                 RenderObjectPicture(image, size.boundedTo(QSize(2048, 2048))));
        }
    }
}

namespace {

// Reads a 32-bit length-prefixed string of OLE 1 data; false when it does not fit.
bool Ole1String(TByteSpan d, size_t& at, std::string* out)
{
    // Reads the 32-bit little-endian length, then checks it against the bytes left.
    if (at + 4 > d.size())
        return false;
    uint32_t n = uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 |
                 uint32_t(d[at + 3]) << 24;
    at += 4;
    // Compared as size minus position, since position plus length could overflow for a huge
    // length.
    if (n > d.size() - at)
        return false;
    if (out) {
        out->assign(reinterpret_cast<const char*>(d.data() + at), n);
        // Trailing NUL terminators are dropped from the stored string.
        while (!out->empty() && out->back() == '\0')
            out->pop_back();
    }
    at += n;
    return true;
}

uint32_t U32(TByteSpan d, size_t at)
{
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 |
           uint32_t(d[at + 3]) << 24;
}

} // namespace

std::string ClassNameFromOle1Data(TByteSpan ole1)
{
    // The first 8 bytes are skipped; the class name is the first length-prefixed string.
    size_t at = 8;
    std::string name;
    if (ole1.size() < 8 || !Ole1String(ole1, at, &name))
        return {};
    return name;
}

TGuid ClassIdFromOle1Data(TByteSpan ole1)
{
    size_t at = 8;
    // Skips three length-prefixed strings, the first being the class name, then needs room for the
    // 32-bit native data size.
    if (ole1.size() < 8 || !Ole1String(ole1, at, nullptr) || !Ole1String(ole1, at, nullptr) ||
        !Ole1String(ole1, at, nullptr) || at + 4 > ole1.size())
        return {};
    uint32_t nativeSize = U32(ole1, at);
    at += 4;
    // Native data must fit within the bytes left and hold at least 512 bytes before header fields
    // at 0x1E and 0x30 are read.
    if (nativeSize > ole1.size() - at || nativeSize < 512)
        return {};
    TByteSpan cf = ole1.subspan(at, nativeSize);
    static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (!std::equal(signature, signature + 8, cf.begin()))
        return {};
    // The sector shift at 0x1E must lie from 7 to 16, i.e. sectors of 128 to 65536 bytes.
    unsigned shift = unsigned(cf[0x1E] | (cf[0x1F] << 8));
    if (shift < 7 || shift > 16)
        return {};
    uint64_t sectorSize = uint64_t(1) << shift;
    // Sector n starts at (n + 1) times the sector size, as the header takes the place before
    // sector 0; the first directory sector's number is at 0x30.
    uint64_t directory = (uint64_t(U32(cf, 0x30)) + 1) * sectorSize;
    if (directory + 0x60 > cf.size())
        return {};
    // The first directory entry is the root storage; its class id lies at bytes 0x50 to 0x5F of
    // the entry.
    TGuid g;
    std::copy(cf.begin() + ptrdiff_t(directory + 0x50), cf.begin() + ptrdiff_t(directory + 0x60),
              g.Bytes.begin());
    return g;
}

std::string ClassNameFromGUID(const TGuid&)
{
    // The id is ignored and an empty name returned in every case.
    return {};
}
