/*
 * Gives command groups a common way to make actions owned by the window, to run their handlers as
 * user commands and to add menu bar menus.
 */
#include "shell/CommandGroup.h"

#include "shell/Commands.h"
#include "shell/EmptyEditor.h"
#include "shell/Images.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

TCommandGroup::TCommandGroup(TEmptyEditor* window, TEditorActions& actions)
    : QObject(window), FWindow(window), FActions(actions)
{
}

QAction* TCommandGroup::MakeAction(const char* name, const QString& caption,
                                   const QList<QKeySequence>& shortcuts, int image)
{
    auto* action = new QAction(caption, FWindow);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcuts.isEmpty())
        action->setShortcuts(shortcuts);
    if (image >= 0)
        action->setIcon(Images::MenuIcon(image));
    action->setStatusTip(StripShortcut(caption));
    return action;
}

void TCommandGroup::OnTrigger(QAction* action, std::function<void()> handler)
{
    // The window is refreshed after every command, including one that failed.
    connect(action, &QAction::triggered, FWindow, [window = FWindow, handler] {
        RunCommand(handler);
        window->ScheduleUpdate();
    });
}

QMenu* TCommandGroup::AddMenu(const QString& title)
{
    QMenu* menu = FWindow->menuBar()->addMenu(title);
    // Action states are brought up to date just before the menu appears.
    connect(menu, &QMenu::aboutToShow, FWindow, [window = FWindow] { window->UpdateActions(); });
    return menu;
}
