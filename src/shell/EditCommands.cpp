/*
 * Builds the undo, redo, cut, copy and paste actions of an editor window, with their menu and
 * tool-bar buttons, and keeps their captions and enabled states up to date. The constructor stores
 * the actions in the shared TEditorActions, adds them to the window so their shortcuts work, and
 * binds each to the window's undo steps or edit commands. AddToToolBar adds the buttons and the
 * drop-down history lists, which are refilled from the document's undo list each time they open.
 * Update reads the names of the next undo and redo steps and asks the window which edit commands
 * are possible, using the same flags as the triggers.
 */
#include "shell/EditCommands.h"

#include "shell/Commands.h"
#include "shell/EmptyEditor.h"
#include "shell/HistoryDropDown.h"
#include "shell/Images.h"
#include "support/Messages.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// "&Rückgängig: {0}" with the step's name, or "Nicht möglich" without one.
QString StepCaption(const char* format, const std::string& step)
{
    // An empty step name means there is no step; the fixed text is shown instead, and Update also
    // disables the action.
    std::string name = step.empty() ? std::string("Nicht möglich")
                                    : EscapeAmpersands(QString::fromStdString(step)).toStdString();
    return QString::fromStdString(NewFormat(format, {name}));
}

} // namespace

TEditCommands::TEditCommands(TEmptyEditor* window, TEditorActions& actions)
    : TCommandGroup(window, actions)
{
    TEditorActions& a = actions;
    a.EditUndo =
        MakeAction("actEditUndo", QStringLiteral("&Rückgängig"),
                   {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)},
                   Images::miUndo);
    a.EditRedo = MakeAction(
        "actEditRedo", QStringLiteral("&Wiederherstellen"),
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace)},
        Images::miRedo);
    a.EditCut =
        MakeAction("actEditCut", QStringLiteral("&Ausschneiden"),
                   {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
                   Images::miCut);
    a.EditCopy =
        MakeAction("actEditCopy", QStringLiteral("&Kopieren"),
                   {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)},
                   Images::miCopy);
    a.EditPaste =
        MakeAction("actEditPaste", QStringLiteral("&Einfügen"),
                   {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
                   Images::miPaste);
    // Adding the actions to the window makes their shortcuts work even when no menu or tool bar
    // holding them is visible.
    for (QAction* action : {a.EditUndo, a.EditRedo, a.EditCut, a.EditCopy, a.EditPaste})
        window->addAction(action);

    // The menu entries and shortcuts undo or redo a single step; the drop-down lists call the same
    // methods with larger counts.
    OnTrigger(a.EditUndo, [window] { window->UndoSteps(1); });
    OnTrigger(a.EditRedo, [window] { window->RedoSteps(1); });
    OnTrigger(a.EditCut, [window] {
        // The command, flags and source passed here must match those Update passes to
        // QueryEditCommand, or the enabled state would not agree with what the trigger does.
        window->ExecuteEditCommand(eaCut, efWritable | efNotCurrent, ssFocused);
    });
    OnTrigger(a.EditCopy,
              [window] { window->ExecuteEditCommand(eaCopy, efNotCurrent, ssFocused); });
    OnTrigger(a.EditPaste, [window] {
        window->ExecuteEditCommand(eaPaste, efWritable | efFallBackToCurrent, ssFocused);
    });

    // The menu holds the same action objects as the tool bar, so enabling or renaming an action
    // changes both.
    FMenu = AddMenu(QStringLiteral("&Bearbeiten"));
    FMenu->addAction(a.EditUndo);
    FMenu->addAction(a.EditRedo);
    FMenu->addSeparator();
    FMenu->addAction(a.EditCut);
    FMenu->addAction(a.EditCopy);
    FMenu->addAction(a.EditPaste);
}

void TEditCommands::AddToToolBar(QToolBar* bar)
{
    const TEditorActions& a = Actions();
    TEmptyEditor* window = Window();
    bar->addSeparator();
    bar->addAction(a.EditCut);
    bar->addAction(a.EditCopy);
    bar->addAction(a.EditPaste);
    bar->addSeparator();

    FUndoList = new THistoryDropDown(QStringLiteral("Rückgängig {0} Aktion|+en|Abbrechen"), window);
    FUndoList->setObjectName(QStringLiteral("menuEditUndoList"));
    FRedoList =
        new THistoryDropDown(QStringLiteral("Wiederherstellen {0} Aktion|+en|Abbrechen"), window);
    FRedoList->setObjectName(QStringLiteral("menuEditRedoList"));
    // The lists are filled only when they are about to show, so they reflect the current document
    // without being refilled on every change.
    connect(FUndoList, &QMenu::aboutToShow, window, [this] { FillHistoryList(FUndoList, true); });
    connect(FRedoList, &QMenu::aboutToShow, window, [this] { FillHistoryList(FRedoList, false); });
    connect(FUndoList, &THistoryDropDown::Chosen, window, [window](int count) {
        // A count chosen from a list undoes or redoes that many steps in one call. An error is
        // handled by RunCommand, and an update is scheduled either way.
        RunCommand([&] { window->UndoSteps(count); });
        window->ScheduleUpdate();
    });
    connect(FRedoList, &THistoryDropDown::Chosen, window, [window](int count) {
        RunCommand([&] { window->RedoSteps(count); });
        window->ScheduleUpdate();
    });

    FUndoButton = new QToolButton(bar);
    FUndoButton->setDefaultAction(a.EditUndo);
    FUndoButton->setMenu(FUndoList);
    // MenuButtonPopup splits the button: a click triggers the single-step action, and the arrow
    // opens the history list.
    FUndoButton->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(FUndoButton);
    FRedoButton = new QToolButton(bar);
    FRedoButton->setDefaultAction(a.EditRedo);
    FRedoButton->setMenu(FRedoList);
    FRedoButton->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(FRedoButton);
}

void TEditCommands::FillHistoryList(THistoryDropDown* list, bool undo)
{
    QStringList names;
    // A failure while reading the names is handled by RunCommand, and the list shows whatever
    // names were gathered, possibly none.
    RunCommand([&] {
        if (TTavFile* file = Window()->File()) {
            std::vector<std::string> steps;
            // At most 99 names are requested. Without a document, the list is given an empty set
            // of names.
            if (undo)
                file->Undo->UndoNames(steps, 99);
            else
                file->Undo->RedoNames(steps, 99);
            for (const auto& s : steps)
                names << QString::fromStdString(s);
        }
    });
    list->SetNames(names);
}

void TEditCommands::Update()
{
    const TEditorActions& a = Actions();
    TEmptyEditor* window = Window();
    TTavFile* file = window->File();
    // Step 0 is the one the single-step action undoes or redoes; with no document, both names are
    // empty and both actions end up disabled.
    std::string undoName = file ? file->Undo->UndoName(0) : std::string();
    std::string redoName = file ? file->Undo->RedoName(0) : std::string();
    a.EditUndo->setText(StepCaption("&Rückgängig: {0}", undoName));
    a.EditUndo->setEnabled(!undoName.empty());
    a.EditRedo->setText(StepCaption("&Wiederherstellen: {0}", redoName));
    a.EditRedo->setEnabled(!redoName.empty());

    // The flags match those used when the actions are triggered.
    a.EditCut->setEnabled(window->QueryEditCommand(eaCut, efWritable | efNotCurrent, ssFocused));
    a.EditCopy->setEnabled(window->QueryEditCommand(eaCopy, efNotCurrent, ssFocused));
    a.EditPaste->setEnabled(
        window->QueryEditCommand(eaPaste, efWritable | efFallBackToCurrent, ssFocused));
}
