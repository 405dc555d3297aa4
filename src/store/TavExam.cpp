/*
 * Implements the exam collection file (root ARBL). Its numbered 'k' children reference catalogs,
 * and its 'A' and 'S' lists hold 'a' selection entries whose first two bytes name one of those
 * catalogs by number. Catalogs maps these numbers to opened catalogs. Loaded and Notify rebuild
 * that map through UpdateCatalogs whenever a root reference changes. Pasting converts text
 * references into a record stream with ConvertCatalogRef. MergeCatalogRefs then renumbers the
 * pasted references against the collection's own references, and only after that does DoPaste
 * insert the tree. Adding and removing references run inside undo steps.
 */
#include "store/TavExam.h"

#include "store/CatalogCommands.h"
#include "store/FileSystem.h"
#include "store/NodeClipboard.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/Stream.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

constexpr char InvalidClipboardText[] = "Ungültige Daten in der Zwischenablage";

// Level and sides (bit 0 exams, bit 1 templates) by format index and by
// object kind.
constexpr int FormatLevels[6] = {0, 1, 1, 2, 2, 2};
constexpr int FormatSides[6] = {3, 1, 2, 1, 2, 3};

// Runs `change` in the caller's open undo step, or in one of its own named
// `name`.
template <typename F> void InStep(TTavFile& file, const std::string& name, F change)
{
    // With an open step the change joins it, so one user action gives one undo entry.
    if (file.Undo->HasOpenStep()) {
        change();
        return;
    }
    auto transaction = file.BeginTransaction();
    change();
    transaction->Commit(name);
}

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(uint8_t(c)));
    return s;
}

// Reads a whole decimal number; false for anything else (signs, blanks,
// overflow).
bool ReadNumber(const std::string& text, int& value)
{
    // Nine digits at most keep the value below 10^9, inside int.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The catalog field of a selection entry, rewritten in place. Only for
// detached trees, which no undo step knows.
void SetDetachedCatalogField(TTavObj* entry, int number)
{
    // Writes the bytes directly, with no notification; an entry with fewer than two bytes keeps
    // its data.
    if (entry->Buffer && entry->Size >= 2) {
        entry->Buffer[0] = uint8_t(number);
        entry->Buffer[1] = uint8_t(number >> 8);
    }
}

int CatalogField(TTavObj* entry)
{
    // -1 for short entries; it never equals a catalog number, so such entries are never matched.
    if (entry->GetSize() < 2)
        return -1;
    const uint8_t* data = entry->GetData();
    return data[0] | data[1] << 8;
}

// Applies a mapping of catalog numbers to every entry in the chain and
// below; each entry changes at most once.
template <typename F> void ForEachEntry(TTavObj* first, F visit)
{
    // Recurses into nested lists; the chain of `first` is walked through Next.
    for (TTavObj* n = first; n; n = n->Next) {
        if (TYPE_IS_NUMBERED(n->Key, 'a'))
            visit(n);
        else if (n->IsList())
            ForEachEntry(n->FirstChild(), visit);
    }
}

// The path of a catalog reference node as the collection resolves it, in
// a form that compares: "\" turned into "/", foreign (other machine) paths
// in lower case.
std::string ComparablePath(TTavFile& collection, TTavObj* reference)
{
    std::string stored = reference->GetString().ToUtf8();
    std::string full = ResolveCatalogPath(collection, stored);
    // Only paths that do not start with '/' are lower-cased; paths starting with '/' compare
    // exactly.
    if (!full.empty() && full[0] != '/')
        return LowerAscii(full);
    return full;
}

} // namespace

const TTavFileClass& TTavExam::ClassInfo()
{
    static const TTavFileClass info{Keys::ARBL,
                                    [] { return std::unique_ptr<TTavFile>(new TTavExam); }};
    return info;
}

TTavExam::~TTavExam()
{
    Catalogs.clear();
}

void TTavExam::Init()
{
    TTavFile::Init();
    Catalogs.clear();
}

void TTavExam::Loaded()
{
    TTavFile::Loaded();
    // The references can only be opened once the tree is loaded.
    UpdateCatalogs();
}

