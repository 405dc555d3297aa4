#include "catalog/CatalogEditor.h"

#include "catalog/NodeViews.h"
#include "shell/Commands.h"
#include "shell/EditCommands.h"
#include "shell/Images.h"
#include "shell/Settings.h"
#include "store/TavCatalog.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int DefaultSplitPosition = 10922;
constexpr int SplitMinimum = 120;

// A splitter that reports its own resizing after it has laid out.
class TSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QSplitter::resizeEvent(event);
        if (OnResize)
            OnResize();
    }
};

QAction* MakeAction(QWidget* owner, const char* name, const QString& caption,
                    const QKeySequence& shortcut = {}, int image = -1)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (image >= 0)
        action->setIcon(Images::MenuIcon(image));
    action->setStatusTip(StripShortcut(caption));
    owner->addAction(action);
    return action;
}

bool IsInside(TTavObj* node, TTavObj* ancestor)
{
    for (TTavObj* n = node; n; n = n->Parent)
        if (n == ancestor)
            return true;
    return false;
}

bool IsContainer(TTavObj* node)
{
    int level = CatalogLevel(node);
    return level >= 0 && level <= 2;
}

TTavObj* LastChild(TTavObj* node)
{
    TTavObj* last = nullptr;
    for (TTavObj* c = node->FirstChild(); c; c = c->Next)
        last = c;
    return last;
}

// Pre-order successor that descends only into the catalog and its containers.
TTavObj* WalkForward(TTavObj* node)
{
    if (IsContainer(node))
        if (TTavObj* first = node->FirstChild())
            return first;
    for (TTavObj* n = node; n; n = n->Parent)
        if (n->Next)
            return n->Next;
    return nullptr;
}

// The deepest last descendant through containers, or the node itself.
TTavObj* DeepestLast(TTavObj* node)
{
    while (IsContainer(node)) {
        TTavObj* last = LastChild(node);
        if (!last)
            break;
        node = last;
    }
    return node;
}

TTavObj* WalkBackward(TTavObj* node)
{
    if (TTavObj* previous = node->PrevSibling())
        return DeepestLast(previous);
    return node->Parent;
}

TTavObj* NextQuestion(TTavObj* node)
{
    for (TTavObj* n = WalkForward(node); n; n = WalkForward(n))
        if (IsQuestion(n))
            return n;
    return nullptr;
}

TTavObj* PreviousQuestion(TTavObj* node)
{
    TTavObj* n = IsContainer(node) && node->FirstChild() ? DeepestLast(node) : WalkBackward(node);
    for (; n; n = WalkBackward(n))
        if (IsQuestion(n))
            return n;
    return nullptr;
}

bool PassesTest(TTavObj* question, int test)
{
    switch (test) {
    case 0:
        return question->Marks & 1;
    case 1:
        return ObjGetInteger(question, Keys::revs, 0) & 1;
    default:
        return ObjGetInteger(question, Keys::revs, 0) & 2;
    }
}

bool ReadTimeRef(TTavObj* node, TTimeRef& stamp)
{
    if (!node || node->GetSize() < 8)
        return false;
    const uint8_t* d = node->GetData();
    if (!d)
        return false;
    stamp.Ticks = uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 |
                  uint32_t(d[3]) << 24;
    stamp.Years = uint16_t(d[4] | d[5] << 8);
    stamp.Reserved = uint16_t(d[6] | d[7] << 8);
    return !stamp.IsZero();
}

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

bool IsObservedProperty(TTavKey key)
{
    return key == Keys::titl || key == Keys::mcls || key == Keys::mwav || key == Keys::mavi ||
           key == Keys::revs;
}

} // namespace

