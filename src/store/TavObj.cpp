#include "store/TavObj.h"

#include "store/TavFile.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/Stream.h"
#include "support/Win1252.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Deeper lists than this are not walked: real documents are five levels
// deep, and a crafted file must not exhaust the stack.
constexpr int MaxLoadDepth = 128;

std::atomic<int> markModifiedRunning{0};

// Runs `change` inside an unnamed step of the document's undo log; any
// failure aborts the step (which restores every recorded field).
template <typename F> void InStep(TTavFile* file, F&& change, const std::string& name = {})
{
    TTavUndo& undo = *file->Undo;
    undo.BeginStep(false);
    try {
        change(undo);
    } catch (...) {
        undo.AbortStep();
        throw;
    }
    undo.EndStep(name);
}

uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

bool SameKind(const TTavObj* a, TTavKey key)
{
    if (TYPE_IS_ANY_NUMBERED(key))
        return TYPE_IS_NUMBERED(a->Key, KeyLetter(key));
    return a->Key == key;
}

} // namespace

uint8_t* CopyData(const void* source, int32_t length, int32_t extra)
{
    int64_t total = int64_t(length) + extra;
    if (total < 1)
        total = 1;
    auto* buffer = new uint8_t[size_t(total)]();
    if (source && length > 0 && length <= total)
        std::memcpy(buffer, source, size_t(std::min<int64_t>(length, total)));
    buffer[total - 1] = 0;
    return buffer;
}

TTavObj::TTavObj(TTavFile* file, TTavKey key)
    : DataType(DATATYPE_OF_TYPE(key)), File(file), Key(key), Size(DATASIZE_OF_TYPE(key)),
      Flags(IsListKey(key) ? nfList : 0)
{
}

TTavObj::~TTavObj()
{
    TTavObj* child = Children;
    while (child) {
        TTavObj* next = child->Next;
        delete child;
        child = next;
    }
    delete[] Buffer;
}

// ---------------------------------------------------------------- navigation

TTavObj* TTavObj::FirstChild()
{
    TAV_ASSERT(IsList());
    Load(0);
    return Children;
}

TTavObj* TTavObj::FindChild(TTavKey key, bool create)
{
    if (!IsList())
        throw ETavError("Objekt ist keine Aufzählung");
    Load(0);
    TTavLink end = &Children;
    for (TTavObj* c = Children; c; c = c->Next) {
        if (c->Key == key)
            return c;
        end = &c->Next;
    }
    if (!create)
        return nullptr;
    File->RequireAccess(2);
    auto* node = new TTavObj(File, key);
    node->Parent = this;
    node->Flags |= nfLoaded | nfModified;
    TTavUndo& undo = *File->Undo;
    try {
        undo.BeginStep(false);
    } catch (...) {
        delete node;
        throw;
    }
    try {
        undo.RecordNotify(this, tnAddingChild);
        undo.RecordPointer(end, nullptr);
        undo.RecordObject(end, node);
    } catch (...) {
        if (*end != node)
            delete node;
        undo.AbortStep();
        throw;
    }
    try {
        MarkModified(false);
        undo.RecordNotify(node, tnInserted);
        if (key == Keys::kprf)
            node->MoveTo(&Children, this);
    } catch (...) {
        undo.AbortStep();
        throw;
    }
    undo.EndStep();
    return node;
}

TTavObj* TTavObj::FirstOfLetter(char letter)
{
    if (!IsList())
        return nullptr;
    for (TTavObj* c = FirstChild(); c; c = c->Next)
        if (TYPE_IS_NUMBERED(c->Key, letter))
            return c;
    return nullptr;
}

TTavObj* TTavObj::NextOfKind()
{
    for (TTavObj* c = Next; c; c = c->Next)
        if (SameKind(c, Key))
            return c;
    return nullptr;
}

int TTavObj::CountOfLetter(char letter)
{
    if (!IsList())
        return 0;
    int count = 0;
    for (TTavObj* c = FirstChild(); c; c = c->Next)
        if (TYPE_IS_NUMBERED(c->Key, letter))
            ++count;
    return count;
}

