/*
 * Draws a horizontal ruler above a rich-edit pane and turns mouse drags on it into
 * paragraph-format changes. Recompute turns the page width and margins, held in twips, into pixel
 * positions. paintEvent rebuilds only the cached images whose FDirty bit is set (1 for the scale,
 * 2 for the tab-kind button, 4 for the markers) and copies them shifted so the left margin sits at
 * FOrigin. A press picks a marker or the tab strip and fills FDrag; DragTo rebuilds FFormat at
 * each move, and EndDrag restores the format from before the drag and hands the result to OnApply.
 * MakePaneRuler wires one ruler to a pane through OnBeforePaint and OnApply.
 */
#include "textedit/Ruler.h"

#include "shell/RichEditControl.h"
#include "support/MulDiv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>

namespace {

// The tab-kind button (a 15-pixel box at x 2) shows left of the text when
// the text starts at least this far right, as the question pane's does.
constexpr int ButtonRoom = 18;

enum : uint32_t {
    MaskStart = PFM_STARTINDENT,
    MaskRight = PFM_RIGHTINDENT,
    MaskOffset = PFM_OFFSET
};

QColor TickColor()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}
QColor BackgroundColor()
{
    return QGuiApplication::palette().color(QPalette::Button);
}
QColor ShadowColor()
{
    return QGuiApplication::palette().color(QPalette::Mid);
}
QColor GreyColor()
{
    return QColor(150, 150, 150);
}

// The guide line over the pane: a dotted vertical line that lets the mouse
// through.
class TEditLine : public QWidget {
public:
    explicit TEditLine(QWidget* parent) : QWidget(parent)
    {
        // The guide sits over the pane without taking the clicks meant for it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Filling every other pixel gives the dotted look.
        for (int y = 0; y < height(); y += 2)
            painter.fillRect(0, y, 1, 1, Qt::black);
    }
};

// The marker pictures, drawn centred on x (the marker's pixel position).
void DrawTriangle(QPainter& p, int x, int top, bool up, const QColor& fill)
{
    QPainterPath path;
    if (up) {
        // The tip sits at x+0.5 and the base runs from x-3.5 to x+4.5, so the triangle is
        // symmetric about pixel column x.
        path.moveTo(x + 0.5, top);
        path.lineTo(x + 4.5, top + 4.5);
        path.lineTo(x - 3.5, top + 4.5);
    } else {
        path.moveTo(x - 3.5, top);
        path.lineTo(x + 4.5, top);
        path.lineTo(x + 0.5, top + 4.5);
    }
    path.closeSubpath();
    p.setPen(QPen(TickColor(), 1));
    p.setBrush(fill);
    p.drawPath(path);
}

void DrawTab(QPainter& p, int x, int kind, const QColor& color)
{
    const int top = 8, bottom = 13;
    // Kinds above 4 are drawn as a bar.
    switch (std::min(kind, 4)) {
    case 0: // left: an L
        p.fillRect(x, top, 2, bottom - top + 1, color);
        p.fillRect(x, bottom - 1, 5, 2, color);
        break;
    case 1: // centred: an inverted T
        p.fillRect(x, top, 2, bottom - top + 1, color);
        p.fillRect(x - 3, bottom - 1, 8, 2, color);
        break;
    case 2: // right: a mirrored L
        p.fillRect(x, top, 2, bottom - top + 1, color);
        p.fillRect(x - 3, bottom - 1, 5, 2, color);
        break;
    case 3: // decimal: an inverted T with a dot
        p.fillRect(x, top, 2, bottom - top + 1, color);
        p.fillRect(x - 3, bottom - 1, 8, 2, color);
        p.fillRect(x + 3, top + 2, 2, 2, color);
        break;
    default: // bar
        p.fillRect(x, top - 1, 2, bottom - top + 2, color);
        break;
    }
}

} // namespace

TRuler::TRuler(QWidget* parent) : QWidget(parent)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        FPpi = std::max(1, qRound(screen->logicalDotsPerInchX()));
    setFixedHeight(RulerHeight);
    setFocusPolicy(Qt::NoFocus);
    Recompute();
}

