/*
 * Lets the exam views take nodes dragged from a catalog window. Each drag handler first asks
 * CatalogDrag whether the active node drag carries catalog nodes, and hands any other drag to
 * TNodeView unchanged. While moving, the event is accepted as a copy only over a target that
 * CanDropCatalogNodes approves. On drop, DropCatalogNodes checks again, turns the nodes into
 * clipboard text data and pastes it as references in one transaction; an ETavError is shown as an
 * error message and an EAbort ends the drop silently.
 */
#include "exams/ExamNodeDrop.h"

#include "store/EditActions.h"
#include "store/NodeDrag.h"
#include "store/TavExam.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"

#include <QDragMoveEvent>
#include <QDropEvent>

namespace {

// The dragged nodes when they come from a catalog, else none.
const TTavObjs* CatalogDrag(const QMimeData* mime)
{
    // The drag counts as a catalog drag only with the node-drag format, at least one node, and a
    // first node whose file has the KATL root key; only the first node is checked.
    TTavDragObject* drag = ActiveNodeDrag();
    if (!drag || !mime->hasFormat(NodeDragMimeType()) || drag->Nodes.empty() ||
        !drag->Nodes.front() || drag->Nodes.front()->File->RootKey() != Keys::KATL)
        return nullptr;
    return &drag->Nodes;
}

} // namespace

bool CanDropCatalogNodes(TTavObj* target, const TTavObjs& nodes)
{
    TTavExam* exam = ExamOf(target);
    int kind = GetObjType(target);
    // Refuses without an exam, for a read-only exam, for an object type below 1 and for an empty
    // node list.
    if (!exam || exam->IsReadOnly() || kind < 1 || nodes.empty())
        return false;
    for (TTavObj* node : nodes) {
        // A null node gets level -1 and refuses the whole drop.
        int level = node ? CatalogLevel(node) : -1;
        // An exam takes questions only; a template also areas and topics.
        if (level < 1 || ((kind == 1 || kind == 3) && level != 3))
            return false;
    }
    // A paste with null data only asks whether a reference paste at the target is possible.
    return exam->PasteData({target}, nullptr, TTavExam::cfReference);
}

bool DropCatalogNodes(TTavObj* target, const TTavObjs& nodes)
{
    if (!CanDropCatalogNodes(target, nodes))
        return false;
    // The text data is built by the file of the first node.
    TTavFile* catalog = nodes.front()->File;
    std::string format;
    std::vector<uint8_t> data;
    if (!catalog->TextClipboardData(nodes, 1, format, data))
        return false;
    TTavExam* exam = ExamOf(target);
    // The paste runs inside a transaction, which is committed as one undo step named after the
    // nodes only when the paste succeeds.
    auto transaction = exam->BeginTransaction();
    if (!exam->PasteData({target}, &data, TTavExam::cfReference))
        return false;
    transaction->Commit(SelectionStepName("{0} einfügen", nodes));
    return true;
}

void TExamNodeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (CatalogDrag(event->mimeData()))
        event->accept();
    else
        TNodeView::dragEnterEvent(event);
}

void TExamNodeView::dragMoveEvent(QDragMoveEvent* event)
{
    const TTavObjs* nodes = CatalogDrag(event->mimeData());
    if (!nodes) {
        TNodeView::dragMoveEvent(event);
        return;
    }
    if (CanDropCatalogNodes(DropTargetAt(event->position().toPoint()), *nodes)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TExamNodeView::dropEvent(QDropEvent* event)
{
    const TTavObjs* nodes = CatalogDrag(event->mimeData());
    if (!nodes) {
        TNodeView::dropEvent(event);
        return;
    }
    bool dropped = false;
    try {
        dropped = DropCatalogNodes(DropTargetAt(event->position().toPoint()), *nodes);
    } catch (const EAbort&) {
    } catch (const ETavError& e) {
        UserInteraction().Message(TMsgKind::Error, e.what(), TMsgButtons::Ok);
    }
    // The drop is reported as a copy, so the source does not remove the dragged nodes; a refused
    // drop is ignored.
    event->setDropAction(Qt::CopyAction);
    if (dropped)
        event->accept();
    else
        event->ignore();
}
