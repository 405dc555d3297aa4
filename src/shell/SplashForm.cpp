/*
 * Draws a fixed 420 by 220 picture once, at the primary screen's pixel ratio, and paints it in
 * paintEvent. Showing the window fades it in and spins the event loop for 500 ms. Closing runs two
 * chained single-shot timers: the first starts a fade-out as long as the second's interval, and
 * the second closes the window, which deletes itself on close.
 */
#include "shell/SplashForm.h"

#include "shell/Images.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace {

// Window opacity works only where a compositor draws the windows.
bool CanFade()
{
    // Only the offscreen and minimal platforms are excluded; fading is tried on every other
    // platform.
    return QGuiApplication::platformName() != QStringLiteral("offscreen") &&
           QGuiApplication::platformName() != QStringLiteral("minimal");
}

QPixmap ComposePicture(qreal dpr)
{
    const QSize size(420, 220);
    // The pixmap is allocated in device pixels and then given the ratio, so at ratio 2 it holds
    // 840 by 440 pixels while drawing uses 420 by 220 coordinates.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, size.height());
    background.setColorAt(0.0, QColor(0x2f, 0x6d, 0xb5));
    background.setColorAt(1.0, QColor(0x1c, 0x3f, 0x6e));
    p.fillRect(QRect(QPoint(0, 0), size), background);
    p.setPen(QPen(QColor(0x8d, 0xb6, 0xe3), 1));
    // The half-pixel offset puts the 1-pixel border on pixel centres, which keeps it sharp under
    // antialiasing.
    p.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));

    p.drawPixmap(QPoint(28, 52), Images::ApplicationPixmap(96, dpr));

    p.setPen(Qt::white);
    QFont title = QApplication::font();
    title.setPointSizeF(30);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(150, 50, 250, 56), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Quorvat"));
    QFont line = QApplication::font();
    line.setPointSizeF(11);
    p.setFont(line);
    p.drawText(QRect(152, 108, 250, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Version 4.0"));
    p.setPen(QColor(0xd6, 0xe4, 0xf5));
    line.setPointSizeF(9);
    p.setFont(line);
    p.drawText(QRect(152, 132, 250, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Fragenkataloge, schriftliche Arbeiten und Lernsitzungen"));
    return pixmap;
}

} // namespace

TSplashForm::TSplashForm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    QScreen* screen = QGuiApplication::primaryScreen();
    FPicture = ComposePicture(screen ? screen->devicePixelRatio() : 1.0);
    // deviceIndependentSize undoes the ratio and gives 420 by 220 on any screen; without a screen
    // the window keeps its default position.
    QSize size = FPicture.deviceIndependentSize().toSize();
    setFixedSize(size);
    if (screen)
        move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));

    FFirst = new QTimer(this);
    FFirst->setSingleShot(true);
    FFirst->setInterval(750);
    FSecond = new QTimer(this);
    FSecond->setSingleShot(true);
    FSecond->setInterval(250);
    connect(FFirst, &QTimer::timeout, this, [this] {
        if (CanFade()) {
            auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
            // Tying the fade to FSecond's interval makes the window reach zero opacity just as it
            // closes.
            fade->setDuration(FSecond->interval());
            fade->setStartValue(1.0);
            fade->setEndValue(0.0);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
        FSecond->start();
    });
    connect(FSecond, &QTimer::timeout, this, &TSplashForm::FinishClose);
}

void TSplashForm::ShowSplash()
{
    if (CanFade()) {
        // Opacity is zeroed before show, so the window never appears at full opacity first.
        setWindowOpacity(0.0);
        show();
        auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(500);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        show();
    }
    QElapsedTimer waited;
    waited.start();
    // Processing events here lets the fade and the first paint go on while the caller waits.
    while (waited.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

void TSplashForm::StartCloseTimer()
{
    FFirst->start();
}

void TSplashForm::FinishClose()
{
    // Focus goes back to another active window before closing; WA_DeleteOnClose then deletes the
    // form.
    if (QWidget* active = QApplication::activeWindow(); active && active != this)
        active->setFocus();
    close();
}

void TSplashForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, FPicture);
}