TRuler::~TRuler()
{
    // The event filter is removed in case the ruler is destroyed mid-drag. The guide is deleted
    // here because its parent is the pane's viewport, not this ruler.
    qApp->removeEventFilter(this);
    delete FGuide;
}

QSize TRuler::sizeHint() const
{
    return QSize(FOrigin + FPageWidthPx - FLeftMarginPx, RulerHeight);
}

void TRuler::Recompute()
{
    // Keeping at least one pixel keeps the scale and marker images non-empty.
    FPageWidthPx = std::max(1, MulDiv(FDimensions[PageWidth], FPpi, 1440));
    FLeftMarginPx = MulDiv(FDimensions[LeftMargin], FPpi, 1440);
    // The right margin's pixel position, measured from the page's left edge.
    FRightMarginPx = MulDiv(FDimensions[PageWidth] - FDimensions[RightMargin], FPpi, 1440);
}

void TRuler::SetDimension(int index, int value)
{
    // Only indices 0 to 3 exist; an unchanged value causes no redraw.
    if (index < 0 || index > 3 || FDimensions[index] == value)
        return;
    FDimensions[index] = value;
    Recompute();
    // Both the scale and the markers depend on the dimensions.
    FDirty |= 1 | 4;
    update();
}

void TRuler::SetPage(int pageWidth, int leftMargin, int rightMargin)
{
    // Once a page is fixed, SetFormat no longer derives the page from the window width.
    FFixedPage = true;
    SetDimension(PageWidth, pageWidth);
    SetDimension(LeftMargin, leftMargin);
    SetDimension(RightMargin, rightMargin);
}

void TRuler::SetTabKind(int kind)
{
    kind = std::clamp(kind, 0, 4);
    if (kind == FTabKind)
        return;
    FTabKind = kind;
    FDirty |= 2;
    update();
}

void TRuler::SetOrigin(int x)
{
    if (x == FOrigin)
        return;
    FOrigin = x;
    update();
}

void TRuler::SetShowButton(bool on)
{
    FShowButton = on;
    update();
}

int TRuler::TextWidth() const
{
    return FDimensions[PageWidth] - FDimensions[RightMargin] - FDimensions[LeftMargin];
}

int TRuler::ToX(int twips) const
{
    return twips == None ? None : MulDiv(twips, FPpi, 1440) + FOrigin;
}

int TRuler::FromX(int x) const
{
    return MulDiv(x - FOrigin, 1440, FPpi);
}

// Rounds to the nearest 2.5 mm step measured from base in the given direction. Twips become
// hundredths of a millimetre, are rounded to a multiple of 250, and are converted back. For
// example, 700 twips are about 1235 hundredths, which round to 1250, about 709 twips.
int TRuler::Snap(int twips, int direction, int base)
{
    int v = MulDiv(twips * direction + base, 2540, 1440);
    v = (v + 125) / 250 * 250;
    return MulDiv(v, 1440, 2540) * direction + base;
}

bool TRuler::SetFormat(IRichEditWindow* window, const TParaFormat& format, const QColor& color)
{
    // Without a fixed page, the page is the client width less 9 pixels, with one-inch margins on
    // either side.
    if (window && !FFixedPage) {
        int clientWidth = window->GetClientRect().width();
        SetDimension(LeftMargin, 1440);
        SetDimension(RightMargin, 1440);
        SetDimension(PageWidth, 1440 + MulDiv(std::max(0, clientWidth - 9), 1440, FPpi) + 1440);
    }
    if (color != FPaneColor) {
        FPaneColor = color;
        FDirty |= 1;
    }
    const uint32_t shown = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_TABSTOPS;
    // The markers are redrawn only when a shown value or its known-bit changes.
    if ((format.Mask & shown) != (FFormat.Mask & shown) ||
        format.StartIndent != FFormat.StartIndent || format.Offset != FFormat.Offset ||
        format.RightIndent != FFormat.RightIndent || format.Tabs != FFormat.Tabs)
        FDirty |= 4;
    // During a drag FFormat holds the dragged state, so reports from the pane do not overwrite it.
    if (!Dragging())
        FFormat = format;
    return FDirty != 0;
}

