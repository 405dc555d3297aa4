// The commands of the base window: actions, menus, the standard toolbar and
// the update rules that set their state and captions.

#include "shell/Commands.h"
#include "shell/CommonData.h"
#include "shell/EditCommands.h"
#include "shell/EmptyEditor.h"
#include "shell/HistoryDropDown.h"
#include "shell/Images.h"
#include "support/Messages.h"
#include "support/UserInteraction.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// Creates an action owned by `owner` and gives it an object name. Shortcuts are set only when the
// list is non-empty, and an icon only when `image` is 0 or more, so the default of -1 means no
// icon. The status tip is the caption passed through StripShortcut, so the status bar shows it
// without the accelerator marker.
QAction* MakeAction(QObject* owner, const char* name, const QString& caption,
                    const QList<QKeySequence>& shortcuts = {}, int image = -1)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcuts.isEmpty())
        action->setShortcuts(shortcuts);
    if (image >= 0)
        action->setIcon(Images::MenuIcon(image));
    action->setStatusTip(StripShortcut(caption));
    return action;
}

// Converts the document's std::string values to QString with QString::fromStdString, which reads
// them as UTF-8; used for undo step names and for captions built by NewFormat.
QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// Fills FActions with every base-window action and connects each one to its handler; CreateMenus
// and CreateToolBar only place these actions, so this must run before them. The recent-file
// actions start with the caption "(leer)", and UpdateActions gives them their real captions later.
void TEmptyEditor::CreateActions()
{
    using Images::TMenuImage;
    TActions& a = FActions;
    a.FileNew = MakeAction(this, "actFileNew", QStringLiteral("&Neu"), {}, Images::miNew);
    a.FileOpen = MakeAction(this, "actFileOpen", QStringLiteral("Ö&ffnen..."),
                            {QKeySequence(Qt::CTRL | Qt::Key_O)}, Images::miOpen);
    a.FileSave = MakeAction(this, "actFileSave", QStringLiteral("&Speichern"),
                            {QKeySequence(Qt::CTRL | Qt::Key_S)}, Images::miSave);
    a.FileSaveAs = MakeAction(this, "actFileSaveAs", QStringLiteral("Speichern &unter..."));
    a.FileSaveCopy = MakeAction(this, "actFileSaveCopy", QStringLiteral("&Kopie speichern..."));
    a.FileSaveAll = MakeAction(this, "actFileSaveAll", QStringLiteral("&Alle speichern"), {},
                               Images::miSaveAll);
    a.FileClose =
        MakeAction(this, "actFileClose", QStringLiteral("Schließen"), {}, Images::miClose);
    a.FilePrint =
        MakeAction(this, "actFilePrint", QStringLiteral("&Drucken..."), {}, Images::miPrint);
    // Print starts disabled and is left out of the window-level action list below.
    a.FilePrint->setEnabled(false);
    a.FileElevateLevel =
        MakeAction(this, "actFileElevateLevel", QStringLiteral("Berechtigungsstufe anheben..."));
    // Nine recent-file slots: n runs from 1 to 9, the action is stored at index n-1 and data()
    // holds n. The same 1-based n is used for the history lookup here and in UpdateActions.
    for (int n = 1; n <= 9; ++n) {
        QByteArray name = "actFileOpenAgain" + QByteArray::number(n);
        a.FileOpenAgain[n - 1] = MakeAction(this, name.constData(), QStringLiteral("(leer)"));
        a.FileOpenAgain[n - 1]->setData(n);
    }
    a.FileQuit = MakeAction(this, "actFileQuit", QStringLiteral("&Beenden"));
    a.EditUndo =
        MakeAction(this, "actEditUndo", QStringLiteral("&Rückgängig"),
                   {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)},
                   Images::miUndo);
    a.EditRedo = MakeAction(
        this, "actEditRedo", QStringLiteral("&Wiederherstellen"),
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace)},
        Images::miRedo);
    a.EditCut =
        MakeAction(this, "actEditCut", QStringLiteral("&Ausschneiden"),
                   {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
                   Images::miCut);
    a.EditCopy =
        MakeAction(this, "actEditCopy", QStringLiteral("&Kopieren"),
                   {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)},
                   Images::miCopy);
    a.EditPaste =
        MakeAction(this, "actEditPaste", QStringLiteral("&Einfügen"),
                   {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
                   Images::miPaste);
    a.ViewReset = MakeAction(this, "actViewReset", QStringLiteral("&Zurücksetzen"));
    a.HelpHelp =
        MakeAction(this, "actHelpHelp", QStringLiteral("&Hilfe"), {QKeySequence(Qt::Key_F1)});
    a.HelpInfo = MakeAction(this, "actHelpInfo", QStringLiteral("Inf&o..."));

    // Adding the actions to the window makes their shortcuts active in this window as well as in
    // the menus. The recent-file and print actions are not in this list.
    for (QAction* action :
         {a.FileNew, a.FileOpen, a.FileSave, a.FileSaveAs, a.FileSaveCopy, a.FileSaveAll,
          a.FileClose, a.FileElevateLevel, a.FileQuit, a.EditUndo, a.EditRedo, a.EditCut,
          a.EditCopy, a.EditPaste, a.ViewReset, a.HelpHelp, a.HelpInfo})
        addAction(action);

    // Wraps every handler: RunCommand runs it, then ScheduleUpdate queues one refresh of the
    // action states, because the command may have changed the document, the selection or the file
    // list.
    auto command = [this](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this, [this, handler] {
            RunCommand(handler);
            ScheduleUpdate();
        });
    };
    command(a.FileNew, [] { NewTavFileWithDialog(); });
    command(a.FileOpen, [] { OpenTavFileWithDialog(); });
    // The save commands read the window's file reference when they are triggered, so they act on
    // whatever document the window shows at that moment.
    command(a.FileSave, [this] { SaveTavFile(GetFileRef(), smSave); });
    command(a.FileSaveAs, [this] { SaveTavFile(GetFileRef(), smSaveAs); });
    command(a.FileSaveCopy, [this] { SaveTavFile(GetFileRef(), smSaveCopy); });
    command(a.FileSaveAll, [] { QuerySaveAllFiles(smSave); });
    command(a.FileClose, [this] {
        if (TTavFileRef file = GetFileRef())
            CloseTavFile(file);
    });
    command(a.FileElevateLevel, [this] {
        if (TTavFile* file = File())
            RaiseAccess(*file);
    });
    // Each recent-file handler captures its slot number n by value and looks the name up only when
    // triggered, so it opens whatever is at that position of the history at that time. An empty
    // name does nothing.
    for (int n = 1; n <= 9; ++n)
        command(a.FileOpenAgain[n - 1], [n] {
            QString name = CommonData().FileHistory().Get(n);
            if (!name.isEmpty())
                OpenTavFile(name, true);
        });
    // Quit stops when QuerySaveAllFiles(smQuery) returns false. Otherwise it sets the terminating
    // flag before leaving the event loop with exit code 0.
    command(a.FileQuit, [] {
        if (!QuerySaveAllFiles(smQuery))
            return;
        SetTerminating(true);
        QCoreApplication::exit(0);
    });
    command(a.EditUndo, [this] { UndoSteps(1); });
    command(a.EditRedo, [this] { RedoSteps(1); });
    // Cut, copy and paste go to ExecuteEditCommand with the focused view as source. These flags
    // must match the ones UpdateActions passes to QueryEditCommand, so that an enabled action is
    // queried the same way it executes: cut requires efWritable, paste requires efWritable and may
    // fall back to the current object.
    command(a.EditCut, [this] { ExecuteEditCommand(eaCut, efWritable | efNotCurrent, ssFocused); });
    command(a.EditCopy, [this] { ExecuteEditCommand(eaCopy, efNotCurrent, ssFocused); });
    command(a.EditPaste,
            [this] { ExecuteEditCommand(eaPaste, efWritable | efFallBackToCurrent, ssFocused); });
    command(a.ViewReset, [this] { ResetLayout(); });
    command(a.HelpHelp, [this] { ShowHelp(); });
    command(a.HelpInfo, [this] { ShowInfo(); });
}

