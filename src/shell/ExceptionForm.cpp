#include "shell/ExceptionForm.h"

#include "shell/Commands.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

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
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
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
    // Sending is not built yet: the report can be copied instead.
    SendButton->setEnabled(false);

    DetailsMemo = new QPlainTextEdit(this);
    DetailsMemo->setObjectName(QStringLiteral("DetailsMemo"));
    DetailsMemo->setReadOnly(true);
    DetailsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    DetailsMemo->setFont(font);
    DetailsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DetailsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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
    layout->addWidget(DetailsMemo, 1);
    layout->setSizeConstraint(QLayout::SetDefaultConstraint);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(DetailsButton, &QPushButton::clicked, this, &TExceptionForm::ShowDetails);
    // The memo copies its selection itself; elsewhere Ctrl+C takes the
    // whole report.
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, &TExceptionForm::CopyDetails);
}

void TExceptionForm::ShowDetails()
{
    if (!DetailsButton->isEnabled())
        return;
    DetailsMemo->setPlainText(FDetails);
    const int grow = 16 * QFontMetrics(DetailsMemo->font()).lineSpacing();
    DetailsMemo->setMinimumHeight(grow);
    DetailsMemo->show();
    QRect frame = geometry();
    resize(std::max(width(), 640), height() + grow);
    move(frame.x() + (frame.width() - width()) / 2, std::max(0, frame.y() - grow / 2));
    DetailsMemo->setFocus();
    DetailsButton->setEnabled(false);
}

void TExceptionForm::CopyDetails()
{
    QApplication::clipboard()->setText(FDetails);
}
