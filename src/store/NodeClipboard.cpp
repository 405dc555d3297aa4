/*
 * Copies a selection of nodes to the clipboard as a record stream and pastes such streams back
 * into a document. CopyToClipboard cleans the selection and lets CopySelection pick the document's
 * format; WriteSelectionRecords first counts the stream and then writes it, with SaveParent
 * putting the ancestor headers and catalog references in front. The stream and the document's text
 * forms go to Clipboard(), the installed one or else the process one. LoadFromBytes parses data by
 * pointing the file's Stream and Root at it for a while. DoPaste then lets TPastePlan decide every
 * node before inserting any, all within one undo step.
 */
#include "store/NodeClipboard.h"

#include "store/CatalogNodes.h"
#include "store/RefNos.h"
#include "store/TavFile.h"
#include "support/Errors.h"
#include "support/Stream.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace {

constexpr char InvalidDataText[] = "Ungültige Daten";

// Serves whenever no clipboard is installed; installedClipboard is not owned and is only swapped
// by SetClipboard.
TMemoryClipboard processClipboard;
ITavClipboard* installedClipboard = nullptr;

// Every list of the tree is loaded and its children fill it exactly.
bool RecordsFit(TTavObj* node)
{
    // An unloaded node never fits; a node that is no list fits by itself, and only lists are
    // checked against their children.
    if (!node->IsLoaded())
        return false;
    if (!node->IsList())
        return true;
    int64_t total = 0;
    for (TTavObj* c = node->Children; c; c = c->Next) {
        if (!RecordsFit(c))
            return false;
        // Each child takes its 8-byte header plus its content, a negative size counting as 0:
        // children of sizes 10 and 4 give 8+10+8+4 = 30, which must equal the list's Size.
        total += 8 + std::max(c->Size, 0);
    }
    return total == node->Size;
}

// Links a detached node into `parent` at `link`, recorded.
TTavObj* InsertDetached(TTavObj* parent, std::unique_ptr<TTavObj> node, TTavLink link)
{
    TTavUndo& undo = *parent->File->Undo;
    undo.RecordNotify(parent, tnAddingChild);
    // The node now at `link` becomes the new node's successor, so the node goes in front of it.
    TTavObj* before = *link;
    undo.RecordPointer(link, nullptr);
    node->Parent = parent;
    node->Next = before;
    // From here on the node is owned by hand; if RecordObject throws before `link` points at it,
    // it is deleted here, with Next cleared first so that it no longer points into the parent's
    // chain.
    TTavObj* raw = node.release();
    try {
        undo.RecordObject(link, raw);
    } catch (...) {
        if (*link != raw) {
            raw->Next = nullptr;
            delete raw;
        }
        throw;
    }
    parent->MarkModified(false);
    undo.RecordNotify(raw, tnInserted);
    return raw;
}

bool IsProtectionKey(TTavKey key)
{
    return key == Keys::pasa || key == Keys::pasb || key == Keys::pasc;
}

// One paste: which pasted node goes into which list under which key. All is
// decided before the first node is inserted, so that a list without room
// refuses the paste as a whole; inserting then takes constant time per node
// (each receiving list is walked once for its keys, numbers and link).
class TPastePlan {
public:
    TPastePlan(TTavObj* parent, TTavObj* before) : FParent(parent), FBefore(before) {}

