// Dragging nodes with real drag events in one catalog window and between
// the windows of two catalogs, with undo in each document; the system
// clipboard between two windows; the reference-number commands.

#include "CatalogTestUtil.h"
#include "catalog/CatalogEditor.h"
#include "catalog/NodeClipboardQt.h"
#include "catalog/NodeViews.h"
#include "shell/ReferencedCatalog.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/EditActions.h"
#include "store/NodeDrag.h"
#include "store/RefNos.h"
#include "store/TavOpen.h"
#include "support/UserInteraction.h"

#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QtTest>

namespace {

struct TWindow {
    QTemporaryDir Dir;
    TTavFileRef Ref;
    TCatalogEditor* Editor = nullptr;
    TTavFile* File() const { return Ref->GetFile(); }
    TTavObj* Topic(int a, int t) const
    {
        return NthOfLetter(NthOfLetter(File()->Root, 'G', a), 'T', t);
    }
    TTavObj* Question(int a, int t, int q) const { return NthOfLetter(Topic(a, t), 'F', q); }
};

// Collects the titles of the children whose CatalogLevel is above zero, so children at level 0 are
// left out, and joins them with '|'. A topic holding questions "A" and "B" gives "A|B", which is
// why the tests expect "toBefore|first" after a question is appended.
QString Titles(TTavObj* container)
{
    QStringList titles;
    for (TTavObj* c = container->FirstChild(); c; c = c->Next)
        if (CatalogLevel(c) > 0)
            titles << QString::fromStdString(ObjGetText(c, Keys::titl));
    return titles.join(QLatin1Char('|'));
}

// Drag-enter, drag-move and drop on the item of `node` in `view` (or on
// the empty space below the rows when node is null).
bool SendDrop(TNodeView* view, TTavObj* node, QMimeData* mime, Qt::KeyboardModifiers modifiers)
{
    // The default point lies 5 px from the left and 3 px above the viewport's bottom edge, so it
    // stays inside the viewport even when it hits no row.
    QPoint position(5, view->viewport()->height() - 3);
    if (node) {
        QTreeWidgetItem* item = FindNodeItem(view, node);
        if (!item)
            return false;
        // The item is scrolled into view first, because visualItemRect of a row outside the
        // visible area would give a point outside the viewport.
        view->scrollToItem(item);
        position = view->visualItemRect(item).center();
    }
    // Both actions are always offered, so only the modifiers decide between copy and move: Ctrl
    // copies within one window and Shift moves between windows.
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // Enter, move and drop follow the order of a real drag. A refusal shows as an unaccepted move
    // event, and then no drop is sent and false is returned.
    QDragEnterEvent enter(position, actions, mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(position, actions, mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(view->viewport(), &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(position), actions, mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(view->viewport(), &drop);
    return drop.isAccepted();
}

} // namespace

class TestNodeDragDrop : public QObject {
    Q_OBJECT
private:
    // FUi records every message the code under test shows. cleanup fails the test if any remain,
    // so a test that expects messages must clear them.
    TSettingsFolder FSettings;
    std::unique_ptr<TScriptedInteraction> FUi;
    TWindow FA, FB;

    bool Open(TWindow& window)
    {
        // Opens the sample catalog inside the window's own temporary folder and fills Ref. It
        // returns false when no editor comes back, so init stops at the QVERIFY.
        window.Editor = OpenSampleWindow(window.Dir.path(), window.Ref);
        return window.Editor != nullptr;
    }

    // Shows the topic in the window's tree and selects questions in its list.
    void SelectQuestions(TWindow& window, TTavObj* topic, std::initializer_list<int> rows)
    {
        // The topic is made current in the tree before any list rows are selected, and the
        // QCOMPARE makes sure the editor really took it. The row numbers are top-level indices in
        // the list.
        TNodeView* tree = window.Editor->Selector();
        tree->setCurrentItem(FindNodeItem(tree, topic));
        QCOMPARE(window.Editor->CurrentNode(), topic);
        TNodeView* list = window.Editor->Lister();
        list->clearSelection();
        for (int row : rows)
            list->topLevelItem(row)->setSelected(true);
    }

    // A drag from the list of `from` with the selected rows.
    std::unique_ptr<QMimeData> StartDrag(TWindow& from)
    {
        // The test takes ownership of the mime data. BeginDrag returns null when nothing can be
        // dragged, as with the root in refusedDropChangesNothing.
        std::unique_ptr<QMimeData> mime(from.Editor->Lister()->BeginDrag());
        return mime;
    }

private slots:
    void initTestCase() { RegisterCatalogTests(); }
    // Every test starts from a fresh startup with a scripted interaction and two windows opened
    // separately. The check that the two files differ matters because the tests between windows
    // need two documents, each with its own undo history.
    void init()
    {
        StartQuorvat({});
        FUi = std::make_unique<TScriptedInteraction>();
        SetUserInteraction(FUi.get());
        QVERIFY(Open(FA));
        QVERIFY(Open(FB));
        QVERIFY(FA.File() != FB.File());
    }
    void cleanup()
    {
        // Ends any drag left over from StartDrag before the windows go away. The editor pointers
        // are cleared before the references are reset, and interaction is removed only after
        // EndQuorvat.
        TNodeView::EndDrag();
        FA.Editor = FB.Editor = nullptr;
        FA.Ref.reset();
        FB.Ref.reset();
        EndQuorvat();
        SetUserInteraction(nullptr);
        QVERIFY(NoMessagesShown(*FUi));
        FUi.reset();
    }

    void dragWithinOneWindow_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::newRow("move") << false;
        QTest::newRow("Ctrl: copy") << true;
    }
    void dragWithinOneWindow()
    {
        // Without Ctrl the drop moves the questions and with Ctrl it copies them. In both cases
        // the two selected questions are appended after the target topic's questions in their old
        // order, for example "X|Y" becomes "X|Y|first|second".
        QFETCH(bool, ctrl);
        TTavObj* from = FA.Topic(0, 0);
        TTavObj* to = FA.Topic(0, 1);
        QString fromBefore = Titles(from), toBefore = Titles(to);
        QString first = QString::fromStdString(ObjGetText(FA.Question(0, 0, 0), Keys::titl));
        QString second = QString::fromStdString(ObjGetText(FA.Question(0, 0, 1), Keys::titl));
        SelectQuestions(FA, from, {0, 1});
        auto mime = StartDrag(FA);
        QVERIFY(mime);
        QVERIFY(ActiveNodeDrag());
        QVERIFY(SendDrop(FA.Editor->Selector(), to, mime.get(),
                         ctrl ? Qt::ControlModifier : Qt::NoModifier));
        QCOMPARE(Titles(to), toBefore + "|" + first + "|" + second);
        // A copy leaves the source titles unchanged, while a move removes both questions, so the
        // equality has to match ctrl.
        QCOMPARE(Titles(from) == fromBefore, ctrl);
        QCOMPARE(FA.File()->Undo->UndoName(0),
                 std::string(ctrl ? "Aufgaben kopieren" : "Aufgaben verschieben"));
        // The tree follows the change.
        QCOMPARE(TreeMismatch(FA.Editor->Selector()->topLevelItem(0), FA.File()->Root), QString());
        // Both topics live in one document, so a single undo step restores the source and the
        // target together.
        FA.File()->Undo->Undo();
        QCOMPARE(Titles(to), toBefore);
        QCOMPARE(Titles(from), fromBefore);
        QCOMPARE(TreeMismatch(FA.Editor->Selector()->topLevelItem(0), FA.File()->Root), QString());
    }

    void refusedDropChangesNothing()
    {
        // Questions onto an area: neither children nor siblings.
        TTavObj* area = NthOfLetter(FA.File()->Root, 'G', 1);
        // Only the first question of the first topic is selected. The area is the second one, G
        // index 1.
        SelectQuestions(FA, FA.Topic(0, 0), {0});
        auto mime = StartDrag(FA);
        QVERIFY(mime);
        // The drop is refused, no undo step is recorded, and the drag stays active, showing the
        // no-drop cursor.
        QVERIFY(!SendDrop(FA.Editor->Selector(), area, mime.get(), Qt::NoModifier));
        QCOMPARE(FA.File()->Undo->UndoName(0), std::string());
        QCOMPARE(ActiveNodeDrag()->GetDragCursor(false), int(crDragNoDrop));
        // The root cannot be dragged.
        FA.Editor->Selector()->setCurrentItem(FA.Editor->Selector()->topLevelItem(0));
        QVERIFY(!FA.Editor->Selector()->BeginDrag());
    }

    void dropOnTheEmptyListGoesToItsContainer()
    {
        // The second area's first topic in FB is the target. It is made current in FB's tree so
        // that FB's list belongs to it, and the drop then goes to FB's list with no node.
        TTavObj* to = FB.Topic(1, 0);
        QString toBefore = Titles(to);
        SelectQuestions(FA, FA.Topic(0, 0), {2});
        auto mime = StartDrag(FA);
        FB.Editor->Selector()->setCurrentItem(FindNodeItem(FB.Editor->Selector(), to));
        QVERIFY(SendDrop(FB.Editor->Lister(), nullptr, mime.get(), Qt::NoModifier));
        // Only the number of '|' separators is compared, so the test shows that exactly one title
        // was added but not where it was placed.
        QCOMPARE(Titles(to).count(QLatin1Char('|')), toBefore.count(QLatin1Char('|')) + 1);
    }

    void dragBetweenWindows_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::newRow("default: copy") << false;
        QTest::newRow("Shift: move") << true;
    }
    void dragBetweenWindows()
    {
        // Between windows the default is a copy and Shift makes it a move. The target records an
        // insert step in its own document. The source records a delete step only with Shift, and
        // otherwise its latest undo name is empty.
        QFETCH(bool, shift);
        TTavObj* from = FA.Topic(0, 0);
        TTavObj* to = FB.Topic(2, 0);
        QString fromBefore = Titles(from), toBefore = Titles(to);
        QString first = QString::fromStdString(ObjGetText(FA.Question(0, 0, 0), Keys::titl));
        SelectQuestions(FA, from, {0});
        auto mime = StartDrag(FA);
        QVERIFY(SendDrop(FB.Editor->Selector(), to, mime.get(),
                         shift ? Qt::ShiftModifier : Qt::NoModifier));
        QCOMPARE(Titles(to), toBefore + "|" + first);
        QCOMPARE(FB.File()->Undo->UndoName(0), std::string("Aufgabe einfügen"));
        QCOMPARE(Titles(from) == fromBefore, !shift);
        QCOMPARE(FA.File()->Undo->UndoName(0), std::string(shift ? "Aufgabe löschen" : ""));
        QCOMPARE(TreeMismatch(FB.Editor->Selector()->topLevelItem(0), FB.File()->Root), QString());
        QCOMPARE(TreeMismatch(FA.Editor->Selector()->topLevelItem(0), FA.File()->Root), QString());
        // With QUORVAT_SCREENSHOT_DIR set, both windows are kept as pictures.
        QString shots = qEnvironmentVariable("QUORVAT_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            FB.Editor->Selector()->setCurrentItem(FindNodeItem(FB.Editor->Selector(), to));
            FA.Editor->grab().save(shots + "/source-" + QTest::currentDataTag() + ".png");
            FB.Editor->grab().save(shots + "/target-" + QTest::currentDataTag() + ".png");
        }
        // Each document undoes its own step.
        FB.File()->Undo->Undo();
        QCOMPARE(Titles(to), toBefore);
        if (shift) {
            QCOMPARE(Titles(from), fromBefore.section(QLatin1Char('|'), 1));
            FA.File()->Undo->Undo();
        }
        QCOMPARE(Titles(from), fromBefore);
    }

    void clipboardBetweenWindows()
    {
        TTavObj* to = FB.Topic(1, 1);
        QString toBefore = Titles(to);
        SelectQuestions(FA, FA.Topic(0, 0), {1});
        // Focus reaches the list through events, so QTRY waits until the editor reports the list
        // as its selection source. Only then does the ssFocused copy take the list's selection.
        FA.Editor->Lister()->setFocus();
        QTRY_COMPARE(FA.Editor->SelectionSource(), int(ssList));
        QVERIFY(FA.Editor->ExecuteEditCommand(eaCopy, efNotCurrent, ssFocused));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        // The clipboard carries both private formats together with plain text that contains the
        // title and RTF data.
        QVERIFY(data->hasFormat(MimeTypeOfFormat("TAV3 FK Aufgabe")));
        QVERIFY(data->hasFormat(MimeTypeOfFormat("TAV3 FK Referenz")));
        QString title = QString::fromStdString(ObjGetText(FA.Question(0, 0, 1), Keys::titl));
        QVERIFY(data->text().contains(title));
        QVERIFY(data->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));
        // The paste goes through the generic edit action, with FB's topic as the target node. It
        // appends the title and records its step in FB's history.
        QVERIFY(DoEditAction(eaPaste, {to}, true));
        QCOMPARE(Titles(to), toBefore + "|" + title);
        QCOMPARE(FB.File()->Undo->UndoName(0), std::string("Einfügen"));
    }

