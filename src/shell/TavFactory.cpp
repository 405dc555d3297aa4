/*
 * Keeps the process-wide registry that maps each document class, by root key, to an editor factory
 * and a new-document procedure, and runs the open, new, save and close commands through it. Each
 * open document is owned by a shared TTavFileInterface handle that enters itself into the
 * open-file table on construction and leaves it on destruction, so lookups by file name find a
 * document only while a handle lives. Editor windows report themselves through AddTavEditor and
 * RemoveTavEditor. That list hides the empty main window while documents are shown, shows it again
 * after an explicit close, and otherwise asks to quit once the last window goes.
 */
#include "shell/TavFactory.h"

#include "shell/CommonData.h"
#include "shell/NewFileDialog.h"
#include "store/FileSystem.h"
#include "store/TavOpen.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/UserInteraction.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>

namespace {

// One registry row. RegisterTavEditor merges rows by root key, so each key has at most one row,
// and a row without Editor is left out of lookups, filters and the new-document choice.
struct TEditorEntry {
    const TTavFileClass* DocClass;
    TEditorFactory Editor;
    TNewDocProc NewDocProc;
};

class TTavFileInterface;

// Rows in registration order; that order fixes the order of the filter entries and of the class
// choice.
std::vector<TEditorEntry> registry;
// Raw pointers that own nothing: each handle adds itself here in its constructor and removes
// itself in its destructor.
std::vector<TTavFileInterface*> openFiles;
std::vector<ITavEditor*> openEditors;
ITavEditor* mainEditor = nullptr;
// Set once a document window was added. A last window closing ends the program only when this is
// set, so a run that only showed the main window does not quit.
bool editorsShown = false;
// True only inside CloseTavFile, so that closing the last window there brings back the main window
// instead of quitting.
bool closingExplicitly = false;
bool terminating = false;
std::function<void()> quitHandler;

// The handle that owns one open document.
class TTavFileInterface : public ITavFile, public std::enable_shared_from_this<TTavFileInterface> {
public:
    // Registers the handle as soon as it exists, so IsTavFileOpened finds the document while its
    // editor is still being built.
    explicit TTavFileInterface(std::unique_ptr<TTavFile> file) : FFile(std::move(file))
    {
        openFiles.push_back(this);
    }
    ~TTavFileInterface() override
    {
        // Runs when the last shared reference goes; from then on the file name is free to be
        // opened again.
        openFiles.erase(std::remove(openFiles.begin(), openFiles.end(), this), openFiles.end());
    }
    TTavFile* GetFile() const override { return FFile.get(); }
    TTavUndo* GetUndo() const override { return FFile->Undo.get(); }

private:
    std::unique_ptr<TTavFile> FFile;
};

constexpr char CannotEditText[] = "Die Datei\r\n\r\n{0}\r\n\r\nkann nicht bearbeitet werden.";

// Returns the first row with this key that has an editor; rows that only carry a new-document
// procedure count as no editor.
const TEditorEntry* EditorEntryFor(TTavKey rootKey)
{
    for (const auto& entry : registry)
        if (entry.DocClass->RootKey == rootKey && entry.Editor)
            return &entry;
    return nullptr;
}

const TEditorEntry* EditorEntryFor(const TTavFile& file)
{
    return EditorEntryFor(file.RootKey());
}

// A handler installed with SetQuitHandler takes over; without one the event loop ends with exit
// code 0.
void RequestQuit()
{
    if (quitHandler)
        quitHandler();
    else
        QCoreApplication::exit(0);
}

} // namespace

void SetQuitHandler(std::function<void()> handler)
{
    quitHandler = std::move(handler);
}

// Example: registering a class with only a procedure, then again with only a factory, leaves one
// row holding both.
void RegisterTavEditor(const TTavFileClass& docClass, TEditorFactory editor, TNewDocProc newDocProc)
{
    for (auto& entry : registry) {
        if (entry.DocClass->RootKey == docClass.RootKey) {
            if (editor)
                entry.Editor = std::move(editor);
            if (newDocProc)
                entry.NewDocProc = std::move(newDocProc);
            return;
        }
    }
    registry.push_back({&docClass, std::move(editor), std::move(newDocProc)});
}

