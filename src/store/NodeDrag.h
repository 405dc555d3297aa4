#pragma once
// Dragging nodes within one document and between two documents of the same
// kind: which drops are allowed (CanDropObjects) and the drop itself. The
// views only track the mouse and the keyboard and call these.

#include "store/TavObj.h"

#include <cstdint>

// The result of CanDropObjects.
enum TDropFlag : uint8_t {
    dfAccepted = 1,
    dfCopy = 2,     // clear: move
    dfSeveral = 4,  // more than one node is dragged
    dfSiblings = 8, // in front of the target (clear: children at its end)
};

// The keyboard state a drop depends on.
enum TShiftBit : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

// The cursor numbers of a drag.
enum TDragCursor {
    crDragNoDrop = 16,
    crDragCopy1 = 17,
    crDragCopyN = 18,
    crDragMove1 = 19,
    crDragMoveN = 20
};

// Within one document a drop moves and Ctrl copies; between documents it
// copies and Shift moves. Nodes land as children at the end of a target one
// level up, or as siblings in front of a target of their own level.
uint8_t CanDropObjects(TTavObj* target, const TTavObjs& nodes, uint8_t shift);

class TTavDragObject {
public:
    explicit TTavDragObject(TTavObjs nodes) : Nodes(std::move(nodes)) {}
    TTavObjs Nodes;
    TTavObj* Target = nullptr;
    uint8_t ShiftState = 0;
    uint8_t DropFlags = 0;
    bool Frozen = false; // the drop has begun

    // Follows the node under the mouse and the keyboard until the drop.
    void Update(TTavObj* target, uint8_t shift);
    int GetDragCursor(bool accepted) const;
};

// A drag object over the view's selection, or none when the selection is
// empty or holds the root (only areas, topics and questions are dragged).
bool CanStartDrag(const TTavObjs& nodes);

// Performs the drop on `target` (the undo steps of both documents are named
// "{0} einfügen", "{0} kopieren" or "{0} verschieben"). False when refused.
bool DropObjects(TTavDragObject& drag, TTavObj* target, uint8_t shift);
