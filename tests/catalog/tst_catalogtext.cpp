// The question texts in the catalog window: the frame follows the tree,
// typed text is stored on leaving the question, edit commands go to the
// focused pane, and Ctrl+D / Ctrl+P run the text dialogs in a pane but the
// window's commands elsewhere.

#include "CatalogTestUtil.h"

#include "catalog/CatalogEditor.h"
#include "catalog/CatalogTextPane.h"
#include "catalog/NodeViews.h"
#include "shell/RichEditControl.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/TavCatalog.h"
#include "support/UserInteraction.h"
#include "textedit/TextEditorFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontComboBox>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest>

namespace {

// Closes every dialog as soon as it shows, and counts them by class.
class TDialogCloser : public QObject {
public:
    // Class names of the dialogs in the order in which they were shown.
    QStringList Shown;

protected:
    // Installed on the application, so it sees every object's events; it returns false, so the
    // Show event still reaches the dialog.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched)) {
                Shown << QString::fromLatin1(dialog->metaObject()->className());
                // Queued, so reject runs from the dialog's own event loop after it has finished
                // showing; the key press that opened the dialog then returns.
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            }
        }
        return false;
    }
};

// Collects the names of up to 1000 undo steps; comparing the sizes before and after shows how many
// steps were added.
std::vector<std::string> UndoNames(TTavFile* file)
{
    std::vector<std::string> names;
    file->Undo->UndoNames(names, 1000);
    return names;
}

} // namespace

// Tests the question text frame of a catalog window; init opens a fresh copy of the sample for
// each slot and waits until the window is active.
class TestCatalogText : public QObject {
    Q_OBJECT

private:
    TSettingsFolder FSettings;
    QTemporaryDir FDir;
    std::unique_ptr<TScriptedInteraction> FUi;
    TTavFileRef FRef;
    TCatalogEditor* FEditor = nullptr;

    TTavFile* File() const { return FRef->GetFile(); }
    // Question q of topic t of area a, walking the children with the letters 'G', 'T' and 'F' by
    // index.
    TTavObj* Question(int a, int t, int q) const
    {
        return NthOfLetter(NthOfLetter(NthOfLetter(File()->Root, 'G', a), 'T', t), 'F', q);
    }
    TTextEditorFrame* Frame() const { return FEditor->TextEditor(); }
    // Moves focus to the tree before changing the current item, then checks that the window's
    // current node followed.
    void ShowInTree(TTavObj* node)
    {
        FEditor->Selector()->setFocus();
        FEditor->Selector()->setCurrentItem(FindNodeItem(FEditor->Selector(), node));
        QCOMPARE(FEditor->CurrentNode(), node);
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
        // The window has to be active so that focus changes and key clicks reach its widgets.
        FEditor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
    }

    void cleanup()
    {
        FEditor = nullptr;
        FRef.reset();
        EndQuorvat();
        SetUserInteraction(nullptr);
        // Checked after the window and the application have closed, so a message shown while
        // closing also fails the test.
        QVERIFY(NoMessagesShown(*FUi));
        FUi.reset();
    }

    void frameFollowsTheTreeAndStoresOnLeaving()
    {
        TTavObj* first = Question(0, 0, 0);
        ShowInTree(first);
        QCOMPARE(Frame()->Node(), first);
        QVERIFY(Frame()->isVisible());
        QVERIFY(FEditor->findChild<QToolBar*>(QStringLiteral("FormattingBar")));
        TRichEditControl* question = Frame()->QuestionText();
        question->setFocus();
        // The selection source follows the focus change only later, so QTRY polls until it reads
        // ssQuestion.
        QTRY_COMPARE(FEditor->SelectionSource(), int(ssQuestion));
        question->moveCursor(QTextCursor::End);
        QTest::keyClicks(question, QStringLiteral(" Zusatz"));
        // Counted after typing but before leaving the question; showing the next question stores
        // the text, which adds exactly one step named "Text bearbeiten".
        size_t before = UndoNames(File()).size();
        ShowInTree(Question(0, 0, 1));
        QCOMPARE(Frame()->Node(), Question(0, 0, 1));
        std::vector<std::string> names = UndoNames(File());
        QCOMPARE(names.size(), before + 1);
        QVERIFY(std::find(names.begin(), names.end(), "Text bearbeiten") != names.end());
        // After storing, bit 2 of the first question's revs value must be set.
        QVERIFY(ObjGetInteger(first, Keys::revs, 0) & 2);

        // A container shows no text.
        ShowInTree(NthOfLetter(File()->Root, 'G', 0));
        // An area is a container, so the frame has no node.
        QCOMPARE(Frame()->Node(), static_cast<TTavObj*>(nullptr));
    }

