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

class TTavObj;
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
