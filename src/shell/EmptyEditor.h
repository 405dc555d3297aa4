#pragma once
// The frame every document window shares, and (as a plain instance) the
// empty main window: menu bar, standard toolbar, the file, edit, view and
// help commands, undo and redo with their drop-down lists, recent files,
// status bar with the busy state, window title, placement, dropped files,
// and the link between the window and the document it shows.

#include "shell/TavFactory.h"

#include <QMainWindow>

class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class THistoryDropDown;

// What the document store and the editor registry know of a window.
class ITavEditor : public ITavFileObserver {
public:
    virtual TTavFileRef GetFileRef() const = 0;
    virtual void SetFile(const TTavFileRef& file) = 0;
    virtual QWidget* GetForm() = 0;
    virtual void CommitEdits() = 0;
    virtual void BringToFrontAsync() = 0;
    virtual bool SelectNode(TTavObj* node) = 0;
};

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

    // The creation steps that need the finished window (placement, toolbar
    // list); called once by whoever creates the window.
    void InitializeEditor();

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
    struct TActions {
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
    const TActions& Actions() const { return FActions; }
    QMenu* FileMenu() const { return FFileMenu; }
    QMenu* EditMenu() const { return FEditMenu; }
    QMenu* ViewMenu() const { return FViewMenu; }
    QMenu* HelpMenu() const { return FHelpMenu; }
    QMenu* RecentFilesMenu() const { return FRecentMenu; }
    QToolBar* StandardToolBar() const { return FToolBar; }
    THistoryDropDown* UndoList() const { return FUndoList; }
    THistoryDropDown* RedoList() const { return FRedoList; }
    QToolButton* UndoButton() const { return FUndoButton; }

    // Undo or redo `count` steps of the document.
    void UndoSteps(int count);
    void RedoSteps(int count);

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
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void Reregister();
    void RunIdle();
    void FillHistoryList(THistoryDropDown* list, bool undo);
    void ResetLayout();
    void ShowHelp();
    void ShowInfo();

    TTavFileRef FFileRef;
    QString FTitle;
    TActions FActions{};
    QMenu* FFileMenu = nullptr;
    QMenu* FEditMenu = nullptr;
    QMenu* FViewMenu = nullptr;
    QMenu* FToolbarsMenu = nullptr;
    QMenu* FHelpMenu = nullptr;
    QMenu* FRecentMenu = nullptr;
    QToolBar* FToolBar = nullptr;
    QToolButton* FUndoButton = nullptr;
    QToolButton* FRedoButton = nullptr;
    THistoryDropDown* FUndoList = nullptr;
    THistoryDropDown* FRedoList = nullptr;
    QLabel* FPlaceholder = nullptr;
    QByteArray FDefaultLayout;
    bool FInitialized = false;
    bool FUpdatePending = false;
    bool FBusy = false;
    bool FShownOnce = false;
};

// Every live editor window (the main window included), in creation order.
const std::vector<TEmptyEditor*>& EditorWindows();
