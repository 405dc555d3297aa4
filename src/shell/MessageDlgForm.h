#pragma once
// The program's message box: Ctrl+C copies caption, message and buttons as
// plain text to the clipboard.

#include <QMessageBox>
#include <QString>
#include <QStringList>

class TMessageDlgForm : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    // The text Ctrl+C copies.
    QString CopyText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Lines of 40 dashes around the caption, the message and the button captions
// ("[OK]  [Abbrechen]", without "&"); every line ends with "\r\n".
QString MessageCopyText(const QString& caption, const QString& message,
                        const QStringList& buttonCaptions);
