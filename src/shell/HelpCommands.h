#pragma once
// The help commands of a window: the help pages in the browser and the
// information about the program.

#include "shell/CommandGroup.h"

class THelpCommands : public TCommandGroup {
    Q_OBJECT
public:
    // Makes the actions into the window's action table and the "&Hilfe" menu.
    THelpCommands(TEmptyEditor* window, TEditorActions& actions);

    QMenu* Menu() const { return FMenu; }

private:
    void ShowHelp();
    void ShowInfo();

    QMenu* FMenu;
};
