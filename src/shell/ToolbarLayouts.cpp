/*
 * Saves and restores toolbar positions by editing the byte stream of QMainWindow::saveState.
 * ParseWindowState splits off the trailing toolbar part, ValuesOf turns each bar record into a
 * "|"-joined text, and ReadValues with WriteWindowState turn edited texts back into a state for
 * restoreState. TToolbarLayout watches the window and its bars through one event filter and keeps
 * FLayoutState: a bar that moves, resizes, shows or hides while the state is 0 sets it to 1, and
 * IdleSave stores the change and makes the other windows of the same class load it. Initialize
 * must run once the window has its bars, because it records the class's designed layout from the
 * current state before the stored one is applied.
 */
#include "shell/ToolbarLayouts.h"

#include "shell/EmptyEditor.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDataStream>
#include <QEvent>
#include <QHash>
#include <QIODevice>
#include <QMainWindow>
#include <QToolBar>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

const QString ToolbarsSection = QStringLiteral("Toolbars");
// Written as "Rev=" into each value; ReadValues never reads it back.
const QString Revision = QStringLiteral("1");

// One table for the whole process, keyed by settings name. Initialize fills it once per class from
// the arrangement the code built, AdoptNewBars extends it, and Reset reads it through
// DefaultToolbarLayouts.
QHash<QString, QString>& DesignedLayouts()
{
    static QHash<QString, QString> layouts;
    return layouts;
}

// One bar as QMainWindow::saveState keeps it.
struct TBarRecord {
    QString Name;
    int Dock = 2;    // 0 left, 1 right, 2 top, 3 bottom
    int Row = 0;     // the line within the dock
    int Index = 0;   // the place within the line
    uchar Shown = 1; // bit 0 shown, bit 1 vertical
    int Pos = 0;     // offset within the line
    int Size = -1;   // length given by the user, -1 natural
    // left + 0x7fff occupies bits 1 to 16 and the width the bits above, so left 100 with width 200
    // is stored as ((200 << 16 | 32867) << 1) | 1.
    uint Geom0 = 0;  // bit 0 floating, then left and width
    uint Geom1 = 0;  // top and height
};

// The window state split into what comes before the toolbars (kept as it
// is) and the toolbars.
struct TWindowState {
    QByteArray Prefix;
    QList<TBarRecord> Bars;
};

// The byte that opens the toolbar part of the state; ParseWindowState searches for it.
const uchar ToolBarStateMarkerEx = 0xfc;
const char* const DockNames[4] = {"Left", "Right", "Top", "Bottom"};

bool ParseBars(const QByteArray& data, QList<TBarRecord>& bars)
{
    QDataStream stream(data);
    // WriteWindowState uses the same version, so a parsed state writes back in the same layout.
    stream.setVersion(QDataStream::Qt_5_0);
    uchar marker = 0;
    int lines = 0;
    stream >> marker >> lines;
    // The 1000 limits reject counts read from a marker byte that only happens to appear inside the
    // prefix.
    if (marker != ToolBarStateMarkerEx || lines < 0 || lines > 1000)
        return false;
    int rowOfDock[4] = {0, 0, 0, 0};
    for (int line = 0; line < lines; ++line) {
        int dock = -1, count = 0;
        stream >> dock >> count;
        if (stream.status() != QDataStream::Ok || dock < 0 || dock > 3 || count < 0 || count > 1000)
            return false;
        for (int k = 0; k < count; ++k) {
            TBarRecord bar;
            stream >> bar.Name >> bar.Shown >> bar.Pos >> bar.Size >> bar.Geom0 >> bar.Geom1;
            if (stream.status() != QDataStream::Ok || bar.Name.isEmpty())
                return false;
            bar.Dock = dock;
            // Example: lines of the Top dock holding 2, 0 and 1 bars get rows 0 and 1; the empty
            // line gets no row.
            bar.Row = rowOfDock[dock];
            bar.Index = k;
            bars.append(bar);
        }
        if (count > 0) // rows are counted without the empty ones
            ++rowOfDock[dock];
    }
    // Only a parse that ends exactly at the end of the data counts, which lets ParseWindowState
    // tell the real toolbar part from a stray marker byte.
    return stream.status() == QDataStream::Ok && stream.atEnd();
}

