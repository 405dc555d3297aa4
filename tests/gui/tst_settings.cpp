// The settings store in a real INI file: kinds of values, hand-edited
// values, the recent-files list and the search history, window placements.

#include "GuiTestUtil.h"

#include "shell/Commands.h"
#include "shell/CommonData.h"
#include "shell/FileHistory.h"
#include "shell/Settings.h"
#include "shell/WindowPlacement.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

// A forked child of this (threaded) program ends without the leak check:
// its leak report would be about the parent's threads, not about the test.
static bool forkedChild = false;
// LeakSanitizer calls this hook when the process ends and skips its leak report if it returns
// nonzero, so only a process that set forkedChild opts out; the test runner itself is still
// checked.
extern "C" int __lsan_is_turned_off()
{
    return forkedChild ? 1 : 0;
}

// Qt Test runs the private slots in declaration order; each test takes a fresh store from
// NewStore, so values written by one test never show up in another test's file.
class TestSettings : public QObject {
    Q_OBJECT

private:
    // Kept for the whole test object; storeLivesInTheSandbox expects every store file name to
    // start with its Folder().
    TSettingsSandbox FSandbox;
    // Numbers the stores NewStore hands out: the first is Test1, the second Test2. Tests that
    // reopen a file by name use the current value without raising it.
    int FCounter = 0;

