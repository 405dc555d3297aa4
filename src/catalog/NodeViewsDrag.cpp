// Dragging nodes between tree and list views, within one window and between
// the windows of two documents. The rules (what may be dropped where, copy
// or move, the undo steps) are the store's (store/NodeDrag.h); the views
// follow the mouse and the keyboard and draw the cursors.

#include "catalog/NodeViews.h"

#include "store/NodeDrag.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPainter>
#include <QPainterPath>

#include <memory>

namespace {

// The drag in progress, shared by every view of the process. BeginDrag creates it and EndDrag
// releases it. The enter, move and drop handlers ignore any event while it is null, so a drop is
// only taken while this process runs a drag of its own.
std::unique_ptr<TTavDragObject> activeDrag;

// Turns Qt's modifier keys into the store's shift-state bits. For example, Ctrl+Shift gives
// ssShift | ssCtrl. Modifiers other than Shift, Alt and Ctrl are dropped.
uint8_t ShiftBits(Qt::KeyboardModifiers modifiers)
{
    uint8_t bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= ssShift;
    if (modifiers & Qt::AltModifier)
        bits |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        bits |= ssCtrl;
    return bits;
}

// Draws a filled black pointer outlined in white, with its tip at the pixmap's top-left corner, so
// it shows on light and dark backgrounds alike.
void DrawArrow(QPainter& p)
{
    QPainterPath arrow;
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 16);
    arrow.lineTo(4, 12);
    arrow.lineTo(7, 18);
    arrow.lineTo(9, 17);
    arrow.lineTo(6, 11);
    arrow.lineTo(11, 11);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
}

// Draws a 10x8 white page with a black frame, its top-left corner at (x, y).
void DrawPage(QPainter& p, int x, int y)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(x, y, 10, 8);
}

} // namespace

QString NodeDragMimeType()
{
    return QStringLiteral("application/x-quorvat.nodes");
}

// Builds a 32x32 drag cursor from the arrow and a badge. The no-drop cursor gets a red crossed
// circle and nothing else. The ...N variants get a second page at (16,16), drawn first so it lies
// behind the one at (13,19). The copy variants add a boxed plus sign at the bottom right. Any
// other value gives the arrow with a single page.
QPixmap DragCursorPixmap(int cursor)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    DrawArrow(p);
    if (cursor == crDragNoDrop) {
        p.setPen(QPen(Qt::red, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPoint(20, 22), 7, 7);
        p.drawLine(15, 27, 25, 17);
        return pixmap;
    }
    bool several = cursor == crDragCopyN || cursor == crDragMoveN;
    if (several)
        DrawPage(p, 16, 16);
    DrawPage(p, 13, 19);
    if (cursor == crDragCopy1 || cursor == crDragCopyN) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(22, 24, 8, 8);
        p.drawLine(24, 28, 28, 28);
        p.drawLine(26, 26, 26, 30);
    }
    return pixmap;
}

// Returns the current drag object, or null when no drag begun in this process is running.
TTavDragObject* ActiveNodeDrag()
{
    return activeDrag.get();
}

// Takes the list or the tree selection, depending on how the view shows its items. Returns null,
// so that no drag starts, when CanStartDrag refuses them. The payload carries only the process id.
// The nodes themselves stay in activeDrag.
QMimeData* TNodeView::BeginDrag()
{
    TTavObjs nodes = IsList() ? GetListSelection(this) : GetTreeSelection(this);
    if (!CanStartDrag(nodes))
        return nullptr;
    // Any earlier drag object is dropped here and replaced.
    activeDrag = std::make_unique<TTavDragObject>(nodes);
    auto* mime = new QMimeData;
    mime->setData(NodeDragMimeType(), QByteArray::number(QCoreApplication::applicationPid()));
    return mime;
}

void TNodeView::EndDrag()
{
    activeDrag.reset();
}

// Returns the node under the point. In list mode, an empty spot falls back to DropFallback's node
// if one is set. Otherwise it returns null, and the store judges a null target like any other.
TTavObj* TNodeView::DropTargetAt(const QPoint& position) const
{
    if (QTreeWidgetItem* item = itemAt(position))
        return ItemNode(item);
    return IsList() && DropFallback ? DropFallback() : nullptr;
}

// The actions Qt suggests are ignored. The drag always offers copy and move, with move as the
// default, and picks each cursor by whether one node or several are dragged. exec blocks until the
// drop or the cancel, and EndDrag then clears activeDrag in either case.
void TNodeView::startDrag(Qt::DropActions)
{
    QMimeData* mime = BeginDrag();
    if (!mime)
        return;
    // activeDrag cannot be null here, because BeginDrag has just set it.
    bool several = activeDrag->Nodes.size() > 1;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setDragCursor(DragCursorPixmap(several ? crDragCopyN : crDragCopy1), Qt::CopyAction);
    drag->setDragCursor(DragCursorPixmap(several ? crDragMoveN : crDragMove1), Qt::MoveAction);
    drag->setDragCursor(DragCursorPixmap(crDragNoDrop), Qt::IgnoreAction);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    EndDrag();
}

void TNodeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (activeDrag && event->mimeData()->hasFormat(NodeDragMimeType()))
        event->accept();
    else
        event->ignore();
}

void TNodeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!activeDrag || !event->mimeData()->hasFormat(NodeDragMimeType())) {
        event->ignore();
        return;
    }
    // Re-judged on every move, so the cursor follows both the node under the mouse and the keys
    // held right now. Update sets DropFlags.
    activeDrag->Update(DropTargetAt(event->position().toPoint()), ShiftBits(event->modifiers()));
    if (activeDrag->DropFlags & dfAccepted) {
        // dfCopy chooses the copy action; without it the drop is a move.
        event->setDropAction((activeDrag->DropFlags & dfCopy) ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TNodeView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Nothing to undo on leaving: activeDrag lives until startDrag finishes.
    event->accept();
}

void TNodeView::dropEvent(QDropEvent* event)
{
    if (!activeDrag || !event->mimeData()->hasFormat(NodeDragMimeType())) {
        event->ignore();
        return;
    }
    // Target and modifiers are read again at the drop itself, so a key pressed after the last move
    // still counts.
    TTavObj* target = DropTargetAt(event->position().toPoint());
    bool dropped = false;
    try {
        // An EAbort ends the drop silently. An ETavError is shown to the user. Both leave dropped
        // false, so the event is ignored. Any other exception passes on to the caller.
        dropped = DropObjects(*activeDrag, target, ShiftBits(event->modifiers()));
    } catch (const EAbort&) {
    } catch (const ETavError& e) {
        UserInteraction().Message(TMsgKind::Error, e.what(), TMsgButtons::Ok);
    }
    // The store has moved or copied the nodes; the views follow its
    // notifications, so the drag source must not remove anything itself.
    event->setDropAction(Qt::CopyAction);
    if (dropped)
        event->accept();
    else
        event->ignore();
}
