#pragma once
// Window placements in the settings store: the text "left,top,width,height"
// with ",1" appended for a maximised window (position and size of the
// restored rectangle), and restoring it fitted to the screens attached now.

#include <QList>
#include <QRect>
#include <QString>

class QWidget;
class TSettings;

enum class TPlacementKind { PositionAndSize, PositionOnly, SizeOnly };

struct TPlacement {
    bool HasPosition = false;
    bool HasSize = false;
    QRect Rect;
    bool Maximized = false;
};

// Parses a placement text for `kind`; the rectangle starts as `current`.
// False when a required pair of numbers does not parse.
bool ParsePlacementText(const QString& text, TPlacementKind kind, const QRect& current,
                        TPlacement& placement);
QString MakePlacementText(const QRect& rect, bool maximized, TPlacementKind kind);

// Fits `rect` onto one of `workAreas`: the area with the largest overlap
// (the first on ties; `fallback` when none overlaps); a rectangle larger than
// the area is moved to its start and shrunk, a smaller one shifted inside.
QRect FitRectToWorkAreas(const QRect& rect, const QList<QRect>& workAreas, const QRect& fallback);

// The value name of a widget class: a leading "T" and trailing "Form" or
// "Frame" removed ("TCatalogEditor" gives "CatalogEditor").
QString FormRegistryClassName(const QString& name);

void SaveWindowPlacement(TSettings& settings, const QString& section, const QString& name,
                         QWidget* window, TPlacementKind kind = TPlacementKind::PositionAndSize);
// False when nothing usable is stored; the window is left as it was.
bool LoadWindowPlacement(TSettings& settings, const QString& section, const QString& name,
                         QWidget* window, TPlacementKind kind = TPlacementKind::PositionAndSize);
