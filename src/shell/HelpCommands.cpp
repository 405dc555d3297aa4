#include "shell/HelpCommands.h"

#include "shell/Commands.h"
#include "shell/EmptyEditor.h"
#include "support/Messages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

THelpCommands::THelpCommands(TEmptyEditor* window, TEditorActions& actions)
    : TCommandGroup(window, actions)
{
    actions.HelpHelp =
        MakeAction("actHelpHelp", QStringLiteral("&Hilfe"), {QKeySequence(Qt::Key_F1)});
    actions.HelpInfo = MakeAction("actHelpInfo", QStringLiteral("Inf&o..."));
    window->addAction(actions.HelpHelp);
    window->addAction(actions.HelpInfo);
    OnTrigger(actions.HelpHelp, [this] { ShowHelp(); });
    OnTrigger(actions.HelpInfo, [this] { ShowInfo(); });

    FMenu = AddMenu(QStringLiteral("&Hilfe"));
    FMenu->addAction(actions.HelpHelp);
    FMenu->addSeparator();
    FMenu->addAction(actions.HelpInfo);
}

void THelpCommands::ShowHelp()
{
    QStringList candidates = {
        QCoreApplication::applicationDirPath() +
            QStringLiteral("/../share/quorvat/help/index.html"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.html"),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            if (QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(candidate))))
                return;
            ShowError("Die Hilfe konnte nicht aufgerufen werden:\r\n%s",
                      {"Der Browser konnte nicht gestartet werden."});
            return;
        }
    }
    ShowError("Die Hilfe konnte nicht aufgerufen werden:\r\n%s",
              {"Die Hilfeseiten sind nicht installiert."});
}

void THelpCommands::ShowInfo()
{
    QMessageBox::about(Window(), QStringLiteral("Info"),
                       QStringLiteral("<h3>%1</h3><p>Fragenkataloge, schriftliche Arbeiten und "
                                      "Lernsitzungen für Lehrkräfte und Ausbilder.</p>")
                           .arg(ApplicationTitle()));
}
