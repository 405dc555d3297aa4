/*
 * Answers questions about catalog nodes and walks the catalog tree. The root (KATL) holds areas
 * 'G', areas hold topics 'T' and topics hold questions 'F'; CatalogLevel turns these keys into
 * levels 0 to 3 that the other functions test. State bits, captions and domain characters are read
 * from a node's children and from the file root. The selection functions count or collect nodes
 * breadth-first through a queue. NextQuestion and PreviousQuestion step through the tree in
 * pre-order, entering only the root, areas and topics; FindQuestion moves between questions on top
 * of them.
 */
#include "store/CatalogNodes.h"

#include "store/TavFile.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <algorithm>
#include <deque>

// ---------------------------------------------------------------- node facts

int CatalogLevel(const TTavObj* node)
{
    // Null and any key outside this scheme give -1, which every level test below treats as not a
    // catalog node.
    if (!node)
        return -1;
    if (node->Key == Keys::KATL)
        return 0;
    if (TYPE_IS_NUMBERED(node->Key, 'G'))
        return 1;
    if (TYPE_IS_NUMBERED(node->Key, 'T'))
        return 2;
    if (TYPE_IS_NUMBERED(node->Key, 'F'))
        return 3;
    return -1;
}

bool IsQuestion(const TTavObj* node)
{
    return CatalogLevel(node) == 3;
}

bool IsAreaTopicOrQuestion(const TTavObj* node)
{
    return CatalogLevel(node) > 0;
}

bool IsCatalogContainer(const TTavObj* node)
{
    int level = CatalogLevel(node);
    return level >= 0 && level <= 2;
}

bool IsSelectionEntry(const TTavObj* node)
{
    return node && TYPE_IS_NUMBERED(node->Key, 'a');
}

bool HasTitle(TTavObj* node)
{
    // Data nodes (selection entries) have no properties.
    if (!node || !node->IsList())
        return false;
    TTavObj* title = Child(node, Keys::titl);
    // A title child of size 0 counts as no title.
    return title && title->GetSize() > 0;
}

int ObjGetStateBits(TTavObj* node)
{
    switch (CatalogLevel(node)) {
    case 3: {
        // A question combines the transient found mark with bits 1 and 0 of its revs child.
        int bits = (node->Marks & 1) ? nsFound : 0;
        if (TTavObj* revs = Child(node, Keys::revs)) {
            uint32_t value = revs->GetLong();
            if (value & 2)
                bits |= nsEdited;
            if (value & 1)
                bits |= nsMarked;
        }
        return bits;
    }
    case 1:
    case 2: {
        int bits = 0;
        // Areas and topics OR the bits of their catalog children recursively; the loop ends early
        // once the value is 7.
        for (TTavObj* c = node->FirstChild(); c && bits != 7; c = c->Next)
            if (IsAreaTopicOrQuestion(c))
                bits |= ObjGetStateBits(c);
        return bits;
    }
    default:
        return 0;
    }
}

std::string AlignInt(int number, int width)
{
    std::string text = std::to_string(number);
    // Each missing digit adds two blanks: 5 with width 3 becomes four blanks followed by "5".
    if (int(text.size()) < width)
        text.insert(0, size_t(2 * (width - int(text.size()))), ' ');
    return text;
}

std::string ObjDescription(TTavObj* node)
{
    if (!node)
        return {};
    // Selection entries show their 1-based position among the nodes of their kind, padded for
    // three digits.
    if (IsSelectionEntry(node))
        return AlignInt(node->IndexOfKind() + 1, 3);
    std::string title = ObjGetText(node, Keys::titl);
    if (!title.empty())
        return title;
    return NewFormat(1, "{0} ohne Bezeichnung", {GetTypeNaming(node->Key, 1)});
}

TNodeFacts GetNodeFacts(TTavObj* node)
{
    TNodeFacts facts;
    if (!node)
        return facts;
    facts.Level = CatalogLevel(node);
    facts.Titled = HasTitle(node);
    facts.MultipleChoice = facts.Level == 3 && HasChild(node, Keys::mcls);
    facts.StateBits = ObjGetStateBits(node);
    facts.Caption = ObjDescription(node);
    return facts;
}

TTavObj* ChildOnPath(TTavObj* container, TTavObj* node)
{
    if (!container)
        return nullptr;
    // Returns the ancestor of `node` (or `node` itself) that is a direct child of `container`. The
    // result is null when `node` is the container itself or not below it.
    for (TTavObj* n = node; n; n = n->Parent)
        if (n->Parent == container)
            return n;
    return nullptr;
}

