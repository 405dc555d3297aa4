// The session sounds: the settings semantics, the setup dialog, and playing
// on a machine without audio output.

#include "sessions/Sound.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

// Tests the session sounds against a hook that records each play request, with settings redirected
// into a temporary folder, so no real settings file is touched and no audio device is needed. The
// helpers set the in-memory sound setup directly, and AnswerDialog scripts the next setup dialog.
// init resets the recorded requests and the setup before every test, so each test starts with
// every category at its built-in sound and AllOff false. The tests cover how a setup text turns
// into a source, saving and loading, the dialog's cancel and OK paths, and requests made without a
// device or from a worker thread.
class TestSounds : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // One recorded play request, including whether the hook ran on the application's main thread.
    struct TRequest {
        int N;
        QUrl Source;
        bool OnGuiThread;
    };
    std::vector<TRequest> FRequests;

    // Texts are given in category order, so the third text belongs to scAnswer. Every later
    // category is cleared, which means the built-in sound; a call with an empty list therefore
    // resets the whole setup.
    void SetTexts(std::initializer_list<QString> texts, bool allOff = false)
    {
        TSoundSetup& setup = SoundSetup();
        setup.AllOff = allOff;
        size_t i = 0;
        for (const QString& text : texts)
            setup.Texts[i++] = text;
        for (; i < SoundCount; ++i)
            setup.Texts[i].clear();
    }

    // The hook clears itself on its first call, so only the next dialog is answered. The answer is
    // deferred by a zero timer until the dialog's event loop runs, and the dialog is its context,
    // so the answer is dropped if the dialog is destroyed first.
    static void AnswerDialog(std::function<void(TSoundSetupDialog&)> answer, bool ok)
    {
        SetSoundSetupHook([answer, ok](TSoundSetupDialog& dialog) {
            SetSoundSetupHook({});
            QTimer::singleShot(0, &dialog, [&dialog, answer, ok] {
                answer(dialog);
                ok ? dialog.accept() : dialog.reject();
            });
        });
    }

