#pragma once
// Windows metafiles (WMF) as embedded pictures carry them: the optional
// 22-byte placeable header, a player that draws the records pictures use with
// QPainter, and a writer that wraps a raster picture as a metafile with one
// bitmap record. All entry points accept damaged data: a record that does
// not fit ends the playback, unknown records are skipped.

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QPainter;

struct TWmfPlaceableHeader {
    static constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
    static constexpr int Size = 22;

    uint32_t Key = 0;
    uint16_t Hmf = 0;
    int16_t Left = 0, Top = 0, Right = 0, Bottom = 0; // bounding box, logical units
    uint16_t Inch = 0;                                // logical units per inch
    uint32_t Reserved = 0;
    uint16_t Checksum = 0;

    bool IsPlaceable() const { return Key == PlaceableKey; }
    // XOR of the ten 16-bit words before the checksum.
    uint16_t ComputeChecksum() const;
    void WriteTo(uint8_t* out) const; // exactly Size bytes
    static TWmfPlaceableHeader Make(int16_t left, int16_t top, int16_t right, int16_t bottom,
                                    uint16_t inch);
};

using TBytes = std::vector<uint8_t>;
using TByteSpan = std::span<const uint8_t>;

// True when the data starts with the placeable-metafile key.
bool WmfHasPlaceableHeader(TByteSpan data);
// The placeable header, or nothing when the data does not start with one.
std::optional<TWmfPlaceableHeader> WmfReadPlaceableHeader(TByteSpan data);
// The metafile records without a placeable header (the data unchanged when
// it has none); the header, if any, goes to *header.
TBytes WmfStripPlaceableHeader(TByteSpan data, TWmfPlaceableHeader* header = nullptr);
TBytes WmfAddPlaceableHeader(TByteSpan records, const TWmfPlaceableHeader& header);
// True when the records (placeable header allowed) start with a plausible
// metafile header record.
bool WmfIsMetafile(TByteSpan data);

// Natural size of a metafile in HIMETRIC (0.01 mm): from the placeable header
// when it has a non-empty box and a unit, else from the window extent of the
// records read as pixels at 96 per inch, else from the first bitmap, else one
// inch square. Never empty.
QSize WmfNaturalSizeHimetric(TByteSpan data);
// Bounds of the logical coordinates: the placeable box, else the window set by
// the records, else the first bitmap's destination; empty when none is found.
QRectF WmfLogicalBounds(TByteSpan data);

// Draws the metafile (placeable header allowed) so that its logical window
// fills `target` (in the painter's current coordinates).
void WmfPlay(QPainter& painter, TByteSpan data, const QRectF& target);
// Renders into a new image of `size` pixels over `background`.
QImage WmfRender(TByteSpan data, QSize size, const QColor& background = Qt::white);

// A metafile holding the picture in one StretchDIBits record (24-bit DIB,
// transparency composed over white), window = picture pixels. With
// `placeable` a placeable header announces `naturalHimetric` (the picture's
// size from its resolution, 96 per inch when it has none, when left empty).
TBytes WmfFromImage(const QImage& image, bool placeable, QSize naturalHimetric = {});
// Same for a picture file (PNG, JPEG, GIF, BMP, and TIFF where Qt's image
// plug-in is installed); nothing when the data is no picture Qt can read.
std::optional<TBytes> WmfFromPictureFile(TByteSpan file, bool placeable);
// Natural size of a raster picture in HIMETRIC from its resolution.
QSize ImageNaturalSizeHimetric(const QImage& image);

// Device-independent bitmaps (BITMAPINFO followed by the bits, no file header).
// The line style of a GDI pen style (dash kind in the low four bits; a
// pen of style 5 draws nothing).
Qt::PenStyle GdiPenStyle(uint32_t style);
// A GDI logical brush: style 1 draws nothing, style 2 is hatched with
// `hatch`, every other style is solid.
QBrush GdiBrush(uint32_t style, const QColor& color, uint32_t hatch);

QImage ImageFromDib(TByteSpan dib);
TBytes DibFromImage(const QImage& image); // 24 bits, bottom-up
