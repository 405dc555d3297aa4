#pragma once
// Tree and report-style list views of document nodes: filling them, the
// caption, image, overlay and font of every item, keeping them in step with
// single changes of the document, turning their selections into node
// arrays, and renaming nodes from an in-place label edit.
//
// Every item carries its node; a view never owns nodes. A view may carry a
// lookup table from node to item; when it does, every operation that makes
// or removes an item keeps the table, and finding the item of a node costs
// no walk.

#include "store/CatalogNodes.h"

#include <QHash>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <variant>

using TNodeLookupTable = QHash<TTavObj*, QTreeWidgetItem*>;

// A tree (one item per catalog, area, topic or question) or a report-style
// list (one row per child of a container).
class TNodeView : public QTreeWidget {
    Q_OBJECT
public:
    enum TKind { vkTree, vkList };
    explicit TNodeView(TKind kind, QWidget* parent = nullptr);
    ~TNodeView() override;

    TKind Kind() const { return FKind; }
    bool IsList() const { return FKind == vkList; }

    // The optional lookup table; the view owns the attached table.
    void AttachLookupTable();
    void DetachLookupTable();
    TNodeLookupTable* LookupTable() const { return FLookup.get(); }

    // Called when an in-place label edit ends with the text typed; the
    // default stores it with RenameElement.
    std::function<void(TTavObj* node, const QString& text)> OnRename;

    // While positive, the view sends no signals (fills and adjustments).
    void DisableEventHandlers()
    {
        if (FDisabled++ == 0)
            FOldBlocked = blockSignals(true);
    }
    void EnableEventHandlers()
    {
        if (--FDisabled == 0)
            blockSignals(FOldBlocked);
    }

    // Starts label editing of the item (false when it has no node).
    bool EditLabel(QTreeWidgetItem* item);
    bool IsEditingLabel() const;
    // Ends a label edit without storing what was typed.
    void CancelLabelEdit();

    // Dragging nodes (NodeViewsDrag.cpp): the drop target is the node of
    // the item under the mouse, or what DropFallback gives (the list's
    // container) where there is none. BeginDrag makes the drag object of
    // the view's selection and the data that travels with it (null when
    // the selection cannot be dragged); EndDrag forgets it.
    std::function<TTavObj*()> DropFallback;
    QMimeData* BeginDrag();
    static void EndDrag();
    TTavObj* DropTargetAt(const QPoint& position) const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TKind FKind;
    std::unique_ptr<TNodeLookupTable> FLookup;
    int FDisabled = 0;
    bool FOldBlocked = false;
};

// Event handlers off and no repaint for a scope; restored also on failure.
class TViewFillGuard {
public:
    explicit TViewFillGuard(TNodeView* view);
    ~TViewFillGuard();
    TViewFillGuard(const TViewFillGuard&) = delete;
    TViewFillGuard& operator=(const TViewFillGuard&) = delete;

private:
    TNodeView* FView;
    bool FUpdates;
};

// The MIME type of node drags, and the pictures of the drag cursors
// (crDragNoDrop .. crDragMoveN of store/NodeDrag.h), drawn by the program.
QString NodeDragMimeType();
QPixmap DragCursorPixmap(int cursor);
class TTavDragObject;
// The drag in progress in this process, or null.
TTavDragObject* ActiveNodeDrag();

// ---------------------------------------------------------------- items

TTavObj* ItemNode(const QTreeWidgetItem* item);
TNodeLookupTable* GetNodeLookupTable(const TNodeView* view);
// The item of a node (through the lookup table when there is one).
QTreeWidgetItem* FindNodeItem(const TNodeView* view, TTavObj* node);

// ---------------------------------------------------------------- images

// The node rules themselves (level, caption, state bits, domain characters)
// are the store's (store/CatalogNodes.h); these map them to pictures.
int ObjImageIndex(TTavObj* node, bool forList);
int ObjSelectedIndex(TTavObj* node, bool forList);
// The state picture (1..7, 0 for none) and the overlay shown in its place.
int ObjStateIndex(TTavObj* node, bool forList);
int ObjOverlayIndex(TTavObj* node);

// ---------------------------------------------------------------- filling

QTreeWidgetItem* PutCatalogIntoTreeView(TNodeView* tree, TTavFile* document,
                                        ITavObjFilter* filter = nullptr);
void FillChildrenIntoTreeView(TNodeView* tree, QTreeWidgetItem* item,
                              ITavObjFilter* filter = nullptr);
QTreeWidgetItem* QuickNewTreeNode(TNodeView* tree, QTreeWidgetItem* parent, TTavObj* node,
                                  bool sameSelectedImage = false);
QTreeWidgetItem* MakeNewTreeNodeWithoutChildren(TNodeView* tree, QTreeWidgetItem* parent,
                                                TTavObj* node);
QTreeWidgetItem* MakeNewTreeNode(TNodeView* tree, QTreeWidgetItem* parent, TTavObj* node);
void UpdateTreeNode(TNodeView* tree, QTreeWidgetItem* item, TTavObj* node,
                    bool sameSelectedImage = false);
void PutChildrenIntoListView(TTavObj* container, TNodeView* list);
void UpdateListItem(QTreeWidgetItem* item, TTavObj* node);

// ---------------------------------------------------------------- single changes

void CheckTreeInsertion(TNodeView* tree, TTavObj* node, bool select);
void CheckTreeDeletion(TNodeView* tree, TTavObj* node);
void CheckTreeMotion(TNodeView* tree, TTavObj* node);
void CheckTreeModification(TNodeView* tree, TTavObj* node);
// Captions, images and state pictures of the node and its ancestors, after a
// change in the node's subtree (ancestors whose state stays are left alone).
void CheckTreePathUp(TNodeView* tree, TTavObj* node);

// Flags of CheckListInsertion: select, make the single current row, focus.
enum TListInsertFlags { lfSelect = 1, lfCurrent = 2, lfFocus = 4 };
void CheckListInsertion(TNodeView* list, TTavObj* node, bool belongs, int flags = 0);
void CheckListDeletion(TNodeView* list, TTavObj* node, bool belongs);
void CheckListMotion(TNodeView* list, TTavObj* node, bool belongs);
void CheckListModification(TNodeView* list, TTavObj* node, bool belongs);

// ---------------------------------------------------------------- selections

using TSelectionSourceItem = std::variant<TNodeView*, QTreeWidgetItem*, TTavObj*>;
// Raises "Ungültige Elementauswahl" when the nodes belong to different documents.
TTavObjs MakeSelectionList(std::initializer_list<TSelectionSourceItem> items);
TTavObjs GetTreeSelection(TNodeView* tree);
TTavObjs GetListSelection(TNodeView* list);
void SetListSelection(TNodeView* list, const TTavObjs& nodes);
