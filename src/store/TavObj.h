#pragma once
// The node tree of a document. A node is either a list (an ordered chain of
// children) or a data node (a property: a small integer held inline or a
// byte buffer). Nodes of an opened file load lazily from the document's open
// stream. Every change runs through the document's undo log, marks the node
// and its ancestors modified and notifies the document's observers.
//
// The class is implemented in four parts: TavObj.cpp (construction,
// navigation, changes of structure), TavObjRecords.cpp (loading and writing
// the records of the file), TavObjValues.cpp (values and the Obj* wrappers)
// and TavNaming.cpp (selections in document order, names of nodes).

#include "store/TavDefs.h"
#include "store/TavValues.h"
#include "support/StoredText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTavFile;
class TStream;

// Common base of nodes and documents: the "object" of a notification.
class TTavBaseClass {};

enum TNodeFlags : uint8_t { nfList = 1, nfLoaded = 2, nfModified = 4 };

// Lists nested deeper than this are not loaded (real documents are five
// levels deep, and a crafted file must not exhaust the stack). Such a list
// stays on disk and its bytes are copied unchanged when saving.
inline constexpr int MaxLoadDepth = 128;

// The most children of one letter that one list can hold: numbers run from 1
// to 12959, and number 0 is never given to a stored child.
inline constexpr int MaxNumberedChildren = NumberedKeyCount - 1;

class TTavObj;
class TChildAppender;
using TTavObjs = std::vector<TTavObj*>;
// The address of a child pointer: a list's Children slot or a child's Next slot.
using TTavLink = TTavObj**;

class TTavObj : public TTavBaseClass {
public:
    TTavObj(TTavFile* file, TTavKey key);
    ~TTavObj(); // destroys the children (not Next)
    TTavObj(const TTavObj&) = delete;
    TTavObj& operator=(const TTavObj&) = delete;

    // The content slot in its three forms; the undo log records them in place.
    TTavObj* Children = nullptr; // lists: first child
    uint32_t Value = 0;          // byte, word, long
    uint8_t* Buffer = nullptr;   // other data: Size + 1 bytes, last one 0
    uint8_t DataType;
    TTavFile* File;
    TTavKey Key;
    int32_t Size;
    uint8_t Flags;
    uint8_t Marks = 0;
    TTavObj* Next = nullptr;
    int32_t Offset = 0;
    TTavObj* Parent = nullptr;

    bool IsList() const { return Flags & nfList; }
    bool IsLoaded() const { return Flags & nfLoaded; }
    bool IsModified() const { return Flags & nfModified; }
    bool IsInline() const { return DataType == dtByte || DataType == dtWord || DataType == dtLong; }

    // Navigation
    TTavObj* FirstChild();
    TTavObj* FindChild(TTavKey key, bool create);
    TTavObj* FirstOfLetter(char letter);
    TTavObj* NextOfKind();
    int CountOfLetter(char letter);
    int NewNumber(char letter, int start = 0);
    int IndexOfKind();
    int Depth() const;
    TTavObj* PrevSibling();
    TTavLink LinkTo(TTavObj* child);
    TTavLink LinkOf();

    // Loading
    void Load(int depth);
    void LoadAll() { Load(3); }
    void UnloadClean();

    // Values
    const uint8_t* GetData();
    int32_t GetSize();
    uint8_t GetByte();
    uint32_t GetLong();
    TStoredText GetString();
    TEasyFont GetFont();
    TLogFont GetLogFont();
    void SetByte(uint8_t value);
    void SetWord(uint16_t value);
    void SetLong(uint32_t value);
    void SetString(const TStoredText& text);
    void SetFont(const TLogFont& font);
    // `adopt` hands over a buffer from CopyData (length + 1 bytes, last one 0).
    void SetData(const void* data, int32_t length, bool adopt = false);
    void WriteAt(int32_t position, const void* data, int32_t length);

    // Structure
    void Delete();
    void MoveTo(TTavLink link, TTavObj* newParent);
    TTavObj* CopyTo(TTavLink link, TTavObj* newParent);
    // CopyTo with the copy's key chosen by the caller, which no child of the
    // new parent may have (a number from TFreeNumbers of the new parent).
    TTavObj* CopyAs(TTavLink link, TTavObj* newParent, TTavKey key);
    bool CanMoveAmongKind(bool up);
    void MoveAmongKind(bool up);
    void MarkModified(bool quiet);
    void MarkAllModified();

    // File format
    void ComputeSizes(int64_t& position);
    void WriteTo(TStream& stream, int64_t& position, bool loadAll);
    void RebaseOffsets(int64_t& position);
    // After a lost file: unloaded content is dropped, nothing refers to the file.
    void FixFatalError();

private:
    friend class TChildAppender;
    // A new child linked at `end` (the end of the chain), in its own step.
    TTavObj* CreateChildAt(TTavLink end, TTavKey key);
    bool ShouldLoad(const TTavObj* child, int depth) const;
    void WalkRecords(TStream& stream, int depth);
    TTavObj* CloneDeep(TTavKey key, TTavObj* parent);
    TTavKey KeyForParent(TTavObj* newParent, const char* conflictMessage);
};