    // Decides for the chain from `head` (owned from now on) whose nodes lie
    // `level` headers above the pasted ones.
    void Add(TTavObj* head, int level)
    {
        // Each node is taken off the chain into a unique_ptr, so a node that is skipped with
        // continue is destroyed and not pasted.
        while (head) {
            std::unique_ptr<TTavObj> node(head);
            head = node->Next;
            node->Next = nullptr;
            TTavKey key = node->Key;
            bool numbered = TYPE_IS_ANY_NUMBERED(key);
            bool reference = TYPE_IS_NUMBERED(key, 'k');
            // Nodes of the pasted level go into the paste's parent; protection keys are dropped
            // there.
            if (level <= 0) {
                if (IsProtectionKey(key))
                    continue;
                TTarget& target = Target(FParent);
                bool taken = target.Keys.count(key) > 0;
                // A numbered key other than a catalog reference takes the next free number of its
                // letter when its own is taken or is 0; when the letter has none left, the first
                // such letter is remembered and the node dropped. Other keys that are taken are
                // dropped.
                if (numbered && !reference && (taken || GET_TYPE_NO(key) == 0)) {
                    TFreeNumbers& numbers = Numbers(target, KeyLetter(key));
                    if (numbers.Available() > 0) {
                        key = MAKETYPE_NO(KeyLetter(key), numbers.Take());
                    } else {
                        if (!FFullLetter)
                            FFullLetter = KeyLetter(key);
                        continue;
                    }
                } else if (taken) {
                    continue;
                }
                Plan(target, std::move(node), key);
            } else if (reference) {
                TTarget& target = Target(FParent->File->Root);
                if (!target.Keys.count(key))
                    Plan(target, std::move(node), key);
            } else if (node->IsList()) {
                TTavObj* children = node->Children;
                node->Children = nullptr;
                for (TTavObj* c = children; c; c = c->Next)
                    c->Parent = nullptr;
                Add(children, level - 1);
            }
        }
    }

    // The full-level message when a node found no free number.
    void RequireRoom() const
    {
        // Called before Insert, so a full letter refuses the paste before any node is inserted.
        if (FFullLetter)
            RaiseFullLevel(FFullLetter);
    }

    // Inserts the nodes in their order, recorded; returns their number.
    int Insert()
    {
        int count = 0;
        for (TPlanned& p : FPlanned) {
            TTarget& target = *p.Target;
            // The first node for a target looks up its place: in front of FBefore in the paste's
            // parent, at the end of any other target such as the root.
            if (!target.Link)
                target.Link = target.Parent->LinkTo(target.Parent == FParent ? FBefore : nullptr);
            p.Node->Key = p.Key;
            TTavObj* node = InsertDetached(target.Parent, std::move(p.Node), target.Link);
            // Each following node goes right behind the one inserted before it, keeping their
            // order: A and B pasted before X give A, B, X.
            target.Link = &node->Next;
            ++count;
        }
        return count;
    }

private:
    struct TTarget {
        TTavObj* Parent = nullptr;
        // Planned keeps the planned keys in order, for TFreeNumbers made later; Numbers holds one
        // entry per letter, made on demand.
        std::unordered_set<TTavKey> Keys; // of its children and of the nodes planned for it
        std::vector<TTavKey> Planned;
        std::vector<std::unique_ptr<TFreeNumbers>> Numbers;
        TTavLink Link = nullptr; // where the next node goes
    };
    struct TPlanned {
        TTarget* Target;
        std::unique_ptr<TTavObj> Node;
        TTavKey Key;
    };

    TTavObj* FParent;
    TTavObj* FBefore;
    std::vector<std::unique_ptr<TTarget>> FTargets;
    std::vector<TPlanned> FPlanned;
    char FFullLetter = 0;

    TTarget& Target(TTavObj* parent)
    {
        // Targets are found by a linear search; a new one takes a snapshot of the keys of the
        // list's present children.
        for (auto& t : FTargets)
            if (t->Parent == parent)
                return *t;
        auto target = std::make_unique<TTarget>();
        target->Parent = parent;
        for (TTavObj* c = parent->FirstChild(); c; c = c->Next)
            target->Keys.insert(c->Key);
        FTargets.push_back(std::move(target));
        return *FTargets.back();
    }

