/*
 * Maintains reference numbers and change stamps as 8-byte children of list nodes. Stamps are
 * compared by a 64-bit key of ticks and years. TRefNoIndex gathers those keys from trees so that
 * free numbers can be found by stepping back with TimeRefPrevious. Functions on attached nodes
 * wrap their changes in unnamed undo steps. The detached-tree functions edit buffers and child
 * links directly. The switching counter suppresses change stamps while SetHasRefNos adds or
 * removes all numbers.
 */
#include "store/RefNos.h"

#include "store/TavFile.h"
#include "support/Errors.h"

#include <functional>

namespace {

constexpr int StampSize = 8;

uint64_t StampKey(const TTimeRef& stamp)
{
    // Reserved is left out of the key, so a stamp marked as a duplicate (Reserved 1) equals its
    // unmarked form.
    return uint64_t(stamp.Ticks) | uint64_t(stamp.Years) << 32;
}

TTimeRef StampFromBytes(const uint8_t* p)
{
    TTimeRef stamp;
    // Ticks are in bytes 0 to 3, years in bytes 4 and 5 and Reserved in bytes 6 and 7, all
    // little-endian.
    stamp.Ticks = ReadLE32(p);
    stamp.Years = uint16_t(p[4] | p[5] << 8);
    stamp.Reserved = uint16_t(p[6] | p[7] << 8);
    return stamp;
}

void StampToBytes(const TTimeRef& stamp, uint8_t* p)
{
    WriteLE32(p, stamp.Ticks);
    p[4] = uint8_t(stamp.Years);
    p[5] = uint8_t(stamp.Years >> 8);
    p[6] = uint8_t(stamp.Reserved);
    p[7] = uint8_t(stamp.Reserved >> 8);
}

bool IsStampNode(const TTavObj* node)
{
    return node->Key == Keys::refn || node->Key == Keys::refe;
}

// Calls `visit` for every node of the subtree, parents before children.
void Walk(TTavObj* node, const std::function<void(TTavObj*)>& visit)
{
    visit(node);
    if (node->IsList())
        for (TTavObj* c = node->FirstChild(); c; c = c->Next)
            Walk(c, visit);
}

void StoreStamp(TTavObj* node, TTavKey key, const TTimeRef& stamp)
{
    uint8_t bytes[StampSize];
    StampToBytes(stamp, bytes);
    AddChild(node, key)->SetData(bytes, StampSize);
}

// A step of the node's document without a name; a failure aborts it.
template <typename F> void InUnnamedStep(TTavFile* file, F&& change)
{
    // The step opens without a name; any exception aborts it and is rethrown, otherwise the step
    // ends normally.
    file->Undo->BeginStep(false);
    try {
        change();
    } catch (...) {
        file->Undo->AbortStep();
        throw;
    }
    file->Undo->EndStep();
}

// Counts running SetHasRefNos calls; positive while numbers are being switched.
int switching = 0;

void CreateRefNosIndexed(TTavObj* node, TTimeRef& stamp, TRefNoIndex& index)
{
    // Existing numbers are kept. New ones come from the index, so they collide neither with the
    // document nor with numbers made earlier in this pass.
    if (!HasChild(node, Keys::refn))
        StoreStamp(node, Keys::refn, index.MakeFree(stamp, false));
    // The wish value steps back once per visited list, even where a number already existed, so
    // numbers fall in document order.
    stamp = TimeRefPrevious(stamp);
    for (TTavObj* c = node->FirstChild(); c; c = c->Next)
        if (c->IsList())
            CreateRefNosIndexed(c, stamp, index);
}

} // namespace

bool RefNosSwitching()
{
    return switching > 0;
}

TTimeRef ReadStamp(TTavObj* node)
{
    // Lists and data shorter than 8 bytes yield a zero stamp.
    if (!node || node->IsList() || node->GetSize() < StampSize)
        return {};
    return StampFromBytes(node->GetData());
}

TTimeRef GetRefNo(TTavObj* node)
{
    return node && node->IsList() ? ReadStamp(Child(node, Keys::refn)) : TTimeRef{};
}

// ---------------------------------------------------------------- index

void TRefNoIndex::AddTree(TTavObj* tree)
{
    if (!tree)
        return;
    Walk(tree, [&](TTavObj* n) {
        if (n->Key == Keys::refn) {
            TTimeRef stamp = ReadStamp(n);
            // Zero stamps are never indexed, so they never count as taken.
            if (!stamp.IsZero())
                Add(stamp);
        }
    });
}

bool TRefNoIndex::Contains(const TTimeRef& stamp) const
{
    return FStamps.count(StampKey(stamp)) > 0;
}

void TRefNoIndex::Add(const TTimeRef& stamp)
{
    FStamps.insert(StampKey(stamp));
}

