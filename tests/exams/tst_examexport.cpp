// Export of an exam from the exam collection window: the command's place in
// the file menu, when it is enabled, and an exam written as a QTI package
// through the export dialog.

#include "ExamTestUtil.h"

#include "catalog/ExchangeDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// Tests the export command of the exam collection window. Each test gets a fresh collection from
// MakeCollection, opened together with its window. init starts the application, installs a
// scripted interaction that collects messages instead of showing them, and keeps the window as
// FEditor; cleanup undoes this in reverse order. The export tests install the exchange dialog
// hook, which sees each dialog the export opens. They answer those dialogs from zero-delay timers,
// which fire once the modal dialog's event loop runs. Tree selection goes through ShowInTree, so
// the current node that the actions depend on is the one the test chose.
class TestExamExport : public QObject {
    Q_OBJECT

    TExamSettingsFolder FSettings;
    // Folder for the collection, its catalog copy and the export targets. It lives as long as the
    // test object; MakeCollection removes and rewrites its files for each test.
    QTemporaryDir FDir;
    // Messages that the code under test would show land in its Messages list, which the export
    // tests expect to stay empty.
    std::unique_ptr<TScriptedInteraction> FUi;
    // Keeps the opened collection alive between init and cleanup; cleanup resets it before
    // EndQuorvat, the reverse of the order in init.
    TTavFileRef FRef;
    // Window that init finds for the collection; not owned here, and cleared in cleanup before the
    // file reference goes.
    TWrittenExam* FEditor = nullptr;

    TTavFile* File() const { return FRef->GetFile(); }
    TTavObj* Root() const { return File()->Root; }

    // Activates the window and focuses its tree before showing the node, so the current node
    // follows the tree. A failed check here returns from this helper only: QtTest records the
    // failure, but the calling test keeps going.
    void ShowInTree(TTavObj* node)
    {
        FEditor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
        FEditor->Selector()->setFocus();
        FEditor->ShowNode(node);
        QCOMPARE(FEditor->CurrentNode(), node);
    }
    // Actions are refreshed explicitly before the enabled state is read, so the result reflects
    // the current node and access level now rather than after the next update.
    bool ExportEnabled() const
    {
        FEditor->UpdateActions();
        return FEditor->ExamActions().Export->isEnabled();
    }

private slots:
    // Runs once per program; quitting on the last closed window is switched off so that closing
    // the collection's window does not end the run.
    void initTestCase() { RegisterExamTests(); }

    void init()
    {
        // OpenTavFile gets true here, while the selection tests pass false; FindEditor must then
        // return the exam window for the collection.
        StartQuorvat({});
        FUi = std::make_unique<TScriptedInteraction>();
        SetUserInteraction(FUi.get());
        QString path = MakeCollection(FDir.path());
        QVERIFY(!path.isEmpty());
        FRef = OpenTavFile(path, true);
        QVERIFY(FRef);
        FEditor = dynamic_cast<TWrittenExam*>(File()->FindEditor());
        QVERIFY(FEditor);
    }

    void cleanup()
    {
        // The hook is global, so it is cleared first; otherwise a lambda that captures this test's
        // locals could run on a later test's dialogs.
        SetExchangeDialogHook({});
        FEditor = nullptr;
        FRef.reset();
        EndQuorvat();
        SetUserInteraction(nullptr);
        FUi.reset();
    }

    // Separators count as "-". The six items after "&Alle speichern" must be, in order: separator,
    // Exportieren, separator, Schließen, separator, Seitenansicht. indexOf gives -1 when the item
    // is missing, which the QVERIFY catches before mid uses it.
    void fileMenuPlacesExportBeforePrinting()
    {
        QStringList captions;
        for (QAction* action : FEditor->FileMenu()->actions())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        int saveAll = int(captions.indexOf(QStringLiteral("&Alle speichern")));
        QVERIFY(saveAll >= 0);
        QCOMPARE(captions.mid(saveAll + 1, 6),
                 (QStringList{QStringLiteral("-"), QStringLiteral("E&xportieren..."),
                              QStringLiteral("-"), QStringLiteral("Schließen"), QStringLiteral("-"),
                              QStringLiteral("Seiten&ansicht...")}));
    }

    // Steps through nothing chosen, template S001, the exams group item and exam A001; only the
    // exam enables export.
    void enabledForExamsOnly()
    {
        QVERIFY(!ExportEnabled()); // nothing chosen
        ShowInTree(Nth(Root(), 'S', 0));
        QVERIFY(!ExportEnabled());
        FEditor->ShowTreeItem(FEditor->ExamsItem());
        QVERIFY(!ExportEnabled());
        ShowInTree(Nth(Root(), 'A', 0));
        QVERIFY(ExportEnabled());
        // Exporting reads only: a read-only collection exports too.
        File()->Access = 1;
        QVERIFY(ExportEnabled());
    }

