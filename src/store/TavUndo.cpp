/*
 * Keeps undo and redo history as two singly linked stacks of steps; each step is a list of records
 * holding the overwritten contents of one field or a notification that was sent. Callers open a
 * step with BeginStep, route every change through the Record methods while it is open, then close
 * it with EndStep or revert it with AbortStep; TTavUndoTrans wraps that sequence in a scope. Undo
 * and Redo replay whole steps by exchanging each field with its record and move them to the other
 * stack. FSavedMarker and FSavedLost track whether the saved state is still reachable, and a busy
 * count brackets each step and replay.
 */
#include "store/TavUndo.h"

#include "store/TavFile.h"
#include "store/TavObj.h"
#include "support/Errors.h"

#include <cstring>

// Record kinds: 1..4 value bytes, 8 a pointer-sized value, and the owning
// and notification kinds below.
enum : int { rkPointer = 8, rkBuffer = -4, rkObject = -3, rkNotify = -2 };

// Location is the field; Saved holds the value that is not currently in it, which for the owning
// kinds is a pointer this record owns.
struct TTavUndo::TRecord {
    TRecord* Next;
    int Kind;
    void* Location;
    uint64_t Saved;
};

struct TTavUndo::TStep {
    TStep* NextStep = nullptr;
    std::string Name; // empty while the step is open
    TRecord* Records = nullptr;
    bool Open = true;
};

namespace {

// After any exchange a record holds the value that was swapped out of the document, so deleting it
// frees exactly what no field refers to.
void DiscardRecord(int kind, uint64_t saved)
{
    if (kind == rkBuffer)
        delete[] reinterpret_cast<uint8_t*>(saved);
    else if (kind == rkObject)
        delete reinterpret_cast<TTavObj*>(saved);
}

} // namespace

TTavUndo::TTavUndo(TTavFile* file) : FFile(file) {}

TTavUndo::~TTavUndo()
{
    DestroyStack(FRedoStack);
    DestroyStack(FUndoStack);
}

void TTavUndo::BeginBusy(bool quiet)
{
    // Only the outermost call changes the cursor and notifies, and quiet suppresses that; EndBusy
    // still sends tnIdle when the count returns to zero.
    if (++FBusyCount == 1 && !quiet) {
        FFile->SetBusyCursor(true);
        FFile->Notify(FFile, tnBusy);
    }
}

void TTavUndo::EndBusy()
{
    int count = --FBusyCount;
    // An unmatched EndBusy resets the count to zero; count stays negative here, so no idle
    // notification is sent.
    if (count < 0) {
        FBusyCount = 0;
        TAV_ASSERT(count >= 0);
    }
    if (count == 0) {
        FFile->Notify(FFile, tnIdle);
        FFile->SetBusyCursor(false);
    }
}

void TTavUndo::BeginStep(bool quiet)
{
    // Runs before the step is pushed, so if it throws the stacks are unchanged.
    FFile->RequireAccess(2);
    auto* step = new TStep;
    step->NextStep = FUndoStack;
    FUndoStack = step;
    BeginBusy(quiet);
}

bool TTavUndo::HasOpenStep() const
{
    return FUndoStack && FUndoStack->Open;
}

bool TTavUndo::HasOpenChanges() const
{
    return HasOpenStep() && FUndoStack->Records;
}

void TTavUndo::Push(int kind, void* location, uint64_t saved)
{
    auto* record = new TRecord{FUndoStack->Records, kind, location, saved};
    FUndoStack->Records = record;
}

void TTavUndo::RecordValue(void* field, int width, uint32_t value)
{
    if (width < 1 || width > 4)
        throw ETavError("Ungültiges Undo-Objekt");
    uint32_t current = 0;
    std::memcpy(&current, field, size_t(width));
    // Only the low width bytes are compared and written: width 2 with value 0x12345 stores 0x2345,
    // and nothing is recorded when the field already holds it.
    uint32_t masked = width == 4 ? value : value & ((1u << (8 * width)) - 1);
    if (current == masked)
        return;
    // A change made outside a step cannot be undone, so the whole history is discarded instead of
    // recording it.
    if (HasOpenStep())
        Push(width, field, current);
    else
        ClearHistory();
    std::memcpy(field, &masked, size_t(width));
}

