#pragma once
// Embedded pictures and objects in a QTextDocument. Each one is an object
// replacement character whose QTextImageFormat carries the picture bytes and,
// for OLE objects, the class and the OLE 1 data (kept unchanged as opaque
// bytes; there is no OLE server here to run them). Its displayed image is a
// document resource rendered from the picture.

#include "richedit/RichTextProperties.h"
#include "richedit/Wmf.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QTextFormat>

#include <array>
#include <cstdint>
#include <string>

class QTextDocument;

// A class identifier in the 16-byte GUID layout (first three fields little-endian).
struct TGuid {
    std::array<uint8_t, 16> Bytes{};

    bool IsNull() const;
    bool operator==(const TGuid&) const = default;
    // "{00000315-0000-0000-C000-000000000046}"
    std::string ToString() const;
    static TGuid FromString(std::string_view text);  // null when malformed
    static TGuid FromBytes(const QByteArray& bytes); // null unless 16 bytes
    QByteArray ToBytes() const;
};

extern const TGuid CLSID_StaticMetafile; // {00000315-0000-0000-C000-000000000046}
extern const TGuid CLSID_StaticDib;      // {00000316-0000-0000-C000-000000000046}

// What the control's OLE interface tells about one embedded object.
struct TRichEditObject {
    int Position = 0;      // character position in the control
    TGuid ClassId;         // static metafile or DIB for plain pictures
    std::string ClassName; // ProgID, 8-bit; empty for plain pictures
    TBytes OleData;        // OLE 1 stream form; empty for plain pictures
    QSize Extent;          // displayed size, HIMETRIC
    QSize NaturalSize;     // natural size, HIMETRIC (never empty)
    TBytes Metafile;       // the picture as metafile records, no placeable header
    uint32_t Flags = 0;    // REO_INPLACEACTIVE (0x02000000) is never set here

    bool IsStaticPicture() const
    {
        return ClassId == CLSID_StaticMetafile || ClassId == CLSID_StaticDib;
    }
};

// The sizes a \pict group gives, as they stand (0 where it gave none).
struct TPictureSizes {
    int PicW = 0, PicH = 0;
    int ScaleX = 100, ScaleY = 100;
    int GoalW = 0, GoalH = 0;
};

// The format of an embedded picture of `kind` (`data` without placeable
// header for metafiles). Display sizes follow from the sizes, the picture's
// own size filling in what they leave out. With `document` the rendered
// image is added as the format's resource.
QTextImageFormat MakePictureFormat(RichText::TPictureKind kind, const QByteArray& data,
                                   const TPictureSizes& sizes, QTextDocument* document);
// An inserted picture: `image` wrapped as a metafile with one bitmap record,
// shown at its natural size (from the image's resolution).
TRichEditObject StaticPictureObject(const QImage& image);
// The format of an object or picture with the fields of `object`.
QTextImageFormat MakeObjectFormat(const TRichEditObject& object, QTextDocument* document);

// True for the format of an embedded picture or object (any image character).
bool IsEmbeddedObject(const QTextFormat& format);
// The object behind an image character (Position left 0). Images that came
// from elsewhere (no picture bytes) are wrapped as metafiles from their
// resource in `document`.
TRichEditObject ObjectFromFormat(const QTextFormat& format, const QTextDocument* document);
// The picture of an embedded object as an image of `size` pixels.
QImage RenderObjectPicture(const QTextFormat& format, QSize size,
                           const QTextDocument* document = nullptr);
// Adds the rendered image of every embedded picture whose resource is missing
// (after a format was copied into another document).
void EnsurePictureResources(QTextDocument& document);

// The class identifier inside OLE 1 data whose native data is a compound
// file (the root storage's class); null when there is none.
TGuid ClassIdFromOle1Data(TByteSpan ole1);
// The class name at the head of OLE 1 data; empty when malformed.
std::string ClassNameFromOle1Data(TByteSpan ole1);
// The ProgID that the system class registry gives for a class id. This
// platform has no such registry: always empty, so callers fall back to the
// stored class name.
std::string ClassNameFromGUID(const TGuid& classId);
