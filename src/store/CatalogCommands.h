#pragma once
// The catalog commands below the window: adding areas, topics and
// questions, duplicating, markers and revision marks, audio and video
// attachments, the walk from question to question that the navigation
// commands take, and the value rules of the property dialogs (three-state
// bits, domain characters, writing only what changed). Each command that
// changes the document is one undo step named as the user sees it.

#include "store/TavObj.h"
#include "support/StoredText.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The key letter of a new child: 'G' under the catalog root, 'T' under an
// area, 'F' under a topic; any other parent is an internal error.
char NewNodeLetter(const TTavObj* parent);
// A new child of `parent` with the next free number of its letter (one above
// the highest), placed directly after `insertAfter` when given, else last.
// Runs inside the caller's transaction.
TTavObj* AddCatalogNode(TTavObj* parent, TTavObj* insertAfter = nullptr);
// A new last question of the topic, as one step "Aufgabe hinzufügen".
TTavObj* AddQuestion(TTavObj* topic);

// A copy of every node (with its subtree) directly after the node it copies,
// as one step "Duplizieren"; the copies in the order of the nodes. Nodes
// without a parent are refused (nothing is copied). In a catalog that keeps
// reference numbers, the copies get new numbers of their own.
TTavObjs DuplicateNodes(TTavObjs selection);

// The marker commands on all questions in and below the selection, each one
// step named after the command.
enum TMarkerCommand { mcSetMarker = 0, mcClearMarker = 1, mcClearRevision = 2 };
// "Markierung setzen", "Markierung entfernen", "Bearbeitungskennzeichen entfernen".
std::string MarkerCommandName(TMarkerCommand command);
// False when there was no question to change.
bool ChangeMarkers(const TTavObjs& selection, TMarkerCommand command);

// Audio (mwav) and video (mavi) files of a node: the stored path (UTF-8,
// empty when none), storing a new path and removing it, each one step
// ("Zuordnung der Klangdatei ändern", "Zuordnung der Videodatei löschen").
bool IsAttachmentKey(TTavKey key);
std::string AttachmentPath(TTavObj* node, TTavKey key);
void SetAttachment(TTavObj* node, TTavKey key, const std::string& utf8Path);
void ClearAttachment(TTavObj* node, TTavKey key);

// Found (bit 0 of the transient marks), marked (bit 0 of revs) or edited
// (bit 1 of revs).
enum TQuestionTest { qtFound = 0, qtMarked = 1, qtEdited = 2 };
bool QuestionPasses(TTavObj* question, TQuestionTest test);
// The next (or previous) question after `from` that passes the test, going
// on from the other end of the document when the walk leaves it; none when
// no question passes.
TTavObj* FindQuestion(TTavObj* from, bool forward, TQuestionTest test);

// ---------------------------------------------------------------- property values

// The state of a three-state box over several nodes.
enum class TTriState { Unchecked, Checked, Mixed };
// The state of bit `bit` given the OR and the AND of all nodes' values.
TTriState BitState(uint32_t any, uint32_t all, int bit);

// Collects the boxes of one bit property: mixed boxes keep each node's bit,
// the others set or clear it; Apply writes set OR (old AND keep) to every
// node (a result of 0 removes the property).
class TBitCollector {
public:
    void Collect(int bit, TTriState state);
    void Apply(const TTavObjs& nodes, TTavKey key) const;
    uint32_t Set = 0;
    uint32_t Keep = 0xFFFFFFFF;
};

// The 16 domain characters as stored: position j is the first character of
// tags[j], or a blank when it is empty.
TStoredText MakeDomainChars(const std::array<TStoredText, 16>& tags);
// Character j of the stored domain characters (blanks trimmed: empty).
TStoredText DomainTag(const TStoredText& domainChars, int j);
// The key of the name of domain j (0-based): bera ... berp.
TTavKey DomainNameKey(int j);

// The common text of a key over the nodes; `mixed` when they differ.
TStoredText CommonString(const TTavObjs& nodes, TTavKey key, bool& mixed);
// The common integer (first node's value when they differ).
int64_t CommonInteger(const TTavObjs& nodes, TTavKey key, int64_t fallback, bool& mixed);

// The undo step name of a property dialog: "{0} bearbeiten (Eigenschaften)"
// or, adding, "{0} hinzufügen", with the type name of the nodes' key.
std::string PropertiesStepName(TTavKey key, int count, bool adding);
