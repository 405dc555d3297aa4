#pragma once
// Clipboard data of nodes: the record stream of a copied selection and its
// reading back into a document.
//
// The stream is a sequence of records in the file's record format: one
// header (key and size, no content) for every ancestor of the selected
// nodes from the root down to their parent, then the records of the
// selected nodes. The root header carries the root's key, the others their
// letter with number 0; each header's size covers everything after it.
// Right after the root header come the catalog references (`k###`) that
// the selection uses (exam collections; catalogs have none). Copying the
// root gives its record alone.
//
// The system clipboard is reached through ITavClipboard, which the GUI
// implements; without one an in-process clipboard serves (tests, tools).

#include "store/TavObj.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using TByteBlock = std::vector<uint8_t>;

struct TClipboardItem {
    std::string Format; // the registered name ("TAV3 FK Aufgabe")
    TByteBlock Data;
};

class ITavClipboard {
public:
    virtual ~ITavClipboard() = default;
    virtual bool HasFormat(const std::string& format) = 0;
    // False when the clipboard holds no such data.
    virtual bool GetData(const std::string& format, TByteBlock& data) = 0;
    // Replaces the content. `nodes` are the copied nodes, for readable forms
    // that other programs take.
    virtual void SetData(const std::vector<TClipboardItem>& items, const TTavObjs& nodes) = 0;
};

// The clipboard of one process.
class TMemoryClipboard : public ITavClipboard {
public:
    std::vector<TClipboardItem> Items;
    bool HasFormat(const std::string& format) override;
    bool GetData(const std::string& format, TByteBlock& data) override;
    void SetData(const std::vector<TClipboardItem>& items, const TTavObjs& nodes) override;
};

ITavClipboard& Clipboard();
// Installs `clipboard` (not owned); null restores the in-process one.
void SetClipboard(ITavClipboard* clipboard);

// The common catalog level of the nodes (0 catalog to 3 question), -1 for
// an empty, mixed or level-less selection.
int SelectionLevel(const TTavObjs& selection);

// Whether the subtree holds a selection entry (`a###`) that uses the
// catalog with this number; the same for any node of a selection.
bool ContainsRef(TTavObj* node, int catalogNumber);
bool ContainRef(const TTavObjs& selection, int catalogNumber);

// Writes the record stream of the selection (without a stream only counts
// it) and returns its length; 0 when the selection is not of one document.
int64_t WriteSelectionRecords(TStream* stream, TTavObjs selection);
// The document's clipboard data of the selection: its format (-1: none)
// and, with doIt, the record stream. False without a format.
bool CopySelection(TTavObjs selection, bool doIt, int& format, TByteBlock& data);

// Reads one record with everything below it from the stream (`size` bytes,
// 0: up to the end) into a new subtree of the document that has no parent,
// and adjusts its reference numbers for the document. Damaged data (a size
// that does not fit) raises ETavError "Ungültige Daten" and leaves the
// document as it was.
std::unique_ptr<TTavObj> LoadFromStream(TTavFile& file, TStream& stream, int64_t size);
std::unique_ptr<TTavObj> LoadFromBytes(TTavFile& file, const TByteBlock& data);

// Inserts the nodes of the detached tree that lie `level` headers deep into
// `parent` in front of `before` (none: at the end), renumbering keys that
// are taken and dropping what may not be pasted; returns their number.
int DoPaste(TTavObj* parent, std::unique_ptr<TTavObj> tree, TTavObj* before, int level);

// The clipboard actions on a selection (the document's format and text
// forms); with doIt false they only answer whether they are possible.
bool CopyToClipboard(const TTavObjs& selection, bool doIt);
// The first format of `order` (indices of the document's formats) that the
// clipboard holds, or -1.
int AvailableFormat(TTavFile& file, std::initializer_list<int> order);
// Reads the clipboard data of the format and hands it to PasteData.
bool PasteClipboardFormat(TTavFile& file, const TTavObjs& selection, int format, bool doIt);