// The toolbar part is the last part of the state; it is found as the one
// place from which the rest reads as toolbar records.
bool ParseWindowState(const QByteArray& data, TWindowState& state)
{
    // The first marker byte whose remainder parses wins; marker bytes that fail are skipped.
    for (qsizetype at = 8; at < data.size(); ++at) {
        if (uchar(data[at]) != ToolBarStateMarkerEx)
            continue;
        QList<TBarRecord> bars;
        if (ParseBars(data.mid(at), bars)) {
            state.Prefix = data.left(at);
            state.Bars = bars;
            return true;
        }
    }
    return false;
}

QByteArray WriteWindowState(const TWindowState& state)
{
    // The sort brings the bars of one line together in index order; stable_sort keeps bars with
    // equal keys in their given order.
    QList<TBarRecord> bars = state.Bars;
    std::stable_sort(bars.begin(), bars.end(), [](const TBarRecord& a, const TBarRecord& b) {
        return std::tie(a.Dock, a.Row, a.Index, a.Pos) < std::tie(b.Dock, b.Row, b.Index, b.Pos);
    });
    // Lines of consecutive bars with the same dock and row.
    QList<QList<TBarRecord>> lines;
    // Example: records (Top, row 0), (Top, row 0), (Top, row 1) form two lines of 2 and 1. Row
    // numbers are not written, only the order of the lines within each dock.
    for (const TBarRecord& bar : bars) {
        if (lines.isEmpty() || lines.last().first().Dock != bar.Dock ||
            lines.last().first().Row != bar.Row)
            lines.append(QList<TBarRecord>());
        lines.last().append(bar);
    }
    // The prefix goes back unchanged; Append writes the toolbar part after it.
    QByteArray data = state.Prefix;
    QDataStream stream(&data, QIODevice::Append);
    stream.setVersion(QDataStream::Qt_5_0);
    stream << ToolBarStateMarkerEx << int(lines.size());
    for (const QList<TBarRecord>& line : lines) {
        stream << line.first().Dock << int(line.size());
        for (const TBarRecord& bar : line)
            stream << bar.Name << bar.Shown << bar.Pos << bar.Size << bar.Geom0 << bar.Geom1;
    }
    return data;
}

QString ValuesOf(const TBarRecord& bar)
{
    // A floating bar gets an empty DockedTo but keeps its dock as LastDock.
    bool floating = bar.Geom0 & 1;
    QString dock = QString::fromLatin1(DockNames[bar.Dock]);
    QStringList items{
        QStringLiteral("Rev=") + Revision,
        QStringLiteral("Visible=%1").arg(bar.Shown & 1),
        QStringLiteral("DockedTo=") + (floating ? QString() : dock),
        QStringLiteral("LastDock=") + dock,
        QStringLiteral("DockRow=%1").arg(bar.Row),
        QStringLiteral("DockIndex=%1").arg(bar.Index),
        QStringLiteral("DockPos=%1").arg(bar.Pos),
        QStringLiteral("DockSize=%1").arg(bar.Size),
    };
    if (floating) {
        uint geom0 = bar.Geom0 >> 1;
        // Reverses the packing of ReadValues: the low 16 bits minus 0x7fff give the left edge and
        // the upper bits the width.
        items << QStringLiteral("FloatLeft=%1").arg(int(geom0 & 0xffff) - 0x7fff)
              << QStringLiteral("FloatTop=%1").arg(int(bar.Geom1 & 0xffff) - 0x7fff)
              << QStringLiteral("FloatWidth=%1").arg(geom0 >> 16)
              << QStringLiteral("FloatHeight=%1").arg(bar.Geom1 >> 16)
              << QStringLiteral("Vertical=%1").arg((bar.Shown >> 1) & 1);
    }
    return JoinDelimited(items);
}

