/*
 * Implements the document base: creating an empty document, opening one from a stream, notifying
 * observers, converting paths between absolute and document-relative form, saving, and password
 * levels. Opening runs Init, checks the 8-byte header (root key, then root size), loads the node
 * tree to a depth set by mode and medium, then checks passwords, calls CheckOpened and finally
 * Loaded. A new document runs Init, marks its root loaded and calls Loaded. Access is the shared
 * state that CheckPasswords, CheckRemainingPasswords and RaiseAccess set and that RequireAccess,
 * IsReadOnly and DisplayName read; each change made outside opening is bracketed by tnChanging and
 * tnChanged.
 */
#include "store/TavFile.h"

#include "store/FileProtection.h"
#include "store/FileSystem.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/Stream.h"
#include "support/UserInteraction.h"
#include "support/Win1252.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Indexed by level - 1, so callers must pass levels 1..3.
const TTavKey PasswordKeys[3] = {Keys::pasa, Keys::pasb, Keys::pasc};

// The stored hash of a level (1..3), 0 when absent.
uint32_t StoredHash(TTavFile& file, int level)
{
    TTavObj* p = Child(file.Root, PasswordKeys[level - 1]);
    return p ? p->GetLong() : 0;
}

bool HasPassword(TTavFile& file, int level)
{
    return HasChild(file.Root, PasswordKeys[level - 1]);
}

// Keeps the busy cursor on for the scope and turns it off in the destructor, even when loading
// throws.
class TBusyScope {
public:
    explicit TBusyScope(TTavFile& file) : FFile(file) { FFile.SetBusyCursor(true); }
    ~TBusyScope() { FFile.SetBusyCursor(false); }

private:
    TTavFile& FFile;
};

} // namespace

TTavFile::~TTavFile()
{
    // Teardown runs under the document lock; observers are dropped before the stream, the undo log
    // and the tree go.
    std::lock_guard<std::recursive_mutex> guard(Lock);
    Observers.clear();
    Stream.reset();
    Undo.reset();
    delete Root;
    Root = nullptr;
}

void TTavFile::Init()
{
    Access = 3;
    Undo = std::make_unique<TTavUndo>(this);
    Root = new TTavObj(this, RootKey());
    // The root record starts after the 8-byte header (key and size) that CreateFromStream reads.
    Root->Offset = 8;
}

std::unique_ptr<TTavFile> TTavFile::CreateNew(const TTavFileClass& cls)
{
    std::unique_ptr<TTavFile> file = cls.Make();
    file->Init();
    // A new document has no stream, so its root is flagged as loaded from the start.
    file->Root->Flags |= nfLoaded;
    file->Loaded();
    return file;
}

// Read-write opens load one level deeper than read-only, and removable media one level deeper
// again: read-write on a removable drive gives 3, read-only on a fixed disk gives 1.
int OpenLoadDepth(TOpenMode mode, bool removable)
{
    if (mode == TOpenMode::ReadWrite)
        return removable ? 3 : 2;
    return removable ? 2 : 1;
}

std::unique_ptr<TTavFile> TTavFile::CreateFromStream(const TTavFileClass& cls,
                                                     std::unique_ptr<TStream> stream,
                                                     const std::string& fileName, TOpenMode mode)
{
    std::unique_ptr<TTavFile> file = cls.Make();
    file->Init();
    {
        TBusyScope busy(*file);
        // Streams that are neither buffered nor in memory are rewound and handed to a buffered
        // reader, which then holds the raw stream.
        if (!dynamic_cast<TBufferedInputStream*>(stream.get()) &&
            !dynamic_cast<TMemoryStream*>(stream.get()) &&
            !dynamic_cast<TConstMemoryStream*>(stream.get())) {
            stream->Seek(0, TSeekOrigin::Beginning);
            auto* raw = stream.release();
            stream = std::make_unique<TBufferedInputStream>(raw, -1, true);
        }
        stream->Seek(0, TSeekOrigin::Beginning);
        uint8_t header[8];
        // A short header means the stream cannot be a document of this class.
        if (stream->Read(header, 8) != 8)
            throw ETavError("Ungültiger Dateityp");
        TTavKey key = ReadLE32(header);
        auto size = int32_t(ReadLE32(header + 4));
        // A size with the top bit set reads as negative and is rejected.
        if (key != file->RootKey() || size < 0)
            throw ETavError("Ungültiger Dateityp");
        // Example: a size of 1000 in a 600-byte stream gives 8 + 1000 - 600 = 408 missing bytes;
        // the count, clamped to the int32 range, picks the singular or the plural text.
        int64_t missing = 8 + int64_t(size) - stream->Size();
        if (missing > 0) {
            // A truncated copy: the walk of the lists reads as far as the
            // file goes and notes where it breaks off, so that what is
            // there can be saved under a new name.
            file->NoteDamage(NewFormat(int32_t(std::min<int64_t>(missing, INT32_MAX)),
                                       "das Ende der Datei (es fehlt {0} Byte)|das Ende der "
                                       "Datei (es fehlen {0} Bytes)",
                                       {missing}));
        }
        file->Stream = std::move(stream);
        file->FileName = fileName;
        file->Root->Size = size;
        file->Root->Offset = 8;
        file->Root->Load(OpenLoadDepth(mode, IsRemovableDrive(fileName)));
        TTavObj* refn = Child(file->Root, Keys::refn);
        // Reference numbers count as present only when the refn record holds at least 8 bytes.
        file->HasRefNos = refn && refn->GetSize() >= 8;
    }
    // Runs after the busy scope has closed, so no busy cursor shows during the password dialog.
    // The password records are children of the root, so the tree must already be loaded.
    if (!CheckPasswords(*file, mode))
        Abort();
    if (!file->CheckOpened())
        Abort();
    file->Loaded();
    return file;
}

