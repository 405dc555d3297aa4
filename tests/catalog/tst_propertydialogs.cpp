// The property dialogs and the commands of the catalog window that build a
// catalog: mixed values left alone, only changed fields written in one
// step, new areas and questions with their numbers, the catalog's domains,
// passwords set in the dialog and asked for at the next opening, the
// new-catalog step, markers, duplicating, attachments and the navigation
// beep.

#include "CatalogTestUtil.h"

#include "catalog/CatalogEditor.h"
#include "catalog/NodeViews.h"
#include "catalog/PropertyDialogs.h"
#include "shell/ChangePasswordDialog.h"
#include "shell/FileProtectionFrame.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/CatalogCommands.h"
#include "store/TavCatalog.h"
#include "store/TavOpen.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

namespace {

using TSnapshot = std::vector<std::pair<TTavKey, QByteArray>>;

// The properties of a node (key and bytes), except `skip`.
TSnapshot Properties(TTavObj* node, TTavKey skip = 0)
{
    // List children are left out, so the snapshot covers only the node's own values. Two snapshots
    // compare equal only when each leaf key and its bytes match in the same order.
    TSnapshot result;
    for (TTavObj* c = node->FirstChild(); c; c = c->Next)
        if (!c->IsList() && c->Key != skip)
            result.emplace_back(
                c->Key, QByteArray(reinterpret_cast<const char*>(c->GetData()), c->GetSize()));
    return result;
}

// Counts the steps that can be undone by taking the return value of UndoNames from index 0. The
// tests expect 0 after ClearHistory with no edit, and 1 after one dialog is confirmed.
int UndoCount(TTavFile* file)
{
    std::vector<std::string> names;
    return file->Undo->UndoNames(names, 0);
}

// Runs `answer` on the next property dialog once it shows, then presses
// OK (or Cancel when `ok` is false).
void AnswerNextDialog(std::function<void(TPropertiesBaseDialog&)> answer, bool ok = true)
{
    // The hook clears itself on entry, so only the next property dialog is answered and any later
    // one opens unassisted. The answer is posted with a zero timer tied to the dialog. It
    // therefore runs once the dialog's own event loop is going, and it is dropped if the dialog
    // goes first. The button pressed decides what the caller of the dialog gets back.
    SetPropertiesDialogHook([answer, ok](TPropertiesBaseDialog& dialog) {
        SetPropertiesDialogHook({});
        QTimer::singleShot(0, &dialog, [&dialog, answer, ok] {
            answer(dialog);
            (ok ? dialog.OkButton() : dialog.CancelButton())->click();
        });
    });
}

// A catalog in memory: areas with the given numbers, one topic with
// `questions` questions in each.
struct TMemoryCatalog {
    // Each instance builds a fresh catalog document that belongs to no file on disk.
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    // For areas {1, 2, 7} and 3 questions, the root gets children G1, G2 and G7, each with a topic
    // T1 that holds F1 to F3, titled "Frage 1" to "Frage 3".
    TMemoryCatalog(std::initializer_list<int> areas, int questions)
    {
        for (int g : areas) {
            TTavObj* topic =
                AddChild(AddChild(File->Root, MAKETYPE_NO('G', g)), MAKETYPE_NO('T', 1));
            for (int f = 1; f <= questions; ++f)
                ObjSetText(AddChild(topic, MAKETYPE_NO('F', f)), Keys::titl,
                           "Frage " + std::to_string(f));
        }
        // The setup edits are dropped from the undo history, so each test starts counting undo
        // steps at zero.
        File->Undo->ClearHistory();
    }
    TTavObj* Root() const { return File->Root; }
    // Returns the questions under topic T1 of area `area`, in child order, and skips any other
    // children. The area and its topic T1 must exist.
    TTavObjs Questions(int area) const
    {
        TTavObjs result;
        TTavObj* topic = Child(Child(Root(), MAKETYPE_NO('G', area)), MAKETYPE_NO('T', 1));
        for (TTavObj* q = topic->FirstChild(); q; q = q->Next)
            if (IsQuestion(q))
                result.push_back(q);
        return result;
    }
};

} // namespace

