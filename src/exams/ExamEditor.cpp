// The exam collection window: its panes, how they follow the selection and
// the document, the status bar, the split and the column widths.

#include "exams/ExamEditor.h"

#include "catalog/CatalogTextPane.h"
#include "catalog/NodeClipboardQt.h"
#include "catalog/NodeViews.h"
#include "exams/ExamDialogs.h"
#include "exams/ExamEntryList.h"
#include "printing/ExamSheets.h"
#include "exams/ExamNodeDrop.h"
#include "shell/Commands.h"
#include "shell/Images.h"
#include "shell/Settings.h"
#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "support/Errors.h"
#include "textedit/TextEditorFrame.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Split positions use a scale from 0 to 32768 (see ApplySplit), so 8192 gives the tree a quarter
// of the width: with 996 usable pixels the tree gets 8192 * 996 / 32768 = 249.
constexpr int DefaultSplitPosition = 8192;
// Neither side of the split may get narrower than this; ApplySplit does nothing while the usable
// width is below twice this value (240 pixels).
constexpr int SplitMinimum = 120;

// A splitter that reports its own resizing after it has laid out.
class TSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;
    // Called only after QSplitter has finished its own resize handling, so the width it reads is
    // the new one; the window uses it to reapply the stored proportion on every resize.
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class lays out first, so the handler sees the final geometry.
        QSplitter::resizeEvent(event);
        if (OnResize)
            OnResize();
    }
};

// Null-safe; an exam is a node whose key is numbered with the letter 'A', a template one with 'S'.
bool IsExam(const TTavObj* node)
{
    return node && TYPE_IS_NUMBERED(node->Key, 'A');
}

bool IsTemplate(const TTavObj* node)
{
    return node && TYPE_IS_NUMBERED(node->Key, 'S');
}

bool IsExamOrTemplate(const TTavObj* node)
{
    return IsExam(node) || IsTemplate(node);
}

// Builds a centred placeholder label whose text colour is the channel-wise average of the window
// colour and the text colour, so it looks dimmed; for example a background channel of 240 and a
// text channel of 0 give 120.
QLabel* MakeInformer(const QString& text, const char* name)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    QColor form = p.color(QPalette::Window);
    QColor ink = p.color(QPalette::WindowText);
    p.setColor(QPalette::WindowText,
               QColor((form.red() + ink.red()) / 2, (form.green() + ink.green()) / 2,
                      (form.blue() + ink.blue()) / 2));
    label->setPalette(p);
    return label;
}

} // namespace

// Observes every referenced catalog file; a change there does not touch the list at once but marks
// its rows dirty and lets IdleWork refresh them.
class TWrittenExam::TCatalogWatch : public ITavFileObserver {
public:
    explicit TCatalogWatch(TWrittenExam* window) : FWindow(window) {}
    void TavFileNotify(int code, TTavBaseClass*) override
    {
        // Codes from tnBusy up are ignored, and so is everything while no exam or template list is
        // shown.
        if (code >= tnBusy || FWindow->FListMode == lmNone)
            return;
        FWindow->FRowsDirty = true;
        FWindow->ScheduleUpdate();
    }

private:
    TWrittenExam* FWindow;
};

