/*
 * Draws every icon of the program with QPainter in a 16-by-16 unit space instead of loading image
 * files. Render makes a transparent square pixmap of 16 times the device pixel ratio, scales the
 * painter so that a drawing function's units fill it, and tags the pixmap with that ratio. Small
 * shape helpers for sheets, folders, books, disks, arrows and text outlines are combined by
 * DrawObject into tree node pictures, with DrawState's marks on top, and by DrawMenu into command
 * pictures. ObjectIcon and MenuIcon keep icons holding 1x and 2x pixmaps in function-local hashes,
 * while the application icon is rendered on each call.
 */
#include "shell/Images.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace Images {

namespace {

// One palette for all pictures: a dark outline and a few fill colours.
const QColor Outline(0x3a, 0x3f, 0x4a);
const QColor Paper(0xfd, 0xfd, 0xfb);
const QColor PaperShade(0xe4, 0xe7, 0xec);
const QColor Blue(0x2f, 0x6d, 0xb5);
const QColor LightBlue(0x8d, 0xb6, 0xe3);
const QColor Amber(0xd9, 0x8e, 0x1f);
const QColor LightAmber(0xf6, 0xc8, 0x6b);
const QColor Green(0x3d, 0x8b, 0x3d);
const QColor LightGreen(0x9c, 0xd3, 0x83);
const QColor Violet(0x75, 0x50, 0x9b);
const QColor LightViolet(0xc4, 0xaa, 0xdd);
const QColor Red(0xc8, 0x2a, 0x2a);
const QColor Orange(0xe8, 0x74, 0x10);
const QColor Grey(0x8a, 0x90, 0x99);

using TDraw = std::function<void(QPainter&)>;

QPixmap Render(const TDraw& draw, qreal dpr)
{
    // E.g. ratio 1.5 gives 24 pixels and a painter scale of 1.5; ratio 1.25 gives 20 pixels.
    int side = qRound(16 * dpr);
    QPixmap pixmap(side, side);
    // Filled transparent so that anything not painted shows the background.
    pixmap.fill(Qt::transparent);
    {
        // The painter ends with this block before the ratio is set, so it draws on raw device
        // pixels, which is why the scale is applied by hand; the finished pixmap then reports 16
        // logical units.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(side / 16.0, side / 16.0);
        draw(p);
    }
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

QPen Pen(const QColor& color, qreal width = 1.0)
{
    // Outlines drawn with a pen go through this helper; only the dashed frame in ExamSheet builds
    // its QPen directly.
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A sheet of paper with a folded corner.
void Sheet(QPainter& p, const QRectF& r, const QColor& fill = Paper)
{
    // The outline runs clockwise from the top left and cuts the top right corner diagonally by
    // `fold`; the triangle drawn after it in the shade colour is the folded flap.
    QPainterPath path;
    qreal fold = 3.5;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Pen(Outline));
    p.setBrush(fill);
    p.drawPath(path);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(PaperShade);
    p.drawPath(corner);
}

void TextLines(QPainter& p, qreal left, qreal right, qreal top, int count, const QColor& color)
{
    p.setPen(Pen(color, 1.0));
    for (int i = 0; i < count; ++i) {
        qreal y = top + i * 2.5;
        // Lines are 2.5 units apart, and the last one stops at 60% of the width: left 4.5 and
        // right 11 end it at 8.4.
        qreal end = (i == count - 1) ? left + (right - left) * 0.6 : right;
        p.drawLine(QPointF(left, y), QPointF(end, y));
    }
}

// A folder; `open` tilts the front flap.
void Folder(QPainter& p, const QColor& dark, const QColor& light, bool open)
{
    // The back panel carries a tab at its top left from x 1.5 to 7.5. The closed front covers it
    // from y 6.5; the open front starts at y 7.5, shifted right at the top and overhanging to x
    // 15.5.
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6.0, 3.5);
    back.lineTo(7.5, 5.0);
    back.lineTo(14.5, 5.0);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.setPen(Pen(Outline));
    p.setBrush(dark);
    p.drawPath(back);
    QPainterPath front;
    if (open) {
        front.moveTo(3.5, 7.5);
        front.lineTo(15.5, 7.5);
        front.lineTo(13.5, 13.5);
        front.lineTo(1.5, 13.5);
    } else {
        front.moveTo(1.5, 6.5);
        front.lineTo(14.5, 6.5);
        front.lineTo(14.5, 13.5);
        front.lineTo(1.5, 13.5);
    }
    front.closeSubpath();
    p.setBrush(light);
    p.drawPath(front);
}

void Book(QPainter& p, bool open)
{
    // Closed: a blue cover with a paper block at the bottom and a spine line at x 4.5. Open: a
    // cover wider than the pages, with two curved pages meeting at x 8 and three short lines on
    // each page.
    if (!open) {
        p.setPen(Pen(Outline));
        p.setBrush(Blue);
        p.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 1, 1);
        p.setBrush(Paper);
        p.drawRect(QRectF(4.5, 12.0, 9, 2.5));
        p.setPen(Pen(LightBlue, 1.0));
        p.drawLine(QPointF(5.5, 4.5), QPointF(11.0, 4.5));
        p.drawLine(QPointF(5.5, 6.5), QPointF(9.5, 6.5));
        p.setPen(Pen(Outline));
        p.drawLine(QPointF(4.5, 1.5), QPointF(4.5, 12.0));
        return;
    }
    p.setPen(Pen(Outline));
    p.setBrush(Blue);
    QPainterPath cover;
    cover.moveTo(0.5, 3.5);
    cover.lineTo(8.0, 4.5);
    cover.lineTo(15.5, 3.5);
    cover.lineTo(15.5, 13.5);
    cover.lineTo(8.0, 14.5);
    cover.lineTo(0.5, 13.5);
    cover.closeSubpath();
    p.drawPath(cover);
    p.setBrush(Paper);
    QPainterPath left;
    left.moveTo(1.5, 2.5);
    left.quadTo(5.0, 2.0, 8.0, 3.5);
    left.lineTo(8.0, 13.0);
    left.quadTo(5.0, 11.5, 1.5, 12.0);
    left.closeSubpath();
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(14.5, 2.5);
    right.quadTo(11.0, 2.0, 8.0, 3.5);
    right.lineTo(8.0, 13.0);
    right.quadTo(11.0, 11.5, 14.5, 12.0);
    right.closeSubpath();
    p.drawPath(right);
    p.setPen(Pen(LightBlue, 0.8));
    for (qreal y : {5.5, 7.5, 9.5}) {
        p.drawLine(QPointF(3.0, y), QPointF(6.5, y + 0.3));
        p.drawLine(QPointF(9.5, y + 0.3), QPointF(13.0, y));
    }
}