void TRuler::PrintNumber(QPainter& painter, int x, int number)
{
    if (number == 0)
        return;
    QString text = QString::number(number);
    QFontMetrics metrics(painter.font());
    int c = metrics.horizontalAdvance(text);
    int x0 = x - (c - 1) / 2;
    // Labels are skipped when they would run off either end or cross the 2-pixel margin gaps.
    if (x0 <= 0 || x0 + c >= FPageWidthPx - 1)
        return;
    if (!(x0 > FLeftMarginPx - 2 || x0 + c < FLeftMarginPx))
        return;
    if (!(x0 > FRightMarginPx || x0 + c < FRightMarginPx + 2))
        return;
    painter.setPen(TickColor());
    painter.drawText(QRect(x0, 5, c + 1, 13), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void TRuler::DrawScale()
{
    FScale = QImage(FPageWidthPx, RulerHeight, QImage::Format_ARGB32_Premultiplied);
    FScale.fill(BackgroundColor());
    QPainter p(&FScale);
    p.fillRect(0, 5, FPageWidthPx, 13, ShadowColor());
    p.fillRect(FLeftMarginPx - 2, 0, 2, RulerHeight, BackgroundColor());
    p.fillRect(FRightMarginPx, 0, 2, RulerHeight, BackgroundColor());
    p.fillRect(FLeftMarginPx, 5, FRightMarginPx - FLeftMarginPx, 13, FPaneColor);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(9);
    p.setFont(font);
    // g is the left margin in tenths of a millimetre. The loop starts at the first 2.5 mm step
    // right of the page edge, counted from the text's left edge; for example, a 1440-twip margin
    // gives g = 254 and a start of -250.
    int g = MulDiv(FDimensions[LeftMargin], 254, 1440);
    for (int n = -(g / 25) * 25;; n += 25) {
        int x = MulDiv(n, FPpi, 254) + FLeftMarginPx;
        if (x >= FPageWidthPx)
            break;
        // No tick is drawn on the first two pixels, in the margin gaps, or on the last pixel.
        if (x < 2 || (x >= FLeftMarginPx - 2 && x <= FLeftMarginPx) ||
            (x >= FRightMarginPx && x <= FRightMarginPx + 2) || x >= FPageWidthPx - 1)
            continue;
        // n steps by 25 tenths: every 5 mm gets a taller tick, and every whole centimetre gets its
        // number instead.
        if (n % 50 != 0)
            p.fillRect(x, 10, 1, 2, TickColor());
        else if (n % 100 != 0)
            p.fillRect(x, 9, 1, 5, TickColor());
        else
            PrintNumber(p, x, std::abs(n) / 100);
    }
}

void TRuler::DrawMarkers()
{
    FMarkers = QImage(FPageWidthPx, RulerHeight, QImage::Format_ARGB32_Premultiplied);
    FMarkers.fill(Qt::transparent);
    QPainter p(&FMarkers);
    auto px = [&](int twips) { return MulDiv(twips, FPpi, 1440) + FLeftMarginPx; };
    const TParaFormat& f = FFormat;

    // The default tab stops after the last set one.
    int interval = std::max(1, FDimensions[DefaultTab]);
    // A tab's position is in its low 24 bits and its kind in the bits above.
    int last = f.Tabs.empty() ? interval : (f.Tabs.back() & 0xFFFFFF);
    // Default stops start at the last set stop rounded up to the interval; for example, an
    // interval of 720 and a last stop at 1000 give 1440, 2160 and so on up to the right margin.
    for (int n = interval * ((last + interval - 1) / interval); px(n) < FRightMarginPx;
         n += interval)
        if (n > 0)
            p.fillRect(px(n), 19, 1, 3, ShadowColor());

    const QColor face = BackgroundColor(), grey = GreyColor();
    bool startKnown = f.Mask & MaskStart, offsetKnown = f.Mask & MaskOffset;
    // Following lines: an upward triangle with the square below it.
    int following = px(f.StartIndent + f.Offset);
    // A marker is grey when its mask bit is clear, that is, when its value is not known.
    QColor fill = startKnown && offsetKnown ? face : grey;
    DrawTriangle(p, following, 11, true, fill);
    p.setPen(QPen(TickColor(), 1));
    p.setBrush(fill);
    p.drawRect(following - 3, 17, 7, 5);
    // First line: a downward triangle.
    DrawTriangle(p, px(f.StartIndent), 3, false, startKnown ? face : grey);
    // Right indent.
    DrawTriangle(p, px(TextWidth() - f.RightIndent), 11, true, (f.Mask & MaskRight) ? face : grey);
    QColor tabColor = (f.Mask & PFM_TABSTOPS) ? TickColor() : grey;
    for (int32_t tab : f.Tabs)
        DrawTab(p, px(tab & 0xFFFFFF), (tab >> 24) & 0xF, tabColor);
}

void TRuler::DrawButton()
{
    FButton = QImage(24, 24, QImage::Format_ARGB32_Premultiplied);
    FButton.fill(Qt::transparent);
    QPainter p(&FButton);
    p.setPen(ShadowColor());
    p.setBrush(BackgroundColor().lighter(105));
    p.drawRect(2, 2, 15, 15);
    DrawTab(p, 9, FTabKind, TickColor());
}

void TRuler::paintEvent(QPaintEvent*)
{
    if (OnBeforePaint)
        OnBeforePaint();
    if (FDirty & 1)
        DrawScale();
    if (FDirty & 4)
        DrawMarkers();
    if ((FDirty & 2) && FShowButton)
        DrawButton();
    // With the button shown, every bit is cleared. With it hidden, bit 2 is kept so the button is
    // drawn once it is shown.
    FDirty &= FShowButton ? 0 : 2;

    QPainter painter(this);
    const int left = 0, w = width();
    painter.fillRect(rect(), BackgroundColor());
    // d is where the scale image's left edge falls so its left margin meets FOrigin; when that is
    // left of the widget, cut columns are dropped from the image.
    int d = left + FOrigin - FLeftMarginPx, cut = 0;
    if (d < left) {
        cut = left - d;
        d = left;
    }
    int columns = std::min(FPageWidthPx - cut, left + w - d);
    if (columns > 0)
        painter.drawImage(d - left, 0, FScale, cut, 0, columns, RulerHeight);
    // The button is drawn only when there is room left of the text.
    if (FShowButton && FOrigin >= ButtonRoom)
        painter.drawImage(0, 0, FButton);
    if (columns > 0)
        painter.drawImage(d - left, 0, FMarkers, cut, 0, columns, RulerHeight);
}

bool TRuler::CheckThis(int position, int w, int y, int h, QPoint point, int& grab) const
{
    int x = ToX(position);
    // The hit box is centred on the marker's pixel, and grab keeps the marker's offset from the
    // pointer so it does not jump.
    QRect box(x - (w - 1) / 2, y, w, h);
    if (!box.contains(point))
        return false;
    grab = x - point.x();
    return true;
}

void TRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || Dragging())
        return;
    QPoint point = event->position().toPoint();
    // The click area lies just inside the 15-pixel button box.
    if (FShowButton && FOrigin >= ButtonRoom && point.x() >= 3 && point.x() <= 16 &&
        point.y() >= 3 && point.y() <= 16) {
        SetTabKind((FTabKind + 1) % 5);
        return;
    }
    if (FReadOnly)
        return;

    TDrag drag;
    drag.Working = FFormat;
    int grab = 0;
    const TParaFormat& f = FFormat;
    // Tabs are tested first, so a tab wins over an indent marker. The grabbed tab is removed from
    // Working so DragTo can insert it at the new place.
    for (size_t i = 0; i < f.Tabs.size() && drag.Target == NoTarget; ++i)
        if (CheckThis(f.Tabs[i] & 0xFFFFFF, 6, 8, 7, point, grab)) {
            drag.Target = TabStop;
            drag.KindBits = uint32_t(f.Tabs[i]) & 0xFF000000u;
            drag.Working.Tabs.erase(drag.Working.Tabs.begin() + qsizetype(i));
        }
    if (drag.Target == NoTarget) {
        int following = f.StartIndent + f.Offset;
        // At the same x, the triangle at y 11 moves only the following lines and the square at y
        // 18 moves both indents.
        if (CheckThis(following, 9, 11, 6, point, grab))
            drag.Target = FollowingLines;
        else if (CheckThis(following, 9, 18, 6, point, grab))
            drag.Target = BothIndents;
        else if (CheckThis(f.StartIndent, 9, 3, 6, point, grab))
            drag.Target = FirstLine;
        else if (CheckThis(TextWidth() - f.RightIndent, 9, 11, 6, point, grab))
            drag.Target = RightIndent;
        else if (int(f.Tabs.size()) < MaxTabs && point.x() >= ToX(0) &&
                 point.x() <= ToX(TextWidth()) && point.y() >= 7 && point.y() <= 14) {
            drag.Target = NewTab;
            grab = 0;
            drag.KindBits = uint32_t(FTabKind) << 24;
        }
    }
    if (drag.Target == NoTarget)
        return;

    drag.Grab = grab;
    drag.Max = TextWidth();
    // Both indents together keep the offset: the following lines may not go
    // left of the text's edge, nor the first line.
    drag.Min = drag.Target == BothIndents ? std::max(0, f.Offset) : 0;
    // The right indent is measured from the text's right edge, so Snap places its grid from that
    // edge.
    drag.Direction = drag.Target == RightIndent ? -1 : 1;
    drag.Base = drag.Target == RightIndent ? drag.Max : 0;
    drag.Before = FFormat;
    FDrag = drag;
    // The guide is created at the first drag, inside the pane's viewport.
    if (FControl && !FGuide) {
        FGuide = new TEditLine(FControl->viewport());
        FGuide->hide();
    }
    // Escape ends a drag wherever the keyboard focus is.
    qApp->installEventFilter(this);
    DragTo(point, event->modifiers());
}

