#pragma once
// The view commands of a window: the "&Toolbars" submenu with one toggle
// per toolbar, resetting window rectangle and toolbar layout, and the
// choice of layout style and colour scheme.

#include "shell/CommandGroup.h"

class TViewCommands : public TCommandGroup {
    Q_OBJECT
public:
    // Makes the actions into the window's action table and the "&Ansicht" menu.
    TViewCommands(TEmptyEditor* window, TEditorActions& actions);

    // One toggle per toolbar of the finished window, sorted by caption.
    void ListToolBars();

    QMenu* Menu() const { return FMenu; }
    QMenu* LayoutMenu() const { return FLayoutMenu; }
    QMenu* ColorMenu() const { return FColorMenu; }

    // Checks the stored layout and colour choices.
    void Update() override;

private:
    // A submenu of radio items with the tags 0, 1, ...; a separator follows
    // the first (automatic) item.
    QMenu* AddChoiceMenu(const QString& title, const QStringList& captions, void (*choose)(int));

    QMenu* FMenu;
    QMenu* FToolbarsMenu;
    QMenu* FLayoutMenu;
    QMenu* FColorMenu;
};
