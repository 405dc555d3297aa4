// Import and export in the catalog window on a copy of the sample: the file
// menu's entries and when they are enabled, an export driven through its
// dialog by keys and clicks, an import of a small Aiken file into a topic
// with its undo step, and cancels that leave file and catalog alone.

#include "CatalogTestUtil.h"

#include "catalog/CatalogEditor.h"
#include "catalog/ExchangeDialogs.h"
#include "catalog/NodeViews.h"
#include "catalog/ProgressDialog.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/CatalogNodes.h"
#include "store/TavCatalog.h"
#include "store/TavFile.h"
#include "store/TavUndo.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// Tests import and export in the catalog window; init opens a fresh copy of the sample and clears
// the stored exchange format and folders, so each slot starts from the dialogs' defaults.
class TestExchange : public QObject {
    Q_OBJECT

    TSettingsFolder FSettings;
    QTemporaryDir FDir;
    std::unique_ptr<TScriptedInteraction> FUi;
    TTavFileRef FRef;
    TCatalogEditor* FEditor = nullptr;
    // What the dialogs showed.
    QStringList FDialogs;
    // Text of the last report box.
    QString FReport;
    // Detailed text of the last report box; long reports put their individual lines here.
    QString FReportDetails;
    // Title and folder of the last import file dialog.
    QString FFileDialogTitle;
    QString FFileDialogFolder;

    TTavFile* File() const { return FRef->GetFile(); }
    TTavObj* Root() const { return File()->Root; }
    QString Path(const QString& name) const { return FDir.filePath(name); }

