#pragma once
// The exam collection document: catalog references `k###`, templates
// `S###` and exams `A###` with their selection entries `a###`. It keeps the
// referenced catalogs open (a table from catalog number to document), knows
// the default catalog of new entries, and pastes exams, templates, entries
// and catalog text references ("F<path>1.2.3|...").

#include "store/CatalogRefs.h"
#include "store/ExamSelection.h"
#include "store/TavFile.h"

#include <map>
#include <string>
#include <vector>

class TStream;

// Fixes only the root key.
class TTavExamBase : public TTavFile {
public:
    TTavKey RootKey() const override { return Keys::ARBL; }

protected:
    TTavExamBase() = default;
};

// One line of a catalog choice list: display text and catalog number.
struct TCatalogListItem {
    std::string Text; // UTF-8: "Bio.kat in /home/lehrer/Kataloge"
    int Number = 0;
};

class TTavExam : public TTavExamBase {
public:
    static const TTavFileClass& ClassInfo();
    ~TTavExam() override;

    std::string NewTitle() const override { return "[Neue schriftliche Arbeit]"; }
    bool GetFileTypeInfo(std::string& description, std::string& extension) const override
    {
        description = "Arbeitensammlung|+en";
        extension = "arb";
        return true;
    }
    void Init() override;
    void Loaded() override;
    void Notify(TTavBaseClass* object, int code) override;

    // Clipboard formats: 0 whole collection, 1 exams, 2 templates, 3 entries
    // of an exam, 4 entries of a template (record streams), 5 catalog text
    // references (only read).
    enum {
        cfCollection = 0,
        cfExams = 1,
        cfTemplates = 2,
        cfExamEntries = 3,
        cfTemplateEntries = 4,
        cfReference = 5
    };
    const std::vector<std::string>& ClipboardFormatNames() const override;
    int ClipboardFormat(const TTavObjs& selection) const override;
    bool Paste(const TTavObjs& selection, bool doIt) override;
    bool PasteData(const TTavObjs& selection, const std::vector<uint8_t>* data,
                   int format) override;

    // The table of opened catalogs.
    std::map<int, TCatalogHandle> Catalogs;
    int DefaultCatalogNo = 0;

    // Rebuilds the table from the `k###` references; EAbort when the user
    // gives up locating a missing catalog.
    void UpdateCatalogs();
    // The catalog of the number (null when not referenced).
    TTavFile* GetCatalog(int number) const;
    // The number whose handle holds the document, -1 for none.
    int CatalogNumberOf(const TTavFile* catalog) const;
    int CatalogNumberOfNode(TTavObj* node) const;
    // The catalog node that the record names, or null.
    TTavObj* ResolveSelection(const TExamSelection& record) const;
    // The catalog for new entries: the remembered one while it is
    // referenced, else the lowest referenced number. An empty table is an
    // internal error.
    int DefaultCatalog();
    void SetDefaultCatalog(int number) { DefaultCatalogNo = number; }
    // The referenced catalogs as "name in folder" texts sorted without
    // regard to case. `index` comes in as the wanted catalog (a `k###` key,
    // a position of the old list, or negative for none) and goes out as its
    // position in the new list, or -1.
    void FillCatalogList(std::vector<TCatalogListItem>& items, int64_t& index) const;
    // Matches the catalog references of a pasted detached tree (starting at
    // its first node) with the collection's: the same file keeps the
    // collection's number, a new file gets the next free number; the
    // entries follow their reference.
    void MergeCatalogRefs(TTavObj* first);

    // The catalog list of the collection dialog: adds a reference to the
    // catalog file (path made relative to the collection) and returns its
    // number; an already referenced file returns its number. Raises
    // ETavError when the file cannot be opened as a catalog.
    int AddCatalogReference(const std::string& catalogFile);
    // How many selection entries of all templates and exams use the number.
    int CountCatalogUses(int number);
    // Deletes the reference unless entries use it; otherwise shows "Sie
    // können den Fragenkatalog nicht aus der \r\nListe löschen, da er noch
    // %d mal benutzt wird." and returns false.
    bool RemoveCatalogReference(int number);

protected:
    TTavExam() = default;

private:
    bool FUpdating = false;
};

// In the chain starting at `first` (and below every list in it), every
// selection entry whose catalog is `oldNumber` gets `newNumber`.
void ChangeCatalog(TTavObj* first, int oldNumber, int newNumber);
// "Physik.kat in C:\Kataloge" (the resource text "%0:s in %1:s"); a path
// without a folder unchanged. "\" and "/" both separate.
std::string DivideNameAndPath(const std::string& path);
// One catalog text reference ("F<path>1.2.3") as a record; `context` is the
// object kind of the paste target (1 and 3: an exam). The file name is
// looked up in (or appended to) `files`, compared without regard to case.
bool ParseEntry(const std::string& text, int context, std::vector<std::string>& files,
                TExamSelection& record);
// Turns "|"-separated text references (ended by a zero byte) into the record
// stream of copied selection entries; false when any part is invalid.
bool ConvertCatalogRef(TStream& input, TStream& output, int context);
// The collection document of a node, or null when it is no exam collection.
TTavExam* ExamOf(TTavObj* node);