int TTavObj::NewNumber(char letter, int start)
{
    int result = start + 1;
    for (TTavObj* c = FirstChild(); c; c = c->Next)
        if (TYPE_IS_NUMBERED(c->Key, letter)) {
            int n = GET_TYPE_NO(c->Key);
            if (n >= result)
                result = n + 1;
        }
    if (result < NumberedKeyCount)
        return result;
    std::vector<bool> used(NumberedKeyCount + 1, false);
    for (TTavObj* c = FirstChild(); c; c = c->Next)
        if (TYPE_IS_NUMBERED(c->Key, letter))
            used[size_t(GET_TYPE_NO(c->Key))] = true;
    for (int n = start + 1; n < NumberedKeyCount; ++n)
        if (!used[size_t(n)])
            return n;
    return NumberedKeyCount; // maps to number 0, which stored children never use
}

int TTavObj::IndexOfKind()
{
    if (!Parent)
        return -1;
    int index = 0;
    for (TTavObj* c = Parent->FirstChild(); c; c = c->Next) {
        if (c == this)
            return index;
        if (SameKind(c, Key))
            ++index;
    }
    return -1;
}

int TTavObj::Depth() const
{
    int depth = 0;
    for (const TTavObj* p = Parent; p; p = p->Parent)
        ++depth;
    return depth;
}

TTavObj* TTavObj::PrevSibling()
{
    if (!Parent)
        return nullptr;
    TTavObj* prev = nullptr;
    for (TTavObj* c = Parent->FirstChild(); c && c != this; c = c->Next)
        prev = c;
    return prev;
}

TTavLink TTavObj::LinkTo(TTavObj* child)
{
    TAV_ASSERT(IsList());
    Load(0);
    TTavLink link = &Children;
    while (*link && *link != child)
        link = &(*link)->Next;
    return link;
}

TTavLink TTavObj::LinkOf()
{
    if (!Parent)
        return nullptr;
    TTavLink link = Parent->LinkTo(this);
    TAV_ASSERT(*link == this);
    return link;
}

// ---------------------------------------------------------------- loading

bool TTavObj::ShouldLoad(const TTavObj* child, int depth) const
{
    if (depth >= 3)
        return true;
    if (depth >= 1 && (child->IsList() || child->IsInline()))
        return true;
    if (depth == 2) {
        switch (child->DataType) {
        case dtString:
        case dtFileName:
        case dtFont:
        case dtText:
            return true;
        default:
            return child->Size <= 32;
        }
    }
    return false;
}

void TTavObj::Load(int depth)
{
    bool wasLoaded = IsLoaded();
    Flags |= nfLoaded;
    if (IsList()) {
        if (!wasLoaded) {
            TStream* stream = File ? File->Stream.get() : nullptr;
            if (!stream || Size <= 0)
                return;
            // Sizes come from the file: a negative size, or a record that runs
            // past its parent, ends the walk of this list.
            if (Depth() >= MaxLoadDepth) {
                // Left on disk: its bytes are copied unchanged when saving.
                Flags &= uint8_t(~nfLoaded);
                return;
            }
            int64_t position = Offset;
            int64_t remaining = Size;
            TTavLink end = &Children;
            while (*end)
                end = &(*end)->Next;
            uint8_t header[8];
            while (remaining >= 8) {
                stream->Seek(position, TSeekOrigin::Beginning);
                stream->ReadBuffer(header, 8);
                remaining -= 8;
                position += 8;
                TTavKey key = ReadLE32(header);
                auto size = int32_t(ReadLE32(header + 4));
                if (size < 0 || size > remaining) {
                    remaining = -1; // damaged
                    break;
                }
                auto* child = new TTavObj(File, key);
                child->Offset = int32_t(position);
                child->Size = size;
                child->Parent = this;
                *end = child;
                end = &child->Next;
                if (ShouldLoad(child, depth))
                    child->Load(depth);
                remaining -= size;
                position += size;
            }
            // Children that do not fill the list exactly (a damaged size, a
            // short rest): the list is written from memory on the next save,
            // so that the new file is well-formed.
            if (remaining != 0)
                MarkModified(true);
        } else if (depth > 0) {
            for (TTavObj* c = Children; c; c = c->Next)
                if (ShouldLoad(c, depth))
                    c->Load(depth);
        }
        return;
    }
    if (wasLoaded)
        return;
    TStream* stream = File ? File->Stream.get() : nullptr;
    if (IsInline()) {
        int width = DATASIZE_OF_TYPE(Key);
        Value = 0;
        int n = std::min(std::max(Size, 0), width);
        if (n > 0 && stream) {
            uint8_t bytes[4] = {0, 0, 0, 0};
            stream->Seek(Offset, TSeekOrigin::Beginning);
            stream->ReadBuffer(bytes, n);
            Value = ReadLE32(bytes);
        }
        if (Size != width) {
            // A wrongly sized integer is repaired on the next save.
            MarkModified(true);
            Size = width;
        }
        return;
    }
    Buffer = CopyData(nullptr, 0, std::max(Size, 0) + 1);
    if (Size > 0 && stream) {
        stream->Seek(Offset, TSeekOrigin::Beginning);
        stream->ReadBuffer(Buffer, Size);
    }
}