    TFreeNumbers& Numbers(TTarget& target, char letter)
    {
        for (auto& n : target.Numbers)
            if (n->Letter() == letter)
                return *n;
        // The planned nodes are not children yet, so their numbers are marked used by hand.
        auto numbers = std::make_unique<TFreeNumbers>(target.Parent, letter);
        // Nodes planned for the list count as its children.
        for (TTavKey key : target.Planned)
            if (TYPE_IS_NUMBERED(key, letter))
                numbers->MarkUsed(GET_TYPE_NO(key));
        target.Numbers.push_back(std::move(numbers));
        return *target.Numbers.back();
    }

    void Plan(TTarget& target, std::unique_ptr<TTavObj> node, TTavKey key)
    {
        // Also marks the number in every TFreeNumbers already made for the list, so that no later
        // node takes it.
        target.Keys.insert(key);
        target.Planned.push_back(key);
        for (auto& n : target.Numbers)
            if (TYPE_IS_NUMBERED(key, n->Letter()))
                n->MarkUsed(GET_TYPE_NO(key));
        FPlanned.push_back({&target, std::move(node), key});
    }
};

void SaveParent(TStream& stream, TTavObj* node, int64_t size, int64_t references,
                const TTavObjs& referenceNodes, int64_t& written)
{
    // Recurses to the root first, so the headers are written from the root down, each ancestor's
    // size growing by the 8 bytes of the header below it.
    if (node->Parent)
        SaveParent(stream, node->Parent, size + 8, references, referenceNodes, written);
    TTavKey key = node->Key;
    // Headers below the root carry their letter with number 0; the root keeps its full key.
    if (node->Parent && TYPE_IS_ANY_NUMBERED(key))
        key = MAKETYPE_NO(KeyLetter(key), 0);
    // Only the root header also covers the references written after it: with 100 selected bytes
    // and 30 of references, a parent of the root writes 100 and the root 108+30 = 138.
    int64_t headerSize = node->Parent ? size : size + references;
    TAV_ASSERT(headerSize <= INT32_MAX);
    uint8_t header[8];
    WriteLE32(header, key);
    WriteLE32(header + 4, uint32_t(headerSize));
    stream.WriteBuffer(header, 8);
    written += 8;
    if (node->Parent)
        return;
    int64_t start = written;
    for (TTavObj* reference : referenceNodes)
        reference->WriteTo(stream, written, false);
    TAV_ASSERT(written - start == references);
}

} // namespace

// ---------------------------------------------------------------- clipboard

bool TMemoryClipboard::HasFormat(const std::string& format)
{
    return std::any_of(Items.begin(), Items.end(),
                       [&](const TClipboardItem& i) { return i.Format == format; });
}

bool TMemoryClipboard::GetData(const std::string& format, TByteBlock& data)
{
    for (const TClipboardItem& item : Items)
        if (item.Format == format) {
            data = item.Data;
            return true;
        }
    return false;
}

// The nodes are ignored; only the items are kept.
void TMemoryClipboard::SetData(const std::vector<TClipboardItem>& items, const TTavObjs&)
{
    Items = items;
}

ITavClipboard& Clipboard()
{
    return installedClipboard ? *installedClipboard : processClipboard;
}

void SetClipboard(ITavClipboard* clipboard)
{
    installedClipboard = clipboard;
}

// ---------------------------------------------------------------- selections

int SelectionLevel(const TTavObjs& selection)
{
    // An empty selection, or any node whose level differs from the first one's, gives -1.
    if (selection.empty())
        return -1;
    int level = CatalogLevel(selection.front());
    for (TTavObj* node : selection)
        if (CatalogLevel(node) != level)
            return -1;
    return level;
}

bool ContainsRef(TTavObj* node, int catalogNumber)
{
    // A selection entry keeps the catalog number in its first two bytes, low byte first: bytes
    // 0x05 0x01 give 261; an entry shorter than two bytes matches none.
    if (IsSelectionEntry(node))
        return node->GetSize() >= 2 &&
               (node->GetData()[0] | node->GetData()[1] << 8) == catalogNumber;
    if (!node->IsList())
        return false;
    for (TTavObj* c = node->FirstChild(); c; c = c->Next)
        if (ContainsRef(c, catalogNumber))
            return true;
    return false;
}

