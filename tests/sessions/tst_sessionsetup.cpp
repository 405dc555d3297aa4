// The session properties dialog and the selection dialog: the logged-on
// user as first participant, the participants' order, the preview of the
// rating buttons, the question before results are lost, and explicit
// topic pairs after a move.

#include "SessionTestUtil.h"

#include "sessions/SessionProperties.h"
#include "sessions/SessionResultButtons.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/SessionResults.h"
#include "store/TavSession.h"
#include "support/UserInteraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// Each test gets a fresh temporary folder and a scripted interaction from init, while the settings
// folder lasts for the whole test case. Dialogs are driven through hooks that run a lambda once
// the dialog is shown, so the checks execute while the dialog's own event loop runs.
class TestSessionSetup : public QObject {
    Q_OBJECT

    QTemporaryDir FSettingsDir;
    // Recreated in init and dropped in cleanup, so each test's catalog and session files are
    // removed after it.
    std::unique_ptr<QTemporaryDir> FDir;
    // Stands in for message boxes: Answers supplies the replies to questions in turn, and Messages
    // records each text that was shown, as the message counts in the tests check.
    std::unique_ptr<TScriptedInteraction> FUi;

    // Runs `answer` once the dialog shows; it closes the dialog itself.
    static void AnswerDialog(std::function<void(TSessionPropertiesDialog&)> answer)
    {
        // The hook clears itself on its first call, so a later properties dialog is not answered
        // by the same lambda.
        SetPropertiesDialogHook([answer](TPropertiesBaseDialog& dialog) {
            SetPropertiesDialogHook({});
            // The zero timer defers the lambda until the dialog runs its own event loop. With the
            // dialog as context object, Qt drops the call if the dialog is destroyed first.
            QTimer::singleShot(0, &dialog, [&dialog, answer] {
                answer(static_cast<TSessionPropertiesDialog&>(dialog));
                // If the lambda left the dialog open, reject closes it so the modal call can
                // return.
                if (dialog.isVisible())
                    dialog.reject();
            });
        });
    }

    // Builds a catalog with `topics` topics using `--questions 2`, builds a session on it and
    // opens that session; returns a null reference on any failure.
    TTavFileRef OpenSession(int topics, const TSessionRating& rating,
                            const QStringList& participants, bool withResults)
    {
        QString catalog = FDir->path() + QStringLiteral("/Katalog.kat");
        QProcess cli;
        cli.start(QStringLiteral(QUORVAT_CLI),
                  {QStringLiteral("sample"), catalog, QStringLiteral("--areas"),
                   QStringLiteral("1"), QStringLiteral("--topics"), QString::number(topics),
                   QStringLiteral("--questions"), QStringLiteral("2")});
        if (!cli.waitForFinished(120000) || cli.exitCode() != 0)
            return {};
        QString path = FDir->path() + QStringLiteral("/Sitzung.sit");
        if (!MakeSession(path, catalog, participants, rating))
            return {};
        TTavFileRef ref = OpenTavFile(path, false);
        // With withResults, rating 3 is recorded for the session's first 'P' node. The question
        // comes from the catalog's first 'G', then 'T', then 'F' children. The session is not
        // saved afterwards, so the result exists only in the open document.
        if (ref && withResults) {
            TTavFile* session = ref->GetFile();
            TTavFileRef cat = OpenTavFile(catalog, false);
            TTavObj* question =
                cat->GetFile()->Root->FirstOfLetter('G')->FirstOfLetter('T')->FirstOfLetter('F');
            RecordSessionResult(*session, session->Root->FirstOfLetter('P'), question, 3,
                                PackDate(2026, 12, 13));
        }
        return ref;
    }