TWrittenExam::TWrittenExam(QWidget* parent)
    : TEmptyEditor(parent), FCatalogWatch(std::make_unique<TCatalogWatch>(this))
{
    setObjectName(QStringLiteral("WrittenExam"));
    InstallQtClipboard();

    // The typed pointer is kept so that OnResize can be hooked up once the splitter has its panes.
    auto* splitter = new TSplitter(Qt::Horizontal);
    FSplitter = splitter;
    FSplitter->setObjectName(QStringLiteral("Splitter"));
    FSplitter->setChildrenCollapsible(false);

    FSelector = new TExamNodeView(TNodeView::vkTree);
    FSelector->setObjectName(QStringLiteral("Selector"));
    FSelector->setMinimumWidth(SplitMinimum);
    FSelector->setContextMenuPolicy(Qt::CustomContextMenu);
    FSelector->AttachLookupTable();
    // Drags start from list rows only; the tree takes drops.
    FSelector->setDragEnabled(false);
    // Renames in the tree run through RunCommand; the new text is handed on as a std::string.
    FSelector->OnRename = [](TTavObj* node, const QString& text) {
        RunCommand([&] { RenameElement(node, text.toStdString()); });
    };

    FRightSide = new QWidget;
    FRightSide->setMinimumWidth(SplitMinimum);
    auto* rightColumn = new QVBoxLayout(FRightSide);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(2);
    auto* modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(2, 2, 2, 0);
    // Each button passes its index as the view mode, and SetViewMode indexes FModeButtons by that
    // mode, so the order of these arrays is the order of the modes.
    const char* modeCaptions[3] = {"Auswahl der Aufgaben", "Kopf- und Fußtext", "Text der Arbeit"};
    const char* modeNames[3] = {"ExamSelectionButton", "HeaderFooterButton", "ExamTextButton"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton;
        button->setObjectName(QString::fromLatin1(modeNames[i]));
        button->setText(QString::fromUtf8(modeCaptions[i]));
        button->setCheckable(true);
        // Auto-exclusive checkable buttons make only one mode button checked at a time.
        button->setAutoExclusive(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(button, &QToolButton::clicked, this,
                [this, i] { RunCommand([&] { SetViewMode(i); }); });
        modeRow->addWidget(button);
        FModeButtons[i] = button;
    }
    FModeButtons[0]->setChecked(true);
    modeRow->addStretch(1);
    rightColumn->addLayout(modeRow);

    FMainArea = new QStackedWidget;
    FMainArea->setObjectName(QStringLiteral("MainArea"));
    rightColumn->addWidget(FMainArea, 1);

    FLister = new TExamNodeView(TNodeView::vkList);
    FLister->setObjectName(QStringLiteral("Lister"));
    FLister->setContextMenuPolicy(Qt::CustomContextMenu);
    FLister->AttachLookupTable();
    // A drop that lands on no row of the list goes to the exam or template currently shown.
    FLister->DropFallback = [this] { return FCurrentNode; };
    SetupEntryList(FLister);
    // The template set and the exam set both start from the default widths; LoadColumnWidths later
    // replaces them with the stored ones.
    std::vector<int> defaults = DefaultEntryColumnWidths(FLister);
    for (auto& set : FColumnWidths)
        for (int c = 0; c < ecCount; ++c)
            set[size_t(c)] = defaults[size_t(c)];
    // Each column resize by the user is copied into the width set of the list being shown; resizes
    // made by ApplyColumnWidths are filtered out by FApplyingColumns.
    connect(FLister->header(), &QHeaderView::sectionResized, this, [this] { StoreColumnWidths(); });

    FEditor = new QWidget;
    FEditor->setObjectName(QStringLiteral("Editor"));
    FTextPane = new TCatalogTextPane(
        this, FEditor, [this](int source) { SetSelectionSource(source); }, false);
    TextEditor()->SetShowMultipleChoiceBar(false);

    FInformer = MakeInformer(QStringLiteral("Kein Objekt ausgewählt."), "Informer");
    FInformTemplate = MakeInformer(QStringLiteral("Nur verfügbar für Arbeiten."), "InformTemplate");

    // The stack holds the list, the text editor and the two placeholders; ChoosePanel chooses
    // among them by widget, not by index.
    FMainArea->addWidget(FLister);
    FMainArea->addWidget(FEditor);
    FMainArea->addWidget(FInformer);
    FMainArea->addWidget(FInformTemplate);
    FMainArea->setCurrentWidget(FInformer);

    FSplitter->addWidget(FSelector);
    FSplitter->addWidget(FRightSide);
    FSplitter->setStretchFactor(1, 1);
    SetContent(FSplitter);
    // From now on every resize reapplies the stored proportion of the split.
    splitter->OnResize = [this] { ApplySplit(); };
    // A drag of the handle by the user records the new proportion in FSplitPosition.
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] { StoreSplit(); });

    // Panel 0 shows the file name, panel 1 the print date of the shown exam or template.
    FStatusPanels[0] = new QLabel;
    FStatusPanels[0]->setObjectName(QStringLiteral("StatusFile"));
    FStatusPanels[1] = new QLabel;
    FStatusPanels[1]->setObjectName(QStringLiteral("StatusPrintDate"));
    FStatusPanels[1]->setToolTip(QStringLiteral("Druckdatum"));
    FStatusPanels[1]->setMinimumWidth(96);
    FStatusPanels[1]->setAlignment(Qt::AlignCenter);
    statusBar()->addWidget(FStatusPanels[0], 1);
    statusBar()->addPermanentWidget(FStatusPanels[1]);

    CreateExamActions();
    CreateExamMenus();
    InsertMenu(FTextPane->TextMenu());
    addToolBarBreak();
    addToolBar(FTextPane->FormattingBar());

    connect(FSelector, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { RunCommand([&] { ShowTreeItem(current); }); });
    // Keeps the current tree item selected, so the tree never shows a current item without its
    // highlight.
    connect(FSelector, &QTreeWidget::itemSelectionChanged, this, [this] {
        QTreeWidgetItem* current = FSelector->currentItem();
        if (current && !current->isSelected())
            current->setSelected(true);
    });
    // A change of list selection only schedules an update; nothing is recomputed here.
    connect(FLister, &QTreeWidget::itemSelectionChanged, this, [this] { ScheduleUpdate(); });
    connect(FLister, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { RunCommand([&] { EditRow(item); }); });
    // Both views share this window's event filter and the same context menu handler.
    for (TNodeView* view : {static_cast<TNodeView*>(FSelector), static_cast<TNodeView*>(FLister)}) {
        view->installEventFilter(this);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& position) { ShowSelectorPopup(view, position); });
    }

    // RebuildViews fills the tree and ends with no current item, so the placeholder is shown.
    RebuildViews();
    FSelector->setFocus();
}