bool ContainRef(const TTavObjs& selection, int catalogNumber)
{
    return std::any_of(selection.begin(), selection.end(),
                       [&](TTavObj* n) { return n && ContainsRef(n, catalogNumber); });
}

// ---------------------------------------------------------------- writing

int64_t WriteSelectionRecords(TStream* stream, TTavObjs selection)
{
    if (selection.empty())
        return 0;
    // CleanSelection may change the copied selection and yields its document, or null when there
    // is none.
    TTavFile* file = CleanSelection(selection);
    if (!file || selection.empty())
        return 0;
    TTavObj* first = selection.front();
    int64_t selected = 0;
    for (TTavObj* node : selection)
        node->ComputeSizes(selected);
    // One 8-byte header for each ancestor: depth 2, 30 bytes of references and 100 selected give
    // 16+30+100 = 146.
    int64_t headers = 8 * int64_t(first->Depth());
    int64_t references = 0;
    TTavObjs referenceNodes;
    // A copied root has no parent, so no references are written in front of it.
    if (first->Parent) {
        for (TTavObj* c = file->Root->FirstChild(); c; c = c->Next)
            if (TYPE_IS_NUMBERED(c->Key, 'k') && ContainRef(selection, GET_TYPE_NO(c->Key))) {
                c->ComputeSizes(references);
                referenceNodes.push_back(c);
            }
    }
    int64_t total = headers + references + selected;
    // The limit follows from the 32-bit size field of the headers.
    if (total > INT32_MAX)
        throw ETavError("Die Auswahl ist zu groß (mehr als 2 GB).");
    if (stream) {
        int64_t written = 0;
        if (first->Parent)
            SaveParent(*stream, first->Parent, selected, references, referenceNodes, written);
        for (TTavObj* node : selection)
            node->WriteTo(*stream, written, false);
        TAV_ASSERT(written == total);
    }
    return total;
}

bool CopySelection(TTavObjs selection, bool doIt, int& format, TByteBlock& data)
{
    data.clear();
    format = -1;
    if (selection.empty())
        return false;
    TTavFile* file = CleanSelection(selection);
    if (!file)
        return false;
    format = file->ClipboardFormat(selection);
    if (format >= 0 && doIt) {
        // Counts first, so that a selection writing nothing gives no format instead of an empty
        // stream.
        int64_t n = WriteSelectionRecords(nullptr, selection);
        if (n < 1) {
            format = -1;
        } else {
            TMemoryStream stream;
            WriteSelectionRecords(&stream, selection);
            data = stream.Data();
        }
    }
    return format >= 0;
}

// ---------------------------------------------------------------- reading

std::unique_ptr<TTavObj> LoadFromStream(TTavFile& file, TStream& stream, int64_t size)
{
    int64_t available = stream.Size() - stream.Seek(0, TSeekOrigin::Current);
    // A size of 0 or less means up to the end of the stream; anything shorter than one header is
    // refused.
    if (size <= 0)
        size = available;
    if (size < 8 || size > available)
        throw ETavError(InvalidDataText);
    TByteBlock data(static_cast<size_t>(size));
    stream.ReadBuffer(data.data(), size);
    return LoadFromBytes(file, data);
}

