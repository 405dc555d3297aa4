#pragma once
// Reference numbers (`refn`) and change stamps (`refe`) of catalog nodes.
//
// A reference number is a time stamp that identifies a node independently
// of its position. Two numbers are equal when their ticks and years are
// equal; bytes 6 and 7 are 0 when stored and 1 while a pasted tree marks a
// duplicate. Within one document all numbers differ: a new one is stepped
// back from its wish value (TimeRefPrevious) until it is free.

#include "store/TavObj.h"
#include "store/TavValues.h"

#include <cstdint>
#include <unordered_set>

// The stamp stored in a `refn` or `refe` node; zero for a missing node or
// one shorter than 8 bytes.
TTimeRef ReadStamp(TTavObj* node);
// The node's own reference number (its `refn` child), zero when it has none.
TTimeRef GetRefNo(TTavObj* node);

// The `refn` node equal to the stamp in the subtree, or null.
TTavObj* FindRefNo(TTavObj* tree, const TTimeRef& stamp);
// The same in a document that keeps reference numbers; null otherwise.
TTavObj* FindRefNo(TTavFile* file, const TTimeRef& stamp);

// Gives the node a reference number (a zero stamp means now) unless it has
// one; with `upward` its ancestors as well.
void SetRefNo(TTavObj* node, TTimeRef stamp, bool upward);
// Renews the question's change stamp and gives it (and its ancestors) a
// reference number when missing; only in a document with reference numbers.
void SetChangeStamp(TTavObj* question, TTimeRef stamp);
// Reference numbers for the node and every list below it that has none,
// decreasing in document order; `stamp` (zero: now) continues to decrease.
void CreateRefNos(TTavObj* node, TTimeRef& stamp);
// Deletes every reference number and change stamp in the subtree.
void RemoveRefNos(TTavObj* node);
// Switches reference numbers of the document on or off, as one named undo
// step ("Referenznummern erzeugen", "Referenznummern entfernen").
void SetHasRefNos(TTavFile* file, bool flag);
// True while SetHasRefNos switches (no change stamps are written meanwhile).
bool RefNosSwitching();
// Gives every `refn` in a copied subtree of the document a new free number
// (a copy inside one document must not repeat the numbers of its original).
void RenewRefNos(TTavObj* copy);

// Adjusting a detached tree (not linked into its document, so nothing is
// recorded) before it is inserted into the document.
void MarkDupRefNos(TTavObj* tree);
void GenerateMarkedRefNos(TTavObj* tree);
void CreateInitRefNos(TTavObj* tree);
void RemoveAllRefNos(TTavObj* tree);
// Removes stamps that are not 8 bytes long and every second stamp of the
// same key in one list (pasted data may be damaged that way).
void RemoveMalformedStamps(TTavObj* tree);
// The adjustment a tree read from clipboard or drag data gets: unique
// numbers when the document keeps them, none otherwise.
void AdjustDetachedRefNos(TTavObj* tree);

// The set of reference numbers in one or more subtrees, for searching many
// free stamps in one pass.
class TRefNoIndex {
public:
    void AddTree(TTavObj* tree);
    bool Contains(const TTimeRef& stamp) const;
    void Add(const TTimeRef& stamp);
    // Steps the stamp back while it is in the index (at least once when
    // `stepOnce`), and adds the result.
    TTimeRef MakeFree(TTimeRef stamp, bool stepOnce);

private:
    std::unordered_set<uint64_t> FStamps;
};