    // A store of its own per test, so that no test sees another's values.
    std::unique_ptr<TSettings> NewStore(QString* fileName = nullptr)
    {
        auto store = std::make_unique<TSettings>();
        store->SetCompanyName(QStringLiteral("Velmora"));
        // Raised before use, so after the call FCounter equals the number in the new store's name,
        // which the reopening code in textAndIntegerSurviveTheFile relies on.
        store->SetApplicationName(QStringLiteral("Test%1").arg(++FCounter));
        if (fileName)
            *fileName = store->FileName();
        return store;
    }
    // A file that cannot be opened reads as empty text, so the callers' contains() checks fail and
    // print that empty text.
    static QString ReadFile(const QString& name)
    {
        QFile file(name);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    static void WriteFile(const QString& name, const QString& text)
    {
        // The store's folder need not exist yet when nothing was synced, so it is created before
        // the file is opened.
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile file(name);
        // On failure QVERIFY returns only from this helper; the calling test goes on and its later
        // checks fail against the missing text.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

private slots:
    // Must stay the first test: it expects the name Test1, which only the first NewStore call
    // gives.
    void storeLivesInTheSandbox()
    {
        QString name;
        auto store = NewStore(&name);
        QVERIFY(name.startsWith(FSandbox.Folder()));
        QVERIFY(name.endsWith(QStringLiteral("/Velmora/Test1.ini")));
        QCOMPARE(store->RegistryKey(), QStringLiteral("Software/Velmora/Test1"));
    }

    void textAndIntegerSurviveTheFile()
    {
        QString name;
        {
            // The inner block destroys the store after Sync, so the second reader below sees only
            // what reached the file.
            auto store = NewStore(&name);
            store->WriteString(QStringLiteral("Files"), QStringLiteral("tav1"),
                               QStringLiteral("/home/anna/Prüfung \"A\"\\B.kat"));
            store->WriteString(QStringLiteral("Update"), QStringLiteral("LastCheck"),
                               QStringLiteral("20261212"));
            store->WriteInteger(QStringLiteral("Style"), QStringLiteral("Style"), 3);
            store->WriteBool(QStringLiteral("Sounds"), QStringLiteral("AllOff"), true);
            // Carriage return, line feed and tab inside a value must not split the INI line.
            store->WriteString(QStringLiteral("Search"), QStringLiteral("ft1"),
                               QStringLiteral("zwei\r\nZeilen\tmit Tab"));
            // Without Sync the text read from disk below may not yet hold these values.
            store->Sync();
        }
        QString text = ReadFile(name);
        // Text in quotes, integers bare.
        QVERIFY2(text.contains(QStringLiteral("LastCheck=\"20261212\"")), qPrintable(text));
        // The trailing newline shows the integer is written bare, with no quotes or trailing
        // blanks; the bool is expected as a bare 1 the same way.
        QVERIFY2(text.contains(QStringLiteral("Style=3\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("AllOff=1\n")), qPrintable(text));

        // Same company and the current FCounter, so this reader opens the file just written rather
        // than a new one.
        TSettings again;
        again.SetCompanyName(QStringLiteral("Velmora"));
        again.SetApplicationName(QStringLiteral("Test%1").arg(FCounter));
        QCOMPARE(again.ReadString(QStringLiteral("Files"), QStringLiteral("tav1")),
                 QStringLiteral("/home/anna/Prüfung \"A\"\\B.kat"));
        QCOMPARE(again.ReadString(QStringLiteral("Search"), QStringLiteral("ft1")),
                 QStringLiteral("zwei\r\nZeilen\tmit Tab"));
        QVERIFY(again.IsTextValue(QStringLiteral("Update"), QStringLiteral("LastCheck")));
        // IsTextValue tells a quoted value from a bare one; the bare integer reads as not text.
        QVERIFY(!again.IsTextValue(QStringLiteral("Style"), QStringLiteral("Style")));
        QCOMPARE(again.ReadInteger(QStringLiteral("Style"), QStringLiteral("Style"), 0), 3);
        // A bare integer can still be read as text, giving its digits.
        QCOMPARE(again.ReadString(QStringLiteral("Style"), QStringLiteral("Style")),
                 QStringLiteral("3"));
        QCOMPARE(again.ReadBool(QStringLiteral("Sounds"), QStringLiteral("AllOff"), false), true);
        // A number stored as text reads as a number too.
        QCOMPARE(again.ReadInteger(QStringLiteral("Update"), QStringLiteral("LastCheck"), 0),
                 20261212);
    }

    // Each row is one hand-written line in section S; the reader asks with default -7 for integers
    // and "x" for text. "0x1F" gives 31 and "0X10" gives 16, quoted or bare; "abc" and a bare "0x"
    // without digits fall back to -7. Only the bare decimal -12 counts as not text, so bare hex
    // still counts as text. The empty quoted value reads as "", not the default "x", so an empty
    // value differs from a missing one.
    void handEditedValues_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("integer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isText");
        QTest::newRow("hex text") << "V=\"0x1F\"" << 31 << "0x1F" << true;
        QTest::newRow("bare hex") << "V=0x1F" << 31 << "0x1F" << true;
        QTest::newRow("upper hex") << "V=\"0X10\"" << 16 << "0X10" << true;
        QTest::newRow("letters") << "V=\"abc\"" << -7 << "abc" << true;
        QTest::newRow("bare letters") << "V=abc" << -7 << "abc" << true;
        QTest::newRow("short 0x") << "V=\"0x\"" << -7 << "0x" << true;
        QTest::newRow("decimal text") << "V=\"42\"" << 42 << "42" << true;
        QTest::newRow("negative") << "V=-12" << -12 << "-12" << false;
        QTest::newRow("empty text") << "V=\"\"" << -7 << "" << true;
    }
    void handEditedValues()
    {
        QFETCH(QString, line);
        QFETCH(int, integer);
        QFETCH(QString, text);
        QFETCH(bool, isText);
        QString name;
        auto store = NewStore(&name);
        // The first store has written nothing, so the hand-written line is the file's whole
        // content.
        WriteFile(name, QStringLiteral("[S]\n") + line + QStringLiteral("\n"));
        // Assigning destroys the first store object before the reader opens the file; the new
        // store itself is not used again.
        store = NewStore(); // a fresh name, then back to the written file
        TSettings reader;
        reader.SetCompanyName(QStringLiteral("Velmora"));
        // The base name of the written file, TestN without ".ini", makes the reader open exactly
        // that file.
        reader.SetApplicationName(QFileInfo(name).completeBaseName());
        QCOMPARE(reader.ReadInteger(QStringLiteral("S"), QStringLiteral("V"), -7), integer);
        QCOMPARE(reader.ReadString(QStringLiteral("S"), QStringLiteral("V"), QStringLiteral("x")),
                 text);
        QCOMPARE(reader.IsTextValue(QStringLiteral("S"), QStringLiteral("V")), isText);
        // Missing values and sections give the default.
        QCOMPARE(reader.ReadInteger(QStringLiteral("S"), QStringLiteral("Missing"), 5), 5);
        QCOMPARE(
            reader.ReadString(QStringLiteral("Nope"), QStringLiteral("V"), QStringLiteral("d")),
            QStringLiteral("d"));
    }

    void fileSavedByAnEditor()
    {
        QString name;
        auto store = NewStore(&name);
        // The store object is gone before its file is replaced, so nothing of it can be written
        // over the editor's text.
        store.reset();
        // A UTF-8 byte order mark, CR LF endings, a comment line, a blank line, and blanks around
        // '=' and after the closing quote, all of which the reader must get past.
        WriteFile(name, QStringLiteral("\ufeff[Style]\r\nStyle=2\r\n; Kommentar\r\n\r\n"
                                       "[Files]\r\ntav1 = \"/a b/c.kat\"  \r\n"));
        TSettings reader;
        reader.SetCompanyName(QStringLiteral("Velmora"));
        reader.SetApplicationName(QFileInfo(name).completeBaseName());
        QCOMPARE(reader.ReadInteger(QStringLiteral("Style"), QStringLiteral("Style"), 0), 2);
        // The blanks around '=' and after the quote are dropped, while the blank inside the quotes
        // stays.
        QCOMPARE(reader.ReadString(QStringLiteral("Files"), QStringLiteral("tav1")),
                 QStringLiteral("/a b/c.kat"));
    }

    void writingAnIntegerKeepsTheKind()
    {
        QString name;
        auto store = NewStore(&name);
        store->WriteString(QStringLiteral("S"), QStringLiteral("AsText"), QStringLiteral("abc"));
        // Overwriting a text value with an integer keeps it quoted as "5"; a value that did not
        // exist yet is written bare.
        store->WriteInteger(QStringLiteral("S"), QStringLiteral("AsText"), 5);
        store->WriteInteger(QStringLiteral("S"), QStringLiteral("New"), 5);
        store->Sync();
        QString text = ReadFile(name);
        QVERIFY2(text.contains(QStringLiteral("AsText=\"5\"")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("New=5\n")), qPrintable(text));
        // Checked without Sync, so the deletion shows in the store itself at once.
        store->DeleteValue(QStringLiteral("S"), QStringLiteral("New"));
        QVERIFY(!store->ValueExists(QStringLiteral("S"), QStringLiteral("New")));
    }

    // TFileHistory keeps at most nine entries, newest first, read with a 1-based Get; the comments
    // below trace that list entry by entry.
    void fileHistory()
    {
        QString name;
        auto store = NewStore(&name);
        const QString dir = QStringLiteral("/data/kurs");
        {
            TFileHistory history(*store, QStringLiteral("Files"), QStringLiteral("tav"));
            QCOMPARE(history.Count(), 0);
            // An empty history falls back to the current folder as its last folder.
            QCOMPARE(history.LastFolder(), QDir::currentPath());
            for (int i = 1; i <= 9; ++i)
                history.Add(dir + QStringLiteral("/k%1.kat").arg(i));
            QCOMPARE(history.Count(), 9);
            QCOMPARE(history.Get(1), dir + QStringLiteral("/k9.kat"));
            // A tenth drops the oldest.
            history.Add(dir + QStringLiteral("/k10.kat"));
            QCOMPARE(history.Count(), 9);
            // After k10 the list is k10, k9 down to k2, so k1 is gone and k2 is ninth.
            QCOMPARE(history.Get(9), dir + QStringLiteral("/k2.kat"));
            // Adding entry 4 again moves it to the top without a duplicate.
            QString fourth = history.Get(4);
            history.Add(fourth);
            QCOMPARE(history.Count(), 9);
            QCOMPARE(history.Get(1), fourth);
            QCOMPARE(history.Get(5), dir + QStringLiteral("/k6.kat"));
            // Relative names become absolute.
            history.Add(QStringLiteral("rel.kat"));
            QCOMPARE(history.Get(1), QDir::current().absoluteFilePath(QStringLiteral("rel.kat")));
            // Removing 1 drops rel.kat; indexes 0 and 10 are out of range and change nothing,
            // leaving eight entries with k7 on top.
            history.Remove(1);
            history.Remove(0);
            history.Remove(10);
            QCOMPARE(history.Get(1), fourth);
            // An index past the end gives an empty string.
            QCOMPARE(history.Get(10), QString());
            // Within the last folder the menu shows the bare name.
            history.SetLastFolder(dir);
            QCOMPARE(history.GetDisplayName(1), QFileInfo(fourth).fileName());
            history.SetLastFolder(QStringLiteral("/data"));
            // Under "/data" the shown name is the path relative to it, here "kurs/k7.kat", which
            // is the full path without its first six characters "/data/".
            QCOMPARE(history.GetDisplayName(1), fourth.mid(6));
            // "/da" is a prefix of the text but not a whole folder, so the full path is shown.
            history.SetLastFolder(QStringLiteral("/da"));
            QCOMPARE(history.GetDisplayName(1), fourth);
            history.SetLastFolder(dir);
            // With SaveOnDestroy set, leaving the block writes the list into the store; the Sync
            // below puts it on disk.
            history.SaveOnDestroy = true;
        }
        store->Sync();
        QString text = ReadFile(name);
        // Values are numbered from tav1 for the newest: eight entries give tav1 to tav8, the
        // folder goes to tavDir, and no tav9 exists.
        QVERIFY2(text.contains(QStringLiteral("tav1=\"/data/kurs/k7.kat\"")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("tavDir=\"/data/kurs\"")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("tav8=")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("tav9=")), qPrintable(text));

        TFileHistory loaded(*store, QStringLiteral("Files"), QStringLiteral("tav"));
        QCOMPARE(loaded.Count(), 8);
        QCOMPARE(loaded.Get(1), dir + QStringLiteral("/k7.kat"));
        QCOMPARE(loaded.Get(2), dir + QStringLiteral("/k10.kat"));
        QCOMPARE(loaded.LastFolder(), dir);
        // Fewer entries delete the values above them.
        loaded.Remove(1);
        loaded.Save();
        store->Sync();
        QVERIFY(!ReadFile(name).contains(QStringLiteral("tav8=")));
    }

    // Qt ends the program with exit() when the display goes away: the recent
    // files are still stored, and nothing is used after it was destroyed.
    void fileHistorySurvivesExit()
    {
        const QString recent = QStringLiteral("/data/kurs/zuletzt.kat");
        // The fork lets the program's shared data end through exit() in a process of its own,
        // leaving the test runner untouched; the parent judges only the exit status and the file
        // left behind.
        pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // Set before anything else, so the child's leak check is skipped.
            forkedChild = true;
            CreateCommonData();
            CommonData().FileHistory().Add(recent);
            // exit() runs static destructors and atexit handlers; the entry is never saved by hand
            // here, so it can reach the file only through that ending.
            std::exit(0);
        }
        int status = -1;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        // A child killed by a signal, for example by a crash during destruction, fails here rather
        // than at the value check.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        TSettings store;
        store.SetCompanyName(QStringLiteral("Velmora"));
        // The program's own application name, not a TestN name: the check below expects the
        // child's entry under it.
        store.SetApplicationName(QStringLiteral("Quorvat"));
        TFileHistory loaded(store, QStringLiteral("Files"), QStringLiteral("tav"));
        QCOMPARE(loaded.Get(1), recent);
    }
    // THistoryList keeps up to the given number of entries, newest first, and treats entries that
    // differ only in letter case as duplicates.
    void searchHistory()
    {
        auto store = NewStore();
        {
            THistoryList list(*store, QStringLiteral("Search"), QStringLiteral("ft"), 20);
            QVERIFY(list.Items().isEmpty());
            for (int i = 1; i <= 25; ++i)
                list.Add(QStringLiteral("Begriff %1").arg(i));
            list.Add(QString());
            // After 25 adds only Begriff 25 down to Begriff 6 remain; the empty string is not
            // added, or it would be first.
            QCOMPARE(list.Items().size(), 20);
            QCOMPARE(list.Items().first(), QStringLiteral("Begriff 25"));
            // Re-using the third entry (in other letter case) moves it up.
            list.Add(QStringLiteral("begriff 23"));
            QCOMPARE(list.Items().size(), 20);
            QCOMPARE(list.Items()[0], QStringLiteral("begriff 23"));
            QCOMPARE(list.Items()[1], QStringLiteral("Begriff 25"));
            QCOMPARE(list.Items()[2], QStringLiteral("Begriff 24"));
            // A differently cased match of the top entry leaves its spelling "begriff 23" as it
            // is.
            list.Add(QStringLiteral("BEGRIFF 23"));
            QCOMPARE(list.Items()[0], QStringLiteral("begriff 23"));
        }
        // Leaving the block saved the list: the count under ftCount and the items from ft1 on.
        QCOMPARE(store->ReadInteger(QStringLiteral("Search"), QStringLiteral("ftCount"), 0), 20);
        QCOMPARE(store->ReadString(QStringLiteral("Search"), QStringLiteral("ft1")),
                 QStringLiteral("begriff 23"));
        THistoryList loaded(*store, QStringLiteral("Search"), QStringLiteral("ft"), 20);
        QCOMPARE(loaded.Items().size(), 20);
        QCOMPARE(loaded.Items()[0], QStringLiteral("begriff 23"));
        // The list still ends with Begriff 6, since moving an entry up drops nothing.
        QCOMPARE(loaded.Items()[19], QStringLiteral("Begriff 6"));
        // A list that is only read here must not write itself back when destroyed.
        loaded.SaveOnDestroy = false;
        // A smaller maximum reads only that many.
        THistoryList small(*store, QStringLiteral("Search"), QStringLiteral("ft"), 3);
        QCOMPARE(small.Items().size(), 3);
        QCOMPARE(small.Items()[0], QStringLiteral("begriff 23"));
        small.SaveOnDestroy = false;
    }

    // The parser takes unspecified parts from the rectangle (1,2,300,200); failing rows carry it
    // only to fill the column, since their rectangle is never compared. A fifth field of 1 means
    // maximized, a leading '+' is accepted, sizes below 32 are raised to 32, and negative sizes
    // lose their sign, as the "client size" row shows.
    void placementText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("maximized");
        const QRect current(1, 2, 300, 200);
        QTest::newRow("full") << "10,20,640,480" << true << QRect(10, 20, 640, 480) << false;
        QTest::newRow("maximized") << "10,20,640,480,1" << true << QRect(10, 20, 640, 480) << true;
        QTest::newRow("signs") << "-5,+7,640,480" << true << QRect(-5, 7, 640, 480) << false;
        QTest::newRow("zero") << "0,0,640,480" << true << QRect(0, 0, 640, 480) << false;
        QTest::newRow("tiny") << "0,0,10,5" << true << QRect(0, 0, 32, 32) << false;
        QTest::newRow("client size") << "0,0,-400,-300" << true << QRect(0, 0, 400, 300) << false;
        QTest::newRow("empty") << "" << false << current << false;
        QTest::newRow("letters") << "a,b,c,d" << false << current << false;
        QTest::newRow("no size") << "10,20" << false << current << false;
        QTest::newRow("half size") << "10,20,30" << false << current << false;
    }
    void placementText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QRect, rect);
        QFETCH(bool, maximized);
        TPlacement placement;
        QCOMPARE(ParsePlacementText(text, TPlacementKind::PositionAndSize, QRect(1, 2, 300, 200),
                                    placement),
                 ok);
        // After a failed parse the placement is not compared at all.
        if (ok) {
            QCOMPARE(placement.Rect, rect);
            QCOMPARE(placement.Maximized, maximized);
        }
    }

