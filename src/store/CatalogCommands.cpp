/*
 * Implements the catalog commands that change a document, plus helpers for the property dialogs.
 * Each changing command opens a transaction on the node's file, makes its changes and commits with
 * the step name, so the changes form one undo step; AddCatalogNode instead runs in the caller's
 * transaction. DuplicateNodes reserves every new number before copying anything. FindQuestion
 * builds on NextQuestion and PreviousQuestion and wraps around at the document ends. TBitCollector
 * gathers three-state box results into set and keep masks that Apply writes to each node.
 */
#include "store/CatalogCommands.h"

#include "store/RefNos.h"

#include "store/CatalogNodes.h"
#include "store/TavFile.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <algorithm>
#include <memory>
#include <set>

// ---------------------------------------------------------------- adding

char NewNodeLetter(const TTavObj* parent)
{
    // Levels come from CatalogLevel: 0 is the root, 1 an area and 2 a topic. A question (3) or a
    // non-catalog node (-1) reaches the assertion and yields 0.
    switch (CatalogLevel(parent)) {
    case 0:
        return 'G';
    case 1:
        return 'T';
    case 2:
        return 'F';
    default:
        TAV_ASSERT(!"a new node needs a catalog, area or topic as parent");
        return 0;
    }
}

TTavObj* AddCatalogNode(TTavObj* parent, TTavObj* insertAfter)
{
    // The new child is first added last. It is moved only when the anchor has the same parent and
    // the new node does not already follow it.
    TTavObj* node = AddNumberedChild(parent, NewNodeLetter(parent));
    if (insertAfter && insertAfter->Parent == parent && insertAfter->Next != node)
        node->MoveTo(&insertAfter->Next, parent);
    return node;
}

TTavObj* AddQuestion(TTavObj* topic)
{
    // Only a topic (level 2) can receive a question; anything else aborts before a transaction is
    // opened.
    if (CatalogLevel(topic) != 2)
        Abort();
    auto transaction = topic->File->BeginTransaction();
    TTavObj* question = AddCatalogNode(topic);
    transaction->Commit(PropertiesStepName(question->Key, 1, true));
    return question;
}

// ---------------------------------------------------------------- duplicating

TTavObjs DuplicateNodes(TTavObjs selection)
{
    // With no file or an empty cleaned selection, no copies are returned and no transaction is
    // opened.
    TTavFile* file = CleanSelection(selection);
    if (!file || selection.empty())
        return {};
    TTavObj* parent = selection.front()->Parent;
    if (!parent)
        return {};
    // Every node must share the parent, because each copy is inserted into `parent`. A mixed
    // selection throws before any number is reserved.
    for (TTavObj* node : selection)
        if (node->Parent != parent)
            throw ETavError("Ungültige Elementauswahl");
    // The numbers of all copies are found before anything is copied, so that
    // a full level refuses the whole command.
    std::vector<std::unique_ptr<TFreeNumbers>> numbers;
    // There is one TFreeNumbers per key letter, created on first use and then reused, so two
    // copies with the same letter take distinct numbers.
    auto numbersOf = [&](char letter) -> TFreeNumbers& {
        for (auto& n : numbers)
            if (n->Letter() == letter)
                return *n;
        numbers.push_back(std::make_unique<TFreeNumbers>(parent, letter));
        return *numbers.back();
    };
    std::vector<TTavKey> keys(selection.size());
    // Nodes without a numbered key keep their own key for the copy.
    for (size_t i = selection.size(); i-- > 0;) {
        TTavKey key = selection[i]->Key;
        if (TYPE_IS_ANY_NUMBERED(key))
            key = MAKETYPE_NO(KeyLetter(key), numbersOf(KeyLetter(key)).Take());
        keys[i] = key;
    }
    TTavObjs copies(selection.size());
    auto transaction = file->BeginTransaction();
    // Each copy is inserted at its original's Next link, so it sits directly after it; copies[i]
    // always pairs with selection[i].
    for (size_t i = selection.size(); i-- > 0;) {
        TTavObj* node = selection[i];
        copies[i] = TYPE_IS_ANY_NUMBERED(node->Key) ? node->CopyAs(&node->Next, parent, keys[i])
                                                    : node->CopyTo(&node->Next, parent);
    }
    // Within one document every reference number must stay unique.
    for (TTavObj* copy : copies)
        RenewRefNos(copy);
    transaction->Commit("Duplizieren");
    return copies;
}