void QuestionSheet(QPainter& p, bool choice)
{
    Sheet(p, QRectF(2.5, 1.5, 11, 13));
    // Without `choice` the sheet gets four text lines; with it, three boxes 3.2 units apart with a
    // line beside each, and only the middle box filled green.
    if (!choice) {
        TextLines(p, 4.5, 11.0, 5.5, 4, Blue);
        return;
    }
    p.setPen(Pen(Outline, 0.8));
    for (int i = 0; i < 3; ++i) {
        qreal y = 4.5 + i * 3.2;
        p.setBrush(i == 1 ? Green : Paper);
        p.drawRect(QRectF(4.2, y, 2.2, 2.2));
        // The pen switches to blue for the line and back again, so every box keeps the thin
        // outline.
        p.setPen(Pen(Blue, 1.0));
        p.drawLine(QPointF(7.8, y + 1.1), QPointF(11.5, y + 1.1));
        p.setPen(Pen(Outline, 0.8));
    }
}

void ExamSheet(QPainter& p, bool isTemplate)
{
    QRectF r(2.5, 1.5, 11, 13);
    // A template gets a violet-tinted sheet, violet lines and a dashed frame; both forms get the
    // red stroke at the lower right.
    Sheet(p, r, isTemplate ? QColor(0xf3, 0xee, 0xfa) : Paper);
    TextLines(p, 4.5, 11.0, 5.0, 3, isTemplate ? Violet : Blue);
    p.setPen(Pen(Red, 1.2));
    p.drawLine(QPointF(8.5, 13.0), QPointF(10.0, 11.5));
    p.drawLine(QPointF(10.0, 11.5), QPointF(13.0, 9.0));
    if (isTemplate) {
        p.setPen(QPen(Violet, 0.8, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4.0, 11.0, 3.5, 2.0));
    }
}

