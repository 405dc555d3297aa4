#pragma once
// The recent-files list and the general most-recently-used list, both kept
// in the settings store.

#include <QString>
#include <QStringList>

class TSettings;

// Recent files: up to nine full path names, entry 1 the most recent, stored
// as prefix + "1" ... prefix + "9" of a section, and the folder of the last
// file dialog as prefix + "Dir".
class TFileHistory {
public:
    static constexpr int MaxCount = 9;

    TFileHistory(TSettings& settings, const QString& section, const QString& prefix);
    ~TFileHistory(); // saves when SaveOnDestroy is set
    TFileHistory(const TFileHistory&) = delete;
    TFileHistory& operator=(const TFileHistory&) = delete;

    // Paths are compared exactly: on this platform two names that differ
    // only in letter case are two files.
    void Add(const QString& fileName);
    void Remove(int index); // 1-based; out of range is ignored
    QString Get(int n) const;
    // Entry n without its folder when it lies in the last folder.
    QString GetDisplayName(int n) const;
    int Count() const { return int(FEntries.size()); }
    QString LastFolder() const { return FLastFolder; }
    void SetLastFolder(const QString& folder) { FLastFolder = folder; }
    void Load();
    void Save();

    bool SaveOnDestroy = false;

private:
    TSettings& FSettings;
    QString FSection;
    QString FPrefix;
    QStringList FEntries;
    QString FLastFolder;
};

// A most-recently-used list of texts: item 0 the most recent, stored as
// prefix + "Count" and prefix + "1" ... prefix + n.
class THistoryList {
public:
    THistoryList(TSettings& settings, const QString& section, const QString& prefix,
                 int maxCount = 9);
    ~THistoryList(); // saves when SaveOnDestroy is set
    THistoryList(const THistoryList&) = delete;
    THistoryList& operator=(const THistoryList&) = delete;

    // Empty texts are ignored; comparison ignores letter case.
    void Add(const QString& text);
    const QStringList& Items() const { return FItems; }
    int MaxCount() const { return FMaxCount; }
    void SetMaxCount(int count);
    void Load();
    void Save();

    bool SaveOnDestroy = true;

private:
    TSettings& FSettings;
    QString FSection;
    QString FPrefix;
    int FMaxCount;
    QStringList FItems;
};
