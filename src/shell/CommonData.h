#pragma once
// Data shared by all windows: the recent-files history and the open and
// save dialogs that remember their folder and, per filter text, the filter
// chosen last.

#include "shell/FileHistory.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QFileDialog;

class TCommonData {
public:
    TCommonData();
    ~TCommonData(); // saves the file history
    TCommonData(const TCommonData&) = delete;
    TCommonData& operator=(const TCommonData&) = delete;

    // The open dialog; empty when cancelled. The folder is that of
    // `initialName`, or else the history's last folder.
    QString ExecuteOpenDialog(const QString& filter, bool addToHistory,
                              const QString& initialName = {}, const QString& title = {});
    // The save dialog; `name` proposes and receives the chosen file. A name
    // typed without extension gets the first extension of the filter.
    bool ExecuteSaveDialog(QString& name, const QString& filter, const QString& title = {});

    TFileHistory& FileHistory() { return *FHistory; }

    // Called with each file dialog before it runs (tests answer through it).
    static void SetDialogHook(std::function<void(QFileDialog&)> hook);

private:
    std::unique_ptr<TFileHistory> FHistory;
    QHash<QString, int> FFilterIndex; // filter text -> last chosen filter (1-based)
};

// The instance of the program (created at start-up).
TCommonData& CommonData();
bool HasCommonData();
void CreateCommonData();
void DestroyCommonData();

// The extension of the n-th entry (1-based) of a Qt filter ("kat"), or empty.
QString ExtractNthExtension(const QString& filter, int n);