void TTavUndo::RecordPointer(TTavObj** slot, TTavObj* value)
{
    if (*slot == value)
        return;
    if (HasOpenStep())
        Push(rkPointer, slot, reinterpret_cast<uint64_t>(*slot));
    *slot = value;
}

void TTavUndo::RecordBuffer(uint8_t** slot, uint8_t* buffer)
{
    // There is no equality check: the buffer is always replaced, and with no open step the old one
    // is freed at once.
    if (HasOpenStep())
        Push(rkBuffer, slot, reinterpret_cast<uint64_t>(*slot));
    else
        delete[] * slot;
    *slot = buffer;
}

void TTavUndo::RecordObject(TTavObj** slot, TTavObj* node)
{
    if (*slot == node)
        return;
    // The old subtree either moves into the record, which then owns it, or is deleted.
    if (HasOpenStep())
        Push(rkObject, slot, reinterpret_cast<uint64_t>(*slot));
    else
        delete *slot;
    *slot = node;
}

void TTavUndo::RecordNotify(TTavBaseClass* object, int code)
{
    // The stored code is the partner differing in the lowest bit, e.g. 6 is stored as 7; each
    // exchange sends the stored code and stores its partner, so undo and redo alternate 7 and 6.
    if (HasOpenStep())
        Push(rkNotify, object, uint64_t(code ^ 1));
    FFile->Notify(object, code);
}

void TTavUndo::Exchange(TRecord* r)
{
    switch (r->Kind) {
    case rkNotify: {
        int code = int(r->Saved);
        FFile->Notify(static_cast<TTavBaseClass*>(r->Location), code);
        r->Saved = uint64_t(code ^ 1);
        break;
    }
    case rkPointer:
    case rkBuffer:
    case rkObject: {
        uint64_t current;
        // Swaps a pointer-sized value between the field and the record.
        std::memcpy(&current, r->Location, sizeof(void*));
        std::memcpy(r->Location, &r->Saved, sizeof(void*));
        r->Saved = current;
        break;
    }
    default: {
        uint32_t current = 0;
        std::memcpy(&current, r->Location, size_t(r->Kind));
        std::memcpy(r->Location, &r->Saved, size_t(r->Kind));
        r->Saved = current;
        break;
    }
    }
}

void TTavUndo::Replay(TStep* step)
{
    TRecord* done = nullptr;
    // Records are newest first while recording, so exchanging in list order reverts the latest
    // change first; relinking each onto done reverses the list, so the next replay (a redo)
    // applies changes oldest first.
    TRecord* rest = step->Records;
    try {
        while (rest) {
            TRecord* r = rest;
            Exchange(r);
            rest = r->Next;
            r->Next = done;
            done = r;
        }
    } catch (...) {
        // Put back what was replayed, in reverse, and restore the chain.
        while (done) {
            // Exchanging a record again reverts it, and relinking puts it back in front of the
            // unreplayed rest in the original order.
            TRecord* r = done;
            try {
                Exchange(r);
            } catch (...) {
            }
            done = r->Next;
            r->Next = rest;
            rest = r;
        }
        step->Records = rest;
        throw;
    }
    step->Records = done;
}

void TTavUndo::DestroyStep(TStep* step)
{
    // Once the marked step is gone, no undo or redo can reach the saved state.
    if (step == FSavedMarker) {
        FSavedMarker = nullptr;
        FSavedLost = true;
    }
    for (TRecord* r = step->Records; r;) {
        TRecord* next = r->Next;
        DiscardRecord(r->Kind, r->Saved);
        delete r;
        r = next;
    }
    delete step;
}

void TTavUndo::DestroyStack(TStep*& stack)
{
    // From the oldest step to the newest.
    std::vector<TStep*> steps;
    for (TStep* s = stack; s; s = s->NextStep)
        steps.push_back(s);
    // The stack is emptied before any step is freed.
    stack = nullptr;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        DestroyStep(*it);
}

