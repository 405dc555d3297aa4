/*
 * Creates the file actions of one editor window, stores them in the shared action table and ties
 * each to a file operation on the window's current file. The actions are added to the window and
 * to the "&Datei" menu with its recent-files submenu. AddToToolBar reuses that submenu as the open
 * button's drop-down, so it must come after the constructor. Update enables the actions for the
 * current file and rewrites the nine recent-file entries from the common file history.
 */
#include "shell/FileCommands.h"

#include "shell/Commands.h"
#include "shell/CommonData.h"
#include "shell/EmptyEditor.h"
#include "shell/Images.h"
#include "support/Messages.h"

#include <QCoreApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

TFileCommands::TFileCommands(TEmptyEditor* window, TEditorActions& actions)
    : TCommandGroup(window, actions)
{
    TEditorActions& a = actions;
    a.FileNew = MakeAction("actFileNew", QStringLiteral("&Neu"), {}, Images::miNew);
    a.FileOpen = MakeAction("actFileOpen", QStringLiteral("Ö&ffnen..."),
                            {QKeySequence(Qt::CTRL | Qt::Key_O)}, Images::miOpen);
    a.FileSave = MakeAction("actFileSave", QStringLiteral("&Speichern"),
                            {QKeySequence(Qt::CTRL | Qt::Key_S)}, Images::miSave);
    a.FileSaveAs = MakeAction("actFileSaveAs", QStringLiteral("Speichern &unter..."));
    a.FileSaveCopy = MakeAction("actFileSaveCopy", QStringLiteral("&Kopie speichern..."));
    a.FileSaveAll =
        MakeAction("actFileSaveAll", QStringLiteral("&Alle speichern"), {}, Images::miSaveAll);
    a.FileClose = MakeAction("actFileClose", QStringLiteral("Schließen"), {}, Images::miClose);
    a.FilePrint = MakeAction("actFilePrint", QStringLiteral("&Drucken..."), {}, Images::miPrint);
    // Disabled at creation and added neither to the menu nor to the window.
    a.FilePrint->setEnabled(false);
    a.FileElevateLevel =
        MakeAction("actFileElevateLevel", QStringLiteral("Berechtigungsstufe anheben..."));
    // Nine slots numbered 1 to 9; each keeps its number as data and is labelled "(leer)" until
    // Update fills it.
    for (int n = 1; n <= 9; ++n) {
        QByteArray name = "actFileOpenAgain" + QByteArray::number(n);
        a.FileOpenAgain[n - 1] = MakeAction(name.constData(), QStringLiteral("(leer)"));
        a.FileOpenAgain[n - 1]->setData(n);
    }
    a.FileQuit = MakeAction("actFileQuit", QStringLiteral("&Beenden"));
    // Added to the window so their shortcuts work even where no menu shows them.
    for (QAction* action : {a.FileNew, a.FileOpen, a.FileSave, a.FileSaveAs, a.FileSaveCopy,
                            a.FileSaveAll, a.FileClose, a.FileElevateLevel, a.FileQuit})
        window->addAction(action);

    OnTrigger(a.FileNew, [] { NewTavFileWithDialog(); });
    OnTrigger(a.FileOpen, [] { OpenTavFileWithDialog(); });
    // The save commands look up the window's file when triggered, not when created.
    OnTrigger(a.FileSave, [window] { SaveTavFile(window->GetFileRef(), smSave); });
    OnTrigger(a.FileSaveAs, [window] { SaveTavFile(window->GetFileRef(), smSaveAs); });
    OnTrigger(a.FileSaveCopy, [window] { SaveTavFile(window->GetFileRef(), smSaveCopy); });
    OnTrigger(a.FileSaveAll, [] { QuerySaveAllFiles(smSave); });
    OnTrigger(a.FileClose, [window] {
        // Close does nothing when the window has no file.
        if (TTavFileRef file = window->GetFileRef())
            CloseTavFile(file);
    });
    OnTrigger(a.FileElevateLevel, [window] {
        if (TTavFile* file = window->File())
            RaiseAccess(*file);
    });
    for (int n = 1; n <= 9; ++n)
        OnTrigger(a.FileOpenAgain[n - 1], [n] {
            QString name = CommonData().FileHistory().Get(n);
            if (!name.isEmpty())
                OpenTavFile(name, true);
        });
    OnTrigger(a.FileQuit, [] {
        // A false result from QuerySaveAllFiles in query mode aborts quitting.
        if (!QuerySaveAllFiles(smQuery))
            return;
        // The terminating flag is set before exit is requested, so it is already on while the
        // event loop winds down.
        SetTerminating(true);
        QCoreApplication::exit(0);
    });

    FRecentMenu = new QMenu(QStringLiteral("&Erneut öffnen"), window);
    FRecentMenu->setObjectName(QStringLiteral("FileHistoryEntries"));
    for (QAction* action : a.FileOpenAgain)
        FRecentMenu->addAction(action);
    // Refreshes the entries through the window's UpdateActions right before the submenu opens, so
    // it shows the current history.
    connect(FRecentMenu, &QMenu::aboutToShow, window, [window] { window->UpdateActions(); });

    FMenu = AddMenu(QStringLiteral("&Datei"));
    FMenu->addAction(a.FileNew);
    FMenu->addAction(a.FileOpen);
    FMenu->addMenu(FRecentMenu);
    FMenu->addAction(a.FileSave);
    FMenu->addAction(a.FileSaveAs);
    FMenu->addAction(a.FileSaveCopy);
    FMenu->addAction(a.FileSaveAll);
    FMenu->addAction(a.FileClose);
    FMenu->addSeparator();
    FMenu->addAction(a.FileElevateLevel);
    FMenu->addSeparator();
    FMenu->addAction(a.FileQuit);
}

