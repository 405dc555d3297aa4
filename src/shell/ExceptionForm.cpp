/*
 * Shows an unexpected error as a dialog and can send its report. The constructor lays out the
 * message, the buttons and a hidden fixed-pitch memo. ShowDetails fills that memo from FDetails
 * once and grows the window, and the window's Copy shortcut puts FDetails on the clipboard.
 * SendReport gets a comment through AskComment, which defaults to AskReportComment but can be
 * replaced. It then posts the comment and the report as form data to the report address and waits
 * for the reply in a local event loop; success closes the window and a failure is reported.
 */
#include "shell/ExceptionForm.h"

#include "shell/Commands.h"

#include "shell/ErrorReport.h"
#include "support/UserInteraction.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

// Starts with two line breaks so the hint stands as its own paragraph below the message it is
// appended to.
QString SendHintText()
{
    return QStringLiteral(
        "\n\nSofern Sie der Meinung sind, dass es sich hierbei um einen Programmfehler handelt, "
        "können Sie unserer Qualitätssicherung helfen, indem Sie uns detaillierte "
        "Fehlerinformationen zur Verfügung stellen. Klicken Sie dazu auf den Button \"Senden\".");
}

TExceptionForm::TExceptionForm(const QString& text, const QString& details,
                               const QString& sendAddress, QWidget* parent)
    : QDialog(parent), FDetails(details), FSendAddress(sendAddress)
{
    setWindowTitle(ApplicationTitle());
    auto* icon = new QLabel(this);
    int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    QString message = text;
    // CRLF pairs become plain line breaks before the hint is added, so the label shows no carriage
    // returns and uses one kind of break throughout.
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The hint is added only when sending is possible, matching the send button's visibility set
    // below.
    if (!sendAddress.isEmpty())
        message += SendHintText();
    MessageLabel = new QLabel(message, this);
    MessageLabel->setWordWrap(true);
    MessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MessageLabel->setMinimumWidth(360);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    DetailsButton = new QPushButton(QStringLiteral("&Details >>"), this);
    DetailsButton->setObjectName(QStringLiteral("DetailsButton"));
    SendButton = new QPushButton(QStringLiteral("&Senden"), this);
    SendButton->setObjectName(QStringLiteral("SendButton"));
    SendButton->setToolTip(QStringLiteral("Fehlerbericht über das Internet senden"));
    SendButton->setVisible(!sendAddress.isEmpty());

    DetailsMemo = new QPlainTextEdit(this);
    DetailsMemo->setObjectName(QStringLiteral("DetailsMemo"));
    DetailsMemo->setReadOnly(true);
    // No wrapping and a fixed-pitch font keep the report's padded label columns aligned; long
    // lines scroll sideways instead.
    DetailsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    DetailsMemo->setFont(font);
    DetailsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DetailsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Stays hidden and empty until ShowDetails, so the dialog first opens at the size of the
    // message alone.
    DetailsMemo->hide();

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(OkButton);
    buttons->addWidget(DetailsButton);
    buttons->addWidget(SendButton);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(MessageLabel, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // Stretch factor 1 gives the memo all extra height once it is shown.
    layout->addWidget(DetailsMemo, 1);
    layout->setSizeConstraint(QLayout::SetDefaultConstraint);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(DetailsButton, &QPushButton::clicked, this, &TExceptionForm::ShowDetails);
    connect(SendButton, &QPushButton::clicked, this, &TExceptionForm::SendReport);
    // Default comment prompt, parented to this window; being a member, it can be swapped before
    // SendReport runs.
    AskComment = [this](const QString& text) { return AskReportComment(text, this); };
    // The memo copies its selection itself; elsewhere Ctrl+C takes the
    // whole report.
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, &TExceptionForm::CopyDetails);
}

