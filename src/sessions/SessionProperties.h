#pragma once
// The setup of a learning session: the properties dialog ("Eigenschaften
// der Lernsitzung", for a new session "Neue Lernsitzung") with the catalog
// and its area/topic selection, the grading system with a preview of the
// rating buttons, the participants and the protection; and the two-tree
// dialog "Aufgabenauswahl für die Lernsitzung" that edits the selection.
// The rules (loading, storing, when results are lost) are the store's.

#include "catalog/PropertyDialogs.h"
#include "shell/ITavEditor.h"
#include "store/SessionSetup.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class TFileProtectionFrame;

// Shows the properties dialog of the session; true after OK.
bool EditSessionProperties(TTavFile& session, bool newSession);

// The small modal text input; true after OK.
bool InputQuery(const QString& caption, const QString& prompt, QString& text);
// Called with each input dialog before it runs (tests answer through it).
void SetInputQueryHook(std::function<void(QDialog&, class QLineEdit&)> hook);

class TSessionSelectionDialog : public QDialog {
    Q_OBJECT
public:
    TSessionSelectionDialog(TTavObj* catalogRoot, const TSessionSelection& record,
                            QWidget* parent = nullptr);
    const TSessionSelection& Record() const { return FRecord; }

    QTreeWidget* NotSelectedTreeView() const { return FTrees[0]; }
    QTreeWidget* SelectedTreeView() const { return FTrees[1]; }
    QPushButton* MoveButton(bool right, bool all) const;
    QCheckBox* DomainCheck(int domain) const { return FDomainChecks[domain - 1]; }
    QCheckBox* TextCheck() const { return FTextCheck; }
    QCheckBox* McCheck() const { return FMcCheck; }
    QSpinBox* FromSpin() const { return FFromSpin; }
    QSpinBox* ToSpin() const { return FToSpin; }
    QString InfoText() const;

    // Moves the current item of one tree (or everything) to the other.
    void MoveItems(bool right, bool all);

private:
    void FillTrees();
    void UpdateInfo();
    void UpdateMoveButtons();
    void ReadFilterControls();

    TTavObj* FRoot;
    TSessionSelection FRecord;
    QTreeWidget* FTrees[2];
    QPushButton* FMoveButtons[4];
    QLabel* FInfo[2];
    QCheckBox* FTextCheck;
    QCheckBox* FMcCheck;
    QSpinBox* FFromSpin;
    QSpinBox* FToSpin;
    QCheckBox* FDomainChecks[16];
    bool FLoading = false;
};

// Called with each selection dialog before it runs (tests answer through it).
void SetSessionSelectionHook(std::function<void(TSessionSelectionDialog&)> hook);

class TSessionPropertiesDialog : public TPropertiesBaseDialog {
    Q_OBJECT
public:
    explicit TSessionPropertiesDialog(QWidget* parent = nullptr);
    void SetNewSession(bool flag) { FNewSession = flag; }

    QLineEdit* CatalogEdit() const { return FCatalogEdit; }
    QPushButton* CatalogButton() const { return FCatalogButton; }
    QPushButton* SelectionButton() const { return FSelectionButton; }
    QTreeWidget* SelectionTreeView() const { return FSelectionTree; }
    QString SelectionInfo() const;
    QRadioButton* SmallestBestRadio() const { return FSmallestBestRadio; }
    QRadioButton* LargestBestRadio() const { return FLargestBestRadio; }
    QSpinBox* MaxPointsSpin() const { return FMaxPointsSpin; }
    QCheckBox* TextOnButtonsCheck() const { return FTextOnButtonsCheck; }
    QCheckBox* BestOnLeftSideCheck() const { return FBestOnLeftSideCheck; }
    QCheckBox* DirectKeyCheck() const { return FDirectKeyCheck; }
    QWidget* PreviewPanel() const { return FPreviewPanel; }
    const std::vector<QPushButton*>& PreviewButtons() const { return FPreviewButtons; }
    QListWidget* UserList() const { return FUserList; }
    QPushButton* NewUserButton() const { return FNewUserButton; }
    QPushButton* ChangeUserButton() const { return FChangeUserButton; }
    QPushButton* DeleteUserButton() const { return FDeleteUserButton; }
    QPushButton* MoveUserUpButton() const { return FMoveUserUpButton; }
    QPushButton* MoveUserDownButton() const { return FMoveUserDownButton; }
    TFileProtectionFrame* FileProtection() const { return FProtection; }
    QWidget* RatingSheet() const { return FRatingSheet; }
    QWidget* UsersSheet() const { return FUsersSheet; }

    // The grading system the controls show.
    TSessionRating RatingFromControls() const;
    // Makes the catalog current (another document than the current one
    // resets the filter and opens the selection dialog).
    void ChooseCatalog(const QString& fileName);
    void EditSelection();
    void NewUser();
    void ChangeUser();
    void DeleteUser();
    void MoveUser(int delta);

protected:
    QString CaptionForms() const override;
    int CaptionCount() const override { return FNewSession ? 0 : 1; }
    std::string UndoName() const override;
    void LoadValues() override;
    void Validate() override;
    void StoreValues() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateSelectionSheet();
    void CreateRatingSheet();
    void CreateUsersSheet();
    void RefreshSelection();
    void RefreshPreview();
    void UpdateUserButtons();
    void AskCatalogFile();
    QListWidgetItem* AddUserItem(const TParticipantEdit& row);

    bool FNewSession = false;
    TTavFileRef FInitialCatalog;
    TTavFileRef FCatalog;
    TSessionSelection FSelection;
    TSessionRating FInitialRating;

    QLineEdit* FCatalogEdit;
    QPushButton* FCatalogButton;
    QPushButton* FSelectionButton;
    QTreeWidget* FSelectionTree;
    QLabel* FSelectionInfo;
    QWidget* FRatingSheet;
    QRadioButton* FSmallestBestRadio;
    QRadioButton* FLargestBestRadio;
    QLabel* FMaxPointsLabel;
    QSpinBox* FMaxPointsSpin;
    QCheckBox* FTextOnButtonsCheck;
    QCheckBox* FBestOnLeftSideCheck;
    QCheckBox* FDirectKeyCheck;
    QGroupBox* FPreviewGroup;
    QWidget* FPreviewPanel;
    std::vector<QPushButton*> FPreviewButtons;
    QWidget* FUsersSheet;
    QListWidget* FUserList;
    QPushButton* FNewUserButton;
    QPushButton* FChangeUserButton;
    QPushButton* FDeleteUserButton;
    QPushButton* FMoveUserUpButton;
    QPushButton* FMoveUserDownButton;
    QWidget* FProtectionSheet;
    TFileProtectionFrame* FProtection;
};
