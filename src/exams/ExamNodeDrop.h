#pragma once
// The tree and list of the exam collection window. Besides the drags of
// the collection's own nodes, they take questions dragged from a catalog
// window: dropped on an exam, a template or one of their entries, the
// questions become selection entries there (as their text references
// would when pasted).

#include "catalog/NodeViews.h"

class TExamNodeView : public TNodeView {
    Q_OBJECT
public:
    using TNodeView::TNodeView;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// Whether the catalog nodes can become entries at `target` (an exam, a
// template or an entry of a collection).
bool CanDropCatalogNodes(TTavObj* target, const TTavObjs& nodes);
// Makes them entries there in one undo step "{0} einfügen"; false when refused.
bool DropCatalogNodes(TTavObj* target, const TTavObjs& nodes);
