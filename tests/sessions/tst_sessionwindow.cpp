// The session window with real key and mouse events: participants in turn,
// the rating buttons and keys storing at once, a computed multiple-choice
// rating, a disabled "Weiter", and a question deleted while the session runs.

#include "SessionTestUtil.h"

#include "exams/RtfLabel.h"
#include "sessions/SessionEditor.h"
#include "sessions/Sound.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/SessionResults.h"
#include "store/SessionRunner.h"
#include "store/TavCatalog.h"
#include "support/UserInteraction.h"
#include "textedit/TextEditorFrame.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Each test builds a catalog and a session with the helpers, opens the session in its editor
// window, and drives it with key and mouse events. FRef keeps the document open and FWindow points
// at its window until cleanup. Sounds are captured in FSounds through a hook for the whole test
// case. The session date is fixed in init, so stored day records match in every run.
class TestSessionWindow : public QObject {
    Q_OBJECT

    QTemporaryDir FSettingsDir;
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TScriptedInteraction> FUi;
    // Holding this reference keeps the session open; cleanup clears FWindow first, then drops the
    // reference, then ends the program.
    TTavFileRef FRef;
    TLearningSession* FWindow = nullptr;
    // Sound numbers in the order they were played. The hook from initTestCase fills it, and it is
    // cleared in init and before checked steps.
    std::vector<int> FSounds;
    QString FSessionPath;

    // Opens the file with its editor (second argument true) and waits until the window is active,
    // so key events reach it. Returns null if the editor is not a TLearningSession or never
    // becomes active.
    TLearningSession* Open(const QString& path)
    {
        FRef = OpenTavFile(path, true);
        if (!FRef)
            return nullptr;
        auto* window = dynamic_cast<TLearningSession*>(FRef->GetFile()->FindEditor());
        if (window) {
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window))
                return nullptr;
        }
        return window;
    }

    // Builds a catalog of `questions` questions, writes the session under a fixed name, then opens
    // its window; returns false on any failure.
    bool Prepare(int questions, const QStringList& participants, const TSessionRating& rating)
    {
        QString catalog = MakeSampleCatalog(FDir->path(), questions);
        FSessionPath = FDir->path() + QStringLiteral("/Sitzung.sit");
        if (catalog.isEmpty() || !MakeSession(FSessionPath, catalog, participants, rating))
            return false;
        FWindow = Open(FSessionPath);
        return FWindow != nullptr;
    }

    // Dereferences FWindow, so it is valid only after Prepare or Open succeeded.
    TSessionRunner& Runner() { return *FWindow->Runner(); }

    void Key(Qt::Key key, const QString& text = {})
    {
        // Keys go to the focused widget, as real typing would, and fall back to the window when
        // nothing has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : FWindow;
        QTest::keyClick(target, key, Qt::NoModifier);
        Q_UNUSED(text);
    }

    void Char(char c)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : FWindow;
        QTest::keyClick(target, c);
    }

    // Enter, then wait until the runner reached `state` (or stopped).
    void PressEnter()
    {
        // Takes a snapshot of state and index, then waits until either one changes. It therefore
        // returns both after a step within a question and after a move to the next one;
        // QTRY_VERIFY fails the test after its timeout.
        int before = Runner().State();
        int index = Runner().QuestionIndex();
        Key(Qt::Key_Return);
        QTRY_VERIFY(Runner().State() != before || Runner().QuestionIndex() != index);
    }

    // Text captions on the default rating give the buttons Sehr gut, Gut and so on that the tests
    // look up.
    static TSessionRating Grades()
    {
        TSessionRating rating;
        rating.TextCaptions = 1;
        return rating;
    }

