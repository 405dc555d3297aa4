// The one place where a command's errors end: what RunCommand shows for
// each kind of error, through a scripted user interaction.

#include "shell/Commands.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"

#include <QtTest>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// The expected message is built from these pieces: Head above every reported error, then Usual
// after ordinary errors or Internal after assertion failures.
const std::string Title = "Quorvat 4.0";
const std::string Head = Title + " hat ein Problem festgestellt und kann die aktuelle Aktion nicht "
                                 "beenden. Die Meldung lautet:\r\n\r\n";
const std::string Usual = "\r\n\r\nNormalerweise können Sie ganz einfach weiterarbeiten. "
                          "Alternativ können Sie Ihre offenen Dokumente speichern, " +
                          Title + " beenden und neu starten.";
const std::string Internal =
    "\r\n\r\nSie sollten Ihre offenen Dokumente speichern, " + Title + " beenden und neu starten.";

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

private slots:
    // Each kind selects what the command does: 0 throws std::runtime_error, 1 an assertion
    // failure, 2 a store error shown verbatim, 3 a non-exception value, 4 a silent abort, 5
    // nothing. An empty expected text means no message at all.
    void errorsOfACommand_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("shown");
        auto row = [](const char* name, int kind, const std::string& what,
                      const std::string& shown) {
            QTest::newRow(name) << kind << QString::fromStdString(what)
                                << QString::fromStdString(shown);
        };
        // Braces and percent signs check that the message passes through literally and is not
        // treated as a format string.
        const std::string text = "Zugriff auf {0} und 100%sicher.kat (%1:s) fehlgeschlagen";
        row("unexpected", 0, text, Head + text + Usual);
        row("internal", 1, "Interner Fehler: x > 0 (a.cpp:1)",
            Head + "Interner Fehler: x > 0 (a.cpp:1)" + Internal);
        row("store", 2, "Kurs {neu}.kat: 100%sicher", "Kurs {neu}.kat: 100%sicher");
        // A thrown int has no text, so a fixed German phrase replaces it between the usual head
        // and tail.
        row("unknown", 3, "", Head + "Unbekannte Ausnahme" + Usual);
        row("abort", 4, "", "");
        row("none", 5, "", "");
    }

    void errorsOfACommand()
    {
        QFETCH(int, kind);
        QFETCH(QString, what);
        QFETCH(QString, shown);
        std::string message = what.toStdString();
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        // RunCommand reports completion; it is expected to be true only for kind 5, where the
        // command returns normally.
        bool completed = RunCommand([&] {
            switch (kind) {
            case 0:
                throw std::runtime_error(message);
            case 1:
                throw EAssertionFailed(message);
            case 2:
                throw ETavError(message);
            case 3:
                throw 42;
            case 4:
                Abort();
            default:
                break;
            }
        });
        QCOMPARE(completed, kind == 5);
        if (shown.isEmpty()) {
            QVERIFY(ui.Messages.empty());
            return;
        }
        // Exactly one error message must be shown, with the exact expected text.
        QCOMPARE(ui.Messages.size(), size_t(1));
        QCOMPARE(int(ui.Messages[0].Kind), int(TMsgKind::Error));
        QCOMPARE(QString::fromStdString(ui.Messages[0].Text), shown);
    }
};

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
