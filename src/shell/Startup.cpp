#include "shell/Startup.h"

#include "shell/Commands.h"
#include "shell/CommonData.h"
#include "shell/DdeCommands.h"
#include "shell/EmptyEditor.h"
#include "shell/Images.h"
#include "shell/QtUserInteraction.h"
#include "shell/Settings.h"
#include "shell/SingleInstance.h"
#include "shell/SplashForm.h"
#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "store/TavSession.h"

#include <QDialog>
#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

TQtUserInteraction& Interaction()
{
    static TQtUserInteraction instance;
    return instance;
}

// For scripted runs (tests, screenshots): with QUORVAT_CLOSE_WINDOWS set to a
// number of milliseconds, a timer closes one window per interval and reports
// it on stderr: first an open message box (answered with its escape button),
// else the newest visible editor window, through the window system's close
// path as the window's close button would. With QUORVAT_SCREENSHOTS naming a
// folder, each window is first saved there as a picture ("1.png", ...): the
// whole screen under X11, the window's content elsewhere.
void StartScriptedClosing(QObject* owner)
{
    bool ok = false;
    int interval = qEnvironmentVariableIntValue("QUORVAT_CLOSE_WINDOWS", &ok);
    if (!ok || interval <= 0)
        return;
    auto* timer = new QTimer(owner);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            QString text = modal->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                text = box->text().simplified();
            std::fprintf(stderr, "quorvat: closing dialog \"%s\"\n", qPrintable(text));
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        const auto& windows = EditorWindows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            TEmptyEditor* window = *it;
            if (!window->isVisible() || !window->windowHandle())
                continue;
            QString folder = qEnvironmentVariable("QUORVAT_SCREENSHOTS");
            if (!folder.isEmpty()) {
                static int shot = 0;
                QString name = QStringLiteral("%1/%2.png").arg(folder).arg(++shot);
                QPixmap picture = window->grab();
                if (QGuiApplication::platformName() == QStringLiteral("xcb") && window->screen())
                    picture = window->screen()->grabWindow(0);
                picture.save(name);
                std::fprintf(stderr, "quorvat: picture %s\n", qPrintable(name));
            }
            std::fprintf(stderr, "quorvat: closing window \"%s\"\n",
                         qPrintable(window->windowTitle()));
            window->windowHandle()->close();
            return;
        }
    });
    timer->start();
}

// The command line handed to the running program: this program's file and
// the documents with full paths, since the running program has its own
// working folder.
QString OwnCommandLine()
{
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.isEmpty())
        return {};
    arguments[0] = QCoreApplication::applicationFilePath();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        arguments[i] = QDir::current().absoluteFilePath(arguments[i]);
    return JoinCommandLine(arguments);
}

} // namespace

TQuorvatApplication::TQuorvatApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Velmora"));
    setApplicationName(QStringLiteral("Quorvat"));
    // No display name: the platform would append it to every window title.
    setApplicationVersion(QStringLiteral("4.0"));
    setQuitOnLastWindowClosed(false);
    setWindowIcon(Images::ApplicationIcon());
}

bool TQuorvatApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

void InstallTranslations(QCoreApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    static QTranslator qtbase;
    QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (qtbase.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                    QStringLiteral("_"), folder))
        app.installTranslator(&qtbase);
}

void RegisterDocumentClasses()
{
    RegisterTavEditor(TTavCatalog::ClassInfo());
    RegisterTavEditor(TTavExam::ClassInfo());
    RegisterTavEditor(TTavSession::ClassInfo());
}

TEmptyEditor* StartQuorvat(const QStringList& files, const std::function<void()>& beforeFiles)
{
    ResetEditorRegistryState();
    CreateCommonData();
    SetUserInteraction(&Interaction());
    auto* main = new TEmptyEditor;
    SetMainEditor(main);
    main->InitializeEditor();
    if (beforeFiles)
        beforeFiles();
    for (const QString& name : files)
        RunCommand([&] { OpenTavFile(name, true); });
    if (OpenEditors().empty())
        main->show();
    return main;
}

void EndQuorvat()
{
    SetTerminating(true);
    auto* main = dynamic_cast<TEmptyEditor*>(MainEditor());
    std::vector<TEmptyEditor*> windows = EditorWindows();
    // Windows still open when the program ends (the quit command) keep
    // their placement as if they had been closed.
    for (TEmptyEditor* window : windows)
        if (window->isVisible())
            RunCommand([window] { window->SavePlacement(); });
    for (TEmptyEditor* window : windows)
        if (window != main)
            delete window;
    delete main;
    SetMainEditor(nullptr);
    DestroyCommonData();
    SetUserInteraction(nullptr);
    SetTerminating(false);
}

int RunQuorvat(int& argc, char** argv, const std::function<void()>& registerEditors)
{
    TQuorvatApplication app(argc, argv);
    InstallTranslations(app);
    RegisterDocumentClasses();
    if (registerEditors)
        registerEditors();
    QStringList files = QCoreApplication::arguments().mid(1);
    const bool scripted = qEnvironmentVariableIsSet("QUORVAT_CLOSE_WINDOWS");
    TInstanceLock lock;
    if (!lock.TryLock()) {
        // Another start of this user runs: it opens our documents. When it
        // does not take them (still starting, not answering), and it does
        // not end meanwhile, this start opens them itself.
        bool becameFirst = false;
        if (HandOverToRunningInstance(HandOverMacro(OwnCommandLine()), lock, becameFirst))
            return 0;
        if (!becameFirst)
            std::fprintf(stderr, "quorvat: the running program did not answer\n");
    }
    // For scripted runs: with QUORVAT_AWAIT_HANDOVER the windows are closed
    // only after a macro from another start has run.
    if (!qEnvironmentVariableIsSet("QUORVAT_AWAIT_HANDOVER"))
        StartScriptedClosing(&app);
    std::unique_ptr<TDdeServer> server;
    QPointer<TSplashForm> splash = new TSplashForm;
    splash->ShowSplash();
    StartQuorvat(files, [&] {
        if (!lock.IsLocked())
            return;
        server = std::make_unique<TDdeServer>();
        if (!server->Listen()) {
            std::fprintf(stderr, "quorvat: cannot serve %s\n", qPrintable(InstanceServerName()));
            return;
        }
        if (scripted)
            std::fprintf(stderr, "quorvat: serving %s\n", qPrintable(InstanceServerName()));
        if (qEnvironmentVariableIsSet("QUORVAT_AWAIT_HANDOVER"))
            QObject::connect(
                server.get(), &TDdeServer::MacroExecuted, &app,
                [&app] { StartScriptedClosing(&app); }, Qt::SingleShotConnection);
    });
    if (splash)
        splash->StartCloseTimer();
    int code = app.exec();
    delete splash.data(); // when the program ended before it closed
    server.reset();
    EndQuorvat();
    return code;
}
