// Themes and toolbar layouts: the automatic rules, a theme change seen by
// open windows and kept in the settings, toolbar layouts passed on to the
// windows of the same class at idle, kept under "Toolbars" and reset to the
// designed layout.

#include "GuiTestUtil.h"

#include "shell/EmptyEditor.h"
#include "shell/Settings.h"
#include "shell/Themes.h"
#include "shell/ToolbarLayouts.h"
#include "shell/ViewCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QtTest>

// Two window classes, each with one bar of its own besides the standard one.
class TLayoutEditorA : public TEmptyEditor {
    Q_OBJECT
public:
    // Object name FormatBar is the key under which this bar's layout is stored in the "Toolbars"
    // group, as the tests read it back.
    TLayoutEditorA()
    {
        QToolBar* bar = addToolBar(QStringLiteral("Format"));
        bar->setObjectName(QStringLiteral("FormatBar"));
        bar->addAction(QStringLiteral("F"));
    }
};

// SearchBar exists only in this class, so moving FormatBar in a TLayoutEditorA window must leave
// it where it is.
class TLayoutEditorB : public TEmptyEditor {
    Q_OBJECT
public:
    TLayoutEditorB()
    {
        QToolBar* bar = addToolBar(QStringLiteral("Suche"));
        bar->setObjectName(QStringLiteral("SearchBar"));
        bar->addAction(QStringLiteral("S"));
    }
};

namespace {

// Settings group with one value per toolbar. As the tests read it, the key is the bar's object
// name, or "ToolBar@" plus the window class for the standard bar.
const QString Toolbars = QStringLiteral("Toolbars");

// Finds a bar by object name, or returns null if the window has none.
QToolBar* Bar(TEmptyEditor* window, const char* name)
{
    return window->findChild<QToolBar*>(QLatin1String(name));
}

// Compares the full caption, including its '&' mnemonic marker, and returns the first match or
// null.
QAction* MenuItem(QMenu* menu, const QString& caption)
{
    for (QAction* action : menu->actions())
        if (action->text() == caption)
            return action;
    return nullptr;
}

// Returns null when no item has the caption or when the item carries no submenu.
QMenu* Submenu(QMenu* menu, const QString& caption)
{
    QAction* item = MenuItem(menu, caption);
    return item ? item->menu() : nullptr;
}

} // namespace

// Windows are owned by FWindows and destroyed in cleanup. FSandbox keeps the settings apart from
// the user's own.
class TestLayouts : public QObject {
    Q_OBJECT

private:
    TSettingsSandbox FSandbox;
    // Owns every window a test opens.
    std::vector<std::unique_ptr<TEmptyEditor>> FWindows;

    // Creates, initializes and shows a TWindow. It returns null if the window is never exposed or
    // its toolbar layout never reaches state 0, and the caller's QVERIFY then fails.
    template <class TWindow> TEmptyEditor* Open()
    {
        FWindows.push_back(std::make_unique<TWindow>());
        TEmptyEditor* window = FWindows.back().get();
        window->InitializeEditor();
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        // Idle once painted: changes from now on are the user's.
        if (!QTest::qWaitFor([window] { return window->ToolbarLayout().LayoutState() == 0; }))
            return nullptr;
        return window;
    }

    // Raw stored text for one bar in the "Toolbars" group.
    static QString Stored(const QString& name) { return AppSettings().ReadString(Toolbars, name); }

private slots:
    void cleanup()
    {
        // Windows are destroyed first, so anything they store while closing is deleted by the loop
        // below.
        FWindows.clear();
        for (const char* name :
             {"ToolBar@LayoutEditorA", "ToolBar@LayoutEditorB", "FormatBar", "SearchBar"})
            AppSettings().DeleteValue(Toolbars, QLatin1String(name));
        // Layout and colour go back to automatic, so the next test does not inherit a chosen
        // theme.
        SetLayoutStyle(lsAutomatic);
        SetColorScheme(csAutomatic);
    }