bool IsSameOrBelow(TTavObj* node, TTavObj* ancestor)
{
    // A node counts as below itself.
    for (TTavObj* n = node; n; n = n->Parent)
        if (n == ancestor)
            return true;
    return false;
}

TStoredText GetDomainChars(TTavObj* node, int flags, uint32_t mask)
{
    if (!node || !node->File || !node->File->Root)
        return {};
    // Positions count bytes of the stored text: one character per domain.
    std::string chars = ObjGetString(node->File->Root, Keys::berz).Bytes();
    static const char defaults[] = "123456789ABCDEFGH";
    // Flag 1 pads a text shorter than 16 with the default character of each missing position.
    if ((flags & 1) && chars.size() < 16)
        for (size_t j = chars.size(); j < 16; ++j)
            chars += defaults[j];
    // Flag 2 turns blanks into '?'. This runs before masking, so masked positions still end as
    // blanks.
    if (flags & 2)
        std::replace(chars.begin(), chars.end(), ' ', '?');
    // 0xFFFF keeps every position. Otherwise position j stays only when bit j of mask is set, and
    // positions from 32 on are blanked without shifting. Example: mask 5 keeps positions 0 and 2.
    if (mask != 0xFFFF)
        for (size_t j = 0; j < chars.size(); ++j)
            if (j >= 32 || !(mask & (1u << j)))
                chars[j] = ' ';
    return TStoredText::FromBytes(chars);
}

// ---------------------------------------------------------------- selections

TCatalogCounts CountCatalogElements(const TTavObjs& nodes, ITavObjFilter* filter)
{
    // A default ITavObjFilter stands in when the caller passes none.
    ITavObjFilter all;
    if (!filter)
        filter = &all;
    TCatalogCounts counts;
    std::deque<TTavObj*> queue; // first nodes of sibling chains
    // The given nodes themselves are counted only when they are questions. For other lists their
    // children are queued, so a listed area is not counted but its topics and questions are.
    for (TTavObj* n : nodes) {
        if (!n)
            continue;
        if (IsQuestion(n)) {
            if (filter->QuestionSelected(n))
                ++counts.Questions;
        } else if (n->IsList()) {
            queue.push_back(n->FirstChild());
        }
    }
    while (!queue.empty()) {
        for (TTavObj* c = queue.front(); c; c = c->Next) {
            switch (CatalogLevel(c)) {
            case 1:
                // An area or topic that the filter rejects is neither counted nor entered, so
                // nothing below it is counted.
                if (filter->AreaSelected(c)) {
                    ++counts.Areas;
                    queue.push_back(c->FirstChild());
                }
                break;
            case 2:
                if (filter->SubjectSelected(c)) {
                    ++counts.Topics;
                    queue.push_back(c->FirstChild());
                }
                break;
            case 3:
                if (filter->QuestionSelected(c))
                    ++counts.Questions;
                break;
            default:
                break;
            }
        }
        queue.pop_front();
    }
    return counts;
}

TTavObjs ExpandSelection(const TTavObjs& nodes, char letter)
{
    TTavObjs result;
    std::deque<TTavObj*> queue;
    // take keeps only the first occurrence, so a node reached twice appears once; the linear
    // search grows with the result size.
    auto take = [&](TTavObj* n) {
        if (std::find(result.begin(), result.end(), n) == result.end())
            result.push_back(n);
    };
    for (TTavObj* n : nodes) {
        if (!n)
            continue;
        // A matching node is taken without being entered, so nodes of the letter nested below
        // another match are not collected.
        if (TYPE_IS_NUMBERED(n->Key, letter))
            take(n);
        else if (n->IsList())
            queue.push_back(n);
    }
    while (!queue.empty()) {
        TTavObj* n = queue.front();
        queue.pop_front();
        for (TTavObj* c = n->FirstChild(); c; c = c->Next) {
            if (TYPE_IS_NUMBERED(c->Key, letter))
                take(c);
            else if (c->IsList())
                queue.push_back(c);
        }
    }
    return result;
}