void TTavObj::UnloadClean()
{
    if (!IsLoaded())
        return;
    if (IsList()) {
        for (TTavObj* c = Children; c; c = c->Next)
            c->UnloadClean();
        return;
    }
    if (!IsModified() && !IsInline()) {
        delete[] Buffer;
        Buffer = nullptr;
        Flags &= uint8_t(~nfLoaded);
    }
}

// ---------------------------------------------------------------- values

const uint8_t* TTavObj::GetData()
{
    if (IsList())
        throw ETavError("Keine Daten verfügbar");
    Load(0);
    if (IsInline())
        return reinterpret_cast<const uint8_t*>(&Value);
    return Buffer;
}

int32_t TTavObj::GetSize()
{
    if (IsList())
        throw ETavError("Keine Daten verfügbar");
    return Size;
}

uint8_t TTavObj::GetByte()
{
    if (!IsInline())
        throw ETavError("Wert nicht als BYTE verfügbar");
    Load(0);
    return uint8_t(Value);
}

uint32_t TTavObj::GetLong()
{
    if (!IsInline())
        throw ETavError("Wert nicht als LONG verfügbar");
    Load(0);
    return Value;
}

std::string TTavObj::GetString()
{
    if (DataType != dtString && DataType != dtFileName && DataType != dtFont && DataType != dtText)
        throw ETavError("Wert nicht als STRING verfügbar");
    Load(0);
    if (!Buffer || Size <= 0)
        return {};
    const auto* p = reinterpret_cast<const char*>(Buffer);
    return std::string(p, strnlen(p, size_t(Size)));
}

TEasyFont TTavObj::GetFont()
{
    if (DataType != dtFont)
        throw ETavError("Wert nicht als FONT verfügbar");
    std::string text = GetString();
    TEasyFont font;
    if (!EasyFontFromString(text, font)) {
        ShowError("Ungültige Schriftangabe in der Datei, nehme Arial 10");
        std::string fallback = "Arial,10,S";
        EasyFontFromString(fallback, font);
    }
    return font;
}

TLogFont TTavObj::GetLogFont()
{
    if (DataType != dtFont)
        throw ETavError("Wert nicht als FONT verfügbar");
    TEasyFont font = GetFont();
    return LogFontFromEasyFont(font);
}

void TTavObj::SetByte(uint8_t value)
{
    if (!IsInline())
        throw ETavError("Wert nicht als BYTE verfügbar");
    SetData(&value, 1);
}

void TTavObj::SetWord(uint16_t value)
{
    if (DataType != dtWord && DataType != dtLong)
        throw ETavError("Wert nicht als WORD verfügbar");
    uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    SetData(bytes, 2);
}

