// The hand-over between two starts of the program: the splitting of command
// lines, the command language, the queue of the receiving side, and real
// second processes of the program on the offscreen platform.

#include "GuiTestUtil.h"
#include "shell/DdeCommands.h"
#include "shell/SingleInstance.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"

#include <QDialog>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

// Starts real copies of the program with their own settings folder and reads what they report on
// stderr; the in-process tests reach the same channel by setting XDG_CONFIG_HOME through
// TConfigScope.
class TestSingleInstance : public QObject {
    Q_OBJECT

private:
    // Holds the two catalogs written in initTestCase and is the working folder of every started
    // program, so the bare names "Erdkunde.kat" and "Geschichte.kat" resolve there.
    QTemporaryDir FDir;

    QString Path(const QString& name) const { return FDir.filePath(name); }

    // The program with its own settings folder; QUORVAT_CLOSE_WINDOWS makes
    // it close its windows one by one and report them on stderr.
    std::unique_ptr<QProcess> Start(const QStringList& arguments, const QString& configHome,
                                    bool awaitHandOver = false)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Programs started with the same folder share the lock and channel, so each test passes a
        // temporary folder of its own and programs of different tests never meet.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        env.insert(QStringLiteral("QUORVAT_CLOSE_WINDOWS"), QStringLiteral("250"));
        // Set only for the first program of the hand-over tests.
        if (awaitHandOver)
            env.insert(QStringLiteral("QUORVAT_AWAIT_HANDOVER"), QStringLiteral("1"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(FDir.path());
        // The program path comes from a build macro; the call returns without waiting for the
        // program to start.
        process->start(QStringLiteral(QUORVAT_APP), arguments);
        return process;
    }

    // Waits until the program's stderr shows `text`; returns all of it.
    static bool WaitForOutput(QProcess& process, QString& output, const QString& text)
    {
        // At most a minute in all; each round waits up to one second for more stderr, so the
        // deadline and the program's state are checked at least once a second.
        QDeadlineTimer deadline(60000);
        while (!output.contains(text)) {
            // On failure, output still holds everything read so far, which the callers print.
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(1000);
            output += QString::fromUtf8(process.readAllStandardError());
        }
        return true;
    }

    static QStringList Closed(const QString& output)
    {
        QStringList closed;
        const QString prefix = QStringLiteral("quorvat: closing ");
        // Each report line loses its prefix and double quotes, no-break spaces become plain ones,
        // and only the first two blank-separated words stay: the kind and the name.
        for (const QString& line : output.split(QLatin1Char('\n')))
            if (line.startsWith(prefix))
                closed << line.mid(prefix.size())
                              .remove(QLatin1Char('"'))
                              .replace(QChar(0xa0), QLatin1Char(' '))
                              .section(QLatin1Char(' '), 0, 1); // "window Name.kat"
        return closed;
    }

    // Lets the program end and collects what it reported.
    static QString Finish(QProcess& process, QString output)
    {
        // After a minute the program is killed; the second wait then collects it, so its exit code
        // and remaining stderr can be read.
        if (!process.waitForFinished(60000))
            process.kill();
        process.waitForFinished();
        return output + QString::fromUtf8(process.readAllStandardError());
    }

    // Names the channel of a program started with `configHome`.
    struct TConfigScope {
        // Initialized before the constructor body replaces the variable, and written back by the
        // destructor, so the change lasts only for the scope.
        QByteArray Old = qgetenv("XDG_CONFIG_HOME");
        explicit TConfigScope(const QString& folder)
        {
            // The lock and InstanceServerName() depend on this variable, so in-process code then
            // uses the same channel as a program started with this folder.
            qputenv("XDG_CONFIG_HOME", folder.toUtf8());
        }
        ~TConfigScope() { qputenv("XDG_CONFIG_HOME", Old); }
    };

private slots:
    void initTestCase()
    {
        // Written once, before any test, into FDir, where the started programs look for them.
        WriteCatalogFile(Path(QStringLiteral("Erdkunde.kat")), "Erdkunde");
        WriteCatalogFile(Path(QStringLiteral("Geschichte.kat")), "Geschichte");
    }

    // Quotes are stripped only when they enclose a whole argument; a doubled quote inside stands
    // for one quote, an empty "" is skipped, and an unclosed or early-closed quote stays part of
    // the text. CR, LF and tab separate arguments like blanks.
    void splitCommandLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("blanks and controls")
            << QStringLiteral(" \t a\r\nb  ") << QStringList({"a", "b"});
        QTest::newRow("quoted with blank")
            << QStringLiteral("prog \"/a b/c.kat\" d") << QStringList({"prog", "/a b/c.kat", "d"});
        QTest::newRow("doubled quote") << QStringLiteral("\"a\"\"b\"") << QStringList({"a\"b"});
        QTest::newRow("empty quotes are skipped") << QStringLiteral("\"\" x") << QStringList({"x"});
        QTest::newRow("opening quote without closing")
            << QStringLiteral("\"/a b.kat") << QStringList({"\"/a b.kat"});
        QTest::newRow("closing quote not at the end")
            << QStringLiteral("\"a b\"c d") << QStringList({"\"a b\"c", "d"});
        QTest::newRow("quotes inside keep blanks")
            << QStringLiteral("x=\"a b\" y") << QStringList({"x=\"a b\"", "y"});
        QTest::newRow("umlaut") << QStringLiteral("Übung.kat") << QStringList({"Übung.kat"});
    }
    void splitCommandLine()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, arguments);
        QCOMPARE(SplitCommandLine(text), arguments);
    }

    void nextParamStrPositions()
    {
        // Two blanks, then the opening quote at index 2 and the closing quote at 6, so after the
        // first argument position is 7, just past the closing quote.
        QString text = QStringLiteral("  \"a b\" c");
        qsizetype position = 0;
        QCOMPARE(NextParamStr(text, position), QStringLiteral("a b"));
        QCOMPARE(position, 7);
        QCOMPARE(NextParamStr(text, position), QStringLiteral("c"));
        // After the last argument, position equals the text's length, 9.
        QCOMPARE(position, text.size());
    }

    // Whatever the names, the joined line splits into them again.
    void joinSplitsBack()
    {
        // Quotes at either end, in the middle and doubled, a tab and umlauts: JoinCommandLine must
        // quote each name so that splitting gives the same list back.
        const QStringList names = {"/tmp/a b.kat", "\"quoted\"", "x\"y", "tab\there",
                                   "Ä ö.kat",      "plain",      "\"a",  "a\"\""};
        QCOMPARE(SplitCommandLine(JoinCommandLine(names)), names);
    }

    // Macros are raw bytes, and the log records each action called, in order. Command words match
    // in any case, commands part at '|', CR LF or LF, and NULs and empty parts do nothing. A UTF8
    // or UTF7 word sets how the following file names are decoded and Ansi switches back, so
    // "a+AOQ-" stays literal. An unknown word raises an error, and the commands after it never
    // run.
    void interpreter_data()
    {
        QTest::addColumn<QByteArray>("macro");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("hand-over") << HandOverMacro(QStringLiteral("/p/quorvat \"/a b.kat\""))
                                   << QStringList({"front", "line /p/quorvat \"/a b.kat\""});
        QTest::newRow("any case, lines and blanks")
            << QByteArray("  bringtofront \r\nNOOP\nfileopen /x.kat") + QByteArray(1, '\0')
            << QStringList({"front", "open /x.kat"});
        QTest::newRow("UTF8 umlaut path") << QByteArray("UTF8|FileOpen /tmp/\xc3\x9c"
                                                        "bung \xc3\xa4.kat")
                                          << QStringList({QStringLiteral("open /tmp/Übung ä.kat")});
        QTest::newRow("UTF7") << QByteArray("UTF7|FileOpen /tmp/+ANw-bung+-1.kat")
                              << QStringList({QStringLiteral("open /tmp/Übung+1.kat")});
        QTest::newRow("back to Ansi") << QByteArray("UTF7|Ansi|FileOpen a+AOQ-")
                                      << QStringList({QStringLiteral("open a+AOQ-")});
        QTest::newRow("unknown word drops the rest")
            << QByteArray("NoOp|Open x.kat|FileOpen y.kat")
            << QStringList({"error Unbekannter DDE-Befehl <Open x.kat>"});
        QTest::newRow("empty") << QByteArray("|\0|", 3) << QStringList();
    }
    void interpreter()
    {
        QFETCH(QByteArray, macro);
        QFETCH(QStringList, log);
        QStringList done;
        // Each action only logs, so the test sees which ones ran and in which order.
        TDdeActions actions;
        actions.BringToFront = [&] { done << QStringLiteral("front"); };
        actions.FileOpen = [&](const QString& name) { done << QStringLiteral("open ") + name; };
        actions.CommandLine = [&](const QString& line) { done << QStringLiteral("line ") + line; };
        try {
            ExecuteDdeMacro(macro, actions);
        } catch (const ETavError& error) {
            // The error's message becomes the last log entry, after the actions that ran before
            // it.
            done << QStringLiteral("error ") + QString::fromUtf8(error.what());
        }
        QCOMPARE(done, log);
    }

    void processCommandLineSkipsTheProgram()
    {
        QStringList opened;
        QString program = QCoreApplication::applicationFilePath();
        // The first argument equals the program path and is skipped; the second call below has no
        // program path and opens its only name.
        ProcessCommandLine(JoinCommandLine({program, "/a b.kat", "c.kat"}), program,
                           [&](const QString& name) { opened << name; });
        QCOMPARE(opened, QStringList({"/a b.kat", "c.kat"}));
        opened.clear();
        ProcessCommandLine(QStringLiteral("d.kat"), program,
                           [&](const QString& name) { opened << name; });
        QCOMPARE(opened, QStringList({"d.kat"}));
    }

    // Macros wait while a modal dialog is open; the notice comes once.
    void deferredUnderModalDialog()
    {
        // The scripted interaction collects the messages that would be shown, so the notice can be
        // counted without a real message box.
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        TDdeServer server;
        QSignalSpy executed(&server, &TDdeServer::MacroExecuted);
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        // Enqueueing before the dialog is the active modal widget would let the macros run at
        // once.
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        // Five bytes: the word and its terminating NUL.
        server.Enqueue(QByteArray("NoOp", 5));
        server.Enqueue(QByteArray("NoOp", 5));
        // Two queued macros give a single notice.
        QTRY_COMPARE(ui.Messages.size(), size_t(1));
        QVERIFY(QString::fromStdString(ui.Messages[0].Text)
                    .startsWith(QStringLiteral("Quorvat 4.0 zeigt im Moment mindestens einen "
                                               "modalen Dialog.")));
        QCOMPARE(executed.count(), 0);
        QCOMPARE(server.PendingCount(), 2);
        dialog.close();
        // Closing the dialog lets both waiting macros run.
        QTRY_COMPARE(executed.count(), 2);
        QCOMPARE(server.PendingCount(), 0);
        QCOMPARE(ui.Messages.size(), size_t(1));
    }

    // Several macros in one stream are each queued and acknowledged; a
    // stream that never ends a macro is cut off.
    void serverReceivesMacros()
    {
        // A folder of its own gives this server a channel that no started program uses.
        QTemporaryDir config;
        TConfigScope scope(config.path());
        TDdeServer server;
        QVERIFY(server.Listen());
        QSignalSpy executed(&server, &TDdeServer::MacroExecuted);
        QLocalSocket socket;
        socket.connectToServer(InstanceServerName());
        QVERIFY(socket.waitForConnected(5000));
        // Fifteen bytes holding two NUL-terminated macros, "NoOp" and "noop|NOOP".
        socket.write(QByteArray("NoOp\0noop|NOOP\0", 15));
        // One 0x06 byte comes back per macro received, so two macros give two bytes.
        QTRY_COMPARE(socket.bytesAvailable(), 2);
        QCOMPARE(socket.readAll(), QByteArray("\x06\x06"));
        QTRY_COMPARE(executed.count(), 2);
        // One byte over 1 MiB with no NUL: the server closes the connection and queues nothing
        // from it.
        socket.write(QByteArray((1 << 20) + 1, 'x'));
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(server.PendingCount(), 0);
    }

    // The second start hands its catalog to the first and ends; the first
    // shows it.
    void handOver()
    {
        QTemporaryDir config;
        // Only the first program gets the hand-over setting; the test waits for it to report that
        // it serves before starting the second.
        auto first = Start({QStringLiteral("Erdkunde.kat")}, config.path(), true);
        QString output;
        QVERIFY2(WaitForOutput(*first, output, QStringLiteral("quorvat: serving")),
                 qPrintable(output));
        auto second = Start({QStringLiteral("Geschichte.kat")}, config.path());
        // The second start must hand its catalog over and end on its own within five seconds with
        // code 0, without opening a window.
        QVERIFY(second->waitForFinished(5000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QVERIFY2(second->exitCode() == 0, second->readAllStandardError().constData());
        QVERIFY(Closed(QString::fromUtf8(second->readAllStandardError())).isEmpty());
        output = Finish(*first, output);
        QCOMPARE(first->exitCode(), 0);
        // The first program closes the handed-over catalog first, then its own.
        QCOMPARE(Closed(output), QStringList({"window Geschichte.kat", "window Erdkunde.kat"}));
    }

    // A first program that was killed leaves its lock and channel behind: the
    // next start takes both over and serves.
    void staleChannelAfterKill()
    {
        QTemporaryDir config;
        auto first = Start({}, config.path(), true);
        QString output;
        QVERIFY2(WaitForOutput(*first, output, QStringLiteral("quorvat: serving")),
                 qPrintable(output));
        ::kill(pid_t(first->processId()), SIGKILL);
        first->waitForFinished();
        auto next = Start({QStringLiteral("Erdkunde.kat")}, config.path());
        output = Finish(*next, {});
        QCOMPARE(next->exitCode(), 0);
        // The next start must itself report serving and then open its catalog.
        QVERIFY2(output.contains(QStringLiteral("quorvat: serving")), qPrintable(output));
        QCOMPARE(Closed(output), QStringList({"window Erdkunde.kat"}));
    }

    // When the lock is held and nobody takes the macro (no channel yet, or a
    // channel that never answers), the start opens its documents itself.
    void fallbackWhenNobodyAnswers_data()
    {
        QTest::addColumn<bool>("silentServer");
        QTest::newRow("not serving") << false;
        QTest::newRow("no answer") << true;
    }
    void fallbackWhenNobodyAnswers()
    {
        QFETCH(bool, silentServer);
        QTemporaryDir config;
        TConfigScope scope(config.path());
        // The test holds the lock, so the started program takes itself as a second instance.
        TInstanceLock lock;
        QVERIFY(lock.TryLock());
        QLocalServer silent;
        if (silentServer) {
            // Removes a leftover channel of that name before listening; the silent server accepts
            // connections but never answers.
            QLocalServer::removeServer(InstanceServerName());
            QVERIFY(silent.listen(InstanceServerName()));
        }
        auto second = Start({QStringLiteral("Erdkunde.kat")}, config.path());
        // Waiting up to a minute covers the program's wait for an answer before it gives up.
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 60000);
        QString output = Finish(*second, {});
        QCOMPARE(second->exitCode(), 0);
        // Both cases report the missing answer, and the started program then opens the catalog
        // itself.
        QVERIFY2(output.contains(QStringLiteral("did not answer")), qPrintable(output));
        QCOMPARE(Closed(output), QStringList({"window Erdkunde.kat"}));
    }
};

// Builds the application object that the dialog and local sockets need, then runs the slots in
// declaration order.
QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