    // Each row gives the environment (high colour, visual styles, modern, desktop scheme), the
    // stored layout and colour, and then the expected effective layout and colour.
    void automaticRules_data()
    {
        QTest::addColumn<bool>("highColor");
        QTest::addColumn<bool>("visualStyles");
        QTest::addColumn<bool>("modern");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<int>("storedLayout");
        QTest::addColumn<int>("storedColor");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("color");
        const int other = int(TDesktopScheme::Other), normal = int(TDesktopScheme::NormalColor),
                  metallic = int(TDesktopScheme::Metallic),
                  homestead = int(TDesktopScheme::Homestead), royale = int(TDesktopScheme::Royale);
        // 256 colours: classic and standard, whatever is stored.
        QTest::newRow("256 colours") << false << true << true << normal << 3 << 2 << 1 << 1;
        // When the environment allows them, the stored choices 2 and 4 come out unchanged.
        QTest::newRow("stored choices") << true << true << true << other << 2 << 4 << 2 << 4;
        // Stored colour 3 with stored layout 1 still yields colour 1, the same pair as in the
        // 256-colour row.
        QTest::newRow("classic forces standard")
            << true << true << true << normal << 1 << 3 << 1 << 1;
        // With nothing stored (0), the environment decides the layout. No visual styles gives 1,
        // modern gives 3, and otherwise it is 2. The scheme together with that layout picks the
        // colour.
        QTest::newRow("auto modern") << true << true << true << other << 0 << 0 << 3 << 1;
        QTest::newRow("auto older") << true << true << false << normal << 0 << 0 << 2 << 2;
        QTest::newRow("auto no styles") << true << false << true << normal << 0 << 0 << 1 << 1;
        QTest::newRow("metallic") << true << true << true << metallic << 0 << 0 << 3 << 3;
        QTest::newRow("homestead") << true << true << false << homestead << 0 << 0 << 2 << 4;
        QTest::newRow("royale modern") << true << true << true << royale << 0 << 0 << 3 << 2;
        QTest::newRow("royale older") << true << true << false << royale << 0 << 0 << 2 << 1;
        QTest::newRow("stored colour wins") << true << true << true << royale << 3 << 3 << 3 << 3;
        // Stored values 9 and -1 still produce a valid pair, layout 2 and colour 1.
        QTest::newRow("out of range") << true << true << false << other << 9 << -1 << 2 << 1;
    }

    void automaticRules()
    {
        QFETCH(bool, highColor);
        QFETCH(bool, visualStyles);
        QFETCH(bool, modern);
        QFETCH(int, scheme);
        QFETCH(int, storedLayout);
        QFETCH(int, storedColor);
        QFETCH(int, layout);
        QFETCH(int, color);
        // The aggregate's fields are filled in this order: highColor, visualStyles, modern,
        // scheme.
        TThemeEnvironment environment{highColor, visualStyles, modern, TDesktopScheme(scheme)};
        // The colour rule is given the effective layout, not the stored one, so a layout forced by
        // the environment can also change the colour.
        int effective = EffectiveLayoutStyle(storedLayout, environment);
        QCOMPARE(effective, layout);
        QCOMPARE(EffectiveColorScheme(effective, storedColor, environment), color);
    }

