#pragma once
// "Kennwort setzen": asks twice for a new password. OK is possible only
// when the first entry is not empty and both entries are the same.

#include <QDialog>

#include <cstdint>
#include <functional>

class QLineEdit;
class QPushButton;

class TChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit TChangePasswordDialog(QWidget* parent = nullptr);
    QLineEdit* PasswordEdit1() const { return FEdit1; }
    QLineEdit* PasswordEdit2() const { return FEdit2; }
    QPushButton* OkButton() const { return FOk; }
    // The stored hash of the password entered (after OK).
    uint32_t Hash() const { return FHash; }

private:
    void UpdateOk();

    QLineEdit* FEdit1;
    QLineEdit* FEdit2;
    QPushButton* FOk;
    uint32_t FHash = 0;
};

// Runs the dialog; the hash of the new password, 0 when cancelled.
uint32_t AskForNewPassword(QWidget* parent = nullptr);
// Called with each set-password dialog before it runs (tests answer through it).
void SetChangePasswordHook(std::function<void(TChangePasswordDialog&)> hook);
