/*
 * Lays out the password query: a lock picture on the left, then a column with the file name in
 * bold between two lines of text, the prompt, a masked edit and the OK and cancel buttons. OK only
 * becomes usable once something is typed. Password reads the edit's text after exec has returned.
 */
#include "shell/PasswordDialog.h"

#include "shell/FileProtectionFrame.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TQueryPasswordForm::TQueryPasswordForm(const QString& fileName, const QString& cancelCaption,
                                       QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Kennwort"));
    auto* outer = new QHBoxLayout(this);
    FLockImage = new QLabel;
    FLockImage->setPixmap(ProtectionPicture(TFileProtection::liLocked));
    FLockImage->setAlignment(Qt::AlignTop);
    outer->addWidget(FLockImage);
    auto* column = new QVBoxLayout;
    outer->addLayout(column, 1);
    column->addWidget(new QLabel(QStringLiteral("Die Datei")));
    // An empty file name shows "(kein Dateiname)", so the bold line is never blank.
    auto* name = new QLabel(fileName.isEmpty() ? QStringLiteral("(kein Dateiname)") : fileName);
    name->setObjectName(QStringLiteral("FilenameLabel"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(name);
    column->addWidget(new QLabel(QStringLiteral("ist kennwortgeschützt.")));
    auto* prompt = new QLabel(QStringLiteral("Bitte geben Sie das &Kennwort ein:"));
    column->addSpacing(6);
    column->addWidget(prompt);
    FEdit = new QLineEdit;
    FEdit->setObjectName(QStringLiteral("PasswordEdit"));
    FEdit->setEchoMode(QLineEdit::Password);
    FEdit->setMaxLength(40);
    // The buddy lets the "&K" mnemonic in the prompt move the focus to the edit.
    prompt->setBuddy(FEdit);
    column->addWidget(FEdit);
    auto* buttons = new QDialogButtonBox;
    FOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    FCancel = buttons->addButton(cancelCaption, QDialogButtonBox::RejectRole);
    FOk->setDefault(true);
    FOk->setEnabled(false);
    column->addWidget(buttons);
    connect(FEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { FOk->setEnabled(!text.isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The name is measured with the dialog's font metrics. If it is wider than the label's size
    // hint, the minimum width becomes that width plus 80, capped at 900. Example: a 600-pixel name
    // gives 604 + 80 = 684.
    int needed = fontMetrics().horizontalAdvance(name->text()) + 4;
    if (needed > name->sizeHint().width())
        setMinimumWidth(std::min(needed + 80, 900));
}

QString TQueryPasswordForm::Password() const
{
    return FEdit->text();
}
