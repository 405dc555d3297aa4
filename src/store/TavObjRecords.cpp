// Reading and writing a node's record in the document file: lazy loading
// from the open stream, sizes, writing and rebasing after a save.

#include "store/TavObj.h"

#include "store/TavFile.h"
#include "store/TavObjInternal.h"
#include "support/Errors.h"
#include "support/Stream.h"

#include <algorithm>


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
            if (Depth() >= MaxLoadDepth) {
                // Left on disk: its bytes are copied unchanged when saving.
                Flags &= uint8_t(~nfLoaded);
                return;
            }
            WalkRecords(*stream, depth);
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

// Sizes come from the file and are checked before they are believed:
// - A record that runs past its list, and one with a negative size (except an
//   integer, below), end the walk of this list; the list is noted as damaged.
// - A data record that runs past the end of the file (a truncated copy) does
//   the same. A list that runs past the end is read as far as the file goes,
//   its own walk notes where it breaks off, and nothing follows it here.
// - A rest of fewer than 8 bytes is ignored.
// In every such case the list is written from memory on the next save, so
// that the new file is well-formed.
void TTavObj::WalkRecords(TStream& stream, int depth)
{
    int64_t fileSize = stream.Size();
    int64_t position = Offset;
    int64_t remaining = Size;
    TTavLink end = &Children;
    while (*end)
        end = &(*end)->Next;
    bool damaged = false;
    bool childPastEnd = false;
    uint8_t header[8];
    while (remaining >= 8) {
        if (position + 8 > fileSize) {
            damaged = !childPastEnd; // else noted inside that child
            break;
        }
        stream.Seek(position, TSeekOrigin::Beginning);
        stream.ReadBuffer(header, 8);
        remaining -= 8;
        position += 8;
        TTavKey key = ReadLE32(header);
        auto size = int32_t(ReadLE32(header + 4));
        // An integer with a negative size reads as 0 and is repaired to its
        // width (see Load). On disk it is taken to be its header alone, as
        // the writer counts it, so the walk goes on with the next record and
        // never steps backwards.
        bool negativeInteger = size < 0 && DATASIZE_OF_TYPE(key) > 0;
        int64_t extent = negativeInteger ? 0 : size;
        bool pastEnd = position + extent > fileSize;
        // A list past the end is walked at once (its bytes cannot be copied
        // from the file when saving), unless it is too deep to be walked.
        bool walkNow = pastEnd && IsListKey(key) && Depth() + 1 < MaxLoadDepth;
        if (!negativeInteger && (size < 0 || size > remaining || (pastEnd && !walkNow))) {
            damaged = true;
            break;
        }
        auto* child = new TTavObj(File, key);
        child->Offset = int32_t(position);
        child->Size = size;
        child->Parent = this;
        *end = child;
        end = &child->Next;
        if (negativeInteger || walkNow || ShouldLoad(child, depth))
            child->Load(depth);
        remaining -= extent;
        position += extent;
        childPastEnd = childPastEnd || pastEnd;
    }
    if (damaged) {
        remaining = -1;
        std::string where = DescribeListPath(this);
        if (std::find(File->Damage.begin(), File->Damage.end(), where) == File->Damage.end())
            File->NoteDamage(where);
    }
    if (remaining != 0)
        MarkModified(true);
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
