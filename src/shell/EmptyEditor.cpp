/*
 * Implements the base editor window: a main window with placeholder content, the file, edit, view
 * and help command groups, a standard tool bar, and a stored placement and tool-bar layout. Each
 * window registers itself in a module-wide list and observes the document it shows through
 * FFileRef. Document notifications and focus and activation changes all end in ScheduleUpdate,
 * which batches them into one queued RunIdle that refreshes the actions and does idle work.
 * InitializeEditor has to run once the derived window is complete. Closing, hiding and dropped
 * files are handled here, including asking to save when this is a modified document's only editor.
 */
#include "shell/EmptyEditor.h"

#include "shell/Commands.h"
#include "shell/EditCommands.h"
#include "shell/FileCommands.h"
#include "shell/HelpCommands.h"
#include "shell/Images.h"
#include "shell/Settings.h"
#include "shell/Themes.h"
#include "shell/ToolbarLayouts.h"
#include "shell/ViewCommands.h"
#include "shell/WindowPlacement.h"
#include "store/EditActions.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <initializer_list>

namespace {

// Every constructed window, in order of creation; the destructor removes it again.
std::vector<TEmptyEditor*> editorWindows;

const QString WindowsSection = QStringLiteral("Windows");

} // namespace

const std::vector<TEmptyEditor*>& EditorWindows()
{
    return editorWindows;
}

TEmptyEditor::TEmptyEditor(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("EmptyEditor"));
    setWindowIcon(Images::ApplicationIcon());
    SetTitle(QStringLiteral("Quorvat 4"));
    // The check keeps each window in the list at most once.
    if (std::find(editorWindows.begin(), editorWindows.end(), this) == editorWindows.end())
        editorWindows.push_back(this);
    FPlaceholder = new QLabel(QStringLiteral("Keine Datei geladen."));
    FPlaceholder->setObjectName(QStringLiteral("Content"));
    FPlaceholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(FPlaceholder);
    menuBar()->setObjectName(QStringLiteral("MenuBar"));
    // The menus in this order: file, edit, view, help.
    FFileCommands = std::make_unique<TFileCommands>(this, FActions);
    FEditCommands = std::make_unique<TEditCommands>(this, FActions);
    FViewCommands = std::make_unique<TViewCommands>(this, FActions);
    FHelpCommands = std::make_unique<THelpCommands>(this, FActions);
    FToolBar = addToolBar(QStringLiteral("Standard"));
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setFloatable(false);
    FToolBar->setIconSize(QSize(16, 16));
    // The file buttons go on the bar before the edit buttons.
    FFileCommands->AddToToolBar(FToolBar);
    FEditCommands->AddToToolBar(FToolBar);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    setAcceptDrops(true);
    FToolbarLayout = new TToolbarLayout(this);
    // A layout change only schedules an update; newly added bars are listed again in the view
    // commands.
    connect(FToolbarLayout, &TToolbarLayout::Changed, this, [this] { ScheduleUpdate(); });
    connect(FToolbarLayout, &TToolbarLayout::BarsAdded, this,
            [this] { FViewCommands->ListToolBars(); });
    ApplyThemeColors();
    connect(&ThemeNotifier(), &TThemeNotifier::ThemeChanged, this, [this] { ApplyThemeColors(); });
    // Called here so the window has a sensible size before InitializeEditor, which calls it again
    // once derived editors have added their defaults.
    DefaultBounds();
    connect(qApp, &QApplication::focusChanged, this, [this] { ScheduleUpdate(); });
}

TEmptyEditor::~TEmptyEditor()
{
    // The focus leaves this window while QWidget's destructor runs; by then
    // it is no editor any more.
    disconnect(qApp, nullptr, this, nullptr);
    // The bars go after this part of the window; nothing may mark them.
    delete FToolbarLayout;
    // Cleared so that code running during the rest of the destruction does not reach the deleted
    // layout.
    FToolbarLayout = nullptr;
    // The observer is removed before the reference is released, so the document does not notify a
    // window that is being destroyed.
    if (TTavFile* file = File())
        file->RemoveObserver(this);
    editorWindows.erase(std::remove(editorWindows.begin(), editorWindows.end(), this),
                        editorWindows.end());
    RemoveTavEditor(this);
    FFileRef.reset();
}

