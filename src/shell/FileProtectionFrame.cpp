/*
 * Shows a file's password protection for three levels, Lesen, Bearbeiten and Schutz ändern. Each
 * level has a padlock picture and buttons to enter and delete a password. The passwords live in
 * FProtection, whose Node is set through SetNode; LoadPasswords and StorePasswords move them
 * between FProtection and that node. Every change calls UpdateDisplay, which redraws the pictures
 * and sets which buttons are enabled. ProtectionPicture draws the padlock for a level's state.
 */
#include "shell/FileProtectionFrame.h"

#include "shell/ChangePasswordDialog.h"
#include "shell/Commands.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

QPixmap ProtectionPicture(int state, qreal dpr)
{
    // A padlock, 21 x 26: closed (locked), shackle open (unlocked), or open
    // with an arrow up (a lower level's password opens it).
    QPixmap pixmap(qRound(21 * dpr), qRound(26 * dpr));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The pixmap is dpr times the logical size and the painter is scaled by dpr, so all
    // coordinates stay in the 21 x 26 grid; with dpr 2 the pixmap is 42 x 52 pixels.
    p.scale(dpr, dpr);
    const QColor ink(0x3a, 0x3f, 0x4a);
    bool closed = state == TFileProtection::liLocked;
    p.setPen(QPen(ink, 2.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    // An open shackle is raised by 3 and has no left leg: the path starts at the arc's left end,
    // so only the right leg reaches the body.
    qreal lift = closed ? 0.0 : 3.0;
    shackle.moveTo(5.5, closed ? 12.0 : 7.5 - lift);
    shackle.lineTo(5.5, 7.5 - lift);
    shackle.arcTo(QRectF(5.5, 2.0 - lift, 10.0, 11.0), 180, -180);
    shackle.lineTo(15.5, 12.0);
    p.drawPath(shackle);
    p.setPen(QPen(ink, 1.0));
    // One body colour for locked, one for liUp, and one for every other state.
    QColor body = closed                           ? QColor(0xd9, 0x8e, 0x1f)
                  : state == TFileProtection::liUp ? QColor(0xe8, 0xc0, 0x6a)
                                                   : QColor(0x8c, 0xb8, 0x6e);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(2.5, 11.5, 16.0, 13.0), 2.0, 2.0);
    p.setBrush(ink);
    if (state == TFileProtection::liUp) {
        QPolygonF arrow({{10.5, 13.5},
                         {14.5, 18.0},
                         {12.0, 18.0},
                         {12.0, 22.5},
                         {9.0, 22.5},
                         {9.0, 18.0},
                         {6.5, 18.0}});
        p.drawPolygon(arrow);
    } else {
        // A keyhole for every state but liUp, which draws the arrow instead.
        p.drawEllipse(QPointF(10.5, 17.0), 1.8, 1.8);
        p.drawRect(QRectF(9.9, 17.5, 1.2, 4.0));
    }
    p.end();
    // Marks the pixmap as high-resolution, so a label shows it at its logical size.
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

TFileProtectionFrame::TFileProtectionFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FileProtection"));
    // Default password prompt, parented to the top-level window; being a member, it can be
    // replaced.
    AskPassword = [this] { return AskForNewPassword(window()); };
    static const struct {
        const char* Group;
        const char* Image;
        const char* Edit;
        const char* Delete;
    } levels[3] = {
        {"Lesen", "ReadAccessImage", "EditReadPasswordButton", "DeleteReadPasswordButton"},
        {"Bearbeiten", "WriteAccessImage", "EditWritePasswordButton", "DeleteWritePasswordButton"},
        {"Schutz ändern", "AdminAccessImage", "EditAdminPasswordButton",
         "DeleteAdminPasswordButton"},
    };
    auto* column = new QVBoxLayout(this);
    for (int i = 0; i < 3; ++i) {
        auto* group = new QGroupBox(QString::fromUtf8(levels[i].Group));
        auto* row = new QHBoxLayout(group);
        FImage[i] = new QLabel;
        FImage[i]->setObjectName(QString::fromLatin1(levels[i].Image));
        FImage[i]->setFixedSize(24, 28);
        row->addWidget(FImage[i]);
        row->addStretch(1);
        FEdit[i] = new QPushButton(QStringLiteral("Kennwort eingeben..."));
        FEdit[i]->setObjectName(QString::fromLatin1(levels[i].Edit));
        FDelete[i] = new QPushButton(QStringLiteral("Kennwort löschen"));
        FDelete[i]->setObjectName(QString::fromLatin1(levels[i].Delete));
        row->addWidget(FEdit[i]);
        row->addWidget(FDelete[i]);
        column->addWidget(group);
        // Levels are 1-based: group i edits level i + 1, which both handlers capture by value.
        int level = i + 1;
        connect(FEdit[i], &QPushButton::clicked, this, [this, level] {
            RunCommand([&] {
                // With no prompt, or a result of 0, the protection stays unchanged.
                uint32_t hash = AskPassword ? AskPassword() : 0;
                if (hash != 0) {
                    FProtection.SetPassword(level, hash);
                    UpdateDisplay();
                }
            });
        });
        connect(FDelete[i], &QPushButton::clicked, this, [this, level] {
            // Deleting happens at once, outside RunCommand.
            FProtection.DeletePassword(level);
            UpdateDisplay();
        });
    }
    column->addStretch(1);
    UpdateDisplay();
}

void TFileProtectionFrame::SetNode(TTavObj* root)
{
    FProtection.Node = root;
}

void TFileProtectionFrame::LoadPasswords()
{
    FProtection.LoadPasswords();
    UpdateDisplay();
}

void TFileProtectionFrame::StorePasswords()
{
    FProtection.StorePasswords();
}

int TFileProtectionFrame::ShownImage(int level) const
{
    // The state last drawn for a level from 1 to 3, as UpdateDisplay stored it.
    return FImage[level - 1]->property("state").toInt();
}

void TFileProtectionFrame::UpdateDisplay()
{
    for (int level = 1; level <= 3; ++level) {
        int state = FProtection.LevelImage(level);
        QLabel* image = FImage[level - 1];
        // The missing property forces a drawing on the first call; after that a picture is redrawn
        // only when its state changed.
        if (!image->property("state").isValid() || image->property("state").toInt() != state) {
            image->setPixmap(ProtectionPicture(state));
            image->setProperty("state", state);
        }
        // Editing is enabled alike for all levels, while deleting is decided per level.
        FEdit[level - 1]->setEnabled(FProtection.CanEdit());
        FDelete[level - 1]->setEnabled(FProtection.CanDelete(level));
    }
}