TTimeRef TRefNoIndex::MakeFree(TTimeRef stamp, bool stepOnce)
{
    // A stamp of pasted data may lie at the very start of the time scale,
    // where it cannot step back; it starts again from now.
    auto stepBack = [](const TTimeRef& s) {
        return s.Years == 0 && s.Ticks <= 8 ? TimeRefGetCurrent() : TimeRefPrevious(s);
    };
    // Reserved is cleared so a duplicate mark never survives into the result.
    stamp.Reserved = 0;
    // With stepOnce the result differs from the wish even when the wish is free, which moves a
    // copied number off its original.
    if (stepOnce)
        stamp = stepBack(stamp);
    while (Contains(stamp))
        stamp = stepBack(stamp);
    Add(stamp);
    return stamp;
}

// ---------------------------------------------------------------- in the document

TTavObj* FindRefNo(TTavObj* tree, const TTimeRef& stamp)
{
    if (!tree)
        return nullptr;
    uint64_t wanted = StampKey(stamp);
    if (tree->Key == Keys::refn)
        return StampKey(ReadStamp(tree)) == wanted && tree->GetSize() >= StampSize ? tree : nullptr;
    if (!tree->IsList())
        return nullptr;
    for (TTavObj* c = tree->FirstChild(); c; c = c->Next)
        if (TTavObj* found = FindRefNo(c, stamp))
            return found;
    return nullptr;
}

TTavObj* FindRefNo(TTavFile* file, const TTimeRef& stamp)
{
    return file && file->HasRefNos ? FindRefNo(file->Root, stamp) : nullptr;
}

void SetRefNo(TTavObj* node, TTimeRef stamp, bool upward)
{
    if (HasChild(node, Keys::refn))
        return;
    if (stamp.IsZero())
        stamp = TimeRefGetCurrent();
    stamp.Reserved = 0;
    TTavFile* file = node->File;
    InUnnamedStep(file, [&] {
        // Each step searches the whole document rather than an index.
        while (FindRefNo(file->Root, stamp))
            stamp = TimeRefPrevious(stamp);
        StoreStamp(node, Keys::refn, stamp);
        if (upward && node->Parent)
            SetRefNo(node->Parent, TimeRefPrevious(stamp), true);
    });
}

void SetChangeStamp(TTavObj* question, TTimeRef stamp)
{
    TTavFile* file = question->File;
    // Skipped in documents without reference numbers and while numbers are being switched.
    if (!file->HasRefNos || switching > 0)
        return;
    if (stamp.IsZero())
        stamp = TimeRefGetCurrent();
    InUnnamedStep(file, [&] {
        // The change stamp is always overwritten, while the reference number takes the same stamp
        // only when missing.
        StoreStamp(question, Keys::refe, stamp);
        SetRefNo(question, stamp, true);
    });
}

void CreateRefNos(TTavObj* node, TTimeRef& stamp)
{
    if (stamp.IsZero())
        stamp = TimeRefGetCurrent();
    TRefNoIndex index;
    // The index covers the whole document, not just the subtree, so new numbers are unique across
    // the document.
    index.AddTree(node->File->Root);
    InUnnamedStep(node->File, [&] { CreateRefNosIndexed(node, stamp, index); });
}

void RemoveRefNos(TTavObj* node)
{
    InUnnamedStep(node->File, [&] {
        for (TTavObj* c = node->FirstChild(); c; c = c->Next)
            if (c->IsList())
                RemoveRefNos(c);
        // Children are cleared first, then the node's own stamps.
        for (TTavKey key : {Keys::refn, Keys::refe})
            if (TTavObj* stamp = Child(node, key))
                stamp->Delete();
    });
}

void SetHasRefNos(TTavFile* file, bool flag)
{
    if (flag == file->HasRefNos)
        return;
    // The counter stays raised for the whole transaction, so SetChangeStamp writes nothing
    // meanwhile; it is lowered on failure too, and HasRefNos changes only after success.
    ++switching;
    try {
        auto transaction = file->BeginTransaction();
        if (flag) {
            TTimeRef stamp;
            CreateRefNos(file->Root, stamp);
            transaction->Commit("Referenznummern erzeugen");
        } else {
            RemoveRefNos(file->Root);
            transaction->Commit("Referenznummern entfernen");
        }
    } catch (...) {
        --switching;
        throw;
    }
    --switching;
    file->HasRefNos = flag;
}

