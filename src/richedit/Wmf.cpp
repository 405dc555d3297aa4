/*
 * Reads, plays and writes Windows metafiles, and converts between DIBs and QImage. Every reader
 * goes through ParseHeader and ForEachRecord. They skip an optional placeable header and hand out
 * each record's parameters as a TLe view, which reads zero past its end, so short or damaged
 * records cannot read outside the data. TWmfPlayer replays records onto a QPainter, keeping a
 * device-context state with a save stack and an object table and mapping the logical window onto
 * the target rectangle. WmfFromImage goes the other way: one image becomes a DIB inside a
 * STRETCHDIB record, with an optional placeable header carrying the natural size.
 */
#include "richedit/Wmf.h"

#include "richedit/CodePages.h"
#include "support/Win1252.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>

namespace {

// Caps on values taken from the data (DIB size, object table length, save depth), so numbers in a
// file cannot make the player allocate without limit.
constexpr int MaxDibPixels = 16 * 1024 * 1024;
constexpr int MaxDibSide = 16384;
constexpr size_t MaxObjects = 4096;
constexpr int MaxSavedStates = 256;

// Little-endian access that yields 0 beyond the end.
struct TLe {
    const uint8_t* P;
    size_t N;
    uint8_t U8(size_t at) const { return at < N ? P[at] : 0; }
    // Wider values are built from single-byte reads, so one that straddles the end gets zeros only
    // for its missing bytes. With N = 3, U16(2) is P[2].
    uint16_t U16(size_t at) const { return uint16_t(U8(at) | (U8(at + 1) << 8)); }
    int16_t S16(size_t at) const { return int16_t(U16(at)); }
    uint32_t U32(size_t at) const { return uint32_t(U16(at)) | (uint32_t(U16(at + 2)) << 16); }
    int32_t S32(size_t at) const { return int32_t(U32(at)); }
};

void Put16(TBytes& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(TBytes& out, uint32_t v)
{
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}

// Red in the low byte, then green, then blue; the top byte is ignored, so 0x0000FF gives pure red.
QColor ColorRef(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Metafile record functions used here.
enum : uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_DELETEOBJECT = 0x01F0,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPALETTE = 0x00F7,
    META_SETTEXTALIGN = 0x012E,
    META_SELECTOBJECT = 0x012D,
    META_RESTOREDC = 0x0127,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCPAINT = 0x00EE0086;
constexpr uint32_t SRCINVERT = 0x00660046;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;
constexpr uint32_t PATCOPY = 0x00F00021;

// Offset of the first record and the header's object count; false when the
// data holds no metafile header.
bool ParseHeader(TByteSpan data, size_t& first, size_t& objects)
{
    // The metafile header needs 18 bytes after the optional placeable header. Its first word is
    // the type (1 or 2) and its second the header size in words, at least 9. Records start that
    // many words later (9 words → 18 bytes), and byte 10 holds the object count.
    size_t base = WmfHasPlaceableHeader(data) ? size_t(TWmfPlaceableHeader::Size) : 0;
    if (data.size() < base + 18)
        return false;
    TLe r{data.data() + base, data.size() - base};
    uint16_t type = r.U16(0), headerWords = r.U16(2);
    if ((type != 1 && type != 2) || headerWords < 9 || size_t(headerWords) * 2 > r.N)
        return false;
    first = base + size_t(headerWords) * 2;
    objects = r.U16(10);
    return true;
}

// Calls f(function, params) for each record until EOF or damage.
template <typename F> void ForEachRecord(TByteSpan data, F&& f)
{
    size_t pos = 0, objects = 0;
    if (!ParseHeader(data, pos, objects))
        return;
    TLe r{data.data(), data.size()};
    // Each record starts with its size in words, including the 6 bytes of size and function. A
    // size under 3 or one running past the data ends the walk, as do EOF and a callback returning
    // false. The params view covers exactly the rest of the record, so reads beyond it give zero.
    while (pos + 6 <= data.size()) {
        uint32_t words = r.U32(pos);
        uint16_t function = r.U16(pos + 4);
        if (words < 3 || uint64_t(words) * 2 > data.size() - pos)
            return;
        if (function == META_EOF)
            return;
        TLe params{data.data() + pos + 6, size_t(words) * 2 - 6};
        if (!f(function, params))
            return;
        pos += size_t(words) * 2;
    }
}

struct TFontSpec {
    // Taken by magnitude in Text, with 0 meaning 12 units.
    int Height = 0;
    int Width = 0; // average character width, logical units; 0 = the font's own
    // Tenths of a degree, applied as a rotation of the text.
    int Escapement = 0;
    int Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    uint8_t CharSet = 0;
    QString Face;
};

// Takes a slot for palettes and regions so later objects keep the indices the records expect;
// selecting it changes nothing.
struct TRegionObject {};
using TGdiObject = std::variant<std::monostate, QPen, QBrush, TFontSpec, TRegionObject>;

// Everything SAVEDC and RESTOREDC copy as one value. The default pen has width 0 and so draws as a
// hairline.
struct TDcState {
    QPointF WinOrg{0, 0};
    QSizeF WinExt{1, 1};
    QPen Pen{QBrush(Qt::black), 0, Qt::SolidLine};
    QBrush Brush{Qt::white};
    TFontSpec Font;
    QColor TextColor{Qt::black};
    QColor BkColor{Qt::white};
    bool OpaqueBk = true;
    uint16_t TextAlign = 0;
    Qt::FillRule FillRule = Qt::OddEvenFill;
    QPointF Current{0, 0};
    bool HasClip = false;
    QRectF Clip;
};

// Plays one metafile into a fixed target rectangle. S, Saved and Objects start fresh, so each call
// of WmfPlay builds its own player.
class TWmfPlayer {
public:
    TWmfPlayer(QPainter& painter, const QRectF& target) : P(painter), Target(target) {}

    void Play(TByteSpan data)
    {
        size_t first = 0, objects = 0;
        if (!ParseHeader(data, first, objects))
            return;
        // The table is sized from the header's count, capped at MaxObjects; AddObject fills it.
        Objects.resize(std::min(objects, MaxObjects));
        // The window comes from the placeable header, else from the records' bounds, else it
        // equals the target so the scale is 1.
        if (auto header = WmfReadPlaceableHeader(data)) {
            S.WinOrg = QPointF(header->Left, header->Top);
            S.WinExt = QSizeF(header->Right - header->Left, header->Bottom - header->Top);
        } else {
            QRectF bounds = WmfLogicalBounds(data);
            if (!bounds.isEmpty()) {
                S.WinOrg = bounds.topLeft();
                S.WinExt = bounds.size();
            } else {
                S.WinExt = Target.size();
            }
        }
        // The painter is saved so every setting made by the records is undone by the final
        // restore. The target clip is set before BaseClip is captured, so later clip rebuilds
        // return to it.
        P.save();
        Base = P.worldTransform();
        // a pen of width 0 is one pixel of the screen, wherever it is drawn
        Hair = P.device() ? std::max(1.0, P.device()->logicalDpiX() / 96.0) : 1.0;
        P.setClipRect(Target, Qt::IntersectClip);
        BaseClip = P.clipRegion();
        ApplyWindow();
        ForEachRecord(data, [this](uint16_t function, const TLe& params) {
            Record(function, params);
            return true;
        });
        P.restore();
    }

private:
    QPainter& P;
    QRectF Target;
    QTransform Base;
    // A device at 192 logical dpi gives 2; one at 72 stays at 1.
    double Hair = 1; // device pixels of a width-0 pen
    QRegion BaseClip;
    TDcState S;
    std::vector<TDcState> Saved;
    std::vector<TGdiObject> Objects;

    // Maps the window onto the target: x' = Target.left + (x − WinOrg.x)·sx, with sx =
    // Target.width / WinExt.width. With origin (0,0), extent 1000×500 and a 200×100 target at
    // (10,10), point (500,250) lands at (110,60). A zero extent falls back to scale 1, and a
    // negative one flips that axis.
    QTransform Window() const
    {
        double sx = S.WinExt.width() != 0 ? Target.width() / S.WinExt.width() : 1;
        double sy = S.WinExt.height() != 0 ? Target.height() / S.WinExt.height() : 1;
        return QTransform(sx, 0, 0, sy, Target.left() - S.WinOrg.x() * sx,
                          Target.top() - S.WinOrg.y() * sy);
    }
    // The window is applied before the painter's own transform, so logical coordinates pass
    // through the window first.
    void ApplyWindow() { P.setWorldTransform(Window() * Base); }
    // Rebuilds the clip from scratch: BaseClip under the base transform, then the logical clip
    // rectangle intersected under the current window. Without this, a rectangle set under an
    // earlier window would stay in its old device place. Called after every window change, clip
    // change and RESTOREDC.
    void ApplyClip()
    {
        P.setWorldTransform(Base);
        P.setClipRegion(BaseClip);
        if (S.HasClip) {
            P.setWorldTransform(Window() * Base);
            P.setClipRect(S.Clip.normalized(), Qt::IntersectClip);
        }
        ApplyWindow();
    }

    // Fills the lowest empty slot first, so the indices used by SELECTOBJECT and DELETEOBJECT
    // refer to the slot each object went into. With no slot free the table grows up to MaxObjects,
    // and further objects are dropped.
    void AddObject(TGdiObject object)
    {
        for (auto& slot : Objects) {
            if (std::holds_alternative<std::monostate>(slot)) {
                slot = std::move(object);
                return;
            }
        }
        if (Objects.size() < MaxObjects)
            Objects.push_back(std::move(object));
    }

    QPointF Pt(const TLe& r, size_t at) const { return QPointF(r.S16(at), r.S16(at + 2)); }
    // A rectangle stored as bottom, right, top, left.
    QRectF Rect(const TLe& r, size_t at) const
    {
        double bottom = r.S16(at), right = r.S16(at + 2), top = r.S16(at + 4), left = r.S16(at + 6);
        return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    }
    QPolygonF Points(const TLe& r, size_t at, size_t count) const
    {
        QPolygonF poly;
        // The count is cut to the points that fit in the record at 4 bytes each: 10 bytes left
        // after `at` allow 2 points whatever count was stored.
        count = std::min(count, (r.N > at ? r.N - at : 0) / 4);
        poly.reserve(int(count));
        for (size_t i = 0; i < count; ++i)
            poly << Pt(r, at + 4 * i);
        return poly;
    }

    // A width-0 pen becomes a cosmetic pen Hair pixels wide, so it stays thin at any window scale.
    QPen DevicePen() const
    {
        QPen pen = S.Pen;
        if (pen.widthF() == 0) {
            pen.setWidthF(Hair);
            pen.setCosmetic(true);
        }
        return pen;
    }

    // Pen, brush and background for filled shapes. The background mode decides whether gaps in
    // hatches and styled lines are filled.
    void Shape()
    {
        P.setPen(DevicePen());
        P.setBrush(S.Brush);
        P.setBackground(S.BkColor);
        P.setBackgroundMode(S.OpaqueBk ? Qt::OpaqueMode : Qt::TransparentMode);
    }

    // Degrees counter-clockwise from the positive x axis after scaling the ellipse to a circle; y
    // is negated because logical y grows downward. Box (0,0) 100×50 with p = (50,0): centre
    // (50,25), atan2(1, 0) gives 90. A box with no width or height gives 0.
    static double Angle(const QRectF& box, QPointF p)
    {
        QPointF c = box.center();
        double w = box.width() / 2, h = box.height() / 2;
        if (w == 0 || h == 0)
            return 0;
        return std::atan2(-(p.y() - c.y()) / h, (p.x() - c.x()) / w) * 180.0 / M_PI;
    }

    // Parameters are stored in reverse: end point at byte 0, start at 4, box at 8. The arc runs
    // counter-clockwise from start to end, and a span of zero or less gets 360 added, so equal
    // points draw the whole ellipse. Qt wants sixteenths of a degree: 90° and 180° become 1440 and
    // 2880.
    void ArcLike(uint16_t function, const TLe& r)
    {
        QPointF end(r.S16(2), r.S16(0)), start(r.S16(6), r.S16(4));
        QRectF box = Rect(r, 8);
        double a0 = Angle(box, start), a1 = Angle(box, end);
        double span = a1 - a0;
        if (span <= 0)
            span += 360;
        int qa0 = int(std::lround(a0 * 16)), qspan = int(std::lround(span * 16));
        Shape();
        if (function == META_ARC)
            P.drawArc(box, qa0, qspan);
        else if (function == META_PIE)
            P.drawPie(box, qa0, qspan);
        else
            P.drawChord(box, qa0, qspan);
    }

    // The characters of the bytes in the font's character set, with the
    // spacing array's advance of each (one entry per byte).
    void Decode(const QByteArray& bytes, const std::vector<int>& dx, QString& text,
                std::vector<double>& advances) const
    {
        // With a double-byte code page, a lead byte and the byte after it form one character whose
        // advance is the sum of both spacing entries. A character outside the BMP becomes two
        // UTF-16 units, the second with advance 0, so advances stay parallel to the code units of
        // text.
        int codePage = CodePages::CodePageOfCharSet(S.Font.CharSet);
        bool doubleByte = CodePages::IsDoubleByte(codePage);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            auto b = uint8_t(bytes[i]);
            char32_t c = 0;
            double advance = size_t(i) < dx.size() ? dx[size_t(i)] : 0;
            if (doubleByte && CodePages::IsLeadByte(codePage, b) && i + 1 < bytes.size()) {
                ++i;
                c = CodePages::DecodePair(codePage, b, uint8_t(bytes[i]));
                advance += size_t(i) < dx.size() ? dx[size_t(i)] : 0;
            } else {
                c = CodePages::DecodeByte(codePage, b);
            }
            if (c > 0xFFFF) {
                text += QChar(QChar::highSurrogate(c));
                text += QChar(QChar::lowSurrogate(c));
                advances.push_back(advance);
                advances.push_back(0);
            } else {
                text += QChar(char16_t(c));
                advances.push_back(advance);
            }
        }
    }

    // Glyphs are drawn under the base transform at the device position of `at`, with the pixel
    // size taken from the font height times the window's y scale. A negative or uneven window
    // therefore never mirrors or stretches them: height −20 in a window scaled 0.5 gives a
    // 10-pixel font.
    void Text(QPointF at, const QByteArray& bytes, const QRectF* opaqueRect, const QRectF* clipRect,
              const std::vector<int>& dx = {})
    {
        QString text;
        std::vector<double> advances;
        Decode(bytes, dx, text, advances);
        QTransform toDevice = Window() * Base;
        // Filled under the window transform, so the rectangle is in logical coordinates.
        if (opaqueRect) {
            P.fillRect(*opaqueRect, S.BkColor);
        }
        if (text.isEmpty())
            return;
        // Bit 0 of the alignment makes the text start at the current point and moves the current
        // point past it afterwards.
        bool updateCp = S.TextAlign & 1;
        if (updateCp)
            at = S.Current;
        // Text keeps its upright orientation whatever the window's direction.
        double scaleY = std::hypot(toDevice.m21(), toDevice.m22());
        double scaleX = std::hypot(toDevice.m11(), toDevice.m12());
        double height = S.Font.Height == 0 ? 12 : std::abs(double(S.Font.Height));
        double pixel = std::clamp(height * scaleY, 1.0, 4096.0);
        QFont font(S.Font.Face.isEmpty() ? QStringLiteral("Arial") : S.Font.Face);
        font.setPixelSize(std::max(1, int(std::lround(pixel))));
        font.setWeight(S.Font.Weight >= 600 ? QFont::Bold : QFont::Normal);
        font.setItalic(S.Font.Italic);
        font.setUnderline(S.Font.Underline);
        font.setStrikeOut(S.Font.StrikeOut);
        // The stretch is the requested width in device pixels over the font's average, in percent:
        // width 5 at scale 2 against an average of 8 gives 125.
        if (S.Font.Width != 0) {
            // the width asked for, against the font's own average width
            double average = QFontMetricsF(font).averageCharWidth();
            if (average > 0)
                font.setStretch(std::clamp(
                    int(std::lround(std::abs(S.Font.Width) * scaleX * 100 / average)), 1, 4000));
        }
        QFontMetricsF fm(font);
        // Any non-zero advance switches to per-character placement. The width is then the sum of
        // the advances scaled to the device, else the width Qt measures.
        bool spaced = std::any_of(advances.begin(), advances.end(), [](double a) { return a; });
        double width = 0;
        if (spaced) {
            for (double a : advances)
                width += a * scaleX;
        } else {
            width = fm.horizontalAdvance(text);
        }
        // dy = ascent puts the top of the text at the reference point, which is the default.
        double dx0 = 0, dy = fm.ascent();
        switch (S.TextAlign & 6) {
        case 2:
            dx0 = -width;
            break; // TA_RIGHT
        case 6:
            dx0 = -width / 2;
            break; // TA_CENTER
        }
        // The baseline case is tested first because its bits include the bottom bit 8.
        if ((S.TextAlign & 24) == 24)
            dy = 0; // TA_BASELINE
        else if (S.TextAlign & 8)
            dy = -fm.descent(); // TA_BOTTOM
        QPointF device = toDevice.map(at);
        P.save();
        // Set before the transform switches to Base, so the clip rectangle is in logical
        // coordinates like the opaque one.
        if (clipRect)
            P.setClipRect(*clipRect, Qt::IntersectClip);
        P.setWorldTransform(Base);
        P.translate(device);
        if (S.Font.Escapement != 0)
            P.rotate(-S.Font.Escapement / 10.0);
        P.setFont(font);
        P.setPen(S.TextColor);
        if (S.OpaqueBk)
            P.fillRect(QRectF(dx0, dy - fm.ascent(), width, fm.height()), S.BkColor);
        if (spaced) {
            // each character at the place the spacing array gives it
            double x = dx0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                P.drawText(QPointF(x, dy), text.mid(i, n));
                // Each advance moves the pen for the next character; a surrogate pair is drawn
                // together and the loop skips its second unit.
                x += advances[size_t(i)] * scaleX;
                i += n - 1;
            }
        } else {
            P.drawText(QPointF(dx0, dy), text);
        }
        P.restore();
        if (updateCp)
            S.Current = toDevice.inverted().map(device + QPointF(width, 0));
    }

    // src counts DIB rows as stored. For a bottom-up DIB its top is flipped: top 0 and height 10
    // in a 100-row image becomes top 90. A src entirely outside the image draws nothing, and an
    // empty src means the whole image. A negative destination width or height mirrors the picture.
    // SRCAND, SRCPAINT and SRCINVERT map to raster composition modes; every other operation draws
    // as a copy.
    void Bitmap(uint32_t rop, QRectF dest, QRect src, const QImage& image, bool bottomUp)
    {
        if (image.isNull() || dest.width() == 0 || dest.height() == 0)
            return;
        QImage picture = image;
        if (src.width() < 0 || src.height() < 0)
            src = src.normalized();
        if (bottomUp)
            src.moveTop(image.height() - src.top() - src.height());
        QRect bounded = src.intersected(image.rect());
        if (bounded.isEmpty() && !src.isEmpty())
            return;
        if (src.isEmpty())
            bounded = image.rect();
        bool flipX = dest.width() < 0, flipY = dest.height() < 0;
        if (flipX || flipY) {
            picture = picture.copy(bounded).mirrored(flipX, flipY);
            bounded = picture.rect();
            dest = dest.normalized();
        }
        P.save();
        switch (rop) {
        case SRCAND:
            P.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case SRCPAINT:
            P.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            break;
        case SRCINVERT:
            P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        default:
            break;
        }
        P.drawImage(dest, picture, QRectF(bounded));
        P.restore();
    }

    // Only BLACKNESS, WHITENESS, and PATCOPY with a brush, fill anything. The rectangle is in
    // logical coordinates under the current transform.
    void PatBlt(uint32_t rop, const QRectF& rect)
    {
        if (rop == BLACKNESS)
            P.fillRect(rect, Qt::black);
        else if (rop == WHITENESS)
            P.fillRect(rect, Qt::white);
        else if (rop == PATCOPY && S.Brush.style() != Qt::NoBrush)
            P.fillRect(rect, S.Brush);
    }

    // A 12-byte core header has an unsigned height and is bottom-up. Other headers are bottom-up
    // when the signed height at byte 8 is positive.
    static bool IsDibBottomUp(const TLe& dib)
    {
        uint32_t size = dib.U32(0);
        return size == 12 ? true : dib.S32(8) > 0;
    }

    // Most parameters come in reverse order of the drawing call (y before x, bottom before top),
    // which is why points read as (S16(2), S16(0)).
    void Record(uint16_t function, const TLe& r)
    {
        switch (function) {
        case META_SAVEDC:
            // Saves beyond MaxSavedStates are dropped, so a later RESTOREDC then finds an older
            // state.
            if (Saved.size() < MaxSavedStates)
                Saved.push_back(S);
            break;
        case META_RESTOREDC: {
            // A negative n counts back from the newest save, and a positive n names the n-th save
            // counting from 1. That state is restored, and it and every later save are discarded.
            // With three saves: n = −1 → index 2, n = 1 or 0 → index 0.
            int n = r.S16(0);
            size_t target = n < 0 ? size_t(std::max<int64_t>(0, int64_t(Saved.size()) + n))
                                  : size_t(std::max(0, n - 1));
            if (target < Saved.size()) {
                S = Saved[target];
                Saved.resize(target);
                ApplyClip();
            }
            break;
        }
        case META_SETWINDOWORG:
            S.WinOrg = QPointF(r.S16(2), r.S16(0));
            ApplyClip();
            break;
        case META_SETWINDOWEXT:
            S.WinExt = QSizeF(r.S16(2), r.S16(0));
            ApplyClip();
            break;
        case META_OFFSETWINDOWORG:
            S.WinOrg += QPointF(r.S16(2), r.S16(0));
            ApplyClip();
            break;
        case META_SCALEWINDOWEXT: {
            // Stored y denominator first. Extent 1000×500 scaled by x 1/2 and y 3/1 becomes
            // 500×1500. A zero denominator leaves the extent unchanged.
            int yDen = r.S16(0), yNum = r.S16(2), xDen = r.S16(4), xNum = r.S16(6);
            if (xDen != 0 && yDen != 0) {
                S.WinExt = QSizeF(S.WinExt.width() * xNum / xDen, S.WinExt.height() * yNum / yDen);
                ApplyClip();
            }
            break;
        }
        case META_SETBKMODE:
            // Only mode 2 is opaque; any other value is transparent.
            S.OpaqueBk = r.U16(0) == 2;
            break;
        case META_SETBKCOLOR:
            S.BkColor = ColorRef(r.U32(0));
            break;
        case META_SETTEXTCOLOR:
            S.TextColor = ColorRef(r.U32(0));
            break;
        case META_SETTEXTALIGN:
            S.TextAlign = r.U16(0);
            break;
        case META_SETPOLYFILLMODE:
            S.FillRule = r.U16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        // Width 0 and width 1 both become a hairline of Hair pixels. The colour sits at byte 6,
        // and bytes 4–5 are not read.
        case META_CREATEPENINDIRECT: {
            uint16_t style = r.U16(0);
            int width = r.S16(2);
            QPen pen(ColorRef(r.U32(6)));
            pen.setWidthF(width <= 1 ? 0 : width);
            pen.setStyle(GdiPenStyle(style));
            AddObject(pen);
            break;
        }
        case META_CREATEBRUSHINDIRECT: {
            AddObject(GdiBrush(r.U16(0), ColorRef(r.U32(2)), r.U16(6)));
            break;
        }
        case META_DIBCREATEPATTERNBRUSH: {
            // The pattern DIB starts 4 bytes into the parameters. An unreadable one gives a gray
            // brush, so the slot still holds a brush.
            QImage pattern =
                ImageFromDib(TByteSpan(r.P + std::min<size_t>(4, r.N), r.N > 4 ? r.N - 4 : 0));
            AddObject(pattern.isNull() ? QBrush(Qt::gray) : QBrush(pattern));
            break;
        }
        case META_CREATEFONTINDIRECT: {
            TFontSpec font;
            font.Height = r.S16(0);
            font.Width = r.S16(2);
            font.Escapement = r.S16(4);
            font.Weight = r.S16(8);
            font.Italic = r.U8(10) != 0;
            font.Underline = r.U8(11) != 0;
            font.StrikeOut = r.U8(12) != 0;
            font.CharSet = r.U8(13);
            std::string face;
            // The face name runs from byte 18 up to byte 50 or the first zero and is read as
            // Windows-1252.
            for (size_t i = 18; i < std::min<size_t>(r.N, 50) && r.U8(i) != 0; ++i)
                face += char(r.U8(i));
            font.Face = QString::fromStdString(Win1252ToUtf8(face));
            // A recognised symbol face under character set 0 gets set 2, so Decode uses that set's
            // code page.
            if (font.CharSet == 0 && CodePages::IsSymbolFace(font.Face))
                font.CharSet = 2;
            AddObject(font);
            break;
        }
        case META_CREATEPALETTE:
        case META_CREATEREGION:
            AddObject(TRegionObject{});
            break;
        // Only pens, brushes and fonts change the state. Selecting a placeholder, an empty slot or
        // an index beyond the table does nothing.
        case META_SELECTOBJECT: {
            uint16_t index = r.U16(0);
            if (index < Objects.size()) {
                const TGdiObject& o = Objects[index];
                if (auto pen = std::get_if<QPen>(&o))
                    S.Pen = *pen;
                else if (auto brush = std::get_if<QBrush>(&o))
                    S.Brush = *brush;
                else if (auto font = std::get_if<TFontSpec>(&o))
                    S.Font = *font;
            }
            break;
        }
        // Emptying the slot lets AddObject reuse it; the copy already selected into S stays in
        // effect.
        case META_DELETEOBJECT: {
            uint16_t index = r.U16(0);
            if (index < Objects.size())
                Objects[index] = std::monostate{};
            break;
        }
        case META_MOVETO:
            S.Current = QPointF(r.S16(2), r.S16(0));
            break;
        // Drawn with the pen only; the end point becomes the current point.
        case META_LINETO: {
            QPointF to(r.S16(2), r.S16(0));
            P.setPen(DevicePen());
            P.drawLine(S.Current, to);
            S.Current = to;
            break;
        }
        case META_POLYLINE: {
            // Point count at byte 0, points from byte 2.
            QPolygonF poly = Points(r, 2, r.U16(0));
            P.setPen(DevicePen());
            P.drawPolyline(poly);
            break;
        }
        case META_POLYGON: {
            QPolygonF poly = Points(r, 2, r.U16(0));
            Shape();
            P.drawPolygon(poly, S.FillRule);
            break;
        }
        case META_POLYPOLYGON: {
            // Layout: the polygon count, then one point count per polygon, then all the points.
            // Count 2 with counts 4 and 3 puts the first polygon at byte 6 and the second at 22.
            // All polygons go into one closed path so the fill rule applies across them, and the
            // walk stops once the points run past the record.
            size_t count = r.U16(0);
            size_t at = 2 + 2 * count;
            if (at > r.N)
                break;
            QPainterPath path;
            path.setFillRule(S.FillRule);
            for (size_t i = 0; i < count; ++i) {
                size_t n = r.U16(2 + 2 * i);
                QPolygonF poly = Points(r, at, n);
                path.addPolygon(poly);
                path.closeSubpath();
                at += 4 * n;
                if (at > r.N)
                    break;
            }
            Shape();
            P.drawPath(path);
            break;
        }
        case META_RECTANGLE:
            Shape();
            P.drawRect(Rect(r, 0));
            break;
        case META_ROUNDRECT:
            Shape();
            // The corner ellipse's width is at byte 2 and its height at 0; Qt takes radii, hence
            // the halving.
            P.drawRoundedRect(Rect(r, 4), r.S16(2) / 2.0, r.S16(0) / 2.0);
            break;
        case META_ELLIPSE:
            Shape();
            P.drawEllipse(Rect(r, 0));
            break;
        case META_ARC:
        case META_PIE:
        case META_CHORD:
            ArcLike(function, r);
            break;
        case META_INTERSECTCLIPRECT: {
            QRectF rect = Rect(r, 0);
            // Clip rectangles accumulate by intersection in logical coordinates.
            S.Clip = S.HasClip ? S.Clip.intersected(rect) : rect;
            S.HasClip = true;
            ApplyClip();
            break;
        }
        case META_TEXTOUT: {
            // Length, then the bytes padded to an even count, then y and x. Length 5 takes 6
            // bytes, which puts y at byte 8 and x at 10. A record too short for the position is
            // skipped.
            size_t length = r.U16(0);
            size_t padded = (length + 1) & ~size_t(1);
            if (2 + padded + 4 > r.N)
                break;
            QByteArray bytes(reinterpret_cast<const char*>(r.P + 2), qsizetype(length));
            Text(QPointF(r.S16(2 + padded + 2), r.S16(2 + padded)), bytes, nullptr, nullptr);
            break;
        }
        case META_EXTTEXTOUT: {
            QPointF at(r.S16(2), r.S16(0));
            size_t length = r.U16(4);
            uint16_t options = r.U16(6);
            size_t textAt = 8;
            QRectF rect;
            // Option bits 0x0002 and 0x0004 bring a rectangle at bytes 8–15 (left, top, right,
            // bottom), and the text follows it. A length running past the record is cut to what is
            // there.
            bool hasRect = (options & 0x0006) != 0 && r.N >= 16;
            if (hasRect) {
                rect = QRectF(QPointF(r.S16(8), r.S16(10)), QPointF(r.S16(12), r.S16(14)))
                           .normalized();
                textAt = 16;
            }
            if (textAt + length > r.N)
                length = r.N > textAt ? r.N - textAt : 0;
            QByteArray bytes(reinterpret_cast<const char*>(r.P + std::min(textAt, r.N)),
                             qsizetype(length));
            // the spacing array follows the text (padded to a word), one entry a byte
            std::vector<int> dx;
            // Length 3 with text at byte 8 puts the spacing at byte 12. The array is only taken
            // when all its entries fit.
            size_t dxAt = textAt + ((length + 1) & ~size_t(1));
            if (dxAt + 2 * length <= r.N) {
                for (size_t i = 0; i < length; ++i)
                    dx.push_back(r.S16(dxAt + 2 * i));
            }
            bool opaque = hasRect && (options & 0x0002), clipped = hasRect && (options & 0x0004);
            Text(at, bytes, opaque ? &rect : nullptr, clipped ? &rect : nullptr, dx);
            break;
        }
        case META_PATBLT:
            // Raster operation at byte 0, then height, width, y and x.
            PatBlt(r.U32(0), QRectF(r.S16(10), r.S16(8), r.S16(6), r.S16(4)));
            break;
        case META_STRETCHDIB: {
            // Fixed part of 22 bytes: raster operation, usage, source height, width, y and x, then
            // destination height, width, y and x. The DIB follows.
            if (r.N < 22)
                break;
            TLe dib{r.P + 22, r.N - 22};
            QImage image = ImageFromDib(TByteSpan(dib.P, dib.N));
            QRect src(r.S16(12), r.S16(10), r.S16(8), r.S16(6));
            QRectF dest(r.S16(20), r.S16(18), r.S16(16), r.S16(14));
            Bitmap(r.U32(0), dest, src, image, IsDibBottomUp(dib));
            break;
        }
        case META_DIBSTRETCHBLT: {
            // A record of 22 bytes or fewer carries no DIB and acts as a pattern fill. Its
            // destination sits one word further on than in the form with a DIB, whose fixed part
            // is 20 bytes.
            bool withBitmap = r.N > 22;
            if (!withBitmap) {
                PatBlt(r.U32(0), QRectF(r.S16(20), r.S16(18), r.S16(16), r.S16(14)));
                break;
            }
            TLe dib{r.P + 20, r.N - 20};
            QImage image = ImageFromDib(TByteSpan(dib.P, dib.N));
            QRect src(r.S16(10), r.S16(8), r.S16(6), r.S16(4));
            QRectF dest(r.S16(18), r.S16(16), r.S16(14), r.S16(12));
            Bitmap(r.U32(0), dest, src, image, IsDibBottomUp(dib));
            break;
        }
        case META_DIBBITBLT: {
            // Source and destination share one width and height. The DIB follows 16 bytes of fixed
            // part, and the form without one is again a pattern fill shifted by a word.
            bool withBitmap = r.N > 18;
            if (!withBitmap) {
                PatBlt(r.U32(0), QRectF(r.S16(16), r.S16(14), r.S16(12), r.S16(10)));
                break;
            }
            TLe dib{r.P + 16, r.N - 16};
            QImage image = ImageFromDib(TByteSpan(dib.P, dib.N));
            int w = r.S16(10), h = r.S16(8);
            QRect src(r.S16(6), r.S16(4), w, h);
            QRectF dest(r.S16(14), r.S16(12), w, h);
            Bitmap(r.U32(0), dest, src, image, IsDibBottomUp(dib));
            break;
        }
        case META_SETDIBTODEV: {
            if (r.N < 18)
                break;
            TLe dib{r.P + 18, r.N - 18};
            QImage image = ImageFromDib(TByteSpan(dib.P, dib.N));
            int w = r.S16(12), h = r.S16(10);
            QRect src(r.S16(8), r.S16(6), w, h);
            QRectF dest(r.S16(16), r.S16(14), w, h);
            // This record is always drawn as a plain copy.
            Bitmap(SRCCOPY, dest, src, image, IsDibBottomUp(dib));
            break;
        }
        default:
            break;
        }
    }
};

} // namespace

