#pragma once
// The undo log. It does not store commands: each record keeps the previous
// contents of one field that a change overwrote (a child link, a key, a size,
// a value, a buffer or node pointer) or a notification that was sent, and a
// replay exchanges the field with the record. A step owns what its records
// hold: removed subtrees and replaced buffers live exactly as long as a record
// can bring them back.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTavFile;
class TTavObj;
class TTavBaseClass;

class ITavTransaction {
public:
    virtual ~ITavTransaction() = default; // rolls back when not finished
    virtual void Commit(const std::string& name) = 0;
    virtual void Rollback() = 0;
    virtual bool HasChanges() const = 0;
};

class TTavUndo {
public:
    explicit TTavUndo(TTavFile* file);
    ~TTavUndo();
    TTavUndo(const TTavUndo&) = delete;
    TTavUndo& operator=(const TTavUndo&) = delete;

    void BeginStep(bool quiet);
    void EndStep(const std::string& name = {});
    void AbortStep();

    void RecordValue(void* field, int width, uint32_t value);
    void RecordPointer(TTavObj** slot, TTavObj* value);
    void RecordBuffer(uint8_t** slot, uint8_t* buffer);
    void RecordObject(TTavObj** slot, TTavObj* node);
    void RecordNotify(TTavBaseClass* object, int code);
    bool HasOpenChanges() const;
    bool HasOpenStep() const;

    int Undo(int n = 0);
    int Redo(int n = 0);
    std::string UndoName(int index) const;
    std::string RedoName(int index) const;
    // Total number of steps; `names` receives at most `max` names, newest first.
    int UndoNames(std::vector<std::string>& names, int max) const;
    int RedoNames(std::vector<std::string>& names, int max) const;
    void MarkSaved();
    // No undo or redo leads back to the saved state any more (the file is lost).
    void LoseSavedState();
    void ClearHistory();
    // Before the open file goes away (a save replaces it), nodes held by the
    // history are loaded completely and flagged modified, so that bringing
    // them back later never reads the old file's offsets from the new one.
    // When the file is lost already, what they had not loaded is emptied.
    void DetachFromFile();

    void BeginBusy(bool quiet);
    void EndBusy();
    int BusyCount() const { return FBusyCount.load(); }

private:
    struct TRecord;
    struct TStep;

    void Push(int kind, void* location, uint64_t saved);
    void Replay(TStep* step);
    void Exchange(TRecord* record);
    void DestroyStep(TStep* step);
    void DestroyStack(TStep*& stack);
    void UpdateModified();
    // The step records a change of a field (not only notifications).
    static bool HoldsChanges(const TStep* step);
    // The saved state is reached by undoing steps older than `step`.
    bool SavedStateBelow(const TStep* step) const;
    int Move(TStep*& from, TStep*& to, int n);
    static int Names(const TStep* stack, std::vector<std::string>& names, int max);

    TTavFile* FFile;
    const TStep* FSavedMarker = nullptr;
    bool FSavedLost = false; // the saved state can no longer be reached
    TStep* FRedoStack = nullptr;
    TStep* FUndoStack = nullptr;
    std::atomic<int> FBusyCount{0};
};

// A transaction: the undo step opened at creation; Commit names it, and
// leaving the scope without Commit rolls every change back.
class TTavUndoTrans : public ITavTransaction {
public:
    TTavUndoTrans(TTavUndo& undo, bool quiet);
    ~TTavUndoTrans() override;
    void Commit(const std::string& name) override;
    void Rollback() override;
    bool HasChanges() const override;

private:
    TTavUndo& FUndo;
    bool FFinished = false;
};