std::unique_ptr<TTavObj> LoadFromBytes(TTavFile& file, const TByteBlock& data)
{
    std::lock_guard<std::recursive_mutex> lock(file.Lock);
    if (data.size() < 8 || data.size() > size_t(INT32_MAX))
        throw ETavError(InvalidDataText);
    TTavKey key = ReadLE32(data.data());
    auto size = int32_t(ReadLE32(data.data() + 4));
    // The record's size, taken as signed, must be at least 0 and fit with its header in the data.
    if (size < 0 || int64_t(size) + 8 > int64_t(data.size()))
        throw ETavError(InvalidDataText);
    auto node = std::make_unique<TTavObj>(&file, key);
    node->Offset = 8;
    node->Size = size;
    // Loading reads through the file's Stream and Root, so both point at the data and the new node
    // while it loads; on both paths they are restored and the damage entries added by this load
    // dropped.
    std::unique_ptr<TStream> savedStream = std::move(file.Stream);
    TTavObj* savedRoot = file.Root;
    size_t damage = file.Damage.size();
    bool fits = false;
    try {
        file.Stream =
            std::make_unique<TConstMemoryStream>(data.data(), false, int64_t(data.size()));
        file.Root = node.get();
        node->LoadAll();
        // The data counts as whole only when the load found no damage and every list's size
        // matches its children.
        fits = file.Damage.size() == damage && RecordsFit(node.get());
    } catch (...) {
        file.Stream = std::move(savedStream);
        file.Root = savedRoot;
        file.Damage.resize(damage);
        throw;
    }
    file.Stream = std::move(savedStream);
    file.Root = savedRoot;
    file.Damage.resize(damage);
    if (!fits)
        throw ETavError(InvalidDataText);
    node->MarkAllModified();
    node->Offset = 0;
    AdjustDetachedRefNos(node.get());
    return node;
}

// ---------------------------------------------------------------- pasting

int DoPaste(TTavObj* parent, std::unique_ptr<TTavObj> tree, TTavObj* before, int level)
{
    TAV_ASSERT(parent && tree && tree->File == parent->File && level >= 0);
    TAV_ASSERT(!before || before->Parent == parent);
    // Only the tree itself is planned, not nodes that Next may still point at.
    tree->Next = nullptr;
    TPastePlan plan(parent, before);
    plan.Add(tree.release(), level);
    plan.RequireRoom();
    TTavUndo& undo = *parent->File->Undo;
    // All insertions form one undo step; when one throws, the step is aborted before the exception
    // goes on.
    undo.BeginStep(false);
    int count = 0;
    try {
        count = plan.Insert();
    } catch (...) {
        undo.AbortStep();
        throw;
    }
    undo.EndStep();
    return count;
}

bool CopyToClipboard(const TTavObjs& nodes, bool doIt)
{
    // A copy, as CleanSelection changes what it is given.
    TTavObjs selection = nodes;
    if (selection.empty())
        return false;
    TTavFile* file = CleanSelection(selection);
    if (!file)
        return false;
    int format = -1;
    TByteBlock data;
    bool result = CopySelection(selection, doIt, format, data);
    if (!result || !doIt)
        return result;
    const std::vector<std::string>& names = file->ClipboardFormatNames();
    TAV_ASSERT(size_t(format) < names.size());
    std::vector<TClipboardItem> items{{names[size_t(format)], std::move(data)}};
    // Text forms are asked for with purposes 1, 2, … until the document offers none for a purpose.
    for (int purpose = 1;; ++purpose) {
        TClipboardItem item;
        if (!file->TextClipboardData(selection, purpose, item.Format, item.Data))
            break;
        items.push_back(std::move(item));
    }
    Clipboard().SetData(items, selection);
    return true;
}

int AvailableFormat(TTavFile& file, std::initializer_list<int> order)
{
    const std::vector<std::string>& names = file.ClipboardFormatNames();
    // Indices outside the document's formats are skipped.
    for (int index : order)
        if (index >= 0 && size_t(index) < names.size() &&
            Clipboard().HasFormat(names[size_t(index)]))
            return index;
    return -1;
}

bool PasteClipboardFormat(TTavFile& file, const TTavObjs& selection, int format, bool doIt)
{
    // Without doIt, PasteData gets no data and only answers whether pasting is possible.
    if (!doIt)
        return file.PasteData(selection, nullptr, format);
    TByteBlock data;
    // at() throws for a format index that the document does not have.
    if (!Clipboard().GetData(file.ClipboardFormatNames().at(size_t(format)), data))
        return false;
    return file.PasteData(selection, &data, format);
}
