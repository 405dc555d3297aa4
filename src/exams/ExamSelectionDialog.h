#pragma once
// The question selection dialog ("Fragenauswahl") of one selection entry:
// in a template the constraints of the slot (catalog, area, topic or fixed
// question, types, difficulty, domains); in an exam the question that fills
// the slot, picked by hand within the template's constraints (which can be
// lifted), with how often each question was used before. And the filter
// dialog ("Aufgabenfilter") of the questions an exam's dialog offers.

#include "catalog/PropertyDialogs.h"
#include "store/ExamSelection.h"

#include <QLabel>

#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTreeWidgetItem;
class TNodeView;
class TRtfLabel;
class TTavExam;
class TTextEditorFrame;

// Types, difficulty range and the sixteen three-state domain boxes of a
// record, shared by both dialogs.
class TConstraintControls : public QWidget {
    Q_OBJECT
public:
    explicit TConstraintControls(QWidget* parent = nullptr);
    // The box captions: "&1: " ... "&G: " and the domain names (none: the
    // characters alone).
    void SetDomainNames(const QStringList& names);
    void Load(const TExamSelection& record);
    // Types, difficulty and the masks into the record.
    void Store(TExamSelection& record) const;
    void SetAllDomains(); // "Alle"
    void SetNoDomains();  // "Keiner"
    void Reset();         // "Zurücksetzen"
    QCheckBox* TextQuestionsCheck() const { return FText; }
    QCheckBox* MCQuestionsCheck() const { return FMc; }
    QSpinBox* SeverityStartSpin() const { return FFrom; }
    QSpinBox* SeverityEndSpin() const { return FTo; }
    // Domain 1..16.
    QCheckBox* DomainCheck(int domain) const { return FDomains[domain - 1]; }
    QPushButton* AllDomainsButton() const { return FAll; }
    QPushButton* NoDomainButton() const { return FNone; }

signals:
    void Changed();

private:
    QCheckBox* FText;
    QCheckBox* FMc;
    QSpinBox* FFrom;
    QSpinBox* FTo;
    QCheckBox* FDomains[16];
    QPushButton* FAll;
    QPushButton* FNone;
    bool FLoading = false;
};

class TQuestionFilterDialog : public QDialog {
    Q_OBJECT
public:
    // `catalog` names the domains (none: "1" ... "G").
    TQuestionFilterDialog(TExamSelection& record, TTavFile* catalog, QWidget* parent = nullptr);
    TConstraintControls* Controls() const { return FControls; }
    QPushButton* ResetButton() const { return FReset; }
    void accept() override;

private:
    TExamSelection& FRecord;
    TConstraintControls* FControls;
    QPushButton* FReset;
};

class TExamSelectionDialog : public TPropertiesBaseDialog {
    Q_OBJECT
public:
    explicit TExamSelectionDialog(QWidget* parent = nullptr);
    ~TExamSelectionDialog() override;

    // The entry a new entry's record is copied from (and placed after).
    void SetAfter(TTavObj* after) { FAfter = after; }

    const TExamSelection& Current() const { return FCurrent; }
    const TExamSelection& Initial() const { return FInitial; }
    TExamSelection& Filter() { return FFilter; }
    bool IsExam() const { return FIsExam; }
    TTavFile* Catalog() const { return FCatalog; }

    QComboBox* CatalogsCombo() const { return FCatalogsCombo; }
    QPushButton* CatalogButton() const { return FCatalogButton; }
    QCheckBox* NoRestrictionsCheck() const { return FNoRestrictions; }
    QPushButton* FilterButton() const { return FFilterButton; }
    QPushButton* AddButton() const { return FAddButton; }
    QPushButton* EditTextButton() const { return FEditTextButton; }
    QPushButton* LevelButton(int level) const { return FLevelButtons[level - 1]; }
    TNodeView* Selector() const { return FSelector; }
    TConstraintControls* Constraints() const { return FConstraints; }
    TRtfLabel* QuestionUsageLabel() const { return FUsageLabel; }
    TRtfLabel* QuestionInfoLabel() const { return FQuestionInfo; }
    TRtfLabel* SelectionInfoLabel() const { return FSelectionInfo; }
    QLabel* DomainInfo(int domain) const { return FDomainInfo[domain - 1]; }
    // The panel shown: "Editor", "Template" or "Informer".
    QWidget* CurrentPanel() const;
    TTextEditorFrame* TextEditor() const { return FText; }

    // Selects the catalog node in the tree (false when it is not shown).
    bool SelectCatalogNode(TTavObj* node);
    // The commands of the buttons.
    void AddEntry();
    void ChooseCatalog(int index);
    void EditCatalogs();
    void EditFilter();
    void EditText();
    void ShowLevel(int level);
    // The entries "Hinzufügen" made, in order.
    const TTavObjs& AddedEntries() const { return FAdded; }
    // Hears every entry "Hinzufügen" made.
    std::function<void(TTavObj*)> OnEntryAdded;

protected:
    QString CaptionForms() const override;
    char NewNodeLetter() const override { return 'a'; }
    TTavObj* CreateNode(TTavObj* parent, TTavObj* insertAfter) override;
    void LoadValues() override;
    void StoreValues() override;
    void done(int result) override;

private:
    void BuildUi();
    void FillCatalogs();
    void UpdateRestrictionCheck();
    void CollectUsedNodes();
    void FillTree();
    void SelectionChanged();
    void TakeFromTree(TTavObj* node);
    void UpdateTexts();
    void UpdateQuestionInfo(TTavObj* question);
    void UpdateSelectionInfo();
    std::string UsageRtf() const;
    void UpdateFilterCaption();
    void StoreRecord(TTavObj* entry);
    TTavExam* Exam() const;

    TTavObj* FAfter = nullptr;
    TTavObj* FLastAdded = nullptr;
    TTavObjs FAdded;
    TExamSelection FCurrent;
    TExamSelection FInitial;
    TExamSelection FFilter;
    TTavFile* FCatalog = nullptr;
    bool FIsExam = false;
    bool FFilling = false;
    std::map<TTavObj*, TTavObj*> FUsed;
    std::vector<int> FCatalogNumbers;

    QComboBox* FCatalogsCombo;
    QPushButton* FCatalogButton;
    QCheckBox* FNoRestrictions;
    QPushButton* FFilterButton;
    QPushButton* FAddButton;
    QPushButton* FEditTextButton;
    QPushButton* FLevelButtons[3];
    QSplitter* FSplitter;
    TNodeView* FSelector;
    QStackedWidget* FPanels;
    QWidget* FEditorPanel;
    QWidget* FTemplatePanel;
    QLabel* FInformer;
    TTextEditorFrame* FText;
    TRtfLabel* FUsageLabel;
    TRtfLabel* FQuestionInfo;
    TRtfLabel* FSelectionInfo;
    QLabel* FDomainInfo[16];
    TConstraintControls* FConstraints;
};

// Opens the dialog on one entry; true after OK.
bool EditExamSelection(TTavObj* entry);
// Opens the dialog for a new entry of the exam or template (after `after`,
// else at the end); asks for a catalog first when the collection has none.
// The new entry (the last one added) or none.
TTavObj* AddNewExamSelection(TTavObj* node, TTavObj* after);