int DockOfName(const QString& name)
{
    for (int dock = 0; dock < 4; ++dock)
        if (name.compare(QLatin1String(DockNames[dock]), Qt::CaseInsensitive) == 0)
            return dock;
    // Names are matched without regard to case; an unknown name gives -1.
    return -1;
}

// Takes the stored values into `bar`; values that are missing or do not
// read keep what the bar has.
void ReadValues(const QString& text, TBarRecord& bar)
{
    QHash<QString, QString> values;
    for (const QString& item : SplitDelimited(text)) {
        qsizetype eq = item.indexOf(QLatin1Char('='));
        // Items without "=" or starting with it are ignored; a repeated name keeps its last value.
        if (eq > 0)
            values.insert(item.left(eq), item.mid(eq + 1));
    }
    // A missing name reads as an empty string, toInt fails, and the target keeps its value; so
    // does a value outside low..high.
    auto number = [&](const char* name, int& target, int low, int high) {
        bool ok = false;
        int value = values.value(QLatin1String(name)).toInt(&ok);
        if (ok && value >= low && value <= high)
            target = value;
    };
    int visible = bar.Shown & 1;
    number("Visible", visible, 0, 1);
    // LastDock wins; DockedTo is used only when LastDock is missing or unknown, and with neither
    // the bar keeps its dock.
    int dock = DockOfName(values.value(QStringLiteral("LastDock")));
    if (dock < 0)
        dock = DockOfName(values.value(QStringLiteral("DockedTo")));
    if (dock >= 0)
        bar.Dock = dock;
    number("DockRow", bar.Row, 0, 1000);
    number("DockIndex", bar.Index, 0, 1000);
    number("DockPos", bar.Pos, -1, 0x7fff);
    number("DockSize", bar.Size, -1, 0x7fff);
    // A docked bar is upright exactly when its dock is left or right (0 or 1); a stored Vertical
    // is read only for a floating bar.
    int vertical = bar.Dock < 2 ? 1 : 0;
    // Cleared so that the bar ends up docked unless the values describe a complete floating
    // rectangle.
    bar.Geom0 = bar.Geom1 = 0;
    // Floating needs DockedTo present and empty; with DockedTo missing the bar stays docked.
    bool floating = values.contains(QStringLiteral("DockedTo")) &&
                    values.value(QStringLiteral("DockedTo")).isEmpty();
    int left = 0, top = 0, width = -1, height = -1;
    number("FloatLeft", left, -0x7fff, 0x8000);
    number("FloatTop", top, -0x7fff, 0x8000);
    // Width is limited to 0x7fff because it is shifted by 17 bits in Geom0, while height shifts by
    // only 16 and may reach 0xffff; left and top up to 0x8000 give at most 0xffff after the
    // offset.
    number("FloatWidth", width, 1, 0x7fff);
    number("FloatHeight", height, 1, 0xffff);
    // Without a positive width and height the bar stays docked even if DockedTo is empty.
    if (floating && width > 0 && height > 0) {
        number("Vertical", vertical, 0, 1);
        bar.Geom0 = ((uint(width) << 16 | uint(left + 0x7fff)) << 1) | 1;
        bar.Geom1 = uint(height) << 16 | uint(top + 0x7fff);
    }
    bar.Shown = uchar(visible | vertical << 1);
}

} // namespace

// Example: the items "a b", "x" and he"y join as "a b"|x|"he""y". Any character up to the space,
// control characters included, forces quotes. An empty item is not quoted and leaves an empty
// part.
QString JoinDelimited(const QStringList& items)
{
    QStringList parts;
    for (const QString& item : items) {
        bool quote = false;
        for (QChar c : item)
            if (c == QLatin1Char('|') || c == QLatin1Char('"') || c.unicode() <= ' ')
                quote = true;
        if (quote) {
            QString doubled = item;
            doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
            parts << QLatin1Char('"') + doubled + QLatin1Char('"');
        } else {
            parts << item;
        }
    }
    return parts.join(QLatin1Char('|'));
}

