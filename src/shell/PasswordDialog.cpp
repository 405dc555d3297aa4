#include "shell/PasswordDialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

// A closed padlock, 21 x 26.
QPixmap LockPicture()
{
    const qreal dpr = 2.0;
    QPixmap pixmap(qRound(21 * dpr), qRound(26 * dpr));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    p.setPen(QPen(QColor(0x3a, 0x3f, 0x4a), 2.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(5.5, 12.0);
    shackle.lineTo(5.5, 7.5);
    shackle.arcTo(QRectF(5.5, 2.0, 10.0, 11.0), 180, -180);
    shackle.lineTo(15.5, 12.0);
    p.drawPath(shackle);
    p.setPen(QPen(QColor(0x3a, 0x3f, 0x4a), 1.0));
    p.setBrush(QColor(0xd9, 0x8e, 0x1f));
    p.drawRoundedRect(QRectF(2.5, 11.5, 16.0, 13.0), 2.0, 2.0);
    p.setBrush(QColor(0x3a, 0x3f, 0x4a));
    p.drawEllipse(QPointF(10.5, 17.0), 1.8, 1.8);
    p.drawRect(QRectF(9.9, 17.5, 1.2, 4.0));
    p.end();
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

TQueryPasswordForm::TQueryPasswordForm(const QString& fileName, const QString& cancelCaption,
                                       QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Kennwort"));
    auto* outer = new QHBoxLayout(this);
    FLockImage = new QLabel;
    FLockImage->setPixmap(LockPicture());
    FLockImage->setAlignment(Qt::AlignTop);
    outer->addWidget(FLockImage);
    auto* column = new QVBoxLayout;
    outer->addLayout(column, 1);
    column->addWidget(new QLabel(QStringLiteral("Die Datei")));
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
    int needed = fontMetrics().horizontalAdvance(name->text()) + 4;
    if (needed > name->sizeHint().width())
        setMinimumWidth(std::min(needed + 80, 900));
}

QString TQueryPasswordForm::Password() const
{
    return FEdit->text();
}
