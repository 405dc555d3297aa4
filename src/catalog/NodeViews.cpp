/*
 * Binds QTreeWidget items to document nodes for the tree and list views, storing each node's
 * address in an item role and finding items either through the view's optional lookup table or by
 * walking the items. Fills build a whole branch of items before it joins the view and insert it in
 * one step, with signals and repaints held back by a TViewFillGuard. The CheckTree and CheckList
 * functions handle one document change each by making, deleting or moving one item. For the tree,
 * they then refresh the ancestors' captions and images through CheckTreePathUp, which stops at the
 * first ancestor whose state bits stay the same. Selections go back out as node arrays through
 * MakeSelectionList.
 */
#include "catalog/NodeViews.h"

#include "shell/Commands.h"
#include "shell/Images.h"
#include "store/TavFile.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>

namespace {

// The item's node, kept as an integer address in column 0; SetItemNode writes it and ItemNode
// reads it back.
constexpr int NodeRole = Qt::UserRole + 1;
// The state bits a tree item shows (ObjGetStateBits when it was last updated).
constexpr int StateRole = Qt::UserRole + 2;

// A node image whose selected form may differ, with the state overlay.
QIcon NodeIcon(int image, int selected, int state)
{
    // A negative image means no picture, so the item gets an empty icon.
    if (image < 0)
        return {};
    // Shared by all views for the whole process and never emptied; one icon per combination of
    // image, selected image and state.
    static QHash<int, QIcon> cache;
    // Packs the three values into one key, with selected shifted by one so that -1 (no separate
    // selected form) becomes 0; e.g. image 5, selected -1, state 3 gives (5*64+0)*8+3 = 2563. Only
    // the low three state bits count.
    int key = (image * 64 + (selected + 1)) * 8 + (state & 7);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QIcon icon;
    // Pixmaps at 1x and 2x, so Qt can pick the sharper one on high-density screens.
    for (qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(Images::ObjectPixmap(image, state, ratio), QIcon::Normal);
        // With no selected form (negative), the selected state shows the normal image.
        icon.addPixmap(Images::ObjectPixmap(selected >= 0 ? selected : image, state, ratio),
                       QIcon::Selected);
    }
    cache.insert(key, icon);
    return icon;
}

QFont ItemFont(const TNodeView* view, const TNodeFacts& facts)
{
    // List rows and catalog items are italic without a title; the
    // catalog, its areas and topics are bold in the tree.
    QFont font = view->font();
    if (view->IsList() || facts.Level >= 0)
        font.setItalic(!facts.Titled);
    // Bold applies only in the tree, and only at levels 0 to 2; questions (level 3) are not bold.
    if (!view->IsList() && facts.Level >= 0 && facts.Level <= 2)
        font.setBold(true);
    return font;
}

// The tree or list image of a node from its facts.
int ImageOf(TTavObj* node, const TNodeFacts& facts, bool forList)
{
    // Levels 0 to 3 are catalog, area, topic and question; any other level falls through to the
    // key checks below.
    switch (facts.Level) {
    case 0:
        return Images::CatalogClosed;
    case 1:
        return Images::AreaClosed;
    case 2:
        return Images::SubjectClosed;
    case 3:
        if (facts.MultipleChoice)
            return forList ? Images::MultipleChoice : Images::MultipleChoiceTree;
        return forList ? Images::Text : Images::TextTree;
    default:
        break;
    }
    // Nodes with a numbered key of type 'A' get the exam picture, those of type 'S' the exam
    // template picture.
    if (TYPE_IS_NUMBERED(node->Key, 'A'))
        return Images::Exam;
    if (TYPE_IS_NUMBERED(node->Key, 'S'))
        return Images::ExamTemplate;
    // Selection entries show the node they point to, which needs the
    // catalogs of the exam collection; until those resolve, none.
    return -1;
}

int SelectedImageOf(TTavObj* node, const TNodeFacts& facts, bool forList)
{
    // Only the tree has open forms for levels 0 to 2, and selection entries use the picture of
    // their parent's kind. In the list, the selected image always equals ImageOf.
    if (!forList) {
        switch (facts.Level) {
        case 0:
            return Images::CatalogOpen;
        case 1:
            return Images::AreaOpen;
        case 2:
            return Images::SubjectOpen;
        default:
            break;
        }
        if (IsSelectionEntry(node))
            return node->Parent && TYPE_IS_NUMBERED(node->Parent->Key, 'A') ? Images::Exam
                                                                            : Images::ExamTemplate;
    }
    return ImageOf(node, facts, forList);
}

void SetItemNode(QTreeWidgetItem* item, TTavObj* node)
{
    // The view never owns the node; only its address goes into the QVariant.
    item->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
}

void Register(const TNodeView* view, TTavObj* node, QTreeWidgetItem* item)
{
    // Without a table there is nothing to record, and FindNodeItem walks the items instead.
    if (TNodeLookupTable* table = GetNodeLookupTable(view))
        table->insert(node, item);
}

// Forgets the item and everything below it.
void Unregister(const TNodeView* view, QTreeWidgetItem* item)
{
    TNodeLookupTable* table = GetNodeLookupTable(view);
    if (!table || !item)
        return;
    // Walks the subtree with an explicit stack. An entry is erased only when it still points to
    // this item, so a newer item of the same node keeps its entry.
    std::vector<QTreeWidgetItem*> work{item};
    while (!work.empty()) {
        QTreeWidgetItem* i = work.back();
        work.pop_back();
        auto it = table->find(ItemNode(i));
        if (it != table->end() && *it == i)
            table->erase(it);
        for (int c = 0; c < i->childCount(); ++c)
            work.push_back(i->child(c));
    }
}

QTreeWidgetItem* NewItem(TNodeView* view, TTavObj* node)
{
    auto* item = new QTreeWidgetItem;
    // The item must be editable for editItem to work, but the constructor turns edit triggers off,
    // so editing starts only through EditLabel.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable |
                   Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    SetItemNode(item, node);
    return item;
}

QTreeWidgetItem* WalkForItem(const TNodeView* view, TTavObj* node)
{
    std::vector<QTreeWidgetItem*> work;
    // Pushes the top-level items in reverse so that they pop in display order. The walk is
    // depth-first pre-order, and the first match on screen wins.
    for (int i = view->topLevelItemCount(); i-- > 0;)
        work.push_back(view->topLevelItem(i));
    while (!work.empty()) {
        QTreeWidgetItem* item = work.back();
        work.pop_back();
        if (ItemNode(item) == node)
            return item;
        for (int c = item->childCount(); c-- > 0;)
            work.push_back(item->child(c));
    }
    return nullptr;
}

int ChildCount(const TNodeView* view, QTreeWidgetItem* parent)
{
    return parent ? parent->childCount() : view->topLevelItemCount();
}

QTreeWidgetItem* ChildAt(const TNodeView* view, QTreeWidgetItem* parent, int index)
{
    return parent ? parent->child(index) : view->topLevelItem(index);
}

void InsertAt(TNodeView* view, QTreeWidgetItem* parent, int index, QTreeWidgetItem* item)
{
    if (parent)
        parent->insertChild(index, item);
    else
        view->insertTopLevelItem(index, item);
}

// The position among the parent's items that keeps document order.
int DocumentOrderIndex(const TNodeView* view, QTreeWidgetItem* parent, TTavObj* node)
{
    // Binary search for the first child whose node compares greater than the new node, so a node
    // that compares equal goes after the existing ones. E.g. children A, B, D with new node C ends
    // at low = 2, before D. This assumes the children are already in TavObjCompare order.
    int low = 0, high = ChildCount(view, parent);
    while (low < high) {
        int mid = (low + high) / 2;
        if (TavObjCompare(ItemNode(ChildAt(view, parent, mid)), node) > 0)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

bool ShowsInList(const TTavObj* node)
{
    if (!node)
        return false;
    // Rows are catalog nodes below the catalog itself, exams, exam templates and selection
    // entries; the catalog root (level 0) and other children get no row.
    return CatalogLevel(node) > 0 || TYPE_IS_NUMBERED(node->Key, 'A') ||
           TYPE_IS_NUMBERED(node->Key, 'S') || IsSelectionEntry(node);
}

// The label editor: filled with the raw title, and the typed text goes to
// the view's rename handler instead of the item.
class TNodeLabelDelegate : public QStyledItemDelegate {
public:
    // The view is the delegate's Qt parent, so the delegate is deleted with the view.
    explicit TNodeLabelDelegate(TNodeView* view) : QStyledItemDelegate(view), FView(view) {}

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        TTavObj* node = ItemNode(FView->itemFromIndex(index));
        if (edit && node)
            edit->setText(QString::fromStdString(ObjGetText(node, Keys::titl)));
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = FView->itemFromIndex(index);
        TTavObj* node = ItemNode(item);
        if (!edit || !node)
            return;
        QString text = edit->text();
        // An unchanged title stores nothing and issues no rename.
        if (text == QString::fromStdString(ObjGetText(node, Keys::titl)))
            return;
        // The model is never written here, so the item text stays as it was until the view itself
        // is updated for the rename.
        if (FView->OnRename)
            FView->OnRename(node, text);
        else
            RunCommand([&] { RenameElement(node, text.toStdString()); });
    }

private:
    TNodeView* FView;
};

} // namespace

// ---------------------------------------------------------------- the view

TNodeView::TNodeView(TKind kind, QWidget* parent) : QTreeWidget(parent), FKind(kind)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    // No click or key opens an editor; only EditLabel does.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TNodeLabelDelegate(this));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The list is flat, with no expand decoration, and allows extended multi-selection; the tree
    // allows a single selected item.
    if (kind == vkList) {
        setRootIsDecorated(false);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        header()->setStretchLastSection(true);
    } else {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setIndentation(19);
    }
    // A selection without focus keeps its place in button face colours.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               p.color(QPalette::Active, QPalette::Button));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::WindowText));
    setPalette(p);
}

