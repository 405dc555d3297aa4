#pragma once
// The program's pictures, drawn in code: node images with their state
// overlays for tree and list views, and the command images of menus and
// toolbars. All are 16 x 16 logical pixels, rendered sharp at high density.

#include <QIcon>
#include <QPixmap>

namespace Images {

// Node images (the object image list).
enum TObjectImage {
    CatalogClosed = 0,
    CatalogOpen = 1,
    AreaClosed = 2,
    AreaOpen = 3,
    SubjectClosed = 4,
    SubjectOpen = 5,
    Text = 6,
    MultipleChoice = 7,
    TextTree = 8,
    MultipleChoiceTree = 9,
    FolderClosed = 10,
    FolderOpen = 11,
    TemplateFolderClosed = 12,
    TemplateFolderOpen = 13,
    Exam = 14,
    ExamTemplate = 15,
    ObjectImageCount = 16,
};

// State bits shown as overlays: edited, marked, found by the search.
enum TStateBit { StateEdited = 1, StateMarked = 2, StateFound = 4 };

// A node image with the overlay of state 0..7; cached. An index outside the
// list gives a null icon.
QIcon ObjectIcon(int index, int state = 0);
QPixmap ObjectPixmap(int index, int state = 0, qreal devicePixelRatio = 2.0);

// Command images by their index in the menu image list ("New" = 0, "Open",
// "Save", "Close", "Print", "Undo", "Redo", "Cut", "Copy", "Paste",
// "Save all", "Properties", "Add", "Remove", "Duplicate", "Move to top",
// "Move up", "Move down", "Move to end", "Level 1", "Level 2", "Level 3",
// "Set marker", "Clear marker", "Clear revision", "Bold", ...). The list
// ends with "Previous edited" (76); the text commands that it has no
// picture for follow from 77 on. Images not drawn yet give a null icon.
enum TMenuImage {
    miNew = 0,
    miOpen = 1,
    miSave = 2,
    miClose = 3,
    miPrint = 4,
    miUndo = 5,
    miRedo = 6,
    miCut = 7,
    miCopy = 8,
    miPaste = 9,
    miSaveAll = 10,
    miProperties = 11,
    miAdd = 12,
    miRemove = 13,
    miDuplicate = 14,
    miMoveToTop = 15,
    miMoveUp = 16,
    miMoveDown = 17,
    miMoveToEnd = 18,
    miLevel1 = 19,
    miLevel2 = 20,
    miLevel3 = 21,
    miSetMarker = 22,
    miClearMarker = 23,
    miClearRevision = 24,
    miBold = 25,
    miItalics = 26,
    miUnderline = 27,
    miSubscript = 28,
    miSuperscript = 29,
    miAlignLeft = 30,
    miAlignCentered = 31,
    miAlignRight = 32,
    miAlignJustified = 33,
    miIncreaseIndent = 34,
    miDecreaseIndent = 35,
    miBullets = 36,
    miNumbering = 37,
    miSetRevision = 38,
    miInsertPicture = 39,
    miInsertSymbol = 40,
    miUndoText = 41,
    miRedoText = 42,
    miSaveText = 43,
    miCamera = 47,
    miMicrophone = 48,
    miMultipleChoice = 49,
    miSpellCheck = 50,
    miSearch = 70,
    miStrikeOut = 77,
    miInsertFile = 78,
    miInsertObject = 79,
};
QIcon MenuIcon(int index);

// The application's own icon (several sizes), and drawn at any size.
QIcon ApplicationIcon();
QPixmap ApplicationPixmap(int side, qreal devicePixelRatio = 1.0);

} // namespace Images
