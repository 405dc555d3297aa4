/*
 * Records QPainter drawing as Windows metafile records. TWmfRecorder is a paint device that
 * reports a 96-dpi, 24-bit surface of its clamped width and height and gives QPainter a
 * TWmfRecordEngine. The engine writes the mapping-mode and window records on its first begin, then
 * appends records for each drawing call to Body. Pens, brushes and fonts live in a slot table
 * whose indices the later select and delete records refer to. Pen, brush and transform arrive
 * through updateState, so every drawing call maps its own points into device coordinates.
 * Records() copies the body, adds the end record and prefixes the nine-word header, whose object
 * count and largest-record size come from that slot table and the record sizes seen.
 */
#include "richedit/WmfRecorder.h"

#include "support/Win1252.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Pixels per inch reported by the device, also used to turn point sizes into pixel heights: a
// 12-point font becomes 12 * 96 / 72 = 16 pixels.
constexpr int LogicalDpi = 96;
// Longest side a recorded bitmap keeps; larger pictures are scaled down to fit a 4096 square with
// their aspect ratio kept.
constexpr int MaxBitmapSide = 4096;

// Record function numbers written by the engine; META_EOF is the record that ends the list.
enum : uint16_t {
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETPOLYFILLMODE = 0x0106,
    META_DELETEOBJECT = 0x01F0,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETTEXTALIGN = 0x012E,
    META_SELECTOBJECT = 0x012D,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_POLYPOLYGON = 0x0538,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHDIB = 0x0F43,
    META_EOF = 0x0000,
};

// Appends the low 16 bits of v, low byte first; negative values keep their two's-complement bits,
// so -1 becomes FF FF.
void Put16(TBytes& out, int v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(unsigned(v) >> 8));
}
// Low half first, so the whole value lands little-endian as record sizes and colors need it.
void Put32(TBytes& out, uint32_t v)
{
    Put16(out, int(v & 0xFFFF));
    Put16(out, int(v >> 16));
}
// Red in the lowest byte, then green, then blue, top byte zero; alpha is dropped. For example
// (255, 128, 0) gives 0x000080FF.
uint32_t ColorRef(const QColor& c)
{
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}
// Rounds half away from zero and clamps into the signed 16-bit range of metafile coordinates:
// 40000.4 gives 32767, -2.5 gives -3.
int16_t Coord(double v)
{
    return int16_t(std::clamp<long>(std::lround(v), -32768, 32767));
}

} // namespace

// Paint engine holding the current pen, brush and transform, the record body and the object table
// between drawing calls.
class TWmfRecordEngine : public QPaintEngine {
public:
    // Announcing every feature makes QPainter hand paths, images and text to the overrides below
    // instead of breaking them down first.
    TWmfRecordEngine(int width, int height)
        : QPaintEngine(QPaintEngine::AllFeatures), Width(width), Height(height)
    {
    }

    // The setup records go out once; a later begin on the same engine adds nothing, so several
    // painting sessions share one setup. Parameters go last-first as metafile records store them,
    // hence the extent is written height, then width; with the window at 0,0 logical units equal
    // device pixels.
    bool begin(QPaintDevice*) override
    {
        if (Started)
            return true;
        Started = true;
        Record(META_SETMAPMODE, {8}); // MM_ANISOTROPIC
        Record(META_SETWINDOWORG, {0, 0});
        Record(META_SETWINDOWEXT, {Height, Width});
        Record(META_SETBKMODE, {1}); // transparent
        return true;
    }
    // Nothing is written here; the end record and header are added only by Records().
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only pen, brush and transform are kept; other state such as clipping or opacity has no
    // effect on the records.
    void updateState(const QPaintEngineState& s) override
    {
        QPaintEngine::DirtyFlags dirty = s.state();
        if (dirty & DirtyPen)
            Pen = s.pen();
        if (dirty & DirtyBrush)
            Brush = s.brush();
        if (dirty & DirtyTransform)
            Transform = s.transform();
    }

    // Fill first, then outline, so the stroke lies on top. The fill uses a null pen so its edge is
    // not drawn twice, and the stroke a null brush; a path with neither pen nor brush writes
    // nothing.
    void drawPath(const QPainterPath& path) override
    {
        QPainterPath device = Transform.map(path);
        if (Brush.style() != Qt::NoBrush) {
            std::vector<QPolygonF> polygons;
            // toFillPolygons turns curves into closed polygons, written together as one
            // poly-polygon record.
            for (const QPolygonF& p : device.toFillPolygons())
                polygons.push_back(p);
            SelectPen(false);
            SelectBrush(true);
            FillRule(device.fillRule());
            PolyPolygon(polygons);
        }
        if (Pen.style() != Qt::NoPen) {
            SelectPen(true);
            SelectBrush(false);
            for (const QPolygonF& p : device.toSubpathPolygons())
                Points(META_POLYLINE, p);
        }
    }

