#pragma once
// The property dialogs of catalog nodes. A dialog receives the nodes of one
// kind (or the parent of a new node), shows their common values, marks the
// values that differ, and on OK writes back only what the user changed, in
// one undo step. Adding a subject area or topic opens the dialog empty and
// creates the node on OK.

#include "store/TavFile.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TFileProtectionFrame;

class TPropertiesBaseDialog : public QDialog {
    Q_OBJECT
public:
    enum TMode { pmAdd = 0, pmEdit = 1, pmEditMany = 2 };

    explicit TPropertiesBaseDialog(QWidget* parent = nullptr);

    // Takes the nodes (cleaned: unique, one document, document order) or,
    // without nodes, the parent of a new node. An empty selection to edit,
    // or adding without parent, aborts silently.
    void Init(TTavObjs nodes, TTavObj* parent, int startPage, TTavObj* insertAfter);
    // Caption, values, page and buttons before the dialog shows; false (the
    // error shown) when the values could not be loaded.
    bool Prepare();
    // Writes the values (adding: creates the node first) in one undo step.
    void Apply();

    int Mode() const { return FMode; }
    TTavFile* Document() const { return FDocument; }
    TTavObj* ParentNode() const { return FParent; }
    const TTavObjs& Nodes() const { return FNodes; }
    bool IsReadOnly() const { return !FDocument || FDocument->IsReadOnly(); }

    QTabWidget* Tabs() const { return FTabs; }
    QWidget* GeneralSheet() const { return FGeneralSheet; }
    QPushButton* OkButton() const { return FOkButton; }
    QPushButton* CancelButton() const { return FCancelButton; }

    void accept() override;

protected:
    // "{0} bearbeiten (Eigenschaften)" or "{0} hinzufügen".
    virtual std::string UndoName() const;
    virtual char NewNodeLetter() const;
    // Makes the new node when adding (inside the undo step): the catalog's
    // next area, topic or question by default.
    virtual TTavObj* CreateNode(TTavObj* parent, TTavObj* insertAfter);
    virtual void LoadValues() {}
    virtual void StoreValues() {}
    // One node | several nodes | a new node.
    virtual QString CaptionForms() const;
    virtual void Validate() {}
    // The count that chooses the caption form (0 for a new node).
    virtual int CaptionCount() const;
    void UpdateCaption();
    // The page for a start page above 0; the general page otherwise.
    virtual QWidget* StartPageWidget(int page) const { return nullptr; }
    virtual void FocusFirst() {}

    // Edits of a text property: mixed values show empty with a hint on a
    // mixed background; only an edit that the user changed is written back.
    void StringsIntoEditField(QLineEdit* edit, TTavKey key);
    void StringsOutOfEditField(QLineEdit* edit, TTavKey key);
    void StringsIntoEditField(QPlainTextEdit* edit, TTavKey key);
    void StringsOutOfEditField(QPlainTextEdit* edit, TTavKey key);
    void NumberIntoSpinField(QSpinBox* spin, TTavKey key, int fallback);
    void NumberOutOfSpinField(QSpinBox* spin, TTavKey key, int fallback);
    // Three-state boxes of the bits of a property.
    void BitsIntoCheckBoxes(const std::vector<std::pair<QCheckBox*, int>>& boxes, TTavKey key);
    void BitsOutOfCheckBoxes(const std::vector<std::pair<QCheckBox*, int>>& boxes, TTavKey key);

    int FPhase = 0; // 0 idle, 1 loading, 2 validating, 3 storing

private:
    int FMode = pmEdit;
    TTavFile* FDocument = nullptr;
    TTavObj* FInsertAfter = nullptr;
    TTavObj* FParent = nullptr;
    TTavObjs FNodes;
    int FStartPage = 0;
    QTabWidget* FTabs;
    QWidget* FGeneralSheet;
    QPushButton* FOkButton;
    QPushButton* FCancelButton;
};

// Whether an edit shows the values of several nodes that differ.
bool ShowsMixedValues(const QWidget* edit);

class TTitleCommentPropertiesBaseDialog : public TPropertiesBaseDialog {
    Q_OBJECT
public:
    explicit TTitleCommentPropertiesBaseDialog(QWidget* parent = nullptr);
    QLineEdit* TitleEdit() const { return FTitleEdit; }
    QPlainTextEdit* CommentEdit() const { return FCommentEdit; }

protected:
    void LoadValues() override;
    void StoreValues() override;
    void FocusFirst() override;
    // The layout of the general page, for the rows of derived dialogs.
    class QFormLayout* GeneralForm() const { return FForm; }

private:
    QLineEdit* FTitleEdit;
    QPlainTextEdit* FCommentEdit;
    QFormLayout* FForm;
};

