#pragma once
// The error log: one file per year in the program's data folder; each report
// is appended whole, also when several instances of the program write at once.

#include <QDateTime>
#include <QString>

class TExceptionLogger {
public:
    // `folder` holds the log files; `pattern` names them (see
    // ExpandFileNamePattern).
    explicit TExceptionLogger(QString folder, QString pattern = QStringLiteral("ERRORS-%Y.txt"));
    QString Folder() const { return FFolder; }
    QString FileName(const QDateTime& time) const;
    // Appends `entry` and a form feed to the file of `time`'s year in one
    // write under an exclusive lock; the file is created when missing and
    // never truncated. Raises EOSError when the file cannot be written.
    void Append(const QString& entry, const QDateTime& time) const;

private:
    QString FFolder;
    QString FPattern;
};

// Replaces %Y (four-digit year), %y (two-digit year), %M, %D, %H, %N
// (minute) and %S by two digits each of `time`; any other character after
// "%" stands for itself.
QString ExpandFileNamePattern(const QString& pattern, const QDateTime& time);

// The logger of the program (null when none is installed).
TExceptionLogger* ExceptionLogger();
// Installs `logger` (not owned); null removes it.
void SetExceptionLogger(TExceptionLogger* logger);
// Installs the program's logger writing below the data folder
// (QStandardPaths::AppDataLocation).
void InstallExceptionLogger();
