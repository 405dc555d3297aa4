/*
 * Saves and restores a window's rectangle as comma-separated text "left,top,width,height",
 * followed by ",1" when maximised; TPlacementKind limits it to the position or the size. Loading
 * parses the text, clamps the size to the window's limits and at least 32, fits the rectangle into
 * the screen area it overlaps most, and then sets position, size or both, and the maximised state
 * last.
 */
#include "shell/WindowPlacement.h"

#include "shell/Settings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// One integer of a placement text at `pos`: a leading "," is skipped, then an
// optional sign and at least one decimal digit.
bool NextInteger(const QString& text, qsizetype& pos, int& value)
{
    // Example: at ",-12,40" the comma is skipped and -12 is read, leaving pos at the next comma. A
    // sign without digits fails, and so does a number too large for int.
    if (pos < text.size() && text[pos] == QLatin1Char(','))
        ++pos;
    qsizetype start = pos;
    if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-')))
        ++pos;
    qsizetype digits = pos;
    while (pos < text.size() && text[pos].isDigit())
        ++pos;
    if (pos == digits)
        return false;
    bool ok = false;
    value = text.mid(start, pos - start).toInt(&ok);
    return ok;
}

void FitAxis(int& pos, int& size, int areaPos, int areaSize)
{
    // Example: area 0..1920 with pos 1800 and size 300 gives pos 1620; a size of 2000 becomes 1920
    // at pos 0.
    if (size > areaSize) {
        pos = areaPos;
        size = areaSize;
        return;
    }
    if (pos + size > areaPos + areaSize)
        pos = areaPos + areaSize - size;
    if (pos < areaPos)
        pos = areaPos;
}

} // namespace

bool ParsePlacementText(const QString& text, TPlacementKind kind, const QRect& current,
                        TPlacement& placement)
{
    placement = TPlacement();
    // Parts the kind leaves out keep the current rectangle.
    placement.Rect = current;
    qsizetype pos = 0;
    if (kind != TPlacementKind::SizeOnly) {
        int left, top;
        if (!NextInteger(text, pos, left) || !NextInteger(text, pos, top))
            return false;
        placement.Rect.moveTo(left, top);
        placement.HasPosition = true;
    }
    if (kind != TPlacementKind::PositionOnly) {
        int width, height;
        if (!NextInteger(text, pos, width) || !NextInteger(text, pos, height))
            return false;
        // Negative numbers are the client size of a window that scrolls by
        // itself; Qt's geometry is the client area already.
        if (width < 0 && height < 0) {
            width = -width;
            height = -height;
        }
        // Only a pair of negative numbers is flipped; a single negative one ends up at the minimum
        // of 32.
        placement.Rect.setSize(QSize(std::max(width, 32), std::max(height, 32)));
        placement.HasSize = true;
        int maximized = 0;
        // The optional fifth number; without it the window is not maximised.
        if (NextInteger(text, pos, maximized))
            placement.Maximized = maximized != 0;
    }
    return true;
}

QString MakePlacementText(const QRect& rect, bool maximized, TPlacementKind kind)
{
    QStringList parts;
    if (kind != TPlacementKind::SizeOnly)
        parts << QString::number(rect.left()) << QString::number(rect.top());
    if (kind != TPlacementKind::PositionOnly) {
        // Example: QRect(10, 20, 800, 600) maximised gives "10,20,800,600,1"; not maximised, the
        // last part is left out.
        parts << QString::number(rect.width()) << QString::number(rect.height());
        if (maximized)
            parts << QStringLiteral("1");
    }
    return parts.join(QLatin1Char(','));
}

QRect FitRectToWorkAreas(const QRect& rect, const QList<QRect>& workAreas, const QRect& fallback)
{
    QRect area = fallback;
    qint64 best = 0;
    for (const QRect& candidate : workAreas) {
        QRect overlap = candidate.intersected(rect);
        qint64 size = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        // The area with the largest overlap wins, the first one on a tie; with no overlap the
        // fallback is used.
        if (size > best) {
            best = size;
            area = candidate;
        }
    }
    int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    FitAxis(x, w, area.x(), area.width());
    FitAxis(y, h, area.y(), area.height());
    return QRect(x, y, w, h);
}

QString FormRegistryClassName(const QString& name)
{
    // Example: "TCatalogEditorForm" becomes "CatalogEditor". Only an upper-case leading T is
    // removed, the endings are matched in any case, and "XFrameForm" loses both endings.
    QString result = name;
    if (result.startsWith(QLatin1Char('T')))
        result.remove(0, 1);
    for (const char* ending : {"Form", "Frame"})
        if (result.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            result.chop(qsizetype(qstrlen(ending)));
    return result;
}

void SaveWindowPlacement(TSettings& settings, const QString& section, const QString& name,
                         QWidget* window, TPlacementKind kind)
{
    // normalGeometry is the rectangle a maximised window returns to, so maximising does not
    // replace the remembered size.
    QRect rect = window->normalGeometry();
    if (!rect.isValid())
        rect = window->geometry();
    bool maximized = window->isMaximized();
    settings.WriteString(section, name, MakePlacementText(rect, maximized, kind));
}

bool LoadWindowPlacement(TSettings& settings, const QString& section, const QString& name,
                         QWidget* window, TPlacementKind kind)
{
    QString text = settings.ReadString(section, name);
    TPlacement placement;
    if (!ParsePlacementText(text, kind, window->geometry(), placement))
        return false;
    QRect rect = placement.Rect;
    QSize minimum = window->minimumSize();
    QSize maximum = window->maximumSize();
    // The upper bound is raised to the lower one when needed, because std::clamp requires low <=
    // high.
    rect.setWidth(std::clamp(rect.width(), std::max(minimum.width(), 32),
                             std::max(maximum.width(), std::max(minimum.width(), 32))));
    rect.setHeight(std::clamp(rect.height(), std::max(minimum.height(), 32),
                              std::max(maximum.height(), std::max(minimum.height(), 32))));
    QList<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    QRect fallback;
    // The active window's screen is the fallback unless that window is the one being placed; then
    // the primary screen is used.
    if (QWidget* main = QApplication::activeWindow(); main && main != window && main->screen())
        fallback = main->screen()->availableGeometry();
    else if (QScreen* primary = QGuiApplication::primaryScreen())
        fallback = primary->availableGeometry();
    // With no screens the rectangle is used without fitting.
    if (!areas.isEmpty())
        rect = FitRectToWorkAreas(rect, areas, fallback.isValid() ? fallback : areas.first());
    if (placement.HasPosition && placement.HasSize)
        window->setGeometry(rect);
    else if (placement.HasPosition)
        window->move(rect.topLeft());
    else
        window->resize(rect.size());
    // Set after the geometry, so leaving the maximised state returns to the loaded rectangle.
    if (placement.Maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}