// XOR of the first ten 16-bit words of the written header, that is, everything before the
// checksum, so the current Checksum value does not affect the result.
uint16_t TWmfPlaceableHeader::ComputeChecksum() const
{
    uint8_t bytes[Size];
    WriteTo(bytes);
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return sum;
}

void TWmfPlaceableHeader::WriteTo(uint8_t* out) const
{
    TBytes b;
    Put32(b, Key);
    Put16(b, Hmf);
    Put16(b, uint16_t(Left));
    Put16(b, uint16_t(Top));
    Put16(b, uint16_t(Right));
    Put16(b, uint16_t(Bottom));
    Put16(b, Inch);
    Put32(b, Reserved);
    Put16(b, Checksum);
    std::memcpy(out, b.data(), Size);
}

// The checksum is computed last, once every other field is set.
TWmfPlaceableHeader TWmfPlaceableHeader::Make(int16_t left, int16_t top, int16_t right,
                                              int16_t bottom, uint16_t inch)
{
    TWmfPlaceableHeader h;
    h.Key = PlaceableKey;
    h.Left = left;
    h.Top = top;
    h.Right = right;
    h.Bottom = bottom;
    h.Inch = inch;
    h.Checksum = h.ComputeChecksum();
    return h;
}

bool WmfHasPlaceableHeader(TByteSpan data)
{
    // Recognised by the leading key alone.
    return data.size() >= 4 &&
           TLe{data.data(), data.size()}.U32(0) == TWmfPlaceableHeader::PlaceableKey;
}

