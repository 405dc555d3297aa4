// The exam collection window on a collection written to disk: its tree and
// entry list, adding, duplicating, removing and moving with undo, the cells
// of free and deleted constraints, questions dragged in from a catalog
// window, and the column widths kept in the settings.

#include "ExamTestUtil.h"

#include "catalog/PropertyDialogs.h"
#include "exams/ExamEntryList.h"
#include "exams/ExamNodeDrop.h"
#include "shell/RichEditControl.h"
#include "store/NodeDrag.h"
#include "textedit/TextEditorFrame.h"

#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

// Each slot opens a collection made by MakeCollection and activates its window. The tree lists
// templates ('S' children of the root) and exams ('A' children). The list shows the selection
// entries of the node current in the tree.
class TestExamWindow : public QObject {
    Q_OBJECT

private:
    // Declared first, so it outlives every other member, including the open file and the window.
    TExamSettingsFolder FSettings;
    QTemporaryDir FDir;
    std::unique_ptr<TScriptedInteraction> FUi;
    TTavFileRef FRef;
    TWrittenExam* FEditor = nullptr;

    TTavFile* File() const { return FRef->GetFile(); }
    TTavObj* Root() const { return File()->Root; }
    // Template and Exam return the n-th child of the root with that letter through Nth, counting
    // from 0.
    TTavObj* Template(int n) const { return Nth(Root(), 'S', n); }
    TTavObj* Exam(int n) const { return Nth(Root(), 'A', n); }
    TNodeView* Tree() const { return FEditor->Selector(); }
    TNodeView* List() const { return FEditor->Lister(); }

