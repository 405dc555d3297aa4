// The node class: construction, navigation among children and changes of
// structure (create, delete, move, copy) with their modification marks.

#include "store/TavObj.h"

#include "store/TavFile.h"
#include "store/TavObjInternal.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <atomic>
#include <vector>

using TavObjDetail::InStep;

namespace {

// Counts nested MarkModified calls. A call made while another runs, for instance from
// SetChangeStamp, skips the walk up the tree.
std::atomic<int> markModifiedRunning{0};

// Numbered keys match by letter whatever their number (F005 and F017 are the same kind); other
// keys must be equal.
bool SameKind(const TTavObj* a, TTavKey key)
{
    if (TYPE_IS_ANY_NUMBERED(key))
        return TYPE_IS_NUMBERED(a->Key, KeyLetter(key));
    return a->Key == key;
}

} // namespace

// The data type, size and list flag all derive from the key. A new node is unloaded and unlinked.
TTavObj::TTavObj(TTavFile* file, TTavKey key)
    : DataType(DATATYPE_OF_TYPE(key)), File(file), Key(key), Size(DATASIZE_OF_TYPE(key)),
      Flags(IsListKey(key) ? nfList : 0)
{
}

TTavObj::~TTavObj()
{
    // Walks the chain iteratively, so recursion goes only as deep as the tree, not as long as a
    // list.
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
    // Loads this list's own children (depth 0) before handing out the chain.
    Load(0);
    return Children;
}

// Returns the first child with exactly `key`. With `create`, a missing child is appended at the
// end. A non-list throws here rather than asserting.
TTavObj* TTavObj::FindChild(TTavKey key, bool create)
{
    if (!IsList())
        throw ETavError("Objekt ist keine Aufzählung");
    Load(0);
    // Tracks the last Next slot, so a created child is linked at the end without a second walk.
    TTavLink end = &Children;
    for (TTavObj* c = Children; c; c = c->Next) {
        if (c->Key == key)
            return c;
        end = &c->Next;
    }
    if (!create)
        return nullptr;
    return CreateChildAt(end, key);
}

TTavObj* TTavObj::CreateChildAt(TTavLink end, TTavKey key)
{
    TAV_ASSERT(end && !*end);
    File->RequireAccess(2);
    auto* node = new TTavObj(File, key);
    node->Parent = this;
    // A created node has nothing on disk, so it counts as loaded and modified.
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
        // The node is deleted here only if the failure came before it was linked at `end`;
        // otherwise aborting the step undoes the link.
        if (*end != node)
            delete node;
        undo.AbortStep();
        throw;
    }
    try {
        MarkModified(false);
        undo.RecordNotify(node, tnInserted);
        // A kprf child is moved to the front of the list within the same step, so one undo reverts
        // both.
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
    // Non-lists give null rather than failing.
    if (!IsList())
        return nullptr;
    for (TTavObj* c = FirstChild(); c; c = c->Next)
        if (TYPE_IS_NUMBERED(c->Key, letter))
            return c;
    return nullptr;
}

TTavObj* TTavObj::NextOfKind()
{
    // Looks only at later siblings and loads nothing.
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

// Takes the first number above both `start` and every number in use. Example: F001 and F004 with
// `start` 0 give 5. Once that reaches NumberedKeyCount, the smallest unused number above `start`
// is searched for instead.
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
    // One slot larger than the number range, so a stored number equal to NumberedKeyCount still
    // has a place.
    std::vector<bool> used(NumberedKeyCount + 1, false);
    for (TTavObj* c = FirstChild(); c; c = c->Next)
        if (TYPE_IS_NUMBERED(c->Key, letter))
            used[size_t(GET_TYPE_NO(c->Key))] = true;
    for (int n = start + 1; n < NumberedKeyCount; ++n)
        if (!used[size_t(n)])
            return n;
    // A result of NumberedKeyCount means the level is full; callers compare with it and raise the
    // full-level message.
    return NumberedKeyCount; // maps to number 0, which stored children never use
}

// The 0-based position among earlier siblings of the same kind. Example: children T001, F003, F007
// give F007 the index 1. A root, or a node missing from its parent's chain, gives -1.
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
    // Null for a root or a first child.
    for (TTavObj* c = Parent->FirstChild(); c && c != this; c = c->Next)
        prev = c;
    return prev;
}

// Returns the slot that holds `child`, or the empty slot after the last child when `child` is
// absent; LinkTo(nullptr) therefore gives the end of the chain.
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

// ---------------------------------------------------------------- structure