void TExceptionForm::ShowDetails()
{
    // The disabled button marks that the details were already shown, so the window grows only once
    // and a second call does nothing.
    if (!DetailsButton->isEnabled())
        return;
    DetailsMemo->setPlainText(FDetails);
    // Room for 16 text lines: with a line spacing of 15 pixels the memo is at least 240 pixels
    // high, and the window grows by the same amount.
    const int grow = 16 * QFontMetrics(DetailsMemo->font()).lineSpacing();
    DetailsMemo->setMinimumHeight(grow);
    DetailsMemo->show();
    // The geometry from before the resize keeps the window centred horizontally and spreads the
    // growth above and below.
    QRect frame = geometry();
    resize(std::max(width(), 640), height() + grow);
    // Example: a frame at x 300 and 400 wide, widened to 640, moves to x 180; the top rises by
    // half the growth but never above 0.
    move(frame.x() + (frame.width() - width()) / 2, std::max(0, frame.y() - grow / 2));
    DetailsMemo->setFocus();
    DetailsButton->setEnabled(false);
}

void TExceptionForm::CopyDetails()
{
    // Copies FDetails whether or not the memo has been shown.
    QApplication::clipboard()->setText(FDetails);
}

std::optional<QString> AskReportComment(const QString& text, QWidget* parent)
{
    // Lives on the stack; the page, label, memo and buttons are its children and go with it when
    // the function returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Fehlerbericht senden"));
    auto* page = new QGroupBox(QStringLiteral("Fehlerbericht"), &dialog);
    auto* label = new QLabel(
        QStringLiteral("Bitte beschreiben Sie kurz, welche Aktion zu dem Fehler führte:"), page);
    auto* memo = new QPlainTextEdit(page);
    memo->setPlainText(text);
    // The cursor goes to the end so the user writes after the prefilled text.
    memo->moveCursor(QTextCursor::End);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(label);
    pageLayout->addWidget(memo);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Senden"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(page);
    layout->addWidget(buttons);
    memo->setFocus();
    // Anything but Accepted, including closing the window, counts as cancel.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Read after exec has returned but while the dialog still exists.
    return memo->toPlainText();
}

void TExceptionForm::SendReport()
{
    std::optional<QString> comment =
        AskComment(QStringLiteral("Absender:\n\nFehlerbeschreibung:\n"));
    // A cancelled prompt sends nothing and leaves the window as it is.
    if (!comment)
        return;
    // The posted message is the trimmed comment, a blank line, then the full report.
    const QString message = comment->trimmed() + QStringLiteral("\n\n") + FDetails;
    const QString title = ApplicationTitle().trimmed();
    QUrl url(FSendAddress);
    // An address without a scheme, such as a bare host name, is taken as http.
    if (url.scheme().isEmpty())
        url = QUrl(QStringLiteral("http://") + FSendAddress);
    // Replaces any path the address had with the fixed script path.
    url.setPath(QStringLiteral("/cgi-local/bugreport.php"));
    // The title goes through URLEncode first, so the query holds only letters, digits, a few marks
    // and %xx escapes.
    url.setQuery(QStringLiteral("app=") + QString::fromLatin1(URLEncode(title.toUtf8())),
                 QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, title);
    // A local manager: the reply is read and deleted below, before the manager goes out of scope.
    QNetworkAccessManager network;
    QNetworkReply* reply = network.post(request, "msg=" + URLEncode(message.toUtf8()));
    QEventLoop wait;
    // The reply may already be finished, hence the check before waiting. The loop skips user
    // input, so the windows cannot be used meanwhile, while other events still run.
    connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    if (!reply->isFinished())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    // Body, status and error are all read before the reply is deleted.
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString error =
        reply->error() == QNetworkReply::NoError ? QString() : reply->errorString();
    delete reply;
    // Success needs both HTTP status 200 and a body beginning with OK; any other answer is a
    // failure.
    if (status == 200 && body.startsWith("OK")) {
        UserInteraction().Message(TMsgKind::Info, "Der Bericht wurde erfolgreich versendet!",
                                  TMsgButtons::Ok);
        accept();
        return;
    }
    std::string text = "Die Daten konnten nicht gesendet werden!";
    // The server's answer is preferred as the reason, and the network error text is used only when
    // the body is empty; with neither, the message has no reason line.
    QString reason = !body.isEmpty() ? QString::fromUtf8(body) : error;
    if (!reason.isEmpty())
        text += "\r\nGrund: " + reason.toStdString();
    // On failure the window stays open, so the user can try again.
    UserInteraction().Message(TMsgKind::Error, text, TMsgButtons::Ok);
}