class TAreaPropertiesDialog : public TTitleCommentPropertiesBaseDialog {
    Q_OBJECT
public:
    using TTitleCommentPropertiesBaseDialog::TTitleCommentPropertiesBaseDialog;

protected:
    QString CaptionForms() const override;
};

class TSubjectPropertiesDialog : public TTitleCommentPropertiesBaseDialog {
    Q_OBJECT
public:
    using TTitleCommentPropertiesBaseDialog::TTitleCommentPropertiesBaseDialog;

protected:
    QString CaptionForms() const override;
};

class TQuestionPropertiesDialog : public TTitleCommentPropertiesBaseDialog {
    Q_OBJECT
public:
    explicit TQuestionPropertiesDialog(QWidget* parent = nullptr);
    QSpinBox* SeverityEdit() const { return FSeverityEdit; }
    QCheckBox* MarkedCheck() const { return FMarkedCheck; }
    QCheckBox* EditedCheck() const { return FEditedCheck; }
    // Domain 1..16.
    QCheckBox* DomainCheck(int domain) const { return FDomainChecks[domain - 1]; }
    QWidget* DomainsSheet() const { return FDomainsSheet; }

protected:
    QString CaptionForms() const override;
    void LoadValues() override;
    void StoreValues() override;
    QWidget* StartPageWidget(int page) const override;

private:
    std::vector<std::pair<QCheckBox*, int>> RevisionBoxes() const;
    std::vector<std::pair<QCheckBox*, int>> DomainBoxes() const;

    QSpinBox* FSeverityEdit;
    QCheckBox* FMarkedCheck;
    QCheckBox* FEditedCheck;
    QWidget* FDomainsSheet;
    QCheckBox* FDomainChecks[16];
};

class TCatalogPropertiesDialog : public TTitleCommentPropertiesBaseDialog {
    Q_OBJECT
public:
    explicit TCatalogPropertiesDialog(QWidget* parent = nullptr);
    void SetNewCatalog(bool flag) { FNewCatalog = flag; }
    QLineEdit* CopyrightEdit() const { return FCopyrightEdit; }
    QLineEdit* FontEdit() const { return FFontEdit; }
    QPushButton* FontButton() const { return FFontButton; }
    // Domain 1..16.
    QLineEdit* DomainTagEdit(int domain) const { return FTagEdits[domain - 1]; }
    QLineEdit* DomainEdit(int domain) const { return FNameEdits[domain - 1]; }
    TFileProtectionFrame* FileProtection() const { return FProtection; }
    QWidget* ProtectionSheet() const { return FProtectionSheet; }
    // The font chosen (a new choice replaces it).
    void SetChosenFont(const TLogFont& font);
    const TLogFont& ChosenFont() const { return FFont; }

protected:
    QString CaptionForms() const override;
    int CaptionCount() const override { return FNewCatalog ? 0 : 1; }
    void LoadValues() override;
    void StoreValues() override;
    QWidget* StartPageWidget(int page) const override;

private:
    void ChooseFont();

    bool FNewCatalog = false;
    QLineEdit* FCopyrightEdit;
    QLineEdit* FFontEdit;
    QPushButton* FFontButton;
    QLineEdit* FTagEdits[16];
    QLineEdit* FNameEdits[16];
    QWidget* FDomainsSheet;
    QWidget* FProtectionSheet;
    TFileProtectionFrame* FProtection;
    TLogFont FFont;
    bool FFontChanged = false;
};

// The font dialog on `font`; true (and `font` replaced) after OK.
bool ChooseLogFont(QWidget* parent, TLogFont& font);

// Called with each property dialog after its values are loaded, before it
// shows (tests answer through it).
void SetPropertiesDialogHook(std::function<void(TPropertiesBaseDialog&)> hook);

// Creates, shows and frees a dialog: on OK the last node of its nodes (the
// new node when adding), otherwise none.
TTavObj* ShowPropertiesDialog(std::unique_ptr<TPropertiesBaseDialog> dialog, TTavObjs nodes,
                              TTavObj* parent, int startPage, TTavObj* insertAfter);
bool EditAreaProperties(const TTavObjs& nodes);
bool EditSubjectProperties(const TTavObjs& nodes);
// Start page 1 is the domain page.
bool EditQuestionProperties(const TTavObjs& nodes, int startPage = 0);
TTavObj* AddNewArea(TTavObj* parent, TTavObj* insertAfter = nullptr);
TTavObj* AddNewSubject(TTavObj* parent, TTavObj* insertAfter = nullptr);
bool ShowCatalogProperties(TTavFile* document, bool newCatalog);
bool EditCatalogProperties(TTavFile* document);
// The step of a new catalog: its properties, then whether it keeps
// reference numbers. Cancelling either aborts the creation.
void NewCatalogProperties(TTavFile& document);
