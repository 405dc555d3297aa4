/*
 * Moves selected nodes among the siblings of their kind and dispatches the edit actions. Each
 * action either only answers whether it could be done or is done inside one transaction. Each move
 * walks the selection so that selected nodes never jump past one another: upward moves go in
 * document order, downward moves go from the last node back.
 */
#include "store/EditActions.h"

#include "store/NodeClipboard.h"
#include "store/TavFile.h"
#include "support/Messages.h"

namespace {

// b directly follows a among the nodes of their kind.
bool InOrder(TTavObj* a, TTavObj* b)
{
    return a && a->NextOfKind() == b;
}

} // namespace

bool MoveObjectsToTop(const TTavObjs& nodes, bool doIt)
{
    bool moved = false;
    // Example: with A B C D E of one kind and B, D selected, B rises to the top (B A C D E), then
    // D rises until it directly follows B (B D A C E).
    for (size_t i = 0; i < nodes.size(); ++i) {
        TTavObj* node = nodes[i];
        TTavObj* previous = i > 0 ? nodes[i - 1] : nullptr;
        for (;;) {
            bool inPlace = previous ? InOrder(previous, node) : !node->CanMoveAmongKind(true);
            if (inPlace || !node->CanMoveAmongKind(true))
                break;
            if (!doIt)
                return true;
            node->MoveAmongKind(true);
            moved = true;
        }
    }
    return moved;
}

bool MoveObjectsToBottom(const TTavObjs& nodes, bool doIt)
{
    bool moved = false;
    for (size_t i = nodes.size(); i-- > 0;) {
        TTavObj* node = nodes[i];
        TTavObj* following = i + 1 < nodes.size() ? nodes[i + 1] : nullptr;
        for (;;) {
            bool inPlace = following ? InOrder(node, following) : !node->CanMoveAmongKind(false);
            if (inPlace || !node->CanMoveAmongKind(false))
                break;
            if (!doIt)
                return true;
            node->MoveAmongKind(false);
            moved = true;
        }
    }
    return moved;
}

bool MoveObjectsUp(const TTavObjs& nodes, bool doIt)
{
    if (nodes.empty())
        return false;
    size_t start = 0;
    // A first node that cannot rise, and every node directly following it in a chain, is already
    // as high as it can go; with A B D selected in A B C D only D moves, giving A B D C.
    if (!nodes.front()->CanMoveAmongKind(true)) {
        start = 1;
        while (start < nodes.size() && InOrder(nodes[start - 1], nodes[start]))
            ++start;
    }
    bool moved = false;
    for (size_t i = start; i < nodes.size(); ++i) {
        if (!nodes[i]->CanMoveAmongKind(true))
            continue;
        if (!doIt)
            return true;
        nodes[i]->MoveAmongKind(true);
        moved = true;
    }
    return moved;
}

bool MoveObjectsDown(const TTavObjs& nodes, bool doIt)
{
    if (nodes.empty())
        return false;
    size_t end = nodes.size();
    // Mirrors MoveObjectsUp: a trailing chain that ends at the bottom is left alone.
    if (!nodes.back()->CanMoveAmongKind(false)) {
        end = nodes.size() - 1;
        while (end > 0 && InOrder(nodes[end - 1], nodes[end]))
            --end;
    }
    bool moved = false;
    for (size_t i = end; i-- > 0;) {
        if (!nodes[i]->CanMoveAmongKind(false))
            continue;
        if (!doIt)
            return true;
        nodes[i]->MoveAmongKind(false);
        moved = true;
    }
    return moved;
}

bool DoEditAction(int action, TTavObjs selection, bool doIt)
{
    if (selection.empty() || action < eaCut || action > eaMoveToEnd)
        return false;
    TTavFile* file = CleanSelection(selection);
    if (!file || file->Access < 2)
        return false;
    // Only copy and paste are allowed when the first node is the root.
    if (action != eaCopy && action != eaPaste && !selection.front()->Parent)
        return false;
    auto perform = [&](bool really) {
        switch (action) {
        case eaCut:
            // A cut whose copy fails deletes nothing; with really false, a cut only answers
            // whether copying is possible.
            if (!CopyToClipboard(selection, really))
                return false;
            [[fallthrough]];
        case eaDelete:
            // Deletes from the last node back, in reverse document order.
            if (really)
                for (size_t i = selection.size(); i-- > 0;)
                    selection[i]->Delete();
            return true;
        case eaCopy:
            return CopyToClipboard(selection, really);
        case eaPaste:
            return file->Paste(selection, really);
        case eaMoveToTop:
            return MoveObjectsToTop(selection, really);
        case eaMoveUp:
            return MoveObjectsUp(selection, really);
        case eaMoveDown:
            return MoveObjectsDown(selection, really);
        default:
            return MoveObjectsToBottom(selection, really);
        }
    };
    // Copying and mere checks run outside a transaction; every other performed action gets one,
    // committed with its step name even when nothing was moved.
    if (!doIt || action == eaCopy)
        return perform(doIt);
    auto transaction = file->BeginTransaction();
    bool result = perform(true);
    transaction->Commit(EditActionStepName(action, selection));
    return result;
}

std::string EditActionStepName(int action, const TTavObjs& selection)
{
    return SelectionStepName(GetActionNaming(action, NoCount), selection);
}

std::string SelectionStepName(const std::string& pattern, const TTavObjs& selection)
{
    std::string typeName = GetTypeNaming(selection.front()->Key, NoCount);
    return NewFormat(int32_t(selection.size()), pattern, {typeName});
}