// The catalog observers are removed first, while FCatalogWatch still exists, and the views'
// handlers are switched off so that no signal reaches the half-destroyed window.
TWrittenExam::~TWrittenExam()
{
    UnwatchCatalogs();
    FSelector->CancelLabelEdit();
    FLister->CancelLabelEdit();
    TextEditor()->Detach();
    if (TTavFile* file = File())
        file->RemoveObserver(this);
    FSelector->removeEventFilter(this);
    FLister->removeEventFilter(this);
    FSelector->DisableEventHandlers();
    FLister->DisableEventHandlers();
}

TTextEditorFrame* TWrittenExam::TextEditor() const
{
    return FTextPane->Frame();
}

QWidget* TWrittenExam::CurrentPanel() const
{
    return FMainArea->currentWidget();
}

// ---------------------------------------------------------------- the panes

void TWrittenExam::ShowTreeItem(QTreeWidgetItem* item)
{
    // Brings the tree into line with the item without firing its handlers, which would otherwise
    // call ShowTreeItem again.
    if (item && (FSelector->currentItem() != item || !item->isSelected())) {
        FSelector->DisableEventHandlers();
        FSelector->setCurrentItem(item);
        item->setSelected(true);
        FSelector->EnableEventHandlers();
    }
    TTavObj* node = ItemNode(item);
    // Nothing to do when the same item still stands for the same node; a null item always goes on,
    // so the panes get reset.
    if (item && item == FCurrentItem && node == FCurrentNode)
        return;
    // Pending text edits belong to the node being left, so they are stored before the current node
    // changes.
    CommitEdits();
    FCurrentItem = item;
    FCurrentNode = node;
    FillList();
    ChoosePanel();
    FStatusDirty = true;
    ScheduleUpdate();
}

void TWrittenExam::FillList()
{
    // Saves the widths of the list being left into its own set before FListMode can switch to the
    // other set.
    StoreColumnWidths();
    // Only an exam or a template gives a list; any other node empties it and sets the mode to
    // lmNone.
    TTavObj* node = IsExamOrTemplate(FCurrentNode) ? FCurrentNode : nullptr;
    FListMode = !node ? lmNone : IsTemplate(node) ? lmTemplate : lmExam;
    PutChildrenIntoListView(node, FLister);
    UpdateSelectionRows(FLister, FListMode == lmTemplate);
    ApplyColumnWidths();
}