class TestPropertyDialogs : public QObject {
    Q_OBJECT

private:
    TSettingsFolder FSettings;
    // Holds the files saved by the password test; QTemporaryDir removes the folder when the test
    // object is destroyed.
    QTemporaryDir FDir;
    // Records the messages and password queries shown, and supplies the prepared answers and
    // passwords.
    std::unique_ptr<TScriptedInteraction> FUi;

private slots:
    void initTestCase() { RegisterCatalogTests(); }

    void init()
    {
        // A fresh scripted interaction for each test, so messages, answers and password counts
        // never carry over from one test to the next.
        FUi = std::make_unique<TScriptedInteraction>();
        SetUserInteraction(FUi.get());
    }

    void cleanup()
    {
        // Both hooks are reset, so a test that stopped before its dialog opened leaves no pending
        // answer for the next test.
        SetPropertiesDialogHook({});
        SetChangePasswordHook({});
        SetUserInteraction(nullptr);
        // Messages still recorded at the end are printed as warnings, so an unexpected message
        // shows in the log even when the test passed.
        for (const auto& message : FUi->Messages)
            qWarning("shown: %s", message.Text.c_str());
        FUi.reset();
    }

    // The three questions have severities 2, 2 and 5, and only the second is marked. Confirming
    // the dialog without touching anything must leave every property byte as it was and add no
    // undo step.
    void untouchedMixedValuesStay()
    {
        TMemoryCatalog c({1}, 3);
        TTavObjs qs = c.Questions(1);
        int grades[3] = {2, 2, 5};
        for (int i = 0; i < 3; ++i)
            ObjSetInteger(qs[size_t(i)], Keys::grad, grades[i], 1);
        ObjSetInteger(qs[1], Keys::revs, 1, 0);
        c.File->Undo->ClearHistory();
        // Modified is cleared so the final check sees whether pressing OK alone marks the document
        // as changed.
        c.File->SetModified(false);
        std::vector<TSnapshot> before;
        for (TTavObj* q : qs)
            before.push_back(Properties(q));

        bool seen = false;
        AnswerNextDialog([&](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TQuestionPropertiesDialog&>(dialog);
            seen = true;
            // The severity box shows 2 and is flagged mixed because one question has 5. The title
            // is mixed because the titles are "Frage 1" to "Frage 3". Marked is grey because only
            // one question of three has revs. Edited has no grey state at all.
            QCOMPARE(d.windowTitle(), QStringLiteral("Eigenschaften der 3 Aufgaben"));
            QCOMPARE(d.SeverityEdit()->value(), 2);
            QVERIFY(ShowsMixedValues(d.SeverityEdit()));
            QVERIFY(ShowsMixedValues(d.TitleEdit()));
            QCOMPARE(d.TitleEdit()->placeholderText(), QStringLiteral("(verschiedene Texte)"));
            QCOMPARE(d.MarkedCheck()->checkState(), Qt::PartiallyChecked);
            QCOMPARE(d.EditedCheck()->checkState(), Qt::Unchecked);
            QVERIFY(!d.EditedCheck()->isTristate());
        });
        // The call returns true for OK even though nothing is written.
        QVERIFY(EditQuestionProperties(qs));
        QVERIFY(seen);
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(ObjGetInteger(qs[i], Keys::grad, 1), grades[i]);
            QVERIFY(Properties(qs[i]) == before[i]);
        }
        // Nothing changed, so there is no step to undo.
        QCOMPARE(UndoCount(c.File.get()), 0);
        QVERIFY(!c.File->Modified);
    }

    void oneChangedDomainReachesAllAndNothingElse()
    {
        TMemoryCatalog c({1}, 3);
        // DomainNameKey(2) names domain check 3, as its text "&3: Technik" below shows. Check 16
        // gets the letter G and no name.
        ObjSetText(c.Root(), DomainNameKey(2), "Technik");
        TTavObjs qs = c.Questions(1);
        // Check n stands for bit 1 << (n - 1). Bit 0x1 is set only in the first question, so check
        // 1 is grey. Bit 0x4 is set in none, so check 3 starts unchecked.
        uint32_t domains[3] = {0x1, 0x8002, 0};
        for (int i = 0; i < 3; ++i) {
            ObjSetInteger(qs[size_t(i)], Keys::berx, domains[i], 0);
            // Severities 3, 4 and 5 differ, so the test also shows that an untouched mixed
            // severity is left alone.
            ObjSetInteger(qs[size_t(i)], Keys::grad, 3 + i, 1);
        }
        c.File->Undo->ClearHistory();
        std::vector<TSnapshot> before;
        for (TTavObj* q : qs)
            before.push_back(Properties(q, Keys::berx));

        AnswerNextDialog([&](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TQuestionPropertiesDialog&>(dialog);
            QCOMPARE(d.Tabs()->currentWidget(), d.DomainsSheet());
            QCOMPARE(d.DomainCheck(3)->text(), QStringLiteral("&3: Technik"));
            QCOMPARE(d.DomainCheck(16)->text(), QStringLiteral("&G: "));
            QCOMPARE(d.DomainCheck(1)->checkState(), Qt::PartiallyChecked);
            QCOMPARE(d.DomainCheck(3)->checkState(), Qt::Unchecked);
            d.DomainCheck(3)->setCheckState(Qt::Checked);
        });
        // The second argument opens the dialog on the domains sheet, as the first check inside the
        // answer confirms.
        QVERIFY(EditQuestionProperties(qs, 1));
        for (size_t i = 0; i < 3; ++i) {
            // Only bit 0x4 is added: 0x1 becomes 0x5, 0x8002 becomes 0x8006 and 0 becomes 0x4. The
            // grey check 1 keeps each question's own bit.
            QCOMPARE(uint32_t(ObjGetInteger(qs[i], Keys::berx, 0)), domains[i] | 0x4);
            QVERIFY(Properties(qs[i], Keys::berx) == before[i]);
        }
        // All three questions change in one named undo step, and undoing it restores each original
        // value.
        QCOMPARE(UndoCount(c.File.get()), 1);
        QCOMPARE(c.File->Undo->UndoName(0), std::string("Aufgaben bearbeiten (Eigenschaften)"));
        c.File->Undo->Undo(1);
        for (size_t i = 0; i < 3; ++i)
            QCOMPARE(uint32_t(ObjGetInteger(qs[i], Keys::berx, 0)), domains[i]);
    }

    // Only the second question is marked. Each row sets the Marked box to one state and lists the
    // revs value expected for each question afterwards.
    void markedBoxOverThreeQuestions_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("grey keeps") << int(Qt::PartiallyChecked) << QList<int>{0, 1, 0};
        QTest::newRow("checked marks all") << int(Qt::Checked) << QList<int>{1, 1, 1};
        QTest::newRow("cleared unmarks all") << int(Qt::Unchecked) << QList<int>{0, 0, 0};
    }

    void markedBoxOverThreeQuestions()
    {
        QFETCH(int, state);
        QFETCH(QList<int>, after);
        TMemoryCatalog c({1}, 3);
        TTavObjs qs = c.Questions(1);
        ObjSetInteger(qs[1], Keys::revs, 1, 0);
        AnswerNextDialog([&](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TQuestionPropertiesDialog&>(dialog);
            QCOMPARE(d.MarkedCheck()->checkState(), Qt::PartiallyChecked);
            d.MarkedCheck()->setCheckState(Qt::CheckState(state));
        });
        QVERIFY(EditQuestionProperties(qs));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(ObjGetInteger(qs[size_t(i)], Keys::revs, 0), after[i]);
            // Unmarking removes the revs child rather than storing 0. The child therefore exists
            // exactly when the expected value is non-zero.
            QCOMPARE(HasChild(qs[size_t(i)], Keys::revs), after[i] != 0);
        }
    }

    void newAreaTakesTheNextNumber()
    {
        // With areas 1, 2 and 7, the new area takes 8, one above the highest number, not the free
        // number 3.
        TMemoryCatalog c({1, 2, 7}, 1);
        AnswerNextDialog([](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TAreaPropertiesDialog&>(dialog);
            QCOMPARE(d.windowTitle(), QStringLiteral("Neues Fachgebiet"));
            QCOMPARE(d.Mode(), int(TPropertiesBaseDialog::pmAdd));
            // Focus is only reported while the dialog's window is active, so an inactive dialog
            // also passes this check.
            QVERIFY(d.TitleEdit()->hasFocus() || !d.isActiveWindow());
            QTest::keyClicks(d.TitleEdit(), QStringLiteral("Sport"));
        });
        TTavObj* area = AddNewArea(c.Root());
        QVERIFY(area);
        QCOMPARE(area->Key, MAKETYPE_NO('G', 8));
        QCOMPARE(ObjGetText(area, Keys::titl), std::string("Sport"));
        QCOMPARE(UndoCount(c.File.get()), 1);
        QCOMPARE(c.File->Undo->UndoName(0), std::string("Fachgebiet hinzufügen"));

        // A new topic after the first of its area; cancelling adds nothing.
        TTavObj* first = Child(Child(c.Root(), MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1));
        // Cancelling makes AddNewSubject return null and adds no undo step.
        AnswerNextDialog([](TPropertiesBaseDialog&) {}, false);
        QVERIFY(!AddNewSubject(first->Parent, first));
        QCOMPARE(UndoCount(c.File.get()), 1);
        AnswerNextDialog([](TPropertiesBaseDialog&) {});
        // The new topic takes T2 and is inserted directly after `first`.
        TTavObj* topic = AddNewSubject(first->Parent, first);
        QVERIFY(topic);
        QCOMPARE(topic->Key, MAKETYPE_NO('T', 2));
        QCOMPARE(first->Next, topic);
        QCOMPARE(c.File->Undo->UndoName(0), std::string("Thema hinzufügen"));
    }

    void catalogDomainsAndFont()
    {
        TMemoryCatalog c({1}, 1);
        // The domain characters "WXYZ" fill tags 1 to 4, and tags 5 to 16 start empty.
        ObjSetText(c.Root(), Keys::berz, "WXYZ");
        ObjSetText(c.Root(), Keys::cprt, "Schule am See");
        c.File->Undo->ClearHistory();
        AnswerNextDialog([](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TCatalogPropertiesDialog&>(dialog);
            QCOMPARE(d.windowTitle(), QStringLiteral("Eigenschaften des Fragenkataloges"));
            QCOMPARE(d.DomainTagEdit(1)->text(), QStringLiteral("W"));
            QCOMPARE(d.DomainTagEdit(4)->text(), QStringLiteral("Z"));
            for (int j = 5; j <= 16; ++j)
                QVERIFY(d.DomainTagEdit(j)->text().isEmpty());
            QCOMPARE(d.CopyrightEdit()->text(), QStringLiteral("Schule am See"));
            QCOMPARE(d.FontEdit()->text(), QStringLiteral("Arial, 10 Pt"));
            d.DomainEdit(2)->setText(QStringLiteral("Geografie"));
            // The edit is marked as modified as well as given text, the same way typing would
            // leave it.
            d.DomainEdit(2)->setModified(true);
        });
        QVERIFY(EditCatalogProperties(c.File.get()));
        // The tags are written back padded with spaces to 16 characters, one for each domain. The
        // name from DomainEdit(2) lands under DomainNameKey(1). An unchanged font writes no stdf
        // child.
        QCOMPARE(ObjGetText(c.Root(), Keys::berz), std::string("WXYZ            "));
        QCOMPARE(ObjGetText(c.Root(), Keys::berz).size(), size_t(16));
        QCOMPARE(ObjGetText(c.Root(), DomainNameKey(1)), std::string("Geografie"));
        QCOMPARE(ObjGetText(c.Root(), Keys::cprt), std::string("Schule am See"));
        QVERIFY(!HasChild(c.Root(), Keys::stdf));
        QCOMPARE(c.File->Undo->UndoName(0),
                 std::string("Fragenkatalog bearbeiten (Eigenschaften)"));

        // A chosen font is stored; a read-only catalog only shows.
        AnswerNextDialog([](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TCatalogPropertiesDialog&>(dialog);
            TLogFont font = DefaultLogFont();
            font.FaceName = "Times New Roman";
            font.Weight = 700;
            // Weight 700 shows as "fett" in the font text, and the chosen face is stored under
            // stdf.
            d.SetChosenFont(font);
            QCOMPARE(d.FontEdit()->text(), QStringLiteral("Times New Roman, 10 Pt, fett"));
        });
        QVERIFY(EditCatalogProperties(c.File.get()));
        QCOMPARE(ObjGetFont(c.Root(), Keys::stdf).FaceName, std::string("Times New Roman"));

        // With Access set to 1, OK is hidden, Cancel reads "Schließen", the edits are read-only or
        // disabled, and the call returns false.
        c.File->Access = 1;
        bool seen = false;
        AnswerNextDialog(
            [&](TPropertiesBaseDialog& dialog) {
                auto& d = static_cast<TCatalogPropertiesDialog&>(dialog);
                seen = true;
                QVERIFY(d.OkButton()->isHidden());
                QCOMPARE(d.CancelButton()->text(), QStringLiteral("Schließen"));
                QVERIFY(d.DomainTagEdit(1)->isReadOnly());
                QVERIFY(!d.FontButton()->isEnabled());
                QVERIFY(!d.FileProtection()->EditButton(1)->isEnabled());
            },
            false);
        QVERIFY(!EditCatalogProperties(c.File.get()));
        QVERIFY(seen);
    }

    void passwordIsAskedForOnReopening()
    {
        TMemoryCatalog c({1}, 1);
        std::string name = (FDir.path() + QStringLiteral("/geschuetzt.kat")).toStdString();
        // The catalog is saved to disk so that OpenTavDocument can reopen it and ask for the
        // password.
        c.File->SaveToFile(name, false);
        c.File.reset(); // the saved document keeps its file until it closes

        auto file = OpenTavDocument(name);
        QVERIFY(file);
        // No password is set yet, so opening asks for none.
        QCOMPARE(FUi->PasswordQueries, 0);
        bool checked = false;
        // The set-password dialog starts with OK disabled. OK enables only when both entries match
        // exactly, including case.
        SetChangePasswordHook([&](TChangePasswordDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&] {
                QVERIFY(!dialog.OkButton()->isEnabled());
                dialog.PasswordEdit1()->setText(QStringLiteral("Geheim"));
                dialog.PasswordEdit2()->setText(QStringLiteral("geheim"));
                QVERIFY(!dialog.OkButton()->isEnabled()); // case counts
                dialog.PasswordEdit2()->setText(QStringLiteral("Geheim"));
                QVERIFY(dialog.OkButton()->isEnabled());
                checked = true;
                dialog.OkButton()->click();
            });
        });
        AnswerNextDialog([](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TCatalogPropertiesDialog&>(dialog);
            TFileProtectionFrame* frame = d.FileProtection();
            // Slot 1 starts unlocked with its delete button disabled. Once its password is set, it
            // shows locked, delete enables, and slot 2 shows liUp.
            QCOMPARE(frame->ShownImage(1), int(TFileProtection::liUnlocked));
            QVERIFY(!frame->DeleteButton(1)->isEnabled());
            frame->EditButton(1)->click();
            QCOMPARE(frame->ShownImage(1), int(TFileProtection::liLocked));
            QCOMPARE(frame->ShownImage(2), int(TFileProtection::liUp));
            QVERIFY(frame->DeleteButton(1)->isEnabled());
        });
        QVERIFY(EditCatalogProperties(file.get()));
        QVERIFY(checked);
        // The password is stored under pasa in the root, within the same undo step as the other
        // properties.
        QVERIFY(HasChild(file->Root, Keys::pasa));
        QCOMPARE(file->Undo->UndoName(0), std::string("Fragenkatalog bearbeiten (Eigenschaften)"));
        file->SaveToFile(name, false);
        file.reset();

        // The next opening asks; the right password opens the catalog.
        FUi->Passwords = {std::string("Geheim")};
        file = OpenTavDocument(name);
        QVERIFY(file);
        QCOMPARE(FUi->PasswordQueries, 1);

        // Deleting the password in the frame removes it from the root.
        AnswerNextDialog([](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TCatalogPropertiesDialog&>(dialog);
            d.FileProtection()->DeleteButton(1)->click();
            QCOMPARE(d.FileProtection()->ShownImage(1), int(TFileProtection::liUnlocked));
        });
        QVERIFY(EditCatalogProperties(file.get()));
        // After the delete is saved, the next opening asks nothing, so the count stays at 1.
        QVERIFY(!HasChild(file->Root, Keys::pasa));
        file->SaveToFile(name, false);
        file.reset();
        file = OpenTavDocument(name);
        QVERIFY(file);
        QCOMPARE(FUi->PasswordQueries, 1);
    }

    void cancelledPasswordChangesNothing()
    {
        TMemoryCatalog c({1}, 1);
        SetChangePasswordHook([](TChangePasswordDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&] {
                dialog.PasswordEdit1()->setText(QStringLiteral("x"));
                dialog.PasswordEdit2()->setText(QStringLiteral("x"));
                dialog.reject();
            });
        });
        AnswerNextDialog([](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TCatalogPropertiesDialog&>(dialog);
            // Slot 3 belongs to pasc. Rejecting the set-password dialog leaves the slot unlocked
            // and writes nothing.
            d.FileProtection()->EditButton(3)->click();
            QCOMPARE(d.FileProtection()->ShownImage(3), int(TFileProtection::liUnlocked));
        });
        QVERIFY(EditCatalogProperties(c.File.get()));
        QVERIFY(!HasChild(c.Root(), Keys::pasc));
        // Without domain characters and with no tag typed, the catalog
        // keeps its default characters: nothing is written.
        QVERIFY(!HasChild(c.Root(), Keys::berz));
        QCOMPARE(UndoCount(c.File.get()), 0);

        // A typed tag writes all 16.
        AnswerNextDialog([](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TCatalogPropertiesDialog&>(dialog);
            QTest::keyClicks(d.DomainTagEdit(2), QStringLiteral("M"));
        });
        QVERIFY(EditCatalogProperties(c.File.get()));
        // Only tag 2 was typed, so the stored text is a space, "M" and 14 more spaces.
        QCOMPARE(ObjGetText(c.Root(), Keys::berz), std::string(" M              "));
    }

    void commentsKeepTheirLineBreaks()
    {
        TMemoryCatalog c({1}, 2);
        TTavObjs qs = c.Questions(1);
        // The comment is stored with CR LF, but the dialog shows it with LF only.
        ObjSetText(qs[0], Keys::kmnt, "erste Zeile\r\nzweite Zeile");
        c.File->Undo->ClearHistory();
        // Untouched: nothing is written.
        AnswerNextDialog([](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TQuestionPropertiesDialog&>(dialog);
            QCOMPARE(d.CommentEdit()->toPlainText(), QStringLiteral("erste Zeile\nzweite Zeile"));
        });
        // With a single question, the comment is not mixed, and nothing is written while it is
        // untouched.
        QVERIFY(EditQuestionProperties({qs[0]}));
        QCOMPARE(UndoCount(c.File.get()), 0);
        // Typed: stored with the documents' line breaks, in both questions.
        AnswerNextDialog([](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TQuestionPropertiesDialog&>(dialog);
            // The second question has no comment, so the box starts mixed, and setting text clears
            // the mixed flag.
            QVERIFY(ShowsMixedValues(d.CommentEdit()));
            d.CommentEdit()->setPlainText(QStringLiteral("eins\nzwei"));
            QVERIFY(!ShowsMixedValues(d.CommentEdit()));
        });
        QVERIFY(EditQuestionProperties(qs));
        for (TTavObj* q : qs)
            QCOMPARE(ObjGetText(q, Keys::kmnt), std::string("eins\r\nzwei"));
        // A read-only catalog disables the boxes.
        c.File->Access = 1;
        AnswerNextDialog(
            [](TPropertiesBaseDialog& dialog) {
                auto& d = static_cast<TQuestionPropertiesDialog&>(dialog);
                QVERIFY(!d.MarkedCheck()->isEnabled());
                QVERIFY(!d.DomainCheck(16)->isEnabled());
                QVERIFY(d.TitleEdit()->isReadOnly());
                QVERIFY(d.SeverityEdit()->isReadOnly());
                QVERIFY(d.OkButton()->isHidden());
            },
            false);
        // On a read-only catalog, the call returns false.
        QVERIFY(!EditQuestionProperties(qs));
    }

    void windowGoesWhileTheDialogShows()
    {
        TMemoryCatalog c({1}, 1);
        // The host window becomes the dialog's parent. Deleting it while the dialog shows makes
        // the call throw EAbort and add no area.
        auto* host = new QWidget;
        host->show();
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host));
        SetPropertiesDialogHook([host](TPropertiesBaseDialog& dialog) {
            QCOMPARE(dialog.parentWidget(), host);
            // The deletion is posted, so it happens while the dialog is running its own loop.
            QTimer::singleShot(0, host, [host] { delete host; });
        });
        // CountOfLetter('G') stays 1, the single area from setup.
        QVERIFY_THROWS_EXCEPTION(EAbort, AddNewArea(c.Root()));
        QCOMPARE(c.Root()->CountOfLetter('G'), 1);

        // The same while the set-password dialog shows above it.
        host = new QWidget;
        host->show();
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host));
        // This time the host goes when the set-password dialog opens above the properties dialog.
        // The call throws EAbort and no pasa is written.
        SetChangePasswordHook([host](TChangePasswordDialog&) {
            QTimer::singleShot(0, host, [host] { delete host; });
        });
        SetPropertiesDialogHook([](TPropertiesBaseDialog& dialog) {
            auto& d = static_cast<TCatalogPropertiesDialog&>(dialog);
            // Once the properties dialog runs, slot 1's edit button is clicked, which opens the
            // set-password dialog.
            QTimer::singleShot(0, &d, [&d] { d.FileProtection()->EditButton(1)->click(); });
        });
        QVERIFY_THROWS_EXCEPTION(EAbort, EditCatalogProperties(c.File.get()));
        QVERIFY(!HasChild(c.Root(), Keys::pasa));
    }

    void sizeIsKeptPerDialog()
    {
        TMemoryCatalog c({1}, 1);
        TTavObjs area = {Child(c.Root(), MAKETYPE_NO('G', 1))};
        // The size set here is kept even though the dialog is cancelled, and the next area dialog
        // opens at 611 by 433.
        AnswerNextDialog([](TPropertiesBaseDialog& dialog) { dialog.resize(611, 433); }, false);
        QVERIFY(!EditAreaProperties(area));
        QSize shown;
        AnswerNextDialog([&](TPropertiesBaseDialog& dialog) { shown = dialog.size(); }, false);
        QVERIFY(!EditAreaProperties(area));
        QCOMPARE(shown, QSize(611, 433));
    }

    void newCatalogStep_data()
    {
        QTest::addColumn<bool>("dialogOk");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("refNos");
        // The dialog is confirmed, then the reference-number question is answered Yes, No or
        // Cancel, or the dialog itself is cancelled. Only Yes and No create the catalog, and only
        // Yes turns on reference numbers.
        QTest::newRow("yes") << true << int(idYes) << true << true;
        QTest::newRow("no") << true << int(idNo) << true << false;
        QTest::newRow("cancel question") << true << int(idCancel) << false << false;
        QTest::newRow("cancel dialog") << false << int(idYes) << false << false;
    }

    void newCatalogStep()
    {
        QFETCH(bool, dialogOk);
        QFETCH(int, answer);
        QFETCH(bool, created);
        QFETCH(bool, refNos);
        // A new empty catalog for each row.
        auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        FUi->Answers = {answer};
        AnswerNextDialog(
            [](TPropertiesBaseDialog& dialog) {
                QCOMPARE(dialog.windowTitle(), QStringLiteral("Neuer Fragenkatalog"));
                QTest::keyClicks(static_cast<TCatalogPropertiesDialog&>(dialog).TitleEdit(),
                                 QStringLiteral("Erdkunde"));
            },
            dialogOk);
        bool aborted = false;
        try {
            // Cancelling at either step throws EAbort instead of returning.
            NewCatalogProperties(*file);
        } catch (const EAbort&) {
            aborted = true;
        }
        QCOMPARE(aborted, !created);
        // The question is asked only after the dialog is confirmed, so a cancelled dialog leaves
        // no message.
        QCOMPARE(FUi->Messages.size(), size_t(dialogOk ? 1 : 0));
        if (dialogOk)
            QCOMPARE(FUi->Messages.front().Text, std::string("Sollen in dem neuen Fragenkatalog\r\n"
                                                             "Referenznummern verwaltet werden?"));
        // The expected question is cleared, so cleanup does not log it as a warning.
        FUi->Messages.clear();
        if (!created)
            return;
        QCOMPARE(ObjGetText(file->Root, Keys::titl), std::string("Erdkunde"));
        QCOMPARE(file->HasRefNos, refNos);
        // With reference numbers, the root gets a refn child of 8 bytes. Without them, there is no
        // such child.
        TTavObj* refn = Child(file->Root, Keys::refn);
        QCOMPARE(refn != nullptr, refNos);
        if (refn)
            QCOMPARE(refn->GetSize(), 8);
    }
};

QTEST_MAIN(TestPropertyDialogs)
#include "tst_propertydialogs.moc"
