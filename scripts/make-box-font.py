#!/usr/bin/python3
# Makes the check-box font of the exam sheets, "Quorvat Ankreuzkästchen":
# "O" draws an empty box, "X" the same box with a tick; every other letter
# is blank. Run it again (Debian package python3-fonttools) after a change
# and commit the font it writes:
#   scripts/make-box-font.py src/printing/fonts/QuorvatAnkreuzkaestchen.ttf
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPM = 1000
ADVANCE = 800
# The box sits on the baseline and is about as tall as a capital letter.
LEFT, RIGHT, BOTTOM, TOP = 80, 720, 0, 640
STROKE = 60
FAMILY = "Quorvat Ankreuzkästchen"


def rect(pen, x0, y0, x1, y1, clockwise=True):
    points = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
    if not clockwise:
        points.reverse()
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def box(pen):
    # the outer edge clockwise, the inner edge counter-clockwise: a frame
    rect(pen, LEFT, BOTTOM, RIGHT, TOP, True)
    rect(pen, LEFT + STROKE, BOTTOM + STROKE, RIGHT - STROKE, TOP - STROKE, False)


def tick(pen):
    # a check mark as two thick strokes meeting low in the box
    w = STROKE * 1.3
    a, b, c = (190, 340), (340, 150), (640, 560)

    def stroke(p, q):
        dx, dy = q[0] - p[0], q[1] - p[1]
        length = (dx * dx + dy * dy) ** 0.5
        nx, ny = -dy / length * w / 2, dx / length * w / 2
        pts = [(p[0] + nx, p[1] + ny), (q[0] + nx, q[1] + ny),
               (q[0] - nx, q[1] - ny), (p[0] - nx, p[1] - ny)]
        pts = [(round(x), round(y)) for x, y in pts]
        # clockwise in font coordinates (y up)
        area = sum(pts[i][0] * pts[(i + 1) % 4][1] - pts[(i + 1) % 4][0] * pts[i][1]
                   for i in range(4))
        if area > 0:
            pts.reverse()
        pen.moveTo(pts[0])
        for pt in pts[1:]:
            pen.lineTo(pt)
        pen.closePath()

    stroke(a, b)
    stroke(b, c)


def glyph(draw):
    pen = TTGlyphPen(None)
    draw(pen)
    return pen.glyph()


def main(out):
    names = [".notdef", "space", "O", "X", "o", "x"]
    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {0x20: "space", ord("O"): "O", ord("X"): "X", ord("o"): "o", ord("x"): "x"}
    fb.setupCharacterMap(cmap)
    empty = glyph(lambda pen: None)
    glyphs = {
        ".notdef": empty,
        "space": empty,
        "O": glyph(box),
        "X": glyph(lambda pen: (box(pen), tick(pen))),
        "o": glyph(box),
        "x": glyph(lambda pen: (box(pen), tick(pen))),
    }
    fb.setupGlyf(glyphs)
    metrics = {}
    for name in names:
        g = glyphs[name]
        g.recalcBounds(fb.font["glyf"])
        metrics[name] = (ADVANCE, getattr(g, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": "Quorvat Ankreuzkaestchen Regular 1.0",
        "fullName": FAMILY,
        "psName": "QuorvatAnkreuzkaestchen-Regular",
        "version": "Version 1.000",
        "copyright": "Quorvat, free to use with the program",
    })
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                achVendID="QRVT", fsType=0)
    fb.setupPost()
    fb.font["head"].created = fb.font["head"].modified = 0x7C259DC0  # fixed: reproducible
    fb.save(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "QuorvatAnkreuzkaestchen.ttf")
