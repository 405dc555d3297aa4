/*
 * Plays enhanced metafiles onto a QPainter, reads their natural size, renders them into an image,
 * or re-records them as a WMF. ReadHeader checks the header record and signature, and
 * ForEachRecord walks the size-prefixed records until EMR_EOF or a malformed size. TEmfPlayer
 * keeps a GDI-like device context (TDcState) and an object table and turns each record into
 * painter calls. A logical point passes through the world transform, then the page mapping (map
 * mode, window, viewport), then frame-to-target, then the painter's own transform; Apply rebuilds
 * that chain whenever any part changes. Every read goes through TLe, so short records read zeros
 * instead of leaving the record.
 */
#include "richedit/Emf.h"

#include "richedit/WmfRecorder.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>
#include <vector>

namespace {

constexpr uint32_t EmfSignature = 0x464D4520; // " EMF"
// These caps limit counts taken from the file: the object table, saved states, points per figure
// and the side of a DIB.
constexpr size_t MaxObjects = 4096;
constexpr size_t MaxSavedStates = 256;
constexpr size_t MaxPoints = 1'000'000;
constexpr int MaxDibSide = 16384;

// Little-endian access that yields 0 beyond the end.
struct TLe {
    const uint8_t* P;
    size_t N;
    // Each byte is checked on its own, so a multi-byte read that straddles the end gets zeros only
    // for the missing bytes.
    uint8_t U8(size_t at) const { return at < N ? P[at] : 0; }
    uint16_t U16(size_t at) const { return uint16_t(U8(at) | (U8(at + 1) << 8)); }
    int16_t S16(size_t at) const { return int16_t(U16(at)); }
    uint32_t U32(size_t at) const { return uint32_t(U16(at)) | (uint32_t(U16(at + 2)) << 16); }
    int32_t S32(size_t at) const { return int32_t(U32(at)); }
    float F32(size_t at) const
    {
        uint32_t bits = U32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        // Non-finite values become 0 and large ones are clamped to ±1e6, which keeps the
        // transforms built from them finite.
        return std::isfinite(f) ? std::clamp(f, -1e6f, 1e6f) : 0.0f;
    }
};

QColor ColorRef(uint32_t c)
{
    // The lowest byte is red, then green, then blue; the top byte is ignored.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

enum : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
};

struct THeader {
    QRect Bounds;      // device pixels
    QRect Frame;       // 0.01 mm
    QSize Device;      // reference device, pixels
    QSize Millimeters; // reference device, mm
    size_t Handles = 0;
};

std::optional<THeader> ReadHeader(TByteSpan data)
{
    TLe r{data.data(), data.size()};
    // At least 88 bytes are needed to cover the last field read, the reference size in millimetres
    // at offset 84.
    if (data.size() < 88 || r.U32(0) != EMR_HEADER || r.U32(40) != EmfSignature)
        return std::nullopt;
    THeader h;
    h.Bounds = QRect(QPoint(r.S32(8), r.S32(12)), QPoint(r.S32(16), r.S32(20)));
    h.Frame = QRect(QPoint(r.S32(24), r.S32(28)), QPoint(r.S32(32), r.S32(36)));
    h.Handles = r.U16(56);
    h.Device = QSize(r.S32(72), r.S32(76));
    h.Millimeters = QSize(r.S32(80), r.S32(84));
    // If either reference size is missing, a fixed screen is used, so the pixels-per-millimetre
    // divisions never divide by zero.
    if (h.Device.width() <= 0 || h.Device.height() <= 0 || h.Millimeters.width() <= 0 ||
        h.Millimeters.height() <= 0) {
        h.Device = QSize(1024, 768); // a common reference screen
        h.Millimeters = QSize(271, 203);
    }
    return h;
}

template <typename F> void ForEachRecord(TByteSpan data, F&& f)
{
    size_t pos = 0;
    // Each record needs 8 bytes for its type and size.
    while (pos + 8 <= data.size()) {
        TLe head{data.data() + pos, data.size() - pos};
        uint32_t type = head.U32(0), size = head.U32(4);
        // A size below 8, not a multiple of 4, or running past the data ends the whole walk; no
        // attempt is made to resynchronise.
        if (size < 8 || size % 4 != 0 || size > data.size() - pos)
            return;
        if (type == EMR_EOF)
            return;
        // The callback sees a TLe bounded to this record, so its offsets are record-relative and
        // reads past the record give 0.
        if (!f(type, TLe{data.data() + pos, size}))
            return;
        pos += size;
    }
}

struct TFontSpec {
    int Height = 0;
    int Width = 0;
    int Escapement = 0;
    int Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    QString Face;
};

using TGdiObject = std::variant<std::monostate, QPen, QBrush, TFontSpec>;

struct TDcState {
    QTransform World;
    int MapMode = 1; // MM_TEXT
    QPointF WinOrg{0, 0}, VpOrg{0, 0};
    QSizeF WinExt{1, 1}, VpExt{1, 1};
    // Width 0 is Qt's cosmetic pen: one device pixel whatever the transform.
    QPen Pen{QBrush(Qt::black), 0};
    QBrush Brush{Qt::white};
    TFontSpec Font;
    QColor TextColor{Qt::black};
    QColor BkColor{Qt::white};
    bool OpaqueBk = true;
    uint32_t TextAlign = 0;
    Qt::FillRule FillRule = Qt::OddEvenFill;
    QPointF Current{0, 0};
};

class TEmfPlayer {
public:
    TEmfPlayer(QPainter& painter, const QRectF& target) : P(painter), Target(target) {}

