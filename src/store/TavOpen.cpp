/*
 * Opens a document file of a registered class and reports every failure to the user.
 * OpenTavDocument expands the name, chooses read-only or read-write, gets a descriptor from
 * OpenHandleWithErrorDisplay, which retries or lets the user locate the file, and asks IsOpened
 * whether that file is already open. ReadDocument takes the class from the first four header
 * bytes, runs the opener's CheckClass and the required-class test, and hands the descriptor,
 * wrapped in a buffered stream, to TTavFile::CreateFromStream. Unreadable parts collected in
 * Damage are shown in one warning once the document is read.
 */
#include "store/TavOpen.h"

#include "store/FileSystem.h"
#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "store/TavSession.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/Stream.h"
#include "support/UserInteraction.h"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr char OpenErrorText[] =
    "Beim Öffnen der Datei\r\n\r\n{0}\r\n\r\nist der folgende Fehler aufgetreten:\r\n\r\n{1}";
constexpr char NoQuorvatFileText[] =
    "Die Datei\r\n\r\n{0}\r\n\r\nist keine gültige Quorvat-Datei.";
constexpr char WrongClassText[] =
    "Der Typ der Datei\r\n\r\n{0}\r\n\r\nist für den gewünschten Zweck falsch.";
constexpr char DamagedFileText[] =
    "Die Datei\r\n\r\n{0}\r\n\r\nist beschädigt. Folgende Teile konnten nicht gelesen "
    "werden:\r\n\r\n{1}\r\n\r\nSpeichern Sie die Datei mit \"Speichern unter\" unter einem "
    "neuen Namen, um die lesbaren Daten zu retten.";

// Without a required class every root key is accepted.
bool OfRequiredClass(TTavKey rootKey, const TTavFileClass* requiredClass)
{
    return !requiredClass || rootKey == requiredClass->RootKey;
}

// Reads the document from the open descriptor: the class from the root key,
// the checks of the opener, then the document itself.
std::unique_ptr<TTavFile> ReadDocument(int fd, const std::string& name, TOpenMode mode,
                                       const TTavOpenOptions& options)
{
    auto handle = std::make_unique<TClosingHandleStream>(fd);
    // Fewer than 8 bytes cannot hold the header, so such a file is rejected before anything is
    // read.
    if (handle->Size() < 8)
        ShowErrorAndAbort(NoQuorvatFileText, name);
    uint8_t header[8];
    handle->Seek(0, TSeekOrigin::Beginning);
    handle->ReadBuffer(header, 8);
    // Back to the start, so that CreateFromStream reads the file from its first byte.
    handle->Seek(0, TSeekOrigin::Beginning);
    const TTavFileClass* cls = TavFileClassOfKey(ReadLE32(header));
    if (!cls)
        ShowErrorAndAbort(NoQuorvatFileText, name);
    // CheckClass runs before the required class is tested, so it also sees a file of the wrong
    // class; without CheckClass the class counts as editable.
    bool editable = options.CheckClass ? options.CheckClass(*cls, name) : true;
    if (!OfRequiredClass(cls->RootKey, options.RequiredClass))
        ShowErrorAndAbort(WrongClassText, name);
    if (!editable)
        mode = TOpenMode::ReadOnly;
    // release passes the handle stream to the buffered stream, so it is no longer destroyed with
    // handle here.
    auto stream = std::make_unique<TBufferedInputStream>(handle.release(), -1, true);
    return TTavFile::CreateFromStream(*cls, std::move(stream), name, mode);
}

void ShowDamage(const TTavFile& file, const std::string& name)
{
    std::string parts;
    for (const std::string& part : file.Damage) {
        if (!parts.empty())
            parts += "\r\n";
        parts += part;
    }
    UserInteraction().Message(TMsgKind::Warning,
                              NewFormat(DamagedFileText, {NonBreakingString(name), parts}),
                              TMsgButtons::Ok);
}

} // namespace