std::optional<TWmfPlaceableHeader> WmfReadPlaceableHeader(TByteSpan data)
{
    if (data.size() < size_t(TWmfPlaceableHeader::Size) || !WmfHasPlaceableHeader(data))
        return std::nullopt;
    TLe r{data.data(), data.size()};
    TWmfPlaceableHeader h;
    h.Key = r.U32(0);
    h.Hmf = r.U16(4);
    h.Left = r.S16(6);
    h.Top = r.S16(8);
    h.Right = r.S16(10);
    h.Bottom = r.S16(12);
    h.Inch = r.U16(14);
    h.Reserved = r.U32(16);
    h.Checksum = r.U16(20);
    return h;
}

// Without a placeable header the data comes back whole, and *header gets a default-constructed
// header.
TBytes WmfStripPlaceableHeader(TByteSpan data, TWmfPlaceableHeader* header)
{
    auto h = WmfReadPlaceableHeader(data);
    if (header)
        *header = h.value_or(TWmfPlaceableHeader{});
    if (!h)
        return TBytes(data.begin(), data.end());
    return TBytes(data.begin() + TWmfPlaceableHeader::Size, data.end());
}

TBytes WmfAddPlaceableHeader(TByteSpan records, const TWmfPlaceableHeader& header)
{
    TBytes out(static_cast<size_t>(TWmfPlaceableHeader::Size));
    header.WriteTo(out.data());
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

bool WmfIsMetafile(TByteSpan data)
{
    size_t first = 0, objects = 0;
    return ParseHeader(data, first, objects);
}

namespace {

// The window that the records set, else the first bitmap's destination;
// empty when neither is found.
QRectF RecordBounds(TByteSpan data)
{
    QPointF org;
    QSizeF ext(0, 0);
    QRectF bitmap;
    ForEachRecord(data, [&](uint16_t function, const TLe& r) {
        if (function == META_SETWINDOWORG)
            org = QPointF(r.S16(2), r.S16(0));
        else if (function == META_SETWINDOWEXT && r.S16(0) != 0 && r.S16(2) != 0) {
            ext = QSizeF(r.S16(2), r.S16(0));
            return false;
        } else if (function == META_STRETCHDIB && bitmap.isEmpty())
            bitmap = QRectF(r.S16(20), r.S16(18), r.S16(16), r.S16(14));
        else if (function == META_DIBSTRETCHBLT && bitmap.isEmpty())
            bitmap = QRectF(r.S16(18), r.S16(16), r.S16(14), r.S16(12));
        return true;
    });
    if (ext.width() != 0 && ext.height() != 0)
        return QRectF(org, ext);
    if (bitmap.width() != 0 && bitmap.height() != 0)
        return bitmap;
    return {};
}

} // namespace

QRectF WmfLogicalBounds(TByteSpan data)
{
    // A placeable box with zero width or height is passed over in favour of the records.
    if (auto h = WmfReadPlaceableHeader(data)) {
        QRectF box(QPointF(h->Left, h->Top), QPointF(h->Right, h->Bottom));
        if (box.width() != 0 && box.height() != 0)
            return box;
    }
    return RecordBounds(data);
}

QSize WmfNaturalSizeHimetric(TByteSpan data)
{
    auto clampSize = [](double w, double h) {
        int iw = int(std::clamp(std::lround(std::abs(w)), 1L, long(INT32_MAX / 4)));
        int ih = int(std::clamp(std::lround(std::abs(h)), 1L, long(INT32_MAX / 4)));
        return QSize(iw, ih);
    };
    // With a unit, the box in inches times 2540: 1440 wide at Inch 1440 gives 2540. Without one,
    // record units count as 96 per inch, so 96 also gives 2540. When nothing is found the result
    // is 2540×2540, and every result is clamped to 1..INT32_MAX/4.
    if (auto h = WmfReadPlaceableHeader(data)) {
        int w = h->Right - h->Left, ht = h->Bottom - h->Top;
        if (h->Inch > 0 && w != 0 && ht != 0)
            return clampSize(w * 2540.0 / h->Inch, ht * 2540.0 / h->Inch);
    }
    // A box without a unit says nothing about the size: the records decide.
    QRectF bounds = RecordBounds(data);
    if (bounds.width() != 0 && bounds.height() != 0)
        return clampSize(bounds.width() * 2540.0 / 96, bounds.height() * 2540.0 / 96);
    return QSize(2540, 2540);
}

void WmfPlay(QPainter& painter, TByteSpan data, const QRectF& target)
{
    // Invalid or empty targets draw nothing.
    if (!target.isValid() || target.isEmpty())
        return;
    TWmfPlayer(painter, target).Play(data);
}

QImage WmfRender(TByteSpan data, QSize size, const QColor& background)
{
    if (size.isEmpty())
        return {};
    // Filled with the background before playing. A size too large to allocate gives a null image.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(background);
    QPainter painter(&image);
    WmfPlay(painter, data, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

QImage ImageFromDib(TByteSpan dib)
{
    TLe r{dib.data(), dib.size()};
    if (dib.size() < 12)
        return {};
    // A 12-byte core header has 16-bit sizes and 3-byte palette entries. Headers of 40 to 124
    // bytes have signed 32-bit sizes, where a negative height means top-down.
    uint32_t headerSize = r.U32(0);
    int64_t width, height;
    int bitCount;
    uint32_t compression = 0, colorsUsed = 0;
    size_t paletteEntry = 4;
    if (headerSize == 12) {
        width = r.U16(4);
        height = r.U16(6);
        bitCount = r.U16(10);
        paletteEntry = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        if (dib.size() < headerSize)
            return {};
        width = r.S32(4);
        height = r.S32(8);
        bitCount = r.U16(14);
        compression = r.U32(16);
        colorsUsed = r.U32(32);
    } else {
        return {};
    }
    int64_t absHeight = height < 0 ? -height : height;
    // Dimensions are checked before anything is allocated.
    if (width <= 0 || absHeight == 0 || width > MaxDibSide || absHeight > MaxDibSide ||
        width * absHeight > MaxDibPixels)
        return {};
    // For these compressions the bytes after the header go straight to Qt's loader.
    if (compression == 4 || compression == 5) { // embedded JPEG or PNG
        QImage image;
        image.loadFromData(dib.data() + headerSize, qsizetype(dib.size() - headerSize));
        return image;
    }
    static const int validBits[] = {1, 4, 8, 16, 24, 32};
    if (std::find(std::begin(validBits), std::end(validBits), bitCount) == std::end(validBits))
        return {};
    if (compression > 3)
        return {};
    // Up to 8 bits, the palette has colorsUsed entries, or 2^bits when that is 0, and at most 256.
    // Above 8 bits it has colorsUsed entries, dropped when over 256. An 8-bit DIB with a 40-byte
    // header and colorsUsed 0 has 1024 palette bytes, so its pixels start at 1064.
    size_t palette = bitCount <= 8 ? (colorsUsed ? colorsUsed : (1u << bitCount)) : colorsUsed;
    if (palette > 256)
        palette = bitCount <= 8 ? 256 : 0;
    // A 40-byte header with compression 3 is followed by three 4-byte masks.
    size_t masks = (headerSize == 40 && compression == 3) ? 12 : 0;
    size_t offset = headerSize + masks + palette * paletteEntry;
    if (offset >= dib.size())
        return {};
    if (compression == 0) {
        // Rows pad to 4 bytes: width 3 at 24 bits is 9 bytes, so the stride is 12. Uncompressed
        // data must cover every row.
        size_t stride = size_t(((width * bitCount + 31) / 32) * 4);
        if (dib.size() - offset < stride * size_t(absHeight))
            return {};
    }
    // Qt's BMP reader takes the DIB once a file header is put in front.
    QByteArray file;
    file.reserve(qsizetype(dib.size() + 14));
    uint32_t fileSize = uint32_t(std::min<size_t>(dib.size() + 14, UINT32_MAX));
    // The pixel offset in the file counts the 14-byte file header as well; the file size is capped
    // at 32 bits.
    uint32_t bits = uint32_t(offset + 14);
    const char head[14] = {'B',
                           'M',
                           char(fileSize),
                           char(fileSize >> 8),
                           char(fileSize >> 16),
                           char(fileSize >> 24),
                           0,
                           0,
                           0,
                           0,
                           char(bits),
                           char(bits >> 8),
                           char(bits >> 16),
                           char(bits >> 24)};
    file.append(head, 14);
    file.append(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));
    QImage image;
    image.loadFromData(file, "BMP");
    return image;
}

TBytes DibFromImage(const QImage& source)
{
    QImage image = source;
    // A 24-bit DIB has no alpha, so transparent parts are composited onto white.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, image);
        p.end();
        image = flat;
    }
    image = image.convertToFormat(QImage::Format_RGB888);
    int w = image.width(), h = image.height();
    size_t stride = size_t(((w * 24 + 31) / 32) * 4);
    TBytes out;
    out.reserve(40 + stride * size_t(h));
    // Positive height (bottom-up rows), 1 plane, 24 bits, no compression, the pixel byte count,
    // the resolution, and zero palette counts.
    Put32(out, 40);
    Put32(out, uint32_t(w));
    Put32(out, uint32_t(h));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, uint32_t(stride * size_t(h)));
    Put32(out, 3780); // 96 per inch
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    // Rows go bottom first in BGR order, each padded to the stride: width 5 gives 15 bytes and a
    // stride of 16.
    for (int y = h - 1; y >= 0; --y) {
        const uchar* line = image.constScanLine(y);
        size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            out.push_back(line[3 * x + 2]);
            out.push_back(line[3 * x + 1]);
            out.push_back(line[3 * x]);
        }
        out.resize(start + stride, 0);
    }
    return out;
}

