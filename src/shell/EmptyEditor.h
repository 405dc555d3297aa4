#pragma once
// The frame every document window shares, and (as a plain instance) the
// empty main window: menu bar, standard toolbar, the file, edit, view and
// help commands, undo and redo with their drop-down lists, recent files,
// status bar with the busy state, window title, placement, dropped files,
// and the link between the window and the document it shows.

#include "shell/CommandGroup.h"
#include "shell/ITavEditor.h"
#include "shell/TavFactory.h"

#include <QMainWindow>

#include <memory>

class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TEditCommands;
class TFileCommands;
class THelpCommands;
class THistoryDropDown;
class TToolbarLayout;
class TViewCommands;

// Sources of the edit commands: tree, list, question text, answer text, and
// whichever view last had the focus.
enum TSelectionSource {
    ssNone = 0,
    ssTree = 1,
    ssList = 2,
    ssQuestion = 3,
    ssAnswer = 4,
    ssFocused = 5
};
// Flags of the edit commands.
enum TEditFlags { efWritable = 1, efNotCurrent = 2, efFallBackToCurrent = 4, efChooseFormat = 8 };

class TEmptyEditor : public QMainWindow, public ITavEditor {
    Q_OBJECT
public:
    explicit TEmptyEditor(QWidget* parent = nullptr);
    ~TEmptyEditor() override;

    void InitializeEditor() override;

    // ITavFileObserver
    void TavFileNotify(int code, TTavBaseClass* object) override;
    bool IsEditorOf(const TTavFile* file) const override;
    void ActivateEditor() override;
    // ITavEditor
    TTavFileRef GetFileRef() const override { return FFileRef; }
    void SetFile(const TTavFileRef& file) override;
    QWidget* GetForm() override { return this; }
    void CommitEdits() override {}
    void BringToFrontAsync() override;
    bool SelectNode(TTavObj* node) override { return false; }

    TTavFile* File() const { return FFileRef ? FFileRef->GetFile() : nullptr; }
    bool IsMainForm() const;

    virtual bool QueryEditCommand(int command, int flags, int source);
    virtual bool ExecuteEditCommand(int command, int flags, int source);
    virtual TTavObjs GetSelection(int flags, int source) { return {}; }
    virtual bool HasSelection(int flags, int source) { return false; }
    virtual void SetSelectionSource(int source) {}
    virtual void LoadPlacement();
    virtual void SavePlacement();
    virtual void DefaultBounds();
    virtual void RefreshView();
    virtual void UpdateCaption();
    virtual void SetBusy(bool busy);
    // The update handlers of the actions (enabled, caption).
    virtual void UpdateActions();

    // The name under which the window keeps its settings ("CatalogEditor").
    QString SettingsName() const;
    QString CachedTitle() const { return FTitle; }
    // Runs the idle work (action updates, status) soon, once.
    void ScheduleUpdate();

    // The commands of the base window.
    using TActions = TEditorActions;
    const TActions& Actions() const { return FActions; }
    QMenu* FileMenu() const;
    // Puts a window's print commands into the file menu after "Schließen",
    // behind a separator.
    void InsertPrintActions(const QList<QAction*>& actions);
    QMenu* EditMenu() const;
    QMenu* ViewMenu() const;
    QMenu* HelpMenu() const;
    QMenu* RecentFilesMenu() const;
    QToolBar* StandardToolBar() const { return FToolBar; }
    THistoryDropDown* UndoList() const;
    THistoryDropDown* RedoList() const;
    QToolButton* UndoButton() const;

    // Undo or redo `count` steps of the document.
    void UndoSteps(int count);
    void RedoSteps(int count);
    // The default rectangle and the designed toolbar layout, kept as the
    // window's placement and passed on to the windows of the same class.
    void ResetLayout();
    // The toolbar layout of this window (valid after construction).
    TToolbarLayout& ToolbarLayout() const { return *FToolbarLayout; }

protected:
    // Called by the notification entry for every notification of the
    // document; the base acts on the document's name, state and busy codes.
    virtual void Notify(int code, TTavBaseClass* object);
    // Work that waits for an idle moment (after the actions are updated).
    virtual void IdleWork() {}
    // Replaces the content panel ("Keine Datei geladen.").
    void SetContent(QWidget* content);
    // Places a menu before the help menu.
    void InsertMenu(QMenu* menu);
    void SetTitle(const QString& title);

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Reregister();
    void RunIdle();
    // The background from the theme.
    void ApplyThemeColors();

    TTavFileRef FFileRef;
    QString FTitle;
    TActions FActions{};
    // The command groups fill their part of FActions.
    std::unique_ptr<TFileCommands> FFileCommands;
    std::unique_ptr<TEditCommands> FEditCommands;
    std::unique_ptr<TViewCommands> FViewCommands;
    std::unique_ptr<THelpCommands> FHelpCommands;
    QToolBar* FToolBar = nullptr;
    QLabel* FPlaceholder = nullptr;
    TToolbarLayout* FToolbarLayout = nullptr; // child object
    bool FInitialized = false;
    bool FUpdatePending = false;
    bool FBusy = false;
    bool FShownOnce = false;
};

// Every live editor window (the main window included), in creation order.
const std::vector<TEmptyEditor*>& EditorWindows();
