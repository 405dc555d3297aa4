/*
 * Implements the user-interaction interface with Qt dialogs, parented to an open modal widget or
 * else the active window. Message maps a kind and a button set onto a message box and maps the
 * answer back to an id. SetBusy counts nested wait-cursor requests in FBusy. Message uses that
 * count to lift exactly that many overrides while its box is up, then restore them.
 */
#include "shell/QtUserInteraction.h"

#include "shell/Commands.h"
#include "shell/CommonData.h"
#include "shell/ExceptionForm.h"
#include "shell/MessageDlgForm.h"
#include "shell/PasswordDialog.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget* DialogParent()
{
    // An open modal dialog comes first, so a message raised from it appears above it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QMessageBox::Icon IconOf(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::Info:
        return QMessageBox::Information;
    case TMsgKind::Warning:
        return QMessageBox::Warning;
    case TMsgKind::Error:
        return QMessageBox::Critical;
    case TMsgKind::Confirmation:
        return QMessageBox::Question;
    }
    // Any kind not listed gets no icon.
    return QMessageBox::NoIcon;
}

} // namespace

QString MessageText(const std::string& text)
{
    QString result = QString::fromStdString(text);
    // Only "\r\n" pairs are folded; a lone "\n" already suits Qt and stays.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

int TQtUserInteraction::Message(TMsgKind kind, const std::string& text, TMsgButtons buttons)
{
    // A message must not appear under the wait cursor.
    int busy = FBusy;
    // Qt keeps override cursors on a stack, so each SetBusy level is popped here and pushed back
    // after exec.
    for (int i = 0; i < busy; ++i)
        QApplication::restoreOverrideCursor();
    TMessageDlgForm box(IconOf(kind), ApplicationTitle(), MessageText(text), QMessageBox::NoButton,
                        DialogParent());
    struct TChoice {
        QMessageBox::StandardButton Button;
        int Answer;
    };
    std::vector<TChoice> choices;
    switch (buttons) {
    case TMsgButtons::Ok:
        choices = {{QMessageBox::Ok, idOk}};
        break;
    case TMsgButtons::OkCancel:
        choices = {{QMessageBox::Ok, idOk}, {QMessageBox::Cancel, idCancel}};
        break;
    case TMsgButtons::YesNo:
        choices = {{QMessageBox::Yes, idYes}, {QMessageBox::No, idNo}};
        break;
    case TMsgButtons::YesNoCancel:
        choices = {
            {QMessageBox::Yes, idYes}, {QMessageBox::No, idNo}, {QMessageBox::Cancel, idCancel}};
        break;
    case TMsgButtons::AbortRetry:
        choices = {{QMessageBox::Abort, idAbort}, {QMessageBox::Retry, idRetry}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const auto& c : choices)
        set |= c.Button;
    box.setStandardButtons(set);
    // The first button of each set (OK, Yes or Abort) is the default for Return.
    box.setDefaultButton(choices.front().Button);
    // Escape (or closing the box) gives the careful choice: the last one,
    // except that an abort-or-retry question gives up instead of retrying.
    const TChoice& careful = buttons == TMsgButtons::AbortRetry ? choices.front() : choices.back();
    box.setEscapeButton(box.button(careful.Button));
    box.exec();
    // The answer starts as the careful one and keeps it when clickedButton matches no choice;
    // otherwise the id of the clicked button wins.
    int answer = careful.Answer;
    for (const auto& c : choices)
        if (box.clickedButton() == box.button(c.Button))
            answer = c.Answer;
    for (int i = 0; i < busy; ++i)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    return answer;
}

std::optional<std::string> TQtUserInteraction::AskPassword(const std::string& fileName,
                                                           const std::string& cancelCaption)
{
    TQueryPasswordForm form(QString::fromStdString(fileName), QString::fromStdString(cancelCaption),
                            DialogParent());
    // A cancelled query gives no value, which differs from an empty password; OK cannot be used
    // while the edit is empty.
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.Password().toStdString();
}

std::string TQtUserInteraction::AskOpenFileName(const std::string& title, const std::string& filter,
                                                const std::string& proposed)
{
    return CommonData()
        .ExecuteOpenDialog(QString::fromStdString(filter), true, QString::fromStdString(proposed),
                           QString::fromStdString(title))
        .toStdString();
}

std::string TQtUserInteraction::AskSaveFileName(const std::string& title, const std::string& filter,
                                                const std::string& defaultExtension,
                                                const std::string& proposed)
{
    QString name = QString::fromStdString(proposed);
    // A cancelled save dialog gives an empty string; otherwise the result is the name the dialog
    // wrote back into name.
    if (!CommonData().ExecuteSaveDialog(name, QString::fromStdString(filter),
                                        QString::fromStdString(title)))
        return {};
    return name.toStdString();
}

void TQtUserInteraction::SetBusy(bool busy)
{
    if (busy) {
        ++FBusy;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (FBusy > 0) {
        --FBusy;
        QApplication::restoreOverrideCursor();
    }
}

void TQtUserInteraction::ShowProblem(const std::string& text, const std::string& details)
{
    // Reports leave the machine only from the send button, and only when an
    // address has been set.
    QString address =
        AppSettings().ReadString(QStringLiteral("Errors"), QStringLiteral("ReportAddress"));
    // The form is parented to the active window, not to a modal widget as DialogParent would
    // choose.
    TExceptionForm form(QString::fromStdString(text), QString::fromStdString(details), address,
                        QApplication::activeWindow());
    QApplication::beep();
    form.exec();
}
