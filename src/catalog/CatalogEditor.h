#pragma once
// The window of a question catalog: on the left the tree of areas, topics
// and questions; on the right the list of the children of the container
// chosen in the tree, the panel of a question, or the placeholder; the
// catalog commands and a status bar that summarises the selection.

#include "shell/EmptyEditor.h"

class TProportionalSplitter;
class QComboBox;
class QLabel;
class QSplitter;
class QToolBar;
class QToolButton;
class QStackedWidget;
class QTreeWidgetItem;
class TNodeView;
class TCatalogTextPane;
class TTextEditorFrame;

class TCatalogEditor : public TEmptyEditor {
    Q_OBJECT
public:
    explicit TCatalogEditor(QWidget* parent = nullptr);
    ~TCatalogEditor() override;

    // TEmptyEditor
    bool QueryEditCommand(int command, int flags, int source) override;
    bool ExecuteEditCommand(int command, int flags, int source) override;
    TTavObjs GetSelection(int flags, int source) override;
    bool HasSelection(int flags, int source) override;
    void SetSelectionSource(int source) override { FSelectionSource = source; }
    void CommitEdits() override;
    bool SelectNode(TTavObj* node) override;
    void RefreshView() override;
    void DefaultBounds() override;
    void LoadPlacement() override;
    void SavePlacement() override;
    void SetBusy(bool busy) override;
    void UpdateActions() override;

    int SelectionSource() const { return FSelectionSource; }
    TTavObj* CurrentNode() const { return FCurrentNode; }
    // The tree's share of the content width, as a fraction of 32768.
    int SplitPosition() const;
    void SetSplitPosition(int position);

    // Shows the item (or nothing) on the right-hand side and makes it the
    // tree's selection.
    void ShowTreeItem(QTreeWidgetItem* item);
    void ShowNode(TTavObj* node);
    // Selects the nodes in the list (source 2) or shows the last one.
    void SelectNodes(const TTavObjs& nodes, int source);
    void RebuildViews();
    void UpdateStatusBar();
    void MarkStatusDirty();

    // The commands of the window.
    void DeleteSelection();
    void RenameSelection();
    void ShowLevel(int level);
    // Next or previous question that is found (0), marked (1) or edited (2).
    void NavigateQuestions(int test, bool forward);
    // Adds an area, topic or question to the container AddTarget names.
    void AddNode();
    void DuplicateSelection();
    void EditProperties();
    // The question properties of all questions in and below the selection;
    // page 1 is the domain page.
    void EditQuestionPropertiesOfSelection(int startPage);
    void ChangeMarkersOfSelection(int markerCommand);
    // The audio (mwav) or video (mavi) file of the current node.
    void PlayAttachment(TTavKey key);
    void SelectAttachment(TTavKey key);
    void ClearAttachmentOfCurrent(TTavKey key);
    // The container that receives a new node, and its level (false when
    // nothing can be added).
    bool AddTarget(TTavObj*& container, int& level);
    // The error beep of a command that cannot be done (counted for tests).
    void Beep();
    int BeepCount() const { return FBeepCount; }
    // Reference numbers (CatalogEditorRefNos.cpp): asks for a number below
    // status panel 3 and shows its question; ShowRefNo does the rest for a
    // text typed (false when no question was shown).
    void SearchRefNo();
    bool ShowRefNo(const QString& text);

    // The search bar (CatalogEditorSearch.cpp): shown by Ctrl+F; a text
    // accepted there is searched at the next idle moment (RunPendingSearch)
    // with the choices of the options popup, and the first hit is shown.
    void ShowSearchBar();
    void SetPendingSearch(const QString& text);
    void RunPendingSearch();
    QToolBar* SearchBar() const { return FSearchBar; }
    QComboBox* SearchCombo() const { return FSearchCombo; }
    QToolButton* SearchOptionsButton() const { return FSearchOptionsButton; }
    QAction* EditSearchAction() const { return FEditSearch; }
    // The result of the last search (found, with the cancelled bit).
    int LastSearchResult() const { return FLastSearchResult; }

    TNodeView* Selector() const { return FSelector; }
    TNodeView* Lister() const { return FLister; }
    // The question's texts, with the text menu and the formatting bar.
    TTextEditorFrame* TextEditor() const;
    TCatalogTextPane* TextPane() const { return FTextPane; }

