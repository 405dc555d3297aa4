#pragma once
// The file commands of a window: new, open, open again (the recent files),
// save, save as, save a copy, save all, close, raise the access level, quit.

#include "shell/CommandGroup.h"

class TFileCommands : public TCommandGroup {
    Q_OBJECT
public:
    // Makes the actions into the window's action table and the "&Datei" menu.
    TFileCommands(TEmptyEditor* window, TEditorActions& actions);

    void Update() override;
    // New, open with the recent files as its drop-down, save.
    void AddToToolBar(QToolBar* bar);

    QMenu* Menu() const { return FMenu; }
    QMenu* RecentFilesMenu() const { return FRecentMenu; }

private:
    QMenu* FMenu;
    QMenu* FRecentMenu;
};