const std::vector<const TTavFileClass*>& TavFileClasses()
{
    // A function-local static, built on the first call and returned by every later one.
    static const std::vector<const TTavFileClass*> classes = {
        &TTavCatalog::ClassInfo(), &TTavExam::ClassInfo(), &TTavSession::ClassInfo()};
    return classes;
}

const TTavFileClass* TavFileClassOfKey(TTavKey key)
{
    for (const TTavFileClass* cls : TavFileClasses())
        if (cls->RootKey == key)
            return cls;
    return nullptr;
}

int OpenHandleWithErrorDisplay(std::string& name, TOpenMode mode, bool offerSearch)
{
    for (;;) {
        int fd =
            mode == TOpenMode::ReadOnly ? OpenHandleReadOnly(name) : OpenHandleForEditing(name);
        if (fd >= 0)
            return fd;
        // errno is read right after the failed open, before any dialog can change it.
        std::string text =
            NewFormat(OpenErrorText, {NonBreakingString(name), UseSysErrorMessage(errno)});
        if (offerSearch) {
            int answer = UserInteraction().Message(
                TMsgKind::Error, text + "\r\n\r\nMöchten Sie jetzt nach der Datei suchen?",
                TMsgButtons::YesNo);
            if (answer != idYes)
                return -1;
            std::string chosen =
                UserInteraction().AskOpenFileName("Datei lokalisieren", "Alle Dateien (*)", name);
            if (chosen.empty())
                return -1;
            // The located file replaces name and is tried again in the same mode.
            name = FullyExpandFilename(chosen);
            continue;
        }
        if (UserInteraction().Message(TMsgKind::Error, text, TMsgButtons::AbortRetry) != idRetry)
            return -1;
    }
}

std::unique_ptr<TTavFile> OpenTavDocument(std::string& name, const TTavOpenOptions& options)
{
    // The name as given, for the message of an unexpected error, since name may be expanded or
    // replaced by a located file.
    const std::string given = name;
    name = FullyExpandFilename(name);
    bool readOnly =
        options.AsReference || options.Mode == TOpenMode::ReadOnly || IsReadOnlyFile(name);
    TOpenMode mode = readOnly ? TOpenMode::ReadOnly : TOpenMode::ReadWrite;
    int fd = OpenHandleWithErrorDisplay(name, mode, options.AsReference);
    if (fd < 0)
        Abort();
    // An already open file ends the opening with null, after the new descriptor is closed.
    if (options.IsOpened && options.IsOpened(name)) {
        close(fd);
        return nullptr;
    }
    std::unique_ptr<TTavFile> file;
    try {
        file = ReadDocument(fd, name, mode, options);
    } catch (const EAbort&) {
        throw;
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const std::exception& e) {
        throw ETavError(NewFormat(OpenErrorText, {NonBreakingString(given), e.what()}));
    }
    if (!file->Damage.empty())
        ShowDamage(*file, name);
    return file;
}

std::unique_ptr<TTavFile> OpenTavDocument(const std::string& name, TOpenMode mode)
{
    std::string path = name;
    TTavOpenOptions options;
    options.Mode = mode;
    return OpenTavDocument(path, options);
}

bool CheckSoleUse(TTavFile& file)
{
    int fd = GetStreamHandle(file.Stream.get());
    if (fd < 0)
        return true;
    for (;;) {
        bool sole = LockHandle(fd, true);
        // errno is saved before the second LockHandle can overwrite it.
        int code = errno;
        LockHandle(fd, false); // back to the lock of every opener
        if (sole)
            return true;
        std::string text =
            NewFormat(OpenErrorText, {NonBreakingString(file.FileName), UseSysErrorMessage(code)});
        if (UserInteraction().Message(TMsgKind::Error, text, TMsgButtons::AbortRetry) != idRetry)
            return false;
    }
}

void CheckRequiredClass(const TTavFile& file, const TTavFileClass* requiredClass,
                        const std::string& name)
{
    if (!OfRequiredClass(file.RootKey(), requiredClass))
        ShowErrorAndAbort(WrongClassText, name);
}