// Builds the menu bar from the actions made by CreateActions. The recent-files submenu is created
// first because the file menu embeds it, and CreateToolBar later reuses FRecentMenu as the
// drop-down of the open button.
void TEmptyEditor::CreateMenus()
{
    const TActions& a = FActions;
    menuBar()->setObjectName(QStringLiteral("MenuBar"));

    FRecentMenu = new QMenu(QStringLiteral("&Erneut öffnen"), this);
    FRecentMenu->setObjectName(QStringLiteral("FileHistoryEntries"));
    for (QAction* action : a.FileOpenAgain)
        FRecentMenu->addAction(action);
    connect(FRecentMenu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });

    FFileMenu = menuBar()->addMenu(QStringLiteral("&Datei"));
    FFileMenu->addAction(a.FileNew);
    FFileMenu->addAction(a.FileOpen);
    FFileMenu->addMenu(FRecentMenu);
    FFileMenu->addAction(a.FileSave);
    FFileMenu->addAction(a.FileSaveAs);
    FFileMenu->addAction(a.FileSaveCopy);
    FFileMenu->addAction(a.FileSaveAll);
    FFileMenu->addAction(a.FileClose);
    FFileMenu->addSeparator();
    FFileMenu->addAction(a.FileElevateLevel);
    FFileMenu->addSeparator();
    FFileMenu->addAction(a.FileQuit);

    FEditMenu = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    FEditMenu->addAction(a.EditUndo);
    FEditMenu->addAction(a.EditRedo);
    FEditMenu->addSeparator();
    FEditMenu->addAction(a.EditCut);
    FEditMenu->addAction(a.EditCopy);
    FEditMenu->addAction(a.EditPaste);

    FViewMenu = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    FToolbarsMenu = FViewMenu->addMenu(QStringLiteral("&Toolbars"));
    FViewMenu->addAction(a.ViewReset);

    FHelpMenu = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    FHelpMenu->addAction(a.HelpHelp);
    FHelpMenu->addSeparator();
    FHelpMenu->addAction(a.HelpInfo);

    // Refreshing on aboutToShow brings captions and enabled states up to date each time one of
    // these menus opens, whether or not an idle update has already run.
    for (QMenu* menu : {FFileMenu, FEditMenu, FViewMenu, FHelpMenu})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}

