// The main window frame driven as a user would: the empty main window, the
// document windows that hide and show it, the close command and the close
// button, busy state, recent files, undo and redo with their lists, drops.

#include "GuiTestUtil.h"

#include "shell/Commands.h"
#include "shell/CommonData.h"
#include "shell/EmptyEditor.h"
#include "shell/HistoryDropDown.h"
#include "shell/PlaceholderEditor.h"
#include "shell/Settings.h"
#include "shell/SplashForm.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "store/TavSession.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

// init starts the program afresh for each test and cleanup ends it. cleanup also requires that no
// document or editor window is left open.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    TSettingsSandbox FSandbox;
    // Holds the catalog files and is removed together with the test object.
    QTemporaryDir FDir;
    std::unique_ptr<TRecordingInteraction> FUi;
    TEmptyEditor* FMain = nullptr;
    // Counts calls of the quit callback passed to SetUpShellTestApplication and is reset in init.
    int FQuits = 0;

    QString Path(const QString& name) const { return FDir.filePath(name); }
    // Writes a catalog only when the path is new, so a later call with the same name reuses the
    // existing file and its title.
    QString Catalog(const QString& name, const std::string& title = "Biologie")
    {
        QString path = Path(name);
        if (!QFile::exists(path))
            WriteCatalogFile(path, title);
        return path;
    }
    // Returns null for an empty reference. Otherwise it returns the editor of the reference's file
    // cast to TEmptyEditor, which is null if that editor has another type.
    static TEmptyEditor* EditorOf(const TTavFileRef& ref)
    {
        return ref ? dynamic_cast<TEmptyEditor*>(ref->GetFile()->FindEditor()) : nullptr;
    }
    // Counts only shown windows that hold a document. The main window without a file is never
    // counted.
    static int VisibleDocumentWindows()
    {
        int count = 0;
        for (TEmptyEditor* window : EditorWindows())
            if (window->isVisible() && window->File())
                ++count;
        return count;
    }