    void themeChangeRepaintsAndIsStored()
    {
        TEmptyEditor* window = Open<TLayoutEditorA>();
        QVERIFY(window);
        // Samples the window as actually drawn, so the check sees the repaint and not just the
        // palette.
        auto background = [window] {
            // A point of the content area, away from the centred caption.
            QWidget* content = window->centralWidget();
            // Point (3,3) of the central widget is mapped into window coordinates, because grab()
            // draws the whole window.
            QPoint at = content->mapTo(window, QPoint(3, 3));
            return window->grab().toImage().pixelColor(at);
        };
        QMenu* layoutMenu = Submenu(window->ViewMenu(), QStringLiteral("&Layout"));
        QMenu* colorMenu = Submenu(window->ViewMenu(), QStringLiteral("&Farbe"));
        QVERIFY(layoutMenu && colorMenu);

        // A menu choice is stored at once: "Style/Style" holds 1 right after "&Klassisch".
        MenuItem(layoutMenu, QStringLiteral("&Klassisch"))->trigger();
        QCOMPARE(EffectiveLayout(), int(lsClassic));
        QCOMPARE(AppSettings().ReadInteger(QStringLiteral("Style"), QStringLiteral("Style"), -1),
                 1);
        QColor classic = FormColor();
        // QTRY_ is used because the repaint may arrive later in the event loop.
        QTRY_COMPARE(background(), classic);

        MenuItem(layoutMenu, QStringLiteral("&Modern"))->trigger();
        // Choosing modern and then olive stores 3 under "Style/Style" and 4 under "Style/Color".
        MenuItem(colorMenu, QStringLiteral("&Oliv"))->trigger();
        QCOMPARE(AppSettings().ReadInteger(QStringLiteral("Style"), QStringLiteral("Style"), -1),
                 3);
        QCOMPARE(AppSettings().ReadInteger(QStringLiteral("Style"), QStringLiteral("Color"), -1),
                 4);
        // The modern layout runs on the Fusion style.
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        QColor olive = FormColor();
        QVERIFY(olive != classic);
        // Buttons in the application palette take PanelColor, while the window background takes
        // FormColor.
        QCOMPARE(QApplication::palette().color(QPalette::Button), PanelColor());
        QCOMPARE(window->palette().color(QPalette::Window), olive);
        QTRY_COMPARE(background(), olive);

        MenuItem(colorMenu, QStringLiteral("&Blau"))->trigger();
        QVERIFY(FormColor() != olive);
        QTRY_COMPARE(background(), FormColor());
        // The menus show the stored choices.
        window->UpdateActions();
        QVERIFY(MenuItem(colorMenu, QStringLiteral("&Blau"))->isChecked());
        QVERIFY(!MenuItem(colorMenu, QStringLiteral("&Oliv"))->isChecked());
        QVERIFY(MenuItem(layoutMenu, QStringLiteral("&Modern"))->isChecked());
        // A window opened now starts with the theme.
        TEmptyEditor* second = Open<TLayoutEditorB>();
        QVERIFY(second);
        QCOMPARE(second->palette().color(QPalette::Window), FormColor());
    }

    void toolbarsSubmenuListsBarsByCaption()
    {
        TEmptyEditor* window = Open<TLayoutEditorA>();
        QVERIFY(window);
        // The expected list is in caption order, "Format" before "Standard". In
        // barMadeLaterTakesPart, "Absatz" comes first in the same way.
        QMenu* bars = Submenu(window->ViewMenu(), QStringLiteral("&Toolbars"));
        QVERIFY(bars);
        QStringList captions;
        for (QAction* action : bars->actions())
            captions << action->text();
        QCOMPARE(captions, (QStringList{QStringLiteral("Format"), QStringLiteral("Standard")}));
        // Triggering the item toggles the bar, so the visible bar becomes hidden.
        MenuItem(bars, QStringLiteral("Format"))->trigger();
        QVERIFY(Bar(window, "FormatBar")->isHidden());
    }