void TTavFile::Notify(TTavBaseClass* object, int code)
{
    // From the last observer to the first; an observer that removes itself
    // (or another) must not break the walk.
    for (size_t i = Observers.size(); i-- > 0;) {
        // A callback may have shrunk the list, so indices past its current end are skipped.
        if (i >= Observers.size())
            continue;
        try {
            Observers[i]->TavFileNotify(code, object);
        } catch (...) {
        }
    }
}

const std::vector<std::string>& TTavFile::ClipboardFormatNames() const
{
    // A static empty list, so the returned reference stays valid.
    static const std::vector<std::string> none;
    return none;
}

bool TTavFile::GetFileFilter(std::string& filter, std::string& extension, bool withAll) const
{
    std::string description;
    if (!GetFileTypeInfo(description, extension))
        return false;
    // Example: description "X" and extension "arb" give "X (*.arb)", with ";;Alle Dateien (*)"
    // added when withAll is set.
    filter = NewFormat(2, "{0} (*.{1})", {description, extension});
    if (withAll)
        filter += ";;Alle Dateien (*)";
    return true;
}

void TTavFile::RequireAccess(int level) const
{
    if (Access >= level)
        return;
    // Only a refused level 2 is reported as write protection; any other level gets the general
    // message.
    throw ETavError(level == 2 ? "Datei ist schreibgeschützt" : "Operation nicht erlaubt");
}

void TTavFile::SetFileName(const std::string& name)
{
    std::string expanded = FullyExpandFilename(name);
    // Compared after expansion, so another spelling of the same path changes nothing and notifies
    // no one.
    if (expanded == FileName)
        return;
    Notify(this, tnChanging);
    FileName = expanded;
    Notify(this, tnChanged);
}

std::string TTavFile::ShortName() const
{
    return FileName.empty() ? NewTitle() : ExtractFileName(FileName);
}

std::string TTavFile::DisplayName() const
{
    std::string name = ShortName();
    if (Modified)
        name = NewFormat("{0}*", {name});
    if (IsReadOnly())
        name = NewFormat("{0} (nur lesen)", {name});
    return name;
}

namespace {

// A path written on Windows that names nothing here: one with a drive letter
// ("C:\Daten\K.kat") or on a share ("\\server\share\K.kat"), in either
// kind of separator.
bool IsForeignPath(const std::string& path)
{
    // A letter and a colon at the start, or two leading separators of either kind.
    bool drive = path.size() >= 2 && path[1] == ':' &&
                 ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    bool share = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
                 (path[1] == '\\' || path[1] == '/');
    return drive || share;
}

} // namespace

