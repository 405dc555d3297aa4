// The exam window's text of the exam (mode 2): the sheets built when the
// exam has none, built anew by the refresh command, and the page layout
// command's dialog.

#include "ExamTestUtil.h"

#include "printing/DocumentSettingsDialog.h"
#include "richtext/RichTextStorage.h"
#include "shell/RichEditControl.h"
#include "textedit/TextEditorFrame.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QtTest>

// Each slot works on a fresh collection that MakeCollection writes into the temporary directory,
// and on the exam window found for it. init and cleanup pair StartQuorvat with EndQuorvat, so no
// slot sees another slot's edits or undo steps.
class TestExamSheetsWindow : public QObject {
    Q_OBJECT

private:
    // Declared first, so it is constructed before every other member and destroyed after all of
    // them.
    TExamSettingsFolder FSettings;
    QTemporaryDir FDir;
    // FUi is owned here and registered with SetUserInteraction in init. cleanup unregisters it
    // before resetting it, so the global never points at a freed object.
    std::unique_ptr<TScriptedInteraction> FUi;
    TTavFileRef FRef;
    TWrittenExam* FEditor = nullptr;

    TTavFile* File() const { return FRef->GetFile(); }
    TTavObj* Exam(int n) const { return Nth(File()->Root, 'A', n); }

    // QVERIFY and QCOMPARE in a helper only leave the helper, not the calling slot. The window is
    // activated and waited for, and the tree gets focus before ShowNode, so the node is shown
    // through the tree.
    void Show(TTavObj* node)
    {
        FEditor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
        FEditor->Selector()->setFocus();
        FEditor->ShowNode(node);
        QCOMPARE(FEditor->CurrentNode(), node);
    }
    // UpdateActions runs first so the enabled state matches the node now shown. If the action is
    // disabled, the failure message carries its objectName.
    void Trigger(QAction* action)
    {
        FEditor->UpdateActions();
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        action->trigger();
    }
    // Plain text of the frame's question editor, which is where mode 2 shows the built sheets.
    QString Shown() const { return FEditor->TextEditor()->QuestionText()->toPlainText(); }

private slots:
    void initTestCase() { RegisterExamTests(); }

    void init()
    {
        StartQuorvat({});
        FUi = std::make_unique<TScriptedInteraction>();
        SetUserInteraction(FUi.get());
        QString path = MakeCollection(FDir.path());
        QVERIFY(!path.isEmpty());
        FRef = OpenTavFile(path, true);
        QVERIFY(FRef);
        // dynamic_cast yields nullptr when the file's editor is of another class, and the QVERIFY
        // below stops the slot in that case.
        FEditor = dynamic_cast<TWrittenExam*>(File()->FindEditor());
        QVERIFY(FEditor);
    }

    void cleanup()
    {
        // The raw window pointer is cleared and the file reference dropped before EndQuorvat. The
        // interaction is unhooked last, only after everything that could still call it is gone.
        FEditor = nullptr;
        FRef.reset();
        EndQuorvat();
        SetUserInteraction(nullptr);
        FUi.reset();
    }

    void modeTwoBuildsMissingSheets()
    {
        Show(Exam(0));
        // The collection's first exam starts without an frgx child, so switching to the text mode
        // has to build the sheets.
        QVERIFY(!HasChild(Exam(0), Keys::frgx));
        FEditor->SetViewMode(TWrittenExam::vmExamText);
        QVERIFY(HasChild(Exam(0), Keys::frgx) && HasChild(Exam(0), Keys::antx));
        // Both sheets come from one undo step, and it is the newest one.
        QCOMPARE(QString::fromStdString(File()->Undo->UndoName(0)),
                 QStringLiteral("Texte der Arbeit erzeugen"));
        // The text editor's upper object is the frgx sheet, not the header kopf.
        QCOMPARE(FEditor->TextEditor()->TopObjectKey, Keys::frgx);
        // the third entry names no area of the catalog: its number stays unused
        QString shown = Shown();
        QVERIFY2(shown.startsWith(QStringLiteral("1.\t")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("\n2.\t")));
        QVERIFY(!shown.contains(QStringLiteral("3.\t")));
        // shown again: nothing is built
        FEditor->SetViewMode(TWrittenExam::vmSelection);
        // With the history cleared, an empty UndoName(0) shows that the second switch to mode 2
        // added no step.
        File()->Undo->ClearHistory();
        FEditor->SetViewMode(TWrittenExam::vmExamText);
        QVERIFY(File()->Undo->UndoName(0).empty());
    }

    void refreshBuildsTheSheetsAnew()
    {
        Show(Exam(0));
        FEditor->SetViewMode(TWrittenExam::vmExamText);
        QVERIFY(!Shown().contains(QStringLiteral("Name und Klasse")));
        {
            // The header is written and committed in its own transaction, so the newest step after
            // the refresh can only come from the refresh itself.
            auto step = File()->BeginTransaction();
            auto window = RichEditWindow();
            window->Document()->setPlainText(QStringLiteral("Name und Klasse:"));
            // SaveFullTextFromMemo copies the memo's text into the kopf child of the first exam.
            SaveFullTextFromMemo(*window, Exam(0), Keys::kopf, false);
            step->Commit("Kopftext");
        }
        // The refresh rebuilds sheets that already exist, so the new header text reaches them.
        Trigger(FEditor->ExamActions().RefreshText);
        QCOMPARE(QString::fromStdString(File()->Undo->UndoName(0)),
                 QStringLiteral("Texte der Arbeit erzeugen"));
        // The header is followed by the first numbered entry. The antx sheet also starts with the
        // header text.
        QVERIFY(Shown().startsWith(QStringLiteral("Name und Klasse:\n1.\t")));
        QVERIFY(StoredTextToPlain(Exam(0), Keys::antx).startsWith(QStringLiteral("Name und")));
    }

    void pageLayoutCommand()
    {
        Show(Exam(1));
        // The zero-time timer is queued before the trigger. It runs inside the modal dialog's
        // event loop, where the dialog is activeModalWidget; it sets the top border and accepts.
        QTimer::singleShot(0, FEditor, [] {
            auto* dialog =
                qobject_cast<TDocumentSettingsDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Seitenlayout"));
            dialog->TopBorderEdit->setValue(3);
            dialog->accept();
        });
        Trigger(FEditor->ExamActions().DocumentSetup);
        TPageLayout layout;
        // The accepted dialog writes the slay child of the second exam. The 3 entered in the spin
        // box is expected back as 1701 in the stored layout.
        QVERIFY(layout.LoadLayout(Child(Exam(1), Keys::slay)));
        QCOMPARE(layout.Margins.Top, 1701);
    }
};

QTEST_MAIN(TestExamSheetsWindow)
#include "tst_examsheetswindow.moc"