QStringList SplitDelimited(const QString& text)
{
    QStringList items;
    // Empty text gives no items rather than one empty item.
    if (text.isEmpty())
        return items;
    qsizetype i = 0;
    while (true) {
        QString item;
        if (i < text.size() && text[i] == QLatin1Char('"')) {
            ++i;
            while (i < text.size()) {
                // Inside quotes a doubled quote stands for one quote, and a single quote closes
                // the item.
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        }
        // Text after a closing quote, up to the next "|", is appended to the item; so is the whole
        // item when it is not quoted.
        while (i < text.size() && text[i] != QLatin1Char('|'))
            item += text[i++];
        items << item;
        if (i >= text.size())
            break;
        // A trailing "|" therefore yields a last, empty item.
        ++i; // the delimiter
    }
    return items;
}

QString DefaultToolbarLayouts(const QString& settingsName)
{
    // Empty for a class whose window never ran Initialize.
    return DesignedLayouts().value(settingsName);
}

TToolbarLayout::TToolbarLayout(TEmptyEditor* window) : QObject(window), FWindow(window)
{
    // The filter on the window sees child toolbars being polished and Paint; WatchNewBars adds the
    // bars themselves.
    window->installEventFilter(this);
}

QList<QToolBar*> TToolbarLayout::Bars() const
{
    return FWindow->findChildren<QToolBar*>();
}

QString TToolbarLayout::StoredName(const QToolBar* bar) const
{
    QString name = bar->objectName();
    // These two names occur in every window class, so each class stores them under its own
    // suffixed key; other names are stored as they are.
    if (name == QLatin1String("ToolBar") || name == QLatin1String("MenuBar"))
        name += QLatin1Char('@') + FWindow->SettingsName();
    return name;
}

QList<QToolBar*> TToolbarLayout::WatchNewBars()
{
    QList<QToolBar*> added;
    for (QToolBar* bar : Bars()) {
        // Bars are known by object name, so a second bar with a known name is neither watched nor
        // reported.
        if (FKnownBars.contains(bar->objectName()))
            continue;
        FKnownBars.insert(bar->objectName());
        bar->installEventFilter(this);
        added.append(bar);
    }
    return added;
}

void TToolbarLayout::Initialize()
{
    WatchNewBars();
    // Set before loading so that toolbars polished from now on are handed to AdoptNewBars.
    FInitialized = true;
    QString settingsName = FWindow->SettingsName();
    if (!DesignedLayouts().contains(settingsName))
        DesignedLayouts().insert(settingsName, SaveToolbarLayoutToString());
    LoadToolbarLayoutFromRegistry();
}

void TToolbarLayout::AdoptNewBars()
{
    // Cleared first so that toolbars polished later can queue another call.
    FAdoptPending = false;
    QList<QToolBar*> added = WatchNewBars();
    if (added.isEmpty())
        return;
    // operator[] creates an empty entry if the class has none.
    QString& designed = DesignedLayouts()[FWindow->SettingsName()];
    for (const auto& [name, values] : CurrentValues()) {
        bool isNew = std::any_of(added.begin(), added.end(),
                                 [&](QToolBar* bar) { return StoredName(bar) == name; });
        QString line = QLatin1Char('\n') + name + QLatin1Char('=');
        // The leading "\n" makes a match start at a line, so "Bar=" does not match inside
        // "MyBar="; prefixing designed with "\n" lets its first line match as well.
        if (isNew && !(QLatin1Char('\n') + designed).contains(line))
            designed += QLatin1Char('\n') + name + QLatin1Char('=') + values;
    }
    // Also over a change not yet saved: only the new bars are placed.
    int state = FLayoutState;
    // Load refuses state 1, so the state is set to 0 for this call and set back to 1 afterwards;
    // the pending change is still saved at the next idle moment.
    if (state == 1)
        FLayoutState = 0;
    Load(added);
    if (state == 1)
        FLayoutState = 1;
    emit BarsAdded();
}

QList<QPair<QString, QString>> TToolbarLayout::CurrentValues() const
{
    QList<QPair<QString, QString>> result;
    TWindowState state;
    // No values are returned when the state has no toolbar part that parses.
    if (!ParseWindowState(FWindow->saveState(), state))
        return result;
    for (const TBarRecord& record : state.Bars)
        if (QToolBar* bar = FWindow->findChild<QToolBar*>(record.Name))
            result.append({StoredName(bar), ValuesOf(record)});
    return result;
}

void TToolbarLayout::Apply(const QList<QPair<QString, QString>>& values)
{
    TWindowState state;
    // Nothing is applied when the state does not parse.
    if (!ParseWindowState(FWindow->saveState(), state))
        return;
    QHash<QString, QString> byName;
    for (const auto& [name, text] : values)
        byName.insert(name, text);
    for (TBarRecord& record : state.Bars) {
        QToolBar* bar = FWindow->findChild<QToolBar*>(record.Name);
        // Bars without a value keep their records, and every record is then written back through
        // restoreState.
        if (bar && byName.contains(StoredName(bar)))
            ReadValues(byName.value(StoredName(bar)), record);
    }
    FWindow->restoreState(WriteWindowState(state));
}

QString TToolbarLayout::SaveToolbarLayoutToString() const
{
    QStringList lines;
    for (const auto& [name, values] : CurrentValues())
        lines << name + QLatin1Char('=') + values;
    return lines.join(QLatin1Char('\n'));
}

void TToolbarLayout::LoadToolbarLayoutFromString(const QString& text)
{
    QList<QPair<QString, QString>> values;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" or beginning with it are skipped; the value keeps any further "=".
        if (eq > 0)
            values.append({line.left(eq), line.mid(eq + 1)});
    }
    Apply(values);
}