void TTavUndo::ClearHistory()
{
    // Changes that the history held cannot be undone any more; when the
    // document differs from its file now, the saved state is out of reach.
    bool modified = FFile->Modified;
    DestroyStack(FRedoStack);
    DestroyStack(FUndoStack);
    // If the document was unmodified, a null marker with FSavedLost false makes the empty history
    // itself count as the saved state.
    FSavedMarker = nullptr;
    FSavedLost = modified;
}

void TTavUndo::EndStep(const std::string& name)
{
    if (!HasOpenStep())
        throw ETavError("Kein UNDO begonnen");
    // Balances the BeginBusy of BeginStep on every path below.
    EndBusy();
    TStep* step = FUndoStack;
    TStep* older = step->NextStep;
    // Hands the step's records to the older step (newest first) and drops it.
    auto mergeIntoOlder = [&] {
        if (step->Records) {
            TRecord* last = step->Records;
            while (last->Next)
                last = last->Next;
            // The closing step's records are newer, so they go in front of the older step's,
            // keeping newest-first order.
            last->Next = older->Records;
            older->Records = step->Records;
            step->Records = nullptr;
        }
        FUndoStack = older;
        DestroyStep(step);
    };
    if (older && older->Open) {
        // Nested: merge into the enclosing step, whatever the name.
        mergeIntoOlder();
        return;
    }
    // A named step becomes a history entry and clears redo; if it recorded nothing, not even a
    // notification, it is dropped and redo is kept.
    if (!name.empty()) {
        if (!step->Records) {
            FUndoStack = older;
            DestroyStep(step);
            return;
        }
        step->Name = name;
        step->Open = false;
        DestroyStack(FRedoStack);
        FFile->SetModified(true);
        return;
    }
    // An unnamed step joins the closed step below it, so they are undone together.
    bool changes = HoldsChanges(step);
    if (older) {
        // The older step now reaches a state that was never saved; if the
        // saved state lay at or above it, no undo or redo leads back to it.
        if (changes && !SavedStateBelow(older))
            LoseSavedState();
        mergeIntoOlder();
        if (changes)
            FFile->SetModified(true);
        return;
    }
    // No history to attach to: the change stays and cannot be undone.
    step->Open = false;
    if (changes)
        FFile->SetModified(true);
    // ClearHistory also destroys this step, which is still on top, and reads Modified after
    // SetModified, so the saved state counts as lost whenever changes were made.
    ClearHistory();
}

bool TTavUndo::HoldsChanges(const TStep* step)
{
    for (const TRecord* r = step->Records; r; r = r->Next)
        if (r->Kind != rkNotify)
            return true;
    return false;
}

bool TTavUndo::SavedStateBelow(const TStep* step) const
{
    // With stack A (top), B, C and the marker on C, SavedStateBelow(A) is true but
    // SavedStateBelow(C) is false, since the search starts below the given step.
    if (FSavedLost)
        return false;
    if (!FSavedMarker)
        return true; // saved with an empty history
    for (const TStep* s = step->NextStep; s; s = s->NextStep)
        if (s == FSavedMarker)
            return true;
    return false;
}

void TTavUndo::AbortStep()
{
    TAV_ASSERT(HasOpenStep());
    EndBusy();
    TStep* step = FUndoStack;
    // Popped first, so the step is off the stack even if the replay throws; it is freed either
    // way, releasing the objects its records own.
    FUndoStack = step->NextStep;
    try {
        Replay(step);
    } catch (...) {
        DestroyStep(step);
        throw;
    }
    DestroyStep(step);
}

void TTavUndo::UpdateModified()
{
    // Saving with step A on top and undoing A leaves B on top, unequal to the marker, so modified;
    // redoing A makes it unmodified again.
    FFile->SetModified(FSavedLost || FUndoStack != FSavedMarker);
}

