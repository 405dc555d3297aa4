#pragma once
// One running program per user: the first start holds a lock and serves a
// local channel; a later start hands its command line over that channel (as
// a macro of the command language in DdeCommands.h) and ends. The names
// carry the user's id and the settings folder, so that other users (and
// runs with their own settings, as tests make them) keep their own program.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;
class QTimer;

// The suffix that makes the names private: "<uid>-<hash of the settings folder>".
QString InstanceKey();
// The name of the local channel ("Quorvat-...") and the lock file's path
// ("<temp>/Quorvat_Mutex-....lock").
QString InstanceServerName();
QString InstanceLockPath();

// The lock of the first start. A lock left by an ended process is taken over.
class TInstanceLock {
public:
    TInstanceLock();
    ~TInstanceLock();
    bool TryLock();
    bool IsLocked() const;

private:
    std::unique_ptr<QLockFile> FLock;
};

// Sends one macro to the running program and waits for its receipt;
// false when no program serves or none answers within `timeoutMs`.
bool SendDdeMacro(const QByteArray& macro, int timeoutMs = 5000);

// What a later start does: hands the macro over, retrying while the first
// start is not yet serving, for up to `retryMs`. False when nobody took it;
// `lock` is then tried on each round, and true in `becameFirst` tells that
// the first program has gone and this one holds the lock now.
bool HandOverToRunningInstance(const QByteArray& macro, TInstanceLock& lock, bool& becameFirst,
                               int retryMs = 5000);

// The receiving side: queues every macro that arrives and runs the queue
// one macro per idle moment, never while a modal dialog is open.
class TDdeServer : public QObject {
    Q_OBJECT

public:
    explicit TDdeServer(QObject* parent = nullptr);
    ~TDdeServer() override;
    // Serves the channel; a channel left by an ended process is removed
    // first (call only while holding the instance lock).
    bool Listen(const QString& name = InstanceServerName());
    // Queues a macro as if it had arrived.
    void Enqueue(const QByteArray& macro);
    qsizetype PendingCount() const { return FPending.size(); }

signals:
    // After a queued macro ran (also when it failed).
    void MacroExecuted();

private:
    void AcceptConnection();
    void OnIdle();

    QLocalServer* FServer = nullptr;
    QTimer* FIdle = nullptr;
    QList<QByteArray> FPending;
    bool FWarned = false;
};

// Executes a macro in the program: FileOpen and CommandLine open documents
// for editing, BringToFront raises the active window.
void ExecuteProgramMacro(const QByteArray& macro);