// Null-safe helpers
inline TTavObj* Child(TTavObj* node, TTavKey key)
{
    return node ? node->FindChild(key, false) : nullptr;
}
inline TTavObj* AddChild(TTavObj* node, TTavKey key)
{
    return node->FindChild(key, true);
}
inline bool HasChild(TTavObj* node, TTavKey key)
{
    return Child(node, key) != nullptr;
}

// A new last child of `parent` with the next free number of `letter`
// (NewNumber); raises the full-level message (FullLevelMessage) when the
// list has no free number left, before anything changes.
TTavObj* AddNumberedChild(TTavObj* parent, char letter);

// "Auf dieser Ebene ist kein Platz mehr: Es können höchstens 12.959
// Aufgaben angelegt werden." with the plural name of the letter's nodes.
std::string FullLevelMessage(char letter);
[[noreturn]] void RaiseFullLevel(char letter);

// The free numbers of one letter among a list's children, each handed out
// once, in the order NewNumber gives them to children added one after the
// other: one above the highest, and after 12959 the smallest free one from 1
// upwards. Scans the list once; children added later by others are not seen
// unless reported with MarkUsed.
class TFreeNumbers {
public:
    TFreeNumbers(TTavObj* parent, char letter);
    char Letter() const { return FLetter; }
    // How many numbers are still free.
    int Available() const { return FAvailable; }
    // Raises the full-level message unless `count` numbers are free.
    void Require(int64_t count) const;
    // The next free number, used from now on; the full-level message when
    // none is left.
    int Take();
    // The number Take would give, still free.
    int Peek();
    // A child now uses `number` (0 and numbers already used change nothing).
    void MarkUsed(int number);

private:
    char FLetter;
    std::vector<bool> FUsed; // by number, 0 to 12959
    int FNext = 1;           // one above the highest used number
    int FLow = 1;            // every number below it is used
    int FAvailable = MaxNumberedChildren;
};

// Appends children at the end of one list during one command in constant
// time each, where FindChild and NewNumber would walk the whole list for
// every child. Finds the end of the chain and the free numbers once. While
// it lives, children may be added to the list by others (it walks on to the
// new end), but none may be removed or moved away.
class TChildAppender {
public:
    explicit TChildAppender(TTavObj* parent);
    TTavObj* Parent() const { return FParent; }
    // A new last child with the next free number of `letter`; raises the
    // full-level message, before anything changes, when none is left.
    TTavObj* AppendNumbered(char letter);
    // A new last child with `key`, which no child may have yet.
    TTavObj* Append(TTavKey key);
    // The free numbers of a letter among the children (found on first use).
    TFreeNumbers& Numbers(char letter);

private:
    TTavObj* FParent;
    TTavLink FEnd;
    std::vector<std::unique_ptr<TFreeNumbers>> FNumbers;
};

// A zeroed buffer of length + extra bytes (at least 1), last byte 0, with
// `length` bytes copied from `source`. Free with delete[].
uint8_t* CopyData(const void* source, int32_t length, int32_t extra);

// Wrappers for dialogs and editors (null-safe on the node). The String forms
// take and give the text as stored; the Text forms convert to and from UTF-8.
TStoredText ObjGetString(TTavObj* node, TTavKey key, const TStoredText& fallback = {});
void ObjSetString(TTavObj* node, TTavKey key, const TStoredText& text);
std::string ObjGetText(TTavObj* node, TTavKey key, const std::string& fallback = {});
// Raises ETavError for characters that the document's code page cannot hold.
void ObjSetText(TTavObj* node, TTavKey key, const std::string& utf8);
int64_t ObjGetInteger(TTavObj* node, TTavKey key, int64_t fallback);
void ObjSetInteger(TTavObj* node, TTavKey key, int64_t value, int64_t fallback);
void ObjOrInteger(TTavObj* node, TTavKey key, int64_t bits, int64_t fallback);
TLogFont ObjGetFont(TTavObj* node, TTavKey key);
void ObjSetFont(TTavObj* node, TTavKey key, const TLogFont& font);
void ObjsGetBits(const TTavObjs& selection, TTavKey key, uint32_t& any, uint32_t& all);
void ObjsSetBits(const TTavObjs& selection, TTavKey key, uint32_t set, uint32_t keep);

// Selections and naming
int TavObjCompare(TTavObj* a, TTavObj* b);
TTavFile* CleanSelection(TTavObjs& selection, TTavFile* document = nullptr);
int TavObjsIndex(const TTavObjs& selection, TTavObj* node);
std::string NumberOfObject(TTavObj* node);
std::string DescribeObject(TTavObj* node, bool withFile);
// Where a list sits, for messages about a damaged file: the catalog or exam
// levels with their positions ("Fachgebiet 2, Thema 3"), or the path of keys
// ("G002/XTRA") when a level has no such name.
std::string DescribeListPath(TTavObj* list);
std::string GetTypeNaming(TTavKey key, int count);
std::string GetActionNaming(int action, int count);