private slots:
    void initTestCase()
    {
        // The quit callback only counts, so a test can see when the program would have ended.
        SetUpShellTestApplication([this] { ++FQuits; });
    }

    void init()
    {
        FQuits = 0;
        // Recent-file entries tav1 to tav9 are removed, so each test starts with an empty list.
        for (int n = 1; n <= 9; ++n)
            AppSettings().DeleteValue(QStringLiteral("Files"), QStringLiteral("tav%1").arg(n));
        FMain = StartQuorvat({});
        FUi = std::make_unique<TRecordingInteraction>();
        SetUserInteraction(FUi.get());
    }

    void cleanup()
    {
        EndQuorvat();
        FUi.reset();
        // A test that leaves a document or window open fails here.
        QVERIFY(OpenDocuments().empty());
        QVERIFY(EditorWindows().empty());
    }

    void emptyMainWindow()
    {
        QVERIFY(FMain->isVisible());
        QCOMPARE(FMain->windowTitle(), QStringLiteral("Quorvat 4"));
        auto* content = qobject_cast<QLabel*>(FMain->centralWidget());
        QVERIFY(content);
        QCOMPARE(content->text(), QStringLiteral("Keine Datei geladen."));
        QStringList menus;
        for (QAction* action : FMain->menuBar()->actions())
            menus << action->text();
        QCOMPARE(menus, QStringList({"&Datei", "&Bearbeiten", "&Ansicht", "&Hilfe"}));
        QCOMPARE(FMain->StandardToolBar()->windowTitle(), QStringLiteral("Standard"));

        FMain->UpdateActions();
        const auto& a = FMain->Actions();
        // Without a document, every save, close, elevate, undo and redo command is disabled.
        for (QAction* action : {a.FileSave, a.FileSaveAs, a.FileSaveCopy, a.FileClose,
                                a.FileElevateLevel, a.FileSaveAll, a.EditUndo, a.EditRedo})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        QVERIFY(a.FileNew->isEnabled());
        QVERIFY(a.FileOpen->isEnabled());
        QCOMPARE(a.FileOpen->text(), QStringLiteral("Ö&ffnen..."));
        QCOMPARE(a.FileOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QCOMPARE(a.EditUndo->text(), QStringLiteral("&Rückgängig: Nicht möglich"));
        QCOMPARE(a.EditRedo->text(), QStringLiteral("&Wiederherstellen: Nicht möglich"));
        // Undo has two shortcuts, in this order: Ctrl+Z and Alt+Backspace.
        QCOMPARE(a.EditUndo->shortcuts(),
                 QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_Z),
                                      QKeySequence(Qt::ALT | Qt::Key_Backspace)}));

        // An empty recent-files list: one disabled "(leer)", the rest hidden.
        QCOMPARE(a.FileOpenAgain[0]->text(), QStringLiteral("(leer)"));
        QVERIFY(!a.FileOpenAgain[0]->isEnabled());
        QVERIFY(a.FileOpenAgain[0]->isVisible());
        // Entries 2 to 9 are slots 1 to 8 of FileOpenAgain.
        for (int n = 2; n <= 9; ++n)
            QVERIFY(!a.FileOpenAgain[n - 1]->isVisible());
        QCOMPARE(FMain->RecentFilesMenu()->title(), QStringLiteral("&Erneut öffnen"));
    }

    void fileFilters()
    {
        QCOMPARE(GetTavFileOpenFilter(),
                 QStringLiteral("Quorvat-Dateien (*.kat *.arb);;Fragenkataloge (*.kat);;"
                                "Arbeitensammlungen (*.arb);;Alle Dateien (*)"));
        // Given a class info, the filter lists only that file type and "Alle Dateien".
        QCOMPARE(GetTavFileOpenFilter(&TTavSession::ClassInfo()),
                 QStringLiteral("Lernsitzungen (*.sit);;Alle Dateien (*)"));
    }

    void openingHidesTheMainWindowAndOpensOnce()
    {
        QString path = Catalog(QStringLiteral("einmal.kat"));
        TTavFileRef ref = OpenTavFile(path, true);
        QVERIFY(ref);
        TEmptyEditor* editor = EditorOf(ref);
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QVERIFY(!FMain->isVisible());
        QCOMPARE(editor->windowTitle(),
                 QString::fromStdString(ref->GetFile()->DisplayName()) + " - Quorvat");
        QVERIFY(editor->windowTitle().startsWith(QStringLiteral("einmal")));
        // The same file again, also under another spelling of its path.
        for (const QString& again :
             {path, FDir.path() + "/./einmal.kat", FDir.path() + "/x/../einmal.kat"}) {
            // Paths containing "." or ".." must lead to the same document and editor. The folder x
            // does not exist, so the match cannot depend on x being found on disk.
            TTavFileRef second = OpenTavFile(again, true);
            QCOMPARE(second.get(), ref.get());
            QCOMPARE(EditorOf(second), editor);
        }
        QCOMPARE(OpenDocuments().size(), size_t(1));
        QCOMPARE(OpenEditors().size(), size_t(1));
        QCOMPARE(VisibleDocumentWindows(), 1);
        // Opening a file that is already open shows no message.
        QVERIFY(FUi->Messages.empty());

        // With another document in front, opening the first again brings
        // its window forward.
        TTavFileRef other = OpenTavFile(Catalog(QStringLiteral("anderes.kat")), true);
        // Activation is reported by the window system later, hence QTRY_.
        QTRY_COMPARE(QApplication::activeWindow(), EditorOf(other));
        QCOMPARE(OpenTavFile(path, true).get(), ref.get());
        QTRY_COMPARE(QApplication::activeWindow(), editor);
        QCOMPARE(VisibleDocumentWindows(), 2);
        // The references are released so cleanup finds no open document.
        ref.reset();
        other.reset();
    }

    void closeCommandReturnsToTheMainWindow()
    {
        QString path = Catalog(QStringLiteral("schliessen.kat"));
        TEmptyEditor* editor = EditorOf(OpenTavFile(path, true));
        QVERIFY(editor);
        // The QPointer turns null once the window is deleted.
        QPointer<TEmptyEditor> guard(editor);
        editor->UpdateActions();
        QVERIFY(editor->Actions().FileClose->isEnabled());
        editor->Actions().FileClose->trigger();
        QTRY_VERIFY(FMain->isVisible());
        QTRY_VERIFY(guard.isNull()); // the window goes with its document
        QVERIFY(OpenDocuments().empty());
        QVERIFY(OpenEditors().empty());
        // Closing through the command returns to the main window and does not end the program.
        QCOMPARE(FQuits, 0);

        // Opened again and closed with the window's close button, the
        // program ends.
        editor = EditorOf(OpenTavFile(path, true));
        QVERIFY(editor);
        QVERIFY(!FMain->isVisible());
        QVERIFY(editor->windowHandle());
        // Closing the only document window while the main window is hidden calls the quit callback
        // exactly once.
        editor->windowHandle()->close();
        QCOMPARE(FQuits, 1);
        QVERIFY(OpenDocuments().empty());
    }

    void onlyTheLastWindowOfAModifiedDocumentAsks()
    {
        QString path = Catalog(QStringLiteral("zwei.kat"));
        TTavFileRef ref = OpenTavFile(path, true);
        TEmptyEditor* first = EditorOf(ref);
        // A second editor window for the same document.
        auto* second = dynamic_cast<TEmptyEditor*>(OpenTavEditor(ref, true));
        QVERIFY(first && second && first != second);
        // One step leaves the document modified.
        MakeSteps(*ref->GetFile(), 1);
        QVERIFY(ref->GetFile()->Modified);

        // The first window closes without asking, because another window still shows the document.
        QVERIFY(first->close());
        QVERIFY(FUi->Messages.empty());
        QCOMPARE(FQuits, 0);

        // Each recorded answer is used by the next question. Cancel keeps the last window open and
        // the program running.
        FUi->Answers = {idCancel};
        QVERIFY(!second->close());
        QVERIFY(FUi->Shown("wurde geändert"));
        QVERIFY(second->isVisible());
        QCOMPARE(FQuits, 0);

        // "No" discards the change, and closing the last window ends the program.
        FUi->Answers = {idNo};
        QVERIFY(second->close());
        QCOMPARE(FQuits, 1);
        ref.reset();
        QVERIFY(OpenDocuments().empty());
    }

    void busyState()
    {
        TTavFileRef ref = OpenTavFile(Catalog(QStringLiteral("busy.kat")), true);
        TEmptyEditor* editor = EditorOf(ref);
        QVERIFY(editor);
        // BeginBusy shows "In Arbeit..." in the status bar until EndBusy clears it.
        ref->GetUndo()->BeginBusy(false);
        QCOMPARE(editor->statusBar()->currentMessage(), QStringLiteral("In Arbeit..."));
        ref->GetUndo()->EndBusy();
        QCOMPARE(editor->statusBar()->currentMessage(), QString());
        ref.reset();
    }

    void windowTitleFollowsTheDocument()
    {
        TTavFileRef ref = OpenTavFile(Catalog(QStringLiteral("titel.kat")), true);
        TEmptyEditor* editor = EditorOf(ref);
        QCOMPARE(editor->windowTitle(), QStringLiteral("titel.kat - Quorvat"));
        MakeSteps(*ref->GetFile(), 1);
        // An asterisk after the file name marks the modified document.
        QCOMPARE(editor->windowTitle(), QStringLiteral("titel.kat* - Quorvat"));
        editor->SetFile(nullptr);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Quorvat"));
        ref.reset();
        editor->deleteLater();
    }

    void recentFiles()
    {
        // The name "b & c.kat" tests how '&' is shown in the menu.
        QStringList names = {QStringLiteral("a.kat"), QStringLiteral("b & c.kat"),
                             QStringLiteral("c.kat")};
        // Opening and then closing a file adds it to the history. The file closed last, c.kat,
        // ends up first.
        for (const QString& name : names) {
            TTavFileRef ref = OpenTavFile(Catalog(name), true);
            CloseTavFile(ref);
        }
        TFileHistory& history = CommonData().FileHistory();
        QCOMPARE(history.Count(), 3);
        QCOMPARE(history.Get(1), Path(QStringLiteral("c.kat")));
        // When the last folder is the test folder, the entries show only the file name.
        history.SetLastFolder(FDir.path());
        FMain->UpdateActions();
        const auto& a = FMain->Actions();
        QCOMPARE(a.FileOpenAgain[0]->text(), QStringLiteral("&1  c.kat"));
        // A '&' in a name is doubled so the menu shows it instead of taking it as a mnemonic.
        // Entries are numbered "&1" followed by two spaces.
        QCOMPARE(a.FileOpenAgain[1]->text(), QStringLiteral("&2  b && c.kat"));
        QCOMPARE(a.FileOpenAgain[2]->text(), QStringLiteral("&3  a.kat"));
        QVERIFY(a.FileOpenAgain[2]->isEnabled());
        // Only three entries exist, so the fourth slot is hidden.
        QVERIFY(!a.FileOpenAgain[3]->isVisible());
        // Outside the last folder the full name shows.
        history.SetLastFolder(QDir::rootPath() + QStringLiteral("anderswo"));
        FMain->UpdateActions();
        QCOMPARE(a.FileOpenAgain[2]->text(),
                 QStringLiteral("&3  ") + Path(QStringLiteral("a.kat")));

        // Choosing an entry opens it and moves it to the top.
        a.FileOpenAgain[2]->trigger();
        QCOMPARE(OpenDocuments().size(), size_t(1));
        QCOMPARE(QString::fromStdString(OpenDocuments().front()->GetFile()->FileName),
                 Path(QStringLiteral("a.kat")));
        QCOMPARE(history.Get(1), Path(QStringLiteral("a.kat")));

        // The list goes to the settings file and comes back.
        DestroyCommonData();
        AppSettings().Sync();
        QString ini = FSandbox.ReadAppFile();
        QVERIFY2(ini.contains(QStringLiteral("[Files]")), qPrintable(ini));
        // Entry tav1 holds the quoted full path of the most recent file.
        QVERIFY2(ini.contains(QStringLiteral("tav1=\"%1\"").arg(Path(QStringLiteral("a.kat")))),
                 qPrintable(ini));
        // Recreating common data reads back the same order and the same last folder.
        CreateCommonData();
        QCOMPARE(CommonData().FileHistory().Count(), 3);
        QCOMPARE(CommonData().FileHistory().Get(2), Path(QStringLiteral("c.kat")));
        QCOMPARE(CommonData().FileHistory().LastFolder(),
                 QDir::rootPath() + QStringLiteral("anderswo"));
    }

    void undoAndRedoLists()
    {
        TTavFileRef ref = OpenTavFile(Catalog(QStringLiteral("undo.kat")), true);
        TEmptyEditor* editor = EditorOf(ref);
        TTavFile* file = ref->GetFile();
        // After 150 steps, the checks below show each step named "Schritt n" and the title set to
        // "Titel n".
        MakeSteps(*file, 150);
        editor->UpdateActions();
        const auto& a = editor->Actions();
        QCOMPARE(a.EditUndo->text(), QStringLiteral("&Rückgängig: Schritt 150"));
        QVERIFY(a.EditUndo->isEnabled());
        QVERIFY(!a.EditRedo->isEnabled());

        THistoryDropDown* list = editor->UndoList();
        list->popup(editor->mapToGlobal(QPoint(10, 10)));
        // Only 99 of the 150 steps are listed, the newest first.
        QCOMPARE(list->List()->count(), 99);
        QCOMPARE(list->List()->item(0)->text(), QStringLiteral("Schritt 150"));
        // Before any row is hovered, the label reads "Abbrechen".
        QCOMPARE(list->Label()->text(), QStringLiteral("Abbrechen"));
        QWidget* viewport = list->List()->viewport();
        // Sends a plain mouse move to the centre of a row and returns that point, which is used
        // for the release below.
        auto move = [&](int row) {
            QPoint at = list->List()->visualItemRect(list->List()->item(row)).center();
            QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
            return at;
        };
        move(0);
        QCOMPARE(list->Label()->text(), QStringLiteral("Rückgängig 1 Aktion"));
        // Hovering row 2 selects rows 0 to 2, which means three steps to undo.
        QPoint third = move(2);
        QCOMPARE(list->Label()->text(), QStringLiteral("Rückgängig 3 Aktionen"));
        QCOMPARE(list->List()->selectedItems().size(), 3);
        // Releasing on the third row undoes steps 150, 149 and 148 and closes the list, leaving
        // 147 as the next undo.
        QMouseEvent release(QEvent::MouseButtonRelease, third, viewport->mapToGlobal(third),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
        QVERIFY(!list->isVisible());
        QCOMPARE(QString::fromStdString(file->Undo->UndoName(0)), QStringLiteral("Schritt 147"));
        QCOMPARE(ObjGetText(file->Root, Keys::titl), std::string("Titel 147"));

        editor->UpdateActions();
        QCOMPARE(a.EditRedo->text(), QStringLiteral("&Wiederherstellen: Schritt 148"));
        THistoryDropDown* redo = editor->RedoList();
        redo->popup(editor->mapToGlobal(QPoint(10, 10)));
        // The three undone steps now fill the redo list.
        QCOMPARE(redo->List()->count(), 3);
        // SelectUpTo(1) selects rows 0 and 1, which is two actions.
        redo->SelectUpTo(1);
        QCOMPARE(redo->Label()->text(), QStringLiteral("Wiederherstellen 2 Aktionen"));
        // Closing without a release redoes nothing, so the redo below still starts at 148.
        redo->close();

        // The actions undo and redo one step.
        a.EditRedo->trigger();
        QCOMPARE(ObjGetText(file->Root, Keys::titl), std::string("Titel 148"));
        a.EditUndo->trigger();
        a.EditUndo->trigger();
        QCOMPARE(ObjGetText(file->Root, Keys::titl), std::string("Titel 146"));
        editor->UpdateActions();
        QCOMPARE(a.EditUndo->text(), QStringLiteral("&Rückgängig: Schritt 146"));

        // Without a document the lists are empty.
        editor->SetFile(nullptr);
        ref.reset();
        editor->UndoList()->popup(QPoint(0, 0));
        QCOMPARE(editor->UndoList()->List()->count(), 0);
        editor->UndoList()->close();
        editor->deleteLater();
    }

    void readOnlyDocumentCannotBeSaved()
    {
        QString path = Path(QStringLiteral("geschuetzt.kat"));
        WriteCatalogFile(path, "Geschützt", {}, "schreiben");
        // The one recorded answer is "no password", given through the cancel button that the next
        // check shows is captioned "Nur lesen".
        FUi->Passwords = {std::nullopt}; // "Nur lesen"
        TTavFileRef ref = OpenTavFile(path, true);
        QVERIFY(ref);
        QCOMPARE(FUi->PasswordCancelCaptions, std::vector<std::string>({"Nur lesen"}));
        TTavFile* file = ref->GetFile();
        QVERIFY(file->IsReadOnly());
        // Even when modified, a read-only document keeps Save disabled, while Save As and elevate
        // stay enabled.
        file->SetModified(true);
        TEmptyEditor* editor = EditorOf(ref);
        editor->UpdateActions();
        QVERIFY(!editor->Actions().FileSave->isEnabled());
        QVERIFY(editor->Actions().FileSaveAs->isEnabled());
        QVERIFY(editor->Actions().FileElevateLevel->isEnabled());
        QVERIFY(editor->windowTitle().contains(QStringLiteral("(nur lesen)")));
        // Raising the level with the editing password.
        FUi->Passwords = {std::string("schreiben")};
        editor->Actions().FileElevateLevel->trigger();
        // After the editing password, Access becomes 3. From then on Save is enabled and elevating
        // is no longer offered.
        QCOMPARE(int(file->Access), 3);
        editor->UpdateActions();
        QVERIFY(editor->Actions().FileSave->isEnabled());
        QVERIFY(!editor->Actions().FileElevateLevel->isEnabled());
        // The modified flag is cleared so that closing in cleanup does not ask about saving.
        file->SetModified(false);
        ref.reset();
    }

    void droppedFilesOpen()
    {
        QString one = Catalog(QStringLiteral("drop1.kat"));
        QString two = Catalog(QStringLiteral("drop2.kat"));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)});
        // The drag must be accepted for the drop to be handled.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FMain, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FMain, &drop);
        // The files may finish opening later, hence QTRY_.
        QTRY_COMPARE(OpenDocuments().size(), size_t(2));
        QCOMPARE(VisibleDocumentWindows(), 2);
        // The files are opened in list order, so the second one ends up first in the history.
        QCOMPARE(CommonData().FileHistory().Get(1), two);
        QCOMPARE(CommonData().FileHistory().Get(2), one);
    }

    void splashWindow()
    {
        // The QPointer turns null when the splash deletes itself.
        QPointer<TSplashForm> splash = new TSplashForm;
        splash->ShowSplash();
        QVERIFY(splash->isVisible());
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);
        QRect area = splash->screen()->availableGeometry();
        // The splash must be centred on the available screen area to within one pixel.
        QVERIFY(qAbs(splash->geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(splash->geometry().center().y() - area.center().y()) <= 1);
        if (qEnvironmentVariableIsSet("QUORVAT_TEST_PICTURES"))
            splash->grab().save(qEnvironmentVariable("QUORVAT_TEST_PICTURES") + "/splash.png");
        // The window stays for its close timer, then for its fade-out, and only
        // then goes by itself: it is gone after both timers ran, in this order.
        // How long that takes is not checked here (the wait only guards
        // against a window that never goes).
        QList<QTimer*> timers = splash->findChildren<QTimer*>();
        // Exactly two timers are expected, one to close and one to fade out.
        QCOMPARE(timers.size(), 2);
        QObject listening; // disconnects the recorders when the test ends early
        QStringList ran;
        for (QTimer* timer : timers)
            connect(timer, &QTimer::timeout, &listening,
                    [&ran, timer] { ran << QString::number(timer->interval()); });
        QStringList ranWhenGone;
        // Takes a snapshot, at destruction, of which timers had fired before the window went.
        connect(splash, &QObject::destroyed, &listening, [&] { ranWhenGone = ran; });
        splash->StartCloseTimer();
        // Right after StartCloseTimer and one pass of events, the window is still shown.
        QCoreApplication::processEvents();
        QVERIFY(splash);
        QVERIFY(splash->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 60000);
        // The close timer of 750 ms fires first, then the 250 ms fade-out.
        QCOMPARE(ranWhenGone, (QStringList{QStringLiteral("750"), QStringLiteral("250")}));
    }

    void resetRestoresTheDefaultRectangle()
    {
        QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The default rectangle is the primary screen's available area with 64 pixels cut from
        // each side, for example 0,0,1920,1040 becomes 64,64,1792,912.
        QRect expected = area.adjusted(64, 64, -64, -64);
        FMain->setGeometry(area.x() + 5, area.y() + 5, 300, 200);
        FMain->Actions().ViewReset->trigger();
        QCOMPARE(FMain->geometry(), expected);
        // Stored under "Windows/EmptyEditor" as "x,y,width,height".
        QCOMPARE(AppSettings().ReadString(QStringLiteral("Windows"), QStringLiteral("EmptyEditor")),
                 QStringLiteral("%1,%2,%3,%4")
                     .arg(expected.x())
                     .arg(expected.y())
                     .arg(expected.width())
                     .arg(expected.height()));
    }

    void enableAction()
    {
        QAction action(QStringLiteral("&Löschen"));
        action.setStatusTip(QStringLiteral("Löschen"));
        // Disabled, visible and captioned anew. The status tip is derived from the caption with
        // '&' and the trailing "..." removed.
        EnableAction(&action, false, true, QStringLiteral("Aufgabe &entfernen..."));
        QVERIFY(!action.isEnabled());
        QCOMPARE(action.text(), QStringLiteral("Aufgabe &entfernen..."));
        QCOMPARE(action.statusTip(), QStringLiteral("Aufgabe entfernen"));
        // A hint of its own stays.
        action.setStatusTip(QStringLiteral("Entfernt die gewählten Aufgaben"));
        // A false visibility hides the action, and the custom tip stays unchanged.
        EnableAction(&action, true, false, QStringLiteral("&Löschen"));
        QVERIFY(!action.isVisible());
        QCOMPARE(action.statusTip(), QStringLiteral("Entfernt die gewählten Aufgaben"));
        // The default arguments show and enable the action again and keep the caption "&Löschen"
        // from the previous call.
        EnableAction(&action, true);
        QVERIFY(action.isVisible());
        QVERIFY(action.isEnabled());
        QCOMPARE(action.text(), QStringLiteral("&Löschen"));
    }

    void placementIsKept()
    {
        TTavFileRef ref = OpenTavFile(Catalog(QStringLiteral("platz.kat")), true);
        TEmptyEditor* editor = EditorOf(ref);
        QRect area = editor->screen()->availableGeometry();
        QRect wanted(area.x() + 40, area.y() + 30, 500, 350);
        editor->setGeometry(wanted);
        CloseTavFile(ref);
        ref.reset();
        // The rectangle is saved on closing under "Windows/PlaceholderEditor", and reopening the
        // file places the window there again.
        QCOMPARE(AppSettings().ReadString(QStringLiteral("Windows"),
                                          QStringLiteral("PlaceholderEditor")),
                 QStringLiteral("%1,%2,500,350").arg(wanted.x()).arg(wanted.y()));
        ref = OpenTavFile(Catalog(QStringLiteral("platz.kat")), true);
        QCOMPARE(EditorOf(ref)->geometry(), wanted);
        ref.reset();
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
