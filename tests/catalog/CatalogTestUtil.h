#pragma once
// Helpers of the catalog window tests: the settings store in a temporary
// folder, a copy of the sample catalog, and checks of the views against the
// document.

#include "shell/ITavEditor.h"
#include "store/TavObj.h"

#include <QString>
#include <QTemporaryDir>

class QTreeWidgetItem;
class TNodeView;

// Points the settings store of this process at a temporary folder.
class TSettingsFolder {
public:
    TSettingsFolder();

private:
    QTemporaryDir FDir;
};

// The sample catalog copied to `folder`; returns the copy's path.
QString CopySample(const QString& folder);

// All items of the view, in tree order.
QList<QTreeWidgetItem*> AllItems(const TNodeView* view);
// Empty when the lookup table of the view holds exactly its items; else
// what differs.
QString LookupMismatch(const TNodeView* view);
// Empty when the tree shows the catalog below `node` (areas, topics and
// questions in document order, with their captions); else the first difference.
QString TreeMismatch(QTreeWidgetItem* item, TTavObj* node);
// The captions of the top-level rows of a list.
QStringList RowTexts(const TNodeView* list);
// The n-th (0-based) child of `node` with a numbered key of `letter`.
TTavObj* NthOfLetter(TTavObj* node, char letter, int n);

class TCatalogEditor;
class TScriptedInteraction;

// What every catalog window test program does first: windows may close
// without ending the program, the document classes and the catalog window
// are registered, and quitting does nothing.
void RegisterCatalogTests();
// Opens a copy of the sample catalog in `folder` in its window (null when
// that failed); `ref` keeps the document open.
TCatalogEditor* OpenSampleWindow(const QString& folder, TTavFileRef& ref);
// Every message the scripted interaction was asked to show, as warnings;
// true when there was none.
bool NoMessagesShown(const TScriptedInteraction& ui);
