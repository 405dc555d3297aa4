#pragma once
// The one entry point that opens a document file of any class. It finds the
// class from the root key among the registered document classes, opens the
// file with the lock of its open mode, asks the user through the user
// interaction where the file cannot be opened, and tells the user once when
// parts of the file could not be read. The shell, quorvat-cli and the tests
// all open documents through it.

#include "store/TavFile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The document classes, registered once in this order: catalog, exam
// collection, learning session.
const std::vector<const TTavFileClass*>& TavFileClasses();
// The first registered class with this root key, or null.
const TTavFileClass* TavFileClassOfKey(TTavKey key);

struct TTavOpenOptions {
    // Read-write documents may be changed and saved. The file is opened
    // read-only all the same when it is write-protected, opened as a
    // reference, or of a class that can only be read (CheckClass).
    TOpenMode Mode = TOpenMode::ReadWrite;
    // Opened for another document (an exam collection's catalog): read-only,
    // and a file that cannot be opened may be located with a file dialog.
    bool AsReference = false;
    // The class the file must have, or null for any registered class.
    const TTavFileClass* RequiredClass = nullptr;
    // Called with the class of the file and its name before the document is
    // read; may end the opening with a shown message (EAbort). Returns false
    // when documents of the class can only be read.
    std::function<bool(const TTavFileClass&, const std::string&)> CheckClass;
    // True when the file (another one that the user located) is open
    // already; the opening then returns null and the caller uses that one.
    std::function<bool(const std::string&)> IsOpened;
};

// Opens the document file `name` (expanded; replaced by the file that the
// user located instead). Every message is shown here, after which the
// opening ends with EAbort, as it does when the user gives up or gives no
// valid password. An unexpected error is passed on as ETavError "Beim Öffnen
// der Datei ...". A damaged file opens with what can be read and one warning.
std::unique_ptr<TTavFile> OpenTavDocument(std::string& name, const TTavOpenOptions& options);
std::unique_ptr<TTavFile> OpenTavDocument(const std::string& name,
                                          TOpenMode mode = TOpenMode::ReadWrite);

// Opens the file for the mode (read-only: shared for reading; read-write:
// only when no one else has it open). On failure asks whether to search for
// the file (offerSearch: Yes/No and the dialog "Datei lokalisieren", whose
// choice replaces `name`) or to try again (Abort/Retry). The descriptor, or
// -1 when the user gives up.
int OpenHandleWithErrorDisplay(std::string& name, TOpenMode mode, bool offerSearch);

// Before a document opened read-only (as a reference of another document)
// is shown for changing: true when no other process has its file open;
// otherwise the open dialog with the message for a file in use (Abort/Retry),
// false when the user gives up. The document keeps its shared lock.
bool CheckSoleUse(TTavFile& file);

// Shows "Der Typ der Datei ... ist für den gewünschten Zweck falsch." and
// ends with EAbort unless the document has the required class (or none is
// required).
void CheckRequiredClass(const TTavFile& file, const TTavFileClass* requiredClass,
                        const std::string& name);
