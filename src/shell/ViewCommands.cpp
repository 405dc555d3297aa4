#include "shell/ViewCommands.h"

#include "shell/EmptyEditor.h"

#include <QMenu>
#include <QToolBar>

#include <algorithm>

TViewCommands::TViewCommands(TEmptyEditor* window, TEditorActions& actions)
    : TCommandGroup(window, actions)
{
    actions.ViewReset = MakeAction("actViewReset", QStringLiteral("&Zurücksetzen"));
    window->addAction(actions.ViewReset);
    OnTrigger(actions.ViewReset, [window] { window->ResetLayout(); });

    FMenu = AddMenu(QStringLiteral("&Ansicht"));
    FToolbarsMenu = FMenu->addMenu(QStringLiteral("&Toolbars"));
    FMenu->addAction(actions.ViewReset);
}

void TViewCommands::ListToolBars()
{
    QList<QToolBar*> bars = Window()->findChildren<QToolBar*>();
    std::sort(bars.begin(), bars.end(), [](QToolBar* a, QToolBar* b) {
        return a->windowTitle().localeAwareCompare(b->windowTitle()) < 0;
    });
    FToolbarsMenu->clear();
    for (QToolBar* bar : bars)
        FToolbarsMenu->addAction(bar->toggleViewAction());
}