    struct TCatalogActions {
        QAction* BookRemove;
        QAction* BookMoveToTop;
        QAction* BookMoveUp;
        QAction* BookMoveDown;
        QAction* BookMoveToEnd;
        QAction* BookShowLevel[3];
        QAction* EditRename;
        QAction* EditSelectAll;
        QAction* EditClear;
        QAction* EditNextFound;
        QAction* EditPreviousFound;
        QAction* EditNextMarked;
        QAction* EditPreviousMarked;
        QAction* EditNextEdited;
        QAction* EditPreviousEdited;
        QAction* BookCreateRefNos;
        QAction* BookRemoveRefNos;
        QAction* BookSearchRefNo;
    };
    const TCatalogActions& CatalogActions() const { return FCatalogActions; }

    // Adding, duplicating, properties, markers and attachments.
    struct TBookActions {
        QAction* BookAdd;
        QAction* BookDuplicate;
        QAction* EditProperties;
        QAction* BookQuestionProperties;
        QAction* SetMarker;
        QAction* ClearMarker;
        QAction* ClearRevision;
        QAction* PlayAudio;
        QAction* SelectAudio;
        QAction* ClearAudio;
        QAction* PlayVideo;
        QAction* SelectVideo;
        QAction* ClearVideo;
        QMenu* AudioMenu;
        QMenu* VideoMenu;
    };
    const TBookActions& BookActions() const { return FBookActions; }

    // Printing the catalog as a book (CatalogEditorPrint.cpp).
    struct TPrintActions {
        QAction* Print;
        QAction* SetupPage;
        QAction* SetupPrinter;
    };
    const TPrintActions& PrintActions() const { return FPrintActions; }
    // Print: the book dialog for the current node, then the book; page
    // setup: the dialog for the catalog root alone.
    void PrintBook(bool setupOnly);

    // Exchange with learning platforms (CatalogEditorExchange.cpp).
    struct TExchangeActions {
        QAction* Import;
        QAction* Export;
    };
    const TExchangeActions& ExchangeActions() const { return FExchangeActions; }
    // The export dialog for the catalog or the selection, the export with
    // progress, then the report.
    void ExportWithDialog();
    // The file dialog, the import into ImportTarget with progress (one undo
    // step), the new nodes shown, then the report.
    void ImportWithDialog();
    // What an import fills: the topic or area selected (a question's topic),
    // else the catalog root.
    TTavObj* ImportTarget();

protected:
    void Notify(int code, TTavBaseClass* object) override;
    void IdleWork() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateCatalogActions();
    void CreateBookActions();
    void CreateCatalogMenus();
    void UpdateBookActions();
    void CreateRefNoCommands(QMenu* catalogMenu);
    void CreateSearchBar();
    void FillSearchCombo();
    bool IsInSearchBar(const QWidget* widget) const;
    void UpdateRefNoActions();
    void CreatePrintCommands();
    void UpdatePrintActions();
    void CreateExchangeCommands();
    void UpdateExchangeActions();
    // Shows the nodes an import added (the topmost of them).
    void ShowImportedNodes(const TTavObjs& inserted);
    void NotifyNode(int code, TTavObj* node);
    void ApplyAccess();
    void ShowRow(QTreeWidgetItem* row);
    bool HandleViewKey(TNodeView* view, QKeyEvent* event);
    void ShowSelectorPopup(TNodeView* view, const QPoint& position);
    // The row of the list that holds the node (none when the node is a row
    // itself or lies outside the container shown).
    TTavObj* HoldingRow(TTavObj* node) const;

    TProportionalSplitter* FSplitter;
    TNodeView* FSelector;
    QStackedWidget* FMainArea;
    TNodeView* FLister;
    QWidget* FEditor;
    TCatalogTextPane* FTextPane;
    QLabel* FInformer;
    QLabel* FStatusPanels[6];
    QMenu* FSelectorPopup;
    TCatalogActions FCatalogActions{};
    TBookActions FBookActions{};
    TPrintActions FPrintActions{};
    TExchangeActions FExchangeActions{};
    // While an import runs: the areas, topics and questions inserted.
    TTavObjs* FInsertLog = nullptr;
    int FBeepCount = 0;
    QToolBar* FSearchBar = nullptr;
    QComboBox* FSearchCombo = nullptr;
    QToolButton* FSearchOptionsButton = nullptr;
    QAction* FEditSearch = nullptr;
    QString FPendingSearch;
    int FLastSearchResult = 0;

    QTreeWidgetItem* FCurrentItem = nullptr;
    TTavObj* FCurrentNode = nullptr;
    TTavObj* FMoveSource = nullptr; // the parent of the node being moved
    int FSelectionSource = 0;
    bool FStatusDirty = true;
};

// Registers the catalog window for documents of the catalog class.
void RegisterCatalogEditor();