// Builds the standard toolbar and needs FRecentMenu from CreateMenus. Open, undo and redo are
// split tool buttons: a click runs the default action, and the arrow opens the attached menu.
void TEmptyEditor::CreateToolBar()
{
    const TActions& a = FActions;
    FToolBar = addToolBar(QStringLiteral("Standard"));
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setFloatable(false);
    FToolBar->setIconSize(QSize(16, 16));
    FToolBar->addAction(a.FileNew);

    auto* open = new QToolButton(FToolBar);
    open->setDefaultAction(a.FileOpen);
    open->setMenu(FRecentMenu);
    open->setPopupMode(QToolButton::MenuButtonPopup);
    FToolBar->addWidget(open);
    FToolBar->addAction(a.FileSave);
    FToolBar->addSeparator();
    FToolBar->addAction(a.EditCut);
    FToolBar->addAction(a.EditCopy);
    FToolBar->addAction(a.EditPaste);
    FToolBar->addSeparator();

    // Each list is filled by FillHistoryList just before it opens. Chosen passes the number of
    // steps picked, and that many steps are undone or redone inside one command, followed by a
    // single update.
    FUndoList = new THistoryDropDown(QStringLiteral("Rückgängig {0} Aktion|+en|Abbrechen"), this);
    FUndoList->setObjectName(QStringLiteral("menuEditUndoList"));
    FRedoList =
        new THistoryDropDown(QStringLiteral("Wiederherstellen {0} Aktion|+en|Abbrechen"), this);
    FRedoList->setObjectName(QStringLiteral("menuEditRedoList"));
    connect(FUndoList, &QMenu::aboutToShow, this, [this] { FillHistoryList(FUndoList, true); });
    connect(FRedoList, &QMenu::aboutToShow, this, [this] { FillHistoryList(FRedoList, false); });
    connect(FUndoList, &THistoryDropDown::Chosen, this, [this](int count) {
        RunCommand([&] { UndoSteps(count); });
        ScheduleUpdate();
    });
    connect(FRedoList, &THistoryDropDown::Chosen, this, [this](int count) {
        RunCommand([&] { RedoSteps(count); });
        ScheduleUpdate();
    });

    FUndoButton = new QToolButton(FToolBar);
    FUndoButton->setDefaultAction(a.EditUndo);
    FUndoButton->setMenu(FUndoList);
    FUndoButton->setPopupMode(QToolButton::MenuButtonPopup);
    FToolBar->addWidget(FUndoButton);
    FRedoButton = new QToolButton(FToolBar);
    FRedoButton->setDefaultAction(a.EditRedo);
    FRedoButton->setMenu(FRedoList);
    FRedoButton->setPopupMode(QToolButton::MenuButtonPopup);
    FToolBar->addWidget(FRedoButton);
}