    void changePassesToWindowsOfTheSameClass()
    {
        TEmptyEditor* first = Open<TLayoutEditorA>();
        TEmptyEditor* second = Open<TLayoutEditorA>();
        TEmptyEditor* other = Open<TLayoutEditorB>();
        QVERIFY(first && second && other);

        // The second window takes over changes made in the first only later, which is why the
        // checks below use QTRY_.
        first->addToolBar(Qt::LeftToolBarArea, Bar(first, "FormatBar"));
        // The view action hides the standard bar just as the user's menu choice would.
        first->StandardToolBar()->toggleViewAction()->trigger();

        QTRY_COMPARE(second->toolBarArea(Bar(second, "FormatBar")), Qt::LeftToolBarArea);
        QTRY_VERIFY(second->StandardToolBar()->isHidden());
        // A window of the other class keeps its own layout, because its standard bar is stored
        // under a different class key.
        QVERIFY(!other->StandardToolBar()->isHidden());
        QCOMPARE(other->toolBarArea(Bar(other, "SearchBar")), Qt::TopToolBarArea);
        QCOMPARE(first->toolBarArea(Bar(first, "FormatBar")), Qt::LeftToolBarArea);

        // The stored values, one per bar, the standard bar under the class.
        QString standard = Stored(QStringLiteral("ToolBar@LayoutEditorA"));
        // A stored value is a list of '|'-separated key=value items that starts with "Rev=1".
        QVERIFY2(standard.split(QLatin1Char('|')).contains(QStringLiteral("Visible=0")),
                 qPrintable(standard));
        QVERIFY(standard.startsWith(QStringLiteral("Rev=1|")));
        QString format = Stored(QStringLiteral("FormatBar"));
        QVERIFY2(format.contains(QStringLiteral("|DockedTo=Left|")), qPrintable(format));
        QVERIFY(
            !Stored(QStringLiteral("ToolBar@LayoutEditorB")).contains(QStringLiteral("Visible=0")));
        QVERIFY(!Stored(QStringLiteral("SearchBar")).contains(QStringLiteral("Left")));

        // A window of the class opened later starts with the stored layout.
        TEmptyEditor* third = Open<TLayoutEditorA>();
        QVERIFY(third);
        QCOMPARE(third->toolBarArea(Bar(third, "FormatBar")), Qt::LeftToolBarArea);
        QVERIFY(third->StandardToolBar()->isHidden());
    }

    void changeSavedOnHideIsPassedOn()
    {
        TEmptyEditor* first = Open<TLayoutEditorA>();
        TEmptyEditor* second = Open<TLayoutEditorA>();
        QVERIFY(first && second);
        // Hidden before the window is idle again: stored at once.
        first->addToolBar(Qt::RightToolBarArea, Bar(first, "FormatBar"));
        first->hide();
        // No QTRY_ here: the value must be in the settings as soon as hide returns.
        QVERIFY(Stored(QStringLiteral("FormatBar")).contains(QStringLiteral("|DockedTo=Right|")));
        // The second window still takes over the change later.
        QTRY_COMPARE(second->toolBarArea(Bar(second, "FormatBar")), Qt::RightToolBarArea);
    }

    void resetRestoresTheDesignedLayout()
    {
        TEmptyEditor* first = Open<TLayoutEditorA>();
        QVERIFY(first);
        first->addToolBar(Qt::BottomToolBarArea, Bar(first, "FormatBar"));
        // The value is stored only once the window is idle, hence QTRY_.
        QTRY_VERIFY(Stored(QStringLiteral("FormatBar")).contains(QStringLiteral("Bottom")));
        // A window that loaded the stored layout, and one that took it over.
        TEmptyEditor* second = Open<TLayoutEditorA>();
        QVERIFY(second);
        QCOMPARE(second->toolBarArea(Bar(second, "FormatBar")), Qt::BottomToolBarArea);
        // A change made in the second window is passed back to the first one.
        second->StandardToolBar()->hide();
        QTRY_VERIFY(first->StandardToolBar()->isHidden());

        // A reset triggered in one window applies to every window of the class and rewrites the
        // stored values.
        second->Actions().ViewReset->trigger();
        for (TEmptyEditor* window : {first, second}) {
            QCOMPARE(window->toolBarArea(Bar(window, "FormatBar")), Qt::TopToolBarArea);
            QVERIFY(!window->StandardToolBar()->isHidden());
            QVERIFY(!Bar(window, "FormatBar")->isHidden());
        }
        QVERIFY(Stored(QStringLiteral("FormatBar")).contains(QStringLiteral("|DockedTo=Top|")));
        QVERIFY(Stored(QStringLiteral("ToolBar@LayoutEditorA"))
                    .contains(QStringLiteral("|Visible=1|")));
        // The standard bar is left of the class's own bar in one row.
        QTRY_VERIFY(Bar(second, "FormatBar")->x() > second->StandardToolBar()->x());
        // An equal y means both bars share one row.
        QCOMPARE(Bar(second, "FormatBar")->y(), second->StandardToolBar()->y());
    }

