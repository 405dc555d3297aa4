// The catalog window on a copy of the sample catalog: what the tree, the
// list and the status bar show, how they follow single changes of the
// document (without being filled again), in-place renaming and deleting
// with undo.

#include "CatalogTestUtil.h"

#include "catalog/CatalogEditor.h"
#include "catalog/NodeViews.h"
#include "shell/Images.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/EditActions.h"
#include "store/TavCatalog.h"
#include "store/TavOpen.h"
#include "support/UserInteraction.h"

#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QtTest>

namespace {

// The sample's structure: areas, topics per area, questions per topic.
constexpr int SampleAreas = 3;
constexpr int SampleTopics = 8;
constexpr int SampleQuestions = 40;

std::string Title(TTavObj* node)
{
    return ObjGetText(node, Keys::titl);
}

// The item's picture is the node image with the overlay of `state`.
bool ShowsState(const QTreeWidgetItem* item, int image, int state)
{
    return item->icon(0).pixmap(16, 16).toImage() ==
           Images::ObjectPixmap(image, state, 1.0).toImage();
}

int UndoCount(TTavFile* file)
{
    std::vector<std::string> names;
    return file->Undo->UndoNames(names, 0);
}

void Transaction(TTavFile* file, const std::string& name, const std::function<void()>& change)
{
    auto transaction = file->BeginTransaction();
    change();
    transaction->Commit(name);
}

} // namespace

class TestCatalogEditor : public QObject {
    Q_OBJECT

private:
    TSettingsFolder FSettings;
    QTemporaryDir FDir;
    std::unique_ptr<TScriptedInteraction> FUi;
    TTavFileRef FRef;
    TCatalogEditor* FEditor = nullptr;