TCatalogEditor::TCatalogEditor(QWidget* parent) : TEmptyEditor(parent)
{
    setObjectName(QStringLiteral("CatalogEditor"));

    auto* splitter = new TSplitter(Qt::Horizontal);
    FSplitter = splitter;
    FSplitter->setObjectName(QStringLiteral("Splitter"));
    FSplitter->setChildrenCollapsible(false);

    FSelector = new TNodeView(TNodeView::vkTree);
    FSelector->setObjectName(QStringLiteral("Selector"));
    FSelector->setMinimumWidth(SplitMinimum);
    FSelector->setRootIsDecorated(false); // the catalog item has no button: it stays open
    FSelector->setContextMenuPolicy(Qt::CustomContextMenu);
    FSelector->AttachLookupTable();

    FMainArea = new QStackedWidget;
    FMainArea->setObjectName(QStringLiteral("MainArea"));
    FMainArea->setMinimumWidth(SplitMinimum);

    FLister = new TNodeView(TNodeView::vkList);
    FLister->setObjectName(QStringLiteral("Lister"));
    FLister->setContextMenuPolicy(Qt::CustomContextMenu);
    FLister->AttachLookupTable();

    // The panel of a question; the text panes join it with the text editor.
    FEditor = new QWidget;
    FEditor->setObjectName(QStringLiteral("Editor"));
    auto* editorLayout = new QVBoxLayout(FEditor);
    FEditorText = new QLabel;
    FEditorText->setAlignment(Qt::AlignCenter);
    FEditorText->setWordWrap(true);
    editorLayout->addWidget(FEditorText);

    FInformer = new QLabel(QStringLiteral("Kein Objekt ausgewählt."));
    FInformer->setObjectName(QStringLiteral("Informer"));
    FInformer->setAlignment(Qt::AlignCenter);
    FInformer->setAutoFillBackground(true);
    {
        QPalette p = FInformer->palette();
        QColor form = p.color(QPalette::Window);
        QColor text = p.color(QPalette::WindowText);
        p.setColor(QPalette::WindowText,
                   QColor((form.red() + text.red()) / 2, (form.green() + text.green()) / 2,
                          (form.blue() + text.blue()) / 2));
        FInformer->setPalette(p);
    }

    FMainArea->addWidget(FLister);
    FMainArea->addWidget(FEditor);
    FMainArea->addWidget(FInformer);
    FMainArea->setCurrentWidget(FInformer);

    FSplitter->addWidget(FSelector);
    FSplitter->addWidget(FMainArea);
    FSplitter->setStretchFactor(1, 1);
    SetContent(FSplitter);
    splitter->OnResize = [this] { ApplySplit(); };
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] { StoreSplit(); });

    // Status bar panels: spacer, summary, domains, reference number, change date, spacer.
    static const struct {
        const char* Name;
        int Width;
        const char* Hint;
    } panels[6] = {
        {"StatusSpacer", 2, nullptr},
        {"StatusSummary", -1, nullptr},
        {"StatusDomains", 124, "Anwendungsbereiche"},
        {"StatusRefNo", 72, "Referenznummer (Klicken zum Suchen)"},
        {"StatusDate", 112, "Bearbeitungsdatum und -uhrzeit"},
        {"StatusEnd", 17, nullptr},
    };
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel;
        label->setObjectName(QString::fromLatin1(panels[i].Name));
        if (panels[i].Hint)
            label->setToolTip(QString::fromUtf8(panels[i].Hint));
        if (panels[i].Width >= 0) {
            label->setMinimumWidth(panels[i].Width);
            if (i >= 2 && i <= 4)
                label->setAlignment(Qt::AlignCenter);
        }
        FStatusPanels[i] = label;
    }
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    FStatusPanels[2]->setFont(courier);
    FStatusPanels[0]->setFixedWidth(2);
    FStatusPanels[5]->setFixedWidth(17);
    statusBar()->addWidget(FStatusPanels[0]);
    statusBar()->addWidget(FStatusPanels[1], 1);
    for (int i = 2; i <= 5; ++i)
        statusBar()->addPermanentWidget(FStatusPanels[i]);

    CreateCatalogActions();
    CreateCatalogMenus();

    connect(FSelector, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { RunCommand([&] { ShowTreeItem(current); }); });
    connect(FSelector, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (!item->parent() && ItemNode(item) && !ItemNode(item)->Parent)
            item->setExpanded(true); // the root stays open
    });
    connect(FLister, &QTreeWidget::itemSelectionChanged, this, [this] {
        MarkStatusDirty();
        if (QApplication::mouseButtons() != Qt::NoButton)
            RunCommand([this] { UpdateStatusBar(); });
    });
    connect(FLister, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { RunCommand([&] { ShowRow(item); }); });
    for (TNodeView* view : {FSelector, FLister}) {
        view->installEventFilter(this);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& position) { ShowSelectorPopup(view, position); });
    }

    RebuildViews();
}

TCatalogEditor::~TCatalogEditor()
{
    // No notification reaches the views while they go, and a label edit
    // ends before its node can go with the document.
    FSelector->CancelLabelEdit();
    FLister->CancelLabelEdit();
    if (TTavFile* file = File())
        file->RemoveObserver(this);
    FSelector->removeEventFilter(this);
    FLister->removeEventFilter(this);
    FSelector->DisableEventHandlers();
    FLister->DisableEventHandlers();
}

// ---------------------------------------------------------------- commands

