// The search bar of the catalog window on a copy of the sample catalog:
// Ctrl+F, a text, Enter, the progress window's summary, the first hit shown
// and F3 to the next; cancelling; the options popup and its settings; the
// reference-number popup.

#include "CatalogTestUtil.h"

#include "catalog/CatalogEditor.h"
#include "catalog/NodeViews.h"
#include "catalog/ProgressDialog.h"
#include "catalog/ToolbarPopups.h"
#include "shell/FileHistory.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/CatalogCommands.h"
#include "store/RefNos.h"
#include "store/SearchEngine.h"
#include "support/UserInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// What the progress window of a search showed when it finished (or when it
// appeared, for a cancel), and the button press that ends it.
class TProgressWatcher : public QObject {
public:
    // Presses Cancel as soon as the window shows, before any result arrives.
    bool CancelAtStart = false;
    // Set only by the Finished signal, so it stays false for a cancelled search.
    bool SawFinished = false;
    // Counts Show events of progress windows. SearchFor compares it before and after Enter to know
    // that a new search ran.
    int Shows = 0;
    QStringList Shown; // status, count label, count, found label, found, button, bar full

protected:
    // The filter is installed on the application, so it sees the events of every object but acts
    // only on the Show of a TSearchProgressForm. Each show connects Finished to a snapshot of the
    // labels, followed by a press on the button, which closes the window. Returning false lets the
    // form still get its events.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* form = qobject_cast<TSearchProgressForm*>(watched);
        if (form && event->type() == QEvent::Show) {
            ++Shows;
            if (CancelAtStart)
                form->CancelButton()->click();
            connect(form, &TProgressDialog::Finished, this, [this, form] {
                SawFinished = true;
                Shown = {form->StatusLabel()->text(),
                         form->SearchedInfo()->text(),
                         form->SearchedCount()->text(),
                         form->FoundInfo()->text(),
                         form->FoundCount()->text(),
                         form->CancelButton()->text(),
                         form->ProgressBar()->value() == form->ProgressBar()->maximum()
                             ? QStringLiteral("voll")
                             : QStringLiteral("nicht voll")};
                form->CancelButton()->click();
            });
        }
        return false;
    }
};

} // namespace

class TestSearch : public QObject {
    Q_OBJECT

private:
    TSettingsFolder FSettings;
    QTemporaryDir FDir;
    std::unique_ptr<TScriptedInteraction> FUi;
    // Holds the opened copy of the sample, and cleanup resets it.
    TTavFileRef FRef;
    TCatalogEditor* FEditor = nullptr;
    TProgressWatcher FWatcher;

    TTavFile* File() const { return FRef->GetFile(); }
    TTavObj* Root() const { return File()->Root; }

    // The tree gets the focus first so that the search bar takes its selection. The wait ends when
    // the editor reports the tree as the selection source.
    void ShowInTree(TTavObj* node)
    {
        FEditor->Selector()->setFocus();
        FEditor->Selector()->setCurrentItem(FindNodeItem(FEditor->Selector(), node));
        QCOMPARE(FEditor->CurrentNode(), node);
        QTRY_COMPARE(FEditor->SelectionSource(), int(ssTree));
    }

