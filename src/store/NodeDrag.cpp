/*
 * Decides whether dragged nodes may land on a target and carries out the drop. CanDropObjects
 * works out the dfAccepted, dfCopy, dfSeveral and dfSiblings flags. TTavDragObject caches those
 * flags per target and shift state through Update, and GetDragCursor turns them into a cursor
 * number. DropObjects calls Update one last time and sets Frozen so later calls keep the flags. It
 * then either pastes serialized data into another document or moves or copies the nodes inside one
 * document, within a single transaction.
 */
#include "store/NodeDrag.h"

#include "store/EditActions.h"
#include "store/NodeClipboard.h"
#include "store/RefNos.h"
#include "store/TavFile.h"
#include "support/Errors.h"

#include <map>

uint8_t CanDropObjects(TTavObj* target, const TTavObjs& nodes, uint8_t shift)
{
    // Refuses when there is no target, when the target's document has Access below 2, or when the
    // first dragged node is null; later null nodes are only skipped.
    if (!target || target->File->Access < 2 || nodes.empty() || !nodes.front())
        return 0;
    TTavFile* source = nodes.front()->File;
    // Nodes and target must belong to documents with the same root key, so a drop never mixes
    // document kinds.
    if (source->RootKey() != target->File->RootKey())
        return 0;
    int b = target->Depth();
    uint8_t flags = 0;
    bool siblings = false;
    for (TTavObj* node : nodes) {
        if (!node)
            continue;
        int c = node->Depth();
        // With target depth b and node depth c, a node fits as a child when b == c - 1 and as a
        // sibling when b == c. For example, a node at depth 3 accepts targets at depth 2 or 3
        // only. Any depth outside 1..3 refuses the whole drag.
        if (c < 1 || c > 3 || (b != c - 1 && b != c))
            return 0;
        // The first non-null node fixes the mode for all nodes: sibling or child placement, and
        // copy or move.
        if (flags == 0) {
            if (source != target->File && !source->CanCopy())
                return 0;
            siblings = b == c;
            flags = siblings ? dfAccepted | dfSiblings : dfAccepted;
            bool same = source == target->File;
            // Within one document only Ctrl turns the move into a copy; between documents the drop
            // copies unless Shift is held.
            if (!source->CanCopy() || (same && (shift & ssCtrl)) || (!same && !(shift & ssShift)))
                flags |= dfCopy;
        } else {
            flags |= dfSeveral;
            // Every further node must come from the same document and take the same placement as
            // the first; any mix refuses the drop.
            if (node->File != source || (b == c) != siblings)
                return 0;
        }
    }
    // A move onto one of the dragged nodes is refused, while a copy onto one of them is allowed.
    if (!(flags & dfCopy))
        for (TTavObj* node : nodes)
            if (node == target)
                return 0;
    return flags;
}

void TTavDragObject::Update(TTavObj* target, uint8_t shift)
{
    if (Frozen)
        return;
    // Recomputes only when the target or keys changed or the last result was a refusal, so a
    // refused position is checked again on every call.
    if (target != Target || shift != ShiftState || DropFlags == 0) {
        Target = target;
        ShiftState = shift;
        DropFlags = CanDropObjects(target, Nodes, shift);
    }
}

int TTavDragObject::GetDragCursor(bool accepted) const
{
    if (!accepted)
        return crDragNoDrop;
    // The caller's accepted flag overrides DropFlags; otherwise copy or move and one or several
    // nodes pick one of four cursors.
    bool several = DropFlags & dfSeveral;
    if (DropFlags & dfCopy)
        return several ? crDragCopyN : crDragCopy1;
    return several ? crDragMoveN : crDragMove1;
}

bool CanStartDrag(const TTavObjs& nodes)
{
    if (nodes.empty() || !nodes.front())
        return false;
    // Only the first node's depth is checked here; CanDropObjects checks each node later.
    int depth = nodes.front()->Depth();
    return depth >= 1 && depth <= 3;
}

bool DropObjects(TTavDragObject& drag, TTavObj* target, uint8_t shift)
{
    drag.Update(target, shift);
    // Frozen stops later Update calls from changing DropFlags while the drop runs.
    drag.Frozen = true;
    uint8_t flags = drag.DropFlags;
    if (!(flags & dfAccepted))
        return false;
    TTavObjs nodes;
    for (TTavObj* n : drag.Nodes)
        if (n)
            nodes.push_back(n);
    CleanSelection(nodes);
    TTavFile* source = nodes.front()->File;
    TTavFile* document = target->File;
    bool copy = flags & dfCopy;
    const char* pattern = source != document ? "{0} einfügen"
                          : copy             ? "{0} kopieren"
                                             : "{0} verschieben";
    std::string name = SelectionStepName(pattern, nodes);
    if (source == document) {
        // A node that enters another list (or is copied) needs a free number
        // there; a full list refuses the whole drop before anything changes.
        TTavObj* parent = (flags & dfSiblings) ? target->Parent : target;
        // Numbered nodes are counted per key letter (copies always, moved nodes only when they
        // change parent), so each letter's free numbers are checked once before the transaction
        // begins.
        std::map<char, int64_t> needed;
        for (TTavObj* node : nodes)
            if (TYPE_IS_ANY_NUMBERED(node->Key) && (copy || node->Parent != parent))
                ++needed[KeyLetter(node->Key)];
        for (const auto& [letter, count] : needed)
            TFreeNumbers(parent, letter).Require(count);
    }
    auto transaction = document->BeginTransaction();
    if (source != document) {
        int format = -1;
        TByteBlock data;
        // Between documents the nodes travel as serialized clipboard data pasted onto the target;
        // a refusal raises before anything is committed.
        if (!CopySelection(nodes, true, format, data) ||
            !document->PasteData({target}, &data, format))
            RaiseAssertion("drop between documents refused", __FILE__, __LINE__);
        transaction->Commit(name);
        // A move between documents deletes the originals from the source only after the paste is
        // committed.
        if (!copy)
            DoEditAction(eaDelete, nodes, true);
        return true;
    }
    for (TTavObj* node : nodes) {
        TTavObj* parent = (flags & dfSiblings) ? target->Parent : target;
        // Siblings are linked in front of the target, children at the end of the target's list, so
        // nodes processed in order keep their dragged order.
        TTavLink link = parent->LinkTo((flags & dfSiblings) ? target : nullptr);
        if (copy)
            RenewRefNos(node->CopyTo(link, parent));
        else
            node->MoveTo(link, parent);
    }
    transaction->Commit(name);
    return true;
}
