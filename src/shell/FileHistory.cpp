/*
 * Keeps two most-recently-used lists in TSettings; each loads in its constructor and saves in its
 * destructor only when SaveOnDestroy is set. TFileHistory holds up to nine absolute paths plus the
 * last dialog folder. THistoryList holds texts up to an adjustable maximum, with case-insensitive
 * duplicates removed. Both keep a reference to the settings, which must outlive them.
 */
#include "shell/FileHistory.h"

#include "shell/Settings.h"

#include <QDir>
#include <QFileInfo>

TFileHistory::TFileHistory(TSettings& settings, const QString& section, const QString& prefix)
    : FSettings(settings), FSection(section), FPrefix(prefix), FLastFolder(QDir::currentPath())
{
    Load();
}

TFileHistory::~TFileHistory()
{
    if (SaveOnDestroy)
        Save();
}

void TFileHistory::Add(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    // Names are made absolute first, so a relative and an absolute form of one file match.
    QString name = QFileInfo(fileName).absoluteFilePath();
    FEntries.removeAll(name);
    // Trimmed to eight before prepending, so the list never exceeds nine.
    while (FEntries.size() >= MaxCount)
        FEntries.removeLast();
    FEntries.prepend(name);
}

void TFileHistory::Remove(int index)
{
    if (index >= 1 && index <= FEntries.size())
        FEntries.removeAt(index - 1);
}

QString TFileHistory::Get(int n) const
{
    return n >= 1 && n <= FEntries.size() ? FEntries[n - 1] : QString();
}

QString TFileHistory::GetDisplayName(int n) const
{
    QString name = Get(n);
    QString folder = FLastFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Example: with last folder /data, entry /data/a.tav shows as a.tav, and the added slash keeps
    // /database/b.tav from matching.
    if (!FLastFolder.isEmpty() && name.startsWith(folder))
        return name.mid(folder.size());
    return name;
}

void TFileHistory::Load()
{
    FEntries.clear();
    // Read from slot 9 down to 1 because Add prepends, so slot 1, added last, ends up first; empty
    // slots are skipped and duplicates collapse.
    for (int n = MaxCount; n >= 1; --n) {
        QString name = FSettings.ReadString(FSection, FPrefix + QString::number(n));
        if (!name.isEmpty())
            Add(name);
    }
    FLastFolder =
        FSettings.ReadString(FSection, FPrefix + QStringLiteral("Dir"), QDir::currentPath());
}

void TFileHistory::Save()
{
    for (int n = 1; n <= MaxCount; ++n) {
        QString name = FPrefix + QString::number(n);
        // Slots beyond the list are deleted, so stale entries from a longer list are not loaded
        // again.
        if (n <= FEntries.size())
            FSettings.WriteString(FSection, name, FEntries[n - 1]);
        else
            FSettings.DeleteValue(FSection, name);
    }
    FSettings.WriteString(FSection, FPrefix + QStringLiteral("Dir"), FLastFolder);
}

THistoryList::THistoryList(TSettings& settings, const QString& section, const QString& prefix,
                           int maxCount)
    : FSettings(settings), FSection(section), FPrefix(prefix), FMaxCount(maxCount)
{
    Load();
}

THistoryList::~THistoryList()
{
    if (SaveOnDestroy)
        Save();
}

void THistoryList::Add(const QString& text)
{
    if (text.isEmpty())
        return;
    // When the newest item already matches, ignoring case, the list is left as it is and keeps the
    // stored spelling.
    if (!FItems.isEmpty() && FItems.first().compare(text, Qt::CaseInsensitive) == 0)
        return;
    // Runs backward so that removing an item does not shift the ones still to be checked.
    for (qsizetype i = FItems.size() - 1; i >= 0; --i)
        if (FItems[i].compare(text, Qt::CaseInsensitive) == 0)
            FItems.removeAt(i);
    FItems.prepend(text);
    while (FItems.size() > FMaxCount)
        FItems.removeLast();
}

void THistoryList::SetMaxCount(int count)
{
    // Negative counts are clamped to 0, and a smaller maximum drops the oldest items at once.
    FMaxCount = std::max(count, 0);
    while (FItems.size() > FMaxCount)
        FItems.removeLast();
}

void THistoryList::Load()
{
    FItems.clear();
    // The stored count is capped by the maximum, so a larger saved list loads only its first
    // FMaxCount slots.
    int count =
        std::min(FSettings.ReadInteger(FSection, FPrefix + QStringLiteral("Count"), 0), FMaxCount);
    for (int j = 0; j < count; ++j) {
        // Reads from slot count down to 1 because Add prepends, so slot 1 ends up first.
        QString text = FSettings.ReadString(FSection, FPrefix + QString::number(count - j));
        if (!text.isEmpty())
            Add(text);
    }
}

void THistoryList::Save()
{
    FSettings.WriteInteger(FSection, FPrefix + QStringLiteral("Count"), int(FItems.size()));
    for (int n = 1; n <= FMaxCount; ++n) {
        QString name = FPrefix + QString::number(n);
        if (n <= FItems.size())
            FSettings.WriteString(FSection, name, FItems[n - 1]);
        else
            FSettings.DeleteValue(FSection, name);
    }
}
