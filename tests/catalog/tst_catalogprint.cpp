// The catalog window's print commands on a copy of the sample: the file
// menu's entries, printing the area chosen in the tree as a book into a PDF
// file, the page setup that only stores the settings, and the refusal of a
// read-only document.

#include "CatalogTestUtil.h"

#include "catalog/CatalogEditor.h"
#include "catalog/NodeViews.h"
#include "printing/PrintCatalogDialog.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/TavFile.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"
#include "textedit/PrintContext.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QtTest>

class TestCatalogPrint : public QObject {
    Q_OBJECT

    TSettingsFolder FSettings;
    // Temporary folder that holds the sample copy and the PDF output; it is deleted together with
    // the test object.
    QTemporaryDir FDir;
    // Collects the messages the code under test shows; init installs it before the window opens,
    // and cleanup uninstalls it after the window is gone.
    std::unique_ptr<TScriptedInteraction> FUi;
    // Keeps the opened file alive; cleanup resets it before EndQuorvat, so the file is released
    // while the application is still running.
    TTavFileRef FRef;
    // Non-owning pointer to the file's window; cleanup clears it before the file reference is
    // released.
    TCatalogEditor* FEditor = nullptr;
    // The range label of the last book dialog, noted by AnswerDialog and checked after printing.
    QString FShownRange;

    TTavFile* File() const { return FRef->GetFile(); }
    // The PDF the application printer writes to; init points the printer here and deletes any
    // leftover, so the file exists only if this test printed.
    QString Pdf() const { return FDir.filePath(QStringLiteral("buch.pdf")); }

    // The next book dialog: notes its range, runs `edit`, confirms.
    void AnswerDialog(std::function<void(TPrintCatalogDialog&)> edit)
    {
        // The hook removes itself on its first call, so only the next book dialog is answered and
        // any later one is left alone.
        SetPrintCatalogDialogHook([this, edit](TPrintCatalogDialog& d) {
            SetPrintCatalogDialogHook({});
            // Posted to the event loop with the dialog as context, so it runs after the hook
            // returns and is dropped if the dialog is destroyed first.
            QTimer::singleShot(0, &d, [this, &d, edit] {
                FShownRange = d.RangeLabel()->text();
                edit(d);
                d.accept();
            });
        });
    }
    // Refreshes the action states first, so a disabled command fails the test here instead of
    // silently doing nothing.
    void Trigger(QAction* action)
    {
        FEditor->UpdateActions();
        QVERIFY(action->isEnabled());
        action->trigger();
    }

private slots:
    void initTestCase() { RegisterCatalogTests(); }

    void init()
    {
        // The interaction is installed before the window opens, so messages shown while opening
        // are also collected.
        StartQuorvat({});
        FUi = std::make_unique<TScriptedInteraction>();
        SetUserInteraction(FUi.get());
        FEditor = OpenSampleWindow(FDir.path(), FRef);
        QVERIFY(FEditor);
        QPrinter* printer = ApplicationPrinter();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(Pdf());
        // Removes output left by an earlier run, so the tests can use the file's existence to tell
        // whether anything was printed.
        QFile::remove(Pdf());
    }

    void cleanup()
    {
        // Drops a hook no dialog used, so it cannot answer a dialog in the next test.
        SetPrintCatalogDialogHook({});
        FEditor = nullptr;
        FRef.reset();
        EndQuorvat();
        SetUserInteraction(nullptr);
        FUi.reset();
    }

    // Separators are collected as "-", and the four entries after "Schließen" must be a separator
    // followed by the three print commands, in this order.
    void fileMenuEntries()
    {
        QStringList captions;
        for (QAction* action : FEditor->FileMenu()->actions())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        int close = int(captions.indexOf(QStringLiteral("Schließen")));
        QVERIFY(close >= 0);
        QCOMPARE(
            captions.mid(close + 1, 4),
            (QStringList{QStringLiteral("-"), QStringLiteral("Seite einrichten..."),
                         QStringLiteral("Drucker &einrichten..."), QStringLiteral("&Drucken...")}));
    }

    void printsTheAreaChosenInTheTree()
    {
        // Takes the 'G' child at index 1 of the root, which the range check below expects to be
        // the biology area.
        TTavObj* biology = NthOfLetter(File()->Root, 'G', 1);
        FEditor->Selector()->setCurrentItem(FindNodeItem(FEditor->Selector(), biology));
        QCOMPARE(FEditor->CurrentNode(), biology);
        AnswerDialog([](TPrintCatalogDialog&) {});
        Trigger(FEditor->PrintActions().Print);
        QVERIFY(NoMessagesShown(*FUi));
        QVERIFY2(FShownRange.contains(QStringLiteral("Biologie, 15 Aufgaben")),
                 qPrintable(FShownRange));
        // Extracts the PDF's text with the external pdftotext tool; "-" sends the text to stdout,
        // and the program must be on the path.
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {Pdf(), QStringLiteral("-")});
        QVERIFY(p.waitForFinished(-1));
        QString text = QString::fromUtf8(p.readAllStandardOutput());
        // Numbers from the chosen area appear and none from the first area's numbering, so only
        // the chosen area was printed, together with its table of contents.
        QVERIFY(text.contains(QStringLiteral("2.1.1")));
        QVERIFY(text.contains(QStringLiteral("2.3.5")));
        QVERIFY(!text.contains(QStringLiteral("1.1.1")));
        QVERIFY(text.contains(QStringLiteral("Inhaltsverzeichnis")));
    }

    void pageSetupStoresWithoutPrinting()
    {
        // Page setup goes through the same book dialog; here the top border is set to 2.5 before
        // confirming.
        AnswerDialog([](TPrintCatalogDialog& d) { d.LengthEdit("TopBorderEdit")->setValue(2.5); });
        Trigger(FEditor->PrintActions().SetupPage);
        QVERIFY(NoMessagesShown(*FUi));
        // No PDF was written, so the dialog only stored the settings.
        QVERIFY(!QFile::exists(Pdf()));
        TPrintAsBookSettings s;
        // Reads the book settings back from the catalog root; the 2.5 entered becomes a stored top
        // margin of 1417, and storing marks the file modified.
        LoadBookSettings(s, File()->Root);
        QCOMPARE(s.MarginTop, 1417);
        QVERIFY(File()->Modified);
    }

    void readOnlyDocumentIsRefused()
    {
        // Setting Access to 1 makes the file read-only: print and page setup turn disabled, while
        // printer setup stays enabled.
        File()->Access = 1;
        FEditor->UpdateActions();
        QVERIFY(!FEditor->PrintActions().Print->isEnabled());
        QVERIFY(!FEditor->PrintActions().SetupPage->isEnabled());
        QVERIFY(FEditor->PrintActions().SetupPrinter->isEnabled());
        bool shown = false;
        // The hook only records whether a book dialog appeared; none may appear, because the
        // refusal has to come first.
        SetPrintCatalogDialogHook([&shown](TPrintCatalogDialog&) { shown = true; });
        // Calls PrintBook directly for printing (false) and for page setup only (true), past the
        // disabled actions; both must throw ETavError with the write-access message.
        for (bool setupOnly : {false, true}) {
            try {
                FEditor->PrintBook(setupOnly);
                QFAIL("a read-only document was printed");
            } catch (const ETavError& e) {
                QCOMPARE(QString::fromUtf8(e.what()),
                         QStringLiteral("Zum Drucken des Kataloges benötigen Sie Schreibzugriff!"));
            }
        }
        QVERIFY(!shown);
    }
};

QTEST_MAIN(TestCatalogPrint)
#include "tst_catalogprint.moc"
