#pragma once
// The list of the selection entries of an exam or template: eight columns
// ("Nr.", "Katalog", "Fachgebiet", "Thema", "Aufgabe", "Typ", "Grad",
// "Bereiche"), the cells of an entry row from its record and its catalog,
// the type icons and domain badges (drawn here), and the column widths.

#include "store/TavObj.h"

#include <QPixmap>
#include <QString>

#include <vector>

class QFont;
class QTreeWidgetItem;
class TNodeView;

enum TEntryColumn {
    ecNumber = 0,
    ecCatalog,
    ecArea,
    ecTopic,
    ecQuestion,
    ecType,
    ecGrade,
    ecDomains,
    ecCount
};

// How a cell shows: normally, "<frei>" in grey, a deleted node in red.
enum TCellKind { ckNormal = 0, ckFree = 1, ckDeleted = 2 };

// The roles of the data a row keeps for drawing and for tests.
enum TEntryRole {
    erCellKind = Qt::UserRole + 10, // TCellKind of the text columns
    erTypeBits = Qt::UserRole + 11, // "Typ": bit 0 text icon, bit 1 multiple-choice icon
    erBadges = Qt::UserRole + 12,   // "Bereiche": the 16 badge image indices
};

// The badges of the domains: for a string of n characters 4n + 1 images of
// one character each (grey, green, blue, red backgrounds) and a grey square
// outline for an unnamed domain; one list per string and font height,
// kept for the whole process.
class TDomainImagesCache {
public:
    // The list for (chars, height), made when missing.
    static const std::vector<QPixmap>& Images(const QString& chars, int fontHeight);
    // The list when it exists, else null.
    static const std::vector<QPixmap>* Find(const QString& chars, int fontHeight);
    // The width of the "Bereiche" column for a font.
    static int ColumnWidth(const QFont& font);
    static void Clear();
};

// Columns, header captions and the drawing of the entry list.
void SetupEntryList(TNodeView* list);
// The default widths of the eight columns for the list's font; the
// columns "Nr.", "Typ", "Grad" and "Bereiche" keep theirs.
std::vector<int> DefaultEntryColumnWidths(const TNodeView* list);
bool IsFixedEntryColumn(int column);

// Fills the columns of an entry row (the caption column is the view's).
// `templateList` chooses green (template) or blue (exam) required badges.
void UpdateSelectionRow(QTreeWidgetItem* item, TTavObj* entry, bool templateList);
// Every row of the list (after a fill or a renumbering).
void UpdateSelectionRows(TNodeView* list, bool templateList);
