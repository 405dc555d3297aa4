// The catalog window: its panes, how they follow the selection and the
// document, the status bar, and the split between tree and right-hand side.

#include "catalog/CatalogEditor.h"

#include "catalog/CatalogTextPane.h"
#include "catalog/NodeClipboardQt.h"
#include "catalog/NodeViews.h"
#include "catalog/PropertyDialogs.h"
#include "shell/Commands.h"
#include "shell/ProportionalSplitter.h"
#include "shell/RichEditControl.h"
#include "shell/Settings.h"
#include "store/TavCatalog.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "textedit/TextEditorFrame.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

namespace {

// Given to the splitter as its default position, used again by DefaultBounds.
constexpr int DefaultSplitPosition = 10922;
// The minimum width of the splitter's sides; the tree and the stacked right-hand area both get it.
constexpr int SplitMinimum = 120;

// Decodes the first 8 bytes little-endian: Ticks from bytes 0-3, Years from 4-5, Reserved from
// 6-7. Any bytes after these are ignored. For example, 10 27 00 00 gives Ticks 0x2710 = 10000.
// False for a null node, fewer than 8 bytes, no data, or a stamp that IsZero reports as empty.
bool ReadTimeRef(TTavObj* node, TTimeRef& stamp)
{
    if (!node || node->GetSize() < 8)
        return false;
    const uint8_t* d = node->GetData();
    if (!d)
        return false;
    stamp.Ticks =
        uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
    stamp.Years = uint16_t(d[4] | d[5] << 8);
    stamp.Reserved = uint16_t(d[6] | d[7] << 8);
    return !stamp.IsZero();
}

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// Property keys whose change makes NotifyNode refresh the owning node's tree item, its list row
// and, for the root, the caption.
bool IsObservedProperty(TTavKey key)
{
    return key == Keys::titl || key == Keys::mcls || key == Keys::mwav || key == Keys::mavi ||
           key == Keys::revs;
}

} // namespace

TCatalogEditor::TCatalogEditor(QWidget* parent) : TEmptyEditor(parent)
{
    setObjectName(QStringLiteral("CatalogEditor"));
    InstallQtClipboard();

    FSplitter = new TProportionalSplitter(DefaultSplitPosition, SplitMinimum);
    FSplitter->setObjectName(QStringLiteral("Splitter"));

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
    // The lambda reads FCurrentNode when it is called, so it gives whichever node is shown at that
    // moment, not the one shown at construction.
    FLister->DropFallback = [this] { return FCurrentNode; };

    // The panel of a question: its texts.
    FEditor = new QWidget;
    FEditor->setObjectName(QStringLiteral("Editor"));
    // Called by the text pane with the pane that now has the selection. The status bar is then
    // refreshed on the next idle pass.
    FTextPane = new TCatalogTextPane(this, FEditor, [this](int source) {
        SetSelectionSource(source);
        MarkStatusDirty();
    });

    FInformer = new QLabel(QStringLiteral("Kein Objekt ausgewählt."));
    FInformer->setObjectName(QStringLiteral("Informer"));
    FInformer->setAlignment(Qt::AlignCenter);
    FInformer->setAutoFillBackground(true);
    {
        // The informer's text colour lies halfway between the window and text colours. For
        // example, a white background (255) and black text (0) give 127 in each channel.
        QPalette p = FInformer->palette();
        QColor form = p.color(QPalette::Window);
        QColor text = p.color(QPalette::WindowText);
        p.setColor(QPalette::WindowText,
                   QColor((form.red() + text.red()) / 2, (form.green() + text.green()) / 2,
                          (form.blue() + text.blue()) / 2));
        FInformer->setPalette(p);
    }

    // The informer stays shown until RebuildViews at the end of the constructor picks a node.
    FMainArea->addWidget(FLister);
    FMainArea->addWidget(FEditor);
    FMainArea->addWidget(FInformer);
    FMainArea->setCurrentWidget(FInformer);

    FSplitter->addWidget(FSelector);
    FSplitter->addWidget(FMainArea);
    FSplitter->setStretchFactor(1, 1);
    SetContent(FSplitter);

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
    // Only the summary has a negative width, so it gets no minimum width. The domains, reference
    // number and date panels (2 to 4) are centred. The panel indexes are fixed, since
    // UpdateStatusBar and the font below address them by number.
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
    // The summary stretches with factor 1. Panels 2 to 5 are permanent widgets placed in order at
    // the right.
    statusBar()->addWidget(FStatusPanels[0]);
    statusBar()->addWidget(FStatusPanels[1], 1);
    for (int i = 2; i <= 5; ++i)
        statusBar()->addPermanentWidget(FStatusPanels[i]);

    CreateCatalogActions();
    CreateCatalogMenus();
    CreateExchangeCommands();
    CreateSearchBar();
    InsertMenu(FTextPane->TextMenu());
    addToolBarBreak();
    addToolBar(FTextPane->FormattingBar());

    // Each tree change of the current item goes through RunCommand into ShowTreeItem.
    connect(FSelector, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { RunCommand([&] { ShowTreeItem(current); }); });
    // Only a top-level item whose node has no parent is reopened; other items may collapse.
    connect(FSelector, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (!item->parent() && ItemNode(item) && !ItemNode(item)->Parent)
            item->setExpanded(true); // the root stays open
    });
    connect(FSelector, &QTreeWidget::itemSelectionChanged, this, [this] {
        // The tree always has its current item selected (Ctrl+click cannot clear it).
        QTreeWidgetItem* current = FSelector->currentItem();
        if (current && !current->isSelected())
            current->setSelected(true);
    });
    // The status bar otherwise waits for IdleWork. While a mouse button is held it is updated at
    // once, so a drag selection shows its count as it grows.
    connect(FLister, &QTreeWidget::itemSelectionChanged, this, [this] {
        MarkStatusDirty();
        if (QApplication::mouseButtons() != Qt::NoButton)
            RunCommand([this] { UpdateStatusBar(); });
    });
    connect(FLister, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { RunCommand([&] { ShowRow(item); }); });
    // Both views send their events through this editor's event filter and open the same popup,
    // which is told which view asked.
    for (TNodeView* view : {FSelector, FLister}) {
        view->installEventFilter(this);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& position) { ShowSelectorPopup(view, position); });
    }

    // Fills the tree from the document and shows its root item.
    RebuildViews();
    // The tree has the keyboard when the window is first activated.
    FSelector->setFocus();
}