void TRuler::DragTo(QPoint point, Qt::KeyboardModifiers modifiers)
{
    int e = None;
    if (point.y() >= 0 && point.y() < height()) {
        // A pointer above or below the ruler gives None, meaning off the ruler. Ctrl skips
        // snapping. The max keeps the clamp's lower bound no greater than its upper bound.
        e = std::clamp(FromX(point.x() + FDrag.Grab), FDrag.Min, std::max(FDrag.Min, FDrag.Max));
        if (!(modifiers & Qt::ControlModifier))
            e = std::clamp(Snap(e, FDrag.Direction, FDrag.Base), FDrag.Min,
                           std::max(FDrag.Min, FDrag.Max));
    }
    if (e == FDrag.Position)
        return;
    FDrag.Position = e;
    SetGuide(ToX(e));
    // Each move starts again from Working, so changes do not pile up.
    FFormat = FDrag.Working;
    if (e != None) {
        switch (FDrag.Target) {
        case FollowingLines:
            // The following lines sit at StartIndent + Offset, so moving them changes only Offset.
            FFormat.Offset = e - FFormat.StartIndent;
            break;
        case BothIndents:
            FFormat.StartIndent = e - FFormat.Offset;
            break;
        case FirstLine:
            // The first line moves while the following lines stay put. For example, start 720 and
            // offset 360, dragged to 360, give start 360 and offset 720, so the following lines
            // stay at 1080.
            FFormat.Offset = FFormat.Offset + FFormat.StartIndent - e;
            FFormat.StartIndent = e;
            break;
        case RightIndent:
            // The right indent is the distance from the text's right edge.
            FFormat.RightIndent = FDrag.Max - e;
            break;
        case TabStop:
        case NewTab: {
            // The stop is inserted before the first stop further right, which keeps the list
            // sorted.
            auto at = std::find_if(FFormat.Tabs.begin(), FFormat.Tabs.end(),
                                   [e](int32_t t) { return (t & 0xFFFFFF) > e; });
            FFormat.Tabs.insert(at, int32_t((uint32_t(e) & 0xFFFFFF) | FDrag.KindBits));
            break;
        }
        case NoTarget:
            break;
        }
    }
    FDirty |= 4;
    repaint();
}

