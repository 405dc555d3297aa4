// The values of nodes: typed getters and setters, raw data, and the
// null-safe wrappers that dialogs and editors use.

#include "store/TavObj.h"

#include "store/TavFile.h"
#include "store/TavObjInternal.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <algorithm>
#include <cstring>

using TavObjDetail::InStep;

// Allocates length + extra zero-filled bytes, at least one, copies source in when given and zeroes
// the last byte; the caller frees it with delete[]. CopyData(p, 5, 1) gives 6 bytes, 5 from p and
// a closing zero that GetString's strnlen stops at.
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

// ---------------------------------------------------------------- values

const uint8_t* TTavObj::GetData()
{
    if (IsList())
        throw ETavError("Keine Daten verfügbar");
    Load(0);
    // Inline values live in Value itself, so their bytes are returned in the machine's order of a
    // uint32, with no Buffer behind them.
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

TStoredText TTavObj::GetString()
{
    if (DataType != dtString && DataType != dtFileName && DataType != dtFont && DataType != dtText)
        throw ETavError("Wert nicht als STRING verfügbar");
    Load(0);
    if (!Buffer || Size <= 0)
        return {};
    const auto* p = reinterpret_cast<const char*>(Buffer);
    // strnlen stops at the first zero byte inside Size, so text after an embedded zero is not
    // returned.
    return TStoredText::FromBytes(std::string_view(p, strnlen(p, size_t(Size))));
}

TEasyFont TTavObj::GetFont()
{
    if (DataType != dtFont)
        throw ETavError("Wert nicht als FONT verfügbar");
    // The font string is stored text; its face name stays in stored bytes.
    std::string text = GetString().Bytes();
    TEasyFont font;
    // A font string that does not parse is reported and replaced by the Arial 10 fallback.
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
    // A WORD may also be written into a LONG node; SetData pads the two bytes with zeros, so
    // 0x1234 becomes the LONG 0x00001234.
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

void TTavObj::SetString(const TStoredText& text)
{
    if (DataType != dtString && DataType != dtFileName && DataType != dtFont && DataType != dtText)
        throw ETavError("Wert nicht als STRING verfügbar");
    SetData(text.Bytes().data(), int32_t(text.size()));
}

void TTavObj::SetFont(const TLogFont& font)
{
    if (DataType != dtFont)
        throw ETavError("Wert nicht als FONT verfügbar");
    SetString(TStoredText::FromBytes(FontToString(font)));
}

void TTavObj::SetData(const void* data, int32_t length, bool adopt)
{
    // With adopt, the buffer is deleted here when the call ends early or fails before
    // RecordBuffer, and is otherwise passed on to the undo step.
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
        // Inline values take 1 to Size bytes: a 2-byte write into a LONG node is allowed, a 3-byte
        // write into a WORD node throws.
        if (length <= 0 || length > width) {
            delete[] adopted;
            throw ETavError("Ungültige Größe für den Datentyp BYTE/WORD/LONG");
        }
        uint8_t bytes[4] = {0, 0, 0, 0};
        std::memcpy(bytes, data, size_t(length));
        delete[] adopted;
        // The zero padding makes a short write land in the low bytes: writing {0x7F} gives the
        // value 0x7F.
        uint32_t value = ReadLE32(bytes);
        // An unchanged value records no undo step and does not mark the document modified.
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
    // Same length and same bytes is no change; with Buffer null it falls through, so a first empty
    // write still creates a buffer.
    if (length == Size && Buffer &&
        (length == 0 || std::memcmp(Buffer, data, size_t(length)) == 0)) {
        delete[] adopted;
        return;
    }
    // A copied buffer gets one zero byte beyond length, which keeps string values terminated.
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
    // A zero-length write inside the data changes nothing; past the end it still grows the data,
    // filling the gap with zeros.
    if (length < 0 || (length == 0 && position <= old))
        return;
    File->RequireAccess(2);
    // Example: 10 bytes, position 8, length 4 gives 12 bytes; position 20, length 0 gives 20 bytes
    // with bytes 10 to 19 zero.
    int64_t newSize = std::max<int64_t>(old, int64_t(position) + length);
    if (newSize > INT32_MAX - 16)
        throw ETavError("Ungültige Größe für den Datentyp BYTE/WORD/LONG");
    // One byte more than newSize, zero-filled, so the adopted buffer ends with the same closing
    // zero that CopyData gives SetData.
    uint8_t* buffer = CopyData(nullptr, 0, int32_t(newSize) + 1);
    if (Buffer && old > 0)
        std::memcpy(buffer, Buffer, size_t(old));
    if (length > 0)
        std::memcpy(buffer + position, data, size_t(length));
    SetData(buffer, int32_t(newSize), true);
}

// ---------------------------------------------------------------- wrappers

TStoredText ObjGetString(TTavObj* node, TTavKey key, const TStoredText& fallback)
{
    if (!node || !node->IsList())
        return fallback;
    TTavObj* c = node->FindChild(key, false);
    return c ? c->GetString() : fallback;
}

void ObjSetString(TTavObj* node, TTavKey key, const TStoredText& text)
{
    if (!node || !node->IsList())
        return;
    // An empty text removes the child, so it later reads as the fallback rather than as empty.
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
    return c ? c->GetString().ToUtf8() : fallback;
}

void ObjSetText(TTavObj* node, TTavKey key, const std::string& utf8)
{
    ObjSetString(node, key, TStoredText::FromUtf8(utf8));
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
    // Up to four bytes are read little-endian and zero-extended, as GetLong's values are unsigned:
    // {0x34, 0x12} gives 0x1234, the bytes of -1 give 4294967295.
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (c->Size > 0)
        std::memcpy(bytes, c->GetData(), size_t(std::min(c->Size, 4)));
    return ReadLE32(bytes);
}

void ObjSetInteger(TTavObj* node, TTavKey key, int64_t value, int64_t fallback)
{
    if (!node || !node->IsList())
        return;
    // Storing the fallback removes the child, so the node keeps only values that differ from it.
    if (value == fallback) {
        if (TTavObj* c = node->FindChild(key, false))
            c->Delete();
        return;
    }
    TTavObj* c = node->FindChild(key, true);
    uint8_t bytes[4];
    WriteLE32(bytes, uint32_t(value));
    // An inline child keeps its width and truncates: 300 written to a 1-byte node stores 44. Any
    // other child gets the smallest width: 200 takes 1 byte, 300 takes 2, negative values and
    // 70000 take 4.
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
    // The current value, absent counting as fallback, is written back with the bits added; a
    // result equal to fallback removes the child.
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
    // any collects bits set in some node and all bits set in every node; a node without the key
    // counts as 0, and an empty selection leaves all at 0xFFFFFFFF.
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
    // Bits in keep survive from each node's value, the others are cleared, then set is added: keep
    // 0xFFFFFFF0, set 0x3 on 0x15 gives 0x13; a result of 0 removes the child.
    for (TTavObj* n : selection)
        ObjSetInteger(n, key, set | (keep & uint32_t(ObjGetInteger(n, key, 0))), 0);
}