void TTavObj::SetLong(uint32_t value)
{
    if (DataType != dtLong)
        throw ETavError("Wert nicht als LONG verfügbar");
    uint8_t bytes[4];
    WriteLE32(bytes, value);
    SetData(bytes, 4);
}

void TTavObj::SetString(const std::string& text)
{
    if (DataType != dtString && DataType != dtFileName && DataType != dtFont && DataType != dtText)
        throw ETavError("Wert nicht als STRING verfügbar");
    SetData(text.data(), int32_t(text.size()));
}

void TTavObj::SetFont(const TLogFont& font)
{
    if (DataType != dtFont)
        throw ETavError("Wert nicht als FONT verfügbar");
    SetString(FontToString(font));
}

void TTavObj::SetData(const void* data, int32_t length, bool adopt)
{
    uint8_t* adopted = adopt ? static_cast<uint8_t*>(const_cast<void*>(data)) : nullptr;
    try {
        Load(0);
        File->RequireAccess(2);
        if (IsList())
            throw ETavError("Operation für diesen Datentyp nicht unterstützt");
    } catch (...) {
        delete[] adopted;
        throw;
    }
    if (IsInline()) {
        int width = Size;
        if (length <= 0 || length > width) {
            delete[] adopted;
            throw ETavError("Ungültige Größe für den Datentyp BYTE/WORD/LONG");
        }
        uint8_t bytes[4] = {0, 0, 0, 0};
        std::memcpy(bytes, data, size_t(length));
        delete[] adopted;
        uint32_t value = ReadLE32(bytes);
        if (value == Value)
            return;
        InStep(File, [&](TTavUndo& undo) {
            undo.RecordNotify(this, tnChanging);
            undo.RecordValue(&Value, 4, value);
            MarkModified(false);
            undo.RecordNotify(this, tnChanged);
        });
        return;
    }
    if (length < 0)
        length = 0;
    if (length == Size && Buffer &&
        (length == 0 || std::memcmp(Buffer, data, size_t(length)) == 0)) {
        delete[] adopted;
        return;
    }
    uint8_t* buffer = adopted ? adopted : CopyData(data, length, 1);
    bool handedOver = false;
    InStep(File, [&](TTavUndo& undo) {
        try {
            undo.RecordNotify(this, tnChanging);
        } catch (...) {
            delete[] buffer;
            throw;
        }
        undo.RecordBuffer(&Buffer, buffer);
        handedOver = true;
        undo.RecordValue(&Size, 4, uint32_t(length));
        MarkModified(false);
        undo.RecordNotify(this, tnChanged);
    });
    (void)handedOver;
}

void TTavObj::WriteAt(int32_t position, const void* data, int32_t length)
{
    if (IsList())
        throw ETavError("Keine Daten verfügbar");
    if (DataType != dtData)
        throw ETavError("Operation für diesen Datentyp nicht unterstützt");
    Load(0);
    int32_t old = Size;
    if (position < 0)
        position = old;
    if (length < 0 || (length == 0 && position <= old))
        return;
    File->RequireAccess(2);
    int64_t newSize = std::max<int64_t>(old, int64_t(position) + length);
    if (newSize > INT32_MAX - 16)
        throw ETavError("Ungültige Größe für den Datentyp BYTE/WORD/LONG");
    uint8_t* buffer = CopyData(nullptr, 0, int32_t(newSize) + 1);
    if (Buffer && old > 0)
        std::memcpy(buffer, Buffer, size_t(old));
    if (length > 0)
        std::memcpy(buffer + position, data, size_t(length));
    SetData(buffer, int32_t(newSize), true);
}

// ---------------------------------------------------------------- structure

void TTavObj::MarkModified(bool quiet)
{
    if (++markModifiedRunning == 1) {
        try {
            for (TTavObj* n = this; n; n = n->Parent) {
                n->Flags |= nfLoaded | nfModified;
                if (!quiet && n != this && TYPE_IS_FRAGE(n->Key) && File && File->HasRefNos)
                    File->SetChangeStamp(n);
            }
        } catch (...) {
            --markModifiedRunning;
            throw;
        }
    }
    --markModifiedRunning;
    if (!quiet && File)
        File->SetModified(true);
}