    // Polyline mode draws only with the pen; the other modes outline and fill in a single polygon
    // record with whichever of pen and brush is visible, the mode choosing winding or odd-even
    // filling.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i)
            polygon << Transform.map(points[i]);
        if (mode == PolylineMode) {
            if (Pen.style() == Qt::NoPen)
                return;
            SelectPen(true);
            Points(META_POLYLINE, polygon);
            return;
        }
        SelectPen(Pen.style() != Qt::NoPen);
        SelectBrush(Brush.style() != Qt::NoBrush);
        FillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        Points(META_POLYGON, polygon);
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags) override
    {
        // Only the source rectangle is kept, widened to whole pixels; an empty result writes
        // nothing.
        QImage picture = image.copy(sr.toAlignedRect());
        if (picture.isNull())
            return;
        if (picture.width() > MaxBitmapSide || picture.height() > MaxBitmapSide)
            picture = picture.scaled(MaxBitmapSide, MaxBitmapSide, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
        // mapRect gives the bounding box, so a rotated picture is recorded upright over the area
        // it covers.
        QRectF dest = Transform.mapRect(r);
        TBytes p;
        Put32(p, 0x00CC0020); // SRCCOPY
        Put16(p, 0);          // DIB_RGB_COLORS
        // Last-first as the record stores them: source height, width, y, x (the whole copied
        // picture), then destination height, width, top, left, then the DIB.
        Put16(p, picture.height());
        Put16(p, picture.width());
        Put16(p, 0);
        Put16(p, 0);
        Put16(p, Coord(dest.height()));
        Put16(p, Coord(dest.width()));
        Put16(p, Coord(dest.top()));
        Put16(p, Coord(dest.left()));
        TBytes dib = DibFromImage(picture);
        p.insert(p.end(), dib.begin(), dib.end());
        Record(META_STRETCHDIB, p);
    }

    // Each text item creates a font, selects it, draws and deletes it again, so fonts never pile
    // up in the object table. Text color is the pen color, and baseline alignment makes `at` the
    // baseline point.
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        QString text = item.text();
        if (text.isEmpty())
            return;
        QFont font = item.font();
        double pixels =
            font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * LogicalDpi / 72.0;
        // scale is the length of the mapped y unit vector, and angle the direction of the mapped x
        // axis in degrees.
        double scale = std::hypot(Transform.m21(), Transform.m22());
        double angle = std::atan2(Transform.m12(), Transform.m11()) * 180 / M_PI;
        TBytes f;
        // The negative height asks for character height, at least 1. Escapement and orientation
        // are in tenths of a degree and negated because Qt's y axis points down: a 90-degree turn
        // gives -900.
        Put16(f, -std::max(1, int(std::lround(pixels * scale))));
        Put16(f, 0);
        Put16(f, int(std::lround(-angle * 10)));
        Put16(f, int(std::lround(-angle * 10)));
        Put16(f, font.bold() ? 700 : 400);
        f.push_back(font.italic());
        f.push_back(font.underline());
        f.push_back(font.strikeOut());
        // The four zero bytes after the character set are the precision, quality and pitch fields
        // of the logical font.
        f.push_back(0); // ANSI_CHARSET
        f.insert(f.end(), {0, 0, 0, 0});
        // A family name with characters outside Windows-1252 falls back to Arial; at most 31 bytes
        // are kept and zero padding fills the 32-byte field, so a terminating zero always follows.
        std::string face = Utf8ToWin1252(font.family().toStdString()).value_or("Arial");
        face.resize(std::min<size_t>(face.size(), 31));
        f.insert(f.end(), face.begin(), face.end());
        f.resize(f.size() + 32 - face.size(), 0);
        int slot = Create(META_CREATEFONTINDIRECT, f);
        Record(META_SELECTOBJECT, {slot});
        QColor color = Pen.color();
        Record(META_SETTEXTCOLOR, {int(ColorRef(color) & 0xFFFF), int(ColorRef(color) >> 16)});
        Record(META_SETTEXTALIGN, {24}); // TA_BASELINE

        std::string bytes;
        TBytes dx;
        QFontMetricsF metrics(font);
        // Advances come from rounded cumulative positions, so rounding never drifts: three
        // advances of 5.4 reach 5.4, 10.8, 16.2, rounded 5, 11, 16, giving 5, 6, 5. Characters
        // outside Windows-1252 become '?'.
        double x = 0;
        for (QChar ch : text) {
            bytes += char(UnicodeToWin1252(ch.unicode()).value_or('?'));
            double next = x + metrics.horizontalAdvance(ch);
            Put16(dx, int(std::lround(next * scale)) - int(std::lround(x * scale)));
            x = next;
        }
        QPointF device = Transform.map(at);
        // Parameters: y, x, byte count, zero options, the string padded to an even length, then
        // one advance per byte.
        TBytes p;
        Put16(p, Coord(device.y()));
        Put16(p, Coord(device.x()));
        Put16(p, int(bytes.size()));
        Put16(p, 0);
        p.insert(p.end(), bytes.begin(), bytes.end());
        if (bytes.size() % 2)
            p.push_back(0);
        p.insert(p.end(), dx.begin(), dx.end());
        Record(META_EXTTEXTOUT, p);
        Delete(slot);
    }

    // Works on a copy, so drawing may go on after the records are taken. The header: memory
    // metafile, nine header words, version 0x0300, total size in words with its 18 bytes, object
    // count (at least 1), largest record in words (at least the 3-word end record), zero
    // parameters.
    TBytes Records() const
    {
        TBytes records = Body;
        Put32(records, 3);
        Put16(records, META_EOF);
        TBytes out;
        Put16(out, 1); // in memory
        Put16(out, 9); // header words
        Put16(out, 0x0300);
        Put32(out, uint32_t((18 + records.size()) / 2));
        Put16(out, int(std::max<size_t>(Slots.size(), 1)));
        Put32(out, uint32_t(std::max<size_t>(MaxRecord, 3)));
        Put16(out, 0);
        out.insert(out.end(), records.begin(), records.end());
        return out;
    }

