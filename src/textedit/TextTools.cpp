#include "textedit/TextTools.h"

// Placeholders until the tools are built: nothing is shown or changed.

QWidget* CreateRuler(TRichEditControl*, QWidget*) { return nullptr; }
void SetLiveSpelling(TRichEditControl*, bool) {}
bool AddSpellingActions(QMenu*, TRichEditControl*, const QPoint&) { return false; }
void RunSpellCheckDialog(QWidget*, TTavFile*, const TTavObjs&) {}
void InsertSymbol(TRichEditControl*, QWidget*) {}
bool PasteSpecial(TRichEditControl*, QWidget*) { return false; }
bool InsertObjectFile(TRichEditControl*, QWidget*) { return false; }
