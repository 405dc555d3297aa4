// The catalog window's commands that build a catalog, on a copy of the
// sample: adding areas and questions, duplicating, properties through the
// command and the domain panel, markers, attachments, and the beep of a
// navigation that finds nothing.

#include "CatalogTestUtil.h"

#include "catalog/CatalogEditor.h"
#include "catalog/NodeViews.h"
#include "catalog/PropertyDialogs.h"
#include "shell/CommonData.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/CatalogCommands.h"
#include "store/TavCatalog.h"
#include "support/UserInteraction.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

// Each test function works on a fresh copy of the sample: init starts the program, installs a
// scripted interaction that records messages and supplies answers, and opens the copy in its
// window; cleanup clears the dialog hooks and tears this down again. Nodes are addressed by
// position among children of one letter: Question(1, 1, 2) is the third F child of the second T
// child of the second G child of the root.
class TestCatalogCommands : public QObject {
    Q_OBJECT

public slots:
    // Receives what the play commands hand to the desktop.
    void openUrl(const QUrl& url) { FOpened.append(url); }

private:
    // Members are constructed in declaration order, so the settings are redirected before the
    // temporary folder and anything else exists.
    TSettingsFolder FSettings;
    QTemporaryDir FDir;
    std::unique_ptr<TScriptedInteraction> FUi;
    TTavFileRef FRef;
    TCatalogEditor* FEditor = nullptr;
    // URLs the desktop was asked to open; cleared in init so each test starts empty.
    QList<QUrl> FOpened;

    TTavFile* File() const { return FRef->GetFile(); }
    TTavObj* Root() const { return File()->Root; }
    TNodeView* Tree() const { return FEditor->Selector(); }
    TNodeView* List() const { return FEditor->Lister(); }
    TTavObj* Area(int a) const { return NthOfLetter(Root(), 'G', a); }
    TTavObj* Topic(int a, int t) const { return NthOfLetter(Area(a), 'T', t); }
    TTavObj* Question(int a, int t, int q) const { return NthOfLetter(Topic(a, t), 'F', q); }
    const TCatalogEditor::TBookActions& Book() const { return FEditor->BookActions(); }