void TTavExam::Notify(TTavBaseClass* object, int code)
{
    TTavFile::Notify(object, code);
    // Changes made while UpdateCatalogs runs, and notifications about the file itself, cause no
    // rebuild.
    if (object == this || FUpdating)
        return;
    auto* node = static_cast<TTavObj*>(object);
    // Only a change, insertion or child removal of a 'k' reference directly under the root reopens
    // the catalogs.
    if ((code == tnChanged || code == tnInserted || code == tnLostChild) &&
        TYPE_IS_NUMBERED(node->Key, 'k') && node->Parent == Root)
        UpdateCatalogs();
}

const std::vector<std::string>& TTavExam::ClipboardFormatNames() const
{
    static const std::vector<std::string> names = {"TAV3 Arbeitenliste", "TAV3 AL Arbeit",
                                                   "TAV3 AL Vorlage",    "TAV3 AL A Auswahl",
                                                   "TAV3 AL V Auswahl",  "TAV3 FK Referenz"};
    return names;
}

int TTavExam::ClipboardFormat(const TTavObjs& selection) const
{
    if (selection.empty())
        return -1;
    int kind = GetObjType(selection.front());
    for (TTavObj* node : selection)
        if (GetObjType(node) != kind)
            return -1;
    // Mixed kinds give -1, so nothing is offered.
    return kind; // formats 0 to 4 follow the object kinds
}

bool TTavExam::Paste(const TTavObjs& selection, bool doIt)
{
    if (selection.empty())
        return false;
    int format = AvailableFormat(
        *this, {cfReference, cfTemplateEntries, cfExamEntries, cfTemplates, cfExams, cfCollection});
    return format >= 0 && PasteClipboardFormat(*this, selection, format, doIt);
}

bool TTavExam::PasteData(const TTavObjs& selection, const std::vector<uint8_t>* data, int format)
{
    if (format < cfCollection || format > cfReference || selection.empty())
        return false;
    TTavObj* first = selection.front();
    if (first->File != this)
        return false;
    int kind = GetObjType(first);
    // The format's sides must overlap the target's. Example: exam entries (format 3, side 1) onto
    // a template (kind 2, side 2) gives 1 & 2 = 0 and is refused, while references (format 5,
    // sides 3) fit both.
    if (kind < 0 || (FormatSides[format] & FormatSides[kind]) == 0)
        return false;
    // A whole collection (level 0) is pasted as its level-1 children.
    int pasted = std::max(FormatLevels[format], 1);
    int target = FormatLevels[kind];
    TTavObj* parent;
    TTavObj* before = nullptr;
    // One level below: the single selected node becomes the parent and the nodes are appended. At
    // the same level they go in front of the first selected node; any other pairing is refused.
    if (pasted == target + 1) {
        if (selection.size() != 1)
            return false;
        parent = first;
    } else if (pasted == target) {
        parent = first->Parent;
        before = first;
    } else {
        return false;
    }
    // Without data the call only reports that the paste fits.
    if (!data)
        return true;
    TConstMemoryStream block(data->data(), false, int64_t(data->size()));
    TMemoryStream converted;
    TStream* source = &block;
    if (format == cfReference) {
        // The target's kind is the conversion context, so exam kinds accept only question
        // references and mark them drawn.
        if (!ConvertCatalogRef(block, converted, kind))
            throw ETavError(InvalidClipboardText);
        converted.SetPosition(0);
        source = &converted;
    }
    std::unique_ptr<TTavObj> tree = LoadFromStream(*this, *source, 0);
    // The references are renumbered before insertion, so the pasted entries point at this
    // collection's numbers.
    MergeCatalogRefs(tree->FirstChild());
    DoPaste(parent, std::move(tree), before, pasted);
    return true;
}