int TTavUndo::Move(TStep*& from, TStep*& to, int n)
{
    if (HasOpenStep())
        throw ETavError("Letztes UNDO noch nicht abgeschlossen");
    // n counts extra steps: n = 0 moves one step and n = 2 moves three; the result is how many
    // moved.
    if (n < 0 || !from)
        return 0;
    int count = 0;
    BeginBusy(false);
    // If a replay throws, Replay has restored that step, so it stays on from, while steps moved
    // earlier stay moved.
    try {
        while (n >= 0 && from) {
            TStep* step = from;
            Replay(step);
            from = step->NextStep;
            step->NextStep = to;
            to = step;
            --n;
            ++count;
        }
    } catch (...) {
        EndBusy();
        UpdateModified();
        throw;
    }
    EndBusy();
    UpdateModified();
    return count;
}

int TTavUndo::Undo(int n)
{
    return Move(FUndoStack, FRedoStack, n);
}

int TTavUndo::Redo(int n)
{
    return Move(FRedoStack, FUndoStack, n);
}

std::string TTavUndo::UndoName(int index) const
{
    if (HasOpenStep())
        return {};
    const TStep* s = FUndoStack;
    // Index 0 is the top step; a negative index or one past the end yields an empty name.
    for (; s && index > 0; --index)
        s = s->NextStep;
    return s && index == 0 ? s->Name : std::string();
}

std::string TTavUndo::RedoName(int index) const
{
    if (HasOpenStep())
        return {};
    const TStep* s = FRedoStack;
    for (; s && index > 0; --index)
        s = s->NextStep;
    return s && index == 0 ? s->Name : std::string();
}

int TTavUndo::Names(const TStep* stack, std::vector<std::string>& names, int max)
{
    names.clear();
    int total = 0;
    // total counts every step, even past max.
    for (const TStep* s = stack; s; s = s->NextStep, ++total)
        if (total < max)
            names.push_back(s->Name);
    return total;
}

int TTavUndo::UndoNames(std::vector<std::string>& names, int max) const
{
    if (HasOpenStep())
        throw ETavError("Letztes UNDO noch nicht abgeschlossen");
    return Names(FUndoStack, names, max);
}

int TTavUndo::RedoNames(std::vector<std::string>& names, int max) const
{
    if (HasOpenStep())
        throw ETavError("Letztes UNDO noch nicht abgeschlossen");
    return Names(FRedoStack, names, max);
}

void TTavUndo::DetachFromFile()
{
    bool fileOpen = FFile->Stream != nullptr;
    // Only owning object records whose saved pointer is non-null hold a node here.
    for (TStep* stack : {FUndoStack, FRedoStack})
        for (TStep* step = stack; step; step = step->NextStep)
            for (TRecord* r = step->Records; r; r = r->Next)
                if (r->Kind == rkObject && r->Saved) {
                    auto* node = reinterpret_cast<TTavObj*>(r->Saved);
                    // With the file lost, what was not loaded is gone (emptied).
                    if (fileOpen)
                        node->LoadAll();
                    node->FixFatalError(); // after LoadAll it only flags the node modified
                }
}

void TTavUndo::LoseSavedState()
{
    FSavedMarker = nullptr;
    FSavedLost = true;
}

void TTavUndo::MarkSaved()
{
    // The current top becomes the saved state; a null marker stands for an empty undo stack.
    FSavedMarker = FUndoStack;
    FSavedLost = false;
    FFile->SetModified(false);
}

// ---------------------------------------------------------------- transactions

TTavUndoTrans::TTavUndoTrans(TTavUndo& undo, bool quiet) : FUndo(undo)
{
    FUndo.BeginStep(quiet);
}

TTavUndoTrans::~TTavUndoTrans()
{
    // A destructor must not throw, so failures during the rollback are swallowed.
    try {
        Rollback();
    } catch (...) {
    }
}

void TTavUndoTrans::Commit(const std::string& name)
{
    if (FFinished)
        return;
    // Finished is set before EndStep, so if EndStep throws the destructor does not abort the step
    // as well.
    FFinished = true;
    FUndo.EndStep(name);
}

void TTavUndoTrans::Rollback()
{
    if (FFinished)
        return;
    FFinished = true;
    FUndo.AbortStep();
}

bool TTavUndoTrans::HasChanges() const
{
    // Always false after Commit or Rollback.
    return !FFinished && FUndo.HasOpenChanges();
}
