/*
 * Builds a plain-text copy of a message box and puts it on the clipboard on the copy shortcut.
 * keyPressEvent catches the shortcut. CopyText collects the window title, the message and the
 * button captions in on-screen order. MessageCopyText then lays them out between dash lines.
 */
#include "shell/MessageDlgForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <algorithm>

QString MessageCopyText(const QString& caption, const QString& message,
                        const QStringList& buttonCaptions)
{
    const QString line = QString(40, QLatin1Char('-')) + QStringLiteral("\r\n");
    QStringList buttons;
    // text is a copy of each caption, so removing the mnemonic ampersands leaves the buttons' own
    // captions untouched.
    for (QString text : buttonCaptions)
        buttons << QLatin1Char('[') + text.remove(QLatin1Char('&')) + QLatin1Char(']');
    QString text = message;
    // Turning "\r\n" into "\n" first keeps existing pairs from becoming "\r\r\n" in the second
    // step, so every break ends up as exactly "\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return line + caption + QStringLiteral("\r\n") + line + text + QStringLiteral("\r\n") + line +
           buttons.join(QStringLiteral("  ")) + QStringLiteral("\r\n") + line;
}

QString TMessageDlgForm::CopyText() const
{
    // The buttons in the order they stand.
    QList<QAbstractButton*> list = buttons();
    // Sorting by x gives the left-to-right order the user sees; stable_sort keeps the list order
    // of buttons at the same x.
    std::stable_sort(list.begin(), list.end(), [](QAbstractButton* a, QAbstractButton* b) {
        return a->geometry().x() < b->geometry().x();
    });
    QStringList captions;
    for (const QAbstractButton* button : list)
        captions << button->text();
    return MessageCopyText(windowTitle(), text(), captions);
}

void TMessageDlgForm::keyPressEvent(QKeyEvent* event)
{
    // QKeySequence::Copy matches the platform's copy shortcut; returning here keeps
    // QMessageBox::keyPressEvent from also handling the key.
    if (event == QKeySequence::Copy) {
        QApplication::clipboard()->setText(CopyText());
        QApplication::beep();
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}