void TRuler::mouseMoveEvent(QMouseEvent* event)
{
    if (Dragging())
        DragTo(event->position().toPoint(), event->modifiers());
}

void TRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && Dragging()) {
        DragTo(event->position().toPoint(), event->modifiers());
        EndDrag(false);
    }
}

bool TRuler::eventFilter(QObject* watched, QEvent* event)
{
    if (Dragging() && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            EndDrag(true);
        // Every key press is swallowed during a drag.
        return true; // no typing into the pane during a drag
    }
    return QWidget::eventFilter(watched, event);
}

void TRuler::EndDrag(bool cancelled)
{
    TDrag drag = FDrag;
    // FDrag is reset and the filter and guide removed before the display is restored and OnApply
    // is called.
    FDrag = TDrag();
    qApp->removeEventFilter(this);
    SetGuide(None);
    TParaFormat result = FFormat;
    // The ruler shows the format from before the drag; the applied change appears when the pane
    // reports its format again.
    FFormat = drag.Before;
    FDirty |= 4;
    repaint();
    if (cancelled)
        return;
    // An indent or a new tab stop released off the ruler changes nothing; a
    // tab stop dragged off is removed.
    if (drag.Position == None && drag.Target != TabStop)
        return;
    switch (drag.Target) {
    case FollowingLines:
    case BothIndents:
    case FirstLine:
        // The mask names only the fields this kind of drag changed.
        result.Mask = PFM_STARTINDENT | PFM_OFFSET;
        break;
    case RightIndent:
        result.Mask = PFM_RIGHTINDENT;
        break;
    default:
        result.Mask = PFM_TABSTOPS;
        break;
    }
    if (OnApply)
        OnApply(result);
}