    void Play(TByteSpan data)
    {
        std::optional<THeader> header = ReadHeader(data);
        if (!header)
            return;
        H = *header;
        // The table holds between 1 and MaxObjects slots. Objects created at higher indices are
        // dropped by AddObject.
        Objects.resize(std::min(std::max<size_t>(H.Handles, 1), MaxObjects));
        // The frame, in reference-device pixels, fills the target.
        double pxPerMmX = double(H.Device.width()) / H.Millimeters.width();
        double pxPerMmY = double(H.Device.height()) / H.Millimeters.height();
        QRectF frame(H.Frame.left() * pxPerMmX / 100, H.Frame.top() * pxPerMmY / 100,
                     (H.Frame.right() - H.Frame.left()) * pxPerMmX / 100,
                     (H.Frame.bottom() - H.Frame.top()) * pxPerMmY / 100);
        // An empty frame falls back to the bounds, and empty bounds fall back to a 96-pixel
        // square.
        if (frame.width() <= 0 || frame.height() <= 0)
            frame = QRectF(H.Bounds).normalized();
        if (frame.width() <= 0 || frame.height() <= 0)
            frame = QRectF(0, 0, 96, 96);
        PxPerMm = QSizeF(pxPerMmX, pxPerMmY);
        double sx = Target.width() / frame.width(), sy = Target.height() / frame.height();
        // Maps the frame onto the target. For a frame at x 0 that is 200 wide and a target 400
        // wide at x 10, sx is 2 and the shift is 10.
        DeviceToTarget = QTransform(sx, 0, 0, sy, Target.left() - frame.left() * sx,
                                    Target.top() - frame.top() * sy);
        // The base transform and clip are remembered, so text drawing and ResetClip can return to
        // them and the final restore leaves the painter as it was found.
        P.save();
        Base = P.worldTransform();
        P.setClipRect(Target, Qt::IntersectClip);
        BaseClip = P.clipPath();
        HasBaseClip = P.hasClipping();
        Apply();
        ForEachRecord(data, [this](uint32_t type, const TLe& r) {
            Record(type, r);
            return true;
        });
        // First undoes the painter saves of SAVEDC records that were never restored, then the save
        // made above.
        while (Depth-- > 0)
            P.restore();
        P.restore();
    }

private:
    QPainter& P;
    QRectF Target;
    THeader H;
    QSizeF PxPerMm{1, 1};
    QTransform DeviceToTarget, Base;
    QPainterPath BaseClip;
    bool HasBaseClip = false;
    TDcState S;
    std::vector<TDcState> Saved;
    // Kept equal to Saved.size(): SAVEDC pushes a state and saves the painter together, and
    // RESTOREDC pops and restores together.
    int Depth = 0; // painter saves for the saved states
    std::vector<TGdiObject> Objects;
    bool InPath = false;
    QPainterPath Path;

    // logical units to reference-device pixels
    QTransform Page() const
    {
        // Metric modes turn their unit into millimetres and then into reference pixels, with y
        // negated because those modes count y upward. For example, MM_HIMETRIC is 0.01 mm, so sx =
        // px/mm ÷ 100, and MM_LOENGLISH is 0.01 inch, or 0.254 mm.
        double sx = 1, sy = 1;
        switch (S.MapMode) {
        case 2: // MM_LOMETRIC
            sx = PxPerMm.width() / 10, sy = -PxPerMm.height() / 10;
            break;
        case 3: // MM_HIMETRIC
            sx = PxPerMm.width() / 100, sy = -PxPerMm.height() / 100;
            break;
        case 4: // MM_LOENGLISH
            sx = PxPerMm.width() * 0.254, sy = -PxPerMm.height() * 0.254;
            break;
        case 5: // MM_HIENGLISH
            sx = PxPerMm.width() * 0.0254, sy = -PxPerMm.height() * 0.0254;
            break;
        case 6: // MM_TWIPS
            sx = PxPerMm.width() * 25.4 / 1440, sy = -PxPerMm.height() * 25.4 / 1440;
            break;
        case 7: // MM_ISOTROPIC
        case 8: // MM_ANISOTROPIC
            // Isotropic is handled exactly like anisotropic, with no aspect correction. A zero
            // window extent gives scale 1.
            sx = S.WinExt.width() != 0 ? S.VpExt.width() / S.WinExt.width() : 1;
            sy = S.WinExt.height() != 0 ? S.VpExt.height() / S.WinExt.height() : 1;
            break;
        default:
            break;
        }
        // The shift makes the window origin land on the viewport origin.
        return QTransform(sx, 0, 0, sy, S.VpOrg.x() - S.WinOrg.x() * sx,
                          S.VpOrg.y() - S.WinOrg.y() * sy);
    }
    // Qt multiplies row vectors, so World acts first and Base last.
    QTransform Full() const { return S.World * Page() * DeviceToTarget * Base; }
    void Apply() { P.setWorldTransform(Full()); }