    void referencedCatalog()
    {
        TTavObj* root = FA.File()->Root;
        // While the key holds no name, no catalog is opened.
        QVERIFY(!OpenReferencedCatalog(root, Keys::katr));
        // Named relative to the document's folder (with Windows separators),
        // an open catalog is shared and the name stays as written.
        std::string other =
            "..\\" + QFileInfo(FB.Dir.path()).fileName().toStdString() + "\\Beispielkatalog.kat";
        ObjSetText(root, Keys::katr, other);
        TTavFileRef ref = OpenReferencedCatalog(root, Keys::katr);
        QVERIFY(ref);
        // The file that comes back is the one FB already has open, and the text stored in the key
        // is left as it was written.
        QCOMPARE(ref->GetFile(), FB.File());
        QCOMPARE(ObjGetText(root, Keys::katr), other);
    }

    void referenceNumbers()
    {
        const TCatalogEditor::TCatalogActions& a = FA.Editor->CatalogActions();
        FA.Editor->UpdateActions();
        // Before any numbers exist, the search action is disabled and ShowRefNo fails with a
        // message.
        QVERIFY(!a.BookSearchRefNo->isEnabled());
        QVERIFY(!FA.Editor->ShowRefNo(QStringLiteral("x")));
        QCOMPARE(FUi->Messages.back().Text,
                 std::string("Dieser Fragenkatalog enthält keine Referenznummern."));
        a.BookCreateRefNos->trigger();
        QVERIFY(FA.File()->HasRefNos);
        QCOMPARE(FA.File()->Undo->UndoName(0), std::string("Referenznummern erzeugen"));
        TTavObj* question = FA.Question(1, 0, 2);
        // The display form of the question's number finds that question and makes it current. With
        // the tree as the selection source, the status bar label shows the same text.
        QString shown = QString::fromStdString(TimeRefMakeDisplay(GetRefNo(question)));
        QVERIFY(FA.Editor->ShowRefNo(shown));
        QCOMPARE(FA.Editor->CurrentNode(), question);
        FA.Editor->SetSelectionSource(ssTree);
        FA.Editor->UpdateStatusBar();
        QCOMPARE(FA.Editor->findChild<QLabel*>(QStringLiteral("StatusRefNo"))->text(), shown);
        QVERIFY(!FA.Editor->ShowRefNo(QStringLiteral("kein Format")));
        QCOMPARE(FUi->Messages.back().Text,
                 std::string("Die Referenznummer hat ein ungültiges Format"));
        // Starting from the root's number, the loop steps back by 7 until FindRefNo finds no node.
        // This gives a well-formed number that belongs to no node, so the lookup fails with "does
        // not exist" and not with the format error.
        TTimeRef unused = TimeRefPrevious(GetRefNo(FA.File()->Root), 7);
        while (FindRefNo(FA.File(), unused))
            unused = TimeRefPrevious(unused, 7);
        QVERIFY(!FA.Editor->ShowRefNo(QString::fromStdString(TimeRefMakeDisplay(unused))));
        QCOMPARE(FUi->Messages.back().Text,
                 std::string("Die eingegebene Referenznummer existiert nicht"));
        // The expected messages are cleared so that cleanup's check that no messages were shown
        // passes. Undoing the creation removes the numbers and enables the create action again.
        FUi->Messages.clear();
        FA.File()->Undo->Undo();
        QVERIFY(!FA.File()->HasRefNos);
        FA.Editor->UpdateActions();
        QVERIFY(a.BookCreateRefNos->isEnabled());
    }
};

QTEST_MAIN(TestNodeDragDrop)
#include "tst_nodedragdrop.moc"