// The order matters. Label edits end and the text editor detaches before the observer is removed,
// and event handlers are turned off last.
TCatalogEditor::~TCatalogEditor()
{
    // No notification reaches the views while they go, and a label edit
    // ends before its node can go with the document.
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

// ---------------------------------------------------------------- the panes

void TCatalogEditor::ShowTreeItem(QTreeWidgetItem* item)
{
    // The tree is made to match item with its handlers off, so this change is not handled a second
    // time as a new selection.
    if (item && (FSelector->currentItem() != item || !item->isSelected())) {
        FSelector->DisableEventHandlers();
        FSelector->setCurrentItem(item);
        item->setSelected(true);
        FSelector->EnableEventHandlers();
    }
    TTavObj* node = ItemNode(item);
    // A repeated call for the same item and node does nothing. A null item never returns early, so
    // it always resets the panes.
    if (item && item == FCurrentItem && node == FCurrentNode)
        return;
    FCurrentItem = item;
    FCurrentNode = node;
    // Runs after the current pointers are set but before ShowObject, so the text editor stores the
    // text of the previous question before it shows the new one.
    CommitEdits();
    // There are three cases. Without a node the informer is shown. A container lists its children.
    // A question empties the list and opens the editor, which takes the focus only when no pane
    // holds the selection.
    if (!node) {
        PutChildrenIntoListView(nullptr, FLister);
        FMainArea->setCurrentWidget(FInformer);
        TextEditor()->ShowObject(nullptr);
    } else if (!IsQuestion(node)) {
        PutChildrenIntoListView(node, FLister);
        FMainArea->setCurrentWidget(FLister);
        TextEditor()->ShowObject(nullptr);
    } else {
        PutChildrenIntoListView(nullptr, FLister);
        FMainArea->setCurrentWidget(FEditor);
        TextEditor()->ShowObject(node);
        if (FSelectionSource == ssNone)
            TextEditor()->QuestionText()->setFocus();
    }
    MarkStatusDirty();
}

TTextEditorFrame* TCatalogEditor::TextEditor() const
{
    return FTextPane->Frame();
}

void TCatalogEditor::CommitEdits()
{
    TextEditor()->StoreText();
    TEmptyEditor::CommitEdits();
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

// ssFocused stands for whichever source has the selection now. A list selection marks rows; any
// other source shows the last node in the tree. An empty list with a non-list source changes only
// the status.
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

// The current pointers are cleared before the tree is refilled. With the old values, ShowTreeItem
// could stop at its early return on an item from the old tree.
void TCatalogEditor::RebuildViews()
{
    TextEditor()->ShowObject(nullptr);
    FCurrentItem = nullptr;
    FCurrentNode = nullptr;
    PutChildrenIntoListView(nullptr, FLister);
    QTreeWidgetItem* root = PutCatalogIntoTreeView(FSelector, File());
    MarkStatusDirty();
    ShowTreeItem(root);
}

// If anything fails, the document is detached from the window and the exception is passed on
// unchanged.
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

// Both views are enabled only while a document is attached.
void TCatalogEditor::ApplyAccess()
{
    TTavFile* file = File();
    bool shown = file != nullptr;
    FSelector->setEnabled(shown);
    FLister->setEnabled(shown);
    ScheduleUpdate();
}

// ---------------------------------------------------------------- notifications

void TCatalogEditor::Notify(int code, TTavBaseClass* object)
{
    // Codes from tnBusy upward and null objects are ignored, and so are nodes of another document.
    // For the document itself only tnChanged has an effect.
    TEmptyEditor::Notify(code, object);
    TTavFile* file = File();
    if (!file || code >= tnBusy || !object)
        return;
    if (object == static_cast<TTavBaseClass*>(file)) {
        if (code == tnChanged) {
            ApplyAccess();
            // An access change takes effect in the panes at once.
            if (FSelectionSource == ssQuestion || FSelectionSource == ssAnswer)
                TextEditor()->ReloadPanes(3);
        }
        return;
    }
    auto* node = static_cast<TTavObj*>(object);
    if (node->File != file)
        return;
    NotifyNode(code, node);
}

// Gives the child of the shown node on the path down to node, so its row can be refreshed. It
// gives null when that child is node itself, since NotifyNode's check on node->Parent already
// covers that row.
TTavObj* TCatalogEditor::HoldingRow(TTavObj* node) const
{
    TTavObj* row = ChildOnPath(FCurrentNode, node);
    return row != node ? row : nullptr;
}

// Areas, topics and questions change the tree and list structure. Observed properties refresh
// their owner's entries. Stamp and domain keys change only the status bar.
void TCatalogEditor::NotifyNode(int code, TTavObj* node)
{
    if (IsAreaTopicOrQuestion(node)) {
        switch (code) {
        case tnChanged:
        case tnLostChild: {
            CheckTreeModification(FSelector, node);
            CheckListModification(FLister, node, node->Parent == FCurrentNode);
            if (TTavObj* row = HoldingRow(node))
                CheckListModification(FLister, row, true);
            MarkStatusDirty();
            break;
        }
        case tnMoving:
            // Stores the parent before the move, so tnMoved can refresh the container the node
            // left.
            FMoveSource = node->Parent;
            break;
        case tnMoved: {
            CheckTreeMotion(FSelector, node);
            bool listed = node->Parent == FCurrentNode;
            // A node moved out of the container shown leaves the list.
            if (!listed)
                CheckListDeletion(FLister, node, FindNodeItem(FLister, node) != nullptr);
            CheckListMotion(FLister, node, listed);
            if (TTavObj* row = HoldingRow(node))
                CheckListMotion(FLister, row, true);
            // The container the node left shows the state without it.
            TTavObj* source = std::exchange(FMoveSource, nullptr);
            if (source && source != node->Parent) {
                CheckTreeModification(FSelector, source);
                CheckListModification(FLister, source, source->Parent == FCurrentNode);
                if (TTavObj* sourceRow = HoldingRow(source))
                    CheckListModification(FLister, sourceRow, true);
            }
            MarkStatusDirty();
            break;
        }
        case tnDeleting: {
            // The node is still in place here; it goes when this returns.
            bool currentGoes = FCurrentNode && IsSameOrBelow(FCurrentNode, node);
            // The handlers are switched back on on both paths, including when CheckTreeDeletion
            // throws.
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
                // Shows the item of the deleted node's parent, or else whatever item the tree made
                // current.
                ShowTreeItem(next ? next : FSelector->currentItem());
            }
            CheckListDeletion(FLister, node, node->Parent == FCurrentNode);
            if (TTavObj* row = HoldingRow(node))
                CheckListModification(FLister, row, true);
            MarkStatusDirty();
            break;
        }
        case tnInserted: {
            // While an insert log is set, every inserted area, topic or question is appended to it
            // in notification order.
            if (FInsertLog)
                FInsertLog->push_back(node);
            CheckListInsertion(FLister, node, node->Parent == FCurrentNode, 0);
            if (TTavObj* row = HoldingRow(node))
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
    // The property node itself has no row; its owner does. A change on the root's property also
    // updates the window caption.
    if (IsObservedProperty(node->Key)) {
        TTavObj* owner = node->Parent;
        if (!owner)
            return;
        CheckListModification(FLister, owner, owner->Parent == FCurrentNode);
        if (TTavObj* row = HoldingRow(owner))
            CheckListModification(FLister, row, true);
        CheckTreeModification(FSelector, owner);
        if (!owner->Parent)
            UpdateCaption();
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
    // Many notifications in a row lead to one status update, which IdleWork makes.
    FStatusDirty = true;
    ScheduleUpdate();
}

void TCatalogEditor::IdleWork()
{
    TEmptyEditor::IdleWork();
    if (FStatusDirty)
        UpdateStatusBar();
    // A search waiting to run is started from the idle pass through RunCommand.
    if (!FPendingSearch.isEmpty())
        RunCommand([this] { RunPendingSearch(); });
}

void TCatalogEditor::UpdateStatusBar()
{
    // Cleared first, so a change marked while this runs is picked up on the next idle pass.
    FStatusDirty = false;
    TTavFile* file = File();
    // Panels 2 to 4 are cleared before each update, so values from a previous question do not stay
    // when the selection changes.
    for (int i = 2; i <= 4; ++i)
        FStatusPanels[i]->clear();
    if (!file) {
        FStatusPanels[1]->setText(QStringLiteral("Keine Datei geöffnet"));
        return;
    }
    TTavObjs selection = GetSelection(efFallBackToCurrent, ssFocused);
    // With nothing selected, the root is described instead.
    if (selection.empty() && file->Root)
        selection.push_back(file->Root);
    FStatusPanels[1]->setText(FromUtf8(DescribeCatalogSelection(selection)));
    // The date, reference number and domains are only shown when the selection is exactly one
    // question.
    if (selection.size() != 1 || !IsQuestion(selection.front()))
        return;
    TTavObj* question = selection.front();
    TTimeRef stamp;
    if (ReadTimeRef(Child(question, Keys::refe), stamp)) {
        TSystemTime t = TimeRefToLocal(stamp);
        QDateTime when(QDate(t.Year, t.Month, t.Day), QTime(t.Hour, t.Minute, t.Second));
        QLocale locale;
        QString timeFormat = locale.timeFormat(QLocale::LongFormat);
        // Removes the time zone letter from the long time format and closes the gap it leaves. For
        // example, "HH:mm:ss t" becomes "HH:mm:ss " and, once trimmed, "HH:mm:ss".
        timeFormat.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
        FStatusPanels[4]->setText(locale.toString(when.date(), QLocale::ShortFormat) +
                                  QLatin1Char(' ') +
                                  locale.toString(when.time(), timeFormat.trimmed()));
    }
    if (ReadTimeRef(Child(question, Keys::refn), stamp))
        FStatusPanels[3]->setText(FromUtf8(TimeRefMakeDisplay(stamp)));
    // A question without a berx value uses 0.
    TStoredText domains =
        GetDomainChars(question, 1, uint32_t(ObjGetInteger(question, Keys::berx, 0)));
    FStatusPanels[2]->setText(FromUtf8(domains.ToUtf8()));
}

// ---------------------------------------------------------------- placement and split

void TCatalogEditor::DefaultBounds()
{
    TEmptyEditor::DefaultBounds();
    FSplitter->SetDefaultPosition();
}

void TCatalogEditor::LoadPlacement()
{
    TEmptyEditor::LoadPlacement();
    TextEditor()->LoadSettings(SettingsName() + QStringLiteral(".TextEditor"));
    SetSplitPosition(AppSettings().ReadInteger(QStringLiteral("Windows"),
                                               SettingsName() + QStringLiteral(".SplitPosition"),
                                               FSplitter->Position()));
}

void TCatalogEditor::SavePlacement()
{
    TEmptyEditor::SavePlacement();
    TextEditor()->SaveSettings(SettingsName() + QStringLiteral(".TextEditor"));
    AppSettings().WriteInteger(QStringLiteral("Windows"),
                               SettingsName() + QStringLiteral(".SplitPosition"),
                               FSplitter->Position());
}

int TCatalogEditor::SplitPosition() const
{
    return FSplitter->Position();
}

void TCatalogEditor::SetSplitPosition(int position)
{
    FSplitter->SetPosition(position);
}

void TCatalogEditor::SetBusy(bool busy)
{
    TEmptyEditor::SetBusy(busy);
    // Both views stop painting while busy. When work ends they repaint, and the status bar is
    // refreshed on the next idle pass.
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
    // Registers the editor for catalog documents, together with the function that fills the
    // properties of a new catalog.
    RegisterTavEditor(
        TTavCatalog::ClassInfo(), [] { return new TCatalogEditor; },
        [](TTavFile& document) { NewCatalogProperties(document); });
}