QSize ImageNaturalSizeHimetric(const QImage& image)
{
    // Dots per metre times 0.0254 gives dots per inch, with 96 when missing or below 1. 200 pixels
    // at 3780 dots per metre (96.012 per inch) give 5291.
    auto himetric = [](int pixels, int dotsPerMeter) {
        double perInch = dotsPerMeter > 0 ? dotsPerMeter * 0.0254 : 96.0;
        if (perInch < 1)
            perInch = 96.0;
        return std::max(1, int(std::lround(pixels * 2540.0 / perInch)));
    };
    return QSize(himetric(image.width(), image.dotsPerMeterX()),
                 himetric(image.height(), image.dotsPerMeterY()));
}

TBytes WmfFromImage(const QImage& source, bool placeable, QSize naturalHimetric)
{
    if (source.isNull())
        return {};
    QImage image = source;
    // Sides beyond 32767 are scaled down, keeping the aspect ratio, to fit the 16-bit record
    // fields. An unset natural size still comes from the original image.
    if (image.width() > 32767 || image.height() > 32767)
        image = image.scaled(32767, 32767, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (naturalHimetric.isEmpty())
        naturalHimetric = ImageNaturalSizeHimetric(source);
    TBytes dib = DibFromImage(image);
    int16_t w = int16_t(image.width()), h = int16_t(image.height());

    TBytes records;
    size_t maxRecord = 0;
    auto record = [&](uint16_t function, const TBytes& params) {
        // Size in words: 3 for size and function, plus the parameters rounded up to whole words.
        // The largest size goes into the header.
        size_t words = 3 + (params.size() + 1) / 2;
        maxRecord = std::max(maxRecord, words);
        Put32(records, uint32_t(words));
        Put16(records, function);
        records.insert(records.end(), params.begin(), params.end());
        if (params.size() % 2)
            records.push_back(0);
    };
    TBytes p;
    // Records: anisotropic mapping, window at 0,0 with the image's extent, one STRETCHDIB of the
    // whole image, then EOF.
    Put16(p, 8); // MM_ANISOTROPIC
    record(META_SETMAPMODE, p);
    p.clear();
    Put16(p, 0);
    Put16(p, 0);
    record(META_SETWINDOWORG, p);
    p.clear();
    Put16(p, uint16_t(h));
    Put16(p, uint16_t(w));
    record(META_SETWINDOWEXT, p);
    p.clear();
    Put32(p, SRCCOPY);
    Put16(p, 0); // DIB_RGB_COLORS
    Put16(p, uint16_t(h));
    Put16(p, uint16_t(w));
    Put16(p, 0);
    Put16(p, 0);
    Put16(p, uint16_t(h));
    Put16(p, uint16_t(w));
    Put16(p, 0);
    Put16(p, 0);
    p.insert(p.end(), dib.begin(), dib.end());
    record(META_STRETCHDIB, p);
    // The EOF record: 3 words and no parameters.
    Put32(records, 3);
    Put16(records, META_EOF);

    TBytes out;
    Put16(out, 1);      // in memory
    Put16(out, 9);      // header words
    Put16(out, 0x0300); // version
    // The total size in words counts the 18-byte header and all records.
    Put32(out, uint32_t((18 + records.size()) / 2));
    Put16(out, 0); // objects
    Put32(out, uint32_t(maxRecord));
    Put16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    if (!placeable)
        return out;
    // The box in twips when it fits 16 bits, else in coarser units.
    uint16_t inch = 1440;
    // 10 inches take 14400 twips and fit. 30 inches would take 43200, so the unit halves to 720
    // per inch, giving 21600.
    double wi = naturalHimetric.width() / 2540.0, hi = naturalHimetric.height() / 2540.0;
    while (inch > 1 && (wi * inch > 32767 || hi * inch > 32767))
        inch = uint16_t(inch / 2);
    auto box = [&](double inches) {
        // Each side is at least 1 unit and at most 32767.
        return int16_t(std::clamp(std::lround(inches * inch), 1L, 32767L));
    };
    return WmfAddPlaceableHeader(out, TWmfPlaceableHeader::Make(0, 0, box(wi), box(hi), inch));
}

std::optional<TBytes> WmfFromPictureFile(TByteSpan file, bool placeable)
{
    QImage image;
    // Any picture format Qt can load; nothing when loading fails.
    if (!image.loadFromData(file.data(), qsizetype(file.size())) || image.isNull())
        return std::nullopt;
    return WmfFromImage(image, placeable);
}

Qt::PenStyle GdiPenStyle(uint32_t style)
{
    // Only the low four style bits count; 0 and unknown styles draw solid, and 5 draws nothing.
    switch (style & 0x0F) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

QBrush GdiBrush(uint32_t style, const QColor& color, uint32_t hatch)
{
    // Style 1 is hollow, and style 2 is hatched, with hatch 0–5 indexing the table and any other
    // hatch filling solid. Every other style gives a solid brush of the colour.
    if (style == 1)
        return QBrush(Qt::NoBrush);
    if (style == 2) {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                 Qt::FDiagPattern, Qt::BDiagPattern,
                                                 Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(color, hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
    }
    return QBrush(color);
}