void TTavObj::MarkAllModified()
{
    Flags |= nfLoaded | nfModified;
    if (IsList())
        for (TTavObj* c = FirstChild(); c; c = c->Next)
            c->MarkAllModified();
}

void TTavObj::Delete()
{
    if (!Parent)
        return;
    TTavObj* parent = Parent;
    InStep(
        File,
        [&](TTavUndo& undo) {
            undo.RecordNotify(this, tnDeleting);
            TTavLink link = LinkOf();
            undo.RecordObject(link, nullptr);
            undo.RecordPointer(link, Next);
            parent->MarkModified(false);
            undo.RecordNotify(parent, tnLostChild);
        },
        "Löschen");
}

TTavKey TTavObj::KeyForParent(TTavObj* newParent, const char* conflictMessage)
{
    if (TYPE_IS_ANY_NUMBERED(Key)) {
        char letter = KeyLetter(Key);
        return MAKETYPE_NO(letter, newParent->NewNumber(letter));
    }
    if (newParent->FindChild(Key, false))
        throw ETavError(conflictMessage);
    return Key;
}

void TTavObj::MoveTo(TTavLink link, TTavObj* newParent)
{
    TAV_ASSERT(newParent && link && newParent->File == File);
    TTavObj* atLink = *link;
    TAV_ASSERT(!atLink || atLink->Parent == newParent);
    TAV_ASSERT(newParent->LinkTo(atLink) == link);
    if (atLink == this || link == &Next)
        return;
    // A node cannot become its own descendant.
    for (TTavObj* p = newParent; p; p = p->Parent)
        TAV_ASSERT(p != this);
    File->RequireAccess(2);
    TTavObj* oldParent = Parent;
    TTavKey key = Key;
    if (newParent != oldParent)
        key = KeyForParent(newParent, "TTavObj.Relink: TYP existiert bereits");
    InStep(File, [&](TTavUndo& undo) {
        undo.RecordNotify(this, tnMoving);
        if (oldParent)
            oldParent->MarkModified(false);
        if (oldParent) {
            TTavLink own = LinkOf();
            undo.RecordPointer(own, Next);
        }
        undo.RecordPointer(&Next, atLink);
        undo.RecordValue(&Key, 4, key);
        undo.RecordPointer(&Parent, newParent);
        undo.RecordPointer(link, this);
        newParent->MarkModified(false);
        undo.RecordNotify(this, tnMoved);
    });
}

TTavObj* TTavObj::CloneDeep(TTavKey key, TTavObj* parent)
{
    auto* twin = new TTavObj(File, key);
    twin->DataType = DataType;
    twin->Size = Size;
    twin->Offset = Offset;
    twin->Flags = Flags;
    twin->Marks = Marks;
    twin->Parent = parent;
    if (IsLoaded()) {
        twin->Flags |= nfModified;
        try {
            if (IsList()) {
                TTavLink end = &twin->Children;
                for (TTavObj* c = Children; c; c = c->Next) {
                    *end = c->CloneDeep(c->Key, twin);
                    end = &(*end)->Next;
                }
            } else if (IsInline()) {
                twin->Value = Value;
            } else {
                twin->Buffer = CopyData(Buffer, Buffer ? Size : 0, 1);
            }
        } catch (...) {
            delete twin;
            throw;
        }
    }
    return twin;
}

TTavObj* TTavObj::CopyTo(TTavLink link, TTavObj* newParent)
{
    TAV_ASSERT(Parent && newParent && link && newParent->File == File);
    TTavObj* atLink = *link;
    TAV_ASSERT(!atLink || atLink->Parent == newParent);
    File->RequireAccess(2);
    TTavKey key = KeyForParent(newParent, "TTavObj.CopyTo: TYP existiert bereits");
    Load(0); // a list's children must be known before they are copied
    TTavObj* copy = CloneDeep(key, newParent);
    copy->Flags |= nfLoaded | nfModified;
    copy->Next = atLink;
    TTavUndo& undo = *File->Undo;
    try {
        undo.BeginStep(false);
    } catch (...) {
        delete copy;
        throw;
    }
    try {
        undo.RecordNotify(newParent, tnAddingChild);
        undo.RecordPointer(link, nullptr);
        undo.RecordObject(link, copy);
    } catch (...) {
        if (*link != copy)
            delete copy;
        undo.AbortStep();
        throw;
    }
    try {
        newParent->MarkModified(false);
        undo.RecordNotify(copy, tnInserted);
    } catch (...) {
        undo.AbortStep();
        throw;
    }
    undo.EndStep();
    return copy;
}