void TEmptyEditor::InitializeEditor()
{
    // A second call does nothing. hideEvent only saves the placement and layout after this has
    // run.
    if (FInitialized)
        return;
    FInitialized = true;
    // Again now that the window is complete: editors add their own defaults.
    DefaultBounds();
    FViewCommands->ListToolBars();
    // The designed layout is kept before the placement and the stored
    // layout are applied.
    RunCommand([this] {
        FToolbarLayout->Initialize();
        LoadPlacement();
    });
    UpdateActions();
}

bool TEmptyEditor::IsMainForm() const
{
    return MainEditor() == this;
}

QString TEmptyEditor::SettingsName() const
{
    return FormRegistryClassName(QString::fromLatin1(metaObject()->className()));
}

// ---------------------------------------------------------------- document

void TEmptyEditor::TavFileNotify(int code, TTavBaseClass* object)
{
    try {
        Notify(code, object);
    } catch (...) {
        // A window that cannot follow a change must not stop the change.
        ReportCurrentException();
    }
}

void TEmptyEditor::Notify(int code, TTavBaseClass* object)
{
    TTavFile* file = File();
    // Only notifications about the document itself change the caption or the busy state; those
    // about other objects only schedule an update.
    if (file && object == static_cast<TTavBaseClass*>(file)) {
        switch (code) {
        case tnChanged:
            UpdateCaption();
            break;
        case tnBusy:
            SetBusy(true);
            break;
        case tnIdle:
            SetBusy(false);
            break;
        default:
            break;
        }
    }
    ScheduleUpdate();
}

bool TEmptyEditor::IsEditorOf(const TTavFile* file) const
{
    return file && File() == file;
}

void TEmptyEditor::ActivateEditor()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TEmptyEditor::SetFile(const TTavFileRef& file)
{
    // Setting the same reference again does nothing; SetFile(nullptr) on a window without a
    // document returns at once.
    if (file == FFileRef)
        return;
    // The old reference stays in a local until the end, so the old document lives through
    // RefreshView and Reregister even when this window held its last reference.
    TTavFileRef old = FFileRef;
    if (old)
        old->GetFile()->RemoveObserver(this);
    FFileRef = file;
    if (file)
        file->GetFile()->AddObserver(this);
    // Reregister runs on both paths, so the registration follows the new document even when
    // refreshing the view throws.
    try {
        RefreshView();
    } catch (...) {
        Reregister();
        throw;
    }
    Reregister();
    old.reset(); // the last holder destroys the document here
    ScheduleUpdate();
}

void TEmptyEditor::RefreshView()
{
    UpdateCaption();
}

void TEmptyEditor::UpdateCaption()
{
    TTavFile* file = File();
    if (file)
        SetTitle(QString::fromStdString(file->DisplayName()) + QStringLiteral(" - Quorvat"));
    else
        SetTitle(QStringLiteral("Quorvat"));
}

void TEmptyEditor::SetTitle(const QString& title)
{
    // An unchanged title is skipped before the window title is touched.
    if (title == FTitle)
        return;
    FTitle = title;
#ifdef QUORVAT_PRERELEASE
    // In a prerelease build the title carries a warning unless the program was started with the
    // argument "screenshots".
    if (!QCoreApplication::arguments().contains(QStringLiteral("screenshots"))) {
        setWindowTitle(title + QStringLiteral(" [ ENTWICKLUNGSVERSION! NUR ZUM TESTEN! ]"));
        return;
    }
#endif
    setWindowTitle(title);
}

void TEmptyEditor::SetBusy(bool busy)
{
    FBusy = busy;
    if (busy) {
        statusBar()->showMessage(QStringLiteral("In Arbeit..."));
        // repaint draws the message at once, since the busy work can keep the event loop from
        // painting it.
        statusBar()->repaint();
    } else {
        statusBar()->clearMessage();
    }
}

