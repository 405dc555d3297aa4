#pragma once
// The problem window of an unexpected error: the message beside an icon,
// "OK", and "&Details >>" that shows the full report; "&Senden" only when a
// report address is set.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TExceptionForm : public QDialog {
    Q_OBJECT
public:
    // `sendAddress` empty hides the send button.
    TExceptionForm(const QString& text, const QString& details, const QString& sendAddress = {},
                   QWidget* parent = nullptr);

    QPushButton* OkButton;
    QPushButton* DetailsButton;
    QPushButton* SendButton;
    QPlainTextEdit* DetailsMemo;
    QLabel* MessageLabel;

    // Fills the memo with the report once and grows the window to show it.
    void ShowDetails();
    // The whole report to the clipboard.
    void CopyDetails();
    QString Details() const { return FDetails; }

private:
    QString FDetails;
    QString FSendAddress;
};

// The text the send button appends to the window's message.
QString SendHintText();
