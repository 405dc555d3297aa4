#pragma once
// The window of an exam collection: on the left the tree of templates
// ("Vorlagen") and exams ("Arbeiten"); on the right, by the view switch,
// the list of the selection entries of the chosen exam or template, its
// header and footer texts, or the text of the exam; the commands that add,
// duplicate, remove, move, draw and shuffle.

#include "shell/EmptyEditor.h"
#include "store/CatalogRefs.h"

#include <array>
#include <memory>
#include <vector>

class TProportionalSplitter;
class QLabel;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeWidgetItem;
class TNodeView;
class TCatalogTextPane;
class TTextEditorFrame;

class TWrittenExam : public TEmptyEditor {
    Q_OBJECT
public:
    // View modes: the selection list, header and footer, the exam's text.
    enum TViewMode { vmSelection = 0, vmHeaderFooter = 1, vmExamText = 2 };
    // List modes: none, a template's entries, an exam's entries.
    enum TListMode { lmNone = 0, lmTemplate = 1, lmExam = 2 };

    explicit TWrittenExam(QWidget* parent = nullptr);
    ~TWrittenExam() override;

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
    int ViewMode() const { return FViewMode; }
    int ListMode() const { return FListMode; }
    void SetViewMode(int mode);
    int SplitPosition() const;
    void SetSplitPosition(int position);
    // Widths of the columns 1 to 4 of template (0) and exam (1) lists.
    int ColumnWidth(int set, int column) const
    {
        return FColumnWidths[size_t(set)][size_t(column)];
    }

    // Shows the node of the tree item on the right-hand side.
    void ShowTreeItem(QTreeWidgetItem* item);
    void ShowNode(TTavObj* node);
    void RebuildViews();
    void UpdateStatusBar();

    // The commands.
    void AddNode();
    void DuplicateSelection();
    void DeleteSelection();
    void EditProperties();
    void EditRow(QTreeWidgetItem* row);
    void GenerateExam();
    void MixQuestions();
    void RenameSelection();
    // The sheets of the current exam built anew (one undo step).
    void RefreshExamText();
    // In mode 2: the sheets of the current exam built when one is missing.
    void GenerateMissingTexts();
    void EditPageLayout();
    void PreviewExam();
    void PrintExam();
    // The export dialog for the current exam (QTI preselected), the export
    // with progress, then the report.
    void ExportExamWithDialog();
    // What "Hinzufügen" adds now: 0 nothing, 1 a template, 2 an exam, 3 an entry.
    int AddTarget() const;
    void Beep();
    int BeepCount() const { return FBeepCount; }

    TNodeView* Selector() const { return FSelector; }
    TNodeView* Lister() const { return FLister; }
    QTreeWidgetItem* TemplatesItem() const { return FTemplatesItem; }
    QTreeWidgetItem* ExamsItem() const { return FExamsItem; }
    TTextEditorFrame* TextEditor() const;
    QWidget* CurrentPanel() const;

    struct TExamActions {
        QAction* Add;
        QAction* Duplicate;
        QAction* Remove;
        QAction* CreateExam;
        QAction* EditProperties;
        QAction* MoveToTop;
        QAction* MoveUp;
        QAction* MoveDown;
        QAction* MoveToEnd;
        QAction* MixQuestions;
        QAction* EditRename;
        QAction* EditSelectAll;
        QAction* EditClear;
        QAction* RefreshText;
        QAction* DocumentSetup;
        QAction* Preview;
        QAction* Print;
        QAction* Export;
    };
    const TExamActions& ExamActions() const { return FExamActions; }

protected:
    void Notify(int code, TTavBaseClass* object) override;
    void IdleWork() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateExamActions();
    void CreateExamMenus();
    void NotifyNode(int code, TTavObj* node);
    void ApplyAccess();
    // Shows the exam's sheets again after they were built anew.
    void ReloadExamText();
    void ChoosePanel();
    void FillList();
    void InsertTreeItem(TTavObj* node);
    void MoveTreeItem(TTavObj* node);
    QTreeWidgetItem* GroupItem(TTavObj* node) const;
    void ApplyColumnWidths();
    void StoreColumnWidths();
    void LoadColumnWidths();
    void SaveColumnWidths();
    bool HandleViewKey(TNodeView* view, QKeyEvent* event);
    void ShowSelectorPopup(TNodeView* view, const QPoint& position);
    void SelectListRow(int index);
    // The rows show catalog nodes: the window follows the changes of the
    // referenced catalogs (holding them while it watches).
    void WatchCatalogs();
    void UnwatchCatalogs();
    class TCatalogWatch;
    std::unique_ptr<TCatalogWatch> FCatalogWatch;
    std::vector<TCatalogHandle> FWatched;
    bool FRowsDirty = false;
    bool FWatchDirty = false;

    TProportionalSplitter* FSplitter;
    TNodeView* FSelector;
    QWidget* FRightSide;
    QStackedWidget* FMainArea;
    TNodeView* FLister;
    QWidget* FEditor;
    TCatalogTextPane* FTextPane;
    QLabel* FInformer;
    QLabel* FInformTemplate;
    QToolButton* FModeButtons[3];
    QLabel* FStatusPanels[2];
    QMenu* FSelectorPopup = nullptr;
    TExamActions FExamActions{};
    QTreeWidgetItem* FTemplatesItem = nullptr;
    QTreeWidgetItem* FExamsItem = nullptr;

    QTreeWidgetItem* FCurrentItem = nullptr;
    TTavObj* FCurrentNode = nullptr;
    int FViewMode = vmSelection;
    int FSelectionSource = 0;
    int FListMode = lmNone;
    std::array<std::array<int, 8>, 2> FColumnWidths{};
    bool FApplyingColumns = false;
    bool FStatusDirty = true;
    int FBeepCount = 0;
};

// Registers the exam collection window (and the collection dialog of a new
// collection) with the editor registry.
void RegisterExamEditor();
