#pragma once
// The edit commands of a window: undo and redo with the drop-down lists of
// the document's history, and cut, copy and paste on the window's selection.

#include "shell/CommandGroup.h"
#include "store/EditActions.h"

class QToolButton;
class THistoryDropDown;

class TEditCommands : public TCommandGroup {
    Q_OBJECT
public:
    // Makes the actions into the window's action table and the
    // "&Bearbeiten" menu.
    TEditCommands(TEmptyEditor* window, TEditorActions& actions);

    void Update() override;
    // Cut, copy, paste, and undo and redo with their drop-down lists.
    void AddToToolBar(QToolBar* bar);

    QMenu* Menu() const { return FMenu; }
    THistoryDropDown* UndoList() const { return FUndoList; }
    THistoryDropDown* RedoList() const { return FRedoList; }
    QToolButton* UndoButton() const { return FUndoButton; }

private:
    // The names of the steps that the list offers, most recent first.
    void FillHistoryList(THistoryDropDown* list, bool undo);

    QMenu* FMenu;
    THistoryDropDown* FUndoList = nullptr;
    THistoryDropDown* FRedoList = nullptr;
    QToolButton* FUndoButton = nullptr;
    QToolButton* FRedoButton = nullptr;
};