QString GetTavFileOpenFilter(const TTavFileClass* docClass)
{
    QStringList entries;
    QStringList patterns;
    for (const auto& entry : registry) {
        // With a class given, only its row counts, even without an editor; without one, every row
        // that has an editor counts.
        if (docClass ? entry.DocClass->RootKey != docClass->RootKey : !entry.Editor)
            continue;
        // A throwaway instance is built only to ask for its type name and extension; a class that
        // gives none is left out of the filter.
        std::unique_ptr<TTavFile> sample = entry.DocClass->Make();
        std::string description, extension;
        if (!sample->GetFileTypeInfo(description, extension))
            continue;
        QString pattern = QStringLiteral("*.") + QString::fromStdString(extension);
        entries << QString::fromStdString(SingularPlural(description, 2)) + QStringLiteral(" (") +
                       pattern + QLatin1Char(')');
        patterns << pattern;
    }
    // With classes giving the extensions abc and xyz, the result is the combined entry (*.abc
    // *.xyz), then one entry per class, then the all-files entry, joined by ;;. With a single
    // pattern, no combined entry is added.
    if (patterns.size() > 1)
        entries.prepend(QStringLiteral("Quorvat-Dateien (") + patterns.join(QLatin1Char(' ')) +
                        QLatin1Char(')'));
    entries << QStringLiteral("Alle Dateien (*)");
    return entries.join(QStringLiteral(";;"));
}

std::vector<std::pair<const TTavFileClass*, QString>> GetTavEditorClasses()
{
    std::vector<std::pair<const TTavFileClass*, QString>> result;
    for (const auto& entry : registry) {
        if (!entry.Editor)
            continue;
        std::unique_ptr<TTavFile> sample = entry.DocClass->Make();
        std::string description, extension;
        sample->GetFileTypeInfo(description, extension);
        result.emplace_back(entry.DocClass, QString::fromStdString(SingularPlural(description, 1)));
    }
    return result;
}

bool HasTavFileEditor(const TTavFile& file)
{
    return EditorEntryFor(file) != nullptr;
}

// Both sides are compared as fully expanded names, so different spellings of one path match;
// documents without a file name, such as new ones, never match. The lock fails for a handle whose
// last reference is already going, which is then skipped.
TTavFileRef IsTavFileOpened(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    std::string expanded = FullyExpandFilename(name.toStdString());
    for (TTavFileInterface* handle : openFiles) {
        TTavFile* file = handle->GetFile();
        if (!file->FileName.empty() && SameFileName(file->FileName, expanded))
            if (auto ref = handle->weak_from_this().lock())
                return ref;
    }
    return nullptr;
}

TTavFileRef OpenTavFile(const QString& name, bool showEditor, bool asReference,
                        const TTavFileClass* requiredClass)
{
    TTavFileRef ref = IsTavFileOpened(name);
    if (!ref) {
        std::string path = name.toStdString();
        TTavOpenOptions options;
        options.AsReference = asReference;
        options.RequiredClass = requiredClass;
        // Called by the opener with the class it found: with showEditor, a class without an editor
        // stops the opening with an error; otherwise the result only reports whether it is
        // editable.
        options.CheckClass = [showEditor](const TTavFileClass& cls, const std::string& file) {
            bool editable = EditorEntryFor(cls.RootKey) != nullptr;
            if (showEditor && !editable)
                ShowErrorAndAbort(CannotEditText, file);
            return editable;
        };
        options.IsOpened = [](const std::string& file) {
            return IsTavFileOpened(QString::fromStdString(file)) != nullptr;
        };
        // Without a document from the opener, the table is searched again by path, so that a file
        // the IsOpened check found already open is returned as its existing handle.
        std::unique_ptr<TTavFile> document = OpenTavDocument(path, options);
        if (document)
            ref = std::make_shared<TTavFileInterface>(std::move(document));
        else
            ref = IsTavFileOpened(QString::fromStdString(path));
    }
    TTavFile* file = ref->GetFile();
    // Applied to already open documents too, so a file opened before as another class is still
    // rejected.
    CheckRequiredClass(*file, requiredClass, file->FileName);
    if (showEditor && !asReference && file->TestedLevels() < 3 && HasTavFileEditor(*file) &&
        !(file->FileName.empty() || IsReadOnlyFile(file->FileName))) {
        // Opened before as a reference, where only the reading password was
        // asked and other processes were not asked to keep off: editing
        // needs both, as a fresh opening would.
        if (!CheckSoleUse(*file) || !file->CheckRemainingPasswords())
            Abort();
    }
    if (showEditor)
        OpenTavEditor(ref, false);
    return ref;
}