void TCatalogEditor::CreateCatalogActions()
{
    TCatalogActions& a = FCatalogActions;
    a.BookRemove = MakeAction(this, "actBookRemove", QStringLiteral("Löschen"),
                              QKeySequence(Qt::CTRL | Qt::Key_L), Images::miRemove);
    a.BookMoveToTop = MakeAction(this, "actBookMoveToTop", QStringLiteral("An den &Anfang"), {},
                                 Images::miMoveToTop);
    a.BookMoveUp =
        MakeAction(this, "actBookMoveUp", QStringLiteral("Nach &oben"), {}, Images::miMoveUp);
    a.BookMoveDown =
        MakeAction(this, "actBookMoveDown", QStringLiteral("Nach &unten"), {}, Images::miMoveDown);
    a.BookMoveToEnd = MakeAction(this, "actBookMoveToEnd", QStringLiteral("An das &Ende"), {},
                                 Images::miMoveToEnd);
    a.BookShowLevel[0] = MakeAction(this, "actBookShowLevel1", QStringLiteral("Nur &Fachgebiete"),
                                    QKeySequence(Qt::CTRL | Qt::Key_1), Images::miLevel1);
    a.BookShowLevel[1] =
        MakeAction(this, "actBookShowLevel2", QStringLiteral("Fachgebiete und &Themen"),
                   QKeySequence(Qt::CTRL | Qt::Key_2), Images::miLevel2);
    a.BookShowLevel[2] = MakeAction(this, "actBookShowLevel3", QStringLiteral("&Alles"),
                                    QKeySequence(Qt::CTRL | Qt::Key_3), Images::miLevel3);
    a.EditRename = MakeAction(this, "actEditRename", QStringLiteral("&Umbenennen"),
                              QKeySequence(Qt::Key_F2));
    a.EditSelectAll = MakeAction(this, "actEditSelectAll", QStringLiteral("Alles markieren"));
    a.EditClear = MakeAction(this, "actEditClear", QStringLiteral("Löschen"));
    a.EditNextFound = MakeAction(this, "actEditNextFound",
                                 QStringLiteral("Nächste gefundene Aufgabe"),
                                 QKeySequence(Qt::Key_F3));
    a.EditPreviousFound = MakeAction(this, "actEditPreviousFound",
                                     QStringLiteral("Vorherige gefundene Aufgabe"),
                                     QKeySequence(Qt::Key_F4));
    a.EditNextMarked = MakeAction(this, "actEditNextMarked",
                                  QStringLiteral("Nächste markierte Aufgabe"),
                                  QKeySequence(Qt::CTRL | Qt::Key_F3));
    a.EditPreviousMarked = MakeAction(this, "actEditPreviousMarked",
                                      QStringLiteral("Vorherige markierte Aufgabe"),
                                      QKeySequence(Qt::CTRL | Qt::Key_F4));
    a.EditNextEdited = MakeAction(this, "actEditNextEdited",
                                  QStringLiteral("Nächste bearbeitete Aufgabe"),
                                  QKeySequence(Qt::SHIFT | Qt::Key_F3));
    a.EditPreviousEdited = MakeAction(this, "actEditPreviousEdited",
                                      QStringLiteral("Vorherige bearbeitete Aufgabe"),
                                      QKeySequence(Qt::SHIFT | Qt::Key_F4));

    auto command = [this](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this, [this, handler] {
            RunCommand(handler);
            ScheduleUpdate();
        });
    };
    command(a.BookRemove, [this] { DeleteSelection(); });
    const int moves[4] = {eaMoveToTop, eaMoveUp, eaMoveDown, eaMoveToEnd};
    QAction* moveActions[4] = {a.BookMoveToTop, a.BookMoveUp, a.BookMoveDown, a.BookMoveToEnd};
    for (int i = 0; i < 4; ++i) {
        int move = moves[i];
        command(moveActions[i], [this, move] { ExecuteEditCommand(move, efWritable, ssFocused); });
    }
    for (int level = 1; level <= 3; ++level) {
        a.BookShowLevel[level - 1]->setData(level);
        command(a.BookShowLevel[level - 1], [this, level] { ShowLevel(level); });
    }
    command(a.EditRename, [this] { RenameSelection(); });
    command(a.EditSelectAll, [this] {
        if (FSelectionSource == ssList)
            FLister->selectAll();
    });
    command(a.EditClear, [this] { DeleteSelection(); });
    command(a.EditNextFound, [this] { NavigateQuestions(0, true); });
    command(a.EditPreviousFound, [this] { NavigateQuestions(0, false); });
    command(a.EditNextMarked, [this] { NavigateQuestions(1, true); });
    command(a.EditPreviousMarked, [this] { NavigateQuestions(1, false); });
    command(a.EditNextEdited, [this] { NavigateQuestions(2, true); });
    command(a.EditPreviousEdited, [this] { NavigateQuestions(2, false); });
}