bool TTavObj::CanMoveAmongKind(bool up)
{
    if (!Parent || File->Access < 2 || !TYPE_IS_ANY_NUMBERED(Key))
        return false;
    char letter = KeyLetter(Key);
    if (up) {
        for (TTavObj* c = Parent->FirstChild(); c && c != this; c = c->Next)
            if (TYPE_IS_NUMBERED(c->Key, letter))
                return true;
        return false;
    }
    for (TTavObj* c = Next; c; c = c->Next)
        if (TYPE_IS_NUMBERED(c->Key, letter))
            return true;
    return false;
}

void TTavObj::MoveAmongKind(bool up)
{
    if (!CanMoveAmongKind(up))
        throw ETavError("Objekt kann nicht verschoben werden");
    char letter = KeyLetter(Key);
    if (up) {
        TTavObj* target = nullptr;
        for (TTavObj* c = Parent->FirstChild(); c && c != this; c = c->Next)
            if (TYPE_IS_NUMBERED(c->Key, letter))
                target = c;
        MoveTo(Parent->LinkTo(target), Parent);
    } else {
        TTavObj* target = Next;
        while (!TYPE_IS_NUMBERED(target->Key, letter))
            target = target->Next;
        MoveTo(&target->Next, Parent);
    }
}

// ---------------------------------------------------------------- file format

void TTavObj::ComputeSizes(int64_t& position)
{
    position += 8;
    if (IsList() && IsLoaded()) {
        int64_t start = position;
        for (TTavObj* c = Children; c; c = c->Next)
            c->ComputeSizes(position);
        int64_t size = position - start;
        if (size > INT32_MAX)
            throw ETavError("Die Datei wird zu groß (mehr als 2 GB).");
        Size = int32_t(size);
    } else {
        position += std::max(Size, 0);
    }
}

void TTavObj::WriteTo(TStream& stream, int64_t& position, bool loadAll)
{
    uint8_t header[8];
    WriteLE32(header, Key);
    WriteLE32(header + 4, uint32_t(Size));
    stream.WriteBuffer(header, 8);
    position += 8;
    if (Size <= 0)
        return;
    if (loadAll)
        LoadAll();
    if (IsLoaded() && !IsList()) {
        stream.WriteBuffer(GetData(), Size);
        position += Size;
        return;
    }
    if (IsLoaded() && (IsModified() || this == File->Root || !File->Stream)) {
        for (TTavObj* c = Children; c; c = c->Next)
            c->WriteTo(stream, position, loadAll);
        return;
    }
    TAV_ASSERT(Offset > 0 && File->Stream);
    stream.CopyRangeFrom(*File->Stream, Offset, Size);
    position += Size;
}

void TTavObj::RebaseOffsets(int64_t& position)
{
    position += 8;
    Offset = int32_t(position);
    if (IsList() && IsLoaded()) {
        for (TTavObj* c = Children; c; c = c->Next)
            c->RebaseOffsets(position);
        Size = int32_t(position - Offset);
    } else {
        position += std::max(Size, 0);
    }
}

void TTavObj::FixFatalError()
{
    if (!IsLoaded()) {
        Size = 0;
        if (IsInline())
            Size = DATASIZE_OF_TYPE(Key);
        else if (!IsList())
            Buffer = CopyData(nullptr, 0, 1);
        Flags |= nfLoaded | nfModified;
        Offset = 0;
        return;
    }
    Flags |= nfModified;
    Offset = 0;
    if (IsList())
        for (TTavObj* c = Children; c; c = c->Next)
            c->FixFatalError();
}