    void editCommandsGoToTheFocusedPane()
    {
        ShowInTree(Question(0, 0, 0));
        TRichEditControl* answer = Frame()->AnswerText();
        answer->setFocus();
        QTRY_COMPARE(FEditor->SelectionSource(), int(ssAnswer));
        // Command 1 with ssFocused is refused while nothing is selected; after selectAll it is
        // offered and executing it puts the answer text on the clipboard.
        QVERIFY(!FEditor->QueryEditCommand(1, 0, ssFocused)); // nothing selected
        answer->selectAll();
        QVERIFY(FEditor->QueryEditCommand(1, 0, ssFocused));
        QVERIFY(FEditor->ExecuteEditCommand(1, 0, ssFocused));
        QCOMPARE(QApplication::clipboard()->text().trimmed(), answer->toPlainText().trimmed());
        FEditor->UpdateActions();
        // With the answer pane focused, the font name box of the text pane is enabled.
        QVERIFY(FEditor->TextPane()->FontNameBox()->isEnabled());
    }

    void ctrlDAndCtrlPFollowTheFocus()
    {
        // The window's own duplicate command on Ctrl+D, and a stand-in on
        // Ctrl+P as the session window's start command has it.
        int windowD = 0, windowP = 0;
        // Finds the window's duplicate action by its Ctrl+D shortcut and its caption.
        QAction* duplicate = nullptr;
        for (QAction* action : FEditor->findChildren<QAction*>())
            if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_D) &&
                action->text().contains(QStringLiteral("Duplizieren")))
                duplicate = action;
        QVERIFY(duplicate);
        connect(duplicate, &QAction::triggered, this, [&] { ++windowD; });
        // A window-level action on Ctrl+P whose triggers are counted, so the test can tell window
        // commands from pane commands.
        auto* start = new QAction(FEditor);
        start->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        connect(start, &QAction::triggered, this, [&] { ++windowP; });
        FEditor->addAction(start);

        TDialogCloser closer;
        qApp->installEventFilter(&closer);
        ShowInTree(Question(0, 0, 0));
        TRichEditControl* question = Frame()->QuestionText();
        question->setFocus();
        QTRY_VERIFY(question->hasFocus());
        // Inside the question pane, Ctrl+D opens QFontDialog and Ctrl+P opens
        // TFormatParagraphDialog, each closed by the filter; neither window action may fire.
        QTest::keyClick(question, Qt::Key_D, Qt::ControlModifier);
        QTest::keyClick(question, Qt::Key_P, Qt::ControlModifier);
        qApp->removeEventFilter(&closer);
        QCOMPARE(closer.Shown, (QStringList{QStringLiteral("QFontDialog"),
                                            QStringLiteral("TFormatParagraphDialog")}));
        QCOMPARE(windowD, 0);
        QCOMPARE(windowP, 0);

        // Focus goes back to the tree, where each key must trigger its window action exactly once.
        FEditor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
        FEditor->Selector()->setFocus();
        QTRY_VERIFY(FEditor->Selector()->hasFocus());
        QTest::keyClick(FEditor->Selector(), Qt::Key_D, Qt::ControlModifier);
        QTest::keyClick(FEditor->Selector(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(windowD, 1);
        QCOMPARE(windowP, 1);
    }

    // The window with a multiple-choice question: formatting bar, both
    // panes and ticked boxes. QUORVAT_SCREENSHOT names a file for the picture.
    void multipleChoiceQuestionShown()
    {
        // A fixed window size for the picture.
        FEditor->resize(1000, 700);
        TTavObj* question = Question(0, 0, 0);
        ShowInTree(question);
        TRichEditControl* answer = Frame()->AnswerText();
        answer->setFocus();
        answer->moveCursor(QTextCursor::End);
        // Adds two more lines to the answer; Ctrl+M then turns it into a multiple-choice answer
        // with one box for each text block.
        QTest::keyClick(answer, Qt::Key_Return);
        QTest::keyClicks(answer, QStringLiteral("18/24 = 9/12"));
        QTest::keyClick(answer, Qt::Key_Return);
        QTest::keyClicks(answer, QStringLiteral("18/24 = 2/3 Hauss"));
        QTRY_VERIFY(Frame()->Actions().MultipleChoice->isEnabled());
        QTest::keyClick(answer, Qt::Key_M, Qt::ControlModifier);
        TMcBox* boxes = Frame()->McBox();
        QCOMPARE(boxes->Count(), answer->document()->blockCount());
        QWidget* bar = boxes->Bar();
        // Clicks 5 pixels inside the right edge of the box bar at each entry's top, except the
        // last; this ticks the boxes, so the state text starts with "11".
        for (int j = 0; j < boxes->Count() - 1; ++j)
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              QPoint(bar->width() - 5, boxes->GetEntry(j).Top + 5));
        QVERIFY(boxes->StatesAsText().startsWith(QStringLiteral("11")));
        FEditor->UpdateActions();
        QImage picture = FEditor->grab().toImage();
        QVERIFY(!picture.isNull());
        QByteArray target = qgetenv("QUORVAT_SCREENSHOT");
        // The picture is saved only when the variable is set; without it the test only checks that
        // the picture was grabbed.
        if (!target.isEmpty())
            QVERIFY(picture.save(QString::fromLocal8Bit(target)));
        // Leaving the question stores it, and the mcls child shows that the multiple-choice data
        // was saved.
        ShowInTree(Question(0, 0, 1));
        QVERIFY(Child(question, Keys::mcls));
    }
};

QTEST_MAIN(TestCatalogText)
#include "tst_catalogtext.moc"
