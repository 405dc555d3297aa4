/*
 * Lets only one program run per user. The first start holds a lock file and listens on a same-user
 * local socket; later starts send their macro there and wait for one receipt byte. The receiver
 * collects bytes per socket until a zero byte ends a macro, then queues and acknowledges it. A
 * zero-interval timer runs the queue one macro per event-loop pass and polls while a modal dialog
 * is open. HandOverToRunningInstance alternates sending with taking the lock, so a start whose
 * predecessor has ended becomes the first itself.
 */
#include "shell/SingleInstance.h"

#include "shell/Commands.h"
#include "shell/DdeCommands.h"
#include "shell/EmptyEditor.h"
#include "shell/TavFactory.h"
#include "support/Messages.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace {

// Receipt byte of the receiving side, sent once the macro is queued.
constexpr char Receipt = '\x06';
// A longer text without its zero byte is not a command line.
constexpr qsizetype MaxMacroSize = 1 << 20;

void BringProgramToFront()
{
    // Prefers the active window, then the newest open editor, then the main editor. Editors come
    // to the front through their own call; other widgets are raised and activated.
    QWidget* window = QApplication::activeWindow();
    if (!window && !OpenEditors().empty())
        window = dynamic_cast<QWidget*>(OpenEditors().back());
    if (!window)
        window = dynamic_cast<QWidget*>(MainEditor());
    if (auto* editor = dynamic_cast<ITavEditor*>(window))
        editor->BringToFrontAsync();
    else if (window) {
        window->raise();
        window->activateWindow();
    }
}

void OpenForEditing(const QString& name)
{
    OpenTavFile(name, true);
}

} // namespace

QString InstanceKey()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The suffix is the first 12 hex digits of the SHA-1 of the settings folder, so with user id
    // 1000 the key reads "1000-" followed by 12 hex digits.
    QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

QString InstanceServerName()
{
    return QStringLiteral("Quorvat-") + InstanceKey();
}

QString InstanceLockPath()
{
    return QDir::tempPath() + QStringLiteral("/Quorvat_Mutex-") + InstanceKey() +
           QStringLiteral(".lock");
}

TInstanceLock::TInstanceLock() : FLock(std::make_unique<QLockFile>(InstanceLockPath()))
{
    // Never stale by age: only a lock whose process has ended is taken over.
    FLock->setStaleLockTime(0);
}

TInstanceLock::~TInstanceLock() = default;

bool TInstanceLock::TryLock()
{
    // A lock that is already held counts as taken; otherwise tryLock(0) tries once without
    // waiting.
    return FLock->isLocked() || FLock->tryLock(0);
}

bool TInstanceLock::IsLocked() const
{
    return FLock->isLocked();
}

bool SendDdeMacro(const QByteArray& macro, int timeoutMs)
{
    // One deadline covers connecting, writing and waiting for the reply, so timeoutMs bounds the
    // whole exchange, not each step.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(InstanceServerName());
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(macro);
    // The server splits macros at zero bytes, so one is appended when the macro lacks it.
    if (!macro.endsWith('\0'))
        socket.write(QByteArray(1, '\0'));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    while (socket.bytesAvailable() == 0)
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    return socket.read(1) == QByteArray(1, Receipt);
}

bool HandOverToRunningInstance(const QByteArray& macro, TInstanceLock& lock, bool& becameFirst,
                               int retryMs)
{
    becameFirst = false;
    QDeadlineTimer deadline(retryMs);
    for (;;) {
        // Each attempt gets at least 1000 ms even after the overall deadline has passed, so the
        // loop can run past retryMs. Sending comes before locking, so even with retryMs 0 there is
        // one send and one lock attempt.
        if (SendDdeMacro(macro, int(qMax<qint64>(deadline.remainingTime(), 1000))))
            return true;
        if (lock.TryLock()) {
            becameFirst = true;
            return false;
        }
        if (deadline.hasExpired())
            return false;
        // The first program may still be starting: try again shortly.
        QThread::msleep(100);
    }
}

TDdeServer::TDdeServer(QObject* parent) : QObject(parent)
{
    FIdle = new QTimer(this);
    FIdle->setInterval(0);
    connect(FIdle, &QTimer::timeout, this, &TDdeServer::OnIdle);
}

TDdeServer::~TDdeServer() = default;

bool TDdeServer::Listen(const QString& name)
{
    delete FServer;
    FServer = new QLocalServer(this);
    // Only the same user may connect to the socket.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TDdeServer::AcceptConnection);
    if (FServer->listen(name))
        return true;
    QLocalServer::removeServer(name);
    return FServer->listen(name);
}

void TDdeServer::AcceptConnection()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Partial data stays in the socket's "received" property between readyRead signals, so
            // a macro split over several reads is joined.
            QByteArray received = socket->property("received").toByteArray();
            received += socket->readAll();
            // Each macro ends with a zero byte and is acknowledged once queued.
            for (qsizetype end; (end = received.indexOf('\0')) >= 0;) {
                // The queued macro keeps its zero byte, and one receipt byte is written for each
                // macro.
                Enqueue(received.left(end + 1));
                received.remove(0, end + 1);
                socket->write(QByteArray(1, Receipt));
            }
            socket->flush();
            // Only the bytes left after the complete macros count toward the 1 MiB limit.
            if (received.size() > MaxMacroSize) { // not a macro of ours
                socket->abort();
                return;
            }
            socket->setProperty("received", received);
        });
    }
}

void TDdeServer::Enqueue(const QByteArray& macro)
{
    FPending << macro;
    // Starting the zero-interval timer lets the macro run once control returns to the event loop.
    FIdle->start();
}

void TDdeServer::OnIdle()
{
    if (FPending.isEmpty()) {
        // Clearing the flag lets the next wait behind a modal dialog warn again.
        FWarned = false;
        FIdle->stop();
        return;
    }
    if (QApplication::activeModalWidget()) {
        // Waiting for the dialogs to close: look again now and then.
        FIdle->setInterval(100);
        if (!FWarned) {
            FWarned = true;
            std::string title = ApplicationTitle().toStdString();
            ShowInfo("%s zeigt im Moment mindestens einen modalen Dialog.\r\nDie gewählte Aktion "
                     "wird ausgeführt sobald alle diese Dialoge geschlossen wurden.",
                     {title});
        }
        return;
    }
    // Going back to a zero interval after a wait lets the rest of the queue run without delay, one
    // macro per timer tick.
    FIdle->setInterval(0);
    QByteArray macro = FPending.takeFirst();
    RunCommand([&macro] { ExecuteProgramMacro(macro); });
    emit MacroExecuted();
}

void ExecuteProgramMacro(const QByteArray& macro)
{
    TDdeActions actions;
    actions.BringToFront = BringProgramToFront;
    actions.FileOpen = OpenForEditing;
    actions.CommandLine = [](const QString& commandLine) {
        // Each file named on the handed-over command line is opened in its own RunCommand call.
        ProcessCommandLine(commandLine, QCoreApplication::applicationFilePath(),
                           [](const QString& name) { RunCommand([&] { OpenForEditing(name); }); });
    };
    ExecuteDdeMacro(macro, actions);
}
