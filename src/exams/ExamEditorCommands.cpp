// The commands of the exam collection window: actions, menus and their
// update rules, adding, duplicating, removing, properties, the draw and the
// shuffle, and the keys of the tree and the list.

#include "exams/ExamEditor.h"

#include "catalog/CatalogAction.h"
#include "catalog/CatalogTextPane.h"
#include "catalog/ExchangeDialogs.h"
#include "catalog/NodeViews.h"
#include "exams/ExamDialogs.h"
#include "exams/ExamEntryList.h"
#include "exams/ExamSelectionDialog.h"
#include "printing/DocumentSettingsDialog.h"
#include "printing/ExamSheets.h"
#include "printing/PrintPreview.h"
#include "shell/Commands.h"
#include "shell/Images.h"
#include "shell/RichEditControl.h"
#include "store/CatalogCommands.h"
#include "store/CatalogNodes.h"
#include "store/EditActions.h"
#include "store/ExamDraw.h"
#include "store/TavExam.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "textedit/TextEditorFrame.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QStackedWidget>
#include <QToolBar>

namespace {

// A null node counts as neither an exam nor a template, so callers can pass FCurrentNode without
// checking it first. Exams are told apart from templates only by the letter given to
// TYPE_IS_NUMBERED: 'A' here and 'S' below.
bool IsExam(const TTavObj* node)
{
    return node && TYPE_IS_NUMBERED(node->Key, 'A');
}

bool IsTemplate(const TTavObj* node)
{
    return node && TYPE_IS_NUMBERED(node->Key, 'S');
}

// Counts the children of letter 'a' that the shuffle works on. A null node gives 0, so
// MixQuestions and its action stay off when nothing is current.
int CountEntries(TTavObj* node)
{
    return node ? node->CountOfLetter('a') : 0;
}

} // namespace

