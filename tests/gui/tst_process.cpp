// The quorvat program itself, started as a second process on the offscreen
// platform. QUORVAT_CLOSE_WINDOWS makes it close one window (or message box)
// at a time through the window system's close path and report it, so the
// test sees which windows were shown and how the program ended.

#include "GuiTestUtil.h"
#include "store/TavOpen.h"
#include "support/UserInteraction.h"

#include <QProcess>
#include <QtTest>

// Starts the program as a child process for each case and checks which windows and dialogs it
// closed, its exit status and the settings it left behind.
class TestProcess : public QObject {
    Q_OBJECT

private:
    // Holds the catalogs written in initTestCase and serves as each child's working directory, so
    // bare names such as "Erdkunde.kat" resolve to these files.
    QTemporaryDir FDir;

    QString Path(const QString& name) const { return FDir.filePath(name); }

    // Outcome of one run; ExitCode -1 and CrashExit stay as they are when the child does not
    // finish in time, so a hung run fails every exit check.
    struct TRun {
        int ExitCode = -1;
        QProcess::ExitStatus Status = QProcess::CrashExit;
        QStringList Closed; // "window <title>" or "dialog <text>"
        QString Errors;
    };

    // Runs the program with the given arguments and a separate settings directory, waits up to 60
    // seconds, and collects the closed windows from what the child wrote to standard error.
    TRun Run(const QStringList& arguments, const QString& configHome)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Each run gets its own configuration directory, so runs share no settings and
        // recentFilesReachTheSettingsFile can read the file that one run wrote.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        env.insert(QStringLiteral("QUORVAT_CLOSE_WINDOWS"), QStringLiteral("250"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(FDir.path());
        process.start(QStringLiteral(QUORVAT_APP), arguments);
        TRun run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            // Waits again after killing, so the child has ended before the QProcess goes out of
            // scope.
            process.waitForFinished();
            return run;
        }
        run.ExitCode = process.exitCode();
        run.Status = process.exitStatus();
        run.Errors = QString::fromUtf8(process.readAllStandardError());
        // Only lines with this prefix are kept. For example, 'quorvat: closing window
        // "Erdkunde.kat"' becomes 'window Erdkunde.kat'.
        const QString prefix = QStringLiteral("quorvat: closing ");
        for (const QString& line : run.Errors.split(QLatin1Char('\n'))) {
            if (!line.startsWith(prefix))
                continue;
            QString rest = line.mid(prefix.size());
            rest.remove(QLatin1Char('"'));
            // Non-breaking spaces become plain spaces, so the expected prefixes, which are written
            // with ordinary spaces, can match.
            run.Closed << rest.replace(QChar(0xa0), QLatin1Char(' '));
        }
        return run;
    }

private slots:
    void initTestCase()
    {
        WriteCatalogFile(Path(QStringLiteral("Erdkunde.kat")), "Erdkunde");
        // A seven-byte file that the program must refuse; the tests expect an error dialog that
        // names it.
        WriteBytes(Path(QStringLiteral("kaputt.kat")), QByteArray("KATL\x01\x02\x03", 7));
    }

    void endsWithTheLastWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Expected prefixes only, because dialog texts go on beyond them; each row lists the error
        // dialog first and then the window left open.
        QTest::addColumn<QStringList>("closed"); // start of each closed thing, in order
        QTest::newRow("no argument") << QStringList() << QStringList({"window Quorvat 4"});
        QTest::newRow("catalog") << QStringList({"Erdkunde.kat"})
                                 << QStringList({"window Erdkunde.kat"});
        QTest::newRow("damaged and good")
            << QStringList({"kaputt.kat", "Erdkunde.kat"})
            << QStringList({"dialog Die Datei", "window Erdkunde.kat"});
        QTest::newRow("damaged only")
            << QStringList({"kaputt.kat"}) << QStringList({"dialog Die Datei", "window Quorvat 4"});
        QTest::newRow("good and missing")
            << QStringList({"Erdkunde.kat", "fehlt.kat"})
            << QStringList({"dialog Beim Öffnen der Datei", "window Erdkunde.kat"});
        QTest::newRow("missing") << QStringList({"fehlt.kat"})
                                 << QStringList(
                                        {"dialog Beim Öffnen der Datei", "window Quorvat 4"});
    }
    void endsWithTheLastWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, closed);
        QTemporaryDir config;
        TRun run = Run(arguments, config.path());
        QCOMPARE(run.Status, QProcess::NormalExit);
        QVERIFY2(run.ExitCode == 0, qPrintable(run.Errors));
        // Sizes are compared first, so the loop below never indexes past run.Closed.
        QCOMPARE(run.Closed.size(), closed.size());
        for (int i = 0; i < closed.size(); ++i)
            QVERIFY2(run.Closed[i].startsWith(closed[i]), qPrintable(run.Closed.join('|')));
        // For the damaged file, the first dialog must name the file as not valid.
        if (arguments.contains(QStringLiteral("kaputt.kat")))
            QVERIFY2(run.Closed[0].contains(QStringLiteral("kaputt.kat ist keine gültige")),
                     qPrintable(run.Closed[0]));
    }

    // A catalog that this process has open for changing: the program shows
    // the open dialog with the message for a file in use (closing it gives
    // up) and opens no second copy for changing.
    void fileInUseByAnotherProcess()
    {
        TScriptedInteraction quiet;
        TUserInteractionScope scope(&quiet);
        // Keeps the catalog open in this test process for the whole child run, so the child finds
        // it in use; the scripted interaction above keeps this process from asking anything.
        auto held = OpenTavDocument(Path(QStringLiteral("Erdkunde.kat")).toStdString());
        QTemporaryDir config;
        TRun run = Run({QStringLiteral("Erdkunde.kat")}, config.path());
        QVERIFY2(run.ExitCode == 0, qPrintable(run.Errors));
        QCOMPARE(run.Closed.size(), 2);
        QVERIFY2(run.Closed[0].startsWith(QStringLiteral("dialog Beim Öffnen der Datei")) &&
                     run.Closed[0].contains(
                         QStringLiteral("Die Datei wird von einem anderen Prozess verwendet.")),
                 qPrintable(run.Closed[0]));
        QVERIFY2(run.Closed[1].startsWith(QStringLiteral("window Quorvat 4")),
                 qPrintable(run.Closed[1]));
    }

    void recentFilesReachTheSettingsFile()
    {
        QTemporaryDir config;
        TRun run = Run({QStringLiteral("Erdkunde.kat")}, config.path());
        QCOMPARE(run.ExitCode, 0);
        // The settings file lies under the configuration directory passed to Run.
        QFile ini(config.path() + QStringLiteral("/Velmora/Quorvat.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(ini.readAll());
        QVERIFY2(
            text.contains(QStringLiteral("tav1=\"%1\"").arg(Path(QStringLiteral("Erdkunde.kat")))),
            qPrintable(text));
        // The window's placement is kept under its own name.
        QVERIFY2(text.contains(QStringLiteral("[Windows]")), qPrintable(text));
    }
};

// The test process itself needs no GUI; only the child runs on the offscreen platform.
QTEST_GUILESS_MAIN(TestProcess)
#include "tst_process.moc"