void TRuler::SetGuide(int x)
{
    if (!FGuide || !FControl)
        return;
    if (x == None) {
        FGuide->hide();
        return;
    }
    QWidget* viewport = FControl->viewport();
    // Maps the ruler's x through global coordinates into the viewport.
    int local = viewport->mapFromGlobal(mapToGlobal(QPoint(x, 0))).x();
    FGuide->setGeometry(local, 0, 1, viewport->height());
    FGuide->show();
    FGuide->raise();
}

TRuler* MakePaneRuler(TRichEditControl* pane, QWidget* parent)
{
    auto* ruler = new TRuler(parent);
    ruler->SetControl(pane);
    // The QPointer lets both callbacks detect a deleted pane.
    QPointer<TRichEditControl> guarded(pane);
    ruler->OnBeforePaint = [ruler, guarded] {
        if (!guarded)
            return;
        ruler->SetReadOnly(guarded->isReadOnly());
        // Position 0 of the ruler lies over the left edge of the pane's text.
        QWidget* window = ruler->window();
        if (guarded->isVisible() && guarded->window() == window) {
            // Including the document margin aligns the ruler's 0 with where the text starts.
            int margin = int(guarded->document()->documentMargin());
            int x = guarded->viewport()->mapTo(window, QPoint(margin, 0)).x() -
                    ruler->mapTo(window, QPoint(0, 0)).x();
            if (x >= 0)
                ruler->SetOrigin(x);
        }
        ruler->SetFormat(guarded, guarded->GetParaFormat(),
                         guarded->viewport()->palette().color(QPalette::Base));
    };
    ruler->OnApply = [guarded](const TParaFormat& format) {
        // Read-only is checked again when the change is applied.
        if (guarded && !guarded->isReadOnly())
            guarded->SetParaFormat(format);
    };
    // Each cursor move or edit schedules a paint, which runs OnBeforePaint and refreshes the
    // ruler's format.
    QObject::connect(pane, &QTextEdit::cursorPositionChanged, ruler, qOverload<>(&QWidget::update));
    QObject::connect(pane, &QTextEdit::textChanged, ruler, qOverload<>(&QWidget::update));
    return ruler;
}