    void ShowInTree(TTavObj* node)
    {
        Tree()->setFocus();
        Tree()->setCurrentItem(FindNodeItem(Tree(), node));
        QCOMPARE(FEditor->CurrentNode(), node);
        // The editor's selection source follows the focus change, so the check polls the event
        // loop until it settles.
        QTRY_COMPARE(FEditor->SelectionSource(), int(ssTree));
    }
    void FocusList()
    {
        // A dialog that was shown may have left the window inactive.
        FEditor->activateWindow();
        // Focus is only given within an active window, so activation is awaited before the list
        // takes focus.
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
        List()->setFocus();
        QTRY_COMPARE(FEditor->SelectionSource(), int(ssList));
    }
    void SelectRows(std::initializer_list<int> rows)
    {
        List()->clearSelection();
        for (int row : rows) {
            // NoUpdate moves the current item without touching the selection, so earlier rows stay
            // selected; each row is then selected explicitly, leaving the last row current.
            List()->setCurrentItem(List()->topLevelItem(row), 0, QItemSelectionModel::NoUpdate);
            List()->topLevelItem(row)->setSelected(true);
        }
    }
    void Trigger(QAction* action)
    {
        // Enabled states are otherwise refreshed at idle time; checking isEnabled keeps a disabled
        // action from passing by silently doing nothing.
        FEditor->UpdateActions();
        QVERIFY(action->isEnabled());
        action->trigger();
    }
    static void AnswerNextDialog(std::function<void(TPropertiesBaseDialog&)> answer, bool ok = true)
    {
        // The hook clears itself on its first call, so only the next dialog is answered. The
        // answer runs from a zero timer once the dialog's own event loop is running, then clicks
        // OK or Cancel; the dialog as timer context drops the call if it is already gone.
        SetPropertiesDialogHook([answer, ok](TPropertiesBaseDialog& dialog) {
            SetPropertiesDialogHook({});
            QTimer::singleShot(0, &dialog, [&dialog, answer, ok] {
                answer(dialog);
                (ok ? dialog.OkButton() : dialog.CancelButton())->click();
            });
        });
    }

private slots:
    void initTestCase()
    {
        RegisterCatalogTests();
        // File URLs go to openUrl, so playing an attachment records the URL instead of starting a
        // program.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init()
    {
        StartQuorvat({});
        FUi = std::make_unique<TScriptedInteraction>();
        // Installed before the window opens, so any message shown while opening is recorded too.
        SetUserInteraction(FUi.get());
        FEditor = OpenSampleWindow(FDir.path(), FRef);
        QVERIFY(FEditor);
        FEditor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
        FOpened.clear();
    }

    void cleanup()
    {
        // Hooks left by a test that failed before its dialog appeared would otherwise answer the
        // next test's dialog.
        SetPropertiesDialogHook({});
        TCommonData::SetDialogHook({});
        FEditor = nullptr;
        FRef.reset();
        EndQuorvat();
        // The interaction is uninstalled before it is destroyed, so no dangling pointer stays
        // installed.
        SetUserInteraction(nullptr);
        FUi.reset();
    }

    void menusAndBar()
    {
        auto* menu = FEditor->findChild<QMenu*>(QStringLiteral("CatalogMenu"));
        QVERIFY(menu);
        QStringList captions;
        // Separators are written as "-" so the menu layout can be compared as a list of strings.
        for (QAction* action : menu->actions())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(
            captions.mid(0, 7),
            QStringList({QStringLiteral("&Hinzufügen: neues Fachgebiet"),
                         QStringLiteral("&Duplizieren"), QStringLiteral("Löschen"),
                         QStringLiteral("-"), QStringLiteral("&Eigenschaften..."),
                         QStringLiteral("Eigenschaften der Aufgaben..."), QStringLiteral("-")}));
        QVERIFY(captions.contains(QStringLiteral("&Klang")));
        QVERIFY(captions.contains(QStringLiteral("&Video")));
        auto* bar = FEditor->findChild<QToolBar*>(QStringLiteral("CatalogBar"));
        QVERIFY(bar->actions().contains(Book().SetMarker));
        QVERIFY(bar->actions().contains(Book().BookAdd));
        auto* popup = FEditor->findChild<QMenu*>(QStringLiteral("SelectorPopup"));
        QVERIFY(popup->actions().contains(Book().EditProperties));
        QCOMPARE(Book().BookAdd->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(Book().EditProperties->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    }

    void newCatalogThroughTheFileCommand()
    {
        // The properties come first, then the question about reference numbers.
        FUi->Answers = {idYes};
        AnswerNextDialog([](TPropertiesBaseDialog& dialog) {
            QTest::keyClicks(static_cast<TCatalogPropertiesDialog&>(dialog).TitleEdit(),
                             QStringLiteral("Biologie"));
        });
        // The properties dialog is answered by the hook, then the scripted answer idYes takes the
        // question about reference numbers; that question is the one recorded message.
        TTavFileRef ref = NewTavFileWithDialog(&TTavCatalog::ClassInfo());
        QVERIFY(ref);
        TTavFile* file = ref->GetFile();
        QCOMPARE(ObjGetText(file->Root, Keys::titl), std::string("Biologie"));
        QVERIFY(file->HasRefNos);
        // The title typed into the dialog does not leave the new file marked as modified.
        QVERIFY(!file->Modified);
        QCOMPARE(FUi->Messages.size(), size_t(1));
        FUi->Messages.clear();
        CloseTavFile(ref);
    }

    void addCaptionFollowsTheTarget()
    {
        struct TCase {
            TTavObj* Node;
            const char* Caption;
        } cases[] = {
            {Root(), "&Hinzufügen: neues Fachgebiet"},
            {Area(1), "&Hinzufügen: neues Thema"},
            {Topic(1, 1), "&Hinzufügen: neue Aufgabe"},
            {Question(1, 1, 2), "&Hinzufügen: neue Aufgabe"}, // its topic receives it
        };
        for (const TCase& c : cases) {
            ShowInTree(c.Node);
            FEditor->UpdateActions();
            QCOMPARE(Book().BookAdd->text(), QString::fromUtf8(c.Caption));
            QVERIFY(Book().BookAdd->isEnabled());
        }
        File()->Access = 1;
        // The notification makes the editor see the changed Access; the add command then turns
        // disabled with its own caption.
        File()->Notify(File(), tnChanged);
        FEditor->UpdateActions();
        QCOMPARE(Book().BookAdd->text(), QStringLiteral("&Hinzufügen: nicht möglich"));
        QVERIFY(!Book().BookAdd->isEnabled());
        File()->Access = 3;
    }

    void addAreaAndQuestion()
    {
        // An area through its dialog, after the highest area number.
        ShowInTree(Root());
        int next = Root()->NewNumber('G');
        AnswerNextDialog([](TPropertiesBaseDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Neues Fachgebiet"));
            QTest::keyClicks(static_cast<TAreaPropertiesDialog&>(dialog).TitleEdit(),
                             QStringLiteral("Kunst"));
        });
        Trigger(Book().BookAdd);
        TTavObj* area = Child(Root(), MAKETYPE_NO('G', next));
        QVERIFY(area);
        QCOMPARE(File()->Undo->UndoName(0), std::string("Fachgebiet hinzufügen"));
        QVERIFY(FindNodeItem(Tree(), area));
        QCOMPARE(FEditor->CurrentNode(), area);

        // A question from the list of a topic: last, numbered one above the highest.
        TTavObj* topic = Topic(0, 1);
        ShowInTree(topic);
        FocusList();
        // Counted before adding: the new question goes last, so with 5 questions it is the F child
        // at index 5.
        int rows = List()->topLevelItemCount();
        int number = topic->NewNumber('F');
        Trigger(Book().BookAdd);
        TTavObj* question = Child(topic, MAKETYPE_NO('F', number));
        QVERIFY(question);
        QCOMPARE(NthOfLetter(topic, 'F', rows), question);
        QCOMPARE(File()->Undo->UndoName(0), std::string("Aufgabe hinzufügen"));
        QCOMPARE(FEditor->CurrentNode(), question);
        FEditor->UndoSteps(1);
        // Undo removes the question by its key and moves the current node back to the topic.
        QVERIFY(!Child(topic, MAKETYPE_NO('F', number)));
        QCOMPARE(FEditor->CurrentNode(), topic);
    }

    void duplicateTwoAdjacentQuestions()
    {
        TTavObj* topic = Topic(1, 0);
        ShowInTree(topic);
        FocusList();
        QStringList before = RowTexts(List());
        SelectRows({1, 2});
        Trigger(Book().BookDuplicate);
        QCOMPARE(File()->Undo->UndoName(0), std::string("Duplizieren"));
        QStringList expected = before;
        // Each copy follows its original: rows [a, b, c, d] become [a, b, b, c, c, d]. Index 3 is
        // inserted before index 2 so the first insert does not shift the second.
        expected.insert(3, before[2]);
        expected.insert(2, before[1]);
        QCOMPARE(RowTexts(List()), expected);
        QList<QTreeWidgetItem*> selected = List()->selectedItems();
        QCOMPARE(selected.size(), 2);
        // The copies sit at rows 2 and 4; comparing the sum checks both without relying on the
        // order of selectedItems.
        QCOMPARE(List()->indexOfTopLevelItem(selected[0]) +
                     List()->indexOfTopLevelItem(selected[1]),
                 2 + 4);
        FEditor->UndoSteps(1);
        QCOMPARE(RowTexts(List()), before);
        // After undo the tree's lookup table must again hold exactly its items.
        QCOMPARE(LookupMismatch(Tree()), QString());
    }

    void propertiesOfTheSelection()
    {
        // Ctrl+B on a question opens its dialog on the first page.
        ShowInTree(Question(0, 0, 0));
        QString shown;
        AnswerNextDialog(
            [&](TPropertiesBaseDialog& dialog) {
                shown = dialog.windowTitle() + QLatin1Char('/') +
                        dialog.Tabs()->currentWidget()->objectName();
            },
            false);
        FEditor->UpdateActions(); // what the idle moment does
        // The shortcut is sent to the window itself, so it reaches Ctrl+B through its shortcut
        // context.
        QTest::keyClick(FEditor, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(shown, QStringLiteral("Eigenschaften der Aufgabe/GeneralSheet"));

        // The question properties of a topic take all its questions.
        ShowInTree(Topic(0, 0));
        // The dialog must receive every question below the topic, as ExpandSelection collects
        // them.
        int questions = int(ExpandSelection({Topic(0, 0)}, 'F').size());
        AnswerNextDialog(
            [&](TPropertiesBaseDialog& dialog) {
                shown = dialog.windowTitle();
                QCOMPARE(int(dialog.Nodes().size()), questions);
            },
            false);
        Trigger(Book().BookQuestionProperties);
        QCOMPARE(shown, QStringLiteral("Eigenschaften der %1 Aufgaben").arg(questions));

        // Clicking the domain panel opens the domain page.
        ShowInTree(Question(0, 0, 1));
        AnswerNextDialog(
            [&](TPropertiesBaseDialog& dialog) {
                shown = dialog.Tabs()->currentWidget()->objectName();
            },
            false);
        auto* panel = FEditor->findChild<QLabel*>(QStringLiteral("StatusDomains"));
        QTest::mouseClick(panel, Qt::LeftButton);
        QCOMPARE(shown, QStringLiteral("DomainsSheet"));

        // The catalog itself opens the catalog dialog.
        ShowInTree(Root());
        AnswerNextDialog([&](TPropertiesBaseDialog& dialog) { shown = dialog.windowTitle(); },
                         false);
        Trigger(Book().EditProperties);
        QCOMPARE(shown, QStringLiteral("Eigenschaften des Fragenkataloges"));
        // None of the four dialogs may have caused a message.
        QVERIFY(FUi->Messages.empty());
    }

    void markersAndTheNavigationBeep()
    {
        // Clearing every marker: the next marked question beeps and nothing moves.
        ShowInTree(Root());
        Trigger(Book().ClearMarker);
        QCOMPARE(File()->Undo->UndoName(0), std::string("Markierung entfernen"));
        ShowInTree(Question(1, 0, 0));
        int beeps = FEditor->BeepCount();
        // With no question marked, navigation finds nothing: one beep, and the current node stays.
        FEditor->NavigateQuestions(qtMarked, true);
        QCOMPARE(FEditor->BeepCount(), beeps + 1);
        QCOMPARE(FEditor->CurrentNode(), Question(1, 0, 0));

        // Marking one area: navigation wraps around within its questions.
        ShowInTree(Area(2));
        Trigger(Book().SetMarker);
        QCOMPARE(File()->Undo->UndoName(0), std::string("Markierung setzen"));
        TTavObjs marked = ExpandSelection({Area(2)}, 'F');
        for (TTavObj* q : marked)
            QCOMPARE(ObjGetInteger(q, Keys::revs, 0) & 1, 1);
        ShowInTree(marked.back());
        // Forward from the last marked question wraps to the first, backward from the first wraps
        // to the last, and neither beeps.
        FEditor->NavigateQuestions(qtMarked, true);
        QCOMPARE(FEditor->CurrentNode(), marked.front());
        FEditor->NavigateQuestions(qtMarked, false);
        QCOMPARE(FEditor->CurrentNode(), marked.back());
        QCOMPARE(FEditor->BeepCount(), beeps + 1);

        // Clearing the revision marks keeps the markers.
        ShowInTree(Root());
        Trigger(Book().ClearRevision);
        for (TTavObj* q : ExpandSelection({Root()}, 'F'))
            QCOMPARE(ObjGetInteger(q, Keys::revs, 0) & 2, 0);
        // Exactly 1: the marker bit is kept while the revision bit is cleared.
        QCOMPARE(ObjGetInteger(marked.front(), Keys::revs, 0), 1);
        // Undoes ClearRevision, SetMarker and ClearMarker.
        FEditor->UndoSteps(3);
        QVERIFY(FUi->Messages.empty());
    }

    void attachments()
    {
        TTavObj* question = Question(0, 1, 0);
        ShowInTree(question);
        FEditor->UpdateActions();
        // The question has no sound yet, so only choosing one is possible.
        QVERIFY(!Book().PlayAudio->isEnabled());
        QVERIFY(!Book().ClearAudio->isEnabled());
        QVERIFY(Book().SelectAudio->isEnabled());

        // Choosing a file stores its path in one step.
        QString sound = FDir.path() + QStringLiteral("/gong.wav");
        QFile file(sound);
        // An empty file is enough, since only its path is stored.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QString filter;
        TCommonData::SetDialogHook([&](QFileDialog& dialog) {
            filter = dialog.nameFilters().join(QLatin1Char('|'));
            QTimer::singleShot(0, &dialog, [&dialog, sound] {
                dialog.selectFile(sound);
                // accept is a slot, so it can be called by name through the meta-object.
                QMetaObject::invokeMethod(&dialog, "accept");
            });
        });
        Trigger(Book().SelectAudio);
        QCOMPARE(filter, QStringLiteral("Klangdateien (*.wav)|Alle Dateien (*)"));
        QCOMPARE(QString::fromStdString(AttachmentPath(question, Keys::mwav)), sound);
        QCOMPARE(File()->Undo->UndoName(0), std::string("Zuordnung der Klangdatei ändern"));

        // Playing hands the file to the desktop's program.
        Trigger(Book().PlayAudio);
        QCOMPARE(FOpened, QList<QUrl>({QUrl::fromLocalFile(sound)}));

        // A file that is gone is reported, and nothing is opened.
        QFile::remove(sound);
        Trigger(Book().PlayAudio);
        // Still one URL: the missing file was reported through the interaction instead of being
        // opened.
        QCOMPARE(FOpened.size(), 1);
        QCOMPARE(FUi->Messages.size(), size_t(1));
        FUi->Messages.clear();

        Trigger(Book().ClearAudio);
        QVERIFY(!HasChild(question, Keys::mwav));
        QCOMPARE(File()->Undo->UndoName(0), std::string("Zuordnung der Klangdatei löschen"));
        FEditor->UpdateActions();
        QVERIFY(!Book().PlayAudio->isEnabled());
        // Without a file, playing only beeps.
        int beeps = FEditor->BeepCount();
        FEditor->PlayAttachment(Keys::mavi);
        QCOMPARE(FEditor->BeepCount(), beeps + 1);
    }
};

QTEST_MAIN(TestCatalogCommands)
#include "tst_catalogcommands.moc"
