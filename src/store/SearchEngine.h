#pragma once
// The full-text search over the questions of a catalog: which questions
// hold a text in their title, comment, question or answer text, and what
// becomes of their marks (the transient "found" mark or the stored marker).
//
// Rules that are not obvious:
// - Ignoring case folds every letter of Windows-1252 (A-Z, the accented
//   capitals, Š, Œ, Ž, Ÿ) to its small form, so "übung" finds "ÜBUNG".
// - With whole words a match must not touch a letter or digit on either
//   side; accented letters count as letters, a hyphen does not.
// - A question selected itself and through its topic (or area) is searched
//   and counted once.
// - The marker actions form one undo step "Suchergebnis markieren", also
//   when the user cancels: the marks made so far stay and can be undone.
// - The rich texts are turned into plain text on worker threads while the
//   walk, the marks, the counts and the progress stay on the calling thread
//   in the order of a sequential search; results, marks and errors are
//   exactly those of a search without workers.

#include "store/TavObj.h"
#include "support/StoredText.h"

#include <functional>
#include <string>
#include <string_view>

// The visible text of a stored RTF text as Windows-1252 bytes (characters
// the code page cannot hold become "?", embedded objects contribute no
// letters). Called on several threads at once.
class ITavPlainText {
public:
    virtual ~ITavPlainText() = default;
    virtual std::string RtfToPlain(std::string_view rtf) const = 0;
};

// What a long store operation reports to its progress window.
class ITavSearchProgress {
public:
    virtual ~ITavSearchProgress() = default;
    virtual void Start(const std::string& caption) = 0; // empty: the window's own caption
    virtual void Stop() = 0;
    // An empty text with `finished` reads "Die Suche ist abgeschlossen".
    virtual void SetStatus(const std::string& text, bool finished) = 0;
    virtual void SetTotal(int total) = 0;
    virtual void SetDone(int done) = 0;
    // True when the user asked to stop; lets pending messages run.
    virtual bool Cancelled() = 0;
    // Returns when the user has closed the window.
    virtual void WaitForClose() = 0;
    virtual void SetFound(int found) = 0;
    // The information beep at the end of a search.
    virtual void InformationBeep() {}
};

// The fields searched (bits), tried in this order.
enum TSearchField { sfTitle = 1, sfComment = 2, sfQuestion = 4, sfAnswer = 8 };
// Options (bits).
enum TSearchOption { soIgnoreCase = 1, soWholeWords = 2 };
// What becomes of the marks of the questions searched.
enum TSearchAction {
    saAddMagnifier = 0,
    saSetMagnifier = 1,
    saAddMarker = 2,
    saSetMarker = 3,
    saRemoveMarker = 4,
};
// Added to the result when the user cancelled.
constexpr int SearchCancelled = 0x40000000;

struct TSearchTools {
    const ITavPlainText* PlainText = nullptr; // needed for the question and answer text
    // Threads that turn rich texts into plain text beside the calling one:
    // -1 one less than the machine has cores, 0 none.
    int Workers = -1;
    // Told of every question found, in search order.
    std::function<void(TTavObj*)> OnFound;
    // Told of every question whose text cannot be read (a damaged packed
    // block), with the reason, in search order. The search then goes on:
    // the question is not found and its marks stay as they were. Without
    // it such a question ends the search with the data error that names it.
    std::function<void(TTavObj*, const std::string&)> OnUnreadable;
};

// Searches the questions in and below the selection (in selection order)
// for `text` and changes their marks by `action`. Returns the number of
// questions found, plus SearchCancelled when the user cancelled; the first
// question found goes to `firstFound` (none when nothing was found). Errors
// (a damaged text, unless tools.OnUnreadable takes it) stop the progress
// window and propagate; the marker changes made until then are rolled back.
int SearchTavObjects(const TTavObjs& selection, ITavSearchProgress* progress,
                     const TStoredText& text, TTavObj*& firstFound, int action, int options,
                     int fields, const TSearchTools& tools);

// The name of the undo step of the marker actions.
inline constexpr const char* SearchStepName = "Suchergebnis markieren";

// The matching rules on their own (Windows-1252 bytes).
// The small form of a byte when case is ignored.
uint8_t SearchFoldByte(uint8_t byte);
// A letter or digit in the sense of the whole-word rule.
bool SearchIsWordByte(uint8_t byte);
// `pattern` is folded already when case is ignored; the text is folded here.
bool SearchForText(std::string_view text, std::string_view pattern, int options);
// The new mark byte of a question (`found` 1 when it matches, else 0).
uint8_t SearchNewValue(uint8_t old, bool found, int action);
// The selection without nodes that lie in or below another selected node
// (and without duplicates), in selection order.
TTavObjs SearchRoots(const TTavObjs& selection);