ITavEditor* OpenTavEditor(const TTavFileRef& file, bool newWindow)
{
    TTavFile* document = file->GetFile();
    ITavEditor* editor = nullptr;
    if (!newWindow)
        editor = dynamic_cast<ITavEditor*>(document->FindEditor());
    if (!editor) {
        const TEditorEntry* entry = EditorEntryFor(*document);
        if (!entry)
            ShowErrorAndAbort(CannotEditText, document->ShortName());
        editor = entry->Editor();
        // Closing the window deletes the editor. If initialising or attaching the document throws,
        // the editor is deleted here and the error is passed on, so no half-built window is left
        // behind.
        editor->GetForm()->setAttribute(Qt::WA_DeleteOnClose);
        try {
            editor->InitializeEditor();
            editor->SetFile(file);
        } catch (...) {
            delete editor;
            throw;
        }
    }
    editor->GetForm()->show();
    editor->ActivateEditor();
    // Only named documents enter the file history, and only while the shared data exists.
    if (!document->FileName.empty() && HasCommonData())
        CommonData().FileHistory().Add(QString::fromStdString(document->FileName));
    return editor;
}

bool GetTavOpenFileName(QString& name, const TTavFileClass* docClass)
{
    QString chosen = CommonData().ExecuteOpenDialog(GetTavFileOpenFilter(docClass), true, name);
    if (chosen.isEmpty())
        return false;
    name = chosen;
    return true;
}

bool OpenTavFileWithDialog(const TTavFileClass* docClass)
{
    QString name;
    if (!GetTavOpenFileName(name, docClass))
        return false;
    OpenTavFile(name, true, false, docClass);
    return true;
}

TTavFileRef NewTavFileWithDialog(const TTavFileClass* docClass)
{
    if (!docClass) {
        auto classes = GetTavEditorClasses();
        // A single class with an editor is taken without a dialog; a cancelled dialog returns no
        // document.
        if (classes.size() == 1)
            docClass = classes.front().first;
        else
            docClass = TNewFileDialog::Choose(classes);
        if (!docClass)
            return nullptr;
    }
    const TEditorEntry* entry = nullptr;
    for (const auto& e : registry)
        if (e.DocClass->RootKey == docClass->RootKey)
            entry = &e;
    TAV_ASSERT(entry);
    std::unique_ptr<TTavFile> document = TTavFile::CreateNew(*entry->DocClass);
    // The procedure may abort; the unsaved document is then freed with its unique_ptr.
    if (entry->NewDocProc)
        entry->NewDocProc(*document);
    // Changes made by the procedure are dropped from undo and from the modified flag, so a new
    // document that is closed untouched raises no save question.
    document->Undo->ClearHistory();
    document->SetModified(false);
    TTavFileRef ref = std::make_shared<TTavFileInterface>(std::move(document));
    OpenTavEditor(ref, false);
    return ref;
}

void FlushFileChanges(TTavFile* file)
{
    if (!file)
        return;
    // Runs from the end and checks the index again, because a commit may change the observer list;
    // indices that fell past its end are skipped.
    for (int i = file->ObserverCount(); i-- > 0;) {
        if (i >= file->ObserverCount())
            continue;
        ITavFileObserver* observer = file->Observer(i);
        if (observer->IsEditorOf(file))
            if (auto* editor = dynamic_cast<ITavEditor*>(observer))
                editor->CommitEdits();
    }
}