    void barMadeLaterTakesPart()
    {
        // A value stored before any bar of that name exists is applied when a bar with that object
        // name is added later.
        AppSettings().WriteString(Toolbars, QStringLiteral("LateBar"),
                                  QStringLiteral("Rev=1|Visible=1|DockedTo=Left|LastDock=Left"));
        TEmptyEditor* window = Open<TLayoutEditorB>();
        QVERIFY(window);
        QToolBar* late = window->addToolBar(QStringLiteral("Absatz"));
        late->setObjectName(QStringLiteral("LateBar"));
        late->addAction(QStringLiteral("L"));
        // The stored layout reaches the late bar only afterwards, hence QTRY_.
        QTRY_COMPARE(window->toolBarArea(late), Qt::LeftToolBarArea);
        QMenu* bars = Submenu(window->ViewMenu(), QStringLiteral("&Toolbars"));
        // The submenu grows to three entries, and "Absatz" sorts before "Standard" and "Suche".
        QTRY_COMPARE(bars->actions().size(), 3);
        QCOMPARE(bars->actions().first()->text(), QStringLiteral("Absatz"));
        // Its designed place is where it was made.
        window->Actions().ViewReset->trigger();
        // The designed place of the late bar is the top area, where addToolBar put it.
        QCOMPARE(window->toolBarArea(late), Qt::TopToolBarArea);
        // LateBar is deleted here because cleanup's list does not name it.
        AppSettings().DeleteValue(Toolbars, QStringLiteral("LateBar"));
    }

    void layoutTextRoundTrip()
    {
        TEmptyEditor* first = Open<TLayoutEditorA>();
        QVERIFY(first);
        // The break puts FormatBar in a new row of the top area, and the standard bar then moves
        // to the right area.
        first->addToolBarBreak(Qt::TopToolBarArea);
        first->addToolBar(Qt::TopToolBarArea, Bar(first, "FormatBar"));
        first->addToolBar(Qt::RightToolBarArea, first->StandardToolBar());
        // The text lists each bar by name, followed by '=' and its stored value.
        QString text = first->ToolbarLayout().SaveToolbarLayoutToString();
        QVERIFY2(text.contains(QStringLiteral("FormatBar=Rev=1|Visible=1|DockedTo=Top|")),
                 qPrintable(text));
        QVERIFY(
            text.contains(QStringLiteral("ToolBar@LayoutEditorA=Rev=1|Visible=1|DockedTo=Right|")));
        // A hand-edited value that does not read leaves the bar where it is.
        TEmptyEditor* second = Open<TLayoutEditorA>();
        QVERIFY(second);
        // The unreadable extra line is skipped, so the second window ends up with exactly the
        // first window's layout.
        second->ToolbarLayout().LoadToolbarLayoutFromString(text + QStringLiteral("\nnonsense\n"));
        QCOMPARE(second->ToolbarLayout().SaveToolbarLayoutToString(), text);
        // A value whose Visible, DockedTo and DockRow do not read is ignored, and the bar keeps
        // the place from the previous load.
        second->ToolbarLayout().LoadToolbarLayoutFromString(
            QStringLiteral("FormatBar=Rev=1|Visible=x|DockedTo=Nowhere|DockRow=-4"));
        QCOMPARE(second->ToolbarLayout().SaveToolbarLayoutToString(), text);
    }

    void delimitedText_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        // Items are joined with '|'. An item that contains '|' or '"' is wrapped in quotes, with
        // each inner quote doubled.
        QTest::newRow("plain") << QStringList{"a=1", "b=2"} << "a=1|b=2";
        QTest::newRow("empty item") << QStringList{"a=", "b=2"} << "a=|b=2";
        QTest::newRow("delimiter") << QStringList{"a=x|y"} << "\"a=x|y\"";
        // The item a="b c" becomes "a=""b c""" inside quotes, while d stays plain.
        QTest::newRow("quote and blank") << QStringList{"a=\"b c\"", "d"} << "\"a=\"\"b c\"\"\"|d";
    }

    void delimitedText()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        // The check runs both ways: joining gives the text, and splitting the text gives the items
        // back.
        QCOMPARE(JoinDelimited(items), text);
        QCOMPARE(SplitDelimited(text), items);
    }
};

QTEST_MAIN(TestLayouts)
#include "tst_layouts.moc"
