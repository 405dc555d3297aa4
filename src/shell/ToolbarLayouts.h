#pragma once
// Toolbar layouts of the editor windows: every bar of a window is kept as
// one text value in the "Toolbars" section of the settings store, named
// after the bar ("ToolBar@CatalogEditor" for the standard toolbar, whose
// name every window class shares) and holding "|"-joined name=value items:
//
//     Rev=1|Visible=1|DockedTo=Top|LastDock=Top|DockRow=0|DockIndex=1|DockPos=0|DockSize=-1
//
// DockedTo is the dock side ("Left", "Right", "Top", "Bottom"), empty for a
// floating bar, which then also has FloatLeft, FloatTop, FloatWidth and
// FloatHeight; LastDock is the side whose rows hold the bar, DockRow the row
// from the window's edge, DockIndex the place within the row, DockPos the
// offset a drag gave the bar within its row, DockSize the length the user
// gave it (-1 for its natural length) and Vertical=1 marks a bar turned
// upright. These are the per-bar records of QMainWindow::saveState; a
// layout is applied by writing them back into that state.
//
// A change of a bar's visibility, size or dock is saved when the window is
// next idle, and the other windows of the same class then take it over.

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QToolBar;
class TEmptyEditor;

// The layout of one window class.
class TToolbarLayout : public QObject {
    Q_OBJECT
public:
    explicit TToolbarLayout(TEmptyEditor* window);

    // After the window has all its bars: keeps the designed layout of the
    // class (once per class) and applies the stored one.
    void Initialize();
    // The layout as lines "name=values", joined by line breaks.
    QString SaveToolbarLayoutToString() const;
    void LoadToolbarLayoutFromString(const QString& text);
    // The stored layout (bars without a stored value stay where they are);
    // only when idle or just created.
    void LoadToolbarLayoutFromRegistry();
    // Writes the values that differ from the stored ones; true if any did.
    bool SaveToolbarLayoutToRegistry();
    // Called when the window is idle: a changed layout is stored and the
    // other windows of the class take it over.
    void IdleSave();
    // Stores the layout of a window that hides.
    void SaveOnHide();
    // The default rectangle and the designed layout of the class, applied,
    // stored and passed on with the placement.
    void Reset();

    // -2 created or just loaded, -1 busy, 0 idle, 1 changed.
    int LayoutState() const { return FLayoutState; }
    // The name under which `bar` of this window is stored.
    QString StoredName(const QToolBar* bar) const;

signals:
    // A change waits for the next idle moment.
    void Changed();
    // A bar came after the window was complete (and took its stored place).
    void BarsAdded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QToolBar*> Bars() const;
    // Watches the bars not yet known; returns them.
    QList<QToolBar*> WatchNewBars();
    // Bars made after Initialize: their designed place joins the class's
    // designed layout, and their stored place is applied.
    void AdoptNewBars();
    void Load(const QList<QToolBar*>& bars);
    // Name and values of every bar, from the window's current state.
    QList<QPair<QString, QString>> CurrentValues() const;
    void Apply(const QList<QPair<QString, QString>>& values);
    // The other windows of the same class load the stored layout.
    void PassOn(bool placementToo);

    TEmptyEditor* FWindow;
    QSet<QString> FKnownBars;
    bool FInitialized = false;
    bool FAdoptPending = false;
    bool FSavedUnpassed = false; // saved on hide, not yet passed on
    int FLayoutState = -2;
};

// "|"-joined items; items holding "|", a quote or blanks are quoted.
QString JoinDelimited(const QStringList& items);
QStringList SplitDelimited(const QString& text);

// The designed layout text kept for a window class ("CatalogEditor"), or
// empty.
QString DefaultToolbarLayouts(const QString& settingsName);