void TCatalogEditor::CreateCatalogMenus()
{
    const TCatalogActions& a = FCatalogActions;
    QMenu* edit = EditMenu();
    edit->addAction(a.EditClear);
    edit->addSeparator();
    edit->addAction(a.EditSelectAll);
    edit->addSeparator();
    edit->addAction(a.EditRename);
    edit->addSeparator();
    for (QAction* action : {a.EditNextFound, a.EditPreviousFound, a.EditNextMarked,
                            a.EditPreviousMarked, a.EditNextEdited, a.EditPreviousEdited})
        edit->addAction(action);

    auto* catalog = new QMenu(QStringLiteral("&Katalog"), this);
    catalog->setObjectName(QStringLiteral("CatalogMenu"));
    catalog->addAction(a.BookRemove);
    catalog->addSeparator();
    QMenu* move = catalog->addMenu(QStringLiteral("&Verschieben"));
    move->addActions({a.BookMoveToTop, a.BookMoveUp, a.BookMoveDown, a.BookMoveToEnd});
    QMenu* levels = catalog->addMenu(QStringLiteral("&Anzeigen"));
    levels->addActions({a.BookShowLevel[0], a.BookShowLevel[1], a.BookShowLevel[2]});
    connect(catalog, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    connect(edit, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    InsertMenu(catalog);

    QToolBar* bar = addToolBar(QStringLiteral("Fragenkatalog"));
    bar->setObjectName(QStringLiteral("CatalogBar"));
    bar->addAction(a.BookRemove);
    bar->addSeparator();
    bar->addAction(a.BookMoveUp);
    bar->addAction(a.BookMoveDown);
    bar->addSeparator();
    bar->addActions({a.BookShowLevel[0], a.BookShowLevel[1], a.BookShowLevel[2]});

    FSelectorPopup = new QMenu(this);
    FSelectorPopup->setObjectName(QStringLiteral("SelectorPopup"));
    FSelectorPopup->addActions({Actions().EditCut, Actions().EditCopy, Actions().EditPaste});
    FSelectorPopup->addSeparator();
    FSelectorPopup->addAction(a.BookRemove);
    FSelectorPopup->addSeparator();
    FSelectorPopup->addAction(a.EditRename);
}

void TCatalogEditor::UpdateActions()
{
    TEmptyEditor::UpdateActions();
    const TCatalogActions& a = FCatalogActions;
    TTavFile* file = File();
    bool hasFile = file != nullptr;
    bool writable = hasFile && !file->IsReadOnly();
    a.BookRemove->setEnabled(QueryEditCommand(eaDelete, efWritable, ssFocused));
    a.EditClear->setEnabled(a.BookRemove->isEnabled());
    a.BookMoveToTop->setEnabled(QueryEditCommand(eaMoveToTop, efWritable, ssFocused));
    a.BookMoveUp->setEnabled(QueryEditCommand(eaMoveUp, efWritable, ssFocused));
    a.BookMoveDown->setEnabled(QueryEditCommand(eaMoveDown, efWritable, ssFocused));
    a.BookMoveToEnd->setEnabled(QueryEditCommand(eaMoveToEnd, efWritable, ssFocused));
    for (QAction* level : a.BookShowLevel)
        level->setEnabled(hasFile);
    bool renamable =
        (FSelectionSource == ssTree && FSelector->currentItem()) ||
        (FSelectionSource == ssList && !FLister->selectedItems().isEmpty());
    a.EditRename->setEnabled(writable && renamable);
    a.EditSelectAll->setEnabled(hasFile && FSelectionSource >= ssList &&
                                FSelectionSource <= ssAnswer);
}

bool TCatalogEditor::QueryEditCommand(int command, int flags, int source)
{
    if (source == ssFocused)
        source = FSelectionSource;
    return TEmptyEditor::QueryEditCommand(command, flags, source);
}

bool TCatalogEditor::ExecuteEditCommand(int command, int flags, int source)
{
    if (source == ssFocused)
        source = FSelectionSource;
    return TEmptyEditor::ExecuteEditCommand(command, flags, source);
}

TTavObjs TCatalogEditor::GetSelection(int flags, int source)
{
    TTavFile* file = File();
    if (!file || ((flags & efWritable) && file->IsReadOnly()))
        return {};
    if (source == ssFocused)
        source = FSelectionSource;
    switch (source) {
    case ssTree:
        return GetTreeSelection(FSelector);
    case ssList: {
        TTavObjs nodes = GetListSelection(FLister);
        if (nodes.empty() && (flags & efFallBackToCurrent) && FCurrentNode)
            nodes.push_back(FCurrentNode);
        return nodes;
    }
    case ssQuestion:
    case ssAnswer:
        if (!(flags & efNotCurrent) && FCurrentNode)
            return {FCurrentNode};
        return {};
    default:
        return {};
    }
}

bool TCatalogEditor::HasSelection(int flags, int source)
{
    TTavFile* file = File();
    if (!file || ((flags & efWritable) && file->IsReadOnly()))
        return false;
    if (source == ssFocused)
        source = FSelectionSource;
    switch (source) {
    case ssTree:
        return FCurrentNode != nullptr;
    case ssList:
        return (flags & efFallBackToCurrent) || !FLister->selectedItems().isEmpty();
    case ssQuestion:
    case ssAnswer:
        return FCurrentNode && !(flags & efNotCurrent);
    default:
        return false;
    }
}

bool TCatalogEditor::SelectNode(TTavObj* node)
{
    QTreeWidgetItem* item = FindNodeItem(FSelector, node);
    if (!item)
        return false;
    ShowTreeItem(item);
    return true;
}

void TCatalogEditor::DeleteSelection()
{
    int index = -1;
    if (FSelectionSource == ssList) {
        for (int i = 0; i < FLister->topLevelItemCount(); ++i)
            if (FLister->topLevelItem(i)->isSelected()) {
                index = i;
                break;
            }
    }
    if (!ExecuteEditCommand(eaDelete, efWritable, ssFocused))
        return;
    int count = FLister->topLevelItemCount();
    if (index >= 0 && count > 0 && FMainArea->currentWidget() == FLister) {
        QTreeWidgetItem* row = FLister->topLevelItem(std::min(index, count - 1));
        FLister->clearSelection();
        FLister->setCurrentItem(row);
        row->setSelected(true);
        FLister->scrollToItem(row);
    }
}

void TCatalogEditor::RenameSelection()
{
    TTavFile* file = File();
    if (!file || file->IsReadOnly())
        return;
    CommitEdits();
    QTreeWidgetItem* item = nullptr;
    TNodeView* view = FSelector;
    if (FSelectionSource == ssList) {
        view = FLister;
        item = FLister->currentItem();
        if (!item || !item->isSelected()) {
            QList<QTreeWidgetItem*> selected = FLister->selectedItems();
            item = selected.isEmpty() ? nullptr : selected.front();
        }
    } else {
        item = FSelector->currentItem();
    }
    if (!item)
        return;
    view->setFocus();
    view->EditLabel(item);
}

// ---------------------------------------------------------------- the panes

void TCatalogEditor::ShowTreeItem(QTreeWidgetItem* item)
{
    if (item && (FSelector->currentItem() != item || !item->isSelected())) {
        FSelector->DisableEventHandlers();
        FSelector->setCurrentItem(item);
        item->setSelected(true);
        FSelector->EnableEventHandlers();
    }
    TTavObj* node = ItemNode(item);
    if (item == FCurrentItem && node == FCurrentNode)
        return;
    FCurrentItem = item;
    FCurrentNode = node;
    CommitEdits();
    if (!node) {
        PutChildrenIntoListView(nullptr, FLister);
        FMainArea->setCurrentWidget(FInformer);
    } else if (!IsQuestion(node)) {
        PutChildrenIntoListView(node, FLister);
        FMainArea->setCurrentWidget(FLister);
    } else {
        PutChildrenIntoListView(nullptr, FLister);
        FEditorText->setText(QStringLiteral("<p><b>%1</b></p><p>%2</p>")
                                 .arg(FromUtf8(DescribeObject(node, false)).toHtmlEscaped(),
                                      FromUtf8(ObjDescription(node)).toHtmlEscaped()));
        FMainArea->setCurrentWidget(FEditor);
    }
    MarkStatusDirty();
}

void TCatalogEditor::ShowNode(TTavObj* node)
{
    ShowTreeItem(FindNodeItem(FSelector, node));
}

void TCatalogEditor::ShowRow(QTreeWidgetItem* row)
{
    if (TTavObj* node = ItemNode(row))
        ShowNode(node);
}

void TCatalogEditor::SelectNodes(const TTavObjs& nodes, int source)
{
    if (source == ssFocused)
        source = FSelectionSource;
    if (source == ssList)
        SetListSelection(FLister, nodes);
    else if (!nodes.empty())
        ShowNode(nodes.back());
    MarkStatusDirty();
}

void TCatalogEditor::RebuildViews()
{
    FCurrentItem = nullptr;
    FCurrentNode = nullptr;
    PutChildrenIntoListView(nullptr, FLister);
    QTreeWidgetItem* root = PutCatalogIntoTreeView(FSelector, File());
    MarkStatusDirty();
    ShowTreeItem(root);
}

void TCatalogEditor::RefreshView()
{
    FSelector->CancelLabelEdit();
    FLister->CancelLabelEdit();
    try {
        TEmptyEditor::RefreshView();
        FCurrentItem = nullptr;
        FCurrentNode = nullptr;
        PutChildrenIntoListView(nullptr, FLister);
        FSelector->clear();
        if (TNodeLookupTable* table = FSelector->LookupTable())
            table->clear();
        RebuildViews();
        ApplyAccess();
    } catch (...) {
        if (File())
            SetFile(nullptr);
        throw;
    }
}

void TCatalogEditor::ApplyAccess()
{
    TTavFile* file = File();
    bool shown = file != nullptr;
    FSelector->setEnabled(shown);
    FLister->setEnabled(shown);
    ScheduleUpdate();
}

void TCatalogEditor::ShowLevel(int level)
{
    if (!File())
        return;
    SetBusy(true);
    struct TBusyEnd {
        TCatalogEditor* Editor;
        ~TBusyEnd() { Editor->SetBusy(false); }
    } busyEnd{this};
    std::vector<std::pair<QTreeWidgetItem*, int>> work;
    for (int i = 0; i < FSelector->topLevelItemCount(); ++i)
        work.emplace_back(FSelector->topLevelItem(i), 0);
    while (!work.empty()) {
        auto [item, depth] = work.back();
        work.pop_back();
        int nodeDepth = std::clamp(CatalogLevel(ItemNode(item)), 0, 3);
        if (CatalogLevel(ItemNode(item)) < 0)
            nodeDepth = 3;
        if (nodeDepth < level)
            item->setExpanded(true);
        else if (nodeDepth == level)
            item->setExpanded(false);
        for (int c = 0; c < item->childCount(); ++c)
            work.emplace_back(item->child(c), depth + 1);
    }
    if (QTreeWidgetItem* current = FSelector->currentItem())
        FSelector->scrollToItem(current);
}

void TCatalogEditor::NavigateQuestions(int test, bool forward)
{
    TTavFile* file = File();
    if (!file || !file->Root) {
        QApplication::beep();
        return;
    }
    auto advance = [&](TTavObj* node) {
        TTavObj* next = forward ? NextQuestion(node) : PreviousQuestion(node);
        if (!next)
            next = forward ? NextQuestion(file->Root) : PreviousQuestion(file->Root);
        return next;
    };
    TTavObj* first = advance(FCurrentNode ? FCurrentNode : file->Root);
    for (TTavObj* q = first; q;) {
        if (PassesTest(q, test)) {
            ShowNode(q);
            return;
        }
        q = advance(q);
        if (q == first)
            break;
    }
    QApplication::beep();
}

// ---------------------------------------------------------------- notifications

void TCatalogEditor::Notify(int code, TTavBaseClass* object)
{
    TEmptyEditor::Notify(code, object);
    TTavFile* file = File();
    if (!file || code >= tnBusy || !object)
        return;
    if (object == static_cast<TTavBaseClass*>(file)) {
        if (code == tnChanged)
            ApplyAccess();
        return;
    }
    auto* node = static_cast<TTavObj*>(object);
    if (node->File != file)
        return;
    NotifyNode(code, node);
}

TTavObj* TCatalogEditor::RowOf(TTavObj* node) const
{
    if (!FCurrentNode)
        return nullptr;
    for (TTavObj* n = node; n; n = n->Parent)
        if (n->Parent == FCurrentNode)
            return n;
    return nullptr;
}

void TCatalogEditor::NotifyNode(int code, TTavObj* node)
{
    if (IsAreaTopicOrQuestion(node)) {
        switch (code) {
        case tnChanged:
        case tnLostChild: {
            CheckTreeModification(FSelector, node);
            CheckListModification(FLister, node, node->Parent == FCurrentNode);
            TTavObj* row = RowOf(node);
            if (row && row != node)
                CheckListModification(FLister, row, true);
            MarkStatusDirty();
            break;
        }
        case tnMoved: {
            CheckTreeMotion(FSelector, node);
            bool listed = node->Parent == FCurrentNode;
            // A node moved out of the container shown leaves the list.
            if (!listed)
                CheckListDeletion(FLister, node, FindNodeItem(FLister, node) != nullptr);
            CheckListMotion(FLister, node, listed);
            TTavObj* row = RowOf(node);
            if (row && row != node)
                CheckListMotion(FLister, row, true);
            MarkStatusDirty();
            break;
        }
        case tnDeleting: {
            // The node is still in place here; it goes when this returns.
            bool currentGoes = FCurrentNode && IsInside(FCurrentNode, node);
            FSelector->DisableEventHandlers();
            try {
                CheckTreeDeletion(FSelector, node);
            } catch (...) {
                FSelector->EnableEventHandlers();
                throw;
            }
            FSelector->EnableEventHandlers();
            if (currentGoes) {
                FCurrentItem = nullptr;
                FCurrentNode = nullptr;
                QTreeWidgetItem* next = FindNodeItem(FSelector, node->Parent);
                ShowTreeItem(next ? next : FSelector->currentItem());
            }
            CheckListDeletion(FLister, node, node->Parent == FCurrentNode);
            TTavObj* row = RowOf(node);
            if (row && row != node)
                CheckListModification(FLister, row, true);
            MarkStatusDirty();
            break;
        }
        case tnInserted: {
            CheckListInsertion(FLister, node, node->Parent == FCurrentNode, 0);
            TTavObj* row = RowOf(node);
            if (row && row != node)
                CheckListInsertion(FLister, row, true, 0);
            CheckTreeInsertion(FSelector, node, false);
            MarkStatusDirty();
            break;
        }
        default:
            break;
        }
        return;
    }
    if (IsObservedProperty(node->Key)) {
        TTavObj* owner = node->Parent;
        if (!owner)
            return;
        CheckListModification(FLister, owner, owner->Parent == FCurrentNode);
        TTavObj* row = RowOf(node);
        if (row && row != node && row != owner)
            CheckListModification(FLister, row, true);
        CheckTreeModification(FSelector, owner);
        if (!owner->Parent)
            UpdateCaption();
        if (owner == FCurrentNode && IsQuestion(owner) && FMainArea->currentWidget() == FEditor)
            FEditorText->setText(QStringLiteral("<p><b>%1</b></p><p>%2</p>")
                                     .arg(FromUtf8(DescribeObject(owner, false)).toHtmlEscaped(),
                                          FromUtf8(ObjDescription(owner)).toHtmlEscaped()));
        MarkStatusDirty();
        return;
    }
    if (node->Key == Keys::berz || node->Key == Keys::refn || node->Key == Keys::refe ||
        node->Key == Keys::berx)
        MarkStatusDirty();
}

// ---------------------------------------------------------------- status bar

void TCatalogEditor::MarkStatusDirty()
{
    FStatusDirty = true;
    ScheduleUpdate();
}

void TCatalogEditor::IdleWork()
{
    TEmptyEditor::IdleWork();
    if (FStatusDirty)
        UpdateStatusBar();
}

void TCatalogEditor::UpdateStatusBar()
{
    FStatusDirty = false;
    TTavFile* file = File();
    for (int i = 2; i <= 4; ++i)
        FStatusPanels[i]->clear();
    if (!file) {
        FStatusPanels[1]->setText(QStringLiteral("Keine Datei geöffnet"));
        return;
    }
    TTavObjs selection = GetSelection(efFallBackToCurrent, ssFocused);
    if (selection.empty() && file->Root)
        selection.push_back(file->Root);
    TCatalogCounts counts = CountCatalogElements(selection);
    int level = selection.empty() ? -1 : CatalogLevel(selection.front());
    int selected = int(selection.size());
    switch (level) {
    case 1:
        counts.Areas = selected;
        break;
    case 2:
        counts.Areas = 1;
        counts.Topics = selected;
        break;
    case 3:
        counts.Areas = 1;
        counts.Topics = 1;
        counts.Questions = selected;
        break;
    default:
        break;
    }
    std::string areas = NewFormat(counts.Areas, "{0} Fachgebiet|+e", {counts.Areas});
    std::string topics = NewFormat(counts.Topics, "{0} Thema|{0} Themen", {counts.Topics});
    std::string questions = NewFormat(counts.Questions, "{0} Aufgabe|+n", {counts.Questions});
    std::string text;
    switch (level) {
    case 0:
        text = NewFormat("Fragenkatalog: {0}, {1}, {2}", {areas, topics, questions});
        break;
    case 1:
        if (selected == 1)
            areas = DescribeObject(selection.front(), false);
        text = NewFormat("{0}: {1}, {2}", {areas, topics, questions});
        break;
    case 2:
        if (selected == 1)
            topics = DescribeObject(selection.front(), false);
        text = NewFormat("{0}: {1}", {topics, questions});
        break;
    case 3:
        text = selected == 1 ? DescribeObject(selection.front(), false) : questions;
        break;
    default:
        text = "Kein Element ausgewählt";
        break;
    }
    FStatusPanels[1]->setText(FromUtf8(text));
    if (level != 3 || selected != 1)
        return;
    TTavObj* question = selection.front();
    TTimeRef stamp;
    if (ReadTimeRef(Child(question, Keys::refe), stamp)) {
        TSystemTime t = TimeRefToLocal(stamp);
        QDateTime when(QDate(t.Year, t.Month, t.Day), QTime(t.Hour, t.Minute, t.Second));
        QLocale locale;
        QString timeFormat = locale.timeFormat(QLocale::LongFormat);
        timeFormat.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
        FStatusPanels[4]->setText(locale.toString(when.date(), QLocale::ShortFormat) +
                                  QLatin1Char(' ') +
                                  locale.toString(when.time(), timeFormat.trimmed()));
    }
    if (ReadTimeRef(Child(question, Keys::refn), stamp))
        FStatusPanels[3]->setText(FromUtf8(TimeRefMakeDisplay(stamp)));
    FStatusPanels[2]->setText(FromUtf8(
        GetDomainChars(question, 1, uint32_t(ObjGetInteger(question, Keys::berx, 0)))));
}

// ---------------------------------------------------------------- keys, focus, popup

bool TCatalogEditor::eventFilter(QObject* watched, QEvent* event)
{
    auto* view = qobject_cast<TNodeView*>(watched);
    if (!view || (view != FSelector && view != FLister))
        return TEmptyEditor::eventFilter(watched, event);
    int source = view == FSelector ? ssTree : ssList;
    switch (event->type()) {
    case QEvent::FocusIn:
        FSelectionSource = source;
        MarkStatusDirty();
        break;
    case QEvent::FocusOut: {
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A menu or another window taking the focus for a while leaves it here.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            FSelectionSource == source)
            FSelectionSource = ssNone;
        break;
    }
    case QEvent::KeyPress:
        if (!view->IsEditingLabel() && HandleViewKey(view, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return TEmptyEditor::eventFilter(watched, event);
}

bool TCatalogEditor::HandleViewKey(TNodeView* view, QKeyEvent* event)
{
    int source = view == FSelector ? ssTree : ssList;
    Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    int command = -1, flags = 0;
    if (mods == Qt::AltModifier) {
        switch (event->key()) {
        case Qt::Key_Home:
            command = eaMoveToTop;
            break;
        case Qt::Key_Up:
            command = eaMoveUp;
            break;
        case Qt::Key_Down:
            command = eaMoveDown;
            break;
        case Qt::Key_End:
            command = eaMoveToEnd;
            break;
        default:
            break;
        }
        flags = efWritable;
    } else if (mods == Qt::ShiftModifier && event->key() == Qt::Key_Insert) {
        command = eaPaste;
        flags = efWritable | efFallBackToCurrent;
    } else if (mods == Qt::ControlModifier && event->key() == Qt::Key_Insert) {
        command = eaCopy;
        flags = efNotCurrent;
    } else if (mods == Qt::NoModifier && event->key() == Qt::Key_Delete) {
        command = eaDelete;
        flags = efWritable | efNotCurrent;
    } else if (mods == Qt::ShiftModifier && event->key() == Qt::Key_Delete) {
        command = eaCut;
        flags = efWritable | efNotCurrent;
    } else if (mods == Qt::NoModifier && view == FLister &&
               (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        QTreeWidgetItem* row = FLister->currentItem();
        if (!row || !row->isSelected()) {
            QList<QTreeWidgetItem*> selected = FLister->selectedItems();
            row = selected.isEmpty() ? nullptr : selected.front();
        }
        if (row)
            RunCommand([&] { ShowRow(row); });
        else
            QApplication::beep();
        return true;
    }
    if (command < 0)
        return false;
    bool done = false;
    RunCommand([&] {
        if (command == eaDelete && source == ssList && FSelectionSource == ssList) {
            int before = FLister->topLevelItemCount();
            DeleteSelection();
            done = FLister->topLevelItemCount() != before;
        } else {
            done = ExecuteEditCommand(command, flags, source);
        }
    });
    if (!done)
        QApplication::beep();
    ScheduleUpdate();
    return true;
}

void TCatalogEditor::ShowSelectorPopup(TNodeView* view, const QPoint& position)
{
    if (QTreeWidgetItem* item = view->itemAt(position)) {
        if (view == FSelector) {
            FSelector->setCurrentItem(item);
        } else if (!item->isSelected()) {
            FLister->clearSelection();
            FLister->setCurrentItem(item);
        }
    }
    view->setFocus(Qt::PopupFocusReason);
    FSelectionSource = view == FSelector ? ssTree : ssList;
    UpdateActions();
    FSelectorPopup->popup(view->viewport()->mapToGlobal(position));
}

// ---------------------------------------------------------------- placement and split

void TCatalogEditor::DefaultBounds()
{
    TEmptyEditor::DefaultBounds();
    FSplitPosition = DefaultSplitPosition;
}

void TCatalogEditor::LoadPlacement()
{
    TEmptyEditor::LoadPlacement();
    SetSplitPosition(AppSettings().ReadInteger(
        QStringLiteral("Windows"), SettingsName() + QStringLiteral(".SplitPosition"),
        FSplitPosition));
}

void TCatalogEditor::SavePlacement()
{
    TEmptyEditor::SavePlacement();
    AppSettings().WriteInteger(QStringLiteral("Windows"),
                               SettingsName() + QStringLiteral(".SplitPosition"), FSplitPosition);
}

void TCatalogEditor::SetSplitPosition(int position)
{
    FSplitPosition = std::clamp(position, 0, 32768);
    ApplySplit();
}

void TCatalogEditor::ApplySplit()
{
    if (FApplyingSplit)
        return;
    if (FSplitPosition == 0)
        FSplitPosition = DefaultSplitPosition;
    int total = FSplitter->width() - FSplitter->handleWidth();
    if (total < 2 * SplitMinimum)
        return;
    int tree = int(int64_t(FSplitPosition) * total / 32768);
    tree = std::clamp(tree, SplitMinimum, total - SplitMinimum);
    FApplyingSplit = true;
    FSplitter->setSizes({tree, total - tree});
    FApplyingSplit = false;
}

void TCatalogEditor::StoreSplit()
{
    if (FApplyingSplit)
        return;
    int total = FSplitter->width() - FSplitter->handleWidth();
    QList<int> sizes = FSplitter->sizes();
    if (total <= 0 || sizes.isEmpty())
        return;
    FSplitPosition = std::clamp(int(int64_t(32768) * sizes.front() / total), 0, 32768);
}

void TCatalogEditor::showEvent(QShowEvent* event)
{
    TEmptyEditor::showEvent(event);
    ApplySplit();
}

void TCatalogEditor::SetBusy(bool busy)
{
    TEmptyEditor::SetBusy(busy);
    if (busy) {
        FSelector->setUpdatesEnabled(false);
        FLister->setUpdatesEnabled(false);
    } else {
        FSelector->setUpdatesEnabled(true);
        FLister->setUpdatesEnabled(true);
        MarkStatusDirty();
    }
}

void RegisterCatalogEditor()
{
    RegisterTavEditor(TTavCatalog::ClassInfo(), [] { return new TCatalogEditor; });
}
