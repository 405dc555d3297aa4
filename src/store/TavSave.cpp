// The save protocol of documents: write the new file beside the old one,
// flush it, keep the old one as the "~" backup and move the new one into
// place; then rebase the nodes onto the new file and reopen it.

#include "store/FileSystem.h"
#include "store/TavFile.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/Stream.h"
#include "support/UserInteraction.h"
#include "support/Win1252.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The output file: every write can be made to fail by the test hook.
class TSaveStream : public THandleStream {
public:
    using THandleStream::THandleStream;
    int64_t Write(const void* buffer, int64_t count) override
    {
        if (SaveWriteHook && !SaveWriteHook(count))
            RaiseLastOSError(ENOSPC);
        return THandleStream::Write(buffer, count);
    }
    bool AllowsRangeCopy() const override { return SaveWriteHook == nullptr; }
};

} // namespace

void TTavFile::TryToReOpen()
{
    if (Stream || FileName.empty())
        return;
    if (ReOpenHook)
        ReOpenHook(FileName);
    int fd = OpenHandleReadOnly(FileName);
    if (fd >= 0) {
        auto* handle = new TClosingHandleStream(fd);
        Stream = std::make_unique<TBufferedInputStream>(handle, -1, true);
        return;
    }
    int code = errno;
    // The file is lost: nothing may refer to it any more, and only "Speichern
    // unter" can keep the changes. The document is put in that state before
    // the message, so that it holds whatever happens while the message shows.
    std::string lost = FileName;
    Root->FixFatalError();
    Undo->DetachFromFile();
    Undo->LoseSavedState();
    SetFileName({});
    SetModified(true);
    ShowSystemError(
        "Es ist ein unerwarteter Fehler mit der Datei\r\n\r\n{0}\r\n\r\naufgetreten!\r\n\r\n"
        "Alle noch nicht geladenen Einträge können nun nicht mehr geladen werden!\r\n"
        "Sie können die geänderten Daten unter einem anderen Namen speichern und später über "
        "die Zwischenablage übernehmen!\r\nDer Dateiname wurde gelöscht!",
        lost, code);
    Abort();
}

void TTavFile::SaveToFile(const std::string& name, bool asCopy)
{
    if (name.empty())
        throw ETavError("Kein Dateiname");
    std::string target = FullyExpandFilename(name);
    bool sameFile = SameFileName(FileName, target);
    if (sameFile) {
        target = FileName;
        asCopy = false;
    }
    if (!asCopy)
        RequireAccess(2);
    // A symbolic link stays a link: the file it points to receives the new
    // content, and the work files lie beside that file, so that the new file
    // is renamed into place within one folder. Messages name the file as the
    // user knows it.
    std::string file = ResolveFileLinks(target);
    std::string backup = CreateWorkFilename(file, '~');
    std::string temp = CreateWorkFilename(file, '#');

    bool exists = FileExists(file);
    if (exists) {
        if (IsReadOnlyFile(file)) {
            ShowError("Die Datei\r\n\r\n{0}\r\n\r\nist schreibgeschützt.",
                      {NonBreakingString(target)});
            Abort();
        }
        // The access test: open for writing, not shared. The document's own
        // handle shares the file for reading only, so it is closed for the
        // test and reopened afterwards.
        bool reopen = sameFile && Stream;
        if (reopen)
            Stream.reset();
        int code = 0;
        int fd = OpenHandleReadWrite(file);
        if (fd < 0) {
            code = errno;
        } else {
            if (flock(fd, LOCK_EX | LOCK_NB) != 0)
                code = errno;
            close(fd);
        }
        if (reopen)
            TryToReOpen();
        if (code != 0) {
            ShowSystemError("Beim Prüfen des Zugriffs auf die Datei\r\n\r\n{0}\r\n\r\nist der "
                            "folgende Fehler aufgetreten:\r\n\r\n{1}",
                            target, code);
            Abort();
        }
    }

    // The new file is always written as "#" and then moved into place, so
    // that the target holds a complete version at every moment.
    std::string output = temp;
    int fd = OpenHandleCreate(output, exists ? file : std::string());
    if (fd < 0) {
        ShowSystemError("Beim Erstellen der Ausgabedatei\r\n\r\n{0}\r\n\r\nist der folgende "
                        "Fehler aufgetreten:\r\n\r\n{1}",
                        output, errno);
        Abort();
    }
    try {
        {
            TSaveStream out(fd);
            bool loadAll = !asCopy && IsRemovableDrive(file);
            try {
                SaveToStream(out, loadAll);
            } catch (const EOSError& e) {
                ShowErrorText(e.what());
                Abort();
            }
            if (fsync(fd) != 0) {
                int code = errno;
                ShowError("Beim Speichern der Datei {0} ist ein Fehler aufgetreten:\r\n\r\n{1}",
                          {NonBreakingString(ShortName()), UseSysErrorMessage(code)});
                Abort();
            }
        }
        close(fd);
        fd = -1;
        auto replace = [&] {
            if (!ReplaceFile(file, output, backup)) {
                ShowSystemError("Beim Ersetzen der Datei\r\n\r\n{0}\r\n\r\ndurch die neue ist "
                                "der folgende Fehler aufgetreten:\r\n\r\n{1}",
                                target, errno);
                Abort();
            }
        };
        if (asCopy) {
            replace();
            return;
        }
        // Nodes that the history holds must not depend on the old file.
        Undo->DetachFromFile();
        Stream.reset();
        try {
            replace();
            int64_t position = 0;
            Root->RebaseOffsets(position);
            SetFileName(target);
        } catch (...) {
            TryToReOpen();
            throw;
        }
        TryToReOpen();
        Undo->MarkSaved();
        Root->UnloadClean();
    } catch (...) {
        if (fd >= 0)
            close(fd);
        DeleteExistingFile(output);
        throw;
    }
}

int TTavFile::QuerySave()
{
    if (!Modified)
        return idYes;
    std::string text =
        FileName.empty()
            ? std::string("Möchten Sie die neue Datei speichern?")
            : NewFormat("Die Datei\r\n\r\n{0}\r\n\r\nwurde geändert. Möchten Sie die Änderungen "
                        "speichern?",
                        {NonBreakingString(FileName)});
    ActivateEditor();
    int answer = UserInteraction().Message(TMsgKind::Confirmation, text, TMsgButtons::YesNoCancel);
    if (answer != idYes)
        return answer == idNo ? idNo : idCancel;
    std::string name = FileName;
    if (name.empty())
        name = AskSaveFileName(true);
    if (name.empty())
        return idCancel;
    SaveToFile(name, false);
    return idYes;
}

std::string TTavFile::AskSaveFileName(bool useCurrent)
{
    std::string filter, extension;
    if (!GetFileFilter(filter, extension, true))
        TAV_ASSERT(!"document class without file type");
    std::string proposed = FileName;
    if (proposed.empty() && useCurrent)
        proposed = ObjGetText(Root, Keys::titl) + "." + extension;
    ActivateEditor();
    return UserInteraction().AskSaveFileName("Speichern unter", filter, extension, proposed);
}