    void placementTextKinds()
    {
        TPlacement p;
        // PositionOnly takes the size from the current rectangle, 100x50; SizeOnly below keeps the
        // current position 7,8.
        QVERIFY(ParsePlacementText(QStringLiteral("5,6"), TPlacementKind::PositionOnly,
                                   QRect(0, 0, 100, 50), p));
        QCOMPARE(p.Rect, QRect(5, 6, 100, 50));
        QVERIFY(ParsePlacementText(QStringLiteral("500,400"), TPlacementKind::SizeOnly,
                                   QRect(7, 8, 100, 50), p));
        QCOMPARE(p.Rect, QRect(7, 8, 500, 400));
        // Only the maximized PositionAndSize case adds the fifth field ",1".
        QCOMPARE(MakePlacementText(QRect(10, 20, 640, 480), true, TPlacementKind::PositionAndSize),
                 QStringLiteral("10,20,640,480,1"));
        QCOMPARE(MakePlacementText(QRect(10, 20, 640, 480), false, TPlacementKind::PositionOnly),
                 QStringLiteral("10,20"));
        QCOMPARE(MakePlacementText(QRect(10, 20, 640, 480), false, TPlacementKind::SizeOnly),
                 QStringLiteral("640,480"));
    }

    // The primary area spans x 0 to 1919 and y 0 to 1039, the second x 1920 to 3199 and y 0 to
    // 1023. "straddling" overlaps the second area more (280 pixels against 120) and is moved into
    // it at x 1920; "mostly second" ends at y 1200 and moves up to 1024 - 300 = 724. A rectangle
    // larger than the area shrinks to it; one touching no area is clamped into the fallback: x
    // -900 becomes 0, and 5000,3000 becomes 1920 - 800 = 1120, 1040 - 600 = 440.
    void fitToWorkAreas_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("fitted");
        // Primary 0..1919 (task bar at the bottom), a second screen on the right.
        QTest::newRow("inside") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
        QTest::newRow("straddling") << QRect(1800, 100, 400, 300) << QRect(1920, 100, 400, 300);
        QTest::newRow("mostly second") << QRect(2200, 900, 400, 300) << QRect(2200, 724, 400, 300);
        QTest::newRow("too large") << QRect(50, 50, 3000, 2000) << QRect(0, 0, 1920, 1040);
        QTest::newRow("left of all") << QRect(-900, 100, 400, 300) << QRect(0, 100, 400, 300);
        QTest::newRow("detached monitor")
            << QRect(5000, 3000, 800, 600) << QRect(1120, 440, 800, 600);
    }
    void fitToWorkAreas()
    {
        QFETCH(QRect, rect);
        QFETCH(QRect, fitted);
        const QList<QRect> areas = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
        // The third argument is the fallback area for rectangles that overlap no area.
        QCOMPARE(FitRectToWorkAreas(rect, areas, areas.first()), fitted);
    }

    void windowPlacementOnTheScreen()
    {
        auto store = NewStore();
        // The real primary screen of the test platform, so the expectations are written relative
        // to its work area rather than as fixed numbers.
        QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        window.setGeometry(area.x() + 10, area.y() + 10, 200, 100);
        // A placement far off every screen, larger than the work area.
        store->WriteString(QStringLiteral("Windows"), QStringLiteral("Test"),
                           QStringLiteral("%1,%2,%3,%4")
                               .arg(area.right() + 5000)
                               .arg(area.bottom() + 5000)
                               .arg(area.width() + 500)
                               .arg(area.height() / 2));
        QVERIFY(LoadWindowPlacement(*store, QStringLiteral("Windows"), QStringLiteral("Test"),
                                    &window));
        QRect g = window.geometry();
        // The loaded window must lie fully inside the work area, with its width cut to the area's
        // and its height kept.
        QVERIFY2(area.contains(g), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                  .arg(g.x())
                                                  .arg(g.y())
                                                  .arg(g.width())
                                                  .arg(g.height())));
        QCOMPARE(g.width(), area.width());
        QCOMPARE(g.height(), area.height() / 2);
        // A width of 10 restores as 32; a minimum constraint wins.
        store->WriteString(QStringLiteral("Windows"), QStringLiteral("Test"),
                           QStringLiteral("%1,%2,10,10").arg(area.x()).arg(area.y()));
        QVERIFY(LoadWindowPlacement(*store, QStringLiteral("Windows"), QStringLiteral("Test"),
                                    &window));
        QCOMPARE(window.geometry().size(), QSize(32, 32));
        // The widget's minimum size is larger than 32x32 and wins over the stored size.
        window.setMinimumSize(120, 80);
        QVERIFY(LoadWindowPlacement(*store, QStringLiteral("Windows"), QStringLiteral("Test"),
                                    &window));
        QCOMPARE(window.geometry().size(), QSize(120, 80));
        // Garbage leaves the window alone.
        QRect before = window.geometry();
        // Unparsable text makes the load report failure without touching the geometry.
        store->WriteString(QStringLiteral("Windows"), QStringLiteral("Test"), QStringLiteral("x"));
        QVERIFY(!LoadWindowPlacement(*store, QStringLiteral("Windows"), QStringLiteral("Test"),
                                     &window));
        QCOMPARE(window.geometry(), before);
        // Saving writes the window's rectangle.
        window.setGeometry(area.x() + 20, area.y() + 30, 300, 200);
        // A window that is not maximized is saved with four fields only.
        SaveWindowPlacement(*store, QStringLiteral("Windows"), QStringLiteral("Test"), &window);
        QCOMPARE(store->ReadString(QStringLiteral("Windows"), QStringLiteral("Test")),
                 QStringLiteral("%1,%2,300,200").arg(area.x() + 20).arg(area.y() + 30));
    }

    // The "class" rows drop a leading T and a trailing Form or Frame while Editor stays; the
    // "strip" rows drop the '&' marker and a trailing ellipsis, and a bare "..." keeps one dot.
    void names_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("editor") << "class"
                                << "TCatalogEditor"
                                << "CatalogEditor";
        QTest::newRow("empty editor") << "class"
                                      << "TEmptyEditor"
                                      << "EmptyEditor";
        QTest::newRow("form") << "class"
                              << "TPrintPreviewForm"
                              << "PrintPreview";
        QTest::newRow("frame") << "class"
                               << "TTextEditorFrame"
                               << "TextEditor";
        QTest::newRow("open") << "strip"
                              << "Ö&ffnen..."
                              << "Öffnen";
        QTest::newRow("save as") << "strip"
                                 << "Speichern &unter..."
                                 << "Speichern unter";
        QTest::newRow("dots only") << "strip"
                                   << "..."
                                   << ".";
    }
    void names()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, output);
        // The function column chooses which of the two helpers a row checks.
        if (function == QStringLiteral("class"))
            QCOMPARE(FormRegistryClassName(input), output);
        else
            QCOMPARE(StripShortcut(input), output);
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
