#include "shell/Commands.h"

#include "support/Errors.h"
#include "support/Messages.h"

#include <QAction>
#include <QApplication>

#include <string_view>

QString ApplicationTitle()
{
    return QStringLiteral("Quorvat 4.0");
}

void ReportException(const std::exception& error)
{
    if (dynamic_cast<const EAbort*>(&error))
        return;
    if (dynamic_cast<const ETavError*>(&error)) {
        ShowErrorText(error.what());
        return;
    }
    std::string text;
    if (dynamic_cast<const EAssertionFailed*>(&error))
        text = "%0:s hat ein Problem festgestellt und kann die aktuelle Aktion nicht beenden. "
               "Die Meldung lautet:\r\n\r\n%1:s\r\n\r\nSie sollten Ihre offenen Dokumente "
               "speichern, %0:s beenden und neu starten.";
    else
        text = "%0:s hat ein Problem festgestellt und kann die aktuelle Aktion nicht beenden. "
               "Die Meldung lautet:\r\n\r\n%1:s\r\n\r\nNormalerweise können Sie ganz einfach "
               "weiterarbeiten. Alternativ können Sie Ihre offenen Dokumente speichern, %0:s "
               "beenden und neu starten.";
    // "%0:s" is the program's title and "%1:s" the error's message; both are
    // put in as they stand.
    const std::string_view placeholders[] = {"%0:s", "%1:s"};
    const std::string values[] = {ApplicationTitle().toStdString(), error.what()};
    std::string message;
    for (size_t i = 0; i < text.size();) {
        size_t index = 0;
        while (index < 2 && text.compare(i, placeholders[index].size(), placeholders[index]) != 0)
            ++index;
        if (index < 2) {
            message += values[index];
            i += placeholders[index].size();
        } else {
            message += text[i++];
        }
    }
    ShowErrorText(message);
}

void ReportCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        try {
            ReportException(e);
        } catch (...) {
        }
    } catch (...) {
        try {
            ReportException(std::runtime_error("Unbekannte Ausnahme"));
        } catch (...) {
        }
    }
}

bool RunCommand(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

QString StripShortcut(const QString& caption)
{
    QString text = caption;
    text.remove(QLatin1Char('&'));
    while (text.size() > 1 && (text.back() == QLatin1Char('.') || text.back().unicode() < 33))
        text.chop(1);
    return text;
}

QString EscapeAmpersands(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('&'), QLatin1String("&&"));
    return result;
}

void EnableAction(QAction* action, bool enabled, bool visible, const QString& caption)
{
    action->setEnabled(enabled);
    action->setVisible(visible);
    if (caption.isNull())
        return;
    if (action->statusTip() == StripShortcut(action->text()))
        action->setStatusTip(StripShortcut(caption));
    action->setText(caption);
}
