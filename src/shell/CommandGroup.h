#pragma once
// The common base of a window's command groups (file, edit, view, help):
// each group makes its actions, its menu and its toolbar buttons, and keeps
// their state and captions up to date.

#include <QKeySequence>
#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QToolBar;
class TEmptyEditor;

// The actions of the base window, filled by its command groups.
struct TEditorActions {
    QAction* FileNew;
    QAction* FileOpen;
    QAction* FileSave;
    QAction* FileSaveAs;
    QAction* FileSaveCopy;
    QAction* FileSaveAll;
    QAction* FileClose;
    QAction* FilePrint;
    QAction* FileElevateLevel;
    QAction* FileOpenAgain[9];
    QAction* FileQuit;
    QAction* EditUndo;
    QAction* EditRedo;
    QAction* EditCut;
    QAction* EditCopy;
    QAction* EditPaste;
    QAction* ViewReset;
    QAction* HelpHelp;
    QAction* HelpInfo;
};

class TCommandGroup : public QObject {
    Q_OBJECT
public:
    TCommandGroup(TEmptyEditor* window, TEditorActions& actions);

    // The update handlers: enabled state and captions of the actions.
    virtual void Update() {}

protected:
    TEmptyEditor* Window() const { return FWindow; }
    TEditorActions& Actions() const { return FActions; }
    // An action with caption, shortcuts, menu image and the caption as hint.
    QAction* MakeAction(const char* name, const QString& caption,
                        const QList<QKeySequence>& shortcuts = {}, int image = -1);
    // Runs the handler as one user command when the action is triggered.
    void OnTrigger(QAction* action, std::function<void()> handler);
    // A menu of the window's menu bar whose actions are updated before it opens.
    QMenu* AddMenu(const QString& title);

private:
    TEmptyEditor* FWindow;
    TEditorActions& FActions;
};
