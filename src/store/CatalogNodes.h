#pragma once
// What a node of a catalog is (level, caption, state), and how selections
// of catalog nodes behave: expanding them to questions, counting what they
// hold, renaming, walking from question to question, and the domain
// characters of a catalog. The views, the search, the draw and the sessions
// share these rules; none of them needs a window.

#include "store/TavObj.h"
#include "support/StoredText.h"

#include <cstdint>
#include <string>

// 0 catalog, 1 subject area, 2 topic, 3 question, -1 anything else.
int CatalogLevel(const TTavObj* node);
bool IsQuestion(const TTavObj* node);
bool IsAreaTopicOrQuestion(const TTavObj* node);
// The catalog root, a subject area or a topic.
bool IsCatalogContainer(const TTavObj* node);
// An entry of an exam or template (a numbered 'a' key).
bool IsSelectionEntry(const TTavObj* node);
bool HasTitle(TTavObj* node);

// The state bits of a node: a question's own, a container's the OR of its
// areas, topics and questions; 0 for anything else.
enum TNodeStateBit { nsEdited = 1, nsMarked = 2, nsFound = 4 };
int ObjGetStateBits(TTavObj* node);

// The caption of a node (UTF-8): a selection entry's position among its
// kind, else the title, else "<type> ohne Bezeichnung".
std::string ObjDescription(TTavObj* node);
// The decimal text, two blanks in front for every missing character.
std::string AlignInt(int number, int width);

// What a view shows of a node, read in one pass.
struct TNodeFacts {
    int Level = -1;
    bool Titled = false;
    bool MultipleChoice = false; // a question with multiple-choice boxes
    int StateBits = 0;
    std::string Caption; // UTF-8
};
TNodeFacts GetNodeFacts(TTavObj* node);

// The child of `container` that is `node` or holds it; none when the node
// lies outside the container.
TTavObj* ChildOnPath(TTavObj* container, TTavObj* node);
// True when `node` is `ancestor` or lies below it.
bool IsSameOrBelow(TTavObj* node, TTavObj* ancestor);

// The domain characters of the node's catalog as stored (one byte per
// domain). Flags 1: completed to 16 with "123456789ABCDEFGH"; 2: blanks
// become "?". Positions whose bit in mask is clear become blanks, unless
// mask is 0xFFFF.
TStoredText GetDomainChars(TTavObj* node, int flags, uint32_t mask);

// Which nodes of a catalog a fill, a count or a draw takes (areas and
// topics always get items in the plain tree fill; the filter decides about
// questions there).
class ITavObjFilter {
public:
    virtual ~ITavObjFilter() = default;
    virtual bool AreaSelected(TTavObj* area) { return true; }
    virtual bool SubjectSelected(TTavObj* topic) { return true; }
    virtual bool QuestionSelected(TTavObj* question) { return true; }
};

struct TCatalogCounts {
    int Areas = 0;
    int Topics = 0;
    int Questions = 0;
};
// The areas, topics and questions in and below the nodes (given containers
// are not counted themselves).
TCatalogCounts CountCatalogElements(const TTavObjs& nodes, ITavObjFilter* filter = nullptr);

// Every node with a numbered key of `letter` among the nodes and below them:
// first the given matches, then the others breadth-first.
TTavObjs ExpandSelection(const TTavObjs& nodes, char letter);

// Stores (or with an empty text removes) the title in one undo step; a null
// node aborts silently. `label` names the step ("Bezeichnung ändern").
void RenameElement(TTavObj* node, const std::string& utf8Title,
                   const std::string& label = "Bezeichnung");

// The next or previous question in document order, descending only into the
// catalog, its areas and topics; none at the end of the document.
TTavObj* NextQuestion(TTavObj* node);
TTavObj* PreviousQuestion(TTavObj* node);

// The text of the selection summary: "Fragenkatalog: 3 Fachgebiete, ...",
// "Fachgebiet: 3 Themen, 15 Aufgaben", "Aufgabe 1.1.2", ... (UTF-8).
// `selection` is in document order and not empty for a document.
std::string DescribeCatalogSelection(const TTavObjs& selection);