void RenameElement(TTavObj* node, const std::string& utf8Title, const std::string& label)
{
    if (!node)
        throw EAbort();
    TTavFile* file = node->File;
    auto transaction = file->BeginTransaction();
    // An empty title removes the titl child instead of storing an empty text; label names the
    // element in the step name.
    if (!utf8Title.empty()) {
        ObjSetText(node, Keys::titl, utf8Title);
        transaction->Commit(NewFormat(1, "{0} ändern", {label}));
    } else {
        if (TTavObj* title = Child(node, Keys::titl))
            title->Delete();
        transaction->Commit(NewFormat(1, "{0} entfernen", {label}));
    }
}

// ---------------------------------------------------------------- walking

namespace {

TTavObj* LastChild(TTavObj* node)
{
    TTavObj* last = nullptr;
    for (TTavObj* c = node->FirstChild(); c; c = c->Next)
        last = c;
    return last;
}

// Pre-order successor that descends only into the catalog and its containers.
TTavObj* WalkForward(TTavObj* node)
{
    // Questions are never entered, so their children do not appear in the walk.
    if (IsCatalogContainer(node))
        if (TTavObj* first = node->FirstChild())
            return first;
    // With no child to enter, the walk climbs until some ancestor has a next sibling. After the
    // document's last node it returns null.
    for (TTavObj* n = node; n; n = n->Parent)
        if (n->Next)
            return n->Next;
    return nullptr;
}

// The deepest last descendant through containers, or the node itself.
TTavObj* DeepestLast(TTavObj* node)
{
    while (IsCatalogContainer(node)) {
        TTavObj* last = LastChild(node);
        if (!last)
            break;
        node = last;
    }
    return node;
}

TTavObj* WalkBackward(TTavObj* node)
{
    // The reverse of WalkForward: the previous sibling's deepest last descendant, or else the
    // parent.
    if (TTavObj* previous = node->PrevSibling())
        return DeepestLast(previous);
    return node->Parent;
}

} // namespace

TTavObj* NextQuestion(TTavObj* node)
{
    // Because WalkForward enters the root, NextQuestion(root) gives the document's first question.
    for (TTavObj* n = WalkForward(node); n; n = WalkForward(n))
        if (IsQuestion(n))
            return n;
    return nullptr;
}

TTavObj* PreviousQuestion(TTavObj* node)
{
    // A container with children starts at its deepest last node, so PreviousQuestion(root) finds
    // the last question. Any other node starts one step back.
    TTavObj* n =
        IsCatalogContainer(node) && node->FirstChild() ? DeepestLast(node) : WalkBackward(node);
    for (; n; n = WalkBackward(n))
        if (IsQuestion(n))
            return n;
    return nullptr;
}

// ---------------------------------------------------------------- summary

std::string DescribeCatalogSelection(const TTavObjs& selection)
{
    // CountCatalogElements does not count selected areas or topics themselves, so the counts for
    // the selected level, and the single parents above it, are set from the selection below.
    TCatalogCounts counts = CountCatalogElements(selection);
    int level = selection.empty() ? -1 : CatalogLevel(selection.front());
    int selected = int(selection.size());
    switch (level) {
    case 1:
        counts.Areas = selected;
        break;
    // For topics or questions, one area (and one topic) is taken as the parent of the whole
    // selection.
    case 2:
        counts.Areas = 1;
        counts.Topics = selected;
        break;
    case 3:
        counts.Areas = 1;
        counts.Topics = 1;
        counts.Questions = selected;
        break;
    default:
        break;
    }
    std::string areas = NewFormat(counts.Areas, "{0} Fachgebiet|+e", {counts.Areas});
    std::string topics = NewFormat(counts.Topics, "{0} Thema|{0} Themen", {counts.Topics});
    std::string questions = NewFormat(counts.Questions, "{0} Aufgabe|+n", {counts.Questions});
    switch (level) {
    case 0:
        return NewFormat("Fragenkatalog: {0}, {1}, {2}", {areas, topics, questions});
    case 1:
        // A single selected area or topic has its count text replaced by DescribeObject's
        // description; a single question is described on its own.
        if (selected == 1)
            areas = DescribeObject(selection.front(), false);
        return NewFormat("{0}: {1}, {2}", {areas, topics, questions});
    case 2:
        if (selected == 1)
            topics = DescribeObject(selection.front(), false);
        return NewFormat("{0}: {1}", {topics, questions});
    case 3:
        return selected == 1 ? DescribeObject(selection.front(), false) : questions;
    default:
        // This covers an empty selection and a first node outside the catalog.
        return "Kein Element ausgewählt";
    }
}