void TToolbarLayout::LoadToolbarLayoutFromRegistry()
{
    Load(Bars());
}

void TToolbarLayout::Load(const QList<QToolBar*>& bars)
{
    // A busy state (-1) or a pending change (1) is not overwritten by the stored layout.
    if (FLayoutState != 0 && FLayoutState != -2)
        return;
    // Busy during Apply, so the events from restoreState do not count as changes in eventFilter.
    FLayoutState = -1;
    QList<QPair<QString, QString>> values;
    for (QToolBar* bar : bars) {
        QString name = StoredName(bar);
        QString text = AppSettings().ReadString(ToolbarsSection, name);
        // Bars with an empty or missing stored value keep their place.
        if (!text.isEmpty())
            values.append({name, text});
    }
    try {
        Apply(values);
    } catch (...) {
        // The state goes back to -2 on failure too, so an exception does not leave the layout
        // busy.
        FLayoutState = -2;
        throw;
    }
    // State -2 keeps the events still caused by the restore from counting as changes until the
    // next Paint of the window or a bar.
    FLayoutState = -2;
}

bool TToolbarLayout::SaveToolbarLayoutToRegistry()
{
    TSettings& settings = AppSettings();
    bool changed = false;
    for (const auto& [name, values] : CurrentValues()) {
        // Only differing values are written, and stored keys of bars the window lacks are left
        // alone.
        if (settings.ReadString(ToolbarsSection, name) == values)
            continue;
        settings.WriteString(ToolbarsSection, name, values);
        changed = true;
    }
    return changed;
}

namespace {

bool IsDraggingToolbar(const QList<QToolBar*>& bars)
{
    // No button held means no drag is running.
    if (QGuiApplication::mouseButtons() == Qt::NoButton)
        return false;
    QWidget* grabber = QWidget::mouseGrabber();
    for (QToolBar* bar : bars)
        if (bar->underMouse() || (grabber && (grabber == bar || bar->isAncestorOf(grabber))))
            return true;
    return false;
}

// Sets the state for the duration of a scope and `after` when it ends,
// also when it ends by an exception.
class TStateScope {
public:
    TStateScope(int& state, int during, int after) : FState(state), FAfter(after)
    {
        FState = during;
    }
    // The destructor sets `after` on every exit, including an exception.
    ~TStateScope() { FState = FAfter; }

private:
    int& FState;
    int FAfter;
};

} // namespace