void TFileCommands::AddToToolBar(QToolBar* bar)
{
    const TEditorActions& a = Actions();
    bar->addAction(a.FileNew);
    auto* open = new QToolButton(bar);
    open->setDefaultAction(a.FileOpen);
    open->setMenu(FRecentMenu);
    // Clicking the button opens a file, while its arrow shows the recent-files submenu.
    open->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(open);
    bar->addAction(a.FileSave);
}

void TFileCommands::Update()
{
    const TEditorActions& a = Actions();
    TTavFile* file = Window()->File();
    bool hasFile = file != nullptr;
    // hasFile is tested first, so file is never dereferenced when null; saving needs a writable,
    // modified file.
    a.FileSave->setEnabled(hasFile && !file->IsReadOnly() && file->Modified);
    a.FileSaveAs->setEnabled(hasFile);
    a.FileSaveCopy->setEnabled(hasFile);
    a.FileClose->setEnabled(hasFile);
    a.FileSaveAll->setEnabled(!OpenDocuments().empty());
    // Enabled only while the file's Access is below 3.
    a.FileElevateLevel->setEnabled(hasFile && file->Access < 3);
    // Without common data the recent entries keep their previous text and state.
    if (!HasCommonData())
        return;
    TFileHistory& history = CommonData().FileHistory();
    for (int n = 1; n <= 9; ++n) {
        QAction* action = a.FileOpenAgain[n - 1];
        if (n <= history.Count()) {
            // Example: entry 2 shows as "&2  name", so its digit becomes the menu accelerator; the
            // name's ampersands go through EscapeAmpersands.
            action->setText(QString::fromStdString(NewFormat(
                "&{0}  {1}", {n, EscapeAmpersands(history.GetDisplayName(n)).toStdString()})));
            action->setEnabled(true);
            action->setVisible(true);
        } else {
            action->setText(QStringLiteral("(leer)"));
            action->setEnabled(false);
            // Unused slots are disabled, and only slot 1 stays visible, so an empty history still
            // shows one "(leer)" line.
            action->setVisible(n == 1);
        }
    }
}