    void AddObject(size_t index, TGdiObject object)
    {
        // An index outside the table is silently ignored.
        if (index < Objects.size())
            Objects[index] = std::move(object);
    }

    static QPointF Pt32(const TLe& r, size_t at) { return QPointF(r.S32(at), r.S32(at + 4)); }
    static QPointF Pt16(const TLe& r, size_t at) { return QPointF(r.S16(at), r.S16(at + 2)); }
    static QRectF Rect(const TLe& r, size_t at)
    {
        return QRectF(Pt32(r, at), Pt32(r, at + 8)).normalized();
    }
    static QPolygonF Points(const TLe& r, size_t at, size_t count, bool small)
    {
        size_t step = small ? 4 : 8;
        // The count is limited by the bytes left and by MaxPoints. For example, 1000 claimed
        // 32-bit points with 80 bytes left give 10 points.
        count = std::min({count, (r.N > at ? r.N - at : 0) / step, MaxPoints});
        QPolygonF poly;
        poly.reserve(qsizetype(count));
        for (size_t i = 0; i < count; ++i)
            poly << (small ? Pt16(r, at + step * i) : Pt32(r, at + step * i));
        return poly;
    }

    void Shape()
    {
        P.setPen(S.Pen);
        P.setBrush(S.Brush);
    }
    void Draw(const QPainterPath& path, bool fill, bool stroke)
    {
        // Between BEGINPATH and a path-ending record, shapes are collected into Path instead of
        // drawn.
        if (InPath) {
            Path.addPath(path);
            return;
        }
        P.setPen(stroke ? S.Pen : QPen(Qt::NoPen));
        P.setBrush(fill ? S.Brush : QBrush(Qt::NoBrush));
        P.drawPath(path);
    }