void TTavExam::UpdateCatalogs()
{
    if (FUpdating || !Root)
        return;
    FUpdating = true;
    std::map<int, TCatalogHandle> keep;
    // The old handles stay alive in `keep` while the map is rebuilt and are released on return.
    keep.swap(Catalogs);
    try {
        for (TTavObj* c = Root->FirstChild(); c; c = c->Next) {
            // References with no stored path are skipped and get no map entry.
            if (!TYPE_IS_NUMBERED(c->Key, 'k') || c->GetSize() <= 0)
                continue;
            TCatalogHandle handle = OpenCatalogReference(Root, c->Key);
            // A failed open ends the rebuild; any exception goes through the catch below.
            if (!handle)
                Abort();
            Catalogs[GET_TYPE_NO(c->Key)] = std::move(handle);
        }
    } catch (...) {
        // Whatever was opened before stays usable.
        for (auto& [number, handle] : keep)
            Catalogs.try_emplace(number, std::move(handle));
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

TTavFile* TTavExam::GetCatalog(int number) const
{
    auto it = Catalogs.find(number);
    return it == Catalogs.end() ? nullptr : it->second.File;
}

int TTavExam::CatalogNumberOf(const TTavFile* catalog) const
{
    if (!catalog)
        return -1;
    for (const auto& [number, handle] : Catalogs)
        if (handle.File == catalog)
            return number;
    return -1;
}

int TTavExam::CatalogNumberOfNode(TTavObj* node) const
{
    return node ? CatalogNumberOf(node->File) : -1;
}

TTavObj* TTavExam::ResolveSelection(const TExamSelection& record) const
{
    TTavFile* catalog = GetCatalog(record.Catalog);
    return catalog ? SelectedObject(record, catalog->Root) : nullptr;
}

int TTavExam::DefaultCatalog()
{
    TAV_ASSERT(!Catalogs.empty());
    // A default that no longer names an open catalog falls back to the lowest number; the map must
    // not be empty.
    if (DefaultCatalogNo != 0 && !Catalogs.count(DefaultCatalogNo))
        DefaultCatalogNo = 0;
    if (DefaultCatalogNo == 0)
        DefaultCatalogNo = Catalogs.begin()->first;
    return DefaultCatalogNo;
}

void TTavExam::FillCatalogList(std::vector<TCatalogListItem>& items, int64_t& index) const
{
    int wanted = -1;
    // `index` is either a 'k' key value or a position in the old `items`; a key value is too large
    // to be a position. On return it is the same catalog's position in the new list, or -1.
    if (index >= 0 && index <= int64_t(UINT32_MAX) && TYPE_IS_NUMBERED(TTavKey(index), 'k'))
        wanted = GET_TYPE_NO(TTavKey(index));
    else if (index >= 0 && index < int64_t(items.size()))
        wanted = items[size_t(index)].Number;
    std::vector<TCatalogListItem> list;
    for (const auto& [number, handle] : Catalogs)
        list.push_back({DivideNameAndPath(MakeRelativePath(handle.File->FileName)), number});
    // Case-insensitive, and stable, so equal names keep ascending number order.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return LowerAscii(a.Text) < LowerAscii(b.Text);
    });
    items = std::move(list);
    index = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Number == wanted)
            index = int64_t(i);
}

void TTavExam::MergeCatalogRefs(TTavObj* first)
{
    // New references get distinct free numbers of the root (only the
    // detached nodes change here, so a full root refuses before any change).
    std::optional<TFreeNumbers> numbers;
    std::map<int, int> mapping;
    for (TTavObj* n = first; n; n = n->Next) {
        if (!TYPE_IS_NUMBERED(n->Key, 'k'))
            continue;
        // Matched by the full path: two missing catalogs are different
        // files unless their paths are the same.
        std::string pasted = ComparablePath(*this, n);
        int target = -1;
        // A pasted reference whose path equals an existing one reuses that number, e.g. pasted
        // k001 matching existing k003 maps 1 to 3.
        for (TTavObj* c = Root->FirstChild(); c && target < 0; c = c->Next)
            if (TYPE_IS_NUMBERED(c->Key, 'k') && ComparablePath(*this, c) == pasted)
                target = GET_TYPE_NO(c->Key);
        if (target < 0) {
            // Free numbers are gathered only when some reference needs a new one.
            if (!numbers)
                numbers.emplace(Root, 'k');
            target = numbers->Take();
        }
        // The old number is read before the key is rewritten.
        mapping[GET_TYPE_NO(n->Key)] = target;
        n->Key = MAKETYPE_NO('k', target);
    }
    if (mapping.empty())
        return;
    ForEachEntry(first, [&](TTavObj* entry) {
        auto it = mapping.find(CatalogField(entry));
        if (it != mapping.end())
            SetDetachedCatalogField(entry, it->second);
    });
}