    // Refreshes the action states and names the action in the failure message if it is still
    // disabled.
    void Trigger(QAction* action)
    {
        FEditor->UpdateActions();
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        action->trigger();
    }
    // The window has to be active and the tree focused, so that after ShowNode the selection
    // source turns to ssTree; QTRY waits for that.
    void ShowInTree(TTavObj* node)
    {
        FEditor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
        FEditor->Selector()->setFocus();
        FEditor->ShowNode(node);
        QCOMPARE(FEditor->CurrentNode(), node);
        QTRY_COMPARE(FEditor->SelectionSource(), int(ssTree));
    }
    // Answers the dialogs of the exchange: `exportDialog` acts on the export
    // dialog, `file` is chosen in the import dialog (empty: cancelled), the
    // report is noted and closed, `cancelProgress` presses "Abbrechen" in
    // the progress window as soon as it shows.
    void Answer(std::function<void(TExportDialog&)> exportDialog, const QString& file,
                bool cancelProgress)
    {
        // Stays installed until it is replaced or cleared in cleanup; it records every exchange
        // dialog's object name, so tests can compare the whole sequence of dialogs shown.
        SetExchangeDialogHook([this, exportDialog, file, cancelProgress](QDialog& dialog) {
            FDialogs << dialog.objectName();
            if (auto* d = qobject_cast<TExportDialog*>(&dialog)) {
                // Posted with the dialog as context, so the actions run after the hook returns and
                // are dropped if the dialog is gone.
                QTimer::singleShot(0, d, [d, exportDialog] { exportDialog(*d); });
            } else if (auto* d = qobject_cast<QFileDialog*>(&dialog)) {
                FFileDialogTitle = d->windowTitle();
                FFileDialogFolder = d->directory().absolutePath();
                QTimer::singleShot(0, d, [d, file] {
                    // An empty file name cancels the import file dialog.
                    if (file.isEmpty()) {
                        d->reject();
                        return;
                    }
                    d->selectFile(file);
                    QMetaObject::invokeMethod(d, "accept");
                });
            } else if (auto* d = qobject_cast<TProgressDialog*>(&dialog)) {
                // The progress window is already visible when the hook runs; with cancelProgress
                // set, its cancel button is clicked at once, before the work can finish.
                QVERIFY(d->isVisible());
                if (cancelProgress)
                    QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
            } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                // Notes the report's text and details, then presses OK once the box is running.
                FReport = box->text();
                FReportDetails = box->detailedText();
                QTimer::singleShot(0, box, [box] {
                    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                });
            }
        });
    }
    // Types `path` into the dialog's file field and presses "Exportieren".
    static void ExportTo(TExportDialog& d, const QString& path)
    {
        // Ctrl+A selects the proposed name, so the typed path replaces it.
        d.FileEdit()->setFocus();
        QTest::keyClick(d.FileEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d.FileEdit(), path);
        QTest::mouseClick(d.ExportButton(), Qt::LeftButton);
    }
    // Writes two Aiken questions, one with "A." and one with "A)" option marks, both answered B;
    // returns an empty string if the file cannot be created.
    QString WriteAiken(const QString& name)
    {
        QFile f(Path(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("Wie viel ist 2 + 3?\n"
                "A. 4\n"
                "B. 5\n"
                "C. 6\n"
                "ANSWER: B\n"
                "\n"
                "Welche Zahl ist eine Primzahl?\n"
                "A) 9\n"
                "B) 7\n"
                "ANSWER: B\n");
        return f.fileName();
    }

private slots:
    void initTestCase() { RegisterCatalogTests(); }

    void init()
    {
        StartQuorvat({});
        FUi = std::make_unique<TScriptedInteraction>();
        SetUserInteraction(FUi.get());
        FEditor = OpenSampleWindow(FDir.path(), FRef);
        QVERIFY(FEditor);
        // Clears the notes from the previous slot and the stored format and folders.
        FDialogs.clear();
        FReport.clear();
        FReportDetails.clear();
        AppSettings().DeleteValue(ExchangeSettingsSection(), QStringLiteral("Format"));
        AppSettings().DeleteValue(ExchangeSettingsSection(), QStringLiteral("Folder"));
        AppSettings().DeleteValue(ExchangeSettingsSection(), QStringLiteral("ImportFolder"));
    }

    void cleanup()
    {
        // Drops the hook, so it cannot answer dialogs in the next test.
        SetExchangeDialogHook({});
        FEditor = nullptr;
        FRef.reset();
        EndQuorvat();
        SetUserInteraction(nullptr);
        FUi.reset();
    }

    // After "&Alle speichern" come a separator, import and export, a separator, "Schließen", a
    // separator and page setup.
    void fileMenuEntries()
    {
        QStringList captions;
        for (QAction* action : FEditor->FileMenu()->actions())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        int saveAll = int(captions.indexOf(QStringLiteral("&Alle speichern")));
        QVERIFY(saveAll >= 0);
        QCOMPARE(captions.mid(saveAll + 1, 7),
                 (QStringList{QStringLiteral("-"), QStringLiteral("&Importieren..."),
                              QStringLiteral("E&xportieren..."), QStringLiteral("-"),
                              QStringLiteral("Schließen"), QStringLiteral("-"),
                              QStringLiteral("Seite einrichten...")}));
    }

    void enabledWhereTheyCanWork()
    {
        const auto& x = FEditor->ExchangeActions();
        FEditor->UpdateActions();
        QVERIFY(x.Import->isEnabled());
        QVERIFY(x.Export->isEnabled());

        // A read-only catalog can be exported, not imported into; the
        // command itself refuses with the store's message and asks nothing.
        File()->Access = 1;
        FEditor->UpdateActions();
        QVERIFY(!x.Import->isEnabled());
        QVERIFY(x.Export->isEnabled());
        // The hook only records; an empty FDialogs afterwards shows that the refusal came before
        // any dialog.
        Answer({}, {}, false);
        try {
            FEditor->ImportWithDialog();
            QFAIL("imported into a read-only catalog");
        } catch (const ETavError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Datei ist schreibgeschützt"));
        }
        QVERIFY(FDialogs.isEmpty());
        File()->Access = 3;

        // A catalog without questions has nothing to export.
        auto empty = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        ObjSetText(empty->Root, Keys::titl, "Leer");
        TTavObj* area = AddChild(empty->Root, MAKETYPE_NO('G', 1));
        AddChild(area, MAKETYPE_NO('T', 1));
        empty->SaveToFile(Path(QStringLiteral("Leer.kat")).toStdString(), false);
        // Releases the file in memory before the same file is opened from disk.
        empty.reset();
        TTavFileRef ref = OpenTavFile(Path(QStringLiteral("Leer.kat")), true);
        QVERIFY(ref);
        auto* editor = dynamic_cast<TCatalogEditor*>(ref->GetFile()->FindEditor());
        QVERIFY(editor);
        editor->UpdateActions();
        QVERIFY(editor->ExchangeActions().Import->isEnabled());
        QVERIFY(!editor->ExchangeActions().Export->isEnabled());
    }

    void importTargetFollowsTheSelection()
    {
        // The import target is the shown node itself for the root and for an area; for a question
        // it is the topic that contains it.
        TTavObj* maths = NthOfLetter(Root(), 'G', 0);
        TTavObj* topic = NthOfLetter(maths, 'T', 1);
        TTavObj* question = NthOfLetter(topic, 'F', 0);
        ShowInTree(Root());
        QCOMPARE(FEditor->ImportTarget(), Root());
        ShowInTree(maths);
        QCOMPARE(FEditor->ImportTarget(), maths);
        ShowInTree(question);
        QCOMPARE(FEditor->ImportTarget(), topic);
        // The file dialog says where the questions go; without a folder of
        // its own it opens where the last export went.
        AppSettings().WriteString(ExchangeSettingsSection(), QStringLiteral("Folder"), FDir.path());
        ShowInTree(topic);
        // An empty file name cancels the file dialog, so only that one dialog appears and the file
        // stays unmodified.
        Answer({}, {}, false);
        Trigger(FEditor->ExchangeActions().Import);
        QCOMPARE(FDialogs, QStringList{QStringLiteral("ImportFileDialog")});
        QCOMPARE(FFileDialogTitle, QStringLiteral("Importieren in das Thema „") +
                                       QString::fromStdString(ObjDescription(topic)) +
                                       QStringLiteral("“"));
        QCOMPARE(FFileDialogFolder, FDir.path());
        QVERIFY(NoMessagesShown(*FUi));
        QVERIFY(!File()->Modified);
    }

    void exportThroughTheDialog()
    {
        TTavObj* maths = NthOfLetter(Root(), 'G', 0);
        ShowInTree(maths);
        QString target = Path(QStringLiteral("mathe.xml"));
        bool selectionPreferred = false;
        QString selectionCaption, proposed;
        // The export dialog's defaults are noted first, then the format is switched by keys before
        // the export starts.
        Answer(
            [&](TExportDialog& d) {
                // With an area shown, the dialog preselects exporting the selection, and the
                // caption names the "Fachgebiet".
                selectionPreferred = d.SelectionButton()->isChecked();
                selectionCaption = d.SelectionButton()->text();
                proposed = d.FileEdit()->text();
                // GIFT chosen by keys, then back to Moodle XML: the name follows.
                d.FormatCombo()->setFocus();
                // Down from Moodle XML selects GIFT and the proposed name changes to .txt; Up
                // returns to Moodle XML.
                QTest::keyClick(d.FormatCombo(), Qt::Key_Down);
                QCOMPARE(d.Format(), TExchangeFormat::Gift);
                QVERIFY(d.FileEdit()->text().endsWith(QStringLiteral(".txt")));
                QTest::keyClick(d.FormatCombo(), Qt::Key_Up);
                QCOMPARE(d.Format(), TExchangeFormat::MoodleXml);
                ExportTo(d, target);
            },
            {}, false);
        Trigger(FEditor->ExchangeActions().Export);
        QVERIFY(NoMessagesShown(*FUi));
        QVERIFY(selectionPreferred);
        QVERIFY2(selectionCaption.contains(QStringLiteral("Fachgebiet")),
                 qPrintable(selectionCaption));
        // With no folder stored, the proposed name is Beispielkatalog.xml in the temporary folder.
        QCOMPARE(proposed, QDir(FDir.path()).filePath(QStringLiteral("Beispielkatalog.xml")));
        // Export shows its dialog, then the progress window, then the report.
        QCOMPARE(FDialogs,
                 (QStringList{QStringLiteral("ExportDialog"), QStringLiteral("ExchangeProgress"),
                              QStringLiteral("ExchangeReport")}));
        QVERIFY2(FReport.contains(QStringLiteral("Aufgaben exportiert.")), qPrintable(FReport));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QByteArray xml = written.readAll();
        QVERIFY(xml.contains("<quiz"));
        // Multichoice and essay elements together must equal the questions counted in the area, so
        // every question was written as one of these two types.
        QCOMPARE(xml.count("<question type=\"multichoice\"") +
                     xml.count("<question type=\"essay\""),
                 CountCatalogElements({maths}).Questions);
        // Format and folder are remembered for the next export.
        QCOMPARE(AppSettings().ReadString(ExchangeSettingsSection(), QStringLiteral("Format")),
                 QStringLiteral("moodle"));
        QCOMPARE(AppSettings().ReadString(ExchangeSettingsSection(), QStringLiteral("Folder")),
                 FDir.path());
        // Exporting does not mark the catalog modified.
        QVERIFY(!File()->Modified);
    }

    void exportRefusesToReplaceWithoutConsent()
    {
        QString target = Path(QStringLiteral("vorhanden.xml"));
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("alt");
        existing.close();
        // Queues a "No" for the question whether to replace the existing file.
        FUi->Answers.push_back(idNo);
        bool stillOpen = false;
        Answer(
            [&](TExportDialog& d) {
                ExportTo(d, target);
                // After the refusal the export dialog is still open, and it is closed with its
                // cancel button.
                stillOpen = d.isVisible();
                QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
            },
            {}, false);
        Trigger(FEditor->ExchangeActions().Export);
        QVERIFY(stillOpen);
        // Exactly one message, the one about the existing file; no progress window follows, and
        // the file still holds "alt".
        QCOMPARE(FUi->Messages.size(), size_t(1));
        QVERIFY(FUi->Messages[0].Text.find("gibt es schon") != std::string::npos);
        QCOMPARE(FDialogs, QStringList{QStringLiteral("ExportDialog")});
        QFile again(target);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("alt"));
    }

    void cancelledExportWritesNothing()
    {
        // A separate folder, so listing it afterwards shows that no partial or hidden file was
        // left behind.
        QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("abbruch")));
        QString target = Path(QStringLiteral("abbruch/abgebrochen.xml"));
        // The progress window is cancelled at once, so the export stops before writing the target.
        Answer([&](TExportDialog& d) { ExportTo(d, target); }, {}, true);
        Trigger(FEditor->ExchangeActions().Export);
        QVERIFY(NoMessagesShown(*FUi));
        QCOMPARE(FDialogs,
                 (QStringList{QStringLiteral("ExportDialog"), QStringLiteral("ExchangeProgress")}));
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QDir(Path(QStringLiteral("abbruch"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void importIntoTopicIsOneUndoStep()
    {
        TTavObj* maths = NthOfLetter(Root(), 'G', 0);
        TTavObj* topic = NthOfLetter(maths, 'T', 1);
        // Question counts for the whole catalog and for the topic before the import.
        int before = CountCatalogElements({Root()}).Questions;
        int inTopic = CountCatalogElements({topic}).Questions;
        // Name of the newest undo step (index 0), to check that undo brings it back.
        std::string undoBefore = File()->Undo->UndoName(0);
        QString aiken = WriteAiken(QStringLiteral("fragen.txt"));
        ShowInTree(topic);
        Answer({}, aiken, false);
        Trigger(FEditor->ExchangeActions().Import);
        QVERIFY(NoMessagesShown(*FUi));
        QCOMPARE(FDialogs, (QStringList{QStringLiteral("ImportFileDialog"),
                                        QStringLiteral("ExchangeProgress"),
                                        QStringLiteral("ExchangeReport")}));
        // The report counts the two Aiken questions.
        QVERIFY2(FReport.startsWith(QStringLiteral("2 Aufgaben importiert.")), qPrintable(FReport));
        QCOMPARE(CountCatalogElements({topic}).Questions, inTopic + 2);
        QCOMPARE(CountCatalogElements({Root()}).Questions, before + 2);
        // The whole import is a single undo step named "Importieren".
        QCOMPARE(File()->Undo->UndoName(0), std::string("Importieren"));
        // The tree widget must still match the catalog after the import.
        QString mismatch = TreeMismatch(FEditor->Selector()->topLevelItem(0), Root());
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // The new questions are shown: their topic in the tree, they in the list.
        QCOMPARE(FEditor->CurrentNode(), topic);
        // The two new questions are selected in the list, and both are children of the topic.
        TTavObjs selected = GetListSelection(FEditor->Lister());
        QCOMPARE(int(selected.size()), 2);
        for (TTavObj* node : selected)
            QCOMPARE(node->Parent, topic);

        // "Bearbeiten > Rückgängig" names the step and restores the tree.
        FEditor->UpdateActions();
        // The undo command's caption names the import step.
        QAction* undo = FEditor->Actions().EditUndo;
        QCOMPARE(undo->text(), QStringLiteral("&Rückgängig: Importieren"));
        // Undo restores the topic's count and the previous newest step; tree and lookup must match
        // the catalog again.
        undo->trigger();
        QCOMPARE(CountCatalogElements({topic}).Questions, inTopic);
        QCOMPARE(File()->Undo->UndoName(0), undoBefore);
        mismatch = TreeMismatch(FEditor->Selector()->topLevelItem(0), Root());
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QString lookup = LookupMismatch(FEditor->Selector());
        QVERIFY2(lookup.isEmpty(), qPrintable(lookup));
    }

    void cancelledImportChangesNothing()
    {
        TTavObj* topic = NthOfLetter(NthOfLetter(Root(), 'G', 0), 'T', 0);
        int inTopic = CountCatalogElements({topic}).Questions;
        std::string undoBefore = File()->Undo->UndoName(0);
        QString aiken = WriteAiken(QStringLiteral("fragen.txt"));
        ShowInTree(topic);
        // The progress window is cancelled at once: nothing is added, no undo step is made, and
        // the file stays unmodified.
        Answer({}, aiken, true);
        Trigger(FEditor->ExchangeActions().Import);
        QVERIFY(NoMessagesShown(*FUi));
        QCOMPARE(FDialogs, (QStringList{QStringLiteral("ImportFileDialog"),
                                        QStringLiteral("ExchangeProgress")}));
        QCOMPARE(CountCatalogElements({topic}).Questions, inTopic);
        QCOMPARE(File()->Undo->UndoName(0), undoBefore);
        QVERIFY(!File()->Modified);
        QString mismatch = TreeMismatch(FEditor->Selector()->topLevelItem(0), Root());
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void foreignFileIsRefusedWithItsMessage()
    {
        QFile f(Path(QStringLiteral("fremd.xml")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Well-formed XML in no question format must give exactly one message and no report, and
        // leave the file unmodified.
        f.write("<?xml version=\"1.0\"?><html><body>kein Fragenformat</body></html>");
        f.close();
        ShowInTree(Root());
        Answer({}, f.fileName(), false);
        Trigger(FEditor->ExchangeActions().Import);
        QCOMPARE(FUi->Messages.size(), size_t(1));
        QVERIFY2(FUi->Messages[0].Text.find("keine Datei in einem der Formate") !=
                     std::string::npos,
                 FUi->Messages[0].Text.c_str());
        QVERIFY(!File()->Modified);
        QVERIFY(!FDialogs.contains(QStringLiteral("ExchangeReport")));
    }

    void longReportKeepsItsLinesInTheDetails()
    {
        // Builds a report with 14 lines under "Umgewandelt" and one under "Nicht übernommen".
        std::string text = "20 Aufgaben importiert.\n\nUmgewandelt:";
        for (int i = 1; i <= 14; ++i)
            text += "\n- Frage " + std::to_string(i) + " „Wahr oder falsch“: Multiple Choice";
        text += "\n\nNicht übernommen:\n- Frage 20 „Zuordnung“: Fragetyp matching";
        Answer({}, {}, false);
        // Called directly; the hook notes the box's text and details and presses OK.
        ShowExchangeReport(FEditor, QStringLiteral("Importieren"), text);
        // The box shows the first line, a count per section ("14 Hinweise", singular "1 Hinweis")
        // and a pointer to Details, while the details hold the full text.
        QCOMPARE(FReport, QStringLiteral("20 Aufgaben importiert.\nUmgewandelt: 14 Hinweise\n"
                                         "Nicht übernommen: 1 Hinweis\n\n"
                                         "Die einzelnen Hinweise zeigt „Details“."));
        QCOMPARE(FReportDetails, QString::fromStdString(text));
        // A short one is shown whole.
        Answer({}, {}, false);
        // A one-line report is shown unchanged, with no details.
        ShowExchangeReport(FEditor, QStringLiteral("Importieren"), "1 Aufgabe importiert.");
        QCOMPARE(FReport, QStringLiteral("1 Aufgabe importiert."));
        QVERIFY(FReportDetails.isEmpty());
    }
};

QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
