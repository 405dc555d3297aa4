#pragma once
// The problem window of an unexpected error: the message beside an icon,
// "OK", and "&Details >>" that shows the full report; "&Senden" only when a
// report address is set.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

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
    // Asks for the user's comment (the window "Fehlerbericht senden"),
    // then posts comment and report to the report address; success closes
    // the window, a failure is shown and leaves it open.
    void SendReport();
    // Asks for the comment, prefilled with `text`; nothing when the user
    // cancels. Tests replace it.
    std::function<std::optional<QString>(const QString& text)> AskComment;
    QString Details() const { return FDetails; }

private:
    QString FDetails;
    QString FSendAddress;
};

// The text the send button appends to the window's message.
QString SendHintText();
// The window "Fehlerbericht senden"; nothing when cancelled.
std::optional<QString> AskReportComment(const QString& text, QWidget* parent);