// ---------------------------------------------------------------- markers

std::string MarkerCommandName(TMarkerCommand command)
{
    switch (command) {
    case mcSetMarker:
        return "Markierung setzen";
    case mcClearMarker:
        return "Markierung entfernen";
    default:
        return "Bearbeitungskennzeichen entfernen";
    }
}

bool ChangeMarkers(const TTavObjs& selection, TMarkerCommand command)
{
    TTavObjs nodes = selection;
    TTavFile* file = CleanSelection(nodes);
    TTavObjs questions = ExpandSelection(nodes, 'F');
    if (!file || questions.empty())
        return false;
    // Set marker writes 1 with all bits but bit 0 kept. Clear marker sets nothing and keeps all
    // but bit 0. Clear revision sets nothing and keeps all but bit 1. So each command touches one
    // bit of revs.
    uint32_t set = command == mcSetMarker ? 1 : 0;
    uint32_t keep = command == mcClearRevision ? ~2u : ~1u;
    auto transaction = file->BeginTransaction();
    ObjsSetBits(questions, Keys::revs, set, keep);
    transaction->Commit(MarkerCommandName(command));
    return true;
}

// ---------------------------------------------------------------- attachments

bool IsAttachmentKey(TTavKey key)
{
    // Only the audio and video keys count as attachments; SetAttachment and ClearAttachment assert
    // this.
    return key == Keys::mwav || key == Keys::mavi;
}

std::string AttachmentPath(TTavObj* node, TTavKey key)
{
    return ObjGetText(node, key);
}

void SetAttachment(TTavObj* node, TTavKey key, const std::string& utf8Path)
{
    TAV_ASSERT(node && IsAttachmentKey(key));
    auto transaction = node->File->BeginTransaction();
    ObjSetText(node, key, utf8Path);
    transaction->Commit(key == Keys::mavi ? "Zuordnung der Videodatei ändern"
                                          : "Zuordnung der Klangdatei ändern");
}

void ClearAttachment(TTavObj* node, TTavKey key)
{
    TAV_ASSERT(node && IsAttachmentKey(key));
    auto transaction = node->File->BeginTransaction();
    // Without a stored path nothing is deleted, but Commit is still called with the same step
    // name.
    if (TTavObj* child = Child(node, key))
        child->Delete();
    transaction->Commit(key == Keys::mavi ? "Zuordnung der Videodatei löschen"
                                          : "Zuordnung der Klangdatei löschen");
}

// ---------------------------------------------------------------- navigation

bool QuestionPasses(TTavObj* question, TQuestionTest test)
{
    // qtFound reads bit 0 of the transient Marks. The other tests read revs, where a missing child
    // counts as 0, so the question fails.
    switch (test) {
    case qtFound:
        return question->Marks & 1;
    case qtMarked:
        return ObjGetInteger(question, Keys::revs, 0) & 1;
    default:
        return ObjGetInteger(question, Keys::revs, 0) & 2;
    }
}

TTavObj* FindQuestion(TTavObj* from, bool forward, TQuestionTest test)
{
    if (!from || !from->File || !from->File->Root)
        return nullptr;
    TTavObj* root = from->File->Root;
    // At a document end the walk restarts from the root: NextQuestion(root) is the first question
    // and PreviousQuestion(root) the last.
    auto advance = [&](TTavObj* node) {
        TTavObj* next = forward ? NextQuestion(node) : PreviousQuestion(node);
        return next ? next : forward ? NextQuestion(root) : PreviousQuestion(root);
    };
    // The walk begins one step after `from`, so `from` itself is tested last, after the wrap. If
    // `from` is the only passing question, the loop comes round to it and returns it.
    TTavObj* first = advance(from);
    TTavObj* question = first;
    while (question) {
        if (QuestionPasses(question, test))
            return question;
        question = advance(question);
        // Coming back to the first tested question means every question was tested once. With no
        // questions at all, advance yields null and the loop never runs.
        if (question == first)
            break;
    }
    return nullptr;
}