void TTavObj::MarkModified(bool quiet)
{
    // Every node from this one up to the root is set loaded and modified. Unless `quiet`,
    // ancestors of the Frage kind, never this node itself, get a change stamp when the file has
    // reference numbers.
    if (++markModifiedRunning == 1) {
        try {
            for (TTavObj* n = this; n; n = n->Parent) {
                n->Flags |= nfLoaded | nfModified;
                if (!quiet && n != this && TYPE_IS_FRAGE(n->Key) && File && File->HasRefNos)
                    File->SetChangeStamp(n);
            }
        } catch (...) {
            // The decrement below is skipped on a throw, so it is done here.
            --markModifiedRunning;
            throw;
        }
    }
    --markModifiedRunning;
    // Quiet marks, as used for repairs while loading, leave the document itself unmodified.
    if (!quiet && File)
        File->SetModified(true);
}

void TTavObj::MarkAllModified()
{
    Flags |= nfLoaded | nfModified;
    // FirstChild loads each list, so the whole subtree gets loaded and marked.
    if (IsList())
        for (TTavObj* c = FirstChild(); c; c = c->Next)
            c->MarkAllModified();
}

void TTavObj::Delete()
{
    // A root cannot be deleted; the call does nothing.
    if (!Parent)
        return;
    TTavObj* parent = Parent;
    InStep(
        File,
        [&](TTavUndo& undo) {
            // The node's slot is pointed past it, so its siblings stay linked. The node is not
            // freed here.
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
    // A numbered key gets a fresh number in the new parent; a full level raises before anything
    // changes. Example: F003 moved into a list with F001 to F010 becomes F011.
    if (TYPE_IS_ANY_NUMBERED(Key)) {
        char letter = KeyLetter(Key);
        int number = newParent->NewNumber(letter);
        if (number >= NumberedKeyCount)
            RaiseFullLevel(letter);
        return MAKETYPE_NO(letter, number);
    }
    // Other keys keep their value but must not exist in the new parent yet.
    if (newParent->FindChild(Key, false))
        throw ETavError(conflictMessage);
    return Key;
}

void TTavObj::MoveTo(TTavLink link, TTavObj* newParent)
{
    // The node is inserted before `*link`, which must be a slot in `newParent`'s chain.
    TAV_ASSERT(newParent && link && newParent->File == File);
    TTavObj* atLink = *link;
    TAV_ASSERT(!atLink || atLink->Parent == newParent);
    TAV_ASSERT(newParent->LinkTo(atLink) == link);
    // The node already sits there, either before itself or right after itself.
    if (atLink == this || link == &Next)
        return;
    // A node cannot become its own descendant.
    for (TTavObj* p = newParent; p; p = p->Parent)
        TAV_ASSERT(p != this);
    File->RequireAccess(2);
    TTavObj* oldParent = Parent;
    TTavKey key = Key;
    // The key is chosen before the step begins, so a full level or a key conflict changes nothing.
    // Within the same parent the key stays.
    if (newParent != oldParent)
        key = KeyForParent(newParent, "TTavObj.Relink: TYP existiert bereits");
    InStep(File, [&](TTavUndo& undo) {
        undo.RecordNotify(this, tnMoving);
        if (oldParent)
            oldParent->MarkModified(false);
        if (oldParent) {
            // LinkOf needs the node still in its old chain, so the unlinking comes before the new
            // link is made.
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

// Copies the header fields, including Offset. An unloaded node stays unloaded, so its content is
// later read from the file. Loaded content is copied, children recursively, and marked modified.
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
            // Deleting the twin also frees the children already linked to it.
            delete twin;
            throw;
        }
    }
    return twin;
}

TTavObj* TTavObj::CopyTo(TTavLink link, TTavObj* newParent)
{
    TAV_ASSERT(newParent && newParent->File == File);
    File->RequireAccess(2);
    return CopyAs(link, newParent,
                  KeyForParent(newParent, "TTavObj.CopyTo: TYP existiert bereits"));
}

TTavObj* TTavObj::CopyAs(TTavLink link, TTavObj* newParent, TTavKey key)
{
    // A root cannot be copied.
    TAV_ASSERT(Parent && newParent && link && newParent->File == File);
    TTavObj* atLink = *link;
    TAV_ASSERT(!atLink || atLink->Parent == newParent);
    File->RequireAccess(2);
    Load(0); // a list's children must be known before they are copied
    TTavObj* copy = CloneDeep(key, newParent);
    copy->Flags |= nfLoaded | nfModified;
    // The copy is built outside the step and set to point at `atLink`, so linking it at `link`
    // inserts it before `atLink`.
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
        // As in CreateChildAt, the copy is deleted only if it was never linked.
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
    // Needs a parent, access level 2 or more, a numbered key, and a sibling of the same letter in
    // the chosen direction.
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
    // Up: the node goes before the nearest earlier sibling of its letter. Example: F1, X, F2 with
    // F2 moving up gives F2, F1, X. Siblings of other kinds keep their places.
    if (up) {
        TTavObj* target = nullptr;
        for (TTavObj* c = Parent->FirstChild(); c && c != this; c = c->Next)
            if (TYPE_IS_NUMBERED(c->Key, letter))
                target = c;
        MoveTo(Parent->LinkTo(target), Parent);
    } else {
        // Down: the node goes after the nearest later sibling of its letter. CanMoveAmongKind
        // ensured that such a sibling exists, so the loop stops. Example: F1, X, F2 with F1 moving
        // down gives X, F2, F1.
        TTavObj* target = Next;
        while (!TYPE_IS_NUMBERED(target->Key, letter))
            target = target->Next;
        MoveTo(&target->Next, Parent);
    }
}

// ---------------------------------------------------------------- adding many children

TTavObj* AddNumberedChild(TTavObj* parent, char letter)
{
    // Walks the list twice: once in NewNumber, and again in FindChild through AddChild.
    int number = parent->NewNumber(letter);
    if (number >= NumberedKeyCount)
        RaiseFullLevel(letter);
    return AddChild(parent, MAKETYPE_NO(letter, number));
}

std::string FullLevelMessage(char letter)
{
    std::string nodes;
    switch (letter) {
    case 'G':
    case 'T':
    case 'F':
    case 'A':
    case 'S':
    case 'a':
        // The number 1 only selects the name; the count 2 asks for the plural.
        nodes = GetTypeNaming(MAKETYPE_NO(letter, 1), 2);
        break;
    case 'k':
        nodes = "Fragenkataloge";
        break;
    case 'P':
        nodes = "Teilnehmer";
        break;
    case 's':
        nodes = "Tageseinträge";
        break;
    default:
        nodes = "Elemente";
    }
    return NewFormat("Auf dieser Ebene ist kein Platz mehr: Es können höchstens 12.959 {0} "
                     "angelegt werden.",
                     {nodes});
}

void RaiseFullLevel(char letter)
{
    throw ETavError(FullLevelMessage(letter));
}

// FUsed has a slot for each number from 0 to 12959. Numbers held by existing children go through
// MarkUsed, which also updates FNext and FAvailable.
TFreeNumbers::TFreeNumbers(TTavObj* parent, char letter)
    : FLetter(letter), FUsed(size_t(NumberedKeyCount), false)
{
    if (parent->IsList())
        for (TTavObj* c = parent->FirstChild(); c; c = c->Next)
            if (TYPE_IS_NUMBERED(c->Key, letter))
                MarkUsed(GET_TYPE_NO(c->Key));
}

void TFreeNumbers::Require(int64_t count) const
{
    if (count > FAvailable)
        RaiseFullLevel(FLetter);
}

int TFreeNumbers::Peek()
{
    // While FNext is in range, it is one above the highest used number. After that, FLow climbs to
    // the first unused number. FLow never goes back, because no number is ever freed again.
    if (FAvailable <= 0)
        RaiseFullLevel(FLetter);
    if (FNext < NumberedKeyCount)
        return FNext;
    while (FUsed[size_t(FLow)])
        ++FLow;
    return FLow;
}

int TFreeNumbers::Take()
{
    int number = Peek();
    MarkUsed(number);
    return number;
}

void TFreeNumbers::MarkUsed(int number)
{
    // Ignores 0, numbers out of range and repeats, so FAvailable counts each number once.
    if (number <= 0 || number >= NumberedKeyCount || FUsed[size_t(number)])
        return;
    FUsed[size_t(number)] = true;
    --FAvailable;
    if (number >= FNext)
        FNext = number + 1;
}

TChildAppender::TChildAppender(TTavObj* parent) : FParent(parent)
{
    // The empty slot after the last child.
    FEnd = parent->LinkTo(nullptr);
}

TFreeNumbers& TChildAppender::Numbers(char letter)
{
    // Each letter's free numbers are scanned on first use only.
    for (auto& numbers : FNumbers)
        if (numbers->Letter() == letter)
            return *numbers;
    FNumbers.push_back(std::make_unique<TFreeNumbers>(FParent, letter));
    return *FNumbers.back();
}

TTavObj* TChildAppender::AppendNumbered(char letter)
{
    // The number counts as used once the child exists (Append marks it).
    return Append(MAKETYPE_NO(letter, Numbers(letter).Peek()));
}

TTavObj* TChildAppender::Append(TTavKey key)
{
    // Walks on from the stored end past any children that others appended meanwhile.
    while (*FEnd)
        FEnd = &(*FEnd)->Next;
    TTavObj* node = FParent->CreateChildAt(FEnd, key);
    FEnd = &node->Next;
    // A numbered key passed straight to Append is also recorded, so later numbers skip it.
    if (TYPE_IS_ANY_NUMBERED(key))
        for (auto& numbers : FNumbers)
            if (TYPE_IS_NUMBERED(key, numbers->Letter()))
                numbers->MarkUsed(GET_TYPE_NO(key));
    return node;
}