    // Orders the buttons by x before reading their texts, so comparisons check the left-to-right
    // order on screen rather than the order in the vector.
    static QStringList Captions(const std::vector<QPushButton*>& buttons)
    {
        std::vector<QPushButton*> sorted = buttons;
        std::sort(sorted.begin(), sorted.end(),
                  [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        QStringList texts;
        for (QPushButton* b : sorted)
            texts << b->text();
        return texts;
    }

private slots:
    // Both the application's settings format and INI files are pointed at the temporary folder, so
    // the tests never touch the user's real settings. Quitting on the last closed window is turned
    // off and the quit handler does nothing, so closing dialogs cannot end the run.
    void initTestCase()
    {
        QSettings::setPath(TSettings::Format(), QSettings::UserScope, FSettingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FSettingsDir.path());
        qApp->setQuitOnLastWindowClosed(false);
        RegisterDocumentClasses();
        SetQuitHandler([] {});
    }

    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        StartQuorvat({});
        FUi = std::make_unique<TScriptedInteraction>();
        SetUserInteraction(FUi.get());
    }

    // Hooks are cleared before EndQuorvat, so a lambda left over from a failed test cannot answer
    // dialogs in the next one; the temporary folder is removed last.
    void cleanup()
    {
        SetPropertiesDialogHook({});
        SetInputQueryHook({});
        SetSessionSelectionHook({});
        EndQuorvat();
        SetUserInteraction(nullptr);
        FDir.reset();
    }

    // A new document, opened with the second argument true, shows the title for a new session and
    // lists only the logged-on user, checked.
    void newSessionListsTheLoggedOnUser()
    {
        std::unique_ptr<TTavFile> session = TTavFile::CreateNew(TTavSession::ClassInfo());
        QString user = QString::fromStdString(LoggedOnUserName());
        QVERIFY(!user.isEmpty());
        AnswerDialog([&](TSessionPropertiesDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Neue Lernsitzung"));
            QCOMPARE(d.UserList()->count(), 1);
            QCOMPARE(d.UserList()->item(0)->text(), user);
            QCOMPARE(d.UserList()->item(0)->checkState(), Qt::Checked);
            QVERIFY(!d.SelectionButton()->isEnabled()); // no catalog
            QCOMPARE(d.SelectionInfo(), QStringLiteral("Fachgebiete: 0\nThemen: 0\nAufgaben: 0"));
            d.OkButton()->click();
        });
        // OK returns true and writes the user as the first 'P' node with bit 0 of revs set.
        QVERIFY(EditSessionProperties(*session, true));
        TTavObj* first = session->Root->FirstOfLetter('P');
        QVERIFY(first);
        QCOMPARE(QString::fromStdString(ObjGetText(first, Keys::titl)), user);
        QCOMPARE(ObjGetInteger(first, Keys::revs, 0) & 1, 1);
    }

    void participantsAddedAndReordered()
    {
        // Starts with two participants, Anna then Bert. Bert's node is kept to check that
        // reordering moves the existing node rather than creating a new one.
        TTavFileRef ref =
            OpenSession(1, {}, {QStringLiteral("Anna"), QStringLiteral("Bert")}, false);
        QVERIFY(ref);
        TTavObj* bert = ref->GetFile()->Root->FirstOfLetter('P')->NextOfKind();
        // The single scripted answer goes to the delete question, so Cleo stays.
        FUi->Answers = {idNo};
        // The name prompt is filled with Cleo and accepted, deferred so this runs inside the
        // prompt's event loop.
        SetInputQueryHook([](QDialog& dialog, QLineEdit& edit) {
            QTimer::singleShot(0, &dialog, [&] {
                edit.setText(QStringLiteral("Cleo"));
                dialog.accept();
            });
        });
        AnswerDialog([&](TSessionPropertiesDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Eigenschaften der Lernsitzung"));
            QListWidget* list = d.UserList();
            QCOMPARE(list->count(), 2);
            // Up is disabled on the first row; on the last row, up is enabled and down is
            // disabled.
            list->setCurrentRow(0);
            QVERIFY(!d.MoveUserUpButton()->isEnabled());
            list->setCurrentRow(1);
            QVERIFY(d.MoveUserUpButton()->isEnabled());
            QVERIFY(!d.MoveUserDownButton()->isEnabled());
            QTest::mouseClick(d.MoveUserUpButton(), Qt::LeftButton);
            QCOMPARE(list->item(0)->text(), QStringLiteral("Bert"));
            QTest::mouseClick(d.NewUserButton(), Qt::LeftButton);
            QCOMPARE(list->count(), 3);
            QCOMPARE(list->currentItem()->text(), QStringLiteral("Cleo"));
            // Deleting asks; "Nein" keeps the participant.
            QTest::mouseClick(d.DeleteUserButton(), Qt::LeftButton);
            QCOMPARE(list->count(), 3);
            list->item(1)->setCheckState(Qt::Unchecked); // Anna sits out
            d.OkButton()->click();
        });
        QVERIFY(EditSessionProperties(*ref->GetFile(), false));
        // Only the delete question produced a message; the new name came through the input hook
        // instead.
        QCOMPARE(FUi->Messages.size(), size_t(1));
        QCOMPARE(FUi->Messages[0].Text,
                 std::string("Möchten Sie den Teilnehmer\r\n\"Cleo\"\r\nwirklich löschen?"));
        auto all = SessionParticipants(ref->GetFile()->Root, false);
        QCOMPARE(int(all.size()), 3);
        // Bert is now first and is still the same node.
        QCOMPARE(all[0].Node, bert);
        QCOMPARE(all[0].Name, std::string("Bert"));
        QCOMPARE(all[1].Name, std::string("Anna"));
        QVERIFY(!all[1].Active);
        QCOMPARE(all[2].Name, std::string("Cleo"));
    }

    void previewFollowsTheControls()
    {
        // The test checks the preview on a fresh document, then cancels, so nothing is stored.
        std::unique_ptr<TTavFile> session = TTavFile::CreateNew(TTavSession::ClassInfo());
        AnswerDialog([&](TSessionPropertiesDialog& d) {
            // Defaults: smallest is best, the points spin box is disabled, and six grade buttons
            // show numbers with accelerators.
            QVERIFY(d.SmallestBestRadio()->isChecked());
            QVERIFY(!d.MaxPointsSpin()->isEnabled());
            QCOMPARE(Captions(d.PreviewButtons()),
                     (QStringList{" &1 ", " &2 ", " &3 ", " &4 ", " &5 ", " &6 "}));
            d.TextOnButtonsCheck()->setChecked(true);
            QCOMPARE(Captions(d.PreviewButtons()),
                     (QStringList{"&Sehr gut", "&Gut", "&Befriedigend", "&Ausreichend",
                                  "&Mangelhaft", "&Ungenügend"}));
            // The rating is read from the button itself, here the one at index 5 of the vector.
            QCOMPARE(ResultButtonRating(d.PreviewButtons()[5]), 5);
            d.LargestBestRadio()->setChecked(true);
            QVERIFY(d.MaxPointsSpin()->isEnabled());
            // Largest best with a maximum of 3 gives four buttons for 3, 2, 1 and 0. The ends are
            // captioned Richtig and Falsch, and the middle two show their numbers.
            d.MaxPointsSpin()->setValue(3);
            QCOMPARE(Captions(d.PreviewButtons()),
                     (QStringList{"&Richtig", " &2 ", " &1 ", "&Falsch"}));
            // First and last share one width, the middle ones another.
            const auto& b = d.PreviewButtons();
            QCOMPARE(b[0]->width(), b[3]->width());
            QCOMPARE(b[1]->width(), b[2]->width());
            // Clearing best-on-left reverses the order on screen.
            d.BestOnLeftSideCheck()->setChecked(false);
            QCOMPARE(Captions(d.PreviewButtons()),
                     (QStringList{"&Falsch", " &1 ", " &2 ", "&Richtig"}));
            d.CancelButton()->click();
        });
        // Cancel returns false, and no nsys child is created.
        QVERIFY(!EditSessionProperties(*session, true));
        QVERIFY(!HasChild(session->Root, Keys::nsys));
    }

    // Points up to 5 keep the results without a question; up to 6 asks, and
    // the results go only after "Ja".
    void changingTheTopRatingAsks_data()
    {
        // maximum is the new top rating, answers the scripted replies in order, questions the
        // expected number of messages, and kept whether the recorded result survives.
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("kept");
        QTest::newRow("points up to 5") << 5 << QList<int>{} << 0 << true;
        QTest::newRow("points up to 6, no then yes") << 6 << QList<int>{idNo, idYes} << 2 << false;
    }

    void changingTheTopRatingAsks()
    {
        QFETCH(int, maximum);
        QFETCH(QList<int>, answers);
        QFETCH(int, questions);
        QFETCH(bool, kept);
        // withResults records one result, so a change of rating has something to lose.
        TTavFileRef ref = OpenSession(1, {}, {QStringLiteral("Anna")}, true);
        QVERIFY(ref);
        TTavObj* root = ref->GetFile()->Root;
        QVERIFY(SessionHasResults(root));
        FUi->Answers.assign(answers.begin(), answers.end());
        bool resultsAfterNo = false;
        // The first OK may raise the question. After No, the result state is sampled, and the
        // second OK gets the next answer, Yes.
        AnswerDialog([&](TSessionPropertiesDialog& d) {
            d.LargestBestRadio()->setChecked(true);
            d.MaxPointsSpin()->setValue(maximum);
            d.OkButton()->click();
            // With no question, the first OK has already closed the dialog and this branch is
            // skipped.
            if (d.isVisible()) {
                // "Nein": the dialog stays open and nothing changed.
                resultsAfterNo = SessionHasResults(root);
                d.OkButton()->click();
            }
        });
        QVERIFY(EditSessionProperties(*ref->GetFile(), false));
        QCOMPARE(int(FUi->Messages.size()), questions);
        if (questions) {
            // The results were still present while the dialog waited after No.
            QVERIFY(resultsAfterNo);
            QCOMPARE(FUi->Messages[0].Text,
                     std::string("Durch den Wechsel des Notensystems verlieren Sie alle bisher "
                                 "erzielten Ergebnisse.\r\n\r\nDennoch fortfahren?"));
        }
        // In both rows the new maximum is stored and grades are turned off.
        QCOMPARE(SessionHasResults(root), kept);
        QCOMPARE(LoadSessionRating(root).MaxPoints, uint8_t(maximum));
        QVERIFY(!LoadSessionRating(root).Grades());
    }

    // A pair (area 1, topic 0) selects both topics; after a move the
    // dialog stores explicit topics.
    void selectionDialogStoresExplicitTopics()
    {
        // Two topics in one area, so the pair (1, 0) covers both of them.
        TTavFileRef ref = OpenSession(2, {}, {QStringLiteral("Anna")}, false);
        QVERIFY(ref);
        {
            // The selection is stored in its own committed transaction before the dialog opens.
            TSessionSelection whole;
            whole.Pairs = {{1, 0}};
            auto step = ref->GetFile()->BeginTransaction();
            StoreSessionSelection(ref->GetFile()->Root, whole);
            step->Commit("Vorbereitung");
        }
        // This hook answers the selection dialog opened by the Selection button. It moves the
        // second topic of the selected tree to the other side and accepts.
        SetSessionSelectionHook([](TSessionSelectionDialog& s) {
            QTimer::singleShot(0, &s, [&s] {
                QCOMPARE(s.windowTitle(), QStringLiteral("Aufgabenauswahl für die Lernsitzung"));
                QTreeWidget* right = s.SelectedTreeView();
                QCOMPARE(right->topLevelItemCount(), 1);
                QCOMPARE(right->topLevelItem(0)->childCount(), 2);
                QCOMPARE(s.NotSelectedTreeView()->topLevelItemCount(), 0);
                // The move button needs a current item, and at first nothing is current.
                QVERIFY(!s.MoveButton(false, false)->isEnabled());
                right->setCurrentItem(right->topLevelItem(0)->child(1));
                QVERIFY(s.MoveButton(false, false)->isEnabled());
                QTest::mouseClick(s.MoveButton(false, false), Qt::LeftButton);
                QCOMPARE(s.NotSelectedTreeView()->topLevelItemCount(), 1);
                // After the move, the record names area 1, topic 1 explicitly instead of the
                // whole-area pair.
                QCOMPARE(s.Record().Pairs, (std::vector<TSessionAreaTopic>{{1, 1}}));
                QCOMPARE(s.InfoText(), QStringLiteral("Fachgebiete: 1\nThemen: 1\nAufgaben: 2"));
                s.accept();
            });
        });
        AnswerDialog([&](TSessionPropertiesDialog& d) {
            QVERIFY(d.SelectionButton()->isEnabled());
            // Before the move the summary reads one area, two topics and four questions.
            QCOMPARE(d.SelectionInfo(), QStringLiteral("Fachgebiete: 1\nThemen: 2\nAufgaben: 4"));
            QTest::mouseClick(d.SelectionButton(), Qt::LeftButton);
            // After the selection dialog is accepted, the summary tree shows a single topic.
            QCOMPARE(d.SelectionTreeView()->topLevelItem(0)->childCount(), 1);
            d.OkButton()->click();
        });
        // OK stores the selection, and loading it back gives the explicit pair.
        QVERIFY(EditSessionProperties(*ref->GetFile(), false));
        TSessionSelection stored;
        LoadSessionSelection(stored, ref->GetFile()->Root);
        QCOMPARE(stored.Pairs, (std::vector<TSessionAreaTopic>{{1, 1}}));
    }
};

// QTEST_MAIN creates the application object the widgets and timers need; the moc include provides
// the Q_OBJECT code for a class defined in this .cpp file.
QTEST_MAIN(TestSessionSetup)
#include "tst_sessionsetup.moc"