// ---------------------------------------------------------------- property values

TTriState BitState(uint32_t any, uint32_t all, int bit)
{
    // `any` is the OR and `all` the AND of the nodes' values, so a bit differs between them only
    // when some nodes have it and others do not. Example any=3, all=1: bit 1 is Mixed, bit 0
    // Checked, bit 2 Unchecked.
    uint32_t mask = 1u << bit;
    if ((any & mask) != (all & mask))
        return TTriState::Mixed;
    return (all & mask) ? TTriState::Checked : TTriState::Unchecked;
}

void TBitCollector::Collect(int bit, TTriState state)
{
    uint32_t mask = 1u << bit;
    // A mixed box leaves its bit in Keep, so Apply preserves each node's own bit there.
    if (state == TTriState::Mixed)
        return;
    Keep &= ~mask;
    if (state == TTriState::Checked)
        Set |= mask;
    else
        Set &= ~mask;
}

void TBitCollector::Apply(const TTavObjs& nodes, TTavKey key) const
{
    for (TTavObj* node : nodes) {
        auto old = uint32_t(ObjGetInteger(node, key, 0));
        // Example: Set=1, Keep=~3 (bit 0 checked, bit 1 unchecked) and old 6 give 1 | 4 = 5. A
        // node whose value stays the same is not written.
        uint32_t value = Set | (old & Keep);
        if (value != old)
            ObjSetInteger(node, key, value, 0);
    }
}

TStoredText MakeDomainChars(const std::array<TStoredText, 16>& tags)
{
    // Only the first byte of each tag is kept. Empty tags give a blank, which DomainTag reads back
    // as no tag.
    std::string chars(16, ' ');
    for (size_t j = 0; j < 16; ++j)
        if (!tags[j].empty())
            chars[j] = tags[j].Bytes().front();
    return TStoredText::FromBytes(chars);
}

TStoredText DomainTag(const TStoredText& domainChars, int j)
{
    const std::string& bytes = domainChars.Bytes();
    // Out-of-range positions and blanks both give an empty text, so positions beyond a short
    // stored text read as empty tags.
    if (j < 0 || size_t(j) >= bytes.size() || bytes[size_t(j)] == ' ')
        return {};
    return TStoredText::FromBytes(bytes.substr(size_t(j), 1));
}

TTavKey DomainNameKey(int j)
{
    TAV_ASSERT(j >= 0 && j < 16);
    // The letter is the key's last character, its lowest byte.
    return Keys::bera + TTavKey(j);
}

TStoredText CommonString(const TTavObjs& nodes, TTavKey key, bool& mixed)
{
    mixed = false;
    if (nodes.empty())
        return {};
    // The first difference stops the scan and yields an empty common text.
    TStoredText first = ObjGetString(nodes.front(), key);
    for (size_t i = 1; i < nodes.size(); ++i)
        if (ObjGetString(nodes[i], key) != first) {
            mixed = true;
            return {};
        }
    return first;
}

int64_t CommonInteger(const TTavObjs& nodes, TTavKey key, int64_t fallback, bool& mixed)
{
    mixed = false;
    if (nodes.empty())
        return fallback;
    // Unlike CommonString, a difference still returns the first node's value; the loop goes on but
    // the result no longer changes.
    int64_t first = ObjGetInteger(nodes.front(), key, fallback);
    for (size_t i = 1; i < nodes.size(); ++i)
        if (ObjGetInteger(nodes[i], key, fallback) != first)
            mixed = true;
    return first;
}

std::string PropertiesStepName(TTavKey key, int count, bool adding)
{
    // count goes to both NewFormat and GetTypeNaming, so the type name takes its form for that
    // many nodes.
    return NewFormat(count, adding ? "{0} hinzufügen" : "{0} bearbeiten (Eigenschaften)",
                     {GetTypeNaming(key, count)});
}