void TEmptyEditor::BringToFrontAsync()
{
    // Queued, so showing and activating happen only after the current event has been processed.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isVisible())
                show();
            ActivateEditor();
        },
        Qt::QueuedConnection);
}

bool TEmptyEditor::QueryEditCommand(int command, int flags, int source)
{
    return DoEditAction(command, GetSelection(flags, source), false);
}

bool TEmptyEditor::ExecuteEditCommand(int command, int flags, int source)
{
    // Pending edits are committed before the command runs; QueryEditCommand does not commit.
    CommitEdits();
    return DoEditAction(command, GetSelection(flags, source), true);
}

void TEmptyEditor::UndoSteps(int count)
{
    TTavFile* file = File();
    if (!file || count < 1)
        return;
    CommitEdits();
    // The undo list is passed the number of extra steps: a count of 1 passes 0, and a count of 3
    // passes 2.
    file->Undo->Undo(count - 1);
}

void TEmptyEditor::RedoSteps(int count)
{
    TTavFile* file = File();
    if (!file || count < 1)
        return;
    CommitEdits();
    file->Undo->Redo(count - 1);
}

// ---------------------------------------------------------------- placement

void TEmptyEditor::DefaultBounds()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Example: an available area of 1920x1040 becomes 1792x912 with 64-pixel margins. On a screen
    // narrower than 328 or lower than 278 pixels the margins would leave less than 200x150, so the
    // full area is used instead.
    QRect area = screen->availableGeometry().adjusted(64, 64, -64, -64);
    if (area.width() < 200 || area.height() < 150)
        area = screen->availableGeometry();
    setGeometry(area);
}

void TEmptyEditor::LoadPlacement()
{
    TSettings& settings = AppSettings();
    QString own = SettingsName();
    // A derived window first loads the base window's placement as a fallback, then its own on top
    // of it.
    if (own != QStringLiteral("EmptyEditor"))
        LoadWindowPlacement(settings, WindowsSection, QStringLiteral("EmptyEditor"), this);
    LoadWindowPlacement(settings, WindowsSection, own, this);
}

void TEmptyEditor::SavePlacement()
{
    SaveWindowPlacement(AppSettings(), WindowsSection, SettingsName(), this);
}

void TEmptyEditor::ResetLayout()
{
    FToolbarLayout->Reset();
}

void TEmptyEditor::ApplyThemeColors()
{
    // Only the background is set here; the rest of the palette keeps
    // following the application's.
    QPalette p = palette();
    p.setColor(QPalette::Window, FormColor());
    setPalette(p);
}

// ---------------------------------------------------------------- events

void TEmptyEditor::Reregister()
{
    // While the program is terminating, the registration is left as it is.
    if (IsTerminating())
        return;
    // A window counts as an editor only while it shows a document and is visible.
    if (File() && isVisible())
        AddTavEditor(this);
    else
        RemoveTavEditor(this);
}

void TEmptyEditor::closeEvent(QCloseEvent* event)
{
    // The main window closes without asking and, unless the program is already terminating, ends
    // the event loop once the current event is done; other windows may refuse to close.
    if (IsTerminating() || IsMainForm()) {
        event->accept();
        if (IsMainForm() && !IsTerminating())
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return;
    }
    bool allowed = true;
    bool completed = RunCommand([&] {
        CommitEdits();
        TTavFile* file = File();
        // Only the last editor of a modified document asks whether to save. Cancelling keeps the
        // window open, and so does an error inside RunCommand.
        if (file && file->Modified && file->IsOnlyEditor(this))
            allowed = SaveTavFile(FFileRef, smQuery) != idCancel;
    });
    if (!completed || !allowed) {
        event->ignore();
        return;
    }
    event->accept();
    // The document is released only after the close has been accepted, so it can be destroyed if
    // this window held the last reference.
    RunCommand([this] { SetFile(nullptr); });
}

void TEmptyEditor::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The main window activates itself only the first time it is shown.
    if (!FShownOnce && IsMainForm())
        ActivateEditor();
    FShownOnce = true;
    Reregister();
    ScheduleUpdate();
}

