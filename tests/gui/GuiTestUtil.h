#pragma once
// Helpers of the shell tests: a settings store in a temporary folder,
// catalog files on disk, and a scripted user interaction that also records
// what the file dialogs were asked.

#include "store/TavFile.h"
#include "support/UserInteraction.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Points the settings store of this process at a temporary folder.
class TSettingsSandbox {
public:
    TSettingsSandbox();
    QString Folder() const { return FDir.path(); }
    // The INI file of the program's store.
    QString AppFileName() const;
    QString ReadAppFile() const;

private:
    QTemporaryDir FDir;
};

// A scripted interaction that keeps the names the save dialog proposed.
class TRecordingInteraction : public TScriptedInteraction {
public:
    std::vector<std::string> ProposedSaveNames;
    std::vector<std::string> PasswordCancelCaptions;

    std::string AskSaveFileName(const std::string& title, const std::string& filter,
                                const std::string& defaultExtension,
                                const std::string& proposed) override;
    std::optional<std::string> AskPassword(const std::string& fileName,
                                           const std::string& cancelCaption) override;
    bool Shown(const std::string& part) const;
};

// Prepares the application for the shell tests: German texts, the document
// classes with the simple window for catalogs and exam collections, and
// `onQuit` where the program would end.
void SetUpShellTestApplication(std::function<void()> onQuit);

// Writes a catalog titled `title` to `path`; optional passwords for the
// levels 1 (reading), 2 (editing) and 3 (protection), empty for none.
void WriteCatalogFile(const QString& path, const std::string& title,
                      const std::string& reading = {}, const std::string& editing = {},
                      const std::string& full = {});
void WriteSessionFile(const QString& path, const std::string& title);
void WriteBytes(const QString& path, const QByteArray& bytes);
// Changes the title of the document `count` times, one undo step each,
// named "Schritt 1" ... "Schritt n".
void MakeSteps(TTavFile& file, int count);