// Picks the panel: no exam or template gives the placeholder; selection mode gives the list;
// header and footer mode, or exam text mode with an exam, gives the editor; a template in exam
// text mode gives the template placeholder.
void TWrittenExam::ChoosePanel()
{
    TTavObj* node = IsExamOrTemplate(FCurrentNode) ? FCurrentNode : nullptr;
    QWidget* panel = FInformer;
    TTextEditorFrame* frame = TextEditor();
    if (node && FViewMode == vmSelection) {
        panel = FLister;
    } else if (node && (FViewMode == vmHeaderFooter || IsExam(node))) {
        panel = FEditor;
    } else if (node) {
        panel = FInformTemplate;
    }
    // The exam text is shown only after any missing texts have been generated.
    if (panel == FEditor && FViewMode == vmExamText)
        GenerateMissingTexts();
    if (panel == FEditor) {
        bool header = FViewMode == vmHeaderFooter;
        TTavKey top = header ? Keys::kopf : Keys::frgx;
        TTavKey bottom = header ? Keys::fuss : Keys::antx;
        // The frame is reloaded only when the node or the mode changes, and the top key tells
        // header and footer (kopf) apart from exam text (frgx); the object is cleared before the
        // keys change.
        if (frame->Node() != node || frame->TopObjectKey != top) {
            frame->ShowObject(nullptr);
            frame->TopObjectKey = top;
            frame->BottomObjectKey = bottom;
            // Header and footer panes take the window colour, the exam text a light yellow (255,
            // 255, 153).
            QColor background = header ? palette().color(QPalette::Window) : QColor(255, 255, 153);
            frame->SetPaneColor(0, background);
            frame->SetPaneColor(1, background);
            frame->ShowObject(node);
        }
    } else {
        frame->ShowObject(nullptr);
    }
    FMainArea->setCurrentWidget(panel);
}

void TWrittenExam::SetViewMode(int mode)
{
    // Modes outside the range are ignored, since the mode also indexes FModeButtons.
    if (mode < vmSelection || mode > vmExamText)
        return;
    // Pending header or footer edits are stored when the mode is left.
    CommitEdits();
    FViewMode = mode;
    FModeButtons[mode]->setChecked(true);
    ChoosePanel();
    ScheduleUpdate();
}

void TWrittenExam::CommitEdits()
{
    TextEditor()->StoreText();
    TEmptyEditor::CommitEdits();
}

// A selection entry shows its exam or template and then selects its row; the root shows the
// templates group; any other node shows its own tree item.
void TWrittenExam::ShowNode(TTavObj* node)
{
    if (!node)
        return;
    if (IsSelectionEntry(node)) {
        ShowNode(node->Parent);
        SetListSelection(FLister, {node});
        return;
    }
    if (!node->Parent) {
        ShowTreeItem(FTemplatesItem);
        return;
    }
    ShowTreeItem(FindNodeItem(FSelector, node));
}

// Takes only nodes of this window's file, and of those the root, exams, templates and selection
// entries; any other node returns false without changing the view.
bool TWrittenExam::SelectNode(TTavObj* node)
{
    if (!node || node->File != File())
        return false;
    if (!node->Parent || IsExamOrTemplate(node) || IsSelectionEntry(node)) {
        ShowNode(node);
        return true;
    }
    return false;
}

QTreeWidgetItem* TWrittenExam::GroupItem(TTavObj* node) const
{
    return IsTemplate(node) ? FTemplatesItem : IsExam(node) ? FExamsItem : nullptr;
}

// The catalogs are watched again first, because a new or reloaded file may refer to other
// catalogs.
void TWrittenExam::RebuildViews()
{
    WatchCatalogs();
    TextEditor()->ShowObject(nullptr);
    FCurrentItem = nullptr;
    FCurrentNode = nullptr;
    PutChildrenIntoListView(nullptr, FLister);
    {
        TViewFillGuard guard(FSelector);
        FSelector->clear();
        FSelector->LookupTable()->clear();
        FTemplatesItem = FExamsItem = nullptr;
        TTavFile* file = File();
        if (file && file->Root) {
            TTavObj* root = file->Root;
            // The two group items stand for the root; the lookup table maps
            // only templates and exams.
            FTemplatesItem = QuickNewTreeNode(FSelector, nullptr, root);
            FExamsItem = QuickNewTreeNode(FSelector, nullptr, root);
            // Both group items would map to the root, so the root is removed from the lookup
            // table.
            FSelector->LookupTable()->remove(root);
            FTemplatesItem->setText(0, QStringLiteral("Vorlagen"));
            FExamsItem->setText(0, QStringLiteral("Arbeiten"));
            // For each group, the image number plus one is used as its pixmap when selected.
            for (auto [item, image] : {std::pair{FTemplatesItem, int(Images::TemplateFolderClosed)},
                                       std::pair{FExamsItem, int(Images::FolderClosed)}}) {
                QIcon icon;
                icon.addPixmap(Images::ObjectPixmap(image), QIcon::Normal);
                icon.addPixmap(Images::ObjectPixmap(image + 1), QIcon::Selected);
                item->setIcon(0, icon);
                item->setFont(0, FSelector->font());
                // Group items cannot be renamed.
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            }
            // Only direct children of the root that are exams or templates enter the tree, each
            // under its group.
            for (TTavObj* c = root->FirstChild(); c; c = c->Next)
                if (IsExamOrTemplate(c))
                    QuickNewTreeNode(FSelector, GroupItem(c), c);
            FTemplatesItem->setExpanded(true);
            FExamsItem->setExpanded(true);
        }
    }
    FStatusDirty = true;
    // Current item and node were cleared above, so the early return in ShowTreeItem cannot skip
    // this reset.
    ShowTreeItem(nullptr);
}