    TTavFile* File() const { return FRef->GetFile(); }
    TTavObj* Root() const { return File()->Root; }
    TNodeView* Tree() const { return FEditor->Selector(); }
    TNodeView* List() const { return FEditor->Lister(); }
    QString Summary() const
    {
        return FEditor->findChild<QLabel*>(QStringLiteral("StatusSummary"))->text();
    }
    QString Panel(const char* name) const
    {
        return FEditor->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    QWidget* RightPane() const
    {
        return FEditor->findChild<QStackedWidget*>(QStringLiteral("MainArea"))->currentWidget();
    }
    QTreeWidgetItem* TreeItem(TTavObj* node) const { return FindNodeItem(Tree(), node); }
    // Area a, topic t, question q (0-based) of the document.
    TTavObj* Area(int a) const { return NthOfLetter(Root(), 'G', a); }
    TTavObj* Topic(int a, int t) const { return NthOfLetter(Area(a), 'T', t); }
    TTavObj* Question(int a, int t, int q) const { return NthOfLetter(Topic(a, t), 'F', q); }

    void ShowInTree(TTavObj* node)
    {
        Tree()->setFocus();
        Tree()->setCurrentItem(TreeItem(node));
        QCOMPARE(FEditor->CurrentNode(), node);
    }
    void FocusList()
    {
        List()->setFocus();
        QTRY_COMPARE(FEditor->SelectionSource(), int(ssList));
    }
    void SelectRows(std::initializer_list<int> rows)
    {
        List()->clearSelection();
        for (int row : rows) {
            List()->setCurrentItem(List()->topLevelItem(row), 0, QItemSelectionModel::NoUpdate);
            List()->topLevelItem(row)->setSelected(true);
        }
    }
    // The views match the document and their lookup tables match the views.
    void CheckViews()
    {
        QCOMPARE(TreeMismatch(Tree()->topLevelItem(0), Root()), QString());
        QCOMPARE(LookupMismatch(Tree()), QString());
        QCOMPARE(LookupMismatch(List()), QString());
        if (TTavObj* current = FEditor->CurrentNode(); current && !IsQuestion(current)) {
            QStringList expected;
            for (TTavObj* c = current->FirstChild(); c; c = c->Next)
                if (CatalogLevel(c) > 0)
                    expected << QString::fromStdString(ObjDescription(c));
            QCOMPARE(RowTexts(List()), expected);
        }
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
        FEditor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
    }

    void cleanup()
    {
        FEditor = nullptr;
        FRef.reset();
        EndQuorvat();
        SetUserInteraction(nullptr);
        // No command may have ended in an error message.
        QVERIFY(NoMessagesShown(*FUi));
        FUi.reset();
    }

    void openingTheSample()
    {
        // One item for the catalog and each area, topic and question.
        QCOMPARE(AllItems(Tree()).size(), 1 + SampleAreas + SampleTopics + SampleQuestions);
        CheckViews();
        QTreeWidgetItem* root = Tree()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Beispielkatalog: Mathematik, Biologie, Erdkunde"));
        QVERIFY(root->isExpanded());
        QVERIFY(root->font(0).bold());

        // The root is shown at first: its areas fill the list.
        QCOMPARE(FEditor->CurrentNode(), Root());
        QCOMPARE(RightPane(), List());
        QCOMPARE(RowTexts(List()), QStringList({"Mathematik", "Biologie", "Erdkunde"}));
        QTRY_COMPARE(Summary(),
                     QStringLiteral("Fragenkatalog: 3 Fachgebiete, 8 Themen, 40 Aufgaben"));

        // An area, a topic and a question, each with its summary.
        ShowInTree(Area(1));
        QCOMPARE(RowTexts(List()),
                 QStringList({"Die Zelle", "Ökologie", "Der menschliche Körper"}));
        QTRY_COMPARE(Summary(), QStringLiteral("Fachgebiet: 3 Themen, 15 Aufgaben"));

        ShowInTree(Topic(0, 1));
        QCOMPARE(RightPane(), List());
        QCOMPARE(List()->topLevelItemCount(), 5);
        QCOMPARE(List()->topLevelItem(1)->text(0), QStringLiteral("Rabatt im Sportgeschäft"));
        QTRY_COMPARE(Summary(), QStringLiteral("Thema 1.2: 5 Aufgaben"));

        ShowInTree(Question(0, 0, 1));
        QCOMPARE(RightPane()->objectName(), QStringLiteral("Editor"));
        QCOMPARE(List()->topLevelItemCount(), 0);
        QTRY_COMPARE(Summary(), QStringLiteral("Aufgabe 1.1.2"));
        // Domains Grundwissen and Anwendung: their characters, blanks elsewhere.
        QCOMPARE(Panel("StatusDomains"), QStringLiteral("GA") + QString(14, QLatin1Char(' ')));

        // Rows selected in the list are summarised while the list has the focus.
        ShowInTree(Topic(2, 0));
        FocusList();
        SelectRows({0, 2, 3});
        QTRY_COMPARE(Summary(), QStringLiteral("3 Aufgaben"));
        SelectRows({4});
        QTRY_COMPARE(Summary(), QStringLiteral("Aufgabe 3.1.5"));

        // Ctrl+click on the tree's item keeps it selected.
        QTreeWidgetItem* topicItem = TreeItem(Topic(2, 0));
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          Tree()->visualItemRect(topicItem).center());
        QCOMPARE(GetTreeSelection(Tree()), TTavObjs({Topic(2, 0)}));

        // Double-clicking a row shows its node in the tree.
        QTreeWidgetItem* row = List()->topLevelItem(2);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualItemRect(row).center());
        QCOMPARE(FEditor->CurrentNode(), Topic(2, 0));
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {},
                           List()->visualItemRect(row).center());
        QCOMPARE(FEditor->CurrentNode(), Question(2, 0, 2));
        QCOMPARE(Tree()->currentItem(), TreeItem(Question(2, 0, 2)));
    }

    void statusOfOneQuestion()
    {
        // A question with reference number and change stamp shows both.
        TTavObj* question = Question(2, 1, 4);
        TTimeRef stamp;
        stamp.Ticks = 123456789;
        stamp.Years = 56; // 2026
        uint8_t bytes[8];
        std::memcpy(bytes, &stamp, sizeof bytes);
        Transaction(File(), "Stempel", [&] {
            AddChild(question, Keys::refn)->SetData(bytes, 8);
            AddChild(question, Keys::refe)->SetData(bytes, 8);
        });
        ShowInTree(question);
        QTRY_COMPARE(Summary(), QStringLiteral("Aufgabe 3.2.5"));
        QCOMPARE(Panel("StatusRefNo"), QString::fromStdString(TimeRefMakeDisplay(stamp)));
        QVERIFY(!Panel("StatusRefNo").isEmpty());
        QVERIFY(Panel("StatusDate").contains(QStringLiteral("26")));
        // Domains Anwendung and Transfer.
        QCOMPARE(Panel("StatusDomains"), QStringLiteral(" AT") + QString(13, QLatin1Char(' ')));
        // Another question without them: the panels are empty again.
        ShowInTree(Question(2, 1, 3));
        QTRY_COMPARE(Summary(), QStringLiteral("Aufgabe 3.2.4"));
        QCOMPARE(Panel("StatusRefNo"), QString());
        QCOMPARE(Panel("StatusDate"), QString());
        // The catalog root: no question panels at all.
        ShowInTree(Root());
        QTRY_COMPARE(Panel("StatusDomains"), QString());
    }

    void domainLabelsOutsideAscii()
    {
        // Domain characters are stored as Windows-1252; the panel shows them
        // as typed, at the positions of the question's domains.
        TTavObj* question = Question(0, 0, 1);
        Transaction(File(), "Bereiche", [&] {
            ObjSetText(Root(), Keys::berz, "ÄBCß");
            ObjSetInteger(question, Keys::berx, 1 | 8, 0);
        });
        ShowInTree(question);
        QTRY_COMPARE(Summary(), QStringLiteral("Aufgabe 1.1.2"));
        QCOMPARE(Panel("StatusDomains"), QStringLiteral("Ä  ß") + QString(12, QLatin1Char(' ')));
    }

    void statesAndOverlays()
    {
        // Geometrie holds a marked and edited question; Prozentrechnung a
        // marked one and an edited one; Erdkunde/Wetter one edited only.
        TTavObj* geometry = Topic(0, 2);
        QCOMPARE(ObjGetStateBits(geometry), 3);
        QCOMPARE(ObjGetStateBits(Topic(0, 1)), 3);
        QCOMPARE(ObjGetStateBits(Topic(2, 1)), 1);
        QCOMPARE(ObjGetStateBits(Area(0)), 3);
        QCOMPARE(ObjGetStateBits(Root()), 0);

        // Clearing the marks of Geometrie's question updates the topic and area
        // items (their icons change) without new items.
        TTavObj* pythagoras = Question(0, 2, 3);
        QTreeWidgetItem* topicItem = TreeItem(geometry);
        qint64 topicIcon = topicItem->icon(0).cacheKey();
        QList<QTreeWidgetItem*> before = AllItems(Tree());
        Transaction(File(), "Markierungen entfernen",
                    [&] { ObjSetInteger(pythagoras, Keys::revs, 0, 0); });
        QCOMPARE(ObjGetStateBits(geometry), 0);
        QVERIFY(topicItem->icon(0).cacheKey() != topicIcon);
        QCOMPARE(AllItems(Tree()), before);
        File()->Undo->Undo();
        QCOMPARE(ObjGetStateBits(geometry), 3);
        QCOMPARE(topicItem->icon(0).cacheKey(), topicIcon);
        CheckViews();
    }

    void followsSingleChanges()
    {
        TTavObj* topic = Topic(1, 0);
        ShowInTree(topic);
        QList<QTreeWidgetItem*> treeItems = AllItems(Tree());
        QList<QTreeWidgetItem*> rows = AllItems(List());

        // Insert: a new untitled question at the end of the topic.
        TTavObj* added = nullptr;
        Transaction(File(), "Aufgabe hinzufügen",
                    [&] { added = AddChild(topic, MAKETYPE_NO('F', topic->NewNumber('F'))); });
        QCOMPARE(List()->topLevelItemCount(), 6);
        QCOMPARE(List()->topLevelItem(5)->text(0), QStringLiteral("Aufgabe ohne Bezeichnung"));
        QVERIFY(List()->topLevelItem(5)->font(0).italic());
        QTreeWidgetItem* addedItem = TreeItem(added);
        QVERIFY(addedItem);
        QCOMPARE(addedItem->parent(), TreeItem(topic));
        QCOMPARE(addedItem->parent()->indexOfChild(addedItem), 5);
        QVERIFY(addedItem->font(0).italic());
        // Every earlier item and row is still the same object: nothing was refilled.
        for (QTreeWidgetItem* item : treeItems)
            QVERIFY(AllItems(Tree()).contains(item));
        for (QTreeWidgetItem* row : rows)
            QVERIFY(AllItems(List()).contains(row));
        CheckViews();

        // A copy placed first (with the highest number) is shown first.
        TTavObj* first = NthOfLetter(topic, 'F', 0);
        TTavObj* copy = nullptr;
        Transaction(File(), "Duplizieren", [&] {
            copy = NthOfLetter(topic, 'F', 2)->CopyTo(topic->LinkTo(first), topic);
        });
        QVERIFY(GET_TYPE_NO(copy->Key) > GET_TYPE_NO(first->Key));
        QCOMPARE(TreeItem(topic)->child(0), TreeItem(copy));
        QCOMPARE(List()->topLevelItem(0)->text(0), QStringLiteral("Mitochondrien"));
        CheckViews();

        // Rename through the store: the item and the row change their text.
        Transaction(File(), "Bezeichnung ändern",
                    [&] { ObjSetText(added, Keys::titl, "Zellteilung"); });
        QCOMPARE(TreeItem(added)->text(0), QStringLiteral("Zellteilung"));
        QVERIFY(!TreeItem(added)->font(0).italic());
        QCOMPARE(List()->topLevelItem(6)->text(0), QStringLiteral("Zellteilung"));
        CheckViews();

        // Move up twice and to the top: the same item changes its place.
        QTreeWidgetItem* movedItem = TreeItem(added);
        Transaction(File(), "nach oben", [&] {
            added->MoveAmongKind(true);
            added->MoveAmongKind(true);
        });
        QCOMPARE(TreeItem(added), movedItem);
        QCOMPARE(TreeItem(topic)->indexOfChild(movedItem), 4);
        QCOMPARE(List()->topLevelItem(4)->text(0), QStringLiteral("Zellteilung"));
        CheckViews();

        // Delete, undo and redo.
        Transaction(File(), "Aufgabe löschen", [&] { added->Delete(); });
        QVERIFY(!TreeItem(added));
        QVERIFY(!RowTexts(List()).contains(QStringLiteral("Zellteilung")));
        CheckViews();
        File()->Undo->Undo();
        QVERIFY(TreeItem(added));
        QCOMPARE(List()->topLevelItem(4)->text(0), QStringLiteral("Zellteilung"));
        CheckViews();
        File()->Undo->Redo();
        QVERIFY(!TreeItem(added));
        CheckViews();

        // Undo everything: the views show the sample again, still without refill.
        while (File()->Undo->Undo() > 0) {
        }
        QCOMPARE(AllItems(Tree()).size(), 1 + SampleAreas + SampleTopics + SampleQuestions);
        for (QTreeWidgetItem* item : treeItems)
            QVERIFY(AllItems(Tree()).contains(item));
        CheckViews();
        QTRY_COMPARE(Summary(), QStringLiteral("Thema 2.1: 5 Aufgaben"));
    }

    void movingToAnotherTopic()
    {
        // A marked question moves from the topic shown to another topic: the
        // row leaves the list, and both topics show their new states.
        TTavObj* from = Topic(0, 1); // a marked and an edited question
        TTavObj* to = Topic(0, 0);   // an edited question
        TTavObj* marked = Question(0, 1, 1);
        ShowInTree(from);
        QVERIFY(ShowsState(TreeItem(from), Images::SubjectClosed, 3));
        QVERIFY(ShowsState(TreeItem(to), Images::SubjectClosed, 1));
        Transaction(File(), "Verschieben", [&] { marked->MoveTo(to->LinkTo(nullptr), to); });
        QCOMPARE(TreeItem(marked)->parent(), TreeItem(to));
        QVERIFY(!RowTexts(List()).contains(QStringLiteral("Rabatt im Sportgeschäft")));
        QVERIFY(ShowsState(TreeItem(from), Images::SubjectClosed, 1));
        QVERIFY(ShowsState(TreeItem(to), Images::SubjectClosed, 3));
        CheckViews();
        File()->Undo->Undo();
        QCOMPARE(TreeItem(marked)->parent(), TreeItem(from));
        QCOMPARE(List()->topLevelItem(1)->text(0), QStringLiteral("Rabatt im Sportgeschäft"));
        QVERIFY(ShowsState(TreeItem(from), Images::SubjectClosed, 3));
        QVERIFY(ShowsState(TreeItem(to), Images::SubjectClosed, 1));
        CheckViews();
    }

    void deletingTheShownContainer()
    {
        // The topic shown in the list goes: the tree shows its area, whose
        // list lacks the topic; undo brings the topic back into both.
        TTavObj* topic = Topic(0, 1);
        ShowInTree(topic);
        Transaction(File(), "Thema löschen", [&] { topic->Delete(); });
        QCOMPARE(FEditor->CurrentNode(), Area(0));
        QCOMPARE(RowTexts(List()), QStringList({"Bruchrechnung", "Geometrie"}));
        CheckViews();
        QTRY_COMPARE(Summary(), QStringLiteral("Fachgebiet: 2 Themen, 10 Aufgaben"));
        File()->Undo->Undo();
        QCOMPARE(RowTexts(List()), QStringList({"Bruchrechnung", "Prozentrechnung", "Geometrie"}));
        QVERIFY(TreeItem(Question(0, 1, 4)));
        CheckViews();

        // Redoing the deletion of a question while its area is shown keeps
        // the topic's row, and the row follows the topic's state.
        ShowInTree(Area(0));
        TTavObj* pythagoras = Question(0, 2, 3);
        QTreeWidgetItem* geometryRow = FindNodeItem(List(), Topic(0, 2));
        qint64 markedIcon = geometryRow->icon(0).cacheKey();
        Transaction(File(), "Aufgabe löschen", [&] { pythagoras->Delete(); });
        File()->Undo->Undo();
        File()->Undo->Redo();
        QCOMPARE(FindNodeItem(List(), Topic(0, 2)), geometryRow);
        QCOMPARE(RowTexts(List()), QStringList({"Bruchrechnung", "Prozentrechnung", "Geometrie"}));
        QVERIFY(geometryRow->icon(0).cacheKey() != markedIcon);
        CheckViews();
    }

    void renameInPlace()
    {
        TTavObj* question = Question(0, 0, 0);
        ShowInTree(question);
        QTRY_COMPARE(FEditor->SelectionSource(), int(ssTree));
        FEditor->UpdateActions();
        QVERIFY(FEditor->CatalogActions().EditRename->isEnabled());
        int steps = UndoCount(File());

        // F2 opens the label editor with the raw title.
        QTest::keyClick(Tree(), Qt::Key_F2);
        auto* edit = Tree()->findChild<QLineEdit*>();
        QVERIFY(edit && edit->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("Brüche kürzen"));
        edit->setText(QStringLiteral("Brüche kürzen und erweitern"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(Title(question), std::string("Brüche kürzen und erweitern"));
        QCOMPARE(TreeItem(question)->text(0), QStringLiteral("Brüche kürzen und erweitern"));
        // One step, and the undo command names it.
        QCOMPARE(UndoCount(File()), steps + 1);
        QCOMPARE(File()->Undo->UndoName(0), std::string("Bezeichnung ändern"));
        FEditor->UpdateActions();
        QCOMPARE(FEditor->Actions().EditUndo->text(),
                 QStringLiteral("&Rückgängig: Bezeichnung ändern"));

        // An empty text removes the title: the untitled caption in italics.
        QTest::keyClick(Tree(), Qt::Key_F2);
        edit = Tree()->findChild<QLineEdit*>();
        QVERIFY(edit);
        edit->clear();
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(!HasChild(question, Keys::titl));
        QCOMPARE(TreeItem(question)->text(0), QStringLiteral("Aufgabe ohne Bezeichnung"));
        QVERIFY(TreeItem(question)->font(0).italic());
        QCOMPARE(File()->Undo->UndoName(0), std::string("Bezeichnung entfernen"));

        // Ctrl+Z twice restores the title.
        QTest::keyClick(FEditor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Title(question), std::string("Brüche kürzen und erweitern"));
        QTest::keyClick(FEditor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Title(question), std::string("Brüche kürzen"));
        QCOMPARE(TreeItem(question)->text(0), QStringLiteral("Brüche kürzen"));
        QVERIFY(!TreeItem(question)->font(0).italic());

        // Redo, and Ctrl+S saves it: the old file stays as the backup.
        QTRY_VERIFY(FEditor->Actions().EditRedo->isEnabled());
        QTest::keyClick(FEditor, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Title(question), std::string("Brüche kürzen und erweitern"));
        QVERIFY(File()->Modified);
        QTRY_VERIFY(FEditor->Actions().FileSave->isEnabled());
        QTest::keyClick(FEditor, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!File()->Modified);
        QVERIFY(QFile::exists(FDir.filePath(QStringLiteral("Beispielkatalog.~ka"))));
        {
            auto saved =
                OpenTavDocument(FDir.filePath(QStringLiteral("Beispielkatalog.kat")).toStdString(),
                                TOpenMode::ReadOnly);
            QCOMPARE(
                Title(NthOfLetter(NthOfLetter(NthOfLetter(saved->Root, 'G', 0), 'T', 0), 'F', 0)),
                std::string("Brüche kürzen und erweitern"));
        }

        // A row of the list renames the same way.
        ShowInTree(Topic(1, 1));
        FocusList();
        SelectRows({2});
        FEditor->RenameSelection();
        edit = List()->findChild<QLineEdit*>();
        QVERIFY(edit && edit->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("Zersetzer"));
        edit->setText(QStringLiteral("Destruenten"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(Title(Question(1, 1, 2)), std::string("Destruenten"));
        QCOMPARE(List()->topLevelItem(2)->text(0), QStringLiteral("Destruenten"));
        QCOMPARE(TreeItem(Question(1, 1, 2))->text(0), QStringLiteral("Destruenten"));
        CheckViews();

        // A label edit still open when the program ends is dropped, not stored
        // into a document that is going away.
        FEditor->RenameSelection();
        edit = List()->findChild<QLineEdit*>();
        QVERIFY(edit && edit->isVisible());
        edit->setText(QStringLiteral("Nie gespeichert"));
    }

    void deleteWithUndo()
    {
        TTavObj* topic = Topic(0, 0);
        ShowInTree(topic);
        FocusList();
        const QStringList original = RowTexts(List());
        QCOMPARE(original.size(), 5);

        // Deleting the last row selects the new last row.
        SelectRows({4});
        FEditor->UpdateActions();
        QVERIFY(FEditor->CatalogActions().BookRemove->isEnabled());
        FEditor->CatalogActions().BookRemove->trigger();
        QCOMPARE(List()->topLevelItemCount(), 4);
        QCOMPARE(List()->selectedItems(), QList<QTreeWidgetItem*>({List()->topLevelItem(3)}));
        QCOMPARE(File()->Undo->UndoName(0), std::string("Aufgabe löschen"));

        // Deleting the second row (with the Delete key) selects the new second row.
        SelectRows({1});
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(RowTexts(List()), QStringList({original[0], original[2], original[3]}));
        QCOMPARE(List()->selectedItems(), QList<QTreeWidgetItem*>({List()->topLevelItem(1)}));
        QCOMPARE(TreeItem(topic)->childCount(), 3);
        QTRY_COMPARE(Summary(), QStringLiteral("Aufgabe 1.1.2"));

        // Two rows at once are one step.
        SelectRows({0, 2});
        FEditor->CatalogActions().BookRemove->trigger();
        QCOMPARE(RowTexts(List()), QStringList({original[2]}));
        QCOMPARE(File()->Undo->UndoName(0), std::string("Aufgaben löschen"));
        CheckViews();

        // Undo brings all back in their places.
        FEditor->UndoSteps(3);
        QCOMPARE(RowTexts(List()), original);
        CheckViews();
        QCOMPARE(AllItems(Tree()).size(), 1 + SampleAreas + SampleTopics + SampleQuestions);

        // In the tree: Delete removes the selected question; the root cannot go.
        ShowInTree(Question(2, 1, 0));
        QTest::keyClick(Tree(), Qt::Key_Delete);
        QCOMPARE(TreeItem(Topic(2, 1))->childCount(), 4);
        QCOMPARE(AllItems(Tree()).size(), SampleAreas + SampleTopics + SampleQuestions);
        CheckViews();
        ShowInTree(Root());
        FEditor->UpdateActions();
        QVERIFY(!FEditor->CatalogActions().BookRemove->isEnabled());
        QTest::keyClick(FEditor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(TreeItem(Topic(2, 1))->childCount(), 5);
        CheckViews();
    }

    void movingWithKeys()
    {
        TTavObj* topic = Topic(1, 2);
        ShowInTree(topic);
        FocusList();
        const QStringList original = RowTexts(List());
        // Alt+Up on the first row: not possible, nothing changes.
        SelectRows({0});
        QTest::keyClick(List(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(RowTexts(List()), original);
        // Alt+Down twice and Alt+Home: the row moves and stays selected.
        QTest::keyClick(List(), Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(List(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(RowTexts(List()),
                 QStringList({original[1], original[2], original[0], original[3], original[4]}));
        QCOMPARE(List()->selectedItems(), QList<QTreeWidgetItem*>({List()->topLevelItem(2)}));
        QCOMPARE(File()->Undo->UndoName(0), std::string("Aufgabe nach unten verschieben"));
        QTest::keyClick(List(), Qt::Key_End, Qt::AltModifier);
        QCOMPARE(List()->topLevelItem(4)->text(0), original[0]);
        QCOMPARE(List()->selectedItems(), QList<QTreeWidgetItem*>({List()->topLevelItem(4)}));
        CheckViews();
        // In the tree, Alt+Home moves the shown topic to the top of its area.
        ShowInTree(topic);
        QTest::keyClick(Tree(), Qt::Key_Home, Qt::AltModifier);
        QCOMPARE(TreeItem(Area(1))->child(0), TreeItem(topic));
        QCOMPARE(Tree()->currentItem(), TreeItem(topic));
        QCOMPARE(FEditor->CurrentNode(), topic);
        CheckViews();
        FEditor->UndoSteps(4);
        QCOMPARE(TreeItem(Area(1))->child(2), TreeItem(topic));
        ShowInTree(topic);
        QCOMPARE(RowTexts(List()), original);
        CheckViews();
    }

    void readOnlyDocument()
    {
        // With reading access only, nothing can be renamed or deleted; the
        // window follows the change of the access level at once.
        ShowInTree(Question(0, 0, 0));
        FEditor->UpdateActions();
        QVERIFY(FEditor->CatalogActions().EditRename->isEnabled());
        File()->Access = 1;
        File()->Notify(File(), tnChanged);
        FEditor->UpdateActions();
        QVERIFY(!FEditor->CatalogActions().EditRename->isEnabled());
        QVERIFY(!FEditor->CatalogActions().BookRemove->isEnabled());
        QVERIFY(!FEditor->ExecuteEditCommand(eaDelete, efWritable, ssTree));
        QTest::keyClick(Tree(), Qt::Key_Delete);
        FEditor->RenameSelection();
        QVERIFY(!Tree()->IsEditingLabel());
        QCOMPARE(AllItems(Tree()).size(), 1 + SampleAreas + SampleTopics + SampleQuestions);
        File()->Access = 3;
        File()->Notify(File(), tnChanged);
        FEditor->UpdateActions();
        QVERIFY(FEditor->CatalogActions().EditRename->isEnabled());
    }

    void navigationAndLevels()
    {
        // Next marked question walks the catalog and wraps around.
        ShowInTree(Root());
        FEditor->NavigateQuestions(1, true);
        QCOMPARE(Title(FEditor->CurrentNode()), std::string("Rabatt im Sportgeschäft"));
        FEditor->NavigateQuestions(1, true);
        QCOMPARE(Title(FEditor->CurrentNode()), std::string("Satz des Pythagoras"));
        FEditor->NavigateQuestions(1, true);
        FEditor->NavigateQuestions(1, true);
        QCOMPARE(Title(FEditor->CurrentNode()), std::string("Die Alpen"));
        FEditor->NavigateQuestions(1, true);
        QCOMPARE(Title(FEditor->CurrentNode()), std::string("Rabatt im Sportgeschäft"));
        FEditor->NavigateQuestions(1, false);
        QCOMPARE(Title(FEditor->CurrentNode()), std::string("Die Alpen"));
        // Nothing found: the current node stays.
        FEditor->NavigateQuestions(0, true);
        QCOMPARE(Title(FEditor->CurrentNode()), std::string("Die Alpen"));

        // An empty topic between two topics does not stop the walk.
        TTavObj* empty = nullptr;
        Transaction(File(), "Thema", [&] {
            empty = Topic(0, 0)->CopyTo(Area(0)->LinkTo(Topic(0, 1)), Area(0));
            while (TTavObj* q = empty->FirstOfLetter('F'))
                q->Delete();
        });
        ShowInTree(Question(0, 0, 4));
        FEditor->NavigateQuestions(2, true);
        QCOMPARE(Title(FEditor->CurrentNode()), std::string("Zinsen für ein Jahr"));
        FEditor->NavigateQuestions(2, false);
        QCOMPARE(Title(FEditor->CurrentNode()), std::string("Brüche multiplizieren"));

        // Levels: only areas, then everything.
        ShowInTree(Area(1));
        FEditor->ShowLevel(1);
        QVERIFY(Tree()->topLevelItem(0)->isExpanded());
        QVERIFY(!TreeItem(Area(0))->isExpanded());
        QVERIFY(!TreeItem(Area(2))->isExpanded());
        FEditor->ShowLevel(3);
        QVERIFY(TreeItem(Area(0))->isExpanded());
        QVERIFY(TreeItem(Topic(0, 0))->isExpanded());
        FEditor->ShowLevel(2);
        QVERIFY(TreeItem(Area(2))->isExpanded());
        QVERIFY(!TreeItem(Topic(2, 0))->isExpanded());
        // The root cannot be collapsed.
        Tree()->collapseItem(Tree()->topLevelItem(0));
        QVERIFY(Tree()->topLevelItem(0)->isExpanded());
    }

    void withoutDocument()
    {
        // A window that drops its document shows the placeholder and says so.
        FEditor->SetFile(nullptr);
        QCOMPARE(RightPane()->objectName(), QStringLiteral("Informer"));
        QCOMPARE(qobject_cast<QLabel*>(RightPane())->text(),
                 QStringLiteral("Kein Objekt ausgewählt."));
        QCOMPARE(Tree()->topLevelItemCount(), 0);
        QCOMPARE(Tree()->LookupTable()->size(), 0);
        QVERIFY(!Tree()->isEnabled());
        QTRY_COMPARE(Summary(), QStringLiteral("Keine Datei geöffnet"));
        // Showing the document again rebuilds the views.
        FEditor->SetFile(FRef);
        QCOMPARE(AllItems(Tree()).size(), 1 + SampleAreas + SampleTopics + SampleQuestions);
        QVERIFY(Tree()->isEnabled());
        CheckViews();
    }

    void splitPositionIsKept()
    {
        FEditor->resize(1000, 700);
        FEditor->show();
        FEditor->SetSplitPosition(16384);
        auto* splitter = FEditor->findChild<QSplitter*>(QStringLiteral("Splitter"));
        int total = splitter->width() - splitter->handleWidth();
        QVERIFY(qAbs(splitter->sizes().front() - total / 2) <= 2);
        FEditor->SavePlacement();
        FEditor->SetSplitPosition(5000);
        FEditor->LoadPlacement();
        QCOMPARE(FEditor->SplitPosition(), 16384);
    }
};

QTEST_MAIN(TestCatalogEditor)
#include "tst_catalogeditor.moc"