    // Exports A001 in the first format. The hook fills in the export dialog, then keeps the text
    // of the message box that reports the outcome and closes that box with OK.
    void examWrittenAsMoodleXml()
    {
        TTavObj* exam = Nth(Root(), 'A', 0);
        ShowInTree(exam);
        QString target = FDir.filePath(QStringLiteral("arbeit.xml"));
        QString report;
        SetExchangeDialogHook([&](QDialog& dialog) {
            if (auto* d = qobject_cast<TExportDialog*>(&dialog)) {
                // The timer's context object is the dialog, so the call is dropped if the dialog
                // is destroyed before the timer fires.
                QTimer::singleShot(0, d, [&, d] {
                    // Moodle XML is the first format: Home in the combo.
                    d->FormatCombo()->setFocus();
                    QTest::keyClick(d->FormatCombo(), Qt::Key_Home);
                    QVERIFY(d->FileEdit()->text().endsWith(QStringLiteral(".xml")));
                    d->FileEdit()->setFocus();
                    // Ctrl+A followed by typing replaces the proposed file name with the target in
                    // the test folder.
                    QTest::keyClick(d->FileEdit(), Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(d->FileEdit(), target);
                    QTest::mouseClick(d->ExportButton(), Qt::LeftButton);
                });
            } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                report = box->text();
                QTimer::singleShot(0, box, [box] {
                    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                });
            }
        });
        FEditor->UpdateActions();
        FEditor->ExamActions().Export->trigger();
        // The comma expression logs the first collected message through qWarning before failing,
        // so a failed run shows what was reported.
        QVERIFY(FUi->Messages.empty() || (qWarning("%s", FUi->Messages[0].Text.c_str()), false));
        QVERIFY2(report.contains(QStringLiteral("exportiert")), qPrintable(report));
        // The entry of an area the catalog lacks is named as left out.
        QVERIFY2(report.contains(QStringLiteral("Nicht übernommen")), qPrintable(report));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QByteArray xml = written.readAll();
        QVERIFY(xml.contains("<quiz"));
        // A001 refers to questions 1.1.2 and 1.2.3 and to area 9, which the catalog lacks, so
        // exactly two question elements are expected, counted across both types.
        QCOMPARE(
            xml.count("<question type=\"multichoice\"") + xml.count("<question type=\"essay\""), 2);
    }

    // Here the export dialog is only read and confirmed with Return. The test checks which format
    // and file name the dialog proposes for an exam, and that it offers no scope choice.
    void examWrittenAsQtiPackage()
    {
        TTavObj* exam = Nth(Root(), 'A', 0);
        ShowInTree(exam);
        QString target = FDir.filePath(QStringLiteral("arbeit.zip"));
        QStringList dialogs;
        // Start values are the opposite of what is expected, so the checks below fail if the
        // dialog callback never ran.
        TExchangeFormat preselected = TExchangeFormat::MoodleXml;
        QString proposed, report;
        bool scopeOffered = true;
        SetExchangeDialogHook([&](QDialog& dialog) {
            dialogs << dialog.objectName();
            if (auto* d = qobject_cast<TExportDialog*>(&dialog)) {
                QTimer::singleShot(0, d, [&, d] {
                    preselected = d->Format();
                    proposed = d->FileEdit()->text();
                    scopeOffered = d->SelectionButton() != nullptr;
                    d->FileEdit()->setFocus();
                    QTest::keyClick(d->FileEdit(), Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(d->FileEdit(), target);
                    QTest::keyClick(d->FileEdit(), Qt::Key_Return);
                });
            } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                report = box->text();
                QTimer::singleShot(0, box, [box] {
                    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                });
            }
        });
        FEditor->UpdateActions();
        FEditor->ExamActions().Export->trigger();
        QVERIFY(FUi->Messages.empty() || (qWarning("%s", FUi->Messages[0].Text.c_str()), false));
        // The hook records every dialog by object name; progress and report must follow the export
        // dialog in this order.
        QCOMPARE(dialogs,
                 (QStringList{QStringLiteral("ExportDialog"), QStringLiteral("ExchangeProgress"),
                              QStringLiteral("ExchangeReport")}));
        QCOMPARE(preselected, TExchangeFormat::Qti);
        QVERIFY(!scopeOffered);
        // The proposal is the exam title plus .zip in the collection's folder: "Erste Arbeit"
        // gives "Erste Arbeit.zip".
        QCOMPARE(proposed, FDir.filePath(QStringLiteral("Erste Arbeit.zip")));
        QVERIFY2(report.contains(QStringLiteral("exportiert")), qPrintable(report));

        // A zip whose manifest and test are there.
        QProcess unzip;
        // Needs the unzip program on the path. With -Z1 it lists one entry name per line, and exit
        // code 0 shows that the target opened as a zip.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), target});
        QVERIFY(unzip.waitForFinished(-1));
        QCOMPARE(unzip.exitCode(), 0);
        QStringList entries = QString::fromUtf8(unzip.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(entries.contains(QStringLiteral("imsmanifest.xml")),
                 qPrintable(entries.join(',')));
        QProcess test;
        // With -p, unzip writes the contents of every entry to standard output, so the test
        // document is searched for in their concatenation.
        test.start(QStringLiteral("unzip"), {QStringLiteral("-p"), target});
        QVERIFY(test.waitForFinished(-1));
        QVERIFY(test.readAllStandardOutput().contains("assessmentTest"));
    }
};

QTEST_MAIN(TestExamExport)
#include "tst_examexport.moc"