// If the refresh throws, the file is detached from the window before the exception goes on.
void TWrittenExam::RefreshView()
{
    FSelector->CancelLabelEdit();
    FLister->CancelLabelEdit();
    try {
        TEmptyEditor::RefreshView();
        RebuildViews();
        ApplyAccess();
    } catch (...) {
        if (File())
            SetFile(nullptr);
        throw;
    }
}

// The tree never starts editing by itself; it takes drops only when the file can be written, while
// the list can still drag rows out of a read-only file.
void TWrittenExam::ApplyAccess()
{
    TTavFile* file = File();
    FSelector->setEnabled(file != nullptr);
    FLister->setEnabled(file != nullptr);
    bool editable = file && !file->IsReadOnly();
    FSelector->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FSelector->setDragDropMode(editable ? QAbstractItemView::DropOnly
                                        : QAbstractItemView::NoDragDrop);
    FLister->setDragDropMode(editable ? QAbstractItemView::DragDrop : QAbstractItemView::DragOnly);
    ScheduleUpdate();
}

// ---------------------------------------------------------------- notifications

void TWrittenExam::Notify(int code, TTavBaseClass* object)
{
    // The base class hears every notification; busy-range codes and null objects stop here, and
    // for the file itself only tnChanged matters, re-applying access.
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
    // Nodes of other files and the root itself are ignored; a change to the root's title still
    // arrives through its title node.
    if (node->File != file)
        return;
    if (!node->Parent)
        return;
    NotifyNode(code, node);
    FStatusDirty = true;
    ScheduleUpdate();
}

// Nodes with no group, or ones already in the tree, add no item, so an insertion is never shown
// twice.
void TWrittenExam::InsertTreeItem(TTavObj* node)
{
    QTreeWidgetItem* group = GroupItem(node);
    if (!group || FindNodeItem(FSelector, node))
        return;
    MakeNewTreeNodeWithoutChildren(FSelector, group, node);
}

// Re-sorts the moved item inside its group: it goes before the first sibling that does not compare
// lower, so with siblings n1 < n2 < n4 and the node between n2 and n4 the index stops at 2.
void TWrittenExam::MoveTreeItem(TTavObj* node)
{
    QTreeWidgetItem* item = FindNodeItem(FSelector, node);
    QTreeWidgetItem* group = GroupItem(node);
    if (!item || !group)
        return;
    // Removing the item loses its current state, so it is restored after reinsertion.
    bool wasCurrent = FSelector->currentItem() == item;
    FSelector->DisableEventHandlers();
    group->removeChild(item);
    int index = 0;
    while (index < group->childCount() && TavObjCompare(ItemNode(group->child(index)), node) < 0)
        ++index;
    group->insertChild(index, item);
    if (wasCurrent) {
        FSelector->setCurrentItem(item);
        item->setSelected(true);
    }
    FSelector->EnableEventHandlers();
}