// ---------------------------------------------------------------- wrappers

std::string ObjGetString(TTavObj* node, TTavKey key, const std::string& fallback)
{
    if (!node || !node->IsList())
        return fallback;
    TTavObj* c = node->FindChild(key, false);
    return c ? c->GetString() : fallback;
}

void ObjSetString(TTavObj* node, TTavKey key, const std::string& text)
{
    if (!node || !node->IsList())
        return;
    if (text.empty()) {
        if (TTavObj* c = node->FindChild(key, false))
            c->Delete();
        return;
    }
    node->FindChild(key, true)->SetString(text);
}

std::string ObjGetText(TTavObj* node, TTavKey key, const std::string& fallback)
{
    if (!node || !node->IsList())
        return fallback;
    TTavObj* c = node->FindChild(key, false);
    return c ? Win1252ToUtf8(c->GetString()) : fallback;
}

void ObjSetText(TTavObj* node, TTavKey key, const std::string& utf8)
{
    ObjSetString(node, key, Utf8ToWin1252OrRaise(utf8));
}

int64_t ObjGetInteger(TTavObj* node, TTavKey key, int64_t fallback)
{
    if (!node || !node->IsList())
        return fallback;
    TTavObj* c = node->FindChild(key, false);
    if (!c)
        return fallback;
    if (c->IsInline())
        return c->GetLong();
    // An integer stored under a key without integer type (see ObjSetInteger).
    c->Load(0);
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (c->Size > 0)
        std::memcpy(bytes, c->GetData(), size_t(std::min(c->Size, 4)));
    return ReadLE32(bytes);
}

void ObjSetInteger(TTavObj* node, TTavKey key, int64_t value, int64_t fallback)
{
    if (!node || !node->IsList())
        return;
    if (value == fallback) {
        if (TTavObj* c = node->FindChild(key, false))
            c->Delete();
        return;
    }
    TTavObj* c = node->FindChild(key, true);
    uint8_t bytes[4];
    WriteLE32(bytes, uint32_t(value));
    switch (c->IsInline() ? c->Size : 0) {
    case 1:
        c->SetByte(uint8_t(value));
        break;
    case 2:
        c->SetWord(uint16_t(value));
        break;
    case 4:
        c->SetLong(uint32_t(value));
        break;
    default:
        c->SetData(bytes, value >= 0 && value <= 255 ? 1 : value >= 0 && value <= 65535 ? 2 : 4);
        break;
    }
}

void ObjOrInteger(TTavObj* node, TTavKey key, int64_t bits, int64_t fallback)
{
    ObjSetInteger(node, key, bits | ObjGetInteger(node, key, fallback), fallback);
}

TLogFont ObjGetFont(TTavObj* node, TTavKey key)
{
    TTavObj* c = Child(node, key);
    return c ? c->GetLogFont() : DefaultLogFont();
}

void ObjSetFont(TTavObj* node, TTavKey key, const TLogFont& font)
{
    if (!node || !node->IsList())
        return;
    node->FindChild(key, true)->SetFont(font);
}

void ObjsGetBits(const TTavObjs& selection, TTavKey key, uint32_t& any, uint32_t& all)
{
    any = 0;
    all = 0xFFFFFFFFu;
    for (TTavObj* n : selection) {
        auto v = uint32_t(ObjGetInteger(n, key, 0));
        any |= v;
        all &= v;
    }
    if (selection.empty())
        any = 0;
}

void ObjsSetBits(const TTavObjs& selection, TTavKey key, uint32_t set, uint32_t keep)
{
    for (TTavObj* n : selection)
        ObjSetInteger(n, key, set | (keep & uint32_t(ObjGetInteger(n, key, 0))), 0);
}

// ---------------------------------------------------------------- selections

