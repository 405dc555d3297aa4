#pragma once
// The page "Schutz" of the property dialogs of catalogs, exam collections
// and learning sessions: per access level (reading, editing, changing the
// protection) a picture of its state and the buttons to enter and delete
// its password. Changes stay in the frame until StorePasswords, which the
// dialog calls inside its undo step.

#include "store/FileProtection.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The pictures of a level: 0 unlocked, 1 locked, 3 opened by a lower level's password.
QPixmap ProtectionPicture(int state, qreal devicePixelRatio = 2.0);

class TFileProtectionFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFileProtectionFrame(QWidget* parent = nullptr);

    void SetNode(TTavObj* root);
    void LoadPasswords();
    void StorePasswords();
    void UpdateDisplay();

    const TFileProtection& Protection() const { return FProtection; }
    // The buttons of level 1..3.
    QPushButton* EditButton(int level) const { return FEdit[level - 1]; }
    QPushButton* DeleteButton(int level) const { return FDelete[level - 1]; }
    QLabel* Image(int level) const { return FImage[level - 1]; }
    // The state shown for level 1..3 (TFileProtection::TLevelImage).
    int ShownImage(int level) const;

    // Asks for a new password (hash, 0 when cancelled); AskForNewPassword by default.
    std::function<uint32_t()> AskPassword;

private:
    TFileProtection FProtection{nullptr};
    QLabel* FImage[3];
    QPushButton* FEdit[3];
    QPushButton* FDelete[3];
};