    QPainterPath Beziers(QPointF start, const QPolygonF& points)
    {
        QPainterPath path(start);
        // Points are taken in groups of three; one or two points left over are ignored.
        for (qsizetype i = 0; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
        return path;
    }

    void Poly(uint32_t type, const TLe& r, bool small)
    {
        // The point count is at offset 24 and the points start at 28.
        QPolygonF points = Points(r, 28, r.U32(24), small);
        if (points.isEmpty())
            return;
        switch (type) {
        case EMR_POLYGON:
        case EMR_POLYGON16: {
            QPainterPath path;
            path.setFillRule(S.FillRule);
            path.addPolygon(points);
            path.closeSubpath();
            Draw(path, true, true);
            break;
        }
        case EMR_POLYLINE:
        case EMR_POLYLINE16: {
            QPainterPath path;
            path.addPolygon(points);
            Draw(path, false, true);
            break;
        }
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16:
            // The first point is the start and the rest form control triples.
            Draw(Beziers(points[0], points.mid(1)), false, true);
            break;
        case EMR_POLYBEZIERTO:
        case EMR_POLYBEZIERTO16:
            // The *TO variants continue from the current position and start a subpath there if
            // Path is still empty.
            if (InPath) {
                if (Path.elementCount() == 0)
                    Path.moveTo(S.Current);
                for (qsizetype i = 0; i + 2 < points.size(); i += 3)
                    Path.cubicTo(points[i], points[i + 1], points[i + 2]);
            } else {
                Draw(Beziers(S.Current, points), false, true);
            }
            // The current position moves to the last point given.
            S.Current = points.back();
            break;
        case EMR_POLYLINETO:
        case EMR_POLYLINETO16:
            if (InPath) {
                if (Path.elementCount() == 0)
                    Path.moveTo(S.Current);
                for (const QPointF& p : points)
                    Path.lineTo(p);
            } else {
                QPainterPath path(S.Current);
                for (const QPointF& p : points)
                    path.lineTo(p);
                Draw(path, false, true);
            }
            S.Current = points.back();
            break;
        default:
            break;
        }
    }

    void PolyPoly(uint32_t type, const TLe& r, bool small)
    {
        // The figure count is at 24, then one count per figure from 32, then all points after that
        // count array.
        size_t polys = std::min<size_t>(r.U32(24), (r.N > 32 ? r.N - 32 : 0) / 4);
        size_t at = 32 + 4 * polys;
        size_t step = small ? 4 : 8;
        QPainterPath path;
        path.setFillRule(S.FillRule);
        bool polygon = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
        for (size_t i = 0; i < polys && at < r.N; ++i) {
            size_t n = r.U32(32 + 4 * i);
            QPolygonF points = Points(r, at, n, small);
            path.addPolygon(points);
            if (polygon)
                path.closeSubpath();
            // Stops once a figure claims more points than remain; Points has already trimmed that
            // last figure.
            if (n > (r.N - at) / step)
                break;
            at += n * step;
        }
        Draw(path, polygon, true);
    }

    static double Angle(const QRectF& box, QPointF p)
    {
        QPointF c = box.center();
        double w = box.width() / 2, h = box.height() / 2;
        if (w == 0 || h == 0)
            return 0;
        // The point is normalised onto a unit circle. y is negated because device y grows downward
        // while Qt's arc angles run counterclockwise: a point right of centre gives 0°, a point
        // above it 90°.
        return std::atan2(-(p.y() - c.y()) / h, (p.x() - c.x()) / w) * 180.0 / M_PI;
    }

    void ArcLike(uint32_t type, const TLe& r)
    {
        QRectF box = Rect(r, 8);
        double a0 = Angle(box, Pt32(r, 24)), a1 = Angle(box, Pt32(r, 32));
        double span = a1 - a0;
        // The arc runs counterclockwise from start to end; equal start and end points give a full
        // 360°.
        if (span <= 0)
            span += 360;
        QPainterPath path;
        // A pie runs from the centre out to the arc and back. A chord joins the arc's ends. Arcs
        // are stroked only, the other shapes are also filled.
        if (type == EMR_PIE) {
            path.moveTo(box.center());
            path.arcTo(box, a0, span);
            path.closeSubpath();
        } else {
            path.arcMoveTo(box, a0);
            path.arcTo(box, a0, span);
            if (type == EMR_CHORD)
                path.closeSubpath();
        }
        Draw(path, type != EMR_ARC && type != EMR_ARCTO, true);
    }

    QPen MakePen(uint32_t style, double width, QColor color, bool geometric)
    {
        QPen pen(color);
        // Non-geometric pens of width 1 or less become cosmetic (one device pixel). Wider ones
        // keep their logical width and scale with the transform, so width 3 stays 3 logical units.
        pen.setWidthF(geometric || width > 1 ? width : 0);
        pen.setStyle(GdiPenStyle(style));
        // End-cap bits are 0x0F00 and join bits are 0xF000; anything else falls back to round.
        switch (style & 0x0F00) {
        case 0x0100:
            pen.setCapStyle(Qt::SquareCap);
            break;
        case 0x0200:
            pen.setCapStyle(Qt::FlatCap);
            break;
        default:
            pen.setCapStyle(Qt::RoundCap);
            break;
        }
        switch (style & 0xF000) {
        case 0x1000:
            pen.setJoinStyle(Qt::BevelJoin);
            break;
        case 0x2000:
            pen.setJoinStyle(Qt::MiterJoin);
            break;
        default:
            pen.setJoinStyle(Qt::RoundJoin);
            break;
        }
        return pen;
    }

    void SelectStock(uint32_t index)
    {
        // The stock flag bit is masked off. Indices 0–4 are brushes from white to black, 5 is no
        // brush, and 6–8 are pens. Any other index resets the font to its defaults.
        switch (index & 0x7FFFFFFF) {
        case 0:
            S.Brush = QBrush(Qt::white);
            break;
        case 1:
            S.Brush = QBrush(QColor(192, 192, 192));
            break;
        case 2:
            S.Brush = QBrush(QColor(128, 128, 128));
            break;
        case 3:
            S.Brush = QBrush(QColor(64, 64, 64));
            break;
        case 4:
            S.Brush = QBrush(Qt::black);
            break;
        case 5:
            S.Brush = QBrush(Qt::NoBrush);
            break;
        case 6:
            S.Pen = QPen(QBrush(Qt::white), 0);
            break;
        case 7:
            S.Pen = QPen(QBrush(Qt::black), 0);
            break;
        case 8:
            S.Pen = QPen(Qt::NoPen);
            break;
        default:
            S.Font = TFontSpec{};
            break;
        }
    }

    // BITMAPINFO and bits given apart, as one DIB.
    static QImage Dib(const TLe& r, size_t offBmi, size_t cbBmi, size_t offBits, size_t cbBits,
                      bool* bottomUp)
    {
        // The info block must be at least 12 bytes, and both the info and the bits must lie inside
        // the record.
        if (cbBmi < 12 || offBmi > r.N || cbBmi > r.N - offBmi || offBits > r.N ||
            cbBits > r.N - offBits)
            return {};
        TBytes dib(r.P + offBmi, r.P + offBmi + cbBmi);
        TLe info{dib.data(), dib.size()};
        // A 12-byte header has 16-bit width and height at 4 and 6; larger headers have 32-bit ones
        // at 4 and 8.
        int32_t width = info.U32(0) == 12 ? info.S16(4) : info.S32(4);
        int32_t height = info.U32(0) == 12 ? info.S16(6) : info.S32(8);
        if (width <= 0 || width > MaxDibSide || std::abs(height) > MaxDibSide)
            return {};
        *bottomUp = height > 0;
        // Bits are appended after the info, giving one packed DIB for ImageFromDib.
        dib.insert(dib.end(), r.P + offBits, r.P + offBits + cbBits);
        return ImageFromDib(dib);
    }

    void Bitmap(const QImage& image, QRectF dest, QRectF src, bool bottomUp)
    {
        if (image.isNull() || dest.width() == 0 || dest.height() == 0)
            return;
        src = src.normalized();
        // In a bottom-up DIB the source y counts from the bottom. With an image 100 high, a source
        // at top 10 and 20 high becomes top 70.
        if (bottomUp)
            src.moveTop(image.height() - src.top() - src.height());
        // An empty source rectangle means the whole image.
        if (src.isEmpty())
            src = image.rect();
        QImage picture = image;
        bool flipX = dest.width() < 0, flipY = dest.height() < 0;
        // Negative destination extents mean mirroring. The source is cut out and mirrored, and
        // then drawn into the normalised rectangle.
        if (flipX || flipY) {
            picture = picture.copy(src.toAlignedRect()).mirrored(flipX, flipY);
            src = picture.rect();
            dest = dest.normalized();
        }
        P.drawImage(dest, picture, src);
    }

    void Fill(const QRectF& rect, uint32_t rop)
    {
        // Without a source bitmap, two raster operations fill a fixed black or white; any other
        // uses the current brush, if there is one.
        if (rop == 0x00000042)
            P.fillRect(rect, Qt::black);
        else if (rop == 0x00FF0062)
            P.fillRect(rect, Qt::white);
        else if (S.Brush.style() != Qt::NoBrush)
            P.fillRect(rect, S.Brush);
    }

    void Text(const TLe& r, bool wide)
    {
        QPointF at = Pt32(r, 36);
        // Record offsets: reference point at 36, character count at 44, string offset at 48,
        // options at 52, the clip or opaque rectangle at 56, and the spacing array offset at 72.
        size_t count = r.U32(44), offString = r.U32(48), offDx = r.U32(72);
        uint32_t options = r.U32(52);
        size_t unit = wide ? 2 : 1;
        // The whole string must lie inside the record, or nothing is drawn.
        if (offString > r.N || count > (r.N - offString) / unit)
            return;
        QString text;
        for (size_t i = 0; i < count; ++i)
            text += wide ? QChar(r.U16(offString + 2 * i))
                         : QChar(char16_t(Win1252Char(r.U8(offString + i))));
        QTransform toDevice = Full();
        if (options & 0x0002) { // ETO_OPAQUE
            QRectF box = Rect(r, 56);
            // The opaque box is filled even when the text is empty.
            P.fillRect(box, S.BkColor);
        }
        if (text.isEmpty())
            return;
        // With the update-current-position bit, text is drawn at the current position and that
        // position is advanced afterwards.
        if (S.TextAlign & 1)
            at = S.Current;
        // Each scale is the length of a transform column, so rotation does not change it. A scale
        // of 2 rotated by 90° still gives 2.
        double scaleY = std::hypot(toDevice.m21(), toDevice.m22());
        double scaleX = std::hypot(toDevice.m11(), toDevice.m12());
        // A height of 0 means 12 logical units; the sign of the height is ignored.
        double height = S.Font.Height == 0 ? 12 : std::abs(double(S.Font.Height));
        QFont font(S.Font.Face.isEmpty() ? QStringLiteral("Arial") : S.Font.Face);
        // The pixel size is clamped to 1..4096.
        font.setPixelSize(std::max(1, int(std::lround(std::clamp(height * scaleY, 1.0, 4096.0)))));
        // Only two weights are used: 600 or more is bold, anything else normal.
        font.setWeight(S.Font.Weight >= 600 ? QFont::Bold : QFont::Normal);
        font.setItalic(S.Font.Italic);
        font.setUnderline(S.Font.Underline);
        font.setStrikeOut(S.Font.StrikeOut);
        QFontMetricsF fm(font);
        double natural = fm.horizontalAdvance(text);
        double width = natural;
        // The spacing array gives the advance of each character: the text
        // is spread to its total width.
        if (offDx > 0 && offDx <= r.N && count <= (r.N - offDx) / 4) {
            double total = 0;
            for (size_t i = 0; i < count; ++i)
                total += r.S32(offDx + 4 * i);
            total *= scaleX;
            if (total > 0 && count > 1 && natural > 0) {
                font.setLetterSpacing(QFont::AbsoluteSpacing, (total - natural) / double(count));
                width = total;
            }
        }
        double dx = 0, dy = 0;
        // Horizontal alignment bits: 2 anchors the end of the text, 6 its centre, otherwise its
        // start.
        if ((S.TextAlign & 6) == 2)
            dx = -width;
        else if ((S.TextAlign & 6) == 6)
            dx = -width / 2;
        // Vertical alignment: 24 is the baseline, 8 lifts the text by the descent, otherwise the
        // point is the top and the text drops by the ascent.
        if ((S.TextAlign & 24) == 24)
            dy = 0;
        else if (S.TextAlign & 8)
            dy = -fm.descent();
        else
            dy = fm.ascent();
        // The anchor is mapped to device space and the painter is reset to Base, so the font's
        // pixel size, which already includes the scale, is not scaled a second time.
        QPointF device = toDevice.map(at);
        P.save();
        // The clip is set before the transform is reset, so it is taken in the metafile's logical
        // coordinates.
        if (options & 0x0004) // ETO_CLIPPED
            P.setClipRect(Rect(r, 56), Qt::IntersectClip);
        P.setWorldTransform(Base);
        P.translate(device);
        // Escapement is in tenths of a degree counterclockwise; the rotation is negated because Qt
        // rotates clockwise in y-down space.
        if (S.Font.Escapement != 0)
            P.rotate(-S.Font.Escapement / 10.0);
        P.setFont(font);
        P.setPen(S.TextColor);
        // A background box is drawn behind the text in opaque mode, unless the opaque rectangle
        // was already filled.
        if (S.OpaqueBk && !(options & 0x0002))
            P.fillRect(QRectF(dx, dy - fm.ascent(), width, fm.height()), S.BkColor);
        P.drawText(QPointF(dx, dy), text);
        P.restore();
        // The advance is applied in device space and mapped back, so the current position stays in
        // logical units.
        if (S.TextAlign & 1)
            S.Current = toDevice.inverted().map(device + QPointF(width, 0));
    }

    static char32_t Win1252Char(uint8_t b)
    {
        static const char16_t high[32] = {
            0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
        // Bytes 0x80–0x9F are looked up in the table; every other byte maps to the same code
        // point.
        return b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b;
    }

    // Returns to the clip in place when play began, or to none, and then reapplies the full
    // metafile transform.
    void ResetClip()
    {
        P.setWorldTransform(QTransform());
        if (HasBaseClip)
            P.setClipPath(BaseClip);
        else
            P.setClipping(false);
        Apply();
    }

    void Record(uint32_t type, const TLe& r)
    {
        switch (type) {
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
            Poly(type, r, false);
            break;
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
            // A 16-bit type minus the constant gap gives its 32-bit twin: POLYLINE16 (87) becomes
            // POLYLINE (4).
            Poly(type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER), r, true);
            break;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
            PolyPoly(type, r, false);
            break;
        case EMR_POLYPOLYLINE16:
            PolyPoly(EMR_POLYPOLYLINE, r, true);
            break;
        case EMR_POLYPOLYGON16:
            PolyPoly(EMR_POLYPOLYGON, r, true);
            break;
        case EMR_SETWINDOWEXTEX:
            S.WinExt = QSizeF(r.S32(8), r.S32(12));
            Apply();
            break;
        case EMR_SETWINDOWORGEX:
            S.WinOrg = Pt32(r, 8);
            Apply();
            break;
        case EMR_SETVIEWPORTEXTEX:
            S.VpExt = QSizeF(r.S32(8), r.S32(12));
            Apply();
            break;
        case EMR_SETVIEWPORTORGEX:
            S.VpOrg = Pt32(r, 8);
            Apply();
            break;
        case EMR_SETMAPMODE:
            S.MapMode = int(r.U32(8));
            Apply();
            break;
        case EMR_SETBKMODE:
            // Background mode 2 is opaque; any other value is transparent.
            S.OpaqueBk = r.U32(8) == 2;
            break;
        case EMR_SETPOLYFILLMODE:
            // Fill mode 2 selects winding; anything else is odd-even.
            S.FillRule = r.U32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case EMR_SETTEXTALIGN:
            S.TextAlign = r.U32(8);
            break;
        case EMR_SETTEXTCOLOR:
            S.TextColor = ColorRef(r.U32(8));
            break;
        case EMR_SETBKCOLOR:
            S.BkColor = ColorRef(r.U32(8));
            break;
        case EMR_MOVETOEX:
            S.Current = Pt32(r, 8);
            // Inside a path, a move starts a new subpath.
            if (InPath)
                Path.moveTo(S.Current);
            break;
        case EMR_LINETO: {
            QPointF to = Pt32(r, 8);
            if (InPath) {
                // The first segment of an empty path starts at the current position.
                if (Path.elementCount() == 0)
                    Path.moveTo(S.Current);
                Path.lineTo(to);
            } else {
                P.setPen(S.Pen);
                P.drawLine(S.Current, to);
            }
            S.Current = to;
            break;
        }
        case EMR_INTERSECTCLIPRECT:
            // The rectangle is in current logical coordinates and narrows the existing clip.
            P.setClipRect(Rect(r, 8), Qt::IntersectClip);
            break;
        case EMR_EXTSELECTCLIPRGN: {
            uint32_t size = r.U32(8), mode = r.U32(12);
            // Mode 5 or an empty region first returns to the base clip; an empty region stops
            // there.
            if (mode == 5 || size == 0) { // RGN_COPY without region: no clip
                ResetClip();
                if (size == 0)
                    break;
            }
            // region rectangles in device units
            TLe rgn{r.P + std::min<size_t>(16, r.N), r.N > 16 ? r.N - 16 : 0};
            size_t count = std::min<size_t>(rgn.U32(8), rgn.N > 32 ? (rgn.N - 32) / 16 : 0);
            QPainterPath region;
            for (size_t i = 0; i < count; ++i)
                region.addRect(Rect(rgn, 32 + 16 * i));
            // Region rectangles are device units, so only frame-to-target and the base transform
            // apply while the clip is set.
            P.setWorldTransform(DeviceToTarget * Base);
            P.setClipPath(region, mode == 5 ? Qt::IntersectClip : Qt::IntersectClip);
            Apply();
            break;
        }
        case EMR_SAVEDC:
            // Saves beyond MaxSavedStates are ignored, and neither the state nor the painter is
            // saved for them.
            if (Saved.size() < MaxSavedStates) {
                Saved.push_back(S);
                P.save();
                ++Depth;
            }
            break;
        case EMR_RESTOREDC: {
            int n = r.S32(8);
            // A negative n counts back from the newest save and a positive n is a 1-based index.
            // With 3 saves, -1 gives index 2 and 1 gives index 0. That state becomes current, and
            // it and every newer one are popped, each with one painter restore. An index out of
            // range is ignored.
            size_t target = n < 0 ? size_t(std::max<int64_t>(0, int64_t(Saved.size()) + n))
                                  : size_t(std::max(0, n - 1));
            if (target < Saved.size()) {
                S = Saved[target];
                while (Saved.size() > target) {
                    Saved.pop_back();
                    P.restore();
                    --Depth;
                }
                Apply();
            }
            break;
        }
        case EMR_SETWORLDTRANSFORM:
            // The six floats are read in QTransform's m11, m12, m21, m22, dx, dy order.
            S.World = QTransform(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
            Apply();
            break;
        case EMR_MODIFYWORLDTRANSFORM: {
            QTransform x(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
            // Mode 1 resets to identity. Mode 2 puts the new matrix before the current one, so it
            // acts first, and mode 3 after it. Mode 4 replaces the current matrix.
            switch (r.U32(32)) {
            case 1:
                S.World = QTransform();
                break;
            case 2:
                S.World = x * S.World;
                break;
            case 3:
                S.World = S.World * x;
                break;
            case 4:
                S.World = x;
                break;
            default:
                break;
            }
            Apply();
            break;
        }
        case EMR_SELECTOBJECT: {
            uint32_t index = r.U32(8);
            if (index & 0x80000000) {
                SelectStock(index);
            } else if (index < Objects.size()) {
                const TGdiObject& o = Objects[index];
                // An empty slot, deleted or never created, leaves the selection unchanged.
                if (auto pen = std::get_if<QPen>(&o))
                    S.Pen = *pen;
                else if (auto brush = std::get_if<QBrush>(&o))
                    S.Brush = *brush;
                else if (auto font = std::get_if<TFontSpec>(&o))
                    S.Font = *font;
            }
            break;
        }
        case EMR_CREATEPEN:
            // Style at 12, width at 16, colour at 24.
            AddObject(r.U32(8), MakePen(r.U32(12), r.S32(16), ColorRef(r.U32(24)), false));
            break;
        case EMR_EXTCREATEPEN: {
            uint32_t style = r.U32(28);
            AddObject(r.U32(8),
                      MakePen(style, r.U32(32), ColorRef(r.U32(40)), (style & 0x00010000) != 0));
            break;
        }
        case EMR_CREATEBRUSHINDIRECT:
            AddObject(r.U32(8), GdiBrush(r.U32(12), ColorRef(r.U32(16)), r.U32(20)));
            break;
        case EMR_CREATEDIBPATTERNBRUSHPT:
            // DIB pattern brushes are drawn as plain mid grey.
            AddObject(r.U32(8), QBrush(QColor(128, 128, 128)));
            break;
        case EMR_EXTCREATEFONTINDIRECTW: {
            TFontSpec font;
            font.Height = r.S32(12);
            font.Width = r.S32(16);
            font.Escapement = r.S32(20);
            font.Weight = r.S32(28);
            font.Italic = r.U8(32) != 0;
            font.Underline = r.U8(33) != 0;
            font.StrikeOut = r.U8(34) != 0;
            // The face name is up to 32 UTF-16 units from offset 40 and ends at the first NUL.
            for (size_t i = 0; i < 32; ++i) {
                char16_t c = r.U16(40 + 2 * i);
                if (c == 0)
                    break;
                font.Face += QChar(c);
            }
            AddObject(r.U32(8), font);
            break;
        }
        case EMR_DELETEOBJECT: {
            uint32_t index = r.U32(8);
            if (index < Objects.size())
                Objects[index] = std::monostate{};
            break;
        }
        case EMR_RECTANGLE: {
            QPainterPath path;
            path.addRect(Rect(r, 8));
            Draw(path, true, true);
            break;
        }
        case EMR_ROUNDRECT: {
            QPainterPath path;
            // The corner ellipse's width and height are halved to give the radii.
            path.addRoundedRect(Rect(r, 8), r.S32(24) / 2.0, r.S32(28) / 2.0);
            Draw(path, true, true);
            break;
        }
        case EMR_ELLIPSE: {
            QPainterPath path;
            path.addEllipse(Rect(r, 8));
            Draw(path, true, true);
            break;
        }
        case EMR_ARC:
        case EMR_ARCTO:
        case EMR_CHORD:
        case EMR_PIE:
            ArcLike(type, r);
            break;
        case EMR_BEGINPATH:
            InPath = true;
            Path = QPainterPath();
            break;
        case EMR_ENDPATH:
            // Path is kept for a later fill, stroke or clip record.
            InPath = false;
            break;
        case EMR_ABORTPATH:
            InPath = false;
            Path = QPainterPath();
            break;
        case EMR_CLOSEFIGURE:
            Path.closeSubpath();
            break;
        case EMR_FILLPATH:
        case EMR_STROKEANDFILLPATH:
        case EMR_STROKEPATH: {
            InPath = false;
            Path.setFillRule(S.FillRule);
            if (type == EMR_FILLPATH)
                Path.closeSubpath();
            Draw(Path, type != EMR_STROKEPATH, type != EMR_FILLPATH);
            Path = QPainterPath();
            break;
        }
        case EMR_SELECTCLIPPATH:
            InPath = false;
            Path.setFillRule(S.FillRule);
            // The clip is intersected with the path in current logical coordinates.
            P.setClipPath(Path, Qt::IntersectClip);
            Path = QPainterPath();
            break;
        case EMR_BITBLT:
        case EMR_STRETCHBLT: {
            QRectF dest(r.S32(24), r.S32(28), r.S32(32), r.S32(36));
            uint32_t rop = r.U32(40);
            // A record with no bitmap info is a pure fill.
            if (r.U32(88) == 0) {
                Fill(dest, rop);
                break;
            }
            bool bottomUp = false;
            QImage image = Dib(r, r.U32(84), r.U32(88), r.U32(92), r.U32(96), &bottomUp);
            // BITBLT copies a source the size of the destination; STRETCHBLT gives its own source
            // extents at 100 and 104.
            QRectF src(r.S32(44), r.S32(48), type == EMR_STRETCHBLT ? r.S32(100) : dest.width(),
                       type == EMR_STRETCHBLT ? r.S32(104) : dest.height());
            // This path always passes false for bottomUp, so the source rectangle is used as
            // stored.
            Bitmap(image, dest, src, false);
            break;
        }
        case EMR_STRETCHDIBITS: {
            bool bottomUp = false;
            QImage image = Dib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), &bottomUp);
            // The destination origin is at 24 and 28, with its extents at 72 and 76.
            QRectF dest(r.S32(24), r.S32(28), r.S32(72), r.S32(76));
            QRectF src(r.S32(32), r.S32(36), r.S32(40), r.S32(44));
            Bitmap(image, dest, src, bottomUp);
            break;
        }
        case EMR_EXTTEXTOUTW:
        case EMR_EXTTEXTOUTA:
            Text(r, type == EMR_EXTTEXTOUTW);
            break;
        default:
            break;
        }
    }
};

} // namespace

bool EmfIsMetafile(TByteSpan data)
{
    return ReadHeader(data).has_value();
}

QSize EmfNaturalSizeHimetric(TByteSpan data)
{
    std::optional<THeader> h = ReadHeader(data);
    if (!h)
        return QSize(2540, 2540);
    QRect frame = h->Frame.normalized();
    // The frame, already in 0.01 mm, is used when both sides are plausible.
    if (frame.width() > 1 && frame.height() > 1 && frame.width() < 1'000'000 &&
        frame.height() < 1'000'000)
        return QSize(frame.right() - frame.left(), frame.bottom() - frame.top());
    QRect bounds = h->Bounds.normalized();
    if (bounds.width() > 1 && bounds.height() > 1 && bounds.width() < 100'000 &&
        bounds.height() < 100'000)
        return QSize(int(std::lround(bounds.width() * 100.0 * h->Millimeters.width() /
                                     h->Device.width())),
                     int(std::lround(bounds.height() * 100.0 * h->Millimeters.height() /
                                     h->Device.height())))
            .expandedTo(QSize(1, 1));
    return QSize(2540, 2540);
}

void EmfPlay(QPainter& painter, TByteSpan data, const QRectF& target)
{
    TEmfPlayer(painter, target).Play(data);
}

QImage EmfRender(TByteSpan data, QSize size, const QColor& background)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The background is filled first and the metafile is drawn over it.
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    EmfPlay(painter, data, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

TBytes WmfFromEmf(TByteSpan data)
{
    if (!EmfIsMetafile(data))
        return {};
    QSize himetric = EmfNaturalSizeHimetric(data);
    // Hundredths of a millimetre become twips at 1440 per 2540, so 2540 becomes 1440.
    double w = himetric.width() * 1440.0 / 2540, h = himetric.height() * 1440.0 / 2540;
    // The unit grows so neither side exceeds about 16000 recorder units; a width of 32000 twips
    // gives unit 2 and width 16000.
    double unit = std::max({1.0, w / 16000, h / 16000});
    int width = std::max(1, int(std::lround(w / unit)));
    int height = std::max(1, int(std::lround(h / unit)));
    TWmfRecorder recorder(width, height);
    {
        QPainter painter(&recorder);
        EmfPlay(painter, data, QRectF(0, 0, width, height));
    }
    return recorder.Records();
}
