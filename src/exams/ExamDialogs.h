#pragma once
// The property dialogs of exam collections: an exam's or template's title,
// comment and standard font; the collection's title, comment, rights
// notice, font and protection; and the list of the catalogs it refers to.

#include "catalog/PropertyDialogs.h"
#include "shell/ITavEditor.h"

#include <vector>

class QListWidget;
class TTavExam;

// Exams ('A') and templates ('S').
class TExamPropertiesDialog : public TTitleCommentPropertiesBaseDialog {
    Q_OBJECT
public:
    TExamPropertiesDialog(char letter, QWidget* parent = nullptr);
    QLineEdit* FontEdit() const { return FFontEdit; }
    QPushButton* FontButton() const { return FFontButton; }
    QPushButton* StandardButton() const { return FStandardButton; }
    void SetChosenFont(const TLogFont& font);
    const TLogFont& ChosenFont() const { return FFont; }

protected:
    QString CaptionForms() const override;
    char NewNodeLetter() const override { return FLetter; }
    TTavObj* CreateNode(TTavObj* parent, TTavObj* insertAfter) override;
    void LoadValues() override;
    void StoreValues() override;

private:
    char FLetter;
    QLineEdit* FFontEdit;
    QPushButton* FFontButton;
    QPushButton* FStandardButton;
    TLogFont FFont;
};

// The collection root.
class TExamsPropertiesDialog : public TTitleCommentPropertiesBaseDialog {
    Q_OBJECT
public:
    explicit TExamsPropertiesDialog(QWidget* parent = nullptr);
    void SetNewCollection(bool flag) { FNew = flag; }
    QLineEdit* CopyrightEdit() const { return FCopyrightEdit; }
    QLineEdit* FontEdit() const { return FFontEdit; }
    QPushButton* FontButton() const { return FFontButton; }
    TFileProtectionFrame* FileProtection() const { return FProtection; }
    void SetChosenFont(const TLogFont& font);

protected:
    QString CaptionForms() const override;
    int CaptionCount() const override { return FNew ? 0 : 1; }
    void LoadValues() override;
    void StoreValues() override;

private:
    bool FNew = false;
    QLineEdit* FCopyrightEdit;
    QLineEdit* FFontEdit;
    QPushButton* FFontButton;
    TFileProtectionFrame* FProtection;
    TLogFont FFont;
    bool FFontChanged = false;
};

// "Benutzte Fragenkataloge": a working list of the referenced catalogs;
// catalogs added here carry numbers from 1000000 on until OK.
class TExamCatalogsDialog : public TPropertiesBaseDialog {
    Q_OBJECT
public:
    explicit TExamCatalogsDialog(QWidget* parent = nullptr);
    QListWidget* CatalogList() const { return FList; }
    QPushButton* AddButton() const { return FAddButton; }
    QPushButton* RemoveButton() const { return FRemoveButton; }
    // The file dialog and the opening of the chosen catalog; false when
    // nothing was added.
    bool AddCatalog();
    bool AddCatalogFile(const QString& fileName);
    void RemoveSelected();

    struct TItem {
        QString Path;    // as the collection shows it
        int Number;      // referenced number, or 1000000 on for new ones
        TTavFileRef Ref; // the open catalog
    };
    const std::vector<TItem>& Items() const { return FItems; }

protected:
    QString CaptionForms() const override;
    int CaptionCount() const override { return 1; }
    void LoadValues() override;
    void StoreValues() override;

private:
    void FillList();
    void UpdateButtons();

    QListWidget* FList;
    QPushButton* FAddButton;
    QPushButton* FRemoveButton;
    std::vector<TItem> FItems;
    int FNextTemporary = 1000000;
};

bool EditExamProperties(TTavObj* exam);
bool EditTemplateProperties(TTavObj* examTemplate);
TTavObj* AddNewExam(TTavObj* parent, TTavObj* after = nullptr);
TTavObj* AddNewTemplate(TTavObj* parent, TTavObj* after = nullptr);
bool EditExamsProperties(TTavFile* collection);
// The step of a new collection: its properties; cancelling aborts.
void NewExamsProperties(TTavFile& collection);
bool EditExamCatalogs(TTavFile* collection);
