#pragma once
// One open document (catalog, exam collection or learning session): the node
// tree, the open file it loads from lazily, the undo log, the access level
// and the observers (the editor windows).

#include "store/TavObj.h"
#include "store/TavUndo.h"
#include "support/Stream.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TStream;
class TTavFile;

// Receives every change of a document (the notification codes of TavDefs.h).
// `object` is a node or the document itself.
class ITavFileObserver {
public:
    virtual ~ITavFileObserver() = default;
    virtual void TavFileNotify(int code, TTavBaseClass* object) = 0;
    // Editor windows answer true for the document they show.
    virtual bool IsEditorOf(const TTavFile* file) const { return false; }
    virtual void ActivateEditor() {}
};

// A document class: its root key and how to make an empty instance.
struct TTavFileClass {
    TTavKey RootKey;
    std::function<std::unique_ptr<TTavFile>()> Make;
};

enum class TOpenMode { ReadWrite, ReadOnly };

class TTavFile : public TTavBaseClass {
public:
    virtual ~TTavFile();
    TTavFile(const TTavFile&) = delete;
    TTavFile& operator=(const TTavFile&) = delete;

    std::string FileName; // full path (UTF-8); empty for a never saved document
    bool HasRefNos = false;
    std::recursive_mutex Lock;
    bool Modified = false;
    std::vector<ITavFileObserver*> Observers;
    uint8_t Access = 3; // 0 none, 1 read, 2 write, 3 full
    TTavObj* Root = nullptr;
    std::unique_ptr<TStream> Stream;
    std::unique_ptr<TTavUndo> Undo;
    // Parts of the file that could not be read (a record running past its
    // list or past the end of the file, a root record longer than the file),
    // each as a German description of the part (UTF-8). Loading adds to it;
    // opening tells the user once what it holds.
    std::vector<std::string> Damage;
    void NoteDamage(const std::string& where) { Damage.push_back(where); }

    // Creation
    static std::unique_ptr<TTavFile> CreateNew(const TTavFileClass& cls);
    // Opens a document from `stream` (the file `fileName`). Raises ETavError
    // "Ungültiger Dateityp" for a file of another class or a short header,
    // and EAbort when the user gives no valid password. A root record longer
    // than the stream (a truncated copy) is read as far as it goes and noted
    // in Damage. Files are opened through OpenTavDocument (TavOpen.h).
    static std::unique_ptr<TTavFile> CreateFromStream(const TTavFileClass& cls,
                                                      std::unique_ptr<TStream> stream,
                                                      const std::string& fileName, TOpenMode mode);

    // Virtual operations
    virtual void Loaded() {}
    virtual std::string NewTitle() const { return "[Neue Datei]"; }
    virtual void Init();
    virtual bool CheckOpened() { return true; }
    virtual void Notify(TTavBaseClass* object, int code);
    virtual bool GetFileFilter(std::string& filter, std::string& extension, bool withAll) const;
    virtual bool GetFileTypeInfo(std::string& description, std::string& extension) const
    {
        return false;
    }
    virtual TTavKey RootKey() const = 0;
    // Renews the change stamp of a question; documents with reference
    // numbers override it.
    virtual void SetChangeStamp(TTavObj* question) {}

    // Clipboard and drag data of nodes (NodeClipboard.h): the names of the
    // document's formats (the index is the format), the format of a
    // selection (-1: none), the further forms of a copied selection for
    // purpose 1, 2, ... (false when there are no more), and pasting. With
    // `data` null, PasteData only answers whether the paste is possible.
    virtual const std::vector<std::string>& ClipboardFormatNames() const;
    virtual int ClipboardFormat(const TTavObjs& selection) const { return -1; }
    virtual bool TextClipboardData(const TTavObjs& selection, int purpose, std::string& format,
                                   std::vector<uint8_t>& data)
    {
        return false;
    }
    virtual bool Paste(const TTavObjs& selection, bool doIt) { return false; }
    virtual bool PasteData(const TTavObjs& selection, const std::vector<uint8_t>* data, int format)
    {
        return false;
    }

    // Access
    void RequireAccess(int level) const;
    bool IsReadOnly() const { return Access < 2; }
    bool CanCopy() const { return Access >= 2; }
    // Levels that the opening tested (1 in read-only mode, 3 otherwise).
    int TestedLevels() const { return FTestedLevels; }
    // Tests the password levels that an earlier read-only opening skipped.
    // False when the user gives no valid password for reading.
    bool CheckRemainingPasswords();

    // Names
    void SetFileName(const std::string& name);
    std::string ShortName() const;
    std::string DisplayName() const;
    std::string MakeRelativePath(const std::string& path) const;
    std::string MakeAbsolutePath(const std::string& path) const;

    // Observers
    void AddObserver(ITavFileObserver* observer);
    void RemoveObserver(ITavFileObserver* observer);
    int ObserverCount() const { return int(Observers.size()); }
    ITavFileObserver* Observer(int index) const { return Observers[size_t(index)]; }
    ITavFileObserver* FindEditor() const;
    void ActivateEditor();
    bool IsOnlyEditor(const ITavFileObserver* editor) const;

    // State
    void SetModified(bool flag);
    void SetBusyCursor(bool busy);
    std::unique_ptr<ITavTransaction> BeginTransaction(bool quiet = false);

    // Writes the whole document.
    void SaveToStream(TStream& stream, bool loadAll);

    // Saving through work files: the old file stays as the "~" backup and a
    // failure at any point leaves it intact. Messages go through the user
    // interaction; after a shown message the save ends with EAbort.
    virtual void SaveToFile(const std::string& name, bool asCopy);
    // 6 (saved or nothing to save), 7 (no), 2 (cancel).
    virtual int QuerySave();
    // The name chosen in the save dialog, or empty.
    std::string AskSaveFileName(bool useCurrent);
    // Reopens the file after it was closed for a save; on failure the
    // document loses its file (see FixFatalError) and the save aborts.
    void TryToReOpen();

protected:
    TTavFile() = default;

private:
    friend bool CheckPasswords(TTavFile& file, TOpenMode mode);
    int FTestedLevels = 3;
};

// The password dialog (through the user interaction): true when a correct
// password was entered; `level` receives the level to be granted.
bool QueryPassword(TTavFile& file, int& level, int maximum);
bool CheckPasswords(TTavFile& file, TOpenMode mode);
bool RaiseAccess(TTavFile& file);
// The level a password text opens in the document (0 for none).
int GrantedLevel(TTavFile& file, const std::string& password);

// Depth of the first load for an open mode and medium.
int OpenLoadDepth(TOpenMode mode, bool removable);