// Creates every exam action once. The Add caption starts as "nicht möglich" and is replaced by
// UpdateActions whenever the add target changes. CreateExamMenus reads these pointers, so this
// must run first.
void TWrittenExam::CreateExamActions()
{
    TExamActions& a = FExamActions;
    a.Add = MakeAction(this, "AddAction", QStringLiteral("&Hinzufügen: nicht möglich"),
                       QKeySequence(Qt::CTRL | Qt::Key_N), Images::miAdd);
    a.Duplicate = MakeAction(this, "DuplicateAction", QStringLiteral("&Duplizieren"),
                             QKeySequence(Qt::CTRL | Qt::Key_D), Images::miDuplicate);
    a.Remove = MakeAction(this, "RemoveAction", QStringLiteral("Löschen"),
                          QKeySequence(Qt::CTRL | Qt::Key_L), Images::miRemove);
    a.CreateExam = MakeAction(this, "CreateExamAction", QStringLiteral("Arbeit &generieren"));
    a.EditProperties = MakeAction(this, "actEditProperties", QStringLiteral("&Eigenschaften..."),
                                  QKeySequence(Qt::CTRL | Qt::Key_B), Images::miProperties);
    a.MoveToTop = MakeAction(this, "MoveToTopAction", QStringLiteral("An den &Anfang"), {},
                             Images::miMoveToTop);
    a.MoveUp = MakeAction(this, "MoveUpAction", QStringLiteral("Nach &oben"), {}, Images::miMoveUp);
    a.MoveDown =
        MakeAction(this, "MoveDownAction", QStringLiteral("Nach &unten"), {}, Images::miMoveDown);
    a.MoveToEnd = MakeAction(this, "MoveToEndAction", QStringLiteral("An das &Ende"), {},
                             Images::miMoveToEnd);
    a.MixQuestions = MakeAction(this, "MixQuestionsAction", QStringLiteral("&Zufällig mischen"));
    a.EditRename =
        MakeAction(this, "actEditRename", QStringLiteral("&Umbenennen"), QKeySequence(Qt::Key_F2));
    a.EditSelectAll = MakeAction(this, "actEditSelectAll", QStringLiteral("Alles markieren"));
    a.EditClear = MakeAction(this, "actEditClear", QStringLiteral("Löschen"));
    a.RefreshText = MakeAction(this, "RefreshTextAction", QStringLiteral("Texte &aktualisieren"),
                               QKeySequence(Qt::Key_F5));
    a.DocumentSetup = MakeAction(this, "DocumentSetupAction", QStringLiteral("Seitenlayout..."));
    a.Preview = MakeAction(this, "PreviewAction", QStringLiteral("Seiten&ansicht..."));
    a.Print = MakeAction(this, "PrintAction", QStringLiteral("&Drucken..."));
    a.Export = MakeAction(this, "ExportAction", QStringLiteral("E&xportieren..."));

    // Each command runs inside RunCommand and then schedules an update, so the enabled states and
    // the Add caption follow whatever the command changed.
    auto command = [this](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this, [this, handler] {
            RunCommand(handler);
            ScheduleUpdate();
        });
    };
    command(a.Add, [this] { AddNode(); });
    command(a.Duplicate, [this] { DuplicateSelection(); });
    command(a.Remove, [this] { DeleteSelection(); });
    command(a.CreateExam, [this] { GenerateExam(); });
    command(a.EditProperties, [this] { EditProperties(); });
    // The four move actions map in order onto the four move edit commands. Each is sent with
    // ssFocused, so it moves the rows or tree nodes of whichever view has the focus.
    const int moves[4] = {eaMoveToTop, eaMoveUp, eaMoveDown, eaMoveToEnd};
    QAction* moveActions[4] = {a.MoveToTop, a.MoveUp, a.MoveDown, a.MoveToEnd};
    for (int i = 0; i < 4; ++i) {
        int move = moves[i];
        command(moveActions[i], [this, move] { ExecuteEditCommand(move, efWritable, ssFocused); });
    }
    command(a.MixQuestions, [this] { MixQuestions(); });
    command(a.RefreshText, [this] { RefreshExamText(); });
    command(a.DocumentSetup, [this] { EditPageLayout(); });
    command(a.Preview, [this] { PreviewExam(); });
    command(a.Print, [this] { PrintExam(); });
    command(a.Export, [this] { ExportExamWithDialog(); });
    command(a.EditRename, [this] { RenameSelection(); });
    // Select-all only acts in the question and answer panes of the text editor. In the tree or the
    // list it does nothing.
    command(a.EditSelectAll, [this] {
        if (FSelectionSource == ssQuestion || FSelectionSource == ssAnswer)
            TextEditor()->Pane(FSelectionSource)->selectAll();
    });
    // In a text pane Clear deletes text through the edit command. Anywhere else it deletes nodes
    // through DeleteSelection, which also reselects a nearby list row.
    command(a.EditClear, [this] {
        if (FSelectionSource == ssQuestion || FSelectionSource == ssAnswer)
            ExecuteEditCommand(eaDelete, efWritable, ssFocused);
        else
            DeleteSelection();
    });
}

