// The free operations of the node views on small documents built in
// memory: captions, images and overlays, domain characters, counting,
// selections, renaming, and trees kept in step without a lookup table.

#include "CatalogTestUtil.h"

#include "catalog/NodeViews.h"
#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "support/Errors.h"

#include <QtTest>

namespace {

// A catalog with `areas` areas of `topics` topics of `questions` questions,
// titled "G1", "T1.2", "F1.2.3".
std::unique_ptr<TTavFile> MakeCatalog(int areas, int topics, int questions)
{
    // Nodes are numbered from 1 through MAKETYPE_NO, while NthOfLetter counts from 0, so
    // NthOfLetter(topic, 'F', 0) is titled "F1.1.1".
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    for (int g = 1; g <= areas; ++g) {
        TTavObj* area = AddChild(file->Root, MAKETYPE_NO('G', g));
        ObjSetText(area, Keys::titl, "G" + std::to_string(g));
        for (int t = 1; t <= topics; ++t) {
            TTavObj* topic = AddChild(area, MAKETYPE_NO('T', t));
            ObjSetText(topic, Keys::titl, "T" + std::to_string(g) + "." + std::to_string(t));
            for (int f = 1; f <= questions; ++f) {
                TTavObj* question = AddChild(topic, MAKETYPE_NO('F', f));
                ObjSetText(question, Keys::titl,
                           "F" + std::to_string(g) + "." + std::to_string(t) + "." +
                               std::to_string(f));
            }
        }
    }
    // The history is cleared so that the building steps do not show up in UndoName(0) or UndoNames
    // in the tests.
    file->Undo->ClearHistory();
    return file;
}

QImage IconImage(const QTreeWidgetItem* item, QIcon::Mode mode)
{
    // Renders the 16×16 pixmap for one icon mode, so the normal and selected looks can be compared
    // as images.
    return item->icon(0).pixmap(16, 16, mode).toImage();
}

class TOddQuestions : public ITavObjFilter {
public:
    // Keeps questions with an odd number, so questions 1 and 3 out of 1–4.
    bool QuestionSelected(TTavObj* question) override { return GET_TYPE_NO(question->Key) % 2; }
};

} // namespace

