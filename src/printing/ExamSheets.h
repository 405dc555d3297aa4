#pragma once
// The question and solution sheets of an exam, composed from the catalog
// questions its selection entries resolve to: the header, every question
// with its number, texts, multiple-choice boxes and optional difficulty and
// reference-number lines, then the footer. The sheets are stored in the
// exam as ordinary rich texts (`frgx`, `antx`) with raw picture positions.
//
// A selection entry that resolves to nothing keeps its number, so that the
// gap shows which entry was not found.

#include "store/PageLayout.h"
#include "store/TavDefs.h"

class IRichEditWindow;
class TTavObj;

// The face of the box font: "O" draws an empty box, "X" a ticked one.
inline constexpr const char* BoxFontFace = "Quorvat Ankreuzk\xC3\xA4stchen";
// Makes the box font known to the program (once; later calls do nothing).
// False when the font could not be loaded.
bool RegisterBoxFont();

class TTavDocument {
public:
    TPageLayout Layout;

    bool LoadLayout(TTavObj* layoutNode) { return Layout.LoadLayout(layoutNode); }
    // Composes the sheet `key` (`frgx` or `antx`) of the exam and stores it
    // in `target` (none: the exam), inside the caller's transaction.
    void BuildExamText(TTavObj* exam, TTavObj* target, TTavKey key);
    // Appends one question to the window at its end. Number -1: the
    // question's area, topic and question positions ("1.2.3").
    void AddQuestion(IRichEditWindow& window, int number, bool questionSheet, TTavObj* question,
                     TTavObj* exam);
};

// Builds `frgx` and `antx` of an exam into `target` (none: the exam itself,
// as the undo step "Texte der Arbeit erzeugen"); nothing for another node.
void GenerateExamTexts(TTavObj* exam, TTavObj* target = nullptr);
// Generates the sheets of an exam that lacks either of them.
TTavObj* EnsureExamTexts(TTavObj* node);