void RenewRefNos(TTavObj* copy)
{
    TTavFile* file = copy->File;
    if (!file->HasRefNos)
        return;
    TTavObjs numbers;
    Walk(copy, [&](TTavObj* n) {
        if (n->Key == Keys::refn && !ReadStamp(n).IsZero())
            numbers.push_back(n);
    });
    if (numbers.empty())
        return;
    TRefNoIndex index;
    // The copy lies in the document, so its numbers and those of its original are already indexed;
    // MakeFree with stepOnce moves each off that value.
    index.AddTree(file->Root);
    InUnnamedStep(file, [&] {
        for (TTavObj* n : numbers) {
            uint8_t bytes[StampSize];
            StampToBytes(index.MakeFree(ReadStamp(n), true), bytes);
            n->SetData(bytes, StampSize);
        }
    });
}

// ---------------------------------------------------------------- detached trees

void MarkDupRefNos(TTavObj* tree)
{
    TRefNoIndex index;
    index.AddTree(tree->File->Root);
    Walk(tree, [&](TTavObj* n) {
        // Short nodes are skipped because the stamp is written straight into n->Buffer, with no
        // undo step for a detached tree.
        if (n->Key != Keys::refn || n->GetSize() < StampSize)
            return;
        TTimeRef stamp = ReadStamp(n);
        if (!stamp.IsZero() && index.Contains(stamp)) {
            // Duplicates of document numbers are only marked here; GenerateMarkedRefNos replaces
            // them.
            stamp.Reserved = 1;
            StampToBytes(stamp, n->Buffer);
        }
    });
}

void GenerateMarkedRefNos(TTavObj* tree)
{
    TRefNoIndex index;
    index.AddTree(tree->File->Root);
    // The tree's own numbers are indexed too, so new numbers avoid them; marked stamps count as
    // taken because Reserved is not part of the key.
    index.AddTree(tree);
    Walk(tree, [&](TTavObj* n) {
        if (n->Key != Keys::refn || n->GetSize() < StampSize)
            return;
        TTimeRef stamp = ReadStamp(n);
        if (stamp.Reserved != 1)
            return;
        StampToBytes(index.MakeFree(stamp, true), n->Buffer);
    });
}

void CreateInitRefNos(TTavObj* tree)
{
    TRefNoIndex index;
    index.AddTree(tree->File->Root);
    index.AddTree(tree);
    TTimeRef stamp = TimeRefGetCurrent();
    Walk(tree, [&](TTavObj* n) {
        // Each list without a refn child gets one appended at the end of its children; refn nodes
        // themselves are skipped.
        if (!n->IsList() || n->Key == Keys::refn)
            return;
        TTavLink end = &n->Children;
        for (TTavObj* c = n->Children; c; c = c->Next) {
            // An existing number ends the check for this list only; the walk still goes on into
            // its children.
            if (c->Key == Keys::refn)
                return;
            end = &c->Next;
        }
        auto* number = new TTavObj(n->File, Keys::refn);
        number->Flags |= nfLoaded | nfModified;
        number->Size = StampSize;
        number->Buffer = CopyData(nullptr, 0, StampSize + 1);
        StampToBytes(index.MakeFree(stamp, false), number->Buffer);
        number->Parent = n;
        *end = number;
        // The next list wishes for a stamp just before this one, so the new numbers decrease in
        // walk order.
        stamp = TimeRefPrevious(ReadStamp(number));
    });
}

void RemoveAllRefNos(TTavObj* tree)
{
    if (!tree->IsList())
        return;
    TTavLink link = &tree->Children;
    // Unlinking through the link pointer needs no previous node; after a deletion the same link is
    // tested again.
    while (TTavObj* c = *link) {
        if (IsStampNode(c)) {
            *link = c->Next;
            c->Next = nullptr;
            delete c;
            continue;
        }
        RemoveAllRefNos(c);
        link = &c->Next;
    }
}

void RemoveMalformedStamps(TTavObj* tree)
{
    if (!tree->IsList())
        return;
    bool seenNumber = false, seenChange = false;
    TTavLink link = &tree->Children;
    while (TTavObj* c = *link) {
        // The flags are kept per key, so the first 8-byte refn and the first 8-byte refe of each
        // list stay and any later one goes; a malformed stamp does not set its flag.
        bool& seen = c->Key == Keys::refn ? seenNumber : seenChange;
        if (IsStampNode(c) && (c->Size != StampSize || seen)) {
            *link = c->Next;
            c->Next = nullptr;
            delete c;
            continue;
        }
        if (IsStampNode(c))
            seen = true;
        RemoveMalformedStamps(c);
        link = &c->Next;
    }
}

void AdjustDetachedRefNos(TTavObj* tree)
{
    // Malformed stamps go first, so the later steps see only 8-byte stamps.
    RemoveMalformedStamps(tree);
    if (tree->File->HasRefNos) {
        // Order matters: duplicates of document numbers are marked, then renumbered, and only then
        // do lists still without a number get new ones.
        MarkDupRefNos(tree);
        GenerateMarkedRefNos(tree);
        CreateInitRefNos(tree);
    } else {
        RemoveAllRefNos(tree);
    }
}