std::string TTavFile::MakeRelativePath(const std::string& path) const
{
    if (path.empty())
        return {};
    std::string absolute = MakeAbsolutePath(path);
    if (IsForeignPath(absolute)) {
        // Kept in the form it was written in, so that a reference made on
        // another machine survives a save here.
        for (char& c : absolute)
            if (c == '/')
                c = '\\';
        return absolute;
    }
    // Past this point the path is expanded and uses '/' separators.
    std::string expanded = FullyExpandFilename(absolute);
    if (FileName.empty())
        return expanded;
    std::string base = ExtractFileDir(FileName);
    // Split both into folders and find the common front.
    auto parts = [](const std::string& p) {
        std::vector<std::string> v;
        // Starts at 1 to skip the leading '/' of an expanded path; empty pieces from doubled
        // slashes are dropped.
        size_t start = 1;
        while (start <= p.size()) {
            size_t slash = p.find('/', start);
            if (slash == std::string::npos)
                slash = p.size();
            if (slash > start)
                v.push_back(p.substr(start, slash - start));
            start = slash + 1;
        }
        return v;
    };
    std::vector<std::string> from = parts(base), to = parts(expanded);
    size_t common = 0;
    // common + 1 < to.size() keeps the file name out of the common part.
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common])
        ++common;
    size_t up = from.size() - common;
    // Example: a document in /home/a/b referencing /home/a/c/K.kat gives common 2 and up 1, so
    // "..\c\K.kat"; /home/x/K.kat would need two steps up and stays absolute.
    if (up >= 2)
        return expanded;
    // Relative paths are written with "\" so that every reader of the format
    // understands them.
    std::string result;
    for (size_t i = 0; i < up; ++i)
        result += "..\\";
    for (size_t i = common; i < to.size(); ++i) {
        result += to[i];
        if (i + 1 < to.size())
            result += '\\';
    }
    return result;
}

std::string TTavFile::MakeAbsolutePath(const std::string& path) const
{
    if (path.empty())
        return path;
    // Both separator kinds are accepted on input.
    std::string p = NormalizeSeparators(path);
    if (IsForeignPath(p))
        return p; // a path of another system: kept as it is, opening will say so
    if (p[0] == '/')
        return FullyExpandFilename(p);
    if (!FileName.empty())
        return FullyExpandFilename(ExtractFileDir(FileName) + "/" + p);
    // Without a document file, a relative path cannot be resolved and comes back exactly as given.
    return path;
}

void TTavFile::AddObserver(ITavFileObserver* observer)
{
    // Adding an observer that is already listed does nothing.
    if (std::find(Observers.begin(), Observers.end(), observer) == Observers.end())
        Observers.push_back(observer);
}

void TTavFile::RemoveObserver(ITavFileObserver* observer)
{
    Observers.erase(std::remove(Observers.begin(), Observers.end(), observer), Observers.end());
}

ITavFileObserver* TTavFile::FindEditor() const
{
    // Searches from the most recently added observer.
    for (auto it = Observers.rbegin(); it != Observers.rend(); ++it)
        if ((*it)->IsEditorOf(this))
            return *it;
    return nullptr;
}

void TTavFile::ActivateEditor()
{
    if (ITavFileObserver* editor = FindEditor())
        editor->ActivateEditor();
}

bool TTavFile::IsOnlyEditor(const ITavFileObserver* editor) const
{
    // Also true when no observer edits the document at all.
    for (auto* o : Observers)
        if (o != editor && o->IsEditorOf(this))
            return false;
    return true;
}

void TTavFile::SetModified(bool flag)
{
    // Only a real change notifies the observers.
    if (Modified == flag)
        return;
    Notify(this, tnChanging);
    Modified = flag;
    Notify(this, tnChanged);
}

void TTavFile::SetBusyCursor(bool busy)
{
    UserInteraction().SetBusy(busy);
}

std::unique_ptr<ITavTransaction> TTavFile::BeginTransaction(bool quiet)
{
    return std::make_unique<TTavUndoTrans>(*Undo, quiet);
}

void TTavFile::SaveToStream(TStream& stream, bool loadAll)
{
    std::unique_ptr<TBufferedOutputStream> wrapper;
    TStream* target = &stream;
    // Buffered and memory streams are written to directly; any other stream goes through a
    // buffered writer.
    if (!dynamic_cast<TBufferedOutputStream*>(&stream) && !dynamic_cast<TMemoryStream*>(&stream)) {
        wrapper = std::make_unique<TBufferedOutputStream>(&stream, false);
        target = wrapper.get();
    }
    int64_t expected = 0;
    // The sizes are computed before writing so that each record header can carry its length; the
    // total is checked against the bytes written.
    Root->ComputeSizes(expected);
    int64_t written = 0;
    try {
        Root->WriteTo(*target, written, loadAll);
        // The flush sits inside the try, so a failure while flushing also gets the message naming
        // the file.
        if (wrapper)
            wrapper->Flush();
    } catch (const EOSError& e) {
        throw EOSError(NewFormat("Beim Speichern der Datei {0} ist ein Fehler aufgetreten:"
                                 "\r\n\r\n{1}",
                                 {NonBreakingString(ShortName()), UseSysErrorMessage(e.Code)}),
                       e.Code);
    }
    TAV_ASSERT(written == expected);
}