void TWrittenExam::NotifyNode(int code, TTavObj* node)
{
    // Three kinds of node matter: exams and templates (tree items), selection entries (list rows),
    // and titles and catalog references.
    bool templateList = FListMode == lmTemplate;
    if (IsExamOrTemplate(node)) {
        switch (code) {
        case tnChanged:
        case tnLostChild:
            if (QTreeWidgetItem* item = FindNodeItem(FSelector, node))
                UpdateTreeNode(FSelector, item, node);
            if (node == FCurrentNode)
                UpdateSelectionRows(FLister, templateList);
            break;
        case tnMoved:
            MoveTreeItem(node);
            break;
        case tnDeleting: {
            // When the current node goes, current item and node are cleared so that ShowTreeItem
            // really switches to whatever the tree makes current.
            bool currentGoes = node == FCurrentNode;
            FSelector->DisableEventHandlers();
            CheckTreeDeletion(FSelector, node);
            FSelector->EnableEventHandlers();
            if (currentGoes) {
                FCurrentItem = nullptr;
                FCurrentNode = nullptr;
                ShowTreeItem(FSelector->currentItem());
            }
            break;
        }
        case tnInserted:
            InsertTreeItem(node);
            break;
        default:
            break;
        }
        return;
    }
    if (IsSelectionEntry(node)) {
        // Only entries of the shown exam or template have rows; others are passed with belongs
        // false.
        bool belongs = node->Parent == FCurrentNode;
        switch (code) {
        case tnChanged:
        case tnInserted:
            CheckListInsertion(FLister, node, belongs, 0);
            if (belongs)
                UpdateSelectionRow(FindNodeItem(FLister, node), node, templateList);
            break;
        case tnMoved:
            CheckListMotion(FLister, node, belongs);
            break;
        case tnDeleting:
            CheckListDeletion(FLister, node, belongs);
            break;
        default:
            break;
        }
        if (belongs && (code == tnMoved || code == tnInserted || code == tnDeleting)) {
            // Positions are captions: every row is renumbered (the deleted
            // node is still among its siblings here, its row is gone).
            for (int i = 0; i < FLister->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = FLister->topLevelItem(i);
                if (code != tnDeleting)
                    UpdateListItem(row, ItemNode(row));
                else
                    row->setText(0, QString::fromStdString(AlignInt(i + 1, 3)));
            }
            // A move changes the order of the rows, so the selection rows are recomputed as well.
            if (code == tnMoved)
                UpdateSelectionRows(FLister, templateList);
        }
        return;
    }
    // The root's title is the window caption; an exam's or template's title is its tree label.
    if (node->Key == Keys::titl) {
        TTavObj* owner = node->Parent;
        if (!owner)
            return;
        if (!owner->Parent) {
            UpdateCaption();
            return;
        }
        if (QTreeWidgetItem* item = FindNodeItem(FSelector, owner))
            UpdateTreeNode(FSelector, item, owner);
        return;
    }
    // Changes to numbered 'k' references are only flagged; IdleWork rewatches the catalogs and
    // refreshes the rows later, once the table is current.
    if (TYPE_IS_NUMBERED(node->Key, 'k')) {
        // The collection rebuilds its catalog table after its observers heard.
        FWatchDirty = true;
        FRowsDirty = true;
    }
}

void TWrittenExam::WatchCatalogs()
{
    // Unwatching first keeps the observer from being registered twice on one catalog.
    UnwatchCatalogs();
    auto* exam = dynamic_cast<TTavExam*>(File());
    if (!exam)
        return;
    // Only exam collections have catalogs; empty handles are skipped, and each handle watched is
    // kept so UnwatchCatalogs removes the observer from exactly those files.
    for (const auto& [number, handle] : exam->Catalogs)
        if (handle) {
            handle.File->AddObserver(FCatalogWatch.get());
            FWatched.push_back(handle);
        }
}

void TWrittenExam::UnwatchCatalogs()
{
    for (const TCatalogHandle& handle : FWatched)
        handle.File->RemoveObserver(FCatalogWatch.get());
    FWatched.clear();
}

// ---------------------------------------------------------------- status bar

void TWrittenExam::IdleWork()
{
    // Rewatching comes before the row refresh, so the rows are built against the current set of
    // catalogs.
    TEmptyEditor::IdleWork();
    if (FWatchDirty) {
        FWatchDirty = false;
        WatchCatalogs();
    }
    if (FRowsDirty) {
        FRowsDirty = false;
        if (FListMode != lmNone)
            UpdateSelectionRows(FLister, FListMode == lmTemplate);
    }
    if (FStatusDirty)
        UpdateStatusBar();
}

