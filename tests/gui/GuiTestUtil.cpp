/*
 * Test helpers for the shell tests, built on the program's store, settings and interaction layers.
 * TSettingsSandbox redirects the user-scope settings paths to a temporary folder.
 * TRecordingInteraction logs what the save and password dialogs were asked, then answers from the
 * scripted base. The file writers create a catalog or session inside one transaction, optionally
 * set passwords, and save it to disk. SetUpShellTestApplication prepares the running application:
 * translations, document classes, placeholder editors and a quit handler.
 */
#include "GuiTestUtil.h"

#include "shell/PlaceholderEditor.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/FileProtection.h"
#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "store/TavSession.h"

#include <QApplication>
#include <QFile>
#include <QSettings>

// FDir is a member, so the temporary folder already exists here; both the program's own settings
// format and plain INI are pointed at it, so QSettings objects created afterwards land in the
// sandbox.
TSettingsSandbox::TSettingsSandbox()
{
    QSettings::setPath(TSettings::Format(), QSettings::UserScope, FDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FDir.path());
}

QString TSettingsSandbox::AppFileName() const
{
    // A fixed path below the sandbox folder; ReadAppFile reads exactly this file.
    return FDir.path() + QStringLiteral("/Velmora/Quorvat.ini");
}

QString TSettingsSandbox::ReadAppFile() const
{
    QFile file(AppFileName());
    // A missing or unreadable file yields an empty string rather than an error, so "nothing
    // written yet" reads as empty text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

std::string TRecordingInteraction::AskSaveFileName(const std::string& title,
                                                   const std::string& filter,
                                                   const std::string& defaultExtension,
                                                   const std::string& proposed)
{
    // The proposal is recorded before the scripted answer is taken, so it is kept even when the
    // script cancels the dialog.
    ProposedSaveNames.push_back(proposed);
    return TScriptedInteraction::AskSaveFileName(title, filter, defaultExtension, proposed);
}

std::optional<std::string> TRecordingInteraction::AskPassword(const std::string& fileName,
                                                              const std::string& cancelCaption)
{
    // Recorded before delegating, for the same reason as the save names: a scripted cancel still
    // leaves the caption on record.
    PasswordCancelCaptions.push_back(cancelCaption);
    return TScriptedInteraction::AskPassword(fileName, cancelCaption);
}

bool TRecordingInteraction::Shown(const std::string& part) const
{
    // Substring search over every recorded message of any kind; true at the first hit, false when
    // nothing was shown.
    for (const auto& m : Messages)
        if (m.Text.find(part) != std::string::npos)
            return true;
    return false;
}

namespace {

// Prompts raised while the document is built go to a silent script instead of real dialogs. The
// passwords for levels 1, 2 and 3 are hashed; an empty text leaves that level unset, and when all
// three are empty no protection object is touched.
void WriteDocument(const TTavFileClass& cls, const QString& path, const std::string& title,
                   const std::string& reading, const std::string& editing, const std::string& full)
{
    TScriptedInteraction quiet;
    TUserInteractionScope scope(&quiet);
    auto file = TTavFile::CreateNew(cls);
    auto transaction = file->BeginTransaction();
    ObjSetText(file->Root, Keys::titl, title);
    if (!reading.empty() || !editing.empty() || !full.empty()) {
        TFileProtection protection(file->Root);
        // Loads the current password set first, so StorePasswords writes back every level, not
        // just the ones set here.
        protection.LoadPasswords();
        if (!reading.empty())
            protection.SetPassword(1, PasswordHash(reading));
        if (!editing.empty())
            protection.SetPassword(2, PasswordHash(editing));
        if (!full.empty())
            protection.SetPassword(3, PasswordHash(full));
        protection.StorePasswords();
    }
    // Title and passwords are committed as one step before the document is written to disk.
    transaction->Commit("Anlegen");
    file->SaveToFile(path.toStdString(), false);
}

} // namespace

void WriteCatalogFile(const QString& path, const std::string& title, const std::string& reading,
                      const std::string& editing, const std::string& full)
{
    WriteDocument(TTavCatalog::ClassInfo(), path, title, reading, editing, full);
}

void WriteSessionFile(const QString& path, const std::string& title)
{
    WriteDocument(TTavSession::ClassInfo(), path, title, {}, {}, {});
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncate replaces any earlier content; if the file cannot be opened, nothing is written and
    // no error is reported.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void MakeSteps(TTavFile& file, int count)
{
    // Counting starts at 1, so count 3 gives titles "Titel 1" to "Titel 3" with the last one
    // current; count 0 or less makes no step.
    for (int i = 1; i <= count; ++i) {
        auto transaction = file.BeginTransaction();
        ObjSetText(file.Root, Keys::titl, "Titel " + std::to_string(i));
        transaction->Commit("Schritt " + std::to_string(i));
    }
}

void SetUpShellTestApplication(std::function<void()> onQuit)
{
    // Closing test windows must not end the application; only the quit handler stands in for the
    // program's end.
    qApp->setQuitOnLastWindowClosed(false);
    InstallTranslations(*qApp);
    // The document classes are registered first; both class infos then get an editor that builds a
    // placeholder window.
    RegisterDocumentClasses();
    // The catalog and exam windows are the simple ones here; sessions have
    // no window in this program.
    RegisterTavEditor(TTavCatalog::ClassInfo(), [] { return new TPlaceholderEditor; });
    RegisterTavEditor(TTavExam::ClassInfo(), [] { return new TPlaceholderEditor; });
    SetQuitHandler(std::move(onQuit));
}
