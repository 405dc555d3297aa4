/*
 * Asks twice for a new password and yields its hash. The OK button is enabled only while both line
 * edits hold the same non-empty text, and accepting stores PasswordHash of the first entry before
 * the dialog closes. AskForNewPassword shows the dialog modally from the heap, first lets a hook
 * installed by SetChangePasswordHook act on it, and returns the stored hash or 0.
 */
#include "shell/ChangePasswordDialog.h"

#include "store/FileProtection.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

std::function<void(TChangePasswordDialog&)>& Hook()
{
    // The function-local static starts out empty, so AskForNewPassword calls no hook until one is
    // set.
    static std::function<void(TChangePasswordDialog&)> hook;
    return hook;
}

} // namespace

TChangePasswordDialog::TChangePasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChangePasswordDialog"));
    setWindowTitle(QStringLiteral("Kennwort setzen"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Kennwort ändern"));
    outer->addWidget(group);
    auto* column = new QVBoxLayout(group);
    auto* prompt = new QLabel(QStringLiteral("Bitte geben Sie zweimal das neue &Kennwort ein:"));
    column->addWidget(prompt);
    FEdit1 = new QLineEdit;
    FEdit1->setObjectName(QStringLiteral("PasswordEdit1"));
    FEdit2 = new QLineEdit;
    FEdit2->setObjectName(QStringLiteral("PasswordEdit2"));
    for (QLineEdit* edit : {FEdit1, FEdit2}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(32767);
        column->addWidget(edit);
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    }
    prompt->setBuddy(FEdit1);
    auto* buttons = new QDialogButtonBox;
    FOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    FOk->setObjectName(QStringLiteral("OkButton"));
    FOk->setDefault(true);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Acceptance while OK is disabled stores nothing and leaves the dialog open.
        if (!FOk->isEnabled())
            return;
        // toStdString passes the text to PasswordHash as UTF-8.
        FHash = PasswordHash(FEdit1->text().toStdString());
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    UpdateOk();
    FEdit1->setFocus();
}

void TChangePasswordDialog::UpdateOk()
{
    FOk->setEnabled(!FEdit1->text().isEmpty() && FEdit1->text() == FEdit2->text());
}

uint32_t AskForNewPassword(QWidget* parent)
{
    // On the heap: a parent that goes while the dialog shows takes it along.
    QPointer<TChangePasswordDialog> dialog =
        new TChangePasswordDialog(parent ? parent : QApplication::activeWindow());
    if (auto hook = Hook())
        hook(*dialog);
    bool accepted = dialog->exec() == QDialog::Accepted;
    // The QPointer is null when the parent was destroyed during exec and took the dialog with it;
    // then there is nothing left to read or delete.
    if (!dialog)
        return 0;
    uint32_t hash = accepted ? dialog->Hash() : 0;
    delete dialog;
    return hash;
}

void SetChangePasswordHook(std::function<void(TChangePasswordDialog&)> hook)
{
    Hook() = std::move(hook);
}