int TTavExam::AddCatalogReference(const std::string& catalogFile)
{
    // Access level 2 is required; a file already referenced returns its number with no change.
    RequireAccess(2);
    std::string full = FullyExpandFilename(catalogFile);
    for (const auto& [number, handle] : Catalogs)
        if (SameFileName(handle.File->FileName, full))
            return number;
    int number = Root->NewNumber('k');
    // NewNumber can return 12960 or more when all numbers are taken, and this level then raises.
    if (number >= NumberedKeyCount)
        RaiseFullLevel('k');
    InStep(*this, PropertiesStepName(Keys::ARBL, 1, false), [&] {
        // Inserting the reference opens the catalog (UpdateCatalogs); a file
        // that is no catalog ends the step without a change.
        ObjSetText(Root, MAKETYPE_NO('k', number), MakeRelativePath(full));
    });
    return number;
}

int TTavExam::CountCatalogUses(int number)
{
    int count = 0;
    // Counts only entries in the 'A' and 'S' lists directly under the root.
    for (TTavObj* c = Root->FirstChild(); c; c = c->Next)
        if (TYPE_IS_NUMBERED(c->Key, 'A') || TYPE_IS_NUMBERED(c->Key, 'S'))
            ForEachEntry(c->FirstChild(), [&](TTavObj* entry) {
                if (CatalogField(entry) == number)
                    ++count;
            });
    return count;
}

bool TTavExam::RemoveCatalogReference(int number)
{
    RequireAccess(2);
    int uses = CountCatalogUses(number);
    // The reference is refused while entries still use it, and the message gives their count.
    if (uses > 0) {
        ShowError("Sie können den Fragenkatalog nicht aus der \r\nListe löschen, da er noch %d "
                  "mal benutzt wird.",
                  {uses});
        return false;
    }
    TTavObj* reference = Child(Root, MAKETYPE_NO('k', number));
    // A missing reference gives true with no change.
    if (reference)
        InStep(*this, PropertiesStepName(Keys::ARBL, 1, false), [&] { reference->Delete(); });
    return true;
}

// ---------------------------------------------------------------- free functions

void ChangeCatalog(TTavObj* first, int oldNumber, int newNumber)
{
    ForEachEntry(first, [&](TTavObj* entry) {
        if (CatalogField(entry) == oldNumber) {
            uint8_t bytes[2] = {uint8_t(newNumber), uint8_t(newNumber >> 8)};
            // Goes through WriteAt, unlike the detached rewrite, for trees that belong to the
            // file.
            entry->WriteAt(0, bytes, 2);
        }
    });
}

std::string DivideNameAndPath(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return path;
    // "C:\dir\K.kat" gives "K.kat in C:\dir"; a name without a separator is returned unchanged.
    return NewFormat("{0} in {1}", {path.substr(slash + 1), path.substr(0, slash)});
}

