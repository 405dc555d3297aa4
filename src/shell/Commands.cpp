#include "shell/Commands.h"

#include "shell/ErrorReport.h"
#include "shell/ExceptionLogger.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/UserInteraction.h"

#include <QAction>
#include <QApplication>

#include <string_view>

QString ApplicationTitle()
{
    return QStringLiteral("Quorvat 4.0");
}

namespace {

// True while a report is being handled; an error raised meanwhile (in the
// problem window, say) is logged and shown as a plain message.
bool GReporting = false;

std::string ProblemText(const std::exception& error)
{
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
    return message;
}

void ReportUnexpected(const std::exception& error, const QStringList& callStack)
{
    const std::string message = ProblemText(error);
    TExceptionLogger* logger = ExceptionLogger();
    if (GReporting) {
        if (logger) {
            try {
                TErrorReport report = BuildErrorReport(ExceptionClassName(error),
                                                       QString::fromUtf8(error.what()), callStack);
                logger->Append(report.Text(rsLogSections), report.Time);
            } catch (...) {
            }
        }
        ShowErrorText(message);
        return;
    }
    GReporting = true;
    struct TReset {
        ~TReset() { GReporting = false; }
    } reset;
    TErrorReport report =
        BuildErrorReport(ExceptionClassName(error), QString::fromUtf8(error.what()), callStack);
    if (logger) {
        try {
            logger->Append(report.Text(rsLogSections), report.Time);
        } catch (...) {
            // The log cannot be written: the message alone, as plainly as
            // possible.
            ShowErrorText(message);
            return;
        }
    }
    UserInteraction().ShowProblem(message, report.Text(rsAllSections).toStdString());
}

void ReportException(const std::exception& error, const QStringList& callStack)
{
    // The silent abort shows and writes nothing; a user error is shown as its
    // message alone, without report and log entry.
    if (dynamic_cast<const EAbort*>(&error))
        return;
    if (dynamic_cast<const ETavError*>(&error)) {
        ShowErrorText(error.what());
        return;
    }
    ReportUnexpected(error, callStack);
}

} // namespace

void ReportException(const std::exception& error)
{
    ReportException(error, CaptureCallStack());
}

void ReportCurrentException()
{
    // The stack where the error is handled: the command or event handler
    // that let it through.
    const QStringList callStack = CaptureCallStack();
    try {
        throw;
    } catch (const std::exception& e) {
        try {
            ReportException(e, callStack);
        } catch (...) {
        }
    } catch (...) {
        try {
            ReportException(std::runtime_error("Unbekannte Ausnahme"), callStack);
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