void TEmptyEditor::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // Spontaneous hides, such as minimizing through the window system, neither change the
    // registration nor save the placement.
    if (event->spontaneous())
        return;
    Reregister();
    if (FInitialized)
        RunCommand([this] {
            SavePlacement();
            FToolbarLayout->SaveOnHide();
        });
}

void TEmptyEditor::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        Reregister();
        ScheduleUpdate();
    }
}

void TEmptyEditor::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    // A drag is accepted as soon as it carries at least one local file; any other drag goes to the
    // base class.
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
    }
    QMainWindow::dragEnterEvent(event);
}

void TEmptyEditor::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls())
        return;
    QStringList files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    // The drop is accepted even when no URL was local; files is then empty and nothing opens.
    event->acceptProposedAction();
    // Opened after the drop has ended, so that a message box does not run
    // inside the drag and drop loop of the platform.
    QTimer::singleShot(0, qApp, [files] {
        // Each file opens under its own RunCommand, so a failure on one file does not stop the
        // rest.
        for (const QString& name : files)
            RunCommand([&] { OpenTavFile(name, true); });
    });
}

// ---------------------------------------------------------------- idle work

void TEmptyEditor::ScheduleUpdate()
{
    // Any number of requests before the next turn of the event loop collapse into a single
    // RunIdle.
    if (FUpdatePending)
        return;
    FUpdatePending = true;
    QTimer::singleShot(0, this, [this] { RunIdle(); });
}

void TEmptyEditor::RunIdle()
{
    // Cleared before the work, so an update requested during it schedules a new pass.
    FUpdatePending = false;
    RunCommand([this] {
        UpdateActions();
        IdleWork();
    });
    // A separate RunCommand lets the layout be saved even when updating the actions or the idle
    // work failed.
    RunCommand([this] { FToolbarLayout->IdleSave(); });
}

void TEmptyEditor::SetContent(QWidget* content)
{
    // setCentralWidget deletes the previous central widget, so the placeholder pointer is
    // forgotten first; this happens only while the placeholder is still showing.
    if (centralWidget() == FPlaceholder)
        FPlaceholder = nullptr;
    setCentralWidget(content);
}

void TEmptyEditor::InsertMenu(QMenu* menu)
{
    // New menus go before the help menu, which keeps help last.
    menuBar()->insertMenu(HelpMenu()->menuAction(), menu);
}

void TEmptyEditor::UpdateActions()
{
    // The groups are updated in menu order.
    for (TCommandGroup* group : std::initializer_list<TCommandGroup*>{
             FFileCommands.get(), FEditCommands.get(), FViewCommands.get(), FHelpCommands.get()})
        group->Update();
}

QMenu* TEmptyEditor::FileMenu() const
{
    return FFileCommands->Menu();
}

void TEmptyEditor::InsertPrintActions(const QList<QAction*>& actions)
{
    QMenu* file = FileMenu();
    if (!file)
        return;
    QAction* before = nullptr;
    const QList<QAction*> items = file->actions();
    // before becomes the item that follows "actFileClose". If there is no such item, or it is the
    // last one, before stays null and the separator and print actions are appended at the end of
    // the menu.
    for (int i = 0; i + 1 < items.size(); ++i)
        if (items[i]->objectName() == QLatin1String("actFileClose"))
            before = items[i + 1];
    file->insertSeparator(before);
    file->insertActions(before, actions);
}

QMenu* TEmptyEditor::EditMenu() const
{
    return FEditCommands->Menu();
}

QMenu* TEmptyEditor::ViewMenu() const
{
    return FViewCommands->Menu();
}

QMenu* TEmptyEditor::HelpMenu() const
{
    return FHelpCommands->Menu();
}

QMenu* TEmptyEditor::RecentFilesMenu() const
{
    return FFileCommands->RecentFilesMenu();
}

THistoryDropDown* TEmptyEditor::UndoList() const
{
    return FEditCommands->UndoList();
}

THistoryDropDown* TEmptyEditor::RedoList() const
{
    return FEditCommands->RedoList();
}

QToolButton* TEmptyEditor::UndoButton() const
{
    return FEditCommands->UndoButton();
}
