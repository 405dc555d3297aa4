// The help pages written out for the browser, the help command and the
// about window.

#include "GuiTestUtil.h"

#include "shell/EmptyEditor.h"
#include "shell/HelpCommands.h"
#include "shell/Startup.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

// The seven pages that every written help folder must hold. pagesAndTheirLinks reads each one and
// needs more than seven links per page on average.
const QStringList Pages = {
    QStringLiteral("index.html"),     QStringLiteral("kataloge.html"),
    QStringLiteral("aufgaben.html"),  QStringLiteral("arbeiten.html"),
    QStringLiteral("sitzungen.html"), QStringLiteral("statistik.html"),
    QStringLiteral("tasten.html"),
};

// Returns the whole file decoded as UTF-8, or an empty string when it cannot be opened, so a
// missing page fails the "<h1>" check instead of stopping the run.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// One started main window is shared by all test functions, and every help request goes to a
// recording opener instead of a browser.
class TestHelp : public QObject {
    Q_OBJECT

    std::unique_ptr<TSettingsSandbox> FSettings;
    TEmptyEditor* FMain = nullptr;
    TRecordingInteraction FUi;
    QList<QUrl> FOpened;

    // Help pages are expected in the per-user application data folder, under "/help/" plus the
    // application version that initTestCase sets to "4.0".
    QString HelpFolder() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
               QStringLiteral("/help/4.0");
    }

private slots:
    void initTestCase()
    {
        // Test mode must be on before anything asks for a standard location, so that the pages go
        // to a test folder and not to the user's own.
        QStandardPaths::setTestModeEnabled(true);
        FSettings = std::make_unique<TSettingsSandbox>();
        SetUpShellTestApplication([] {});
        // HelpFolder and the about window both rely on this version string.
        QCoreApplication::setApplicationVersion(QStringLiteral("4.0"));
        // Every help URL is recorded and reported as opened. browserFailureIsShown swaps this
        // opener for a failing one and puts it back afterwards.
        SetHelpUrlOpener([this](const QUrl& url) {
            FOpened.append(url);
            return true;
        });
        // Any help folder left from an earlier run is removed, so the first write has to create
        // every page.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
             QStringLiteral("/help"))
            .removeRecursively();
        FMain = StartQuorvat({});
        QVERIFY(FMain);
        SetUserInteraction(&FUi);
    }

    void cleanupTestCase()
    {
        EndQuorvat();
        SetHelpUrlOpener({});
        SetUserInteraction(nullptr);
    }

    // Each test checks FOpened starting from an empty list.
    void init() { FOpened.clear(); }

    // Every page is written, and every link leads to a file written beside it.
    void pagesAndTheirLinks()
    {
        QString folder = WriteHelpPages();
        QCOMPARE(folder, HelpFolder());
        QRegularExpression href(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
        int links = 0;
        for (const QString& page : Pages) {
            QString text = ReadText(folder + QLatin1Char('/') + page);
            QVERIFY2(text.contains(QStringLiteral("<h1>")), qPrintable(page));
            for (const auto& match : href.globalMatch(text)) {
                // Only the part before any '#' names the file, so a link to "tasten.html#f1" is
                // checked as tasten.html.
                QString target = match.captured(1).section(QLatin1Char('#'), 0, 0);
                // A target with a colon, such as an http: or file: link, fails the test, so every
                // link must be relative to the folder.
                QVERIFY2(!target.contains(QLatin1Char(':')), qPrintable(page + " " + target));
                QVERIFY2(QFile::exists(folder + QLatin1Char('/') + target),
                         qPrintable(page + " -> " + target));
                ++links;
            }
        }
        // With seven pages, at least 50 links must be found in total.
        QVERIFY(links > Pages.size() * 7);
    }

    // A page changed or removed on disk is written again; the rest stays.
    void pagesAreRepaired()
    {
        QString folder = WriteHelpPages();
        QString index = folder + QStringLiteral("/index.html");
        QString original = ReadText(index);
        QVERIFY(QFile::remove(folder + QStringLiteral("/tasten.html")));
        // The start page now holds other content. The next write must bring back the original text
        // and recreate the removed page.
        WriteBytes(index, "kaputt");
        WriteHelpPages();
        QCOMPARE(ReadText(index), original);
        QVERIFY(QFile::exists(folder + QStringLiteral("/tasten.html")));
    }

    // F1 and the menu command ask for the start page in the written folder.
    void helpOpensTheStartPage()
    {
        QAction* help = FMain->findChild<QAction*>(QStringLiteral("actHelpHelp"));
        QVERIFY(help);
        QVERIFY(help->shortcuts().contains(QKeySequence(Qt::Key_F1)));
        // With the folder gone, the command itself must write the pages before it opens the start
        // page.
        QDir(HelpFolder()).removeRecursively();
        help->trigger();
        QUrl start = QUrl::fromLocalFile(HelpFolder() + QStringLiteral("/index.html"));
        QCOMPARE(FOpened, QList<QUrl>{start});
        QVERIFY(QFile::exists(start.toLocalFile()));

        // The window has to be active for the F1 key click to reach the shortcut.
        FMain->show();
        FMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FMain));
        QTest::keyClick(FMain, Qt::Key_F1);
        QCOMPARE(FOpened, (QList<QUrl>{start, start}));
    }

    // A browser that does not start is reported, not passed over.
    void browserFailureIsShown()
    {
        // The failing opener is replaced again right after the trigger, so later tests keep
        // recording.
        SetHelpUrlOpener([](const QUrl&) { return false; });
        FMain->findChild<QAction*>(QStringLiteral("actHelpHelp"))->trigger();
        SetHelpUrlOpener([this](const QUrl& url) {
            FOpened.append(url);
            return true;
        });
        // The two lines of the message are joined by CR LF.
        QVERIFY(FUi.Shown("Die Hilfe konnte nicht aufgerufen werden:\r\n"
                          "Der Browser konnte nicht gestartet werden."));
    }

    void aboutWindow()
    {
        std::unique_ptr<QDialog> form(MakeAboutForm(FMain));
        // Looks up a label by object name. A missing label gives an empty string, so the checks
        // below fail instead of dereferencing null.
        auto text = [&](const char* name) {
            auto* label = form->findChild<QLabel*>(QString::fromLatin1(name));
            return label ? label->text() : QString();
        };
        QVERIFY(text("Title").contains(QStringLiteral("Quorvat 4.0")));
        QCOMPARE(text("Version"), QStringLiteral("Version 4.0"));
        QVERIFY(text("Copyright").contains(QStringLiteral("Velmora")));
        QVERIFY(!text("Description").isEmpty());
        auto* help = form->findChild<QPushButton*>(QStringLiteral("HelpButton"));
        QVERIFY(help);
        help->click();
        // The dialog's help button opens the same start page as the menu command.
        QCOMPARE(FOpened.size(), 1);
        QVERIFY(FOpened.front().toLocalFile().endsWith(QStringLiteral("/index.html")));
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
