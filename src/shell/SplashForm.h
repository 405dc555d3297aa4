#pragma once
// The window shown while the program starts: borderless, on top, centred,
// with the product's name and version. It fades in, and after the main
// windows exist it fades out and closes itself.

#include <QWidget>

class QTimer;

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    TSplashForm();

    // Shows the window: fades in over 500 ms where the platform can, else
    // shows it and keeps the program responsive for 500 ms.
    void ShowSplash();
    // Starts the close timer (750 ms, then a 250 ms fade-out); the window
    // then hands the focus to the active window and deletes itself.
    void StartCloseTimer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FinishClose();

    QPixmap FPicture;
    QTimer* FFirst;
    QTimer* FSecond;
};
