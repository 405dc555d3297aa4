#include "shell/Startup.h"

#include "shell/CommonData.h"
#include "shell/Commands.h"
#include "shell/EmptyEditor.h"
#include "shell/Images.h"
#include "shell/QtUserInteraction.h"
#include "shell/Settings.h"
#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "store/TavSession.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace {

TQtUserInteraction& Interaction()
{
    static TQtUserInteraction instance;
    return instance;
}

} // namespace

TQuorvatApplication::TQuorvatApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Velmora"));
    setApplicationName(QStringLiteral("Quorvat"));
    setApplicationDisplayName(QStringLiteral("Quorvat"));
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
    TEmptyEditor* main = MainEditor();
    std::vector<TEmptyEditor*> windows = EditorWindows();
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
    StartQuorvat(files);
    int code = app.exec();
    EndQuorvat();
    return code;
}