int TavObjCompare(TTavObj* a, TTavObj* b)
{
    if (!a && !b)
        return 0;
    if (!b)
        return 1;
    if (!a)
        return -1;
    if (a == b)
        return 0;
    if (a->File != b->File)
        return std::less<TTavFile*>()(a->File, b->File) ? -1 : 1;
    int da = a->Depth(), db = b->Depth();
    TTavObj* x = a;
    TTavObj* y = b;
    while (x->Depth() > db)
        x = x->Parent;
    while (y->Depth() > da)
        y = y->Parent;
    if (x == y)
        return da - db;
    while (x->Parent != y->Parent) {
        x = x->Parent;
        y = y->Parent;
        if (!x || !y)
            return std::less<TTavObj*>()(a, b) ? -1 : 1; // detached trees
    }
    for (TTavObj* c = x->Next; c; c = c->Next)
        if (c == y)
            return -1;
    return 1;
}

TTavFile* CleanSelection(TTavObjs& selection, TTavFile* document)
{
    TTavObjs result;
    TTavFile* file = nullptr;
    bool changed = false, unordered = false;
    for (TTavObj* n : selection) {
        if (!n || std::find(result.begin(), result.end(), n) != result.end()) {
            changed = true;
            continue;
        }
        if (file && n->File != file)
            throw ETavError("Ungültige Elementauswahl");
        file = n->File;
        if (!result.empty() && TavObjCompare(result.back(), n) > 0)
            unordered = true;
        result.push_back(n);
    }
    if (document && file && document != file)
        throw ETavError("Ungültige Elementauswahl");
    if (unordered) {
        std::sort(result.begin(), result.end(),
                  [](TTavObj* a, TTavObj* b) { return TavObjCompare(a, b) < 0; });
        changed = true;
    }
    if (changed)
        selection = result;
    return file;
}

int TavObjsIndex(const TTavObjs& selection, TTavObj* node)
{
    for (int i = int(selection.size()) - 1; i >= 0; --i)
        if (selection[size_t(i)] == node)
            return i;
    return -1;
}

std::string NumberOfObject(TTavObj* node)
{
    std::string text;
    for (TTavObj* n = node; n; n = n->Parent)
        if (TYPE_IS_ANY_NUMBERED(n->Key))
            text = std::to_string(n->IndexOfKind() + 1) + "." + text;
    if (text.size() > 1)
        text.pop_back();
    return text;
}

std::string GetTypeNaming(TTavKey key, int count)
{
    const char* text = "Objekt|+e";
    if (key == Keys::KATL)
        text = "Fragenkatalog|+e";
    else if (TYPE_IS_NUMBERED(key, 'F'))
        text = "Aufgabe|+n";
    else if (TYPE_IS_NUMBERED(key, 'T'))
        text = "Thema|Themen";
    else if (TYPE_IS_NUMBERED(key, 'G'))
        text = "Fachgebiet|+e";
    else if (TYPE_IS_NUMBERED(key, 'S'))
        text = "Vorlage|+n";
    else if (TYPE_IS_NUMBERED(key, 'A'))
        text = "Arbeit|+en";
    else if (TYPE_IS_NUMBERED(key, 'a'))
        text = "Aufgabenauswahl|+en";
    return SingularPlural(text, count);
}

std::string GetActionNaming(int action, int count)
{
    static const char* const names[] = {
        "{0} ausschneiden",
        "{0} kopieren",
        "Einfügen",
        "{0} löschen",
        "{0} an den Anfang verschieben",
        "{0} nach oben verschieben",
        "{0} nach unten verschieben",
        "{0} an das Ende verschieben",
    };
    int a = action % 128;
    if (a < 0)
        a += 128;
    return SingularPlural(a < 8 ? names[a] : "?", count);
}

std::string DescribeObject(TTavObj* node, bool withFile)
{
    if (!node)
        return {};
    std::string display = node->File ? node->File->DisplayName() : std::string();
    if (!node->Parent)
        return display;
    std::string text = GetTypeNaming(node->Key, 1);
    std::string number = NumberOfObject(node);
    if (number.size() > 1)
        text = NewFormat("{0} {1}", {text, number});
    if (withFile && !display.empty())
        text = NewFormat("{0} in {1}", {text, display});
    return text;
}