// Clears the dirty flag first; the file panel shows the file name, or the short name if the file
// has none.
void TWrittenExam::UpdateStatusBar()
{
    FStatusDirty = false;
    TTavFile* file = File();
    FStatusPanels[0]->setText(
        file ? QString::fromStdString(file->FileName.empty() ? file->ShortName() : file->FileName)
             : QStringLiteral("Keine Datei geöffnet"));
    FStatusPanels[1]->clear();
    // The print date panel stays empty unless an exam or template with a ddat child is shown.
    if (!IsExamOrTemplate(FCurrentNode) || !HasChild(FCurrentNode, Keys::ddat))
        return;
    // The date is packed as year from bit 16 up, month in bits 8 to 15 and day in bits 0 to 7; an
    // invalid combination leaves the panel empty.
    int64_t packed = ObjGetInteger(FCurrentNode, Keys::ddat, 0);
    QDate date(int(packed >> 16), int((packed >> 8) & 0xFF), int(packed & 0xFF));
    if (date.isValid())
        FStatusPanels[1]->setText(QLocale().toString(date, QLocale::ShortFormat));
}

// ---------------------------------------------------------------- placement

void TWrittenExam::DefaultBounds()
{
    TEmptyEditor::DefaultBounds();
    // Restores the quarter-width split along with the default window bounds.
    FSplitPosition = DefaultSplitPosition;
}

void TWrittenExam::LoadPlacement()
{
    TEmptyEditor::LoadPlacement();
    TextEditor()->LoadSettings(SettingsName() + QStringLiteral(".TextEditor"));
    // The stored value is clamped and applied; when none is stored the current position is kept.
    SetSplitPosition(AppSettings().ReadInteger(QStringLiteral("Windows"),
                                               SettingsName() + QStringLiteral(".SplitPosition"),
                                               FSplitPosition));
    LoadColumnWidths();
}

void TWrittenExam::SavePlacement()
{
    TEmptyEditor::SavePlacement();
    TextEditor()->SaveSettings(SettingsName() + QStringLiteral(".TextEditor"));
    AppSettings().WriteInteger(QStringLiteral("Windows"),
                               SettingsName() + QStringLiteral(".SplitPosition"), FSplitPosition);
    SaveColumnWidths();
}

namespace {

// Set 0 is the template list, set 1 the exam list; set 1 with column 2 gives the name
// "Exam.Width[2]".
QString WidthName(int set, int column)
{
    return QStringLiteral("%1.Width[%2]")
        .arg(set == 0 ? QStringLiteral("Template") : QStringLiteral("Exam"))
        .arg(column);
}

} // namespace

void TWrittenExam::LoadColumnWidths()
{
    // Only columns ecCatalog to ecQuestion are kept; stored widths are raised to at least 8, and a
    // missing setting keeps the current width.
    for (int set = 0; set < 2; ++set)
        for (int c = ecCatalog; c <= ecQuestion; ++c)
            FColumnWidths[size_t(set)][size_t(c)] = std::max(
                8, AppSettings().ReadInteger(QStringLiteral("Windows"),
                                             SettingsName() + QLatin1Char('.') + WidthName(set, c),
                                             FColumnWidths[size_t(set)][size_t(c)]));
    ApplyColumnWidths();
}

void TWrittenExam::SaveColumnWidths()
{
    // The widths of the list being shown are captured first, so the saved values are current.
    StoreColumnWidths();
    for (int set = 0; set < 2; ++set)
        for (int c = ecCatalog; c <= ecQuestion; ++c)
            AppSettings().WriteInteger(QStringLiteral("Windows"),
                                       SettingsName() + QLatin1Char('.') + WidthName(set, c),
                                       FColumnWidths[size_t(set)][size_t(c)]);
}

void TWrittenExam::ApplyColumnWidths()
{
    if (FListMode == lmNone)
        return;
    const auto& widths = FColumnWidths[FListMode == lmTemplate ? 0 : 1];
    // setColumnWidth fires sectionResized; without this flag StoreColumnWidths would copy the
    // not-yet-applied columns back over the set being applied.
    FApplyingColumns = true;
    for (int c = ecCatalog; c <= ecQuestion; ++c)
        FLister->setColumnWidth(c, widths[size_t(c)]);
    FApplyingColumns = false;
}