// ---------------------------------------------------------------- passwords

int GrantedLevel(TTavFile& file, const std::string& password)
{
    // A password whose hash is 0 never opens any level.
    uint32_t h = PasswordHash(password);
    if (h == 0)
        return 0;
    int granted = 0;
    bool matched = false;
    for (int j = 1; j <= 3; ++j) {
        bool present = HasPassword(file, j);
        uint32_t s = present ? StoredHash(file, j) : 0;
        // A match grants its level; a level without a password is granted only when it directly
        // follows the level granted so far. Example: passwords on 1 and 2, none on 3, text matches
        // level 2, so 3 is granted. A text that matches nothing gives 0 even when the levels
        // without a password would have been granted.
        if (present && h == s) {
            matched = true;
            granted = j;
        } else if (!present && j == granted + 1) {
            granted = j;
        }
    }
    return matched ? granted : 0;
}

bool QueryPassword(TTavFile& file, int& level, int maximum)
{
    int toGrant = maximum;
    bool hasReading = HasPassword(file, 1);
    std::string shown = file.FileName.empty() ? "(kein Dateiname)" : file.FileName;
    for (;;) {
        auto text = UserInteraction().AskPassword(shown, hasReading ? "Abbrechen" : "Nur lesen");
        // Cancelling grants nothing when reading needs a password, otherwise reading only; level
        // is only ever raised here.
        if (!text) {
            toGrant = hasReading ? 0 : 1;
            if (toGrant > level)
                level = toGrant;
            return false;
        }
        // Empty text and text hashing to 0 just ask again; the loop ends only on cancel or a
        // matching password.
        if (text->empty())
            continue;
        if (PasswordHash(*text) == 0)
            continue; // the click ends silently
        int granted = GrantedLevel(file, *text);
        if (granted > 0) {
            // The granted level is capped at `maximum`.
            toGrant = std::min(toGrant, granted);
            level = toGrant;
            return true;
        }
        ShowError("Das Kennwort stimmt nicht");
    }
}

bool CheckPasswords(TTavFile& file, TOpenMode mode)
{
    int tested = mode == TOpenMode::ReadWrite ? 3 : 1;
    file.FTestedLevels = tested;
    bool any = false;
    // A read-only opening only looks at the reading password.
    for (int j = 1; j <= tested; ++j)
        any = any || HasPassword(file, j);
    // With no password on the tested levels, Access keeps the value Init set.
    if (!any)
        return true;
    int level = 0;
    QueryPassword(file, level, 3);
    // A read-only opening never gets more than reading access, whatever the password opens.
    level = std::min(level, tested == 3 ? 3 : 1);
    file.Access = uint8_t(level);
    // Access 0 makes CreateFromStream abort the opening.
    return file.Access != 0;
}

bool TTavFile::CheckRemainingPasswords()
{
    if (FTestedLevels >= 3)
        return true;
    // Opened read-only before: the reading level (if any) has been tested,
    // the levels above it have not. Ask exactly as a read-write opening would.
    int previous = Access;
    bool any = HasPassword(*this, 1) || HasPassword(*this, 2) || HasPassword(*this, 3);
    // Set before the dialog; a failure below resets it to 1 and restores the earlier access.
    FTestedLevels = 3;
    if (!any) {
        Access = 3;
        return true;
    }
    int level = 0;
    QueryPassword(*this, level, 3);
    level = std::min(level, 3);
    if (level == 0) {
        FTestedLevels = 1;
        Access = uint8_t(previous);
        return false;
    }
    // Observers hear of the access change only when it actually differs.
    if (level != Access) {
        Notify(this, tnChanging);
        Access = uint8_t(level);
        Notify(this, tnChanged);
    }
    return true;
}

bool RaiseAccess(TTavFile& file)
{
    if (file.Access >= 3)
        return false;
    // Starting from the current level means cancelling the dialog cannot lower it.
    int level = file.Access;
    bool ok = QueryPassword(file, level, 3);
    // ok can be true without any rise, when the password opens no more than the current level; the
    // observers are told only of a rise.
    if (ok && level > file.Access) {
        file.Notify(&file, tnChanging);
        file.Access = uint8_t(level);
        file.Notify(&file, tnChanged);
    }
    return ok;
}
