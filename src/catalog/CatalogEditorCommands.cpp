// The commands of the catalog window: actions, menus and their update
// rules, deleting, renaming, levels, navigation between questions, and
// the keys of the tree and the list.

#include "catalog/CatalogEditor.h"

#include "catalog/CatalogAction.h"
#include "catalog/CatalogTextPane.h"
#include "catalog/NodeViews.h"
#include "shell/Commands.h"
#include "shell/Images.h"
#include "shell/RichEditControl.h"
#include "store/CatalogCommands.h"
#include "store/EditActions.h"
#include "textedit/TextEditorFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

// Creates an action owned by the given widget and added to it, so its shortcut works while that
// window is active. An empty shortcut sets none, a negative image sets no icon, and the status tip
// is the caption passed through StripShortcut.
QAction* MakeAction(QWidget* owner, const char* name, const QString& caption,
                    const QKeySequence& shortcut, int image)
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

// ---------------------------------------------------------------- commands

void TCatalogEditor::CreateCatalogActions()
{
    // Creates the delete, move, level, rename, select-all and navigation actions and wires them,
    // then calls CreateBookActions, so both action sets exist before CreateCatalogMenus places
    // them.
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
    a.EditRename =
        MakeAction(this, "actEditRename", QStringLiteral("&Umbenennen"), QKeySequence(Qt::Key_F2));
    a.EditSelectAll = MakeAction(this, "actEditSelectAll", QStringLiteral("Alles markieren"));
    a.EditClear = MakeAction(this, "actEditClear", QStringLiteral("Löschen"));
    a.EditNextFound =
        MakeAction(this, "actEditNextFound", QStringLiteral("Nächste gefundene Aufgabe"),
                   QKeySequence(Qt::Key_F3));
    a.EditPreviousFound =
        MakeAction(this, "actEditPreviousFound", QStringLiteral("Vorherige gefundene Aufgabe"),
                   QKeySequence(Qt::Key_F4));
    a.EditNextMarked =
        MakeAction(this, "actEditNextMarked", QStringLiteral("Nächste markierte Aufgabe"),
                   QKeySequence(Qt::CTRL | Qt::Key_F3));
    a.EditPreviousMarked =
        MakeAction(this, "actEditPreviousMarked", QStringLiteral("Vorherige markierte Aufgabe"),
                   QKeySequence(Qt::CTRL | Qt::Key_F4));
    a.EditNextEdited =
        MakeAction(this, "actEditNextEdited", QStringLiteral("Nächste bearbeitete Aufgabe"),
                   QKeySequence(Qt::SHIFT | Qt::Key_F3));
    a.EditPreviousEdited =
        MakeAction(this, "actEditPreviousEdited", QStringLiteral("Vorherige bearbeitete Aufgabe"),
                   QKeySequence(Qt::SHIFT | Qt::Key_F4));

    auto command = [this](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this, [this, handler] {
            RunCommand(handler);
            ScheduleUpdate();
        });
    };
    command(a.BookRemove, [this] { DeleteSelection(); });
    // The two arrays run in parallel: index 0 pairs eaMoveToTop with BookMoveToTop, and so on;
    // each handler runs the move on the focused view's selection with efWritable.
    const int moves[4] = {eaMoveToTop, eaMoveUp, eaMoveDown, eaMoveToEnd};
    QAction* moveActions[4] = {a.BookMoveToTop, a.BookMoveUp, a.BookMoveDown, a.BookMoveToEnd};
    for (int i = 0; i < 4; ++i) {
        int move = moves[i];
        command(moveActions[i], [this, move] { ExecuteEditCommand(move, efWritable, ssFocused); });
    }
    // Levels run from 1 to 3 while the array runs from 0 to 2. The level is also stored as the
    // action's data, and Ctrl+1 passes 1 to ShowLevel.
    for (int level = 1; level <= 3; ++level) {
        a.BookShowLevel[level - 1]->setData(level);
        command(a.BookShowLevel[level - 1], [this, level] { ShowLevel(level); });
    }
    command(a.EditRename, [this] { RenameSelection(); });
    command(a.EditSelectAll, [this] {
        // Select all acts only on the focused list or text pane; with the tree focused or no
        // source, it does nothing.
        if (FSelectionSource == ssList)
            FLister->selectAll();
        else if (FSelectionSource == ssQuestion || FSelectionSource == ssAnswer)
            TextEditor()->Pane(FSelectionSource)->selectAll();
    });
    // Clear in the edit menu does the same as Delete in the catalog menu, and UpdateActions gives
    // both the same enabled state.
    command(a.EditClear, [this] { DeleteSelection(); });
    command(a.EditNextFound, [this] { NavigateQuestions(0, true); });
    command(a.EditPreviousFound, [this] { NavigateQuestions(0, false); });
    command(a.EditNextMarked, [this] { NavigateQuestions(1, true); });
    command(a.EditPreviousMarked, [this] { NavigateQuestions(1, false); });
    command(a.EditNextEdited, [this] { NavigateQuestions(2, true); });
    command(a.EditPreviousEdited, [this] { NavigateQuestions(2, false); });
    CreateBookActions();
}