// Puts the actions into the edit menu, the "Arbeiten" menu, the toolbar and the context popup. The
// same QAction objects appear in several places, so enabling an action in UpdateActions affects
// all of its places at once.
void TWrittenExam::CreateExamMenus()
{
    const TExamActions& a = FExamActions;
    QMenu* edit = EditMenu();
    edit->addAction(a.EditClear);
    edit->addSeparator();
    edit->addAction(a.EditSelectAll);
    edit->addSeparator();
    edit->addAction(a.EditRename);

    auto* menu = new QMenu(QStringLiteral("&Arbeiten"), this);
    menu->setObjectName(QStringLiteral("ExamsMenu"));
    menu->addAction(a.CreateExam);
    menu->addSeparator();
    menu->addActions({a.Add, a.Duplicate, a.Remove});
    menu->addSeparator();
    menu->addAction(a.EditProperties);
    QMenu* move = menu->addMenu(QStringLiteral("&Verschieben"));
    move->addActions({a.MoveToTop, a.MoveUp, a.MoveDown, a.MoveToEnd});
    menu->addSeparator();
    menu->addAction(a.MixQuestions);
    // the menu names the command in full
    QAction* refresh = menu->addAction(QStringLiteral("Texte der Arbeit &aktualisieren"));
    // The menu entry is a second action that copies RefreshText. It gets the same F5 shortcut but
    // only in its own widget's context, so it does not compete with RefreshText's window-wide F5.
    // Triggering it forwards to RefreshText, and it follows that action's enabled state.
    refresh->setShortcut(a.RefreshText->shortcut());
    refresh->setShortcutContext(Qt::WidgetShortcut);
    connect(refresh, &QAction::triggered, a.RefreshText, &QAction::trigger);
    connect(a.RefreshText, &QAction::enabledChanged, refresh, &QAction::setEnabled);
    InsertPrintActions({a.Preview, a.Print});
    InsertExchangeActions(this, {a.Export});
    // Both menus recompute the action states just before they open, so what they show matches the
    // current focus and selection.
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    connect(edit, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    InsertMenu(menu);

    QToolBar* bar = addToolBar(QStringLiteral("Aufgabenliste"));
    bar->setObjectName(QStringLiteral("ExamBar"));
    bar->addActions({a.Add, a.Duplicate, a.Remove});
    bar->addSeparator();
    bar->addActions({a.CreateExam, a.EditProperties, a.DocumentSetup});
    bar->addSeparator();
    bar->addActions({a.MoveUp, a.MoveDown});
    bar->addSeparator();
    bar->addAction(a.MixQuestions);

    // One popup serves both the tree and the list. ShowSelectorPopup fixes the selection source
    // before opening it.
    FSelectorPopup = new QMenu(this);
    FSelectorPopup->setObjectName(QStringLiteral("SelectorPopup"));
    FSelectorPopup->addActions({Actions().EditCut, Actions().EditCopy, Actions().EditPaste});
    FSelectorPopup->addSeparator();
    FSelectorPopup->addActions({a.Add, a.Duplicate, a.Remove});
    FSelectorPopup->addSeparator();
    FSelectorPopup->addActions({a.EditRename, a.EditProperties});
}

// The result indexes the Add captions in UpdateActions, so the numbers and that table must stay in
// step. With the list focused and an exam or template current the result is 3 (a new entry). With
// the tree focused on the templates group, a template or nothing, it is 1. With the tree focused
// on an exam or the exams group it is 2. A read-only file or a focused text pane gives 0.
int TWrittenExam::AddTarget() const
{
    TTavFile* file = File();
    if (!file || file->IsReadOnly())
        return 0;
    if (FSelectionSource == ssList)
        return IsExam(FCurrentNode) || IsTemplate(FCurrentNode) ? 3 : 0;
    if (FSelectionSource == ssTree) {
        if (!FCurrentNode || IsTemplate(FCurrentNode) || FSelector->currentItem() == FTemplatesItem)
            return 1;
        return 2;
    }
    return 0;
}

void TWrittenExam::UpdateActions()
{
    TEmptyEditor::UpdateActions();
    const TExamActions& a = FExamActions;
    TTavFile* file = File();
    bool writable = file && !file->IsReadOnly();
    // The order of this table is the meaning of AddTarget's result: index 0 is "not possible",
    // then template, exam and entry.
    static const char* const addCaptions[4] = {
        "&Hinzufügen: nicht möglich", "&Hinzufügen: neue Vorlage", "&Hinzufügen: neue Arbeit",
        "&Hinzufügen: neue Aufgabe"};
    int target = AddTarget();
    EnableAction(a.Add, target != 0, true, QString::fromUtf8(addCaptions[target]));
    // Duplicate needs a writable selection, and Remove asks the edit command itself. Clear is kept
    // equal to Remove because outside the text panes it runs the same deletion.
    a.Duplicate->setEnabled(HasSelection(efWritable, ssFocused));
    a.Remove->setEnabled(QueryEditCommand(eaDelete, efWritable, ssFocused));
    a.EditClear->setEnabled(a.Remove->isEnabled());
    a.CreateExam->setEnabled(FCurrentNode && CanGenerateExam(FCurrentNode));
    a.EditProperties->setEnabled(HasSelection(efFallBackToCurrent, ssFocused));
    a.MoveToTop->setEnabled(QueryEditCommand(eaMoveToTop, efWritable, ssFocused));
    a.MoveUp->setEnabled(QueryEditCommand(eaMoveUp, efWritable, ssFocused));
    a.MoveDown->setEnabled(QueryEditCommand(eaMoveDown, efWritable, ssFocused));
    a.MoveToEnd->setEnabled(QueryEditCommand(eaMoveToEnd, efWritable, ssFocused));
    // Shuffling needs a writable file and at least two entries under the current exam or template.
    // This matches the check in MixQuestions.
    a.MixQuestions->setEnabled(writable && CountEntries(FCurrentNode) >= 2 &&
                               (IsExam(FCurrentNode) || IsTemplate(FCurrentNode)));
    QTreeWidgetItem* item = FSelector->currentItem();
    // Renaming is limited to real nodes in the tree. The two group items "Vorlagen" and "Arbeiten"
    // can never be renamed.
    a.EditRename->setEnabled(writable && FSelectionSource == ssTree && item &&
                             item != FTemplatesItem && item != FExamsItem);
    a.EditSelectAll->setEnabled(FSelectionSource == ssQuestion || FSelectionSource == ssAnswer);
    a.RefreshText->setEnabled(writable && IsExam(FCurrentNode));
    a.DocumentSetup->setEnabled(IsExam(FCurrentNode) || IsTemplate(FCurrentNode));
    a.Preview->setEnabled(IsExam(FCurrentNode));
    a.Print->setEnabled(IsExam(FCurrentNode));
    a.Export->setEnabled(IsExam(FCurrentNode));
    // The text pane's own actions are enabled only while the editor panel is the one showing.
    FTextPane->UpdateActions(CurrentPanel() == FEditor);
}

// ---------------------------------------------------------------- edit commands

bool TWrittenExam::QueryEditCommand(int command, int flags, int source)
{
    // ssFocused is resolved to the view that last got the focus. Commands 0 to 3 aimed at the
    // question or answer pane go to the text editor. Every other command and source goes to the
    // base editor.
    if (source == ssFocused)
        source = FSelectionSource;
    if ((source == ssQuestion || source == ssAnswer) && command >= 0 && command <= 3)
        return TextEditor()->QueryEditCommand(command, flags, source);
    return TEmptyEditor::QueryEditCommand(command, flags, source);
}

bool TWrittenExam::ExecuteEditCommand(int command, int flags, int source)
{
    // Uses the same routing as QueryEditCommand, so that an enabled action always runs through the
    // same editor that reported it possible.
    if (source == ssFocused)
        source = FSelectionSource;
    if ((source == ssQuestion || source == ssAnswer) && command >= 0 && command <= 3)
        return TextEditor()->ExecuteEditCommand(command, flags, source);
    return TEmptyEditor::ExecuteEditCommand(command, flags, source);
}

// Returns nothing for a missing file, or for a read-only file when efWritable is asked for. In the
// tree, a lone selected node without a parent yields nothing unless efFallBackToCurrent is given.
// In the list, an empty selection falls back to the current node only with that flag. The text
// panes stand for the current node unless efNotCurrent is set.
TTavObjs TWrittenExam::GetSelection(int flags, int source)
{
    TTavFile* file = File();
    if (!file || ((flags & efWritable) && file->IsReadOnly()))
        return {};
    if (source == ssFocused)
        source = FSelectionSource;
    switch (source) {
    case ssTree: {
        TTavObjs nodes = GetTreeSelection(FSelector);
        if (nodes.size() == 1 && !nodes.front()->Parent && !(flags & efFallBackToCurrent))
            return {};
        return nodes;
    }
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

// Answers without building the node list. In the tree it looks at FCurrentNode rather than the
// tree's selection, and requires a parent unless efFallBackToCurrent is given. In the list, that
// flag alone is enough even with no row selected.
bool TWrittenExam::HasSelection(int flags, int source)
{
    TTavFile* file = File();
    if (!file || ((flags & efWritable) && file->IsReadOnly()))
        return false;
    if (source == ssFocused)
        source = FSelectionSource;
    switch (source) {
    case ssTree:
        return FCurrentNode && ((flags & efFallBackToCurrent) || FCurrentNode->Parent);
    case ssList:
        return (flags & efFallBackToCurrent) || !FLister->selectedItems().isEmpty();
    case ssQuestion:
    case ssAnswer:
        return FCurrentNode && !(flags & efNotCurrent);
    default:
        return false;
    }
}

// ---------------------------------------------------------------- commands

void TWrittenExam::AddNode()
{
    // Beeps and does nothing when AddTarget says nothing can be added. Pending edits are committed
    // before the new node is created.
    TTavFile* file = File();
    int target = AddTarget();
    if (!file || target == 0) {
        Beep();
        return;
    }
    CommitEdits();
    // A new entry goes under the current exam or template. It is shown and selected in the list
    // only if it really became a child of that node.
    if (target == 3) {
        TTavObj* node = FCurrentNode;
        TTavObj* entry = AddNewExamSelection(node, nullptr);
        if (entry && entry->Parent == node) {
            ShowNode(node);
            SetListSelection(FLister, {entry});
            FLister->setFocus();
        }
        return;
    }
    // Target 1 adds a template and target 2 an exam, both directly under the file's root. The new
    // node then becomes the shown node.
    TTavObj* added = target == 1 ? AddNewTemplate(file->Root) : AddNewExam(file->Root);
    if (added)
        ShowNode(added);
}

void TWrittenExam::DuplicateSelection()
{
    // Duplication needs a writable selection from the focused view. The source is read before
    // DuplicateNodes runs, and decides how the copies are shown: list copies become the list
    // selection, while in the tree the last copy is shown.
    TTavObjs selection = GetSelection(efWritable, ssFocused);
    if (selection.empty()) {
        Beep();
        return;
    }
    CommitEdits();
    int source = FSelectionSource;
    TTavObjs copies = DuplicateNodes(selection);
    if (copies.empty())
        return;
    if (source == ssList)
        SetListSelection(FLister, copies);
    else
        ShowNode(copies.back());
}

// Index past the end is clamped to the last row. For example, deleting row 4 of 5 leaves 4 rows
// and selects row 3. A negative index, an empty list or a hidden list selects nothing.
void TWrittenExam::SelectListRow(int index)
{
    int count = FLister->topLevelItemCount();
    if (index < 0 || count == 0 || CurrentPanel() != FLister)
        return;
    QTreeWidgetItem* row = FLister->topLevelItem(std::min(index, count - 1));
    FLister->clearSelection();
    FLister->setCurrentItem(row);
    row->setSelected(true);
    FLister->scrollToItem(row);
}

void TWrittenExam::DeleteSelection()
{
    // Remembers the first selected row before deleting, so that afterwards the row now at that
    // position (or the last one) is selected. Outside the list, index stays -1 and nothing is
    // reselected.
    int index = -1;
    if (FSelectionSource == ssList)
        for (int i = 0; i < FLister->topLevelItemCount(); ++i)
            if (FLister->topLevelItem(i)->isSelected()) {
                index = i;
                break;
            }
    // If the delete command fails, the selection is left as it was.
    if (!ExecuteEditCommand(eaDelete, efWritable, ssFocused))
        return;
    SelectListRow(index);
}

void TWrittenExam::EditProperties()
{
    CommitEdits();
    TTavObjs selection = GetSelection(efFallBackToCurrent, ssFocused);
    TTavObj* node = selection.empty() ? nullptr : selection.front();
    // Type 0 opens the properties of the whole collection, 1 those of an exam, 2 those of a
    // template, and 3 or 4 the dialog of a selection entry. Any other type only beeps.
    switch (GetObjType(node)) {
    case 0:
        EditExamsProperties(File());
        break;
    case 1:
        EditExamProperties(node);
        break;
    case 2:
        EditTemplateProperties(node);
        break;
    case 3:
    case 4:
        EditExamSelection(node);
        break;
    default:
        Beep();
        break;
    }
}

// Only rows holding selection entries open the entry dialog. Other rows are ignored silently.
void TWrittenExam::EditRow(QTreeWidgetItem* row)
{
    TTavObj* node = ItemNode(row);
    if (IsSelectionEntry(node)) {
        CommitEdits();
        EditExamSelection(node);
    }
}

void TWrittenExam::GenerateExam()
{
    if (!FCurrentNode || !CanGenerateExam(FCurrentNode)) {
        Beep();
        return;
    }
    CommitEdits();
    // The global-scope qualifier calls the free GenerateExam that draws an exam from the current
    // node; without it this member would call itself. The new exam is shown when one comes back.
    if (TTavObj* exam = ::GenerateExam(FCurrentNode))
        ShowNode(exam);
}

// A missing or read-only file, or fewer than two entries (a null current node counts as zero), is
// refused with a beep.
void TWrittenExam::MixQuestions()
{
    TTavFile* file = File();
    if (!file || file->IsReadOnly() || CountEntries(FCurrentNode) < 2) {
        Beep();
        return;
    }
    CommitEdits();
    ShuffleEntries(FCurrentNode);
}

// The tree gets the focus first, so the inline label editor opens in the view whose item is being
// renamed.
void TWrittenExam::RenameSelection()
{
    TTavFile* file = File();
    QTreeWidgetItem* item = FSelector->currentItem();
    if (!file || file->IsReadOnly() || !item || item == FTemplatesItem || item == FExamsItem)
        return;
    CommitEdits();
    FSelector->setFocus();
    FSelector->EditLabel(item);
}

// Counts every refused command, and the count can be read back through BeepCount.
void TWrittenExam::Beep()
{
    ++FBeepCount;
    QApplication::beep();
}

// ---------------------------------------------------------------- keys, focus, popup

bool TWrittenExam::eventFilter(QObject* watched, QEvent* event)
{
    // Only the tree and the list are handled here. Getting the focus makes a view the selection
    // source. Losing it clears the source, unless the focus left for a popup or a window change,
    // or another view already took over.
    auto* view = qobject_cast<TNodeView*>(watched);
    if (!view || (view != FSelector && view != FLister))
        return TEmptyEditor::eventFilter(watched, event);
    int source = view == FSelector ? ssTree : ssList;
    switch (event->type()) {
    case QEvent::FocusIn:
        FSelectionSource = source;
        ScheduleUpdate();
        break;
    case QEvent::FocusOut: {
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            FSelectionSource == source)
            FSelectionSource = ssNone;
        break;
    }
    case QEvent::KeyPress:
        // Keys are left alone while a label is being edited, so Delete or Alt+arrows act on the
        // inline text and not on nodes.
        if (!view->IsEditingLabel() && HandleViewKey(view, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return TEmptyEditor::eventFilter(watched, event);
}

// The keypad modifier is dropped so keypad arrows and Delete count as the plain keys. Alt with
// Home/Up/Down/End moves, Shift+Ins pastes, Ctrl+Ins copies, Delete deletes, Shift+Delete cuts,
// and F2 renames in the tree. Alt with any other key sets no command, so false is returned and the
// key passes on.
bool TWrittenExam::HandleViewKey(TNodeView* view, QKeyEvent* event)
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
        flags = efWritable;
    } else if (mods == Qt::ShiftModifier && event->key() == Qt::Key_Delete) {
        command = eaCut;
        flags = efWritable;
    } else if (mods == Qt::NoModifier && event->key() == Qt::Key_F2 && view == FSelector) {
        RenameSelection();
        return true;
    }
    if (command < 0)
        return false;
    bool done = false;
    RunCommand([&] {
        // Deleting in the list goes through DeleteSelection so a neighbouring row is reselected.
        // Since that method returns nothing, success is judged by a change in the row count. The
        // source is forced to the list because DeleteSelection reads it.
        if (command == eaDelete && source == ssList) {
            int before = FLister->topLevelItemCount();
            FSelectionSource = ssList;
            DeleteSelection();
            done = FLister->topLevelItemCount() != before;
        } else {
            done = ExecuteEditCommand(command, flags, source);
        }
    });
    // Every recognised key is consumed, even when the command had no effect, and in that case a
    // beep reports it.
    if (!done)
        Beep();
    ScheduleUpdate();
    return true;
}

// A right-click in the tree makes the clicked item current. In the list, a click on an unselected
// row replaces the selection, while a click on a selected row keeps a multiple selection. The
// PopupFocusReason focus is ignored by eventFilter on focus-out, so the source survives the menu
// opening.
void TWrittenExam::ShowSelectorPopup(TNodeView* view, const QPoint& position)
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
    // Updated at once rather than scheduled, so the popup opens with states that fit the view just
    // clicked.
    UpdateActions();
    FSelectorPopup->popup(view->viewport()->mapToGlobal(position));
}

// ---------------------------------------------------------------- exam texts and printing

void TWrittenExam::RefreshExamText()
{
    // Rebuilds the sheets only for an exam in a writable file, and pending edits are committed
    // first so the rebuild sees them.
    TTavFile* file = File();
    if (!IsExam(FCurrentNode) || !file || file->IsReadOnly())
        return;
    CommitEdits();
    GenerateExamTexts(FCurrentNode);
    ReloadExamText();
}

void TWrittenExam::GenerateMissingTexts()
{
    TTavFile* file = File();
    if (FViewMode != vmExamText || !IsExam(FCurrentNode) || !file || file->IsReadOnly())
        return;
    // Returns early when the exam already has both a frgx and an antx child. If either is missing,
    // EnsureExamTexts runs and the view is reloaded.
    if (HasChild(FCurrentNode, Keys::frgx) && HasChild(FCurrentNode, Keys::antx))
        return;
    EnsureExamTexts(FCurrentNode);
    ReloadExamText();
}

// Reloads only when the text view is showing and displays the current exam. Otherwise nothing on
// screen shows the sheets. The frame is cleared before being given the node again.
void TWrittenExam::ReloadExamText()
{
    TTextEditorFrame* frame = TextEditor();
    if (FViewMode != vmExamText || frame->Node() != FCurrentNode)
        return;
    frame->ShowObject(nullptr);
    frame->ShowObject(FCurrentNode);
}

void TWrittenExam::EditPageLayout()
{
    // Page layout applies to exams and templates alike, unlike preview, print and export, which
    // need an exam.
    if (!IsExam(FCurrentNode) && !IsTemplate(FCurrentNode))
        return;
    CommitEdits();
    ShowDocumentSettingsDialog(FCurrentNode, this);
}

void TWrittenExam::PreviewExam()
{
    if (!IsExam(FCurrentNode))
        return;
    CommitEdits();
    ShowExamPreview(static_cast<TTavExam*>(File()), FCurrentNode, this);
    ReloadExamText();
}

void TWrittenExam::PrintExam()
{
    if (!IsExam(FCurrentNode))
        return;
    TTavFile* file = File();
    // Printing requires write access. On a read-only or missing file an error is shown and Abort
    // is called before anything is printed.
    if (!file || file->IsReadOnly()) {
        ShowError("Zum Drucken der Arbeit benötigen Sie Schreibzugriff!");
        Abort();
    }
    CommitEdits();
    PrintExamDocument(static_cast<TTavExam*>(file), FCurrentNode, this);
    ReloadExamText();
}

void TWrittenExam::ExportExamWithDialog()
{
    TTavFile* file = File();
    if (!file || !IsExam(FCurrentNode))
        return;
    CommitEdits();
    TTavObj* exam = FCurrentNode;
    // The dialog starts in the folder of the collection file, or in the home folder when the file
    // has no name yet.
    QFileInfo info(QString::fromStdString(file->FileName));
    QString folder = file->FileName.empty() ? QDir::homePath() : info.absolutePath();
    // The exam's description gives the base file name, with "Arbeit" passed as the alternative
    // name.
    QString base = ExchangeFileBaseName(QString::fromStdString(ObjDescription(exam)),
                                        QStringLiteral("Arbeit"));
    TExportDialog dialog(this, base, folder, TExchangeFormat::Qti, true, {}, false);
    if (!dialog.Execute())
        return;
    // The lambda holds the exam captured before the dialog, so the export writes that exam even if
    // the current node changes meanwhile.
    ExportWithProgress(
        this, dialog,
        [exam](TExchangeFormat format, const std::string& path, IExchangeProgress& progress) {
            return ExportExam(exam, format, path, &progress);
        });
}