    // The selection source changes through focus events, so QTRY_COMPARE waits until the tree is
    // the source. After that, actions work on the tree's node rather than on list rows.
    void ShowInTree(TTavObj* node)
    {
        FEditor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
        Tree()->setFocus();
        FEditor->ShowNode(node);
        QCOMPARE(FEditor->CurrentNode(), node);
        QTRY_COMPARE(FEditor->SelectionSource(), int(ssTree));
    }
    // Like ShowInTree, this waits until the list is the selection source, so Duplicate, Delete and
    // the move commands apply to the selected rows.
    void FocusList()
    {
        FEditor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
        List()->setFocus();
        QTRY_COMPARE(FEditor->SelectionSource(), int(ssList));
    }
    // NoUpdate moves the current item without touching the selection, so each setSelected adds a
    // row and earlier rows stay selected. The last row given ends up current.
    void SelectRows(std::initializer_list<int> rows)
    {
        List()->clearSelection();
        for (int row : rows) {
            List()->setCurrentItem(List()->topLevelItem(row), 0, QItemSelectionModel::NoUpdate);
            List()->topLevelItem(row)->setSelected(true);
        }
    }
    void Trigger(QAction* action)
    {
        FEditor->UpdateActions();
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        action->trigger();
    }
    // Only direct children that pass IsSelectionEntry are collected, in child order. Other
    // children of the node are skipped.
    TTavObjs Entries(TTavObj* node) const
    {
        TTavObjs entries;
        for (TTavObj* c = node->FirstChild(); c; c = c->Next)
            if (IsSelectionEntry(c))
                entries.push_back(c);
        return entries;
    }
    // The Question field of each entry, in the order Entries gives.
    std::vector<uint16_t> Questions(TTavObj* node) const
    {
        std::vector<uint16_t> result;
        for (TTavObj* entry : Entries(node))
            result.push_back(ReadExamSelection(entry).Question);
        return result;
    }
    // This arms a hook for the next properties dialog only, because the hook clears itself before
    // doing anything else. answer and ok are captured by value, since the hook runs after this
    // call has returned.
    static void AnswerNextDialog(std::function<void(TPropertiesBaseDialog&)> answer, bool ok)
    {
        // The zero-time timer has the dialog as its context, so it runs inside the dialog's own
        // event loop and is dropped if the dialog is destroyed first.
        SetPropertiesDialogHook([answer, ok](TPropertiesBaseDialog& dialog) {
            SetPropertiesDialogHook({});
            // answer fills the dialog, then either OK or Cancel is clicked, which ends the modal
            // loop.
            QTimer::singleShot(0, &dialog, [&dialog, answer, ok] {
                answer(dialog);
                (ok ? dialog.OkButton() : dialog.CancelButton())->click();
            });
        });
    }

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
        FEditor = dynamic_cast<TWrittenExam*>(File()->FindEditor());
        QVERIFY(FEditor);
        // The window is active before any slot starts, so focus changes in the slots take effect.
        FEditor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
    }

    void cleanup()
    {
        // The hook is cleared here as well, in case a slot armed it and no dialog ever opened.
        // Otherwise it could answer a dialog in a later slot.
        SetPropertiesDialogHook({});
        FEditor = nullptr;
        FRef.reset();
        EndQuorvat();
        SetUserInteraction(nullptr);
        FUi.reset();
    }

    void treeHoldsTemplatesAndExams()
    {
        // The tree has exactly two top items, the template group and the exam group. The
        // collection holds one template and three exams.
        QCOMPARE(Tree()->topLevelItemCount(), 2);
        QTreeWidgetItem* templates = FEditor->TemplatesItem();
        QTreeWidgetItem* exams = FEditor->ExamsItem();
        QCOMPARE(templates->text(0), QStringLiteral("Vorlagen"));
        QCOMPARE(exams->text(0), QStringLiteral("Arbeiten"));
        QCOMPARE(templates->childCount(), 1);
        QCOMPARE(templates->child(0)->text(0), QStringLiteral("Vorlage Mathematik"));
        QCOMPARE(exams->childCount(), 3);
        QCOMPARE(exams->child(2)->text(0), QStringLiteral("Dritte Arbeit"));
        QVERIFY(templates->isExpanded() && exams->isExpanded());
        // With no node chosen, the window shows the Informer panel.
        QCOMPARE(FEditor->CurrentPanel()->objectName(), QStringLiteral("Informer"));
        // A template in the text mode says that only exams have texts.
        ShowInTree(Template(0));
        FEditor->SetViewMode(TWrittenExam::vmExamText);
        QCOMPARE(FEditor->CurrentPanel()->objectName(), QStringLiteral("InformTemplate"));
        // The header and footer mode does work for a template: kopf is the upper text, fuss the
        // lower text, and there is no multiple-choice bar.
        FEditor->SetViewMode(TWrittenExam::vmHeaderFooter);
        QCOMPARE(FEditor->CurrentPanel()->objectName(), QStringLiteral("Editor"));
        QCOMPARE(FEditor->TextEditor()->TopObjectKey, Keys::kopf);
        QCOMPARE(FEditor->TextEditor()->BottomObjectKey, Keys::fuss);
        // Back in the selection mode, the list itself is the current panel.
        QVERIFY(!FEditor->TextEditor()->ShowMultipleChoiceBar());
        FEditor->SetViewMode(TWrittenExam::vmSelection);
        QCOMPARE(FEditor->CurrentPanel(), static_cast<QWidget*>(List()));
    }

    // The header text typed in mode 1 is stored when the mode is left.
    void headerTextIsStored()
    {
        ShowInTree(Exam(0));
        FEditor->SetViewMode(TWrittenExam::vmHeaderFooter);
        TTextEditorFrame* frame = FEditor->TextEditor();
        QCOMPARE(frame->Node(), Exam(0));
        frame->QuestionText()->setFocus();
        QTest::keyClicks(frame->QuestionText(), QStringLiteral("Name:"));
        // Leaving the mode is what writes the typed text into kopf.
        FEditor->SetViewMode(TWrittenExam::vmSelection);
        QVERIFY(HasChild(Exam(0), Keys::kopf));
        // The footer was never edited, so it is not written and no empty fuss child appears.
        QVERIFY(!HasChild(Exam(0), Keys::fuss));
    }

    void addTargetsFollowTheTree_data()
    {
        QTest::addColumn<int>("group"); // 0 nothing, 1 "Vorlagen", 2 "Arbeiten", 3 an exam
        QTest::addColumn<char>("letter");
        QTest::addColumn<QString>("caption");
        QTest::newRow("nothing selected") << 0 << 'S' << QStringLiteral("neue Vorlage");
        QTest::newRow("Vorlagen") << 1 << 'S' << QStringLiteral("neue Vorlage");
        QTest::newRow("Arbeiten") << 2 << 'A' << QStringLiteral("neue Arbeit");
        QTest::newRow("an exam") << 3 << 'A' << QStringLiteral("neue Arbeit");
    }
    // The Add caption and the letter of the new node follow the tree. With nothing selected or
    // with the template group, a template is added. With the exam group or any exam, an exam is
    // added; for example, group 3 shows Exam(1) and still adds an 'A'.
    void addTargetsFollowTheTree()
    {
        QFETCH(int, group);
        QFETCH(char, letter);
        QFETCH(QString, caption);
        Tree()->setFocus();
        QTRY_COMPARE(FEditor->SelectionSource(), int(ssTree));
        if (group == 1)
            FEditor->ShowTreeItem(FEditor->TemplatesItem());
        else if (group == 2)
            FEditor->ShowTreeItem(FEditor->ExamsItem());
        else if (group == 3)
            FEditor->ShowNode(Exam(1));
        FEditor->UpdateActions();
        QCOMPARE(FEditor->ExamActions().Add->text(), QStringLiteral("&Hinzufügen: ") + caption);
        // The new node follows the existing ones with the same letter, so Nth(letter, before)
        // finds it.
        int before = Root()->CountOfLetter(letter);
        // The answer is armed before Trigger, because the properties dialog opens modally inside
        // the trigger call and would otherwise block.
        AnswerNextDialog(
            [](TPropertiesBaseDialog& d) {
                d.findChild<QLineEdit*>(QStringLiteral("TitleEdit"))
                    ->setText(QStringLiteral("Neu"));
            },
            true);
        Trigger(FEditor->ExamActions().Add);
        QCOMPARE(Root()->CountOfLetter(letter), before + 1);
        // The title typed into TitleEdit is stored as the node's titl text.
        TTavObj* added = Nth(Root(), letter, before);
        QCOMPARE(QString::fromStdString(ObjGetText(added, Keys::titl)), QStringLiteral("Neu"));
        QCOMPARE(FEditor->CurrentNode(), added);
        // A new exam or template takes the collection's standard font.
        QVERIFY(HasChild(added, Keys::stdf));
        // Undo removes both the node and its tree item.
        File()->Undo->Undo(0);
        QCOMPARE(Root()->CountOfLetter(letter), before);
        QVERIFY(!FindNodeItem(Tree(), added));
    }

    void cellsOfFreeAndDeletedFields()
    {
        ShowInTree(Exam(0));
        // Row captions are the entry numbers, right-aligned with leading spaces.
        QCOMPARE(RowCaptions(List()), QStringList({QStringLiteral("    1"), QStringLiteral("    2"),
                                                   QStringLiteral("    3")}));
        QTreeWidgetItem* drawn = List()->topLevelItem(0);
        QCOMPARE(drawn->text(ecCatalog), QStringLiteral("Beispielkatalog.kat"));
        QCOMPARE(drawn->text(ecArea), QStringLiteral("Mathematik"));
        QCOMPARE(drawn->text(ecTopic), QStringLiteral("Bruchrechnung"));
        QCOMPARE(drawn->text(ecQuestion), QStringLiteral("Brüche addieren"));
        QCOMPARE(drawn->text(ecType), QStringLiteral("T"));
        QCOMPARE(drawn->text(ecGrade), QStringLiteral("2"));
        // The erCellKind role holds each cell's kind: normal, free or deleted.
        QCOMPARE(drawn->data(ecArea, erCellKind).toInt(), int(ckNormal));
        // Brüche addieren has domains 1 and 2: blue in an exam list.
        QVariantList badges = drawn->data(ecDomains, erBadges).toList();
        QCOMPARE(badges.size(), 16);
        QCOMPARE(badges[0].toInt(), 32);
        QCOMPARE(badges[1].toInt(), 33);
        QCOMPARE(badges[2].toInt(), 2);
        // The third entry names an area the catalog does not hold. Its area cell shows a
        // placeholder marked ckDeleted, and the topic and question cells stay empty.
        QTreeWidgetItem* deleted = List()->topLevelItem(2);
        QCOMPARE(deleted->text(ecArea), QStringLiteral("[Fachgebiet wurde gelöscht]"));
        QCOMPARE(deleted->data(ecArea, erCellKind).toInt(), int(ckDeleted));
        QCOMPARE(deleted->text(ecTopic), QString());
        QCOMPARE(deleted->text(ecQuestion), QString());

        // A template entry may leave its topic and question free. Those cells read "<frei>" and
        // are marked ckFree, and the type and grade cells show ranges.
        ShowInTree(Template(0));
        QTreeWidgetItem* areaOnly = List()->topLevelItem(0);
        QCOMPARE(areaOnly->text(ecArea), QStringLiteral("Mathematik"));
        for (int c : {ecTopic, ecQuestion}) {
            QCOMPARE(areaOnly->text(c), QStringLiteral("<frei>"));
            QCOMPARE(areaOnly->data(c, erCellKind).toInt(), int(ckFree));
        }
        QCOMPARE(areaOnly->text(ecType), QStringLiteral("MT"));
        // The type cell's erTypeBits role holds the bits behind the "MT" text.
        QCOMPARE(areaOnly->data(ecType, erTypeBits).toInt(), 3);
        QCOMPARE(areaOnly->text(ecGrade), QStringLiteral("  1-99"));
        QCOMPARE(List()->topLevelItem(1)->text(ecQuestion), QString());
        QCOMPARE(List()->topLevelItem(2)->text(ecArea), QStringLiteral("<frei>"));
        // A catalog area removed while the list shows it turns red.
        TTavFile* catalog = static_cast<TTavExam*>(File())->GetCatalog(1);
        QVERIFY(catalog);
        catalog->Access = 3;
        auto transaction = catalog->BeginTransaction();
        Child(catalog->Root, MAKETYPE_NO('G', 1))->Delete();
        transaction->Commit("Fachgebiet löschen");
        // The area shown in row 0 is G1, the area just deleted.
        QTRY_COMPARE(List()->topLevelItem(0)->text(ecArea),
                     QStringLiteral("[Fachgebiet wurde gelöscht]"));
        catalog->Undo->Undo(0);
        QTRY_COMPARE(List()->topLevelItem(0)->text(ecArea), QStringLiteral("Mathematik"));
        // So does a question of an exam, and its row no longer names a type.
        ShowInTree(Exam(0));
        QCOMPARE(List()->topLevelItem(1)->text(ecType), QStringLiteral("T"));
        {
            // This deletes question F3 of topic T2 of area G1, the question that the second row of
            // the first exam names.
            auto step = catalog->BeginTransaction();
            Child(Child(Child(catalog->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 2)),
                  MAKETYPE_NO('F', 3))
                ->Delete();
            step->Commit("Aufgabe löschen");
        }
        QTreeWidgetItem* row = List()->topLevelItem(1);
        QTRY_COMPARE(row->text(ecQuestion), QStringLiteral("[Aufgabe wurde gelöscht]"));
        QCOMPARE(row->data(ecQuestion, erCellKind).toInt(), int(ckDeleted));
        // The topic still resolves while its question is gone, and the type column widens from "T"
        // to "MT".
        QCOMPARE(row->text(ecTopic), QStringLiteral("Prozentrechnung"));
        QCOMPARE(row->text(ecType), QStringLiteral("MT"));
        catalog->Undo->Undo(0);
        QTRY_COMPARE(row->text(ecQuestion), QStringLiteral("Prozentsatz bestimmen"));
    }

    void duplicateEntriesWithUndo()
    {
        // Duplicating rows 1 and 2 puts each copy right after its original. Example: [e0,e1,e2]
        // becomes [e0,e1,e1',e2,e2'], with the copies selected and one "Duplizieren" step to undo.
        ShowInTree(Template(0));
        TTavObjs before = Entries(Template(0));
        FocusList();
        // Rows 1 and 2 are the second and third entries of the template.
        SelectRows({1, 2});
        Trigger(FEditor->ExamActions().Duplicate);
        TTavObjs after = Entries(Template(0));
        QCOMPARE(int(after.size()), 5);
        QCOMPARE(after[0], before[0]);
        QCOMPARE(after[1], before[1]);
        QCOMPARE(after[3], before[2]);
        QCOMPARE(ReadExamSelection(after[2]), ReadExamSelection(before[1]));
        QCOMPARE(ReadExamSelection(after[4]), ReadExamSelection(before[2]));
        // The selection moves to the two copies.
        QCOMPARE(GetListSelection(List()), TTavObjs({after[2], after[4]}));
        QCOMPARE(List()->topLevelItemCount(), 5);
        QCOMPARE(List()->topLevelItem(4)->text(0), QStringLiteral("    5"));
        QCOMPARE(QString::fromStdString(File()->Undo->UndoName(0)), QStringLiteral("Duplizieren"));
        File()->Undo->Undo(0);
        QCOMPARE(Entries(Template(0)), before);
        QCOMPARE(List()->topLevelItemCount(), 3);
    }

    void removeAndMoveEntriesWithUndo()
    {
        ShowInTree(Exam(0));
        TTavObjs before = Entries(Exam(0));
        FocusList();
        SelectRows({1});
        // The Delete key on the list removes the selected entries in one undo step.
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(Entries(Exam(0)), TTavObjs({before[0], before[2]}));
        // The row at the same place is the new selection.
        QCOMPARE(GetListSelection(List()), TTavObjs({before[2]}));
        QCOMPARE(RowCaptions(List()),
                 QStringList({QStringLiteral("    1"), QStringLiteral("    2")}));
        // Undo brings the entry back at its old place and rebuilds the three rows.
        File()->Undo->Undo(0);
        QCOMPARE(Entries(Exam(0)), before);
        QCOMPARE(List()->topLevelItemCount(), 3);

        SelectRows({0});
        // Alt+Down moves the selected row down by one. Starting from [b0,b1,b2], this gives
        // [b1,b0,b2], and the second list item now carries b0.
        QTest::keyClick(List(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(Entries(Exam(0)), TTavObjs({before[1], before[0], before[2]}));
        QCOMPARE(ItemNode(List()->topLevelItem(1)), before[0]);
        QCOMPARE(List()->topLevelItem(1)->text(ecQuestion), QStringLiteral("Brüche addieren"));
        SelectRows({2});
        // MoveToTop on row 2 turns [b1,b0,b2] into [b2,b1,b0]. Two undos then reverse both moves.
        Trigger(FEditor->ExamActions().MoveToTop);
        QCOMPARE(Entries(Exam(0)), TTavObjs({before[2], before[1], before[0]}));
        File()->Undo->Undo(0);
        File()->Undo->Undo(0);
        QCOMPARE(Entries(Exam(0)), before);
        QCOMPARE(ItemNode(List()->topLevelItem(0)), before[0]);
        // The first row cannot move up: the key beeps.
        int beeps = FEditor->BeepCount();
        SelectRows({0});
        QTest::keyClick(List(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(FEditor->BeepCount(), beeps + 1);
    }

    void shuffleNeedsTwoEntries()
    {
        // The second exam holds a single entry, so Mix stays disabled. The first exam holds three,
        // so Mix is enabled there.
        ShowInTree(Exam(1));
        FEditor->UpdateActions();
        QVERIFY(!FEditor->ExamActions().MixQuestions->isEnabled());
        ShowInTree(Exam(0));
        std::vector<std::string> names;
        // UndoNames fills the names and returns how many steps there are, up to 1000. Only the
        // counts before and after are compared.
        int steps = File()->Undo->UndoNames(names, 1000);
        TTavObjs before = Entries(Exam(0));
        Trigger(FEditor->ExamActions().MixQuestions);
        // The order drawn may be the old one (one in six): then no step.
        bool changed = Entries(Exam(0)) != before;
        QCOMPARE(File()->Undo->UndoNames(names, 1000), steps + (changed ? 1 : 0));
        if (changed)
            QCOMPARE(QString::fromStdString(File()->Undo->UndoName(0)),
                     QStringLiteral("Zufällig mischen"));
        // Sorting both sides shows that shuffling only reorders the same entries. The loop then
        // checks that the list rows follow the new order.
        TTavObjs sorted = Entries(Exam(0));
        std::sort(sorted.begin(), sorted.end());
        std::sort(before.begin(), before.end());
        QCOMPARE(sorted, before);
        QCOMPARE(List()->topLevelItemCount(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(ItemNode(List()->topLevelItem(i)), Entries(Exam(0))[size_t(i)]);
    }

    void generateExamFromTemplate()
    {
        // CreateExam builds a new exam from the template. It is appended after the existing exams
        // and becomes the current node.
        ShowInTree(Template(0));
        int exams = Root()->CountOfLetter('A');
        Trigger(FEditor->ExamActions().CreateExam);
        QCOMPARE(Root()->CountOfLetter('A'), exams + 1);
        TTavObj* made = Nth(Root(), 'A', exams);
        QCOMPARE(FEditor->CurrentNode(), made);
        QCOMPARE(int(Entries(made).size()), 3);
        // Every question of the new exam carries DrawnFlag, and each template entry yields one
        // exam entry.
        for (uint16_t q : Questions(made))
            QVERIFY(q & DrawnFlag);
        QCOMPARE(List()->topLevelItemCount(), 3);
        QVERIFY(FindNodeItem(Tree(), made));
        QCOMPARE(QString::fromStdString(File()->Undo->UndoName(0)), QStringLiteral("Neue Arbeit"));
    }

    void dragQuestionFromCatalogWindow()
    {
        // The catalog is reached through the first catalog reference of the exam file.
        TTavFile* catalog = static_cast<TTavExam*>(File())->GetCatalog(1);
        QVERIFY(catalog);
        // IsTavFileOpened returns the reference that is already open, so the catalog window edits
        // the same file object that the collection resolves against.
        TTavFileRef catalogRef = IsTavFileOpened(QString::fromStdString(catalog->FileName));
        QVERIFY(catalogRef);
        auto* catalogWindow = dynamic_cast<TCatalogEditor*>(OpenTavEditor(catalogRef));
        QVERIFY(catalogWindow);
        TTavObj* question =
            Child(Child(Child(catalog->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 3)),
                  MAKETYPE_NO('F', 2));
        QVERIFY(question);
        catalogWindow->ShowNode(question);
        // BeginDrag builds the MIME data from the catalog tree's current node. After the drop,
        // EndDrag runs first and then the data is deleted here.
        QMimeData* mime = catalogWindow->Selector()->BeginDrag();
        QVERIFY(mime);
        ShowInTree(Exam(1));
        // Dropped on the list without a row under the mouse: onto the exam.
        QPoint below(10, List()->viewport()->height() - 4);
        // Enter, move and drop are sent in this order, as a real drag would send them. The move
        // must be accepted for the drop to be handled.
        QDragEnterEvent enter(below, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(List()->viewport(), &enter);
        QDragMoveEvent move(below, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(List()->viewport(), &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(below, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(List()->viewport(), &drop);
        // EndDrag ends the drag state that BeginDrag set up.
        TNodeView::EndDrag();
        delete mime;
        QVERIFY(drop.isAccepted());
        TTavObjs entries = Entries(Exam(1));
        QCOMPARE(int(entries.size()), 2);
        // The new entry refers to catalog 1, area 1 and topic 3, the G1/T3 path of the dragged
        // question.
        TExamSelection r = ReadExamSelection(entries[1]);
        QCOMPARE(int(r.Catalog), 1);
        QCOMPARE(int(r.Area), 1);
        QCOMPARE(int(r.Topic), 3);
        QCOMPARE(int(r.Question), 0x8002);
        QCOMPARE(List()->topLevelItemCount(), 2);
        QCOMPARE(List()->topLevelItem(1)->text(ecQuestion),
                 QString::fromStdString(ObjGetText(question, Keys::titl)));
        // No second reference to the same catalog.
        QCOMPARE(Root()->CountOfLetter('k'), 1);
        File()->Undo->Undo(0);
        QCOMPARE(int(Entries(Exam(1)).size()), 1);
        // A topic is no question for an exam.
        QVERIFY(!CanDropCatalogNodes(Exam(1), {question->Parent}));
        // A template, unlike an exam, accepts a whole topic, since its entries may leave the
        // question free.
        QVERIFY(CanDropCatalogNodes(Template(0), {question->Parent}));
        catalogWindow->close();
    }

    // The sample collection beside the sample catalog: every entry of every
    // exam and template shows its catalog nodes.
    void sampleCollectionResolves()
    {
        // The two sample files are copied side by side into their own directory. The copies get
        // owner read and write permission before the collection is opened.
        QTemporaryDir dir;
        for (const char* name : {"Beispielkatalog.kat", "Beispielarbeiten.arb"}) {
            QString target = dir.path() + QLatin1Char('/') + QLatin1String(name);
            QVERIFY(
                QFile::copy(QStringLiteral(QUORVAT_EXAMPLES "/") + QLatin1String(name), target));
            // setPermissions is applied to each copy after QFile::copy.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
        TTavFileRef ref = OpenTavFile(dir.path() + QStringLiteral("/Beispielarbeiten.arb"), true);
        QVERIFY(ref);
        auto* window = dynamic_cast<TWrittenExam*>(ref->GetFile()->FindEditor());
        QVERIFY(window);
        int rows = 0;
        // Only the numbered exam ('A') and template ('S') children are shown. Other children of
        // the root are skipped.
        for (TTavObj* node = ref->GetFile()->Root->FirstChild(); node; node = node->Next) {
            if (!TYPE_IS_NUMBERED(node->Key, 'A') && !TYPE_IS_NUMBERED(node->Key, 'S'))
                continue;
            window->ShowNode(node);
            QCOMPARE(window->CurrentNode(), node);
            TNodeView* list = window->Lister();
            // Each window shows one row per 'a' child of the node.
            QCOMPARE(list->topLevelItemCount(), node->CountOfLetter('a'));
            for (int i = 0; i < list->topLevelItemCount(); ++i, ++rows) {
                QTreeWidgetItem* row = list->topLevelItem(i);
                QCOMPARE(row->text(ecCatalog), QStringLiteral("Beispielkatalog.kat"));
                for (int c = ecArea; c <= ecQuestion; ++c)
                    QVERIFY2(row->data(c, erCellKind).toInt() != ckDeleted,
                             qPrintable(row->text(c)));
                if (TYPE_IS_NUMBERED(node->Key, 'A'))
                    QVERIFY(!row->text(ecQuestion).isEmpty());
            }
        }
        // At least one row was checked, so the loop did not pass over an empty collection.
        QVERIFY(rows > 0);
        window->close();
    }

    void columnWidthsInSettings()
    {
        // Widths are kept per class: one set for the template list and one for the exam list.
        // ColumnWidth(0, …) reads the template set, so the 177 set for the exam list does not
        // change it.
        ShowInTree(Template(0));
        List()->setColumnWidth(ecArea, 201);
        ShowInTree(Exam(0));
        List()->setColumnWidth(ecArea, 177);
        // Showing the template again restores the width of its class.
        QCOMPARE(FEditor->ColumnWidth(0, ecArea), 201);
        ShowInTree(Template(0));
        QCOMPARE(List()->columnWidth(ecArea), 201);
        FEditor->SavePlacement();
        // The settings keys are indexed by column: ecArea's width sits under Width[2], and
        // Width[3] below is read back into ecTopic.
        QCOMPARE(AppSettings().ReadInteger(QStringLiteral("Windows"),
                                           QStringLiteral("WrittenExam.Template.Width[2]"), 0),
                 201);
        QCOMPARE(AppSettings().ReadInteger(QStringLiteral("Windows"),
                                           QStringLiteral("WrittenExam.Exam.Width[2]"), 0),
                 177);
        // A new window of the class takes them over.
        AppSettings().WriteInteger(QStringLiteral("Windows"),
                                   QStringLiteral("WrittenExam.Exam.Width[3]"), 123);
        // LoadPlacement rereads the settings, so the value written by hand becomes the width of
        // ecTopic in class 1, the exam list.
        FEditor->LoadPlacement();
        QCOMPARE(FEditor->ColumnWidth(1, ecTopic), 123);
        // The fixed columns keep their width.
        QCOMPARE(List()->header()->sectionResizeMode(ecDomains), QHeaderView::Fixed);
    }
};

QTEST_MAIN(TestExamWindow)
#include "tst_examwindow.moc"