    // Ctrl+F, the text typed, Enter; waits until the search has run.
    void SearchFor(const QString& text)
    {
        QTest::keyClick(FEditor, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(FEditor->SearchBar()->isVisible());
        QTRY_VERIFY(FEditor->SearchCombo()->hasFocus());
        QLineEdit* edit = FEditor->SearchCombo()->lineEdit();
        edit->clear();
        // Umlauts go in as text (key clicks carry Latin-1 letters only).
        for (QChar c : text) {
            // ASCII characters are typed as key clicks, and any other character is inserted
            // directly.
            if (c.unicode() < 128)
                QTest::keyClick(edit, c.toLatin1());
            else
                edit->insert(QString(c));
        }
        // The count is taken before Enter. The wait ends only when a new progress window has shown
        // and closed again.
        int shows = FWatcher.Shows;
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(FWatcher.Shows > shows && !FindProgressVisible());
        // The newest history entry is the text, compared in lower case.
        QCOMPARE(SearchHistory().value(0).toLower(), text.toLower());
        // The window is active again: its shortcuts work.
        QTRY_VERIFY(FEditor->isActiveWindow());
    }

    static bool FindProgressVisible()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TSearchProgressForm*>(w) && w->isVisible())
                return true;
        return false;
    }

    static QStringList SearchHistory() { return SearchOptionsDialog().History().Items(); }

    // Walks every question from the root in catalog order and keeps those in the found state, so
    // front() is the first hit in catalog order.
    QList<TTavObj*> FoundQuestions() const
    {
        QList<TTavObj*> found;
        for (TTavObj* q = NextQuestion(Root()); q; q = NextQuestion(q))
            if (QuestionPasses(q, qtFound))
                found.append(q);
        return found;
    }

