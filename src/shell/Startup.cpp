#include "shell/Startup.h"

#include "shell/Commands.h"
#include "shell/CommonData.h"
#include "shell/EmptyEditor.h"
#include "shell/Images.h"
#include "shell/QtUserInteraction.h"
#include "shell/Settings.h"
#include "shell/SplashForm.h"
#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "store/TavSession.h"

#include <QDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <cstdio>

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

TEmptyEditor* StartQuorvat(const QStringList& files)
{
    ResetEditorRegistryState();
    CreateCommonData();
    SetUserInteraction(&Interaction());
    auto* main = new TEmptyEditor;
    SetMainEditor(main);
    main->InitializeEditor();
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
    StartScriptedClosing(&app);
    QPointer<TSplashForm> splash = new TSplashForm;
    splash->ShowSplash();
    StartQuorvat(files);
    if (splash)
        splash->StartCloseTimer();
    int code = app.exec();
    delete splash.data(); // when the program ended before it closed
    EndQuorvat();
    return code;
}