int SaveTavFile(const TTavFileRef& ref, int mode)
{
    if (!ref)
        return idCancel;
    TTavFile* file = ref->GetFile();
    // Edits still pending in the windows are written into the document first, so both the query
    // and the save see them.
    FlushFileChanges(file);
    if (mode == smQuery)
        return file->QuerySave();
    // A document that was never saved has no name to save under, so a plain save becomes save-as.
    if (mode == smSave && file->FileName.empty())
        mode = smSaveAs;
    std::string name = mode == smSave ? file->FileName : file->AskSaveFileName(mode == smSaveAs);
    if (name.empty())
        return idCancel;
    file->SaveToFile(name, mode == smSaveCopy);
    return idYes;
}

void CloseTavFile(const TTavFileRef& ref)
{
    if (!ref)
        return;
    // The extra reference keeps the document alive while its editors let go of it below.
    TTavFileRef keep = ref;
    closingExplicitly = true;
    try {
        if (SaveTavFile(keep, smQuery) == idCancel) {
            closingExplicitly = false;
            return;
        }
        TTavFile* file = keep->GetFile();
        // The editors are gathered first, because detaching them from the document changes the
        // observer list being scanned.
        std::vector<ITavEditor*> editors;
        for (int i = 0; i < file->ObserverCount(); ++i)
            if (file->Observer(i)->IsEditorOf(file))
                if (auto* editor = dynamic_cast<ITavEditor*>(file->Observer(i)))
                    editors.push_back(editor);
        for (ITavEditor* editor : editors) {
            editor->SetFile(nullptr);
            editor->GetForm()->close();
        }
    } catch (...) {
        closingExplicitly = false;
        throw;
    }
    closingExplicitly = false;
}

bool QuerySaveAllFiles(int mode)
{
    // Works on a snapshot of references, so documents stay alive and the list stays fixed while
    // each is saved; the first cancel stops the rest.
    for (const TTavFileRef& ref : OpenDocuments()) {
        if (mode == smSave) {
            // A saved document without changes has nothing to write. Writing
            // it anyway would stop the whole command at a document that
            // cannot be written (a catalog read from a write-protected file
            // for an exam collection) before the changed ones are saved.
            TTavFile* file = ref->GetFile();
            FlushFileChanges(file);
            if (!file->Modified && !file->FileName.empty())
                continue;
        }
        if (SaveTavFile(ref, mode) == idCancel)
            return false;
    }
    return true;
}

std::vector<TTavFileRef> OpenDocuments()
{
    std::vector<TTavFileRef> result;
    for (TTavFileInterface* handle : openFiles)
        if (auto ref = handle->weak_from_this().lock())
            result.push_back(ref);
    return result;
}

void AddTavEditor(ITavEditor* editor)
{
    // Duplicates are ignored. The main window is hidden whenever another window is added.
    if (std::find(openEditors.begin(), openEditors.end(), editor) != openEditors.end())
        return;
    openEditors.push_back(editor);
    if (mainEditor && editor != mainEditor)
        mainEditor->GetForm()->hide();
    editorsShown = true;
}

void RemoveTavEditor(ITavEditor* editor)
{
    auto it = std::find(openEditors.begin(), openEditors.end(), editor);
    if (it == openEditors.end())
        return;
    openEditors.erase(it);
    // While the program ends, removing windows triggers nothing else.
    if (!openEditors.empty() || terminating)
        return;
    if (closingExplicitly) {
        editorsShown = false;
        if (mainEditor)
            mainEditor->GetForm()->show();
    } else if (editorsShown) {
        RequestQuit();
    }
}

const std::vector<ITavEditor*>& OpenEditors()
{
    return openEditors;
}

void SetMainEditor(ITavEditor* editor)
{
    mainEditor = editor;
}

ITavEditor* MainEditor()
{
    return mainEditor;
}

void SetTerminating(bool flag)
{
    terminating = flag;
}

bool IsTerminating()
{
    return terminating;
}

// The registry, the open-file table, the main window and the quit handler are kept.
void ResetEditorRegistryState()
{
    openEditors.clear();
    editorsShown = false;
    closingExplicitly = false;
    terminating = false;
}
