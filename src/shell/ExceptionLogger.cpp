/*
 * Appends error reports to a log file whose name is built from a pattern and the report's time,
 * and keeps one process-wide logger pointer. Append creates the folder and the file when missing,
 * takes an exclusive flock, writes the whole entry plus a form feed, and lets TFileDescriptor
 * close the file, which also drops the lock. InstallExceptionLogger sets one static logger for the
 * data folder.
 */
#include "shell/ExceptionLogger.h"

#include "support/Errors.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Not owned; null until SetExceptionLogger or InstallExceptionLogger sets it.
TExceptionLogger* GLogger = nullptr;

// Closes the descriptor and releases its lock on every way out.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : FFd(fd) {}
    ~TFileDescriptor()
    {
        // A negative value, as from a failed open, is never closed.
        if (FFd >= 0)
            ::close(FFd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

} // namespace

QString ExpandFileNamePattern(const QString& pattern, const QDateTime& time)
{
    QString result;
    auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        QChar c = pattern[i];
        // A plain character, or a % at the very end of the pattern, is copied as it is.
        if (c != QLatin1Char('%') || i + 1 >= pattern.size()) {
            result += c;
            continue;
        }
        // Consumes the code character too; an unknown code such as %% yields the code itself, here
        // a single %.
        QChar code = pattern[++i];
        switch (code.unicode()) {
        case 'Y':
            result += QStringLiteral("%1").arg(time.date().year(), 4, 10, QLatin1Char('0'));
            break;
        case 'y':
            // Last two digits only: a year ending in 05 gives 05.
            result += two(time.date().year() % 100);
            break;
        case 'M':
            result += two(time.date().month());
            break;
        case 'D':
            result += two(time.date().day());
            break;
        case 'H':
            result += two(time.time().hour());
            break;
        case 'N':
            result += two(time.time().minute());
            break;
        case 'S':
            result += two(time.time().second());
            break;
        default:
            result += code;
        }
    }
    return result;
}

TExceptionLogger::TExceptionLogger(QString folder, QString pattern)
    : FFolder(std::move(folder)), FPattern(std::move(pattern))
{
}

QString TExceptionLogger::FileName(const QDateTime& time) const
{
    return QDir(FFolder).filePath(ExpandFileNamePattern(FPattern, time));
}

void TExceptionLogger::Append(const QString& entry, const QDateTime& time) const
{
    QDir().mkpath(FFolder);
    const QByteArray name = QFile::encodeName(FileName(time));
    // O_APPEND puts every write at the current end, and O_CREAT makes the file with mode 0644 when
    // missing; nothing truncates it.
    TFileDescriptor file(::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (file.Get() < 0)
        RaiseLastOSError(errno);
    // The lock keeps entries of other instances whole even where a large
    // write to an appended file could be split.
    while (::flock(file.Get(), LOCK_EX) != 0)
        if (errno != EINTR)
            RaiseLastOSError(errno);
    // The form feed separates one entry from the next in the file.
    const QByteArray bytes = entry.toUtf8() + '\f';
    qsizetype done = 0;
    // write may take fewer bytes than asked; the loop goes on from where it stopped until every
    // byte is out, retrying after EINTR.
    while (done < bytes.size()) {
        ssize_t written =
            ::write(file.Get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            RaiseLastOSError(errno);
        }
        done += written;
    }
}

TExceptionLogger* ExceptionLogger()
{
    return GLogger;
}

void SetExceptionLogger(TExceptionLogger* logger)
{
    GLogger = logger;
}

void InstallExceptionLogger()
{
    // A function-local static, made on the first call only and kept until the program ends, so the
    // pointer handed to SetExceptionLogger stays valid.
    static TExceptionLogger logger(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    SetExceptionLogger(&logger);
}