bool ParseEntry(const std::string& text, int context, std::vector<std::string>& files,
                TExamSelection& record)
{
    if (text.size() <= 2 || text[1] != '<')
        return false;
    static const std::string letters = "KGTF";
    size_t level = letters.find(text[0]);
    if (level == std::string::npos)
        return false;
    bool examContext = context == 1 || context == 3;
    // Contexts 1 and 3 accept only question references ("F").
    if (examContext && level != 3)
        return false;
    std::string rest = text.substr(2);
    std::string file;
    size_t close = rest.find('>');
    // Without '>' the whole rest is the file name and no numbers remain, so only a "K" reference
    // can pass.
    if (close == std::string::npos) {
        file = rest;
        rest.clear();
    } else {
        file = rest.substr(0, close);
        rest = rest.substr(close + 1);
    }
    int numbers[3] = {0, 0, 0};
    // Exactly `level` dot-separated numbers are read; "T<C:\K.kat>1.2" gives area 1, topic 2 and
    // question 0.
    for (size_t j = 1; j <= 3; ++j) {
        if (j > level)
            break;
        size_t dot = rest.find('.');
        std::string part = rest.substr(0, dot);
        rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
        int value = 0;
        // Every number must fit the 14 bits of a node number: higher ones
        // would set the drawn flag or bit 14.
        if (!ReadNumber(part, value) || value <= 0 || value > NodeNumberMask)
            return false;
        numbers[j - 1] = value;
    }
    // Surplus numbers or text after them reject the entry.
    if (!rest.empty())
        return false;
    record = TExamSelection{};
    record.Area = uint16_t(numbers[0]);
    record.Topic = uint16_t(numbers[1]);
    record.Question = uint16_t(numbers[2]);
    if (examContext)
        record.Question |= DrawnFlag;
    std::string key = LowerAscii(file);
    auto it = std::find_if(files.begin(), files.end(),
                           [&](const std::string& f) { return LowerAscii(f) == key; });
    if (it == files.end()) {
        files.push_back(file);
        it = files.end() - 1;
    }
    // Files are deduplicated ignoring case, and Catalog is a 1-based index into them, matching the
    // k numbers i + 1 that ConvertCatalogRef writes.
    record.Catalog = uint16_t(it - files.begin() + 1);
    return true;
}

bool ConvertCatalogRef(TStream& input, TStream& output, int context)
{
    std::vector<uint8_t> bytes = ReadToEnd(input);
    // Only the text before the first zero byte is used; empty parts between "|" are dropped.
    std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t(0)));
    std::vector<std::string> parts;
    for (const std::string& part : Split(text, '|'))
        if (!part.empty())
            parts.push_back(part);
    if (parts.empty())
        return false;
    std::vector<std::string> files;
    std::vector<TExamSelection> records;
    for (const std::string& part : parts) {
        TExamSelection record;
        if (!ParseEntry(part, context, files, record))
            return false;
        records.push_back(record);
    }
    auto header = [&](TTavKey key, int64_t size) {
        uint8_t h[8];
        WriteLE32(h, key);
        WriteLE32(h + 4, uint32_t(size));
        output.WriteBuffer(h, 8);
    };
    int64_t n = int64_t(records.size());
    // Counts 8 bytes for the list header and 23 bytes per record (an 8-byte header and its data),
    // then adds each file reference with its header. Example: two records and "K.kat" give 8 + 46
    // + 13 = 67.
    int64_t size = 8 + 23 * n;
    for (const std::string& f : files)
        size += 8 + int64_t(f.size());
    // The sizes must fit the 32-bit headers, and the numbers i + 1 must stay below 12960.
    if (size > INT32_MAX || files.size() >= size_t(NumberedKeyCount) ||
        records.size() >= size_t(NumberedKeyCount))
        return false;
    header(Keys::ARBL, size);
    // The full name of each file, also of one that does not exist here, so
    // that different missing catalogs stay different.
    for (size_t i = 0; i < files.size(); ++i) {
        header(MAKETYPE_NO('k', int(i + 1)), int64_t(files[i].size()));
        output.WriteBuffer(files[i].data(), int64_t(files[i].size()));
    }
    // Exam contexts write an 'A' list, all others an 'S' list, numbered 0.
    header(MAKETYPE_NO(context == 1 || context == 3 ? 'A' : 'S', 0), 23 * n);
    for (size_t i = 0; i < records.size(); ++i) {
        header(MAKETYPE_NO('a', int(i + 1)), ExamSelectionSize);
        auto data = EncodeExamSelection(records[i]);
        output.WriteBuffer(data.data(), ExamSelectionSize);
    }
    return true;
}

TTavExam* ExamOf(TTavObj* node)
{
    // Null when the node is null or its file is no exam collection.
    return node ? dynamic_cast<TTavExam*>(node->File) : nullptr;
}