TNodeView::~TNodeView()
{
    // The items go before the table; no lookups run from here on.
    CancelLabelEdit();
    // Signals stay blocked from here, so clear() reports no selection changes to handlers of a
    // dying view.
    DisableEventHandlers();
    clear();
    FLookup.reset();
}

void TNodeView::AttachLookupTable()
{
    // Replaces any earlier table with an empty one. Items that already exist are not entered, so
    // attach before filling; otherwise FindNodeItem returns null for them.
    FLookup = std::make_unique<TNodeLookupTable>();
}

void TNodeView::DetachLookupTable()
{
    FLookup.reset();
}

bool TNodeView::EditLabel(QTreeWidgetItem* item)
{
    // Fails for a null item or one without a node. The result tells whether Qt actually entered
    // the editing state.
    if (!item || !ItemNode(item))
        return false;
    scrollToItem(item);
    editItem(item, 0);
    return IsEditingLabel();
}

bool TNodeView::IsEditingLabel() const
{
    return state() == QAbstractItemView::EditingState;
}

void TNodeView::CancelLabelEdit()
{
    if (!IsEditingLabel())
        return;
    // Item editors are direct children of the viewport. RevertModelCache closes them without
    // calling setModelData, so nothing typed is stored.
    for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// Saves the current updates-enabled state. Because of that, and because DisableEventHandlers
// counts, nested guards restore correctly.
TViewFillGuard::TViewFillGuard(TNodeView* view) : FView(view), FUpdates(view->updatesEnabled())
{
    FView->DisableEventHandlers();
    FView->setUpdatesEnabled(false);
}

TViewFillGuard::~TViewFillGuard()
{
    // Undoes the constructor in reverse order.
    FView->setUpdatesEnabled(FUpdates);
    FView->EnableEventHandlers();
}

// ---------------------------------------------------------------- items

TTavObj* ItemNode(const QTreeWidgetItem* item)
{
    if (!item)
        return nullptr;
    // An item without a stored node yields an address of 0, which is returned as null.
    return reinterpret_cast<TTavObj*>(item->data(0, NodeRole).value<quintptr>());
}

TNodeLookupTable* GetNodeLookupTable(const TNodeView* view)
{
    return view ? view->LookupTable() : nullptr;
}

QTreeWidgetItem* FindNodeItem(const TNodeView* view, TTavObj* node)
{
    if (!view || !node)
        return nullptr;
    // With a table there is no walk fallback, so a view that has a table needs every item entered;
    // a node missing from the table counts as having no item.
    if (TNodeLookupTable* table = GetNodeLookupTable(view))
        return table->value(node, nullptr);
    return WalkForItem(view, node);
}

// ---------------------------------------------------------------- images

namespace {

// The facts the images depend on (no caption, no state).
TNodeFacts ImageFacts(TTavObj* node)
{
    TNodeFacts facts;
    facts.Level = CatalogLevel(node);
    // A question is multiple choice when it has an mcls child.
    facts.MultipleChoice = facts.Level == 3 && HasChild(node, Keys::mcls);
    return facts;
}

} // namespace

int ObjImageIndex(TTavObj* node, bool forList)
{
    return node ? ImageOf(node, ImageFacts(node), forList) : -1;
}

int ObjSelectedIndex(TTavObj* node, bool forList)
{
    return node ? SelectedImageOf(node, ImageFacts(node), forList) : -1;
}

int ObjStateIndex(TTavObj* node, bool forList)
{
    // The state is drawn as an overlay of the image; no separate state image.
    return 0;
}

int ObjOverlayIndex(TTavObj* node)
{
    // The overlay is the raw state bits; NodeIcon only uses the low three.
    return ObjGetStateBits(node);
}

// ---------------------------------------------------------------- filling

QTreeWidgetItem* PutCatalogIntoTreeView(TNodeView* tree, TTavFile* document, ITavObjFilter* filter)
{
    TViewFillGuard guard(tree);
    // The items are removed before the table entries, so no entry outlives its item.
    tree->clear();
    if (TNodeLookupTable* table = GetNodeLookupTable(tree))
        table->clear();
    // Without a document or root, the view stays empty.
    if (!document || !document->Root)
        return nullptr;
    TTavObj* root = document->Root;
    // The whole tree is built before it joins the view: one insertion.
    QTreeWidgetItem* item = NewItem(tree, root);
    UpdateTreeNode(tree, item, root);
    Register(tree, root, item);
    FillChildrenIntoTreeView(tree, item, filter);
    tree->addTopLevelItem(item);
    // Expansion is set after the item has joined the view.
    item->setExpanded(true);
    return item;
}

void FillChildrenIntoTreeView(TNodeView* tree, QTreeWidgetItem* item, ITavObjFilter* filter)
{
    TTavObj* node = ItemNode(item);
    // Returns when the item already has children, so a second call never duplicates them; nodes
    // that are not lists have no children to show.
    if (!node || item->childCount() > 0 || !node->IsList())
        return;
    QList<QTreeWidgetItem*> children;
    for (TTavObj* c = node->FirstChild(); c; c = c->Next) {
        int level = CatalogLevel(c);
        // Areas and topics recurse into their own children. Questions are leaves and pass through
        // the filter. Children at any other level get no item.
        if (level == 1 || level == 2) {
            QTreeWidgetItem* child = NewItem(tree, c);
            UpdateTreeNode(tree, child, c);
            Register(tree, c, child);
            FillChildrenIntoTreeView(tree, child, filter);
            children.append(child);
        } else if (level == 3 && (!filter || filter->QuestionSelected(c))) {
            QTreeWidgetItem* child = NewItem(tree, c);
            UpdateTreeNode(tree, child, c);
            Register(tree, c, child);
            children.append(child);
        }
    }
    // All children join the item at once, which avoids one insertion per child.
    item->addChildren(children);
}

QTreeWidgetItem* QuickNewTreeNode(TNodeView* tree, QTreeWidgetItem* parent, TTavObj* node,
                                  bool sameSelectedImage)
{
    // Appends at the end without the document-order search and fills no children. Callers have to
    // add nodes in document order themselves.
    QTreeWidgetItem* item = NewItem(tree, node);
    UpdateTreeNode(tree, item, node, sameSelectedImage);
    if (parent)
        parent->addChild(item);
    else
        tree->addTopLevelItem(item);
    Register(tree, node, item);
    return item;
}

QTreeWidgetItem* MakeNewTreeNodeWithoutChildren(TNodeView* tree, QTreeWidgetItem* parent,
                                                TTavObj* node)
{
    QTreeWidgetItem* item = NewItem(tree, node);
    UpdateTreeNode(tree, item, node);
    // Placed by DocumentOrderIndex so that the parent's children stay in document order.
    InsertAt(tree, parent, DocumentOrderIndex(tree, parent, node), item);
    Register(tree, node, item);
    return item;
}

QTreeWidgetItem* MakeNewTreeNode(TNodeView* tree, QTreeWidgetItem* parent, TTavObj* node)
{
    // The children are filled before the item joins the view: one insertion.
    QTreeWidgetItem* item = NewItem(tree, node);
    UpdateTreeNode(tree, item, node);
    Register(tree, node, item);
    FillChildrenIntoTreeView(tree, item, nullptr);
    InsertAt(tree, parent, DocumentOrderIndex(tree, parent, node), item);
    return item;
}

void UpdateTreeNode(TNodeView* tree, QTreeWidgetItem* item, TTavObj* node, bool sameSelectedImage)
{
    if (!item || !node)
        return;
    TNodeFacts facts = GetNodeFacts(node);
    int image = ImageOf(node, facts, false);
    // With sameSelectedImage the item shows the closed picture even when selected.
    int selected = sameSelectedImage ? image : SelectedImageOf(node, facts, false);
    item->setIcon(0, NodeIcon(image, selected, facts.StateBits));
    // Kept so that CheckTreePathUp can tell whether the state changed.
    item->setData(0, StateRole, facts.StateBits);
    item->setText(0, QString::fromStdString(facts.Caption));
    item->setFont(0, ItemFont(tree, facts));
}

void PutChildrenIntoListView(TTavObj* container, TNodeView* list)
{
    TViewFillGuard guard(list);
    list->clear();
    if (TNodeLookupTable* table = GetNodeLookupTable(list))
        table->clear();
    if (!container || !container->IsList())
        return;
    QList<QTreeWidgetItem*> rows;
    for (TTavObj* c = container->FirstChild(); c; c = c->Next) {
        if (!ShowsInList(c))
            continue;
        QTreeWidgetItem* item = NewItem(list, c);
        UpdateListItem(item, c);
        Register(list, c, item);
        rows.append(item);
    }
    list->addTopLevelItems(rows);
}

void UpdateListItem(QTreeWidgetItem* item, TTavObj* node)
{
    if (!item || !node)
        return;
    // Items not yet in a view, as in PutChildrenIntoListView, have no tree widget, so the
    // application default font is the base.
    auto* list = static_cast<TNodeView*>(item->treeWidget());
    // Also stores the node, so an existing row can be pointed at a different node.
    SetItemNode(item, node);
    TNodeFacts facts = GetNodeFacts(node);
    item->setText(0, QString::fromStdString(facts.Caption));
    int image = ImageOf(node, facts, true);
    // A list row uses the same picture whether or not it is selected.
    item->setIcon(0, NodeIcon(image, image, facts.StateBits));
    QFont font = list ? list->font() : QFont();
    font.setItalic(!facts.Titled);
    item->setFont(0, font);
}

// ---------------------------------------------------------------- single changes

void CheckTreeInsertion(TNodeView* tree, TTavObj* node, bool select)
{
    if (!node || !node->Parent)
        return;
    QTreeWidgetItem* parentItem = FindNodeItem(tree, node->Parent);
    // A parent without an item (filtered out or not filled) means the node is not shown either.
    if (!parentItem)
        return;
    QTreeWidgetItem* item = FindNodeItem(tree, node);
    // Checks whether the node already has an item under a different parent.
    if (item && item->parent() != parentItem) {
        // An item left elsewhere would show the node twice.
        Unregister(tree, item);
        delete item;
        item = nullptr;
    }
    if (!item)
        item = MakeNewTreeNode(tree, parentItem, node);
    // The parent's state and caption may depend on the new child.
    CheckTreePathUp(tree, node->Parent);
    if (select)
        tree->setCurrentItem(item);
}

void CheckTreeDeletion(TNodeView* tree, TTavObj* node)
{
    if (!node)
        return;
    if (QTreeWidgetItem* item = FindNodeItem(tree, node)) {
        Unregister(tree, item);
        delete item;
    }
    // The parent may be null; CheckTreePathUp then does nothing.
    CheckTreePathUp(tree, node->Parent);
}

void CheckTreeMotion(TNodeView* tree, TTavObj* node)
{
    if (!node)
        return;
    QTreeWidgetItem* item = FindNodeItem(tree, node);
    if (!item) {
        CheckTreeInsertion(tree, node, false);
        return;
    }
    QTreeWidgetItem* parentItem = FindNodeItem(tree, node->Parent);
    // The new parent has no item, so the moved item is dropped and the parent is inserted instead.
    // MakeNewTreeNode fills the parent's children, which brings this node back when it is shown.
    if (!parentItem) {
        Unregister(tree, item);
        delete item;
        if (node->Parent)
            CheckTreeInsertion(tree, node->Parent, false);
        return;
    }
    // Before the item of the next sibling that has one (properties and
    // filtered questions have none), else at the end.
    QTreeWidgetItem* before = nullptr;
    // Looks at the siblings that follow until one has an item under the same parent item.
    for (TTavObj* n = node->Next; n && !before; n = n->Next) {
        QTreeWidgetItem* candidate = FindNodeItem(tree, n);
        if (candidate && candidate->parent() == parentItem)
            before = candidate;
    }
    // Removing the item loses its current, selected and expanded states, so they are recorded
    // first and restored after it is inserted again.
    bool wasCurrent = tree->currentItem() == item;
    bool wasSelected = item->isSelected();
    bool wasExpanded = item->isExpanded();
    {
        // Taking the item out must not look like a change of the user's selection.
        tree->DisableEventHandlers();
        // The destructor re-enables handlers even if an exception leaves the block.
        struct TRestore {
            TNodeView* View;
            ~TRestore() { View->EnableEventHandlers(); }
        } restore{tree};
        if (QTreeWidgetItem* oldParent = item->parent())
            oldParent->removeChild(item);
        else
            tree->takeTopLevelItem(tree->indexOfTopLevelItem(item));
        // Computed after the removal, so the index of the next sibling's item is its index without
        // the moved item.
        int index = before ? parentItem->indexOfChild(before) : parentItem->childCount();
        parentItem->insertChild(index, item);
        item->setExpanded(wasExpanded);
        if (wasCurrent)
            tree->setCurrentItem(item);
        if (wasSelected)
            item->setSelected(true);
    }
    // The node's subtree is unchanged; its new parent's is not.
    UpdateTreeNode(tree, item, node);
    CheckTreePathUp(tree, node->Parent);
}

void CheckTreeModification(TNodeView* tree, TTavObj* node)
{
    CheckTreePathUp(tree, node);
}

void CheckTreePathUp(TNodeView* tree, TTavObj* node)
{
    if (!node)
        return;
    TTavObj* root = node->File ? node->File->Root : nullptr;
    for (TTavObj* n = node; n; n = n->Parent) {
        // The refresh never goes up past a node with the ARBL key.
        if (n->Key == Keys::ARBL)
            break;
        QTreeWidgetItem* item = FindNodeItem(tree, n);
        // Nodes without an item are skipped, and the walk carries on upward.
        if (!item)
            continue;
        // A fresh item has no stored state yet, so the comparison below cannot stop the walk at
        // that item.
        QVariant before = item->data(0, StateRole);
        UpdateTreeNode(tree, item, n);
        // A container's state depends on its subtree only, and captions and
        // images of containers not at all: when the state of this item stays,
        // so does every ancestor's. This keeps bulk changes from computing
        // the states of large areas once per node.
        if (before.isValid() && before.toInt() == item->data(0, StateRole).toInt())
            break;
    }
    // Keeps the root expanded after the refresh, except for an ARBL root.
    if (root && root->Key != Keys::ARBL)
        if (QTreeWidgetItem* rootItem = FindNodeItem(tree, root))
            rootItem->setExpanded(true);
}

void CheckListInsertion(TNodeView* list, TTavObj* node, bool belongs, int flags)
{
    // The caller decides whether the node belongs to the list's container; if it does not, nothing
    // happens.
    if (!node || !belongs)
        return;
    QTreeWidgetItem* item = FindNodeItem(list, node);
    if (!item) {
        item = NewItem(list, node);
        // The index is clamped to the current rows, e.g. an IndexOfKind of 7 with 3 rows appends
        // at 3.
        int index = std::clamp(node->IndexOfKind(), 0, list->topLevelItemCount());
        list->insertTopLevelItem(index, item);
        Register(list, node, item);
    }
    UpdateListItem(item, node);
    // lfCurrent makes this row the only selected and current one.
    if (flags & lfCurrent) {
        list->clearSelection();
        list->setCurrentItem(item);
    }
    if (flags & lfSelect)
        item->setSelected(true);
    if (flags & lfFocus) {
        // NoUpdate moves the current row without touching the selection.
        list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        list->scrollToItem(item);
    }
}

void CheckListDeletion(TNodeView* list, TTavObj* node, bool belongs)
{
    if (!node || !belongs)
        return;
    if (QTreeWidgetItem* item = FindNodeItem(list, node)) {
        Unregister(list, item);
        delete item;
    }
}

void CheckListMotion(TNodeView* list, TTavObj* node, bool belongs)
{
    if (!node || !belongs)
        return;
    // A move is a delete followed by an insert, with selection and current passed on as lfSelect
    // and lfFocus.
    int flags = 0;
    if (QTreeWidgetItem* item = FindNodeItem(list, node)) {
        if (item->isSelected())
            flags |= lfSelect;
        if (list->currentItem() == item)
            flags |= lfFocus;
        Unregister(list, item);
        delete item;
    }
    CheckListInsertion(list, node, true, flags);
}

void CheckListModification(TNodeView* list, TTavObj* node, bool belongs)
{
    if (!node || !belongs)
        return;
    // UpdateListItem ignores a null item, so a node without a row is left alone.
    UpdateListItem(FindNodeItem(list, node), node);
}

// ---------------------------------------------------------------- selections

TTavObjs MakeSelectionList(std::initializer_list<TSelectionSourceItem> items)
{
    TTavObjs nodes;
    for (const TSelectionSourceItem& entry : items) {
        if (auto* view = std::get_if<TNodeView*>(&entry)) {
            if (!*view)
                continue;
            // A list gives all its selected rows in display order; a tree gives only its first
            // selected item.
            if ((*view)->IsList()) {
                for (int i = 0; i < (*view)->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* row = (*view)->topLevelItem(i);
                    if (row->isSelected())
                        nodes.push_back(ItemNode(row));
                }
            } else {
                QList<QTreeWidgetItem*> selected = (*view)->selectedItems();
                if (!selected.isEmpty())
                    nodes.push_back(ItemNode(selected.front()));
            }
        } else if (auto* item = std::get_if<QTreeWidgetItem*>(&entry)) {
            nodes.push_back(ItemNode(*item));
        } else if (auto* node = std::get_if<TTavObj*>(&entry)) {
            nodes.push_back(*node);
        }
    }
    CleanSelection(nodes);
    return nodes;
}

TTavObjs GetTreeSelection(TNodeView* tree)
{
    return MakeSelectionList({tree});
}

TTavObjs GetListSelection(TNodeView* list)
{
    return MakeSelectionList({list});
}

void SetListSelection(TNodeView* list, const TTavObjs& nodes)
{
    // Blocks signals so that rebuilding the selection does not reach the selection handlers; the
    // local struct restores them on every exit.
    list->DisableEventHandlers();
    struct TRestore {
        TNodeView* View;
        ~TRestore() { View->EnableEventHandlers(); }
    } restore{list};
    list->clearSelection();
    QTreeWidgetItem* last = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        // Each row is looked up in nodes. The last matching row becomes current without changing
        // the selection, and is scrolled into view.
        if (TavObjsIndex(nodes, ItemNode(row)) >= 0) {
            row->setSelected(true);
            last = row;
        }
    }
    if (last) {
        list->setCurrentItem(last, 0, QItemSelectionModel::NoUpdate);
        list->scrollToItem(last);
    }
}