class TestNodeViews : public QObject {
    Q_OBJECT

private slots:
    void captions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::newRow("root") << 0 << "Fragenkatalog ohne Bezeichnung";
        QTest::newRow("area") << 1 << "Fachgebiet ohne Bezeichnung";
        QTest::newRow("topic") << 2 << "Thema ohne Bezeichnung";
        QTest::newRow("question") << 3 << "Aufgabe ohne Bezeichnung";
        QTest::newRow("exam") << 4 << "Arbeit ohne Bezeichnung";
        QTest::newRow("template") << 5 << "Vorlage ohne Bezeichnung";
        // An untitled selection entry shows its number, here the third entry as "    3", the same
        // text that AlignInt(3, 3) produces below.
        QTest::newRow("third selection entry") << 6 << "    3";
    }

    void captions()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        auto catalog = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        auto exams = TTavFile::CreateNew(TTavExam::ClassInfo());
        TTavObj* area = AddChild(catalog->Root, MAKETYPE_NO('G', 4));
        TTavObj* topic = AddChild(area, MAKETYPE_NO('T', 2));
        TTavObj* question = AddChild(topic, MAKETYPE_NO('F', 9));
        TTavObj* exam = AddChild(exams->Root, MAKETYPE_NO('A', 1));
        TTavObj* templ = AddChild(exams->Root, MAKETYPE_NO('S', 1));
        TTavObj* entry = nullptr;
        for (int n = 1; n <= 3; ++n)
            entry = AddChild(exam, MAKETYPE_NO('a', n));
        // The array is indexed by kind. The entry is the last of the three added 'a' nodes.
        TTavObj* nodes[] = {catalog->Root, area, topic, question, exam, templ, entry};
        QCOMPARE(QString::fromStdString(ObjDescription(nodes[kind])), caption);
        // A title replaces the caption, except for selection entries.
        if (kind < 6) {
            ObjSetText(nodes[kind], Keys::titl, "Größen");
            QCOMPARE(QString::fromStdString(ObjDescription(nodes[kind])), QStringLiteral("Größen"));
        }
    }

    void alignedNumbers()
    {
        // Shorter numbers get leading spaces, for example 3 → "    3" and 42 → "  42". 123 gets no
        // padding, wider numbers are not cut, and width 0 gives the bare digits.
        QCOMPARE(AlignInt(3, 3), std::string("    3"));
        QCOMPARE(AlignInt(42, 3), std::string("  42"));
        QCOMPARE(AlignInt(123, 3), std::string("123"));
        QCOMPARE(AlignInt(12345, 3), std::string("12345"));
        QCOMPARE(AlignInt(7, 0), std::string("7"));
    }

    void domainCharacters()
    {
        auto file = MakeCatalog(1, 1, 1);
        TTavObj* question =
            NthOfLetter(NthOfLetter(NthOfLetter(file->Root, 'G', 0), 'T', 0), 'F', 0);
        // Without berz: the default characters.
        QCOMPARE(GetDomainChars(question, 1, 0xFFFF).Bytes(), std::string("123456789ABCDEFG"));
        ObjSetText(file->Root, Keys::berz, "AB");
        // With berz "AB", a second argument of 0 gives the text alone. With 1, the first positions
        // of the 16 defaults are replaced by "AB".
        QCOMPARE(GetDomainChars(question, 0, 0xFFFF).Bytes(), std::string("AB"));
        QCOMPARE(GetDomainChars(question, 1, 0xFFFF).Bytes(), std::string("AB3456789ABCDEFG"));
        // The mask keeps position n+1 for bit n and blanks the rest: 2 keeps only "B", and 0x8001
        // keeps positions 1 and 16, "A" and "G".
        QCOMPARE(GetDomainChars(question, 1, 2).Bytes(), " B" + std::string(14, ' '));
        QCOMPARE(GetDomainChars(question, 1, 0x8001).Bytes(), "A" + std::string(14, ' ') + "G");
        ObjSetText(file->Root, Keys::berz, "A C");
        // A blank in berz comes back as '?'.
        QCOMPARE(GetDomainChars(question, 3, 0xFFFF).Bytes(), std::string("A?C456789ABCDEFG"));
    }

    void imagesAndOverlays()
    {
        auto file = MakeCatalog(1, 2, 2);
        TTavObj* area = NthOfLetter(file->Root, 'G', 0);
        TTavObj* topic = NthOfLetter(area, 'T', 0);
        TTavObj* plain = NthOfLetter(topic, 'F', 0);
        TTavObj* choice = NthOfLetter(topic, 'F', 1);
        // Adding an mcls child makes the second question show the choice images: 9 in place of 8,
        // and 7 in place of 6 when the second argument is true.
        AddChild(choice, Keys::mcls);
        // Root, area and topic use the pairs 0/1, 2/3 and 4/5, while the choice question's
        // selected index equals its normal index, 9.
        QCOMPARE(ObjImageIndex(file->Root, false), 0);
        QCOMPARE(ObjSelectedIndex(file->Root, false), 1);
        QCOMPARE(ObjImageIndex(area, false), 2);
        QCOMPARE(ObjSelectedIndex(area, false), 3);
        QCOMPARE(ObjImageIndex(topic, true), 4);
        QCOMPARE(ObjSelectedIndex(topic, false), 5);
        QCOMPARE(ObjImageIndex(plain, false), 8);
        QCOMPARE(ObjImageIndex(plain, true), 6);
        QCOMPARE(ObjImageIndex(choice, false), 9);
        QCOMPARE(ObjSelectedIndex(choice, false), 9);
        QCOMPARE(ObjImageIndex(choice, true), 7);

        TNodeView tree(TNodeView::vkTree);
        tree.AttachLookupTable();
        PutCatalogIntoTreeView(&tree, file.get());
        // Containers show their open image when selected, questions the same one.
        QTreeWidgetItem* topicItem = FindNodeItem(&tree, topic);
        QTreeWidgetItem* plainItem = FindNodeItem(&tree, plain);
        QVERIFY(IconImage(topicItem, QIcon::Normal) != IconImage(topicItem, QIcon::Selected));
        QCOMPARE(IconImage(plainItem, QIcon::Normal), IconImage(plainItem, QIcon::Selected));

        // Marked and edited: the question's bits, OR-ed up to its topic and
        // area; the search mark counts as well; the root shows none.
        QImage unmarked = IconImage(plainItem, QIcon::Normal);
        QImage unmarkedTopic = IconImage(topicItem, QIcon::Normal);
        // Revision value 1 gives state bits 2 and value 2 gives 1. The topic and the area combine
        // both to 3, while the other topic and the root stay at 0. CheckTreePathUp refreshes the
        // items along each path.
        ObjSetInteger(plain, Keys::revs, 1, 0);
        ObjSetInteger(choice, Keys::revs, 2, 0);
        QCOMPARE(ObjGetStateBits(plain), 2);
        QCOMPARE(ObjGetStateBits(choice), 1);
        QCOMPARE(ObjGetStateBits(topic), 3);
        QCOMPARE(ObjGetStateBits(area), 3);
        QCOMPARE(ObjGetStateBits(NthOfLetter(area, 'T', 1)), 0);
        QCOMPARE(ObjGetStateBits(file->Root), 0);
        CheckTreePathUp(&tree, plain);
        CheckTreePathUp(&tree, choice);
        QVERIFY(IconImage(plainItem, QIcon::Normal) != unmarked);
        QVERIFY(IconImage(topicItem, QIcon::Normal) != unmarkedTopic);
        // Clearing both returns the topic to no overlay.
        ObjSetInteger(plain, Keys::revs, 0, 0);
        ObjSetInteger(choice, Keys::revs, 0, 0);
        CheckTreeModification(&tree, plain);
        CheckTreeModification(&tree, choice);
        QCOMPARE(IconImage(topicItem, QIcon::Normal), unmarkedTopic);
        // Mark bit 1 on a question shows as state bit 4 on its topic. It is reset afterwards so no
        // overlay stays behind.
        plain->Marks |= 1;
        QCOMPARE(ObjGetStateBits(topic), 4);
        plain->Marks = 0;

        // Fonts: bold containers, italic when untitled.
        QVERIFY(topicItem->font(0).bold());
        QVERIFY(!plainItem->font(0).bold());
        // Deleting the title makes the item italic and switches it to the untitled caption.
        Child(plain, Keys::titl)->Delete();
        CheckTreeModification(&tree, plain);
        QVERIFY(plainItem->font(0).italic());
        QCOMPARE(plainItem->text(0), QStringLiteral("Aufgabe ohne Bezeichnung"));
    }

    void treeWithoutLookupTable()
    {
        // The same operations walk the items when the view has no table.
        auto file = MakeCatalog(2, 2, 3);
        TNodeView tree(TNodeView::vkTree);
        QTreeWidgetItem* root = PutCatalogIntoTreeView(&tree, file.get());
        // 1 root, 2 areas, 4 topics and 12 questions make 19 items.
        QCOMPARE(AllItems(&tree).size(), 1 + 2 + 4 + 12);
        QCOMPARE(TreeMismatch(root, file->Root), QString());

        TTavObj* topic = NthOfLetter(NthOfLetter(file->Root, 'G', 1), 'T', 0);
        TTavObj* first = NthOfLetter(topic, 'F', 0);
        // A copy placed first, with a number above its siblings'.
        TTavObj* copy = NthOfLetter(topic, 'F', 2)->CopyTo(topic->LinkTo(first), topic);
        CheckTreeInsertion(&tree, copy, true);
        QCOMPARE(FindNodeItem(&tree, topic)->child(0), FindNodeItem(&tree, copy));
        QCOMPARE(tree.currentItem(), FindNodeItem(&tree, copy));
        QCOMPARE(TreeMismatch(root, file->Root), QString());

        // A moved topic goes before its new next sibling, with its items.
        TTavObj* area = NthOfLetter(file->Root, 'G', 0);
        TTavObj* moved = NthOfLetter(area, 'T', 1);
        // MoveAmongKind(true) puts the second topic first. Its three question items move with it.
        moved->MoveAmongKind(true);
        CheckTreeMotion(&tree, moved);
        QCOMPARE(FindNodeItem(&tree, area)->child(0), FindNodeItem(&tree, moved));
        QCOMPARE(FindNodeItem(&tree, moved)->childCount(), 3);
        QCOMPARE(TreeMismatch(root, file->Root), QString());

        // A topic moved into another area.
        TTavObj* otherArea = NthOfLetter(file->Root, 'G', 1);
        // Only the new parent is checked after the topic moves into the second area.
        moved->MoveTo(otherArea->LinkTo(nullptr), otherArea);
        CheckTreeMotion(&tree, moved);
        QCOMPARE(FindNodeItem(&tree, moved)->parent(), FindNodeItem(&tree, otherArea));
        QCOMPARE(TreeMismatch(root, file->Root), QString());

        // The deletion is reported while the node still exists, so its item can still be found and
        // removed before Delete.
        CheckTreeDeletion(&tree, moved);
        moved->Delete();
        QVERIFY(!FindNodeItem(&tree, moved));
        QCOMPARE(TreeMismatch(root, file->Root), QString());
    }

    void filteredFill()
    {
        auto file = MakeCatalog(1, 2, 4);
        TNodeView tree(TNodeView::vkTree);
        tree.AttachLookupTable();
        TOddQuestions filter;
        PutCatalogIntoTreeView(&tree, file.get(), &filter);
        // Areas and topics always, questions 1 and 3 of each topic.
        QCOMPARE(AllItems(&tree).size(), 1 + 1 + 2 + 4);
        QCOMPARE(LookupMismatch(&tree), QString());
        TCatalogCounts counts = CountCatalogElements({file->Root}, &filter);
        QCOMPARE(counts.Areas, 1);
        QCOMPARE(counts.Topics, 2);
        QCOMPARE(counts.Questions, 4);
    }

    void listRows()
    {
        auto file = MakeCatalog(1, 1, 5);
        TTavObj* topic = NthOfLetter(NthOfLetter(file->Root, 'G', 0), 'T', 0);
        TNodeView list(TNodeView::vkList);
        list.AttachLookupTable();
        // Only the topic's questions become rows, so its title child is not listed.
        PutChildrenIntoListView(topic, &list);
        QCOMPARE(RowTexts(&list), QStringList({"F1.1.1", "F1.1.2", "F1.1.3", "F1.1.4", "F1.1.5"}));
        // Properties of the container are no rows.
        QVERIFY(HasChild(topic, Keys::titl));

        // Moving a selected, focused row keeps it selected and focused.
        TTavObj* third = NthOfLetter(topic, 'F', 2);
        SetListSelection(&list, {third});
        // The third row swaps with the one before it and lands at index 1. With true, its
        // selection and the current item follow it.
        third->MoveAmongKind(true);
        CheckListMotion(&list, third, true);
        QCOMPARE(RowTexts(&list), QStringList({"F1.1.1", "F1.1.3", "F1.1.2", "F1.1.4", "F1.1.5"}));
        QCOMPARE(GetListSelection(&list), TTavObjs({third}));
        QCOMPARE(list.currentItem(), list.topLevelItem(1));
        QCOMPARE(LookupMismatch(&list), QString());

        // Insertion at the node's place among its kind, with selection flags.
        TTavObj* added = AddChild(topic, MAKETYPE_NO('F', topic->NewNumber('F')));
        CheckListInsertion(&list, added, true, lfCurrent | lfSelect | lfFocus);
        QCOMPARE(list.topLevelItem(5)->text(0), QStringLiteral("Aufgabe ohne Bezeichnung"));
        QVERIFY(list.topLevelItem(5)->font(0).italic());
        QCOMPARE(GetListSelection(&list), TTavObjs({added}));
        // A node that does not belong is left alone.
        CheckListInsertion(&list, topic, false);
        QCOMPARE(list.topLevelItemCount(), 6);
        CheckListDeletion(&list, added, true);
        QCOMPARE(list.topLevelItemCount(), 5);
        QCOMPARE(LookupMismatch(&list), QString());
    }

    void selectionEntryRows()
    {
        // The entries of an exam are data nodes: numbered rows, no title.
        auto exams = TTavFile::CreateNew(TTavExam::ClassInfo());
        TTavObj* exam = AddChild(exams->Root, MAKETYPE_NO('A', 1));
        for (int n = 1; n <= 3; ++n)
            AddChild(exam, MAKETYPE_NO('a', n));
        TNodeView list(TNodeView::vkList);
        list.AttachLookupTable();
        PutChildrenIntoListView(exam, &list);
        // Entries show their aligned numbers in italics because they have no title.
        QCOMPARE(RowTexts(&list), QStringList({"    1", "    2", "    3"}));
        QVERIFY(list.topLevelItem(0)->font(0).italic());
        QCOMPARE(LookupMismatch(&list), QString());
    }

    void selections()
    {
        auto one = MakeCatalog(2, 2, 2);
        auto two = MakeCatalog(1, 1, 1);
        TNodeView tree(TNodeView::vkTree);
        PutCatalogIntoTreeView(&tree, one.get());
        TTavObj* area = NthOfLetter(one->Root, 'G', 1);
        TTavObj* topic = NthOfLetter(NthOfLetter(one->Root, 'G', 0), 'T', 1);
        // The view in the mixed list stands for its current item, the second area.
        tree.setCurrentItem(FindNodeItem(&tree, area));
        // Mixed values, duplicates removed, document order.
        TTavObjs nodes = MakeSelectionList({&tree, FindNodeItem(&tree, topic), area, topic});
        // The topic is given twice but appears once. The result follows document order, so the
        // topic in the first area comes before the second area.
        QCOMPARE(nodes, TTavObjs({topic, area}));
        // Nodes from two different documents in one list throw ETavError.
        QVERIFY_THROWS_EXCEPTION(ETavError, MakeSelectionList({&tree, two->Root}));
        try {
            MakeSelectionList({one->Root, two->Root});
            QFAIL("no error");
        } catch (const ETavError& error) {
            QCOMPARE(std::string(error.what()), std::string("Ungültige Elementauswahl"));
        }

        // Expanding areas and topics to their questions.
        TTavObjs questions = ExpandSelection({topic, area}, 'F');
        // The topic gives 2 questions and the area gives 2 topics × 2 questions, for 6. The first
        // one is "F1.2.1" because the topic comes first in the document.
        QCOMPARE(int(questions.size()), 2 + 4);
        QCOMPARE(ObjGetText(questions.front(), Keys::titl), std::string("F1.2.1"));
        TTavObj* single = NthOfLetter(topic, 'F', 0);
        // A question given together with its own topic comes out once, first, making 2 in total.
        QCOMPARE(ExpandSelection({single, topic}, 'F').front(), single);
        QCOMPARE(int(ExpandSelection({single, topic}, 'F').size()), 2);

        // Counting: given containers are not counted, their content is.
        TCatalogCounts all = CountCatalogElements({one->Root});
        QCOMPARE(all.Areas, 2);
        QCOMPARE(all.Topics, 4);
        QCOMPARE(all.Questions, 8);
        TCatalogCounts some = CountCatalogElements({topic, area, single});
        // The topic and the area count only through their content: 2 topics from the area, and
        // questions 2 from the topic, 4 from the area and 1 for the single question.
        QCOMPARE(some.Areas, 0);
        QCOMPARE(some.Topics, 2);
        QCOMPARE(some.Questions, 2 + 4 + 1);
    }

    void renaming()
    {
        auto file = MakeCatalog(1, 1, 1);
        TTavObj* question =
            NthOfLetter(NthOfLetter(NthOfLetter(file->Root, 'G', 0), 'T', 0), 'F', 0);
        RenameElement(question, "Wärmelehre");
        QCOMPARE(ObjGetText(question, Keys::titl), std::string("Wärmelehre"));
        QCOMPARE(file->Undo->UndoName(0), std::string("Bezeichnung ändern"));
        // An empty name removes the title, and the third argument appears in the undo name.
        RenameElement(question, "", "Titel");
        QVERIFY(!HasChild(question, Keys::titl));
        QCOMPARE(file->Undo->UndoName(0), std::string("Titel entfernen"));
        file->Undo->Undo();
        QCOMPARE(ObjGetText(question, Keys::titl), std::string("Wärmelehre"));

        // A character outside the code page: the error, and nothing changed.
        std::vector<std::string> names;
        // UndoNames returns the number of steps. An unchanged count after the failed rename shows
        // that no step was recorded.
        int steps = file->Undo->UndoNames(names, 0);
        QVERIFY_THROWS_EXCEPTION(ETavError, RenameElement(question, "Kraft \u2192 Weg"));
        QCOMPARE(ObjGetText(question, Keys::titl), std::string("Wärmelehre"));
        QCOMPARE(file->Undo->UndoNames(names, 0), steps);
        // A null node aborts with EAbort and not with ETavError.
        QVERIFY_THROWS_EXCEPTION(EAbort, RenameElement(nullptr, "x"));
    }
};

QTEST_MAIN(TestNodeViews)
#include "tst_nodeviews.moc"
