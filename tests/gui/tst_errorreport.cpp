// The report of an unexpected error: its text layout, the yearly error log
// (also with two processes writing at once), the one handler for commands
// and event handlers, the problem window and the form encoding of sending.

#include "GuiTestUtil.h"
#include "shell/Commands.h"
#include "shell/ErrorReport.h"
#include "shell/ExceptionForm.h"
#include "shell/ExceptionLogger.h"
#include "shell/MessageDlgForm.h"
#include "shell/QtUserInteraction.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"

#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <stdexcept>

namespace {

// The ruler width of the report; section titles are padded to these 72 columns.
const QString Dashes(72, QLatin1Char('-'));

// Records what the problem window was asked to show.
class TProblemInteraction : public TScriptedInteraction {
public:
    struct TProblem {
        std::string Text, Details;
    };
    std::vector<TProblem> Problems;
    // Stores each request instead of opening a window, so tests can count problems and inspect
    // their text and details.
    void ShowProblem(const std::string& text, const std::string& details) override
    {
        Problems.push_back({text, details});
    }
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A missing file gives an empty array, so a test can compare it without checking first.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A widget whose handler of user events throws.
class TThrowingWidget : public QWidget {
public:
    int Handled = 0;
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            // Counted before throwing, so the test can see that the handler ran even though the
            // exception leaves it.
            ++Handled;
            throw std::logic_error("Ereignis kaputt");
        }
        // Every event other than User goes to QWidget unchanged, so the widget behaves normally
        // otherwise.
        return QWidget::event(event);
    }
};

// The writer process of the two-process test: `count` entries of one
// letter each, `size` bytes long.
int WriteEntries(const QString& folder, char letter, int count, int size)
{
    // Runs in a child process. Every entry is one letter repeated size times, so a torn or
    // interleaved write shows up as a mixed or short entry.
    TExceptionLogger logger(folder);
    const QDateTime now = QDateTime::currentDateTime();
    const QString entry(size, QLatin1Char(letter));
    for (int i = 0; i < count; ++i)
        logger.Append(entry, now);
    return 0;
}

// A web server on this machine that answers one request with `response`
// and keeps what it was sent.
class TReportEndpoint : public QObject {
public:
    QByteArray Response, Request;
    QTcpServer Server;
    explicit TReportEndpoint(QByteArray response) : Response(std::move(response))
    {
        // Port 0 is implied, so the system picks a free local port; Address reads it back.
        Server.listen(QHostAddress::LocalHost);
        connect(&Server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = Server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // Data can arrive in several chunks, so it accumulates until the whole request is
                // present.
                Request += socket->readAll();
                qsizetype end = Request.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                qsizetype length = 0;
                // Header lines are split at '\n' and matched without regard to case; mid(15) skips
                // the 15 characters of "content-length:".
                for (const QByteArray& line : Request.left(end).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                // Waits for the whole body: with the blank line at offset 100 and a length of 50,
                // it needs 154 bytes before it answers.
                if (Request.size() < end + 4 + length)
                    return;
                // One canned reply per request, then the connection is closed.
                socket->write(Response);
                socket->disconnectFromHost();
            });
        });
    }
    QString Address() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(Server.serverPort());
    }
    // Everything after the first blank line, i.e. the posted form body.
    QByteArray Body() const { return Request.mid(Request.indexOf("\r\n\r\n") + 4); }
};

} // namespace

class TestErrorReport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FData;
    // Declared after FData, so the folder exists when the logger is built from its path.
    TExceptionLogger FLogger{FData.path()};
    TProblemInteraction FUi;

    // The log file that an error raised now would go to.
    QString YearFile() const { return FLogger.FileName(QDateTime::currentDateTime()); }