// Fills the edit menu and builds the catalog menu, the toolbar and the tree's popup menu. The
// reference number and print commands are added during this call, and both menus refresh all
// actions just before they open.
void TCatalogEditor::CreateCatalogMenus()
{
    const TCatalogActions& a = FCatalogActions;
    const TBookActions& b = FBookActions;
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
    catalog->addActions({b.BookAdd, b.BookDuplicate, a.BookRemove});
    catalog->addSeparator();
    catalog->addActions({b.EditProperties, b.BookQuestionProperties});
    catalog->addSeparator();
    QMenu* move = catalog->addMenu(QStringLiteral("&Verschieben"));
    move->addActions({a.BookMoveToTop, a.BookMoveUp, a.BookMoveDown, a.BookMoveToEnd});
    QMenu* levels = catalog->addMenu(QStringLiteral("&Anzeigen"));
    levels->addActions({a.BookShowLevel[0], a.BookShowLevel[1], a.BookShowLevel[2]});
    catalog->addSeparator();
    catalog->addMenu(b.AudioMenu);
    catalog->addMenu(b.VideoMenu);
    CreateRefNoCommands(catalog);
    CreatePrintCommands();
    connect(catalog, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    connect(edit, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    InsertMenu(catalog);

    QToolBar* bar = addToolBar(QStringLiteral("Fragenkatalog"));
    bar->setObjectName(QStringLiteral("CatalogBar"));
    bar->addActions({b.BookAdd, b.BookDuplicate, a.BookRemove});
    bar->addSeparator();
    bar->addActions({b.EditProperties, b.SetMarker, b.ClearMarker, b.ClearRevision});
    bar->addSeparator();
    bar->addAction(a.BookMoveUp);
    bar->addAction(a.BookMoveDown);
    bar->addSeparator();
    bar->addActions({a.BookShowLevel[0], a.BookShowLevel[1], a.BookShowLevel[2]});
    bar->addSeparator();
    // Each attachment menu gets a tool button with InstantPopup, so a click opens the menu at
    // once. The button's object name is the menu's name followed by Button, and its text and
    // tooltip are the menu title without the shortcut marker.
    for (QMenu* menu : {b.AudioMenu, b.VideoMenu}) {
        auto* button = new QToolButton;
        button->setObjectName(menu->objectName() + QStringLiteral("Button"));
        button->setText(StripShortcut(menu->title()));
        button->setIcon(menu->icon());
        button->setToolTip(button->text());
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        bar->addWidget(button);
    }

    // The tree and the list share this popup; ShowSelectorPopup sets the source and updates the
    // actions before opening it.
    FSelectorPopup = new QMenu(this);
    FSelectorPopup->setObjectName(QStringLiteral("SelectorPopup"));
    FSelectorPopup->addActions({Actions().EditCut, Actions().EditCopy, Actions().EditPaste});
    FSelectorPopup->addSeparator();
    FSelectorPopup->addActions({b.BookAdd, b.BookDuplicate, a.BookRemove});
    FSelectorPopup->addSeparator();
    FSelectorPopup->addActions({a.EditRename, b.EditProperties});
}

void TCatalogEditor::UpdateActions()
{
    // The base class updates its own actions first. FEditSearch is dereferenced here, so the
    // search bar must exist by the first call.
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
    FEditSearch->setEnabled(hasFile);
    // Renaming needs a current item in the focused tree or at least one selected row in the
    // focused list; the text panes never allow it.
    bool renamable = (FSelectionSource == ssTree && FSelector->currentItem()) ||
                     (FSelectionSource == ssList && !FLister->selectedItems().isEmpty());
    a.EditRename->setEnabled(writable && renamable);
    // Select all is offered for the sources from the list to the answer pane, which the select-all
    // handler covers; the tree does not get it.
    a.EditSelectAll->setEnabled(hasFile && FSelectionSource >= ssList &&
                                FSelectionSource <= ssAnswer);
    UpdateBookActions();
    // The text pane's actions are active only while the question panel is the visible page.
    TextPane()->UpdateActions(FMainArea->currentWidget() == FEditor);
    UpdateRefNoActions();
    UpdatePrintActions();
}

// ssFocused is resolved to the view that last had the focus. In a text pane, the commands numbered
// 0 to 3 are answered by the text editor; every other command, and every other source, goes to the
// base class.
bool TCatalogEditor::QueryEditCommand(int command, int flags, int source)
{
    if (source == ssFocused)
        source = FSelectionSource;
    if ((source == ssQuestion || source == ssAnswer) && command >= 0 && command <= 3)
        return TextEditor()->QueryEditCommand(command, flags, source);
    return TEmptyEditor::QueryEditCommand(command, flags, source);
}

bool TCatalogEditor::ExecuteEditCommand(int command, int flags, int source)
{
    if (source == ssFocused)
        source = FSelectionSource;
    if ((source == ssQuestion || source == ssAnswer) && command >= 0 && command <= 3)
        return TextEditor()->ExecuteEditCommand(command, flags, source);
    return TEmptyEditor::ExecuteEditCommand(command, flags, source);
}

// A missing document gives no selection, and so does a read-only one when the caller needs to
// write. The tree gives the tree's selection; the list gives its selected rows, or the current
// node when none is selected and efFallBackToCurrent is set; the text panes give the current node
// unless efNotCurrent excludes it; any other source gives nothing.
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

// Answers like GetSelection without collecting nodes, but more loosely. The tree counts whenever a
// current node exists, and the list with efFallBackToCurrent counts even with no selected rows, so
// callers still check for an empty result.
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
    // Returns false when the node has no item in the tree; otherwise ShowTreeItem shows and
    // selects the item.
    QTreeWidgetItem* item = FindNodeItem(FSelector, node);
    if (!item)
        return false;
    ShowTreeItem(item);
    return true;
}

void TCatalogEditor::DeleteSelection()
{
    // The index of the first selected row is taken before deleting. Afterwards the row now at that
    // position, or the last row if fewer remain, becomes the single selection. For example,
    // deleting rows 2 and 3 of five leaves three rows and selects row 2, the former row 4. This
    // happens only while the list is still the visible page.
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
    // In the list, the current row is renamed if it is selected, otherwise the first selected row;
    // elsewhere, the tree's current item is renamed. The view gets the focus before the label
    // editor opens in it.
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

void TCatalogEditor::ShowLevel(int level)
{
    if (!File())
        return;
    // The guard's destructor ends the busy state however the function is left, including by an
    // exception.
    SetBusy(true);
    struct TBusyEnd {
        TCatalogEditor* Editor;
        ~TBusyEnd() { Editor->SetBusy(false); }
    } busyEnd{this};
    std::vector<std::pair<QTreeWidgetItem*, int>> work;
    for (int i = 0; i < FSelector->topLevelItemCount(); ++i)
        work.emplace_back(FSelector->topLevelItem(i), 0);
    // The tree is walked with an explicit stack of items, so deep trees need no recursion.
    while (!work.empty()) {
        auto [item, depth] = work.back();
        work.pop_back();
        // The node's catalog level, clamped to 0 to 3, is its depth, and a negative level counts
        // as 3. Items shallower than the requested level are expanded, items at that level are
        // collapsed, and deeper ones keep their state. For example, level 2 expands the root and
        // the areas and collapses the topics, so areas and topics show but no questions.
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
    // The search starts at the current node, or at the catalog root when no node is current; when
    // no matching question is found, the command only beeps.
    TTavObj* from = FCurrentNode ? FCurrentNode : file ? file->Root : nullptr;
    if (TTavObj* question = FindQuestion(from, forward, TQuestionTest(test)))
        ShowNode(question);
    else
        Beep();
}

void TCatalogEditor::Beep()
{
    ++FBeepCount;
    QApplication::beep();
}

// ---------------------------------------------------------------- keys, focus, popup

bool TCatalogEditor::eventFilter(QObject* watched, QEvent* event)
{
    // A left-button release on status panel 2, watched since CreateBookActions, opens the question
    // properties of the selection on the domain page; the event is consumed.
    if (watched == static_cast<QObject*>(FStatusPanels[2]) &&
        event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RunCommand([this] { EditQuestionPropertiesOfSelection(1); });
        ScheduleUpdate();
        return true;
    }
    auto* view = qobject_cast<TNodeView*>(watched);
    if (!view || (view != FSelector && view != FLister))
        return TEmptyEditor::eventFilter(watched, event);
    // The focus decides which view the commands act on: gaining it makes this view the source and
    // marks the status bar for a refresh.
    int source = view == FSelector ? ssTree : ssList;
    switch (event->type()) {
    case QEvent::FocusIn:
        FSelectionSource = source;
        MarkStatusDirty();
        break;
    case QEvent::FocusOut: {
        // On losing the focus, the source is reset only if this view still owns it, so a source
        // already taken by the other view is kept.
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A menu or another window taking the focus for a while leaves it
        // here, and so does the search bar (the search takes the selection).
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            !IsInSearchBar(QApplication::focusWidget()) && FSelectionSource == source)
            FSelectionSource = ssNone;
        break;
    }
    case QEvent::KeyPress:
        // While a label is being edited, keys go to the inline editor, so Delete or Enter there do
        // not act on nodes.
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
    // The keypad modifier is dropped, so keypad keys act like the main keys. Alt with Home, Up,
    // Down or End moves the selection, and other Alt keys stay unhandled; Shift+Insert pastes,
    // Ctrl+Insert copies, Delete deletes and Shift+Delete cuts.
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
        // Enter in the list shows the current row if it is selected, otherwise the first selected
        // row, and beeps when there is none; the key is consumed either way.
        QTreeWidgetItem* row = FLister->currentItem();
        if (!row || !row->isSelected()) {
            QList<QTreeWidgetItem*> selected = FLister->selectedItems();
            row = selected.isEmpty() ? nullptr : selected.front();
        }
        if (row)
            RunCommand([&] { ShowRow(row); });
        else
            Beep();
        return true;
    }
    if (command < 0)
        return false;
    bool done = false;
    RunCommand([&] {
        // Delete in the focused list goes through DeleteSelection so that a neighbouring row is
        // selected afterwards; since that method returns nothing, success is judged by a changed
        // row count.
        if (command == eaDelete && source == ssList && FSelectionSource == ssList) {
            int before = FLister->topLevelItemCount();
            DeleteSelection();
            done = FLister->topLevelItemCount() != before;
        } else {
            done = ExecuteEditCommand(command, flags, source);
        }
    });
    // A refused command beeps, and the key is consumed even then, so the view does not handle it
    // as well.
    if (!done)
        Beep();
    ScheduleUpdate();
    return true;
}

void TCatalogEditor::ShowSelectorPopup(TNodeView* view, const QPoint& position)
{
    // Right-clicking a tree row makes it current. In the list, a row already in the selection
    // keeps the whole selection, while any other row clears the selection and becomes the current
    // row.
    if (QTreeWidgetItem* item = view->itemAt(position)) {
        if (view == FSelector) {
            FSelector->setCurrentItem(item);
        } else if (!item->isSelected()) {
            FLister->clearSelection();
            FLister->setCurrentItem(item);
        }
    }
    // PopupFocusReason keeps the focus-out rule from clearing the source, and the source is also
    // set explicitly; the actions are updated before the menu opens, so its entries match the
    // clicked view.
    view->setFocus(Qt::PopupFocusReason);
    FSelectionSource = view == FSelector ? ssTree : ssList;
    UpdateActions();
    FSelectorPopup->popup(view->viewport()->mapToGlobal(position));
}
