#pragma once
// The password query shown while a protected document opens or its access
// level is raised: "Die Datei <name> ist kennwortgeschützt."

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TQueryPasswordForm : public QDialog {
    Q_OBJECT
public:
    TQueryPasswordForm(const QString& fileName, const QString& cancelCaption,
                       QWidget* parent = nullptr);
    QString Password() const;
    QLineEdit* PasswordEdit() const { return FEdit; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

private:
    QLabel* FLockImage;
    QLineEdit* FEdit;
    QPushButton* FOk;
    QPushButton* FCancel;
};