void TToolbarLayout::PassOn(bool placementToo)
{
    for (TEmptyEditor* other : EditorWindows()) {
        // The same metaObject means the same window class; the caller's own window is skipped.
        if (other == FWindow || other->metaObject() != FWindow->metaObject())
            continue;
        // The window rectangle is loaded before the toolbar layout, which Reset needs.
        if (placementToo)
            other->LoadPlacement();
        other->ToolbarLayout().LoadToolbarLayoutFromRegistry();
    }
}

void TToolbarLayout::IdleSave()
{
    // A change is pending when the state is 1, or when SaveOnHide stored one that has not gone to
    // the other windows yet.
    bool pending = FLayoutState > 0 || FSavedUnpassed;
    if (!pending || FLayoutState == -1 || IsDraggingToolbar(Bars()))
        return;
    // After saving, a state of -2 stays -2 and any other becomes 0, which clears the pending 1.
    TStateScope scope(FLayoutState, -1, FLayoutState == -2 ? -2 : 0);
    bool unpassed = std::exchange(FSavedUnpassed, false);
    // Other windows reload when something was written now or earlier on hide.
    if (SaveToolbarLayoutToRegistry() || unpassed)
        PassOn(false);
}

void TToolbarLayout::SaveOnHide()
{
    if (FLayoutState == -1)
        return;
    int previous = FLayoutState;
    // The previous state returns afterwards, so a pending 1 stays pending for IdleSave.
    TStateScope scope(FLayoutState, -1, previous);
    // A change saved here still goes to the other windows when idle.
    if (SaveToolbarLayoutToRegistry()) {
        // Makes the next IdleSave pass the saved layout on even when it finds nothing new to
        // write.
        FSavedUnpassed = true;
        emit Changed();
    }
}

void TToolbarLayout::Reset()
{
    // Order matters: bounds and designed layout are applied, both are stored, and then the other
    // windows load both; the state ends at 0.
    TStateScope scope(FLayoutState, -1, 0);
    FWindow->DefaultBounds();
    LoadToolbarLayoutFromString(DefaultToolbarLayouts(FWindow->SettingsName()));
    FWindow->SavePlacement();
    SaveToolbarLayoutToRegistry();
    PassOn(true);
}

bool TToolbarLayout::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildPolished:
        // One queued AdoptNewBars handles several toolbars polished in a row; being queued, it
        // runs only after the current event is handled.
        if (watched == FWindow && FInitialized && !FAdoptPending &&
            qobject_cast<QToolBar*>(static_cast<QChildEvent*>(event)->child())) {
            FAdoptPending = true;
            QMetaObject::invokeMethod(
                this, [this] { AdoptNewBars(); }, Qt::QueuedConnection);
        }
        break;
    case QEvent::Paint:
        // The first Paint after a load ends the -2 state and allows changes to be recorded.
        if (FLayoutState == -2)
            FLayoutState = 0;
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
        // A window that hides takes its bars along; they stay as they are.
        if (watched != FWindow && FLayoutState == 0 && FWindow->isVisible()) {
            auto* bar = static_cast<QWidget*>(watched);
            // A hide counts only if the bar itself is hidden; a bar hidden along with its window
            // is not.
            if (event->type() != QEvent::Hide || bar->isHidden()) {
                FLayoutState = 1;
                emit Changed();
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        // Asks again for an idle save once a drag ends, because IdleSave skips saving while a drag
        // runs.
        if (watched != FWindow && FLayoutState == 1)
            emit Changed();
        break;
    default:
        break;
    }
    // Events are never consumed; they go on to the watched object.
    return QObject::eventFilter(watched, event);
}