void TWrittenExam::StoreColumnWidths()
{
    // No list, no set to write; widths set by ApplyColumnWidths are not read back.
    if (FApplyingColumns || FListMode == lmNone)
        return;
    auto& widths = FColumnWidths[FListMode == lmTemplate ? 0 : 1];
    for (int c = ecCatalog; c <= ecQuestion; ++c)
        widths[size_t(c)] = FLister->columnWidth(c);
}

void TWrittenExam::SetSplitPosition(int position)
{
    // Positions are kept on the 0 to 32768 scale.
    FSplitPosition = std::clamp(position, 0, 32768);
    ApplySplit();
}

void TWrittenExam::ApplySplit()
{
    if (FApplyingSplit)
        return;
    // A position of 0 stands for the default quarter split.
    if (FSplitPosition == 0)
        FSplitPosition = DefaultSplitPosition;
    int total = FSplitter->width() - FSplitter->handleWidth();
    // Too narrow to honour both minimums; the position stays as it is for a later resize.
    if (total < 2 * SplitMinimum)
        return;
    // With a width of 1000 and a handle of 4, total is 996 and position 8192 gives 249, which is
    // then clamped to between 120 and 876.
    int tree = int(int64_t(FSplitPosition) * total / 32768);
    tree = std::clamp(tree, SplitMinimum, total - SplitMinimum);
    // While the flag is set, StoreSplit and nested ApplySplit calls return at once, so the sizes
    // being set are not read back as a new position.
    FApplyingSplit = true;
    FSplitter->setSizes({tree, total - tree});
    FApplyingSplit = false;
}

void TWrittenExam::StoreSplit()
{
    if (FApplyingSplit)
        return;
    int total = FSplitter->width() - FSplitter->handleWidth();
    QList<int> sizes = FSplitter->sizes();
    if (total <= 0 || sizes.isEmpty())
        return;
    // The inverse of ApplySplit: a tree of 249 out of 996 gives 32768 * 249 / 996 = 8192.
    FSplitPosition = std::clamp(int(int64_t(32768) * sizes.front() / total), 0, 32768);
}

void TWrittenExam::showEvent(QShowEvent* event)
{
    TEmptyEditor::showEvent(event);
    // The split can only be computed once the window has its real width.
    ApplySplit();
}

void TWrittenExam::SetBusy(bool busy)
{
    TEmptyEditor::SetBusy(busy);
    // Both views stop repainting while the window is busy; when it is no longer busy the status
    // bar is refreshed.
    FSelector->setUpdatesEnabled(!busy);
    FLister->setUpdatesEnabled(!busy);
    if (!busy) {
        FStatusDirty = true;
        ScheduleUpdate();
    }
}

// ---------------------------------------------------------------- registration

void RegisterExamEditor()
{
    // The sheets show their multiple-choice boxes in our own font.
    RegisterBoxFont();
    // The catalogs of collections are shared with the catalog windows.
    SetCatalogOpener([](TTavObj* node, TTavKey key) {
        // The handle starts empty, and an empty stored reference returns it so.
        TCatalogHandle handle;
        std::string stored = ObjGetText(node, key);
        if (stored.empty())
            return handle;
        // The stored text is resolved against the collection file.
        std::string name = ResolveCatalogPath(*node->File, stored);
        if (!IsTavFileOpened(QString::fromStdString(name)) &&
            !QFileInfo::exists(QString::fromStdString(name))) {
            // The store asks where the catalog went and rewrites the
            // reference; the located file is then opened like any other.
            TCatalogHandle located = OpenCatalogReferenceDirect(node, key);
            // If the catalog could not be located, the empty handle is returned.
            if (!located)
                return handle;
            name = located.File->FileName;
        }
        TTavFileRef ref =
            OpenTavFile(QString::fromStdString(name), false, true, &TTavCatalog::ClassInfo());
        // A catalog that cannot be opened calls Abort instead of returning an empty handle.
        if (!ref)
            Abort();
        // The handle carries both the file and the reference that opened it.
        handle.File = ref->GetFile();
        handle.Keep = ref;
        return handle;
    });
    // Registers the window for exam collections, with NewExamsProperties as the step of a new
    // collection.
    RegisterTavEditor(
        TTavExam::ClassInfo(), [] { return new TWrittenExam; },
        [](TTavFile& document) { NewExamsProperties(document); });
}