void DrawObject(QPainter& p, int index)
{
    // Each closed/open pair shares one drawing and differs only in the flag passed; Text and
    // TextTree draw the same picture, as do MultipleChoice and MultipleChoiceTree. Unknown indexes
    // draw nothing.
    switch (index) {
    case CatalogClosed:
    case CatalogOpen:
        Book(p, index == CatalogOpen);
        break;
    case AreaClosed:
    case AreaOpen:
        Folder(p, Amber, LightAmber, index == AreaOpen);
        break;
    case SubjectClosed:
    case SubjectOpen:
        Folder(p, Green, LightGreen, index == SubjectOpen);
        break;
    case Text:
    case TextTree:
        QuestionSheet(p, false);
        break;
    case MultipleChoice:
    case MultipleChoiceTree:
        QuestionSheet(p, true);
        break;
    case FolderClosed:
    case FolderOpen:
        Folder(p, Grey, PaperShade, index == FolderOpen);
        break;
    case TemplateFolderClosed:
    case TemplateFolderOpen:
        Folder(p, Violet, LightViolet, index == TemplateFolderOpen);
        break;
    case Exam:
    case ExamTemplate:
        ExamSheet(p, index == ExamTemplate);
        break;
    default:
        break;
    }
}

// The marks of a state: found (blue lens, lower right), marked (red flag,
// upper right), edited (orange pencil tip, lower left).
void DrawState(QPainter& p, int state)
{
    // State is a bit set, so several marks can appear at once; each mark is first drawn with a
    // white pen to set it off from the object below, then in its own colours.
    QPen halo = Pen(Qt::white, 1.2);
    if (state & StateMarked) {
        QPainterPath flag;
        flag.moveTo(11.0, 0.8);
        flag.lineTo(15.6, 2.6);
        flag.lineTo(11.0, 4.6);
        flag.closeSubpath();
        p.setPen(halo);
        p.setBrush(Red);
        p.drawPath(flag);
        p.setPen(Pen(Red, 1.2));
        p.drawLine(QPointF(11.0, 0.8), QPointF(11.0, 7.0));
    }
    if (state & StateFound) {
        p.setPen(Pen(Qt::white, 3.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12.0, 11.8), 2.3, 2.3);
        p.drawLine(QPointF(13.7, 13.5), QPointF(15.3, 15.1));
        p.setPen(Pen(Blue, 1.4));
        p.setBrush(QColor(0xd8, 0xe8, 0xfa));
        p.drawEllipse(QPointF(12.0, 11.8), 2.3, 2.3);
        p.drawLine(QPointF(13.7, 13.5), QPointF(15.3, 15.1));
    }
    if (state & StateEdited) {
        QPainterPath pencil;
        pencil.moveTo(0.6, 15.4);
        pencil.lineTo(1.4, 12.4);
        pencil.lineTo(6.0, 7.8);
        pencil.lineTo(8.2, 10.0);
        pencil.lineTo(3.6, 14.6);
        pencil.closeSubpath();
        p.setPen(halo);
        p.setBrush(Orange);
        p.drawPath(pencil);
        p.setPen(Pen(Outline, 0.7));
        p.setBrush(Orange);
        p.drawPath(pencil);
    }
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color)
{
    p.setPen(Pen(color, 1.8));
    p.drawLine(from, to);
    QLineF line(to, from);
    QLineF a = line;
    a.setLength(4.0);
    a.setAngle(line.angle() + 35);
    QLineF b = line;
    b.setLength(4.0);
    b.setAngle(line.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

void CurvedArrow(QPainter& p, bool redo)
{
    // For redo the painter is mirrored about x 8 (translate by 16, then scale x by -1), so the
    // same path points the other way; save and restore keep the mirror out of later drawing.
    p.save();
    if (redo) {
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(4.0, 6.0);
    path.lineTo(10.0, 6.0);
    path.cubicTo(15.0, 6.0, 15.0, 13.5, 10.0, 13.5);
    path.lineTo(6.5, 13.5);
    p.setPen(Pen(Blue, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    QPainterPath head;
    head.moveTo(1.0, 6.0);
    head.lineTo(5.5, 2.0);
    head.lineTo(5.5, 10.0);
    head.closeSubpath();
    p.setPen(Pen(Blue, 1.0));
    p.setBrush(Blue);
    p.drawPath(head);
    p.restore();
}

void Disk(QPainter& p, QPointF offset, qreal scale)
{
    p.save();
    p.translate(offset);
    p.scale(scale, scale);
    p.setPen(Pen(Outline));
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.setBrush(Paper);
    p.drawRect(QRectF(4.0, 1.5, 8, 5));
    p.setBrush(PaperShade);
    p.drawRect(QRectF(4.0, 9.5, 8, 5));
    p.setPen(Pen(Blue, 1.0));
    p.drawLine(QPointF(9.5, 2.5), QPointF(9.5, 5.5));
    p.restore();
}

void Levels(QPainter& p, int level)
{
    // Rows step 3 units right and 4.5 down; rows below `level` are coloured and the rest grey, so
    // level 2 colours the amber and the green row.
    for (int i = 0; i < 3; ++i) {
        bool on = i < level;
        qreal y = 2.0 + i * 4.5;
        qreal x = 1.5 + i * 3.0;
        p.setPen(Pen(on ? Outline : Grey, 0.8));
        p.setBrush(on ? (i == 0 ? LightAmber : i == 1 ? LightGreen : Paper) : PaperShade);
        p.drawRect(QRectF(x, y, 4.0, 3.0));
        p.setPen(Pen(on ? Blue : Grey, 1.0));
        p.drawLine(QPointF(x + 5.5, y + 1.5), QPointF(14.5, y + 1.5));
    }
}

// Text in the outline of the default font, filled, its ink box `height` high
// and centred on `centre`, with the box's corner on the pixel grid.
void Glyphs(QPainter& p, const QString& text, QPointF centre, qreal height, const QColor& color,
            bool bold = false, bool italic = false)
{
    QFont font(QStringLiteral("Arial"));
    // The text is laid out at 100 pixels, then scaled so that its ink box, not the font's line
    // height, is `height` units high; e.g. an ink box 70 high scaled to 12 uses the factor 12/70.
    font.setPixelSize(100);
    font.setBold(bold);
    font.setItalic(italic);
    QPainterPath path;
    path.addText(0, 0, font, text);
    QRectF box = path.boundingRect();
    qreal scale = height / box.height();
    QTransform t;
    // Rounding the offset puts the ink box's corner on whole units, and so on whole pixels at
    // ratio 1.
    t.translate(std::round(centre.x() - box.width() * scale / 2),
                std::round(centre.y() - height / 2));
    t.scale(scale, scale);
    // Applied first to each point: it moves the ink box's top left to the origin before the scale
    // and the rounded offset.
    t.translate(-box.left(), -box.top());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(t.map(path));
}

// A line of text in a paragraph picture: one pixel high, on the grid.
void Bar(QPainter& p, qreal left, qreal right, qreal top, const QColor& color = Outline)
{
    // fillRect uses no pen, so with whole-number coordinates the bar covers exactly one unit row.
    p.fillRect(QRectF(left, top, right - left, 1.0), color);
}

// Five lines of a paragraph; `align` 0 left, 1 centred, 2 right, 3 justified.
void Paragraph(QPainter& p, int align)
{
    for (int i = 0; i < 5; ++i) {
        qreal top = 2 + i * 3;
        // Lines are 3 units apart from y 2. Justified shortens only the last line, the other
        // alignments every second line. Left lines start at 1, right ones end at 15, centred ones
        // sit around 8: align 1 with a short line of 8 spans 4 to 12.
        bool shortLine = align == 3 ? i == 4 : i % 2 == 1;
        qreal length = shortLine ? 8 : 14;
        qreal left = align == 1 ? 8 - length / 2 : align == 2 ? 15 - length : 1;
        Bar(p, left, left + length, top);
    }
}

// Lines indented right of a triangle that points to where the text moves.
void Indent(QPainter& p, bool increase)
{
    // The top and bottom lines span the full width, the three middle ones start at x 7; the
    // triangle's tip is at 5.5, pointing right, to increase and at 1, pointing left, to decrease.
    Bar(p, 1, 15, 2);
    for (int i = 1; i < 4; ++i)
        Bar(p, 7, 15, 2 + i * 3);
    Bar(p, 1, 15, 14);
    QPainterPath arrow;
    qreal tip = increase ? 5.5 : 1.0;
    qreal back = increase ? 1.0 : 5.5;
    arrow.moveTo(back, 5.0);
    arrow.lineTo(tip, 8.5);
    arrow.lineTo(back, 12.0);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawPath(arrow);
}

// Three list items marked by bullets or by the numbers 1 to 3.
void List(QPainter& p, bool numbered)
{
    for (int i = 0; i < 3; ++i) {
        qreal middle = 3.5 + i * 5;
        if (numbered) {
            // The numbers are bold glyphs 4 units high, centred where the bullets would be; the
            // third item's line is shorter.
            Glyphs(p, QString::number(i + 1), QPointF(3.0, middle), 4.0, Blue, true);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(Blue);
            p.drawEllipse(QPointF(3.0, middle), 1.6, 1.6);
        }
        Bar(p, 6, i == 2 ? 12 : 15, middle - 0.5);
    }
}

// "x" with a small blue "2" below or above it.
void Script(QPainter& p, bool super)
{
    Glyphs(p, QStringLiteral("x"), QPointF(5.5, super ? 10.0 : 6.5), 8.0, Outline, true);
    Glyphs(p, QStringLiteral("2"), QPointF(12.5, super ? 4.0 : 12.0), 6.5, Blue, true);
}

void Picture(QPainter& p)
{
    p.setPen(Pen(Outline));
    p.setBrush(QColor(0xd8, 0xe8, 0xfa));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(LightAmber);
    p.drawEllipse(QPointF(11.0, 5.8), 1.7, 1.7);
    QPainterPath hills;
    hills.moveTo(2.0, 13.0);
    hills.lineTo(6.0, 7.0);
    hills.lineTo(9.0, 10.5);
    hills.lineTo(10.5, 9.0);
    hills.lineTo(14.0, 13.0);
    hills.closeSubpath();
    p.setBrush(Green);
    p.drawPath(hills);
}

void MovieCamera(QPainter& p)
{
    p.setPen(Pen(Outline));
    p.setBrush(Paper);
    p.drawEllipse(QPointF(4.0, 4.0), 2.5, 2.5);
    p.drawEllipse(QPointF(9.0, 4.0), 2.5, 2.5);
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(1.5, 7.5, 9, 6), 1, 1);
    QPainterPath lens;
    lens.moveTo(10.5, 9.5);
    lens.lineTo(14.5, 7.5);
    lens.lineTo(14.5, 13.5);
    lens.lineTo(10.5, 11.5);
    lens.closeSubpath();
    p.setBrush(Grey);
    p.drawPath(lens);
    p.setPen(Qt::NoPen);
    p.setBrush(Outline);
    p.drawEllipse(QPointF(4.0, 4.0), 0.8, 0.8);
    p.drawEllipse(QPointF(9.0, 4.0), 0.8, 0.8);
}

void Microphone(QPainter& p)
{
    p.setPen(Pen(Outline, 1.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath stand;
    stand.moveTo(3.5, 7.0);
    stand.cubicTo(3.5, 13.0, 12.5, 13.0, 12.5, 7.0);
    p.drawPath(stand);
    p.drawLine(QPointF(8.0, 11.5), QPointF(8.0, 14.5));
    p.drawLine(QPointF(5.0, 14.5), QPointF(11.0, 14.5));
    p.setPen(Pen(Outline));
    p.setBrush(Grey);
    p.drawRoundedRect(QRectF(5.5, 1.0, 5, 9), 2.5, 2.5);
    p.setPen(Pen(PaperShade, 0.8));
    for (qreal y : {3.5, 5.5, 7.5})
        p.drawLine(QPointF(6.8, y), QPointF(9.2, y));
}

void DrawMenu(QPainter& p, int index)
{
    // Indexes without a case leave the pixmap transparent; MenuIcon only asks for indexes that
    // MenuImageDrawn accepts.
    switch (index) {
    case miNew:
        Sheet(p, QRectF(2.5, 1.5, 10, 13));
        p.setPen(Pen(Amber, 1.3));
        p.drawLine(QPointF(12.5, 9.0), QPointF(12.5, 15.0));
        p.drawLine(QPointF(9.5, 12.0), QPointF(15.5, 12.0));
        break;
    case miOpen:
        Folder(p, Amber, LightAmber, true);
        break;
    case miSave:
        Disk(p, QPointF(0, 0), 1.0);
        break;
    case miSaveAll:
        Disk(p, QPointF(4, 0), 0.72);
        Disk(p, QPointF(0, 4), 0.72);
        break;
    case miClose:
        Sheet(p, QRectF(2.5, 1.5, 10, 13));
        p.setPen(Pen(Red, 1.8));
        p.drawLine(QPointF(9.0, 9.0), QPointF(14.5, 14.5));
        p.drawLine(QPointF(14.5, 9.0), QPointF(9.0, 14.5));
        break;
    case miPrint:
        p.setPen(Pen(Outline));
        p.setBrush(Paper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(Grey);
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
        p.setBrush(Paper);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        break;
    case miUndo:
    case miRedo:
        CurvedArrow(p, index == miRedo);
        break;
    case miCut:
        p.setPen(Pen(Outline, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12.0), 2.3, 2.3);
        p.drawEllipse(QPointF(11.5, 12.0), 2.3, 2.3);
        p.setPen(Pen(Grey, 1.4));
        p.drawLine(QPointF(6.0, 10.2), QPointF(11.0, 1.5));
        p.drawLine(QPointF(10.0, 10.2), QPointF(5.0, 1.5));
        break;
    case miCopy:
        Sheet(p, QRectF(1.5, 1.5, 8.5, 10.5));
        Sheet(p, QRectF(6.0, 4.5, 8.5, 10.5));
        TextLines(p, 7.5, 12.5, 8.5, 3, Blue);
        break;
    case miPaste:
        p.setPen(Pen(Outline));
        p.setBrush(Amber);
        p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
        p.setBrush(Grey);
        p.drawRect(QRectF(4.0, 1.0, 5, 3));
        Sheet(p, QRectF(6.5, 6.5, 8, 8.5));
        break;
    case miProperties:
        Sheet(p, QRectF(2.5, 1.5, 11, 13));
        p.setPen(Pen(Outline, 0.8));
        p.setBrush(LightBlue);
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(4.5, 4.0 + i * 3.2, 2.0, 2.0));
        TextLines(p, 8.0, 11.5, 5.0, 1, Blue);
        TextLines(p, 8.0, 11.5, 8.2, 1, Blue);
        TextLines(p, 8.0, 11.5, 11.4, 1, Blue);
        break;
    case miAdd:
        p.setPen(Pen(Green.darker(120), 1.0));
        p.setBrush(Green);
        p.drawRoundedRect(QRectF(6.2, 1.5, 3.6, 13), 1, 1);
        p.drawRoundedRect(QRectF(1.5, 6.2, 13, 3.6), 1, 1);
        p.setPen(Qt::NoPen);
        // Filling the crossing square with no pen hides the two bars' outlines where they overlap.
        p.drawRect(QRectF(6.7, 6.7, 2.6, 2.6));
        break;
    case miRemove:
        p.setPen(Pen(Red, 3.0));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case miDuplicate:
        Sheet(p, QRectF(1.5, 1.5, 8.5, 10.5), LightBlue.lighter(130));
        Sheet(p, QRectF(6.0, 4.5, 8.5, 10.5), LightBlue.lighter(130));
        p.setPen(Pen(Green, 1.3));
        p.drawLine(QPointF(10.2, 7.5), QPointF(10.2, 12.5));
        p.drawLine(QPointF(7.7, 10.0), QPointF(12.7, 10.0));
        break;
    case miMoveToTop:
        p.setPen(Pen(Outline, 1.5));
        p.drawLine(QPointF(2.5, 2.0), QPointF(13.5, 2.0));
        Arrow(p, QPointF(8, 14.5), QPointF(8, 4.5), Blue);
        break;
    case miMoveUp:
        Arrow(p, QPointF(8, 14.5), QPointF(8, 2.0), Blue);
        break;
    case miMoveDown:
        Arrow(p, QPointF(8, 1.5), QPointF(8, 14.0), Blue);
        break;
    case miMoveToEnd:
        p.setPen(Pen(Outline, 1.5));
        p.drawLine(QPointF(2.5, 14.0), QPointF(13.5, 14.0));
        Arrow(p, QPointF(8, 1.5), QPointF(8, 11.5), Blue);
        break;
    case miLevel1:
    case miLevel2:
    case miLevel3:
        Levels(p, index - miLevel1 + 1);
        break;
    case miSetMarker:
    case miClearMarker:
        QuestionSheet(p, false);
        DrawState(p, StateMarked);
        // The clear form crosses out the flag with a diagonal stroke over the upper right.
        if (index == miClearMarker) {
            p.setPen(Pen(Outline, 1.6));
            p.drawLine(QPointF(9.0, 0.5), QPointF(15.5, 7.0));
        }
        break;
    case miClearRevision:
        QuestionSheet(p, false);
        DrawState(p, StateEdited);
        p.setPen(Pen(Outline, 1.6));
        p.drawLine(QPointF(0.5, 8.0), QPointF(8.5, 15.5));
        break;
    case miBold:
        Glyphs(p, QStringLiteral("F"), QPointF(8, 8), 12, Outline, true);
        break;
    case miItalics:
        Glyphs(p, QStringLiteral("K"), QPointF(8, 8), 12, Outline, true, true);
        break;
    case miUnderline:
        Glyphs(p, QStringLiteral("U"), QPointF(8, 6.5), 10, Outline, true);
        p.fillRect(QRectF(2, 13, 12, 2), Blue);
        break;
    case miStrikeOut:
        Glyphs(p, QStringLiteral("ab"), QPointF(8, 8), 10, Outline, true);
        p.fillRect(QRectF(1, 9, 14, 1.5), Red);
        break;
    case miSubscript:
    case miSuperscript:
        Script(p, index == miSuperscript);
        break;
    case miAlignLeft:
    case miAlignCentered:
    case miAlignRight:
    case miAlignJustified:
        Paragraph(p, index - miAlignLeft);
        break;
    case miIncreaseIndent:
    case miDecreaseIndent:
        Indent(p, index == miIncreaseIndent);
        break;
    case miBullets:
    case miNumbering:
        List(p, index == miNumbering);
        break;
    case miSetRevision:
        QuestionSheet(p, false);
        DrawState(p, StateEdited);
        break;
    case miInsertPicture:
        Picture(p);
        break;
    case miInsertSymbol:
        Glyphs(p, QString(QChar(0x03a9)), QPointF(8, 8), 12, Blue);
        break;
    case miUndoText:
    case miRedoText:
        TextLines(p, 2.5, 13.5, 12.5, 2, Grey);
        p.save();
        // Scaled to 0.75 the arrow sits above the grey lines; save and restore keep the scale to
        // the arrow alone.
        p.scale(0.75, 0.75);
        CurvedArrow(p, index == miRedoText);
        p.restore();
        break;
    case miSaveText:
        Sheet(p, QRectF(1.5, 1.5, 9, 11));
        TextLines(p, 3.5, 8.0, 5.0, 2, Blue);
        Disk(p, QPointF(6, 6), 0.62);
        break;
    case miCamera:
        MovieCamera(p);
        break;
    case miMicrophone:
        Microphone(p);
        break;
    case miMultipleChoice:
        QuestionSheet(p, true);
        break;
    case miSpellCheck:
        Glyphs(p, QStringLiteral("ABC"), QPointF(8, 4), 5.5, Outline, true);
        p.setPen(Pen(Green, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3.5, 11.0), QPointF(6.5, 14.0), QPointF(13.5, 7.5)}));
        break;
    case miInsertFile:
        Sheet(p, QRectF(5.5, 1.5, 9, 13));
        TextLines(p, 7.5, 12.5, 5.5, 4, Blue);
        // A wide paper-coloured line first clears the sheet's edge under the shaft, so that the
        // green arrow stands out against it.
        p.setPen(Pen(Paper, 3.4));
        p.drawLine(QPointF(1.0, 8.0), QPointF(7.5, 8.0));
        Arrow(p, QPointF(1.0, 8.0), QPointF(8.5, 8.0), Green);
        break;
    case miInsertObject:
        Sheet(p, QRectF(2.5, 1.5, 11, 13));
        p.setPen(Pen(Outline, 0.8));
        p.setBrush(LightAmber);
        p.drawRect(QRectF(4.5, 4.5, 5, 5));
        p.setBrush(Blue);
        p.drawEllipse(QPointF(9.5, 10.0), 2.6, 2.6);
        break;
    case miSearch:
        p.setPen(Pen(Outline, 1.6));
        p.setBrush(QColor(0xd8, 0xe8, 0xfa));
        p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        p.setPen(Pen(Outline, 2.4));
        p.drawLine(QPointF(9.8, 9.8), QPointF(14.5, 14.5));
        break;
    default:
        break;
    }
}

bool MenuImageDrawn(int index)
{
    // The ranges follow the declared order of the mi constants, so any index between two bounds is
    // accepted, and one without a case in DrawMenu gives a transparent picture.
    return (index >= miNew && index <= miSaveText) ||
           (index >= miCamera && index <= miSpellCheck) || index == miSearch ||
           (index >= miStrikeOut && index <= miInsertObject);
}

} // namespace

QPixmap ObjectPixmap(int index, int state, qreal devicePixelRatio)
{
    // Out-of-range indexes give a null pixmap; only the lowest three bits of `state` are drawn,
    // and other bits are ignored.
    if (index < 0 || index >= ObjectImageCount)
        return {};
    return Render(
        [&](QPainter& p) {
            DrawObject(p, index);
            // The marks are drawn after the object so that they sit on top of it.
            DrawState(p, state & 7);
        },
        devicePixelRatio);
}

QIcon ObjectIcon(int index, int state)
{
    if (index < 0 || index >= ObjectImageCount)
        return {};
    // Function-local and never cleared, so each picture is rendered once per run.
    static QHash<int, QIcon> cache;
    // The key packs the index with the three state bits: index 5 with state 3 gives 43. Masking as
    // ObjectPixmap does makes states that draw the same picture share an entry.
    int key = index * 8 + (state & 7);
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    QIcon icon;
    // Pixmaps at ratio 1 and 2 let QIcon pick the sharper one on high-density screens.
    icon.addPixmap(ObjectPixmap(index, state, 1.0));
    icon.addPixmap(ObjectPixmap(index, state, 2.0));
    cache.insert(key, icon);
    return icon;
}

QIcon MenuIcon(int index)
{
    // Indexes without a drawing give a null QIcon, which isNull reports.
    if (!MenuImageDrawn(index))
        return {};
    static QHash<int, QIcon> cache;
    auto it = cache.find(index);
    if (it != cache.end())
        return *it;
    QIcon icon;
    for (qreal dpr : {1.0, 2.0})
        icon.addPixmap(Render([&](QPainter& p) { DrawMenu(p, index); }, dpr));
    cache.insert(index, icon);
    return icon;
}

namespace {

void DrawApplication(QPainter& p)
{
    Book(p, false);
    p.setPen(Pen(Paper, 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath q;
    q.moveTo(7.0, 7.5);
    q.cubicTo(7.0, 5.0, 11.5, 5.0, 11.5, 7.2);
    q.cubicTo(11.5, 8.8, 9.3, 8.8, 9.3, 10.3);
    p.drawPath(q);
}

} // namespace

QIcon ApplicationIcon()
{
    QIcon icon;
    // Four ratios, rendered anew on each call rather than cached.
    for (qreal dpr : {1.0, 2.0, 3.0, 4.0})
        icon.addPixmap(Render(DrawApplication, dpr));
    return icon;
}

QPixmap ApplicationPixmap(int side, qreal devicePixelRatio)
{
    // The render ratio gives the pixmap side times ratio pixels: side 48 at ratio 2 renders at 6,
    // giving 96 pixels. The pixmap is then marked ratio 2, so it measures 48 logical pixels.
    QPixmap pixmap = Render(DrawApplication, side * devicePixelRatio / 16.0);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace Images
