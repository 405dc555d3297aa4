#pragma once
// The editor registry: which document class is shown by which editor
// window, the counted document handle, the table of open documents (a file
// is open at most once per process), the list of open editor windows (which
// hides and shows the empty main window and ends the program), and the file
// commands open, new, save, close and save-all.

#include "shell/ITavEditor.h"
#include "store/TavFile.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Creates an editor window (not yet showing a document).
using TEditorFactory = std::function<ITavEditor*()>;
// Initialises a new document (normally its properties dialog); may abort.
using TNewDocProc = std::function<void(TTavFile&)>;

// Adds an entry, or completes the entry of `docClass`: a given factory or
// procedure replaces the stored one, missing ones leave it unchanged.
void RegisterTavEditor(const TTavFileClass& docClass, TEditorFactory editor = {},
                       TNewDocProc newDocProc = {});
// The file-dialog filter (Qt syntax) for one class, or for every class that
// has an editor, with "Alle Dateien" last.
QString GetTavFileOpenFilter(const TTavFileClass* docClass = nullptr);
// The singular type names ("Fragenkatalog") of the classes with an editor.
std::vector<std::pair<const TTavFileClass*, QString>> GetTavEditorClasses();
bool HasTavFileEditor(const TTavFile& file);

// The handle of the open document with this file name, or none.
TTavFileRef IsTavFileOpened(const QString& name);
// Opens a document or returns the open one; with showEditor its window is
// shown. Errors are shown here and end in EAbort; an unexpected error is
// passed on as ETavError with "Beim Öffnen der Datei ...". `requiredClass`
// restricts the root key.
TTavFileRef OpenTavFile(const QString& name, bool showEditor, bool asReference = false,
                        const TTavFileClass* requiredClass = nullptr);
// Shows the document in its editor window (an existing one unless newWindow).
ITavEditor* OpenTavEditor(const TTavFileRef& file, bool newWindow = false);
bool GetTavOpenFileName(QString& name, const TTavFileClass* docClass = nullptr);
bool OpenTavFileWithDialog(const TTavFileClass* docClass = nullptr);
// Asks for the class when none is given and more than one has an editor.
TTavFileRef NewTavFileWithDialog(const TTavFileClass* docClass = nullptr);

enum TSaveMode { smSave = 0, smSaveAs = 1, smSaveCopy = 2, smQuery = 3 };
void FlushFileChanges(TTavFile* file);
// 6 done, 2 cancelled; smQuery may also give 7 (not saved).
int SaveTavFile(const TTavFileRef& file, int mode);
void CloseTavFile(const TTavFileRef& file);
// Saves (or asks about) every open document; false when the user cancelled.
// Saving skips documents that have a file and no changes.
bool QuerySaveAllFiles(int mode);

// All open documents, in the order they were opened.
std::vector<TTavFileRef> OpenDocuments();

// The list of editor windows that show a document.
void AddTavEditor(ITavEditor* editor);
void RemoveTavEditor(ITavEditor* editor);
const std::vector<ITavEditor*>& OpenEditors();
// The empty main window that the editor list hides and shows again.
void SetMainEditor(ITavEditor* editor);
ITavEditor* MainEditor();
// Set while the program ends: closing windows then changes nothing else.
void SetTerminating(bool flag);
bool IsTerminating();
// What ends the program when the last document window goes (default: leave
// the event loop with exit code 0).
void SetQuitHandler(std::function<void()> handler);
// Forgets the editor list and its flags (between tests).
void ResetEditorRegistryState();