private slots:
    void initTestCase()
    {
        // Both the settings format and plain INI files point into the temporary folder for the
        // user scope.
        QSettings::setPath(TSettings::Format(), QSettings::UserScope, FDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FDir.path());
        SetSoundHook([this](int n, const QUrl& source) {
            FRequests.push_back({n, source, QThread::currentThread() == qApp->thread()});
        });
    }

    void cleanupTestCase()
    {
        // The hook is removed before the sounds are cleaned up, because it captures this test
        // object.
        SetSoundHook({});
        CleanupSounds();
    }

    void init()
    {
        FRequests.clear();
        SetTexts({});
    }

    void sources_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allOff");
        QTest::addColumn<QString>("expected");
        // An empty text selects the built-in sound and "-" silences the category. A path becomes a
        // file URL even if the file does not exist, and AllOff overrides every text with an empty
        // source.
        QTest::newRow("built-in") << QString() << false << QStringLiteral("qrc:/sounds/answer.wav");
        QTest::newRow("silent") << QStringLiteral("-") << false << QString();
        QTest::newRow("file") << QStringLiteral("/tmp/gibt-es-nicht.wav") << false
                              << QStringLiteral("file:///tmp/gibt-es-nicht.wav");
        QTest::newRow("all off, built-in") << QString() << true << QString();
        QTest::newRow("all off, file") << QStringLiteral("/tmp/a.wav") << true << QString();
    }

    void sources()
    {
        QFETCH(QString, text);
        QFETCH(bool, allOff);
        QFETCH(QString, expected);
        SetTexts({{}, {}, text}, allOff);
        QCOMPARE(SoundSource(scAnswer).toString(), expected);
        // Bit 7 of the number does not change the category.
        QCOMPARE(SoundSource(scAnswer | 0x80).toString(), expected);
    }

    void builtInSoundsAreWaves()
    {
        // Sound numbers run from 1 to SoundCount. mid(3) turns "qrc:/sounds/x.wav" into the
        // resource path ":/sounds/x.wav".
        for (int n = 1; n <= SoundCount; ++n) {
            QString path = SoundSource(n).toString().mid(3); // ":/sounds/..."
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QByteArray head = file.read(12);
            // A WAVE file starts with "RIFF" in bytes 0 to 3 and "WAVE" in bytes 8 to 11. The size
            // check rejects near-empty files.
            QCOMPARE(head.left(4), QByteArray("RIFF"));
            QCOMPARE(head.mid(8, 4), QByteArray("WAVE"));
            QVERIFY(file.size() > 1000);
        }
    }

    void saveAndLoad()
    {
        SetTexts({QStringLiteral("-"), {}, QStringLiteral("/home/x/frage.wav")}, true);
        SaveSoundSetup();
        TSettings& settings = AppSettings();
        QVERIFY(settings.ReadBool(QStringLiteral("Sounds"), QStringLiteral("AllOff"), false));
        // Texts 0, 1 and 2 are stored under the keys Click, Question and Answer.
        QCOMPARE(settings.ReadString(QStringLiteral("Sounds"), QStringLiteral("Click")),
                 QStringLiteral("-"));
        // An empty text is stored by deleting the value.
        QVERIFY(!settings.ValueExists(QStringLiteral("Sounds"), QStringLiteral("Question")));
        QCOMPARE(settings.ReadString(QStringLiteral("Sounds"), QStringLiteral("Answer")),
                 QStringLiteral("/home/x/frage.wav"));
        SetTexts({});
        LoadSoundSetup();
        QVERIFY(SoundSetup().AllOff);
        QCOMPARE(SoundSetup().Texts[0], QStringLiteral("-"));
        QCOMPARE(SoundSetup().Texts[2], QStringLiteral("/home/x/frage.wav"));
        // Saving an empty setup deletes the stored values again, so later tests start without
        // them.
        SetTexts({});
        SaveSoundSetup();
        QVERIFY(!settings.ValueExists(QStringLiteral("Sounds"), QStringLiteral("Click")));
    }

    void cancelRestoresEveryCategory()
    {
        SetTexts({{}, QStringLiteral("-"), QStringLiteral("/a.wav")});
        AnswerDialog(
            [](TSoundSetupDialog& d) {
                QCOMPARE(d.windowTitle(), QStringLiteral("Klänge"));
                QCOMPARE(d.CategoryList()->count(), SoundCount);
                QCOMPARE(d.CategoryList()->item(3)->text(), QStringLiteral("Völlig richtig"));
                // Three categories changed by the user.
                d.CategoryList()->setCurrentRow(0);
                QVERIFY(d.StandardRadio()->isChecked());
                d.OffRadio()->click();
                d.CategoryList()->setCurrentRow(1);
                QVERIFY(d.OffRadio()->isChecked());
                d.StandardRadio()->click();
                d.CategoryList()->setCurrentRow(2);
                QVERIFY(d.FileRadio()->isChecked());
                QCOMPARE(d.SoundFileEdit()->text(), QStringLiteral("/a.wav"));
                QVERIFY(d.SoundFileButton()->isEnabled());
                d.OffRadio()->click();
                QVERIFY(!d.SoundFileButton()->isEnabled());
                // The dialog edits the live setup while it is open, which is why cancelling must
                // restore every category it touched.
                QCOMPARE(SoundSetup().Texts[0], QStringLiteral("-"));
            },
            false);
        QVERIFY(!ShowSoundSetup());
        QCOMPARE(SoundSetup().Texts[0], QString());
        QCOMPARE(SoundSetup().Texts[1], QStringLiteral("-"));
        QCOMPARE(SoundSetup().Texts[2], QStringLiteral("/a.wav"));
    }

    void okStoresChoices()
    {
        SetTexts({QStringLiteral("/a.wav")});
        // Storing "/a.wav" first lets the test see OK delete the Click value after the category is
        // switched back to its standard sound.
        SaveSoundSetup();
        AnswerDialog(
            [](TSoundSetupDialog& d) {
                d.CategoryList()->setCurrentRow(0);
                d.StandardRadio()->click();
                d.AllSoundsOffCheck()->setChecked(true);
            },
            true);
        QVERIFY(ShowSoundSetup());
        QVERIFY(SoundSetup().AllOff);
        QVERIFY(!AppSettings().ValueExists(QStringLiteral("Sounds"), QStringLiteral("Click")));
        QVERIFY(AppSettings().ReadBool(QStringLiteral("Sounds"), QStringLiteral("AllOff"), false));
        SetTexts({});
        SaveSoundSetup();
    }

    // Without an audio device every sound request returns at once, fails
    // nothing, and the event loop goes on.
    void playingWithoutDevice()
    {
        // Number 0 is included, so there is one more request than there are categories. Request 4
        // is therefore scCorrect.
        for (int n = 0; n <= SoundCount; ++n)
            TavPlaySound(n);
        QCOMPARE(int(FRequests.size()), SoundCount + 1);
        QCOMPARE(FRequests[4].N, int(scCorrect));
        QCOMPARE(FRequests[4].Source.toString(), QStringLiteral("qrc:/sounds/correct.wav"));
        bool reached = false;
        // A zero timer that fires proves the play requests did not block the event loop.
        QTimer::singleShot(0, this, [&] { reached = true; });
        QTRY_VERIFY(reached);
        SetTexts({}, true);
        TavPlaySound(scWrong);
        QVERIFY(FRequests.back().Source.isEmpty());
        // Even scNone reaches the hook.
        TavPlaySound(scNone);
        QCOMPARE(FRequests.back().N, int(scNone));
    }

    // A request from another thread is carried out on the user-interface
    // thread, the only one that reads the settings.
    void requestFromWorkerThread()
    {
        std::thread worker([] { TavPlaySound(scMedium); });
        worker.join();
        // The request is queued to the main thread, so QTRY_COMPARE spins the event loop until the
        // hook has run there.
        QTRY_COMPARE(int(FRequests.size()), 1);
        QCOMPARE(FRequests[0].N, int(scMedium));
        QVERIFY(FRequests[0].OnGuiThread);
    }
};

QTEST_MAIN(TestSounds)
#include "tst_sounds.moc"