private slots:
    void initTestCase()
    {
        QSettings::setPath(TSettings::Format(), QSettings::UserScope, FSettingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FSettingsDir.path());
        qApp->setQuitOnLastWindowClosed(false);
        RegisterDocumentClasses();
        // Registering the session editor makes opening a session produce a TLearningSession
        // window.
        RegisterSessionEditor();
        SetQuitHandler([] {});
        // The hook captures `this`; cleanupTestCase removes it before the object goes away.
        SetSoundHook([this](int n, const QUrl&) { FSounds.push_back(n); });
    }

    void cleanupTestCase() { SetSoundHook({}); }

    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        StartQuorvat({});
        FUi = std::make_unique<TScriptedInteraction>();
        SetUserInteraction(FUi.get());
        FSounds.clear();
        SetSessionDateSource([] { return PackDate(2026, 12, 13); });
    }

    void cleanup()
    {
        // The window pointer is cleared before the document reference is dropped, so no later code
        // uses it.
        FWindow = nullptr;
        FRef.reset();
        EndQuorvat();
        SetUserInteraction(nullptr);
        SetSessionDateSource({});
        FDir.reset();
    }

    // Three participants, five questions: A, B, C, A, B; each rating is in
    // the document at once and in the saved file as r + 1.
    void participantsInTurnAndRatingsStored()
    {
        // Five questions over three participants go through the participants in order and wrap
        // around.
        QVERIFY(Prepare(5, {QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Cleo")},
                        Grades()));
        QCOMPARE(FWindow->StatusText(0), QStringLiteral("Keine Aufgabe gestellt"));
        // Ctrl+P starts the session; Running turns true only later, hence QTRY.
        QTest::keySequence(FWindow, QKeySequence(Qt::CTRL | Qt::Key_P));
        QTRY_VERIFY(FWindow->Running());
        QVERIFY(FWindow->SessionPanel()->isVisible());
        // Starting plays only the question sound.
        QCOMPARE(FSounds, std::vector<int>{scQuestion});
        QStringList order;
        TTavObjs asked;
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(Runner().State(), int(TSessionRunner::rsQuestion));
            QString top = FWindow->TopLabel()->PlainText();
            QVERIFY2(top.startsWith(QStringLiteral("Aufgabe %1 von 5 aus dem Bereich").arg(i + 1)),
                     qPrintable(top));
            QString name = QString::fromStdString(Runner().CurrentParticipant()->Name);
            QVERIFY2(top.contains(QStringLiteral("geht an ") + name), qPrintable(top));
            order << name;
            QCOMPARE(FWindow->BottomLabel()->PlainText(),
                     QStringLiteral("Überlegen Sie sich Ihre Antwort und drücken Sie dann den "
                                    "Knopf Weiter."));
            asked.push_back(Runner().CurrentQuestion());
            QVERIFY(FWindow->ForwardButton()->isEnabled());
            QVERIFY(!FWindow->ResultPanel()->isEnabled());
            PressEnter();
            QCOMPARE(Runner().State(), int(TSessionRunner::rsAnswer));
            QVERIFY(FWindow->ResultPanel()->isEnabled());
            QVERIFY(!FWindow->ForwardButton()->isEnabled());
            // "Gut": by mouse for even, by its key for odd questions.
            QPushButton* good = FWindow->RatingButtons()[4];
            QCOMPARE(good->text(), QStringLiteral("&Gut"));
            // Both input paths must lead to the same stored result.
            if (i % 2 == 0)
                QTest::mouseClick(good, Qt::LeftButton);
            else
                Char('g');
            QVERIFY(good->isChecked());
            QVERIFY(FWindow->ForwardButton()->isEnabled());
            QTest::mouseClick(FWindow->ForwardButton(), Qt::LeftButton);
            // Waits for the move to the next question, or for the session to end after the last
            // one.
            QTRY_VERIFY(!FWindow->Running() || Runner().QuestionIndex() == i + 1);
            // Stored at once: byte r + 1 = 5 at offset question - 1.
            TQuestionNumbers numbers = QuestionNumbersOf(asked.back());
            TTavObj* participant = nullptr;
            // The participant node is found by the name taken before the move, since the current
            // participant has already changed.
            for (const auto& p : SessionParticipants(FRef->GetFile()->Root, true))
                if (QString::fromStdString(p.Name) == name)
                    participant = p.Node;
            QCOMPARE(StoredRatingByte(participant, numbers), 5);
        }
        QCOMPARE(order, (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert"),
                                     QStringLiteral("Cleo"), QStringLiteral("Anna"),
                                     QStringLiteral("Bert")}));
        QTRY_VERIFY(!FWindow->Running());
        // The end message comes through the scripted interaction.
        QVERIFY(!FUi->Messages.empty());
        QCOMPARE(FUi->Messages.back().Text, std::string("Alle Fragen sind durchgearbeitet!"));
        QVERIFY(!FWindow->SessionPanel()->isVisible());
        // Results cannot be undone.
        QVERIFY(!FWindow->Actions().EditUndo->isEnabled() ||
                FRef->GetFile()->Undo->UndoName(0).empty());
        // The save is expected to report idYes; the CLI then reads the saved file back.
        QCOMPARE(SaveTavFile(FRef, smSave), int(idYes));
        QString dump = DumpFile(FSessionPath);
        // Anna answered two questions and Bert two; each topic row holds 05
        // at the offsets of the questions asked.
        QString annaLine =
            DumpLine(dump, QStringLiteral("titl size=4 = \"Anna\""), QStringLiteral("e001"));
        QVERIFY2(annaLine.count(QStringLiteral("05")) == 2, qPrintable(dump));
        // The s001 line below Anna's title is checked only for its size.
        QString annaDay =
            DumpLine(dump, QStringLiteral("titl size=4 = \"Anna\""), QStringLiteral("s001"));
        QVERIFY2(annaDay.contains(QStringLiteral("size=68")), qPrintable(annaDay));
    }

    // Enter on a disabled "Weiter" (a text question without a chosen
    // rating) does nothing: no click, no move, nothing stored.
    void enterOnDisabledForwardDoesNothing()
    {
        // With a text question, after Enter the runner waits for a rating, so Weiter is disabled.
        QVERIFY(Prepare(3, {QStringLiteral("Anna")}, Grades()));
        FWindow->SessionActions().StartSession->trigger();
        QTRY_VERIFY(FWindow->Running());
        PressEnter();
        QCOMPARE(Runner().State(), int(TSessionRunner::rsAnswer));
        QVERIFY(!FWindow->ForwardButton()->isEnabled());
        FSounds.clear();
        int beeps = FWindow->BeepCount();
        TTavObj* question = Runner().CurrentQuestion();
        // Return and Enter are both tried; each only adds one beep to BeepCount.
        Key(Qt::Key_Return);
        Key(Qt::Key_Enter);
        QCOMPARE(FWindow->BeepCount(), beeps + 2);
        QCOMPARE(Runner().State(), int(TSessionRunner::rsAnswer));
        QCOMPARE(Runner().CurrentQuestion(), question);
        QVERIFY(FSounds.empty());
        TTavObj* anna = SessionParticipants(FRef->GetFile()->Root, true).front().Node;
        // Byte 0 means nothing is stored for the question, and no 's' child was added to the
        // participant.
        QCOMPARE(StoredRatingByte(anna, QuestionNumbersOf(question)), 0);
        QVERIFY(!anna->FirstOfLetter('s'));
    }

    // A multiple-choice answer fully right with points up to 5 stores 5
    // (byte 6) at once and asks for the "Correct" sound.
    void multipleChoiceRatedByTheBoxes()
    {
        TSessionRating points;
        points.Flags = 0;
        // Flags are cleared and the maximum is 5 points, so a fully right answer rates 5 and is
        // stored as byte 6.
        points.MaxPoints = 5;
        QString catalog = MakeSampleCatalog(FDir->path(), 2);
        QVERIFY(!catalog.isEmpty());
        {
            // The second question gets one right choice.
            TTavFileRef cat = OpenTavFile(catalog, false);
            // The second question is reached through the first 'G', 'T' and 'F' nodes, then
            // NextOfKind.
            TTavObj* question = cat->GetFile()
                                    ->Root->FirstOfLetter('G')
                                    ->FirstOfLetter('T')
                                    ->FirstOfLetter('F')
                                    ->NextOfKind();
            auto step = cat->GetFile()->BeginTransaction();
            const uint8_t states[] = {1};
            AddChild(question, Keys::mcls)->SetData(states, 1);
            step->Commit("Vorbereitung");
            // The catalog is saved, so the session, which opens the catalog from the file, sees
            // the change.
            QCOMPARE(SaveTavFile(cat, smSave), int(idYes));
        }
        TSessionSelection onlyChoices;
        onlyChoices.Flags = TSessionSelection::sfMultipleChoice | TSessionSelection::sfWholeCatalog;
        onlyChoices.Flags = TSessionSelection::sfMultipleChoice;
        // The pair (1, 0) covers the area's topic; with the multiple-choice flag only the edited
        // question remains, as the count of 1 below checks.
        onlyChoices.Pairs = {{1, 0}};
        FSessionPath = FDir->path() + QStringLiteral("/Sitzung.sit");
        QVERIFY(MakeSession(FSessionPath, catalog, {QStringLiteral("Anna")}, points, &onlyChoices));
        FWindow = Open(FSessionPath);
        QVERIFY(FWindow);
        FWindow->SessionActions().StartSession->trigger();
        QTRY_VERIFY(FWindow->Running());
        QCOMPARE(int(Runner().Questions().size()), 1);
        QVERIFY(FWindow->BottomLabel()->PlainText().startsWith(QStringLiteral("Kreuzen Sie")));
        TMcBox* boxes = FWindow->TextEditor()->McBox();
        QVERIFY(boxes->Count() > 0);
        // Key 1 sets the first box to 1.
        Char('1');
        QCOMPARE(boxes->Answers()[0], uint8_t(1));
        FSounds.clear();
        // Enter evaluates the boxes: a click sound, then the correct sound. The computed rating 5
        // is preselected and enabled, while button 4 is disabled.
        PressEnter();
        QCOMPARE(Runner().State(), int(TSessionRunner::rsAnswer));
        QTRY_VERIFY(!FSounds.empty());
        QCOMPARE(FSounds, (std::vector<int>{scClick, scCorrect}));
        QCOMPARE(Runner().ComputedRating(), 5);
        QVERIFY(FWindow->RatingButtons()[5]->isChecked());
        QVERIFY(FWindow->RatingButtons()[5]->isEnabled());
        QVERIFY(!FWindow->RatingButtons()[4]->isEnabled());
        QVERIFY(FWindow->ForwardButton()->isEnabled());
        QVERIFY(FWindow->BottomLabel()->PlainText().contains(QStringLiteral("korrekt")));
        // The key of a disabled rating button only beeps.
        int beeps = FWindow->BeepCount();
        // Key 4 belongs to a disabled button, so the pressed rating stays 5 and only a beep is
        // added.
        Char('4');
        QCOMPARE(FWindow->BeepCount(), beeps + 1);
        QCOMPARE(Runner().PressedRating(), 5);
        TTavObj* anna = SessionParticipants(FRef->GetFile()->Root, true).front().Node;
        // The rating was stored at evaluation without pressing Weiter: 5 + 1 = 6.
        QCOMPARE(StoredRatingByte(anna, QuestionNumbersOf(Runner().CurrentQuestion())), 6);
    }

    // With direct keys a rating key stores and moves on at once.
    void directKeysMoveOn()
    {
        TSessionRating rating = Grades();
        // rfDirectKeys is added on top of the grade setup.
        rating.Flags |= TSessionRating::rfDirectKeys;
        QVERIFY(Prepare(2, {QStringLiteral("Anna")}, rating));
        FWindow->SessionActions().StartSession->trigger();
        QTRY_VERIFY(FWindow->Running());
        TTavObj* first = Runner().CurrentQuestion();
        PressEnter();
        Char('s'); // "&Sehr gut"
        // Sehr gut stores rating 5 (byte 6) and moves to the second question without Weiter.
        QTRY_COMPARE(Runner().QuestionIndex(), 1);
        QCOMPARE(Runner().State(), int(TSessionRunner::rsQuestion));
        TTavObj* anna = SessionParticipants(FRef->GetFile()->Root, true).front().Node;
        QCOMPARE(StoredRatingByte(anna, QuestionNumbersOf(first)), 6);
    }

    // A question ahead in the list that is deleted from the catalog leaves
    // the list; the current one gives way to the next.
    void deletedQuestionsLeaveTheList()
    {
        QVERIFY(Prepare(4, {QStringLiteral("Anna")}, Grades()));
        FWindow->SessionActions().StartSession->trigger();
        QTRY_VERIFY(FWindow->Running());
        TTavObjs list = Runner().Questions();
        QCOMPARE(int(list.size()), 4);
        // The catalog is the one the window holds, edited in committed transactions as a user edit
        // would be.
        TTavFile* catalog = FWindow->CatalogRef()->GetFile();
        {
            auto step = catalog->BeginTransaction();
            // The third question, still ahead of the current one, drops out of the list.
            list[2]->Delete();
            step->Commit("Löschen");
        }
        QCOMPARE(int(Runner().Questions().size()), 3);
        {
            auto step = catalog->BeginTransaction();
            // Deleting the current first question makes the former second one current, and the
            // editor shows it once the event loop has run.
            list[0]->Delete();
            step->Commit("Löschen");
        }
        QCOMPARE(int(Runner().Questions().size()), 2);
        QCOMPARE(Runner().CurrentQuestion(), list[1]);
        QTRY_COMPARE(FWindow->TextEditor()->Node(), list[1]);
    }
};

QTEST_MAIN(TestSessionWindow)
#include "tst_sessionwindow.moc"