private slots:
    void initTestCase()
    {
        // Test mode keeps standard paths away from the user's real folders; the German locale
        // fixes the timestamp format and the German texts the tests expect.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void init()
    {
        // Each test starts with no log file for today and no recorded problems or messages; the
        // logger and interaction are installed per test and removed again in cleanup.
        QFile::remove(YearFile());
        FUi.Problems.clear();
        FUi.Messages.clear();
        SetExceptionLogger(&FLogger);
        SetUserInteraction(&FUi);
    }

    void cleanup()
    {
        SetExceptionLogger(nullptr);
        SetUserInteraction(nullptr);
    }

    void textLayout()
    {
        const QDateTime time(QDate(2014, 3, 7), QTime(9, 5, 3));
        const QLocale locale;
        const QString stamp = locale.toString(time.date(), QLocale::ShortFormat) + " " +
                              locale.toString(time.time(), QLocale::LongFormat);
        std::vector<TReportSection> sections = {
            {rsApplicationError,
             "Anwendungsfehler",
             {{"Fehlerklasse:", "std::runtime_error"},
              {"Fehlermeldung:", "Zeile eins\nZeile zwei"},
              {"Sechzehn Zeichen", "Wert"},
              {"Fehlerthread:", ""}}},
            {rsCallStack, "Aufrufliste", {{"#0", "main"}}},
        };
        // The section title is padded so the timestamp ends at column 72: "Anwendungsfehler" has
        // 16 characters, leaving 56 minus the stamp's length for blanks.
        const QString title1 = "Anwendungsfehler" + QString(72 - 16 - stamp.size(), ' ') + stamp;
        const QString title2 = "Aufrufliste" + QString(72 - 11 - stamp.size(), ' ') + stamp;
        QCOMPARE(title1.size(), 72);
        // Labels take 16 columns. A label that fills them, like "Sechzehn Zeichen", gets its value
        // on the next line. Further value lines are indented 16 blanks. An empty value leaves the
        // bare label, and each section ends with an empty line.
        const QStringList expected = {
            Dashes,
            title1,
            Dashes,
            "Fehlerklasse:   std::runtime_error",
            "Fehlermeldung:  Zeile eins",
            "                Zeile zwei",
            "Sechzehn Zeichen",
            "                Wert",
            "Fehlerthread:",
            "",
            Dashes,
            title2,
            Dashes,
            "#0              main",
            "",
        };
        QCOMPARE(TSystemInfoTextFormatter::Format(sections, time).split('\n'), expected);
        // The mask chooses the sections; the first one has no empty line
        // before it.
        TErrorReport report{sections, time};
        // Only the call stack section is selected, so the text equals the tail of the full layout
        // from its eleventh line on, with no leading empty line.
        QCOMPARE(report.Text(rsCallStack).split('\n'), expected.mid(10));
    }

    void yearlyFileName_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("name");
        const QDateTime t2014(QDate(2014, 3, 7), QTime(9, 5, 3));
        // %Y gives four digits of the year, %y two; %M, %D, %H, %N and %S are two-digit fields
        // with leading zeros; %% gives one percent sign; an unknown escape like %x keeps just its
        // letter, and a trailing lone % stays.
        QTest::newRow("year 2014") << "ERRORS-%Y.txt" << t2014 << "ERRORS-2014.txt";
        QTest::newRow("year 2015")
            << "ERRORS-%Y.txt" << QDateTime(QDate(2015, 1, 1), QTime(0, 0)) << "ERRORS-2015.txt";
        QTest::newRow("all escapes") << "%y%M%D-%H%N%S" << t2014 << "140307-090503";
        QTest::newRow("other escapes") << "100%%-%x%" << t2014 << "100%-x%";
    }

    void yearlyFileName()
    {
        QFETCH(QString, pattern);
        QFETCH(QDateTime, time);
        QFETCH(QString, name);
        QCOMPARE(ExpandFileNamePattern(pattern, time), name);
    }

    void errorsOfTwoYearsGoToTwoFiles()
    {
        QTemporaryDir folder;
        TExceptionLogger logger(folder.path());
        // Each entry goes to the file of its own year and ends with a form feed. The last minute
        // of one year and the first minute of the next are split into two files.
        logger.Append("eins", QDateTime(QDate(2014, 5, 1), QTime(8, 0)));
        logger.Append("zwei", QDateTime(QDate(2014, 12, 31), QTime(23, 59)));
        logger.Append("drei", QDateTime(QDate(2015, 1, 1), QTime(0, 0)));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList({"ERRORS-2014.txt", "ERRORS-2015.txt"}));
        QCOMPARE(ReadAll(folder.filePath("ERRORS-2014.txt")), QByteArray("eins\fzwei\f"));
        QCOMPARE(ReadAll(folder.filePath("ERRORS-2015.txt")), QByteArray("drei\f"));
    }

    void forcedErrorInACommandIsLoggedOnceAndShown()
    {
        // An existing entry must survive: the new report is appended after it, giving two form
        // feeds in all.
        WriteBytes(YearFile(), "alt\f");
        QVERIFY(!RunCommand([] { throw std::runtime_error("Kaputt & weg"); }));
        const QString log = QString::fromUtf8(ReadAll(YearFile()));
        // The older entry stays; the new one follows it, ended by a form feed.
        QVERIFY(log.startsWith("alt\f" + Dashes + "\nAnwendungsfehler "));
        QCOMPARE(log.count('\f'), 2);
        QVERIFY(log.endsWith('\f'));
        QVERIFY(log.contains("\nFehlerklasse:   std::runtime_error\n"));
        QVERIFY(log.contains("\nFehlermeldung:  Kaputt & weg\n"));
        QVERIFY(log.contains("\nFehlerthread:   "));
        for (const char* title :
             {"Aufrufliste", "Systeminformationen", "Geladene Module", "Aktive Steuerelemente"})
            QVERIFY2(log.contains("\n" + Dashes + "\n" + title + " "), title);
        // Demangled names of the stack where the error was handled.
        QVERIFY(log.contains("RunCommand(std::function<void ()> const&)"));
        QVERIFY(log.contains("QTest::qExec(QObject*, int, char**)"));
        QVERIFY(log.contains("\nKerne:          "));
        QVERIFY(log.contains("libQt6Core.so.6"));
        // The environment variable name must not appear anywhere in the log.
        QVERIFY(!log.contains("LC_CTYPE"));
        QVERIFY(log.contains("\n\n" + Dashes + "\nAufrufliste"));

        // A reported error opens the problem window once and produces no plain message.
        QCOMPARE(FUi.Problems.size(), size_t(1));
        QVERIFY(FUi.Problems[0].Text.find("hat ein Problem festgestellt") != std::string::npos);
        QVERIFY(QString::fromStdString(FUi.Problems[0].Details).contains("Kaputt & weg"));
        QVERIFY(FUi.Messages.empty());
    }

    void abortAndUserErrorLeaveNoEntry_data()
    {
        QTest::addColumn<bool>("userError");
        QTest::newRow("silent abort") << false;
        QTest::newRow("user error") << true;
    }

    void abortAndUserErrorLeaveNoEntry()
    {
        QFETCH(bool, userError);
        // Neither an abort nor a store error may write a log entry or open the problem window; the
        // store error is shown as a plain message with its own text.
        RunCommand([&] {
            if (userError)
                throw ETavError("Die Datei ist schreibgeschützt.");
            Abort();
        });
        QVERIFY(!QFile::exists(YearFile()));
        QVERIFY(FUi.Problems.empty());
        if (userError) {
            QCOMPARE(FUi.Messages.size(), size_t(1));
            QCOMPARE(FUi.Messages[0].Text, std::string("Die Datei ist schreibgeschützt."));
        } else {
            QVERIFY(FUi.Messages.empty());
        }
    }

    void logThatCannotBeWrittenFallsBackToTheMessage()
    {
        QTemporaryDir folder;
        WriteBytes(folder.filePath("blocked"), "x");
        // A path that is a file cannot hold the log folder. When the entry cannot be written, the
        // error is shown as a plain message that still contains its text.
        TExceptionLogger blocked(folder.filePath("blocked")); // a file, not a folder
        SetExceptionLogger(&blocked);
        RunCommand([] { throw std::runtime_error("Kaputt"); });
        QVERIFY(FUi.Problems.empty());
        QCOMPARE(FUi.Messages.size(), size_t(1));
        QVERIFY(FUi.Messages[0].Text.find("Kaputt") != std::string::npos);
    }

    void twoProcessesAppendWholeEntries()
    {
        QTemporaryDir folder;
        // Large entries make it likely that the two writers' appends would overlap if they were
        // not written whole.
        const int count = 40, size = 200000;
        QProcess writers[2];
        for (int i = 0; i < 2; ++i) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ERRORLOG_WRITER", folder.path());
            env.insert("ERRORLOG_LETTER", i == 0 ? "A" : "B");
            writers[i].setProcessEnvironment(env);
            // Both children are this same test program, started with the writer variables set;
            // main sends them to WriteEntries instead of running the tests.
            writers[i].start(QCoreApplication::applicationFilePath(),
                             {QString::number(count), QString::number(size)});
        }
        for (QProcess& writer : writers) {
            QVERIFY(writer.waitForFinished(-1));
            QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
            QCOMPARE(writer.exitCode(), 0);
        }
        const QByteArray log =
            ReadAll(TExceptionLogger(folder.path()).FileName(QDateTime::currentDateTime()));
        QList<QByteArray> entries = log.split('\f');
        // The log ends with a form feed, so splitting leaves one empty piece at the end.
        QCOMPARE(entries.takeLast(), QByteArray());
        QCOMPARE(entries.size(), 2 * count);
        int letters[2] = {0, 0};
        for (const QByteArray& entry : entries) {
            // Every piece must be exactly one writer's entry: full length, a single letter, and 40
            // from each writer.
            QCOMPARE(entry.size(), size);
            QVERIFY(entry == QByteArray(size, entry[0]));
            ++letters[entry[0] == 'A' ? 0 : 1];
        }
        QCOMPARE(letters[0], count);
        QCOMPARE(letters[1], count);
    }

    void errorInAnEventHandlerIsReportedThroughNotify()
    {
        TThrowingWidget widget;
        QEvent sent(QEvent::User);
        // One event is delivered directly and one through the event loop; both must reach the
        // handler and each must yield a problem report and a log entry.
        QCoreApplication::sendEvent(&widget, &sent);
        QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
        QTRY_COMPARE(widget.Handled, 2);
        QCOMPARE(FUi.Problems.size(), size_t(2));
        QVERIFY(FUi.Problems[1].Text.find("Ereignis kaputt") != std::string::npos);
        const QString log = QString::fromUtf8(ReadAll(YearFile()));
        QCOMPARE(log.count('\f'), 2);
        QVERIFY(log.contains("\nFehlerklasse:   std::logic_error\n"));
        // The program goes on handling events.
        bool later = false;
        // A queued timer still fires, so the event loop keeps running after both errors.
        QTimer::singleShot(0, [&] { later = true; });
        QTRY_VERIFY(later);
    }

    void errorWhileTheProblemWindowIsOpenIsLoggedAndShownPlainly()
    {
        // The problem window's own event loop lets another error through.
        class TNestedInteraction : public TProblemInteraction {
        public:
            // Raises a second error while the first problem is still being shown.
            void ShowProblem(const std::string& text, const std::string& details) override
            {
                TProblemInteraction::ShowProblem(text, details);
                TThrowingWidget widget;
                QEvent event(QEvent::User);
                QCoreApplication::sendEvent(&widget, &event);
            }
        } ui;
        TUserInteractionScope scope(&ui);
        RunCommand([] { throw std::runtime_error("Erster Fehler"); });
        // The nested error gets a plain message instead of a second problem window, yet both
        // errors are logged.
        QCOMPARE(ui.Problems.size(), size_t(1));
        QCOMPARE(ui.Messages.size(), size_t(1));
        QVERIFY(ui.Messages[0].Text.find("Ereignis kaputt") != std::string::npos);
        const QString log = QString::fromUtf8(ReadAll(YearFile()));
        QCOMPARE(log.count('\f'), 2);
        QVERIFY(log.contains("Fehlermeldung:  Ereignis kaputt\n"));
        QVERIFY(log.contains("Fehlermeldung:  Erster Fehler\n"));
        // The next error gets its window again.
        RunCommand([] { throw std::runtime_error("Dritter Fehler"); });
        QCOMPARE(ui.Problems.size(), size_t(2));
    }

    void problemWindow()
    {
        const QString details = "Bericht\nZeile zwei";
        TExceptionForm form("Kaputt", details);
        QCOMPARE(form.windowTitle(), ApplicationTitle());
        // Without a report address the send button is hidden, and the details start collapsed.
        QVERIFY(form.SendButton->isHidden());
        QCOMPARE(form.DetailsButton->text(), QString("&Details >>"));
        QVERIFY(form.DetailsMemo->isHidden());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const int height = form.height();
        // Opening the details shows them read-only and unwrapped, disables the button and makes
        // the window taller.
        form.DetailsButton->click();
        QVERIFY(form.DetailsMemo->isVisible());
        QVERIFY(form.DetailsMemo->isReadOnly());
        QCOMPARE(form.DetailsMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(form.DetailsMemo->toPlainText(), details);
        QVERIFY(!form.DetailsButton->isEnabled());
        QVERIFY(form.height() > height);
        QApplication::clipboard()->clear();
        form.OkButton->setFocus();
        // Ctrl+C with the focus on the OK button copies the details text.
        QTest::keyClick(form.OkButton, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), details);

        // With an address the send button appears, and the message points to it.
        TExceptionForm withAddress("Kaputt", details, "https://example.invalid/bericht");
        QVERIFY(!withAddress.SendButton->isHidden());
        QCOMPARE(withAddress.SendButton->text(), QString("&Senden"));
        QVERIFY(withAddress.MessageLabel->text().endsWith("auf den Button \"Senden\"."));
    }

    void sendButtonOnlyWithAnAddressInTheSettings_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no address") << QString();
        QTest::newRow("address") << QString("http://fehler.example.invalid");
    }

    void sendButtonOnlyWithAnAddressInTheSettings()
    {
        QFETCH(QString, address);
        TSettingsSandbox sandbox;
        if (!address.isEmpty())
            AppSettings().WriteString("Errors", "ReportAddress", address);
        bool visible = false;
        QString details;
        // ShowProblem blocks in a modal loop, so this callback runs from within it. It re-arms
        // itself until the form is the active modal widget, then records the button state and the
        // details and closes the form.
        std::function<void()> closeForm = [&] {
            auto* form = qobject_cast<TExceptionForm*>(QApplication::activeModalWidget());
            if (!form)
                return QTimer::singleShot(0, closeForm);
            visible = !form->SendButton->isHidden();
            details = form->Details();
            form->accept();
        };
        QTimer::singleShot(0, closeForm);
        TQtUserInteraction().ShowProblem("Kaputt", "Bericht");
        QCOMPARE(details, QString("Bericht"));
        QCOMPARE(visible, !address.isEmpty());
        // Removes the value so later tests do not see an address.
        AppSettings().DeleteValue("Errors", "ReportAddress");
    }

    void sendingAReport_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("shown");
        // The reply decides the outcome: a 500 status shows its body as the reason, and a 200
        // status counts as sent only when its body is the text OK.
        QTest::newRow("accepted") << QByteArray(
                                         "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nOK\r\n")
                                  << true << "Der Bericht wurde erfolgreich versendet!";
        QTest::newRow("server error")
            << QByteArray(
                   "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 9\r\n\r\nKaputt 42")
            << false << "Die Daten konnten nicht gesendet werden!\r\nGrund: Kaputt 42";
        QTest::newRow("refused by the script")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nNEIN") << false
            << "Die Daten konnten nicht gesendet werden!\r\nGrund: NEIN";
    }

    void sendingAReport()
    {
        QFETCH(QByteArray, response);
        QFETCH(bool, sent);
        QFETCH(QString, shown);
        TReportEndpoint endpoint(response);
        const QString details = "Bericht & mehr";
        TExceptionForm form("Kaputt", details, endpoint.Address());
        QString prefill;
        // The comment dialog is replaced. It records the template it receives and answers with
        // leading blanks and a trailing newline, so the posted text shows how the answer is
        // trimmed and joined.
        form.AskComment = [&](const QString& text) -> std::optional<QString> {
            prefill = text;
            return "  " + text + "Klick auf OK\n";
        };
        form.show();
        form.SendButton->click();
        QCOMPARE(prefill, QString("Absender:\n\nFehlerbeschreibung:\n"));
        const QByteArray request = endpoint.Request;
        // The query names the program title with '+' for the blank; the body is sent as a form
        // post.
        QVERIFY2(request.startsWith("POST /cgi-local/bugreport.php?app=Quorvat+4.0 HTTP/1.1\r\n"),
                 request.constData());
        QVERIFY(request.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
        QVERIFY(request.contains("\r\nUser-Agent: Quorvat 4.0\r\n"));
        // The posted field holds the comment, one empty line and then the details, all
        // URL-encoded; the leading blanks of the answer are gone.
        QCOMPARE(endpoint.Body(),
                 "msg=" + URLEncode("Absender:\n\nFehlerbeschreibung:\nKlick auf OK\n\n"
                                    "Bericht & mehr"));
        QCOMPARE(FUi.Messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(FUi.Messages[0].Text), shown);
        // The window closes only after a successful send, and stays open after a failure.
        QCOMPARE(form.isVisible(), !sent);
    }

    void cancelledCommentSendsNothing()
    {
        TReportEndpoint endpoint("HTTP/1.1 200 OK\r\n\r\nOK");
        TExceptionForm form("Kaputt", "Bericht", endpoint.Address());
        // An empty optional means the comment dialog was cancelled.
        form.AskComment = [](const QString&) { return std::optional<QString>(); };
        form.show();
        form.SendButton->click();
        // Cancelling must not even connect to the server, show a message or close the window.
        QVERIFY(!endpoint.Server.hasPendingConnections());
        QVERIFY(endpoint.Request.isEmpty());
        QVERIFY(FUi.Messages.empty());
        QVERIFY(form.isVisible());
    }

    void messageWindowCopiesItsText()
    {
        const QString dashes = QString(40, '-') + "\r\n";
        // Rulers of 40 dashes with CRLF line ends enclose the title, the text with '\n' turned
        // into CRLF, and the buttons in brackets separated by two blanks, with the & mnemonic
        // markers dropped.
        QCOMPARE(MessageCopyText("Hinweis", "Zeile 1\nZeile 2", {"&Ja", "&Nein", "Abbrechen"}),
                 dashes + "Hinweis\r\n" + dashes + "Zeile 1\r\nZeile 2\r\n" + dashes +
                     "[Ja]  [Nein]  [Abbrechen]\r\n" + dashes);
        TMessageDlgForm box(QMessageBox::Warning, "Quorvat 4.0", "Wirklich?",
                            QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText("&Ja");
        box.button(QMessageBox::No)->setText("&Nein");
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QApplication::clipboard()->clear();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QApplication::clipboard()->text();
        // Button order depends on the platform style, so both orders are accepted.
        QVERIFY2(copied == MessageCopyText("Quorvat 4.0", "Wirklich?", {"Ja", "Nein"}) ||
                     copied == MessageCopyText("Quorvat 4.0", "Wirklich?", {"Nein", "Ja"}),
                 qPrintable(copied));
    }

    void urlEncode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("encoded");
        // Blanks become '+', letters, digits and the listed punctuation stay, and every other byte
        // becomes '%' plus two lowercase hex digits. Multi-byte characters are encoded byte by
        // byte.
        QTest::newRow("ampersand") << QByteArray("&") << QByteArray("%26");
        QTest::newRow("blank") << QByteArray("a b") << QByteArray("a+b");
        QTest::newRow("kept") << QByteArray("!\"#$'()*,-./:;@_AZaz09")
                              << QByteArray("!\"#$'()*,-./:;@_AZaz09");
        QTest::newRow("others") << QByteArray("%+=?[~\r\n")
                                << QByteArray("%25%2b%3d%3f%5b%7e%0d%0a");
        QTest::newRow("umlaut bytes") << QByteArray("\xc3\xa4") << QByteArray("%c3%a4");
    }

    void urlEncode()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(URLEncode(text), encoded);
    }
};

int main(int argc, char** argv)
{
    // The writer mode is checked before any application object exists, so the child processes only
    // write their entries and never run the tests.
    if (qEnvironmentVariableIsSet("ERRORLOG_WRITER") && argc == 3)
        return WriteEntries(qEnvironmentVariable("ERRORLOG_WRITER"),
                            qEnvironmentVariable("ERRORLOG_LETTER").at(0).toLatin1(),
                            std::atoi(argv[1]), std::atoi(argv[2]));
    // The program's own application object is created before the tests run.
    TQuorvatApplication app(argc, argv);
    TestErrorReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorreport.moc"
