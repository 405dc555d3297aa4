/*
 * Builds the view menu of an editor window: a reset action, a toolbars submenu that ListToolBars
 * fills once the bars exist, and two radio submenus for layout style and colour scheme. The
 * position of each caption is the value passed to SetLayoutStyle or SetColorScheme, so the caption
 * lists follow the enum order in Themes.h. Update re-checks the radio items from the stored
 * choices.
 */
#include "shell/ViewCommands.h"

#include "shell/EmptyEditor.h"
#include "shell/Themes.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolBar>

#include <algorithm>

TViewCommands::TViewCommands(TEmptyEditor* window, TEditorActions& actions)
    : TCommandGroup(window, actions)
{
    actions.ViewReset = MakeAction("actViewReset", QStringLiteral("&Zurücksetzen"));
    // Added to the window as well as to the menu, so its shortcut works within the window.
    window->addAction(actions.ViewReset);
    OnTrigger(actions.ViewReset, [window] { window->ResetLayout(); });

    FMenu = AddMenu(QStringLiteral("&Ansicht"));
    FToolbarsMenu = FMenu->addMenu(QStringLiteral("&Toolbars"));
    FMenu->addAction(actions.ViewReset);
    FMenu->addSeparator();
    FLayoutMenu = AddChoiceMenu(QStringLiteral("&Layout"),
                                {QStringLiteral("&Automatisch"), QStringLiteral("&Klassisch"),
                                 QStringLiteral("&Standard"), QStringLiteral("&Modern")},
                                SetLayoutStyle);
    FColorMenu = AddChoiceMenu(QStringLiteral("&Farbe"),
                               {QStringLiteral("&Automatisch"), QStringLiteral("&Standard"),
                                QStringLiteral("&Blau"), QStringLiteral("&Metallic"),
                                QStringLiteral("&Oliv")},
                               SetColorScheme);
}

QMenu* TViewCommands::AddChoiceMenu(const QString& title, const QStringList& captions,
                                    void (*choose)(int))
{
    QMenu* menu = FMenu->addMenu(title);
    // A QActionGroup is exclusive by default, so one item per submenu is checked at a time.
    auto* group = new QActionGroup(menu);
    for (int tag = 0; tag < captions.size(); ++tag) {
        QAction* action = menu->addAction(captions[tag]);
        action->setCheckable(true);
        // The tag is the caption's position, 0 being automatic, and is the value passed to
        // `choose`.
        action->setData(tag);
        group->addAction(action);
        OnTrigger(action, [choose, tag] { choose(tag); });
        if (tag == 0)
            menu->addSeparator();
    }
    return menu;
}

void TViewCommands::Update()
{
    auto check = [](QMenu* menu, int choice) {
        for (QAction* action : menu->actions())
            if (action->isCheckable())
                action->setChecked(action->data().toInt() == choice);
    };
    check(FLayoutMenu, LayoutStyle());
    check(FColorMenu, ColorScheme());
}

void TViewCommands::ListToolBars()
{
    QList<QToolBar*> bars = Window()->findChildren<QToolBar*>();
    std::sort(bars.begin(), bars.end(), [](QToolBar* a, QToolBar* b) {
        // Sorted by window title with the user's locale.
        return a->windowTitle().localeAwareCompare(b->windowTitle()) < 0;
    });
    // Drops the previous list, so the method can run again when bars change.
    FToolbarsMenu->clear();
    for (QToolBar* bar : bars)
        FToolbarsMenu->addAction(bar->toggleViewAction());
}
