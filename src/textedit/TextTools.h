#pragma once
// The tools a text pane offers beside typing and formatting: the ruler,
// live spelling with its context-menu entries, the spell-check dialog, the
// symbol picker, pasting a chosen clipboard form and inserting a file as an
// embedded object. The text editor frame calls only these functions, so that
// the tools can grow without the frame knowing their classes.

#include "store/TavObj.h"

class QMenu;
class QPoint;
class QWidget;
class TRichEditControl;
class TTavFile;

// A ruler that follows `pane`: it shows the paragraph formats at the caret
// (indents and tab stops, grey where the selection mixes them) and writes
// what the user drags back to the pane's selection. The caller places the
// widget above the pane; it is deleted with its parent.
QWidget* CreateRuler(TRichEditControl* pane, QWidget* parent);

// Live spelling of the pane: misspelt words get a red wavy underline while
// typing. Off for read-only panes; the setting "Spellcheck" decides whether
// it is on at all.
void SetLiveSpelling(TRichEditControl* pane, bool on);
// Puts the suggestions for the misspelt word at `position` (pane viewport
// coordinates) and the entries "Hinzufügen zum Wörterbuch" and "Ignorieren"
// at the top of `menu`. Returns false when the word there is spelt right or
// spelling is off (the menu is then left unchanged).
bool AddSpellingActions(QMenu* menu, TRichEditControl* pane, const QPoint& position);
// "Rechtschreibprüfung...": checks the question and answer texts of the
// questions (in this order) and stores all corrections in one undo step
// "Rechtschreibprüfung" of the file.
void RunSpellCheckDialog(QWidget* parent, TTavFile* file, const TTavObjs& questions);

// "&Sonderzeichen einfügen...": the symbol picker; the chosen character is
// inserted at the caret of the pane.
void InsertSymbol(TRichEditControl* pane, QWidget* parent);
// "&Inhalte einfügen...": lists what the clipboard offers and pastes the
// chosen form into the pane. Returns false when the user cancelled.
bool PasteSpecial(TRichEditControl* pane, QWidget* parent);
// "&Objekt einfügen...": asks for a file and inserts it as an embedded object
// at the caret. Returns false when the user cancelled.
bool InsertObjectFile(TRichEditControl* pane, QWidget* parent);
