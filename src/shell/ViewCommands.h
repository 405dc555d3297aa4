#pragma once
// The view commands of a window: the "&Toolbars" submenu with one toggle
// per toolbar, and resetting window rectangle and toolbar layout.

#include "shell/CommandGroup.h"

class TViewCommands : public TCommandGroup {
    Q_OBJECT
public:
    // Makes the actions into the window's action table and the "&Ansicht" menu.
    TViewCommands(TEmptyEditor* window, TEditorActions& actions);

    // One toggle per toolbar of the finished window, sorted by caption.
    void ListToolBars();

    QMenu* Menu() const { return FMenu; }

private:
    QMenu* FMenu;
    QMenu* FToolbarsMenu;
};
