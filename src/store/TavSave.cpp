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
#include <sys/stat.h>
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

// The access test of a save over another file than the document's own:
// open it for writing, not shared. 0 or the system error.
int TestFileAccess(const std::string& file)
{
    int fd = OpenHandleReadWrite(file);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

bool SameOpenFile(TStream* a, TStream* b)
{
    struct stat sa {}, sb{};
    return fstat(GetStreamHandle(a), &sa) == 0 && fstat(GetStreamHandle(b), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The access test of a save over the document's own file; 0 or the system
// error.
int TestOwnFileAccess(TTavFile& document, const std::string& file)
{
    std::unique_ptr<TStream>& stream = document.Stream;
    // The document's own lock turns exclusive for the test (no one else has
    // the file open) and shared again; its handle stays open all the while,
    // so that no other process finds the file unused.
    int own = GetStreamHandle(stream.get());
    if (own < 0) {
        stream.reset();
        int code = TestFileAccess(file);
        document.TryToReOpen();
        return code;
    }
    int code = 0;
    if (!LockHandle(own, true)) {
        code = errno;
    } else {
        int fd = OpenRegularFile(file, O_RDWR);
        if (fd < 0)
            code = errno;
        else
            close(fd);
    }
    LockHandle(own, false);
    // Reopened by name as after every closing for a save. Where the name
    // leads to another file now (replaced by another program), the document
    // keeps reading the file its nodes come from.
    std::unique_ptr<TStream> held = std::move(stream);
    document.TryToReOpen();
    if (!SameOpenFile(stream.get(), held.get()))
        stream = std::move(held);
    return code;
}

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
        int code = sameFile && Stream ? TestOwnFileAccess(*this, file) : TestFileAccess(file);
        if (code != 0) {
            ShowSystemError("Beim Prüfen des Zugriffs auf die Datei\r\n\r\n{0}\r\n\r\nist der "
                            "folgende Fehler aufgetreten:\r\n\r\n{1}",
                            target, code);
            Abort();
        }
    }

    // The new file is always written as "#" and then moved into place, so
    // that the target holds a complete version at every moment. It is held
    // locked until it is in place and reopened: a second process saving the
    // same file is refused before it touches it.
    std::string output = temp;
    int fd = CreateWorkFile(output, exists ? file : std::string());
    if (fd < 0) {
        ShowSystemError("Beim Erstellen der Ausgabedatei\r\n\r\n{0}\r\n\r\nist der folgende "
                        "Fehler aufgetreten:\r\n\r\n{1}",
                        output, errno);
        Abort();
    }
    bool moved = false;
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
        auto replace = [&] {
            if (ReplaceHook)
                ReplaceHook(target);
            if (!ReplaceFile(file, output, backup, fd)) {
                ShowSystemError("Beim Ersetzen der Datei\r\n\r\n{0}\r\n\r\ndurch die neue ist "
                                "der folgende Fehler aufgetreten:\r\n\r\n{1}",
                                target, errno);
                Abort();
            }
            moved = true;
        };
        if (asCopy) {
            replace();
            close(fd);
            return;
        }
        // Nodes that the history holds must not depend on the old file. The
        // document keeps the old file open (and locked) until the new one is
        // in place, so that no other process finds the file unused.
        Undo->DetachFromFile();
        try {
            replace();
            int64_t position = 0;
            Root->RebaseOffsets(position);
            // Still held exclusively; shared from here on, like the handle
            // the document reopens.
            LockHandle(fd, false);
            Stream.reset();
            SetFileName(target);
        } catch (...) {
            TryToReOpen();
            throw;
        }
        TryToReOpen();
        close(fd);
        fd = -1;
        Undo->MarkSaved();
        Root->UnloadClean();
    } catch (...) {
        if (fd >= 0)
            close(fd);
        if (!moved)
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