// Fills an undo or redo drop-down with the names of at most 99 steps of the document, converted
// from UTF-8. Without a file the list receives an empty name list. The names are read inside
// RunCommand, in the same way commands are run.
void TEmptyEditor::FillHistoryList(THistoryDropDown* list, bool undo)
{
    QStringList names;
    RunCommand([&] {
        if (TTavFile* file = File()) {
            std::vector<std::string> steps;
            if (undo)
                file->Undo->UndoNames(steps, 99);
            else
                file->Undo->RedoNames(steps, 99);
            for (const auto& s : steps)
                names << FromUtf8(s);
        }
    });
    list->SetNames(names);
}

// Sets the enabled state and captions of the actions from the current document. Save needs a file
// that is not read-only and is modified. Elevate needs file->Access below 3; for example, Access 3
// disables it. Save all depends only on whether any document is open.
void TEmptyEditor::UpdateActions()
{
    const TActions& a = FActions;
    TTavFile* file = File();
    bool hasFile = file != nullptr;
    a.FileSave->setEnabled(hasFile && !file->IsReadOnly() && file->Modified);
    a.FileSaveAs->setEnabled(hasFile);
    a.FileSaveCopy->setEnabled(hasFile);
    a.FileClose->setEnabled(hasFile);
    a.FileSaveAll->setEnabled(!OpenDocuments().empty());
    a.FileElevateLevel->setEnabled(hasFile && file->Access < 3);

    // Index 0 is the next step to undo or redo. An empty name means there is nothing to do, which
    // both disables the action and puts "Nicht möglich" into the caption in place of a name.
    std::string undoName = hasFile ? file->Undo->UndoName(0) : std::string();
    std::string redoName = hasFile ? file->Undo->RedoName(0) : std::string();
    // Step names have their ampersands escaped so that they appear literally instead of becoming
    // accelerators; the '&' at the start of the pattern stays the accelerator.
    a.EditUndo->setText(FromUtf8(
        NewFormat("&Rückgängig: {0}",
                  {undoName.empty() ? std::string("Nicht möglich")
                                    : EscapeAmpersands(FromUtf8(undoName)).toStdString()})));
    a.EditUndo->setEnabled(!undoName.empty());
    a.EditRedo->setText(FromUtf8(
        NewFormat("&Wiederherstellen: {0}",
                  {redoName.empty() ? std::string("Nicht möglich")
                                    : EscapeAmpersands(FromUtf8(redoName)).toStdString()})));
    a.EditRedo->setEnabled(!redoName.empty());

    a.EditCut->setEnabled(QueryEditCommand(eaCut, efWritable | efNotCurrent, ssFocused));
    a.EditCopy->setEnabled(QueryEditCommand(eaCopy, efNotCurrent, ssFocused));
    a.EditPaste->setEnabled(QueryEditCommand(eaPaste, efWritable | efFallBackToCurrent, ssFocused));

    // Recent-file captions number each slot with an accelerator: slot 2 becomes "&2  " followed by
    // the escaped display name. Slots beyond history.Count() show "(leer)" and are disabled, and
    // only slot 1 stays visible, so an empty history still shows one entry. Nothing changes while
    // HasCommonData is false.
    if (HasCommonData()) {
        TFileHistory& history = CommonData().FileHistory();
        for (int n = 1; n <= 9; ++n) {
            QAction* action = a.FileOpenAgain[n - 1];
            if (n <= history.Count()) {
                action->setText(FromUtf8(NewFormat(
                    "&{0}  {1}", {n, EscapeAmpersands(history.GetDisplayName(n)).toStdString()})));
                action->setEnabled(true);
                action->setVisible(true);
            } else {
                action->setText(QStringLiteral("(leer)"));
                action->setEnabled(false);
                action->setVisible(n == 1);
            }
        }
    }
}

// Searches two paths relative to the executable's directory, ../share/quorvat/help first and then
// help/, and opens the first index.html that exists with the desktop's default handler. If that
// file exists but cannot be opened, an error is shown and the second path is not tried. If neither
// exists, a different error is shown.
void TEmptyEditor::ShowHelp()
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

// Shows the about box with the application title as its heading.
void TEmptyEditor::ShowInfo()
{
    QMessageBox::about(this, QStringLiteral("Info"),
                       QStringLiteral("<h3>%1</h3><p>Fragenkataloge, schriftliche Arbeiten und "
                                      "Lernsitzungen für Lehrkräfte und Ausbilder.</p>")
                           .arg(ApplicationTitle()));
}
