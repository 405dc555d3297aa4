/*
 * Copies the help pages built into the program's resources into a per-version folder under the
 * user's application data location, then opens the start page. The URL goes to a replaceable
 * opener, or to the desktop's handler when none is set. WriteHelpPages registers the resource,
 * creates the folder and writes each page only when its bytes differ from the file already there.
 * OpenHelp turns any ETavError from that, or a failed open, into a single error message.
 * MakeAboutForm builds the about dialog, whose help button runs OpenHelp, and THelpCommands puts
 * the F1 help action and the info action into the window and its help menu.
 */
#include "shell/HelpCommands.h"

#include "shell/Commands.h"
#include "shell/EmptyEditor.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

// WriteHelpPages calls this before listing ':/help', so the pages are registered by the time that
// directory is read.
static void InitHelpResources()
{
    // The pages live in the static shell library; the linker keeps them only
    // when something refers to them.
    Q_INIT_RESOURCE(help);
}

namespace {

// A function-local static, so the opener exists on first use whatever the order of static
// initialisation; SetHelpUrlOpener assigns into it and OpenUrl reads it.
THelpUrlOpener& UrlOpener()
{
    static THelpUrlOpener opener;
    return opener;
}

bool OpenUrl(const QUrl& url)
{
    // An empty std::function tests false, so with no opener set, or after an empty one was set,
    // the URL goes to QDesktopServices; otherwise the opener's result is returned as it is.
    if (UrlOpener())
        return UrlOpener()(url);
    return QDesktopServices::openUrl(url);
}

// Writes `source` to `target` unless the same bytes are there already.
void WritePage(const QString& source, const QString& target)
{
    QFile in(source);
    // A resource page that cannot be opened throws ETavError, which OpenHelp turns into its
    // message.
    if (!in.open(QIODevice::ReadOnly))
        throw ETavError("Die Hilfeseite " + source.toStdString() + " fehlt im Programm.");
    QByteArray bytes = in.readAll();
    QFile present(target);
    // If the target is missing or unreadable the open fails, the comparison is skipped and the
    // page is written; equal bytes leave the file untouched.
    if (present.open(QIODevice::ReadOnly) && present.readAll() == bytes)
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any earlier page in place; fewer bytes written than the page holds counts
    // as a failure.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw ETavError("Die Hilfeseite " + QDir::toNativeSeparators(target).toStdString() +
                        " konnte nicht geschrieben werden: " + out.errorString().toStdString());
}

} // namespace

void SetHelpUrlOpener(THelpUrlOpener opener)
{
    UrlOpener() = std::move(opener);
}

QString WriteHelpPages()
{
    InitHelpResources();
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // With no writable data location this throws before any folder is made.
    if (base.isEmpty())
        throw ETavError("Es gibt keinen Ordner für die Daten des Programms.");
    QString version = QCoreApplication::applicationVersion();
    // E.g. version "2.1" gives "<base>/help/2.1"; with no version set the folder is
    // "<base>/help/0".
    QString folder =
        base + QStringLiteral("/help/") + (version.isEmpty() ? QStringLiteral("0") : version);
    // mkpath also creates missing parents and returns true when the folder already exists.
    if (!QDir().mkpath(folder))
        throw ETavError("Der Ordner " + QDir::toNativeSeparators(folder).toStdString() +
                        " konnte nicht angelegt werden.");
    // A page of this version is written again only when it was changed or
    // removed meanwhile.
    QDir pages(QStringLiteral(":/help"));
    // QDir::Files lists only the files directly in ':/help', so pages in subfolders are not
    // copied.
    for (const QString& name : pages.entryList(QDir::Files))
        WritePage(pages.filePath(name), folder + QLatin1Char('/') + name);
    return folder;
}

void OpenHelp()
{
    // Both failure paths fill this one text, so the user sees a single message; exceptions other
    // than ETavError are not caught here.
    std::string reason;
    try {
        QUrl start = QUrl::fromLocalFile(WriteHelpPages() + QStringLiteral("/index.html"));
        // A false return from the opener, whether the desktop's or a replaced one, is reported as
        // the browser not starting.
        if (OpenUrl(start))
            return;
        reason = "Der Browser konnte nicht gestartet werden.";
    } catch (const ETavError& error) {
        reason = error.what();
    }
    ShowError("Die Hilfe konnte nicht aufgerufen werden:\r\n%s", {reason});
}

QDialog* MakeAboutForm(QWidget* parent)
{
    auto* form = new QDialog(parent);
    form->setObjectName(QStringLiteral("AboutForm"));
    form->setWindowTitle(QStringLiteral("Info über ") + ApplicationTitle());
    auto* layout = new QVBoxLayout(form);

    auto* title = new QLabel(QStringLiteral("<h2>%1</h2>").arg(ApplicationTitle()), form);
    title->setObjectName(QStringLiteral("Title"));
    auto* version =
        new QLabel(QStringLiteral("Version %1").arg(QCoreApplication::applicationVersion()), form);
    version->setObjectName(QStringLiteral("Version"));
    auto* description = new QLabel(
        QStringLiteral("Fragenkataloge, schriftliche Arbeiten und Lernsitzungen für Lehrkräfte "
                       "und Ausbilder: Aufgaben mit formatierten Texten, Bildern und "
                       "Ankreuzkästchen, gedruckte Arbeiten mit Lösungsblatt, Lernsitzungen "
                       "mit Bewertungen und Statistik."),
        form);
    description->setObjectName(QStringLiteral("Description"));
    description->setWordWrap(true);
    auto* copyright = new QLabel(QStringLiteral("Copyright © Velmora"), form);
    copyright->setObjectName(QStringLiteral("Copyright"));
    for (QLabel* label : {title, version, description, copyright})
        layout->addWidget(label);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, form);
    // A HelpRole button emits helpRequested rather than accepted, so clicking it leaves the dialog
    // open while the help page is opened.
    QPushButton* help = buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HelpButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, form, &QDialog::accept);
    // The lambda captures nothing, so it does not depend on the form or its labels.
    QObject::connect(help, &QPushButton::clicked, form, [] { RunCommand([] { OpenHelp(); }); });
    layout->addWidget(buttons);
    form->setMinimumWidth(360);
    return form;
}

THelpCommands::THelpCommands(TEmptyEditor* window, TEditorActions& actions)
    : TCommandGroup(window, actions)
{
    actions.HelpHelp =
        MakeAction("actHelpHelp", QStringLiteral("&Hilfe"), {QKeySequence(Qt::Key_F1)});
    actions.HelpInfo = MakeAction("actHelpInfo", QStringLiteral("Inf&o..."));
    // Adding the actions to the window lets F1 fire while the window has focus, not only through
    // the menu.
    window->addAction(actions.HelpHelp);
    window->addAction(actions.HelpInfo);
    OnTrigger(actions.HelpHelp, [] { OpenHelp(); });
    OnTrigger(actions.HelpInfo, [this] { ShowInfo(); });

    FMenu = AddMenu(QStringLiteral("&Hilfe"));
    FMenu->addAction(actions.HelpHelp);
    FMenu->addSeparator();
    FMenu->addAction(actions.HelpInfo);
}

void THelpCommands::ShowInfo()
{
    QDialog* form = MakeAboutForm(Window());
    // WA_DeleteOnClose makes the dialog delete itself when it closes, so nothing here has to free
    // it after exec returns.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->exec();
}