private:
    int Width, Height;
    bool Started = false;
    QPen Pen;
    QBrush Brush;
    QTransform Transform;
    TBytes Body;
    size_t MaxRecord = 0;
    // The table never shrinks, so its size is the highest number of objects alive at once, which
    // the header reports.
    std::vector<bool> Slots; // object table; a new object takes the lowest free slot
    // -1 until the first pen or brush is selected; the params remember the selected object so an
    // identical request creates nothing.
    int PenSlot = -1, BrushSlot = -1;
    TBytes PenParams, BrushParams;
    // -1 so the first fill call always writes its mode.
    int CurrentFillRule = -1;

    void Record(uint16_t function, const TBytes& params)
    {
        // Size in 16-bit words: a 3-word prefix (32-bit size plus function) and the params rounded
        // up, so 5 parameter bytes give 6 words and one pad byte.
        size_t words = 3 + (params.size() + 1) / 2;
        MaxRecord = std::max(MaxRecord, words);
        Put32(Body, uint32_t(words));
        Put16(Body, function);
        Body.insert(Body.end(), params.begin(), params.end());
        if (params.size() % 2)
            Body.push_back(0);
    }
    void Record(uint16_t function, std::initializer_list<int> words)
    {
        TBytes params;
        for (int w : words)
            Put16(params, w);
        Record(function, params);
    }
    // The returned index is what later select and delete records refer to, so it follows the same
    // lowest-free rule a player applies when creating objects.
    int Create(uint16_t function, const TBytes& params)
    {
        auto free = std::find(Slots.begin(), Slots.end(), false);
        int slot = int(free - Slots.begin());
        if (free == Slots.end())
            Slots.push_back(true);
        else
            *free = true;
        Record(function, params);
        return slot;
    }
    void Delete(int slot)
    {
        Record(META_DELETEOBJECT, {slot});
        // Freeing the slot lets the next created object reuse it.
        Slots[size_t(slot)] = false;
    }
    // Selects an object made of `params`, replacing the one in `slot`.
    void Select(uint16_t function, const TBytes& params, int& slot, TBytes& current)
    {
        // The same pen or brush again writes nothing.
        if (slot >= 0 && params == current)
            return;
        // The new object is created and selected before the old one is deleted, so the selected
        // object is never deleted and the new one takes a different slot.
        int created = Create(function, params);
        Record(META_SELECTOBJECT, {created});
        if (slot >= 0)
            Delete(slot);
        slot = created;
        current = params;
    }

    void SelectPen(bool visible)
    {
        TBytes p;
        // Invisible pens are written with style 5, zero width and zero color so every invisible
        // pen compares equal and is reused.
        int style = 5; // PS_NULL
        if (visible) {
            switch (Pen.style()) {
            case Qt::DashLine:
                style = 1;
                break;
            case Qt::DotLine:
                style = 2;
                break;
            case Qt::DashDotLine:
                style = 3;
                break;
            case Qt::DashDotDotLine:
                style = 4;
                break;
            // Solid, custom-dash and any other style record as solid.
            default:
                style = 0;
                break;
            }
        }
        // Width scales by the square root of the determinant: width 2 under scale(3, 3) gives
        // sqrt(9) * 2 = 6. Cosmetic pens get width 0, which GDI draws one pixel wide.
        double scale = std::sqrt(std::abs(Transform.determinant()));
        int width = Pen.isCosmetic() ? 0 : int(std::lround(Pen.widthF() * scale));
        Put16(p, style);
        Put16(p, visible ? width : 0);
        // The pen width is a point; its y part is written as zero.
        Put16(p, 0);
        Put32(p, visible ? ColorRef(Pen.color()) : 0);
        Select(META_CREATEPENINDIRECT, p, PenSlot, PenParams);
    }
    void SelectBrush(bool visible)
    {
        TBytes p;
        // Only the brush color is recorded, so gradient or texture brushes come out solid in
        // Brush.color(); the hatch word stays zero.
        Put16(p, visible ? 0 : 1); // BS_SOLID or BS_NULL
        Put32(p, visible ? ColorRef(Brush.color()) : 0);
        Put16(p, 0);
        Select(META_CREATEBRUSHINDIRECT, p, BrushSlot, BrushParams);
    }
    void FillRule(Qt::FillRule rule)
    {
        // 2 selects winding, 1 alternate (odd-even) filling; the mode is written only when it
        // changes.
        int mode = rule == Qt::WindingFill ? 2 : 1;
        if (mode != CurrentFillRule)
            Record(META_SETPOLYFILLMODE, {mode});
        CurrentFillRule = mode;
    }
    void Points(uint16_t function, const QPolygonF& polygon)
    {
        // Fewer than two points draw nothing.
        if (polygon.size() < 2)
            return;
        // Each piece holds up to 8001 points and starts at the previous piece's last point, so the
        // pieces join: 16002 points give 0..8000, 8000..16000 and 16000..16001.
        for (qsizetype at = 0; at < polygon.size(); at += 8000) {
            // records stay well within their size; long lines go in pieces
            qsizetype n = std::min<qsizetype>(polygon.size() - at, 8001);
            // A single point left over, as with 8001 points, already ended the previous piece.
            if (n < 2)
                break;
            TBytes p;
            Put16(p, int(n));
            for (qsizetype i = at; i < at + n; ++i) {
                Put16(p, Coord(polygon[i].x()));
                Put16(p, Coord(polygon[i].y()));
            }
            Record(function, p);
            // A polygon record is written once, so only its first 8001 points are kept.
            if (function == META_POLYGON)
                break;
        }
    }
    void PolyPolygon(const std::vector<QPolygonF>& polygons)
    {
        TBytes p;
        size_t total = 0;
        std::vector<const QPolygonF*> kept;
        // Polygons under three points are dropped, as is any that would bring the total to 16000
        // points or more; smaller later ones may still fit.
        for (const QPolygonF& poly : polygons)
            if (poly.size() >= 3 && total + size_t(poly.size()) < 16000) {
                kept.push_back(&poly);
                total += size_t(poly.size());
            }
        if (kept.empty())
            return;
        // Record layout: polygon count, each polygon's point count, then all points in the same
        // order.
        Put16(p, int(kept.size()));
        for (const QPolygonF* poly : kept)
            Put16(p, int(poly->size()));
        for (const QPolygonF* poly : kept)
            for (const QPointF& pt : *poly) {
                Put16(p, Coord(pt.x()));
                Put16(p, Coord(pt.y()));
            }
        Record(META_POLYPOLYGON, p);
    }
};

// Both sides are clamped to 1..32767 to fit the 16-bit window extent, and the engine receives the
// clamped values.
TWmfRecorder::TWmfRecorder(int width, int height)
    : Width(std::clamp(width, 1, 32767)), Height(std::clamp(height, 1, 32767)),
      Engine(std::make_unique<TWmfRecordEngine>(Width, Height))
{
}

TWmfRecorder::~TWmfRecorder() = default;

QPaintEngine* TWmfRecorder::paintEngine() const
{
    return Engine.get();
}

TBytes TWmfRecorder::Records() const
{
    return Engine->Records();
}

int TWmfRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return Width;
    case PdmHeight:
        return Height;
    case PdmWidthMM:
        // 25.4 mm per inch with integer truncation: 960 pixels give 960 * 254 / 960 = 254 mm.
        return Width * 254 / (10 * LogicalDpi);
    case PdmHeightMM:
        return Height * 254 / (10 * LogicalDpi);
    case PdmNumColors:
        return 0xFFFFFF;
    case PdmDepth:
        return 24;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return LogicalDpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}