private slots:
    void initTestCase()
    {
        RegisterCatalogTests();
        // Installed once, so the watcher serves every test.
        qApp->installEventFilter(&FWatcher);
    }

    void init()
    {
        // StartQuorvat and EndQuorvat bracket each test, and each test opens a fresh copy of the
        // sample in FDir.
        StartQuorvat({});
        FUi = std::make_unique<TScriptedInteraction>();
        SetUserInteraction(FUi.get());
        FEditor = OpenSampleWindow(FDir.path(), FRef);
        QVERIFY(FEditor);
        FEditor->show();
        FEditor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
        FWatcher.CancelAtStart = false;
        FWatcher.SawFinished = false;
    }

    void cleanup()
    {
        FEditor = nullptr;
        FRef.reset();
        EndQuorvat();
        SetUserInteraction(nullptr);
        FUi.reset();
    }

    // Runs first: the settings store is still empty.
    void optionsDefaultsAndPersistence()
    {
        // The dialog is destroyed so that it is rebuilt from empty settings. Checks 0, 2 and 3
        // give fields 1 + 4 + 8 = 13. Options 1 has bit 0 set, which ignores case. Action 1 is the
        // magnifier.
        DestroySearchOptionsDialog();
        TSearchOptionsDialog* options = &SearchOptionsDialog();
        QCOMPARE(options->windowTitle(), QStringLiteral("Suchoptionen"));
        QVERIFY(options->FieldCheck(0)->isChecked());
        QVERIFY(!options->FieldCheck(1)->isChecked());
        QVERIFY(options->FieldCheck(2)->isChecked());
        QVERIFY(options->FieldCheck(3)->isChecked());
        QVERIFY(!options->CaseSensitiveCheck()->isChecked());
        QVERIFY(!options->WholeWordsCheck()->isChecked());
        QVERIFY(options->ActionRadio(saSetMagnifier)->isChecked());
        QCOMPARE(options->Fields(), 13);
        QCOMPARE(options->Options(), 1);
        QCOMPARE(options->Action(), 1);

        // The popup opens below its button and Escape closes it.
        FEditor->ShowSearchBar();
        FEditor->SearchOptionsButton()->click();
        QTRY_VERIFY(options->isVisible());
        QWidget* button = FEditor->SearchOptionsButton();
        // The popup must not cover its button.
        QVERIFY(
            !options->geometry().intersects(QRect(button->mapToGlobal(QPoint()), button->size())));
        QTest::keyClick(options->CaseSensitiveCheck(), Qt::Key_Escape);
        QVERIFY(!options->isVisible());

        // Destroying the dialog writes the settings. Options becomes 2: bit 0 clear for case, bit
        // 1 set for whole words. Fields becomes 4 + 8 = 12 once check 0 is cleared. Action becomes
        // 2, the add-marker choice.
        QTest::mouseClick(options->CaseSensitiveCheck(), Qt::LeftButton);
        options->WholeWordsCheck()->setChecked(true);
        options->FieldCheck(0)->setChecked(false);
        options->ActionRadio(saAddMarker)->setChecked(true);
        for (int i = 1; i <= 21; ++i)
            options->History().Add(QStringLiteral("Begriff %1").arg(i));
        DestroySearchOptionsDialog();
        TSettings& settings = AppSettings();
        QCOMPARE(settings.ReadInteger("Search", "ftOptions", -1), 2); // bit 0 clear: observe case
        QCOMPARE(settings.ReadInteger("Search", "ftFields", -1), 14 - 2);
        QCOMPARE(settings.ReadInteger("Search", "ftAction", -1), 2);

        options = &SearchOptionsDialog();
        QVERIFY(options->CaseSensitiveCheck()->isChecked());
        QVERIFY(options->WholeWordsCheck()->isChecked());
        QVERIFY(!options->FieldCheck(0)->isChecked());
        QVERIFY(options->ActionRadio(saAddMarker)->isChecked());
        QStringList history = options->History().Items();
        // 21 entries were added. The history keeps 20, newest first, so "Begriff 21" leads and
        // "Begriff 1" is dropped.
        QCOMPARE(history.size(), 20);
        QCOMPARE(history.front(), QStringLiteral("Begriff 21"));
        QCOMPARE(history.back(), QStringLiteral("Begriff 2"));

        // Back to the defaults for the other tests.
        options->CaseSensitiveCheck()->setChecked(false);
        options->WholeWordsCheck()->setChecked(false);
        options->FieldCheck(0)->setChecked(true);
        options->ActionRadio(saSetMagnifier)->setChecked(true);
    }

    void searchShowsSummaryFirstHitAndF3()
    {
        ShowInTree(Root());
        // The upper-case text finds "Brüche kürzen" because case is ignored by default.
        SearchFor(QStringLiteral("BRÜCHE"));
        QVERIFY(FWatcher.SawFinished);
        QList<TTavObj*> found = FoundQuestions();
        QVERIFY(found.size() >= 4);
        // The searched count is every question under the root.
        int total = CountCatalogElements({Root()}).Questions;
        QCOMPARE(FWatcher.Shown,
                 QStringList({QStringLiteral("Die Suche ist abgeschlossen"),
                              QStringLiteral("Insgesamt durchsucht:"), QString::number(total),
                              QStringLiteral("Insgesamt gefunden:"), QString::number(found.size()),
                              QStringLiteral("Schließen"), QStringLiteral("voll")}));
        QCOMPARE(FEditor->LastSearchResult(), int(found.size()));
        // The first hit is shown: "Brüche kürzen".
        QCOMPARE(FEditor->CurrentNode(), found.front());
        QCOMPARE(ObjGetText(found.front(), Keys::titl), std::string("Brüche kürzen"));
        // Its tree item shows the found state.
        QCOMPARE(GetNodeFacts(found.front()).StateBits & nsFound, int(nsFound));
        // F3 moves to the next hit, and F4 moves back.
        QTest::keyClick(FEditor->SearchCombo(), Qt::Key_F3);
        QCOMPARE(FEditor->CurrentNode(), found.at(1));
        QTest::keyClick(FEditor->SearchCombo(), Qt::Key_F4);
        QCOMPARE(FEditor->CurrentNode(), found.at(0));
        // The history offers the text.
        FEditor->SearchCombo()->showPopup();
        QCOMPARE(FEditor->SearchCombo()->itemText(0), QStringLiteral("BRÜCHE"));
        FEditor->SearchCombo()->hidePopup();
        // The magnifier action only shows hits and leaves the document unmodified.
        QVERIFY(!File()->Modified);
    }

    // The search takes the selection of the view that had the focus
    // before the search bar: only the questions of one topic.
    void searchTakesTheTreeSelection()
    {
        // The second topic of the first area.
        TTavObj* topic = NthOfLetter(NthOfLetter(Root(), 'G', 0), 'T', 1); // Prozentrechnung
        ShowInTree(topic);
        SearchFor(QStringLiteral("e"));
        // Only the topic's questions are searched, so the searched count is theirs alone.
        QCOMPARE(FWatcher.Shown.value(2), QString::number(CountCatalogElements({topic}).Questions));
        for (TTavObj* q : FoundQuestions())
            QVERIFY(IsSameOrBelow(q, topic));
    }

    void cancelledSearch()
    {
        ShowInTree(Root());
        FWatcher.CancelAtStart = true;
        SearchFor(QStringLiteral("und"));
        QVERIFY(!FWatcher.SawFinished);
        // A cancelled search sets the SearchCancelled bit in the result, and Finished never fires.
        QVERIFY(FEditor->LastSearchResult() & SearchCancelled);
        QVERIFY(NoMessagesShown(*FUi));
    }

    void markerActionIsOneStep()
    {
        ShowInTree(Root());
        // The marker action is set for this one search and put back right after it, so later tests
        // keep the magnifier.
        SearchOptionsDialog().ActionRadio(saSetMarker)->setChecked(true);
        File()->Undo->ClearHistory();
        SearchFor(QStringLiteral("Brüche"));
        SearchOptionsDialog().ActionRadio(saSetMagnifier)->setChecked(true);
        QCOMPARE(File()->Undo->UndoName(0), std::string("Suchergebnis markieren"));
        QVERIFY(File()->Modified);
        // Marking the hits is one undo step, and undoing it clears the mark on the shown question.
        QVERIFY(QuestionPasses(FEditor->CurrentNode(), qtMarked));
        FEditor->UndoSteps(1);
        QVERIFY(!QuestionPasses(FEditor->CurrentNode(), qtMarked));
    }

    void referenceNumberPopup()
    {
        SetHasRefNos(File(), true);
        // The third question of the first topic of the second area. Its number is taken in display
        // form, as typed into the popup.
        TTavObj* question = NthOfLetter(NthOfLetter(NthOfLetter(Root(), 'G', 1), 'T', 0), 'F', 2);
        QString number = QString::fromStdString(TimeRefMakeDisplay(GetRefNo(question)));
        ShowInTree(Root());
        FEditor->UpdateActions();
        QAction* search = FEditor->CatalogActions().BookSearchRefNo;
        QCOMPARE(search->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
        search->trigger();
        TGotoRefNoPopup& popup = GotoRefNoPopup();
        QTRY_VERIFY(popup.isVisible());
        QCOMPARE(popup.windowTitle(), QStringLiteral("Referenznummer suchen"));
        // Escape closes without searching.
        QTest::keyClick(popup.RefNoEdit(), Qt::Key_Escape);
        QVERIFY(!popup.isVisible());
        // Escape leaves the selection on the root.
        QCOMPARE(FEditor->CurrentNode(), Root());
        // Enter with a number shows its question once.
        search->trigger();
        QTRY_VERIFY(popup.isVisible());
        popup.RefNoEdit()->setText(number);
        QTest::keyClick(popup.RefNoEdit(), Qt::Key_Return);
        QVERIFY(!popup.isVisible());
        QCOMPARE(FEditor->CurrentNode(), question);
        QVERIFY(NoMessagesShown(*FUi));
        // A text that is no number gives the error.
        search->trigger();
        QTRY_VERIFY(popup.isVisible());
        popup.RefNoEdit()->setText(QStringLiteral("kein Format"));
        QTest::keyClick(popup.RefNoEdit(), Qt::Key_Return);
        // A text that is not a number gives one message. It is cleared here so that cleanup does
        // not log it.
        QCOMPARE(FUi->Messages.size(), size_t(1));
        QCOMPARE(FUi->Messages.back().Text,
                 std::string("Die Referenznummer hat ein ungültiges Format"));
        FUi->Messages.clear();
    }
};

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
