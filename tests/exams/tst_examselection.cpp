// The question selection dialog and the catalog list of a collection, on a
// collection written to disk: picking questions by hand in exams (which
// fields become drawn), the usage texts, repeated "Hinzufügen", the domain
// buttons, and removing a catalog that entries still use.

#include "ExamTestUtil.h"

#include "exams/ExamDialogs.h"
#include "exams/ExamSelectionDialog.h"
#include "exams/RtfLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

// Tests the question selection dialog, the catalog list dialog and the exam properties dialog on a
// fresh copy of the MakeCollection collection, opened without a window. Each dialog is driven
// through AnswerNextDialog, which arms a one-shot properties dialog hook before the edit function
// is called. The edit function shows the dialog, the hook's timer runs the answer and presses OK
// or Cancel, and the test then checks the function's result and what was stored in the entries.
// Catalog questions are looked up by area, topic and question number through Question, and
// collection nodes by position through Nth.
class TestExamSelection : public QObject {
    Q_OBJECT

private:
    // Declared first, so the settings path points at a temporary folder before the other members
    // are built; that folder is removed with the test object.
    TExamSettingsFolder FSettings;
    QTemporaryDir FDir;
    std::unique_ptr<TScriptedInteraction> FUi;
    TTavFileRef FRef;

    TTavFile* File() const { return FRef->GetFile(); }
    TTavObj* Root() const { return File()->Root; }
    TTavObj* Template(int n) const { return Nth(Root(), 'S', n); }
    TTavObj* Exam(int n) const { return Nth(Root(), 'A', n); }
    TTavObj* Entry(TTavObj* node, int n) const { return Nth(node, 'a', n); }
    // Catalog number 1, the k001 reference; init fails the test when it is null.
    TTavFile* Catalog() const { return static_cast<TTavExam*>(File())->GetCatalog(1); }
    // Follows the G, T and F children by number. Callers that need a topic take the Parent of one
    // of its questions; for example, Question(1, 3, 1)->Parent is topic 3 of area 1.
    TTavObj* Question(int area, int topic, int question) const
    {
        return Child(Child(Child(Catalog()->Root, MAKETYPE_NO('G', area)), MAKETYPE_NO('T', topic)),
                     MAKETYPE_NO('F', question));
    }

    // Runs `answer` on the next property dialog once it shows, then
    // presses OK (or Cancel).
    template <class TDialog>
    static void AnswerNextDialog(std::function<void(TDialog&)> answer, bool ok = true)
    {
        // The hook clears itself on its first call, so only the next properties dialog is
        // answered. Its timer has the dialog as context object, so the call is dropped if the
        // dialog is destroyed first.
        SetPropertiesDialogHook([answer, ok](TPropertiesBaseDialog& dialog) {
            SetPropertiesDialogHook({});
            QTimer::singleShot(0, &dialog, [&dialog, answer, ok] {
                // For a dialog of another type this QVERIFY returns from the lambda only, so then
                // neither button is pressed.
                auto* typed = dynamic_cast<TDialog*>(&dialog);
                QVERIFY(typed);
                answer(*typed);
                (ok ? dialog.OkButton() : dialog.CancelButton())->click();
            });
        });
    }

    // Builds the RTF that the usage label is expected to hold, with the lines joined by \par
    // inside one group: {"a", "b"} gives {\rtf1\ansi{a\par b}}.
    static std::string Usage(std::initializer_list<std::string> lines)
    {
        std::string rtf = "{\\rtf1\\ansi{";
        bool first = true;
        for (const std::string& line : lines) {
            rtf += (first ? "" : "\\par ") + line;
            first = false;
        }
        return rtf + "}}";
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
        FRef = OpenTavFile(path, false);
        QVERIFY(FRef);
        QVERIFY(Catalog());
    }

    void cleanup()
    {
        SetPropertiesDialogHook({});
        FRef.reset();
        EndQuorvat();
        SetUserInteraction(nullptr);
        FUi.reset();
    }

    // In an exam, a question picked inside the template's fixed area keeps
    // the area as a constraint and flags topic and question as drawn; with
    // the restrictions lifted, a question of another area flags all three.
    void pickingFlagsWhatWasDrawn_data()
    {
        QTest::addColumn<bool>("lifted");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("topic");
        QTest::addColumn<int>("question");
        QTest::addColumn<int>("areaField");
        // A003's a001 has area 1 fixed, so question 1.2.3 keeps area 1 as a plain constraint, and
        // only topic and question are flagged.
        QTest::newRow("inside the fixed area") << false << 1 << 2 << 3 << 1;
        // Question 2.1.1 lies outside area 1. It can be chosen only with restrictions lifted, and
        // its area field becomes 2 with DrawnFlag.
        QTest::newRow("restrictions lifted") << true << 2 << 1 << 1 << (2 | DrawnFlag);
    }
    void pickingFlagsWhatWasDrawn()
    {
        QFETCH(bool, lifted);
        QFETCH(int, area);
        QFETCH(int, topic);
        QFETCH(int, question);
        QFETCH(int, areaField);
        // A003's a001 holds area 1 fixed with topic and question open.
        TTavObj* entry = Entry(Exam(2), 0);
        TTavObj* picked = Question(area, topic, question);
        QVERIFY(picked);
        bool shownBefore = true;
        AnswerNextDialog<TExamSelectionDialog>([&](TExamSelectionDialog& d) {
            QVERIFY(d.IsExam());
            QVERIFY(d.NoRestrictionsCheck()->isEnabled());
            QVERIFY(d.FilterButton()->isVisible());
            // Restricted, only the template's area is offered.
            shownBefore = FindNodeItem(d.Selector(), Question(2, 1, 1)) != nullptr;
            if (lifted)
                d.NoRestrictionsCheck()->setChecked(true);
            QVERIFY(d.SelectCatalogNode(picked));
            // Choosing a question in an exam shows the panel named Editor; a template shows
            // Template instead.
            QCOMPARE(d.CurrentPanel()->objectName(), QStringLiteral("Editor"));
        });
        QVERIFY(EditExamSelection(entry));
        QVERIFY(!shownBefore);
        TExamSelection r = ReadExamSelection(entry);
        QCOMPARE(int(r.Area), areaField);
        QCOMPARE(int(r.Topic), topic | DrawnFlag);
        QCOMPARE(int(r.Question), question | DrawnFlag);
        // The whole edit is one undo step with this name.
        QCOMPARE(QString::fromStdString(File()->Undo->UndoName(0)),
                 QStringLiteral("Aufgabenauswahl bearbeiten (Eigenschaften)"));
    }

    // In a template, picking a topic stores area and topic as constraints.
    void templatePicksConstraints()
    {
        // S001's a003 allows any area, so any topic can be picked.
        TTavObj* entry = Entry(Template(0), 2);
        AnswerNextDialog<TExamSelectionDialog>([&](TExamSelectionDialog& d) {
            QVERIFY(!d.IsExam());
            QVERIFY(!d.FilterButton()->isVisible());
            // Takes topic 3 of area 1, which the info label must then name as Geometrie.
            QVERIFY(d.SelectCatalogNode(Question(1, 3, 1)->Parent));
            QCOMPARE(d.CurrentPanel()->objectName(), QStringLiteral("Template"));
            d.Constraints()->MCQuestionsCheck()->setChecked(false);
            QVERIFY(d.SelectionInfoLabel()->Rtf().find("Thema: {\\b Geometrie}") !=
                    std::string::npos);
        });
        QVERIFY(EditExamSelection(entry));
        TExamSelection r = ReadExamSelection(entry);
        QCOMPARE(int(r.Area), 1);
        QCOMPARE(int(r.Topic), 3);
        // A template stores constraints only down to the picked level and never sets DrawnFlag;
        // with the MC check cleared, Types is expected to be 1.
        QCOMPARE(int(r.Question), 0);
        QCOMPARE(int(r.Types), 1);
    }

    // Question 1.1.2 is drawn in A001 and A002. Opening the dialog on A003's a002 and cancelling
    // it collects the usage label for that question and for the unused 1.1.1.
    void usageTexts()
    {
        // A question of two other exams, neither printed.
        std::string texts[4];
        auto collect = [&](TExamSelectionDialog& d) {
            texts[0] = d.QuestionUsageLabel()->Rtf();
            QVERIFY(d.SelectCatalogNode(Question(1, 1, 2)));
            texts[1] = d.QuestionUsageLabel()->Rtf();
            QVERIFY(d.SelectCatalogNode(Question(1, 1, 1)));
            texts[2] = d.QuestionUsageLabel()->Rtf();
        };
        AnswerNextDialog<TExamSelectionDialog>(collect, false);
        // With Cancel pressed, the edit function returns false.
        QVERIFY(!EditExamSelection(Entry(Exam(2), 1)));
        QCOMPARE(texts[1],
                 Usage({"{\\b 2} mal benutzt,", "zuletzt in {\\b Arbeit Zweite Arbeit}."}));
        QCOMPARE(texts[2], Usage({"Noch nicht benutzt."}));
        // The later of them printed on 11.11.2003.
        {
            auto transaction = File()->BeginTransaction();
            // The print date is packed as (year << 16) | (month << 8) | day; the values here give
            // 131268608 + 2816 + 11 = 131271435.
            ObjSetInteger(Exam(0), Keys::ddat, (2003 << 16) | (11 << 8) | 11, 0);
            transaction->Commit("Druckdatum");
        }
        AnswerNextDialog<TExamSelectionDialog>(collect, false);
        QVERIFY(!EditExamSelection(Entry(Exam(2), 1)));
        // Formatted with the default locale in short format, matching the text the dialog is
        // expected to build, so the check holds under any locale.
        QString date = QLocale().toString(QDate(2003, 11, 11), QLocale::ShortFormat);
        QCOMPARE(texts[1],
                 Usage({"{\\b 2} mal benutzt,", "zuletzt am {\\b " + date.toStdString() + "}."}));
        // In the exam that has it: the selection itself, then its place.
        AnswerNextDialog<TExamSelectionDialog>(
            [&](TExamSelectionDialog& d) {
                // Opened on A001's a001, which itself holds 1.1.2, so the label starts as the
                // current selection. Choosing 1.2.3, which A001's a002 uses, names that place as
                // Aufgabe 2.
                texts[0] = d.QuestionUsageLabel()->Rtf();
                QVERIFY(d.SelectCatalogNode(Question(1, 2, 3)));
                texts[3] = d.QuestionUsageLabel()->Rtf();
                std::string info = d.QuestionInfoLabel()->Rtf();
                QVERIFY2(info.find("Aufgabe {\\b 1.2.3}, Grad: {\\b 2}") != std::string::npos,
                         info.c_str());
            },
            false);
        QVERIFY(!EditExamSelection(Entry(Exam(0), 0)));
        QCOMPARE(texts[0], Usage({"Bisherige Auswahl."}));
        QCOMPARE(texts[3], Usage({"Wird als {\\b Aufgabe 2}", "dieser Arbeit benutzt."}));
    }

    // Each click on Hinzufügen inserts a new entry after the ones added so far, with topic 2 first
    // and topic 3 next, ahead of the former a002. Cancel (labelled Schließen) then closes the
    // dialog without storing the edited entry.
    void addButtonTwice()
    {
        TTavObj* edited = Entry(Template(0), 0);
        TTavObj* next = Entry(Template(0), 1);
        QString okText;
        AnswerNextDialog<TExamSelectionDialog>(
            [&](TExamSelectionDialog& d) {
                QVERIFY(d.SelectCatalogNode(Question(1, 2, 0 + 1)->Parent));
                d.AddButton()->click();
                QVERIFY(d.SelectCatalogNode(Question(1, 3, 1)->Parent));
                d.AddButton()->click();
                okText = d.OkButton()->text();
                QCOMPARE(d.CancelButton()->text(), QStringLiteral("Schließen"));
            },
            false);
        EditExamSelection(edited);
        // The doubled ampersand shows a single & in the caption.
        QCOMPARE(okText, QStringLiteral("Hinzu && OK"));
        // S001 had 3 entries; the 2 added give 5: the edited entry, topic 2, topic 3, the former
        // a002 and the former a003.
        QCOMPARE(Template(0)->CountOfLetter('a'), 5);
        QCOMPARE(Entry(Template(0), 0), edited);
        QCOMPARE(int(ReadExamSelection(Entry(Template(0), 1)).Topic), 2);
        QCOMPARE(int(ReadExamSelection(Entry(Template(0), 2)).Topic), 3);
        QCOMPARE(Entry(Template(0), 3), next);
        // The edited entry itself is unchanged (the dialog was closed).
        QCOMPARE(int(ReadExamSelection(edited).Topic), 0);
    }

    void domainButtons()
    {
        AnswerNextDialog<TExamSelectionDialog>(
            [&](TExamSelectionDialog& d) {
                QVERIFY(d.SelectCatalogNode(Catalog()->Root));
                TConstraintControls* c = d.Constraints();
                // True only when all 16 domain boxes show the given state.
                auto states = [c](Qt::CheckState state) {
                    for (int j = 1; j <= 16; ++j)
                        if (c->DomainCheck(j)->checkState() != state)
                            return false;
                    return true;
                };
                QVERIFY(states(Qt::PartiallyChecked));
                // From the mixed state the button checks all 16 boxes, setting all 16 bits
                // (0xFFFF) in DomainsRequired. Pressed again, it unchecks them all and sets the
                // same bits in DomainsExcluded.
                c->AllDomainsButton()->click();
                QVERIFY(states(Qt::Checked));
                QCOMPARE(int(d.Current().DomainsRequired), 0xFFFF);
                c->AllDomainsButton()->click();
                QVERIFY(states(Qt::Unchecked));
                QCOMPARE(int(d.Current().DomainsExcluded), 0xFFFF);
                // With one box checked among unchecked ones, the button checks all boxes again.
                c->DomainCheck(3)->setCheckState(Qt::Checked);
                c->AllDomainsButton()->click();
                QVERIFY(states(Qt::Checked));
                // NoDomainButton returns every box to the partial state, which leaves both masks
                // at 0.
                c->NoDomainButton()->click();
                QVERIFY(states(Qt::PartiallyChecked));
                QCOMPARE(int(d.Current().DomainsRequired | d.Current().DomainsExcluded), 0);
                QVERIFY(c->DomainCheck(1)->text().startsWith(QStringLiteral("&1: ")));
            },
            false);
        EditExamSelection(Entry(Template(0), 2));
    }

    void catalogInUseIsNotRemoved()
    {
        int shown = 0;
        AnswerNextDialog<TExamCatalogsDialog>([&](TExamCatalogsDialog& d) {
            // Adding the file name of the catalog already listed does not add a row.
            QCOMPARE(d.CatalogList()->count(), 1);
            // The same catalog once more is listed once.
            d.AddCatalogFile(QString::fromStdString(Catalog()->FileName));
            QCOMPARE(d.CatalogList()->count(), 1);
            d.CatalogList()->setCurrentRow(0);
            d.RemoveButton()->click();
            QCOMPARE(d.CatalogList()->count(), 1);
            // Counted inside the dialog, since the refusal must be reported while the dialog is
            // still open.
            shown = int(FUi->Messages.size());
        });
        QVERIFY(EditExamCatalogs(File()));
        QCOMPARE(shown, 1);
        // The count 9 is the number of entries in the collection: 3 in S001, 3 in A001, 1 in A002
        // and 2 in A003.
        QCOMPARE(QString::fromStdString(FUi->Messages.front().Text),
                 QStringLiteral("Sie können den Fragenkatalog nicht aus der \r\nListe löschen, da "
                                "er noch 9 mal benutzt wird."));
        QCOMPARE(Root()->CountOfLetter('k'), 1);
    }

    // A catalog added and removed again before OK changes nothing; one
    // added and kept becomes the next reference, relative to the collection.
    void catalogAddedAndRemoved()
    {
        // A copy of the catalog under another name, so it counts as a second catalog.
        QString second = FDir.path() + QStringLiteral("/Zweiter.kat");
        QFile::remove(second);
        QVERIFY(QFile::copy(QString::fromStdString(Catalog()->FileName), second));
        std::vector<std::string> names;
        // UndoNames returns the number of undo steps, up to 1000; the pass that removes the
        // catalog again must add none, and the pass that keeps it exactly one.
        int steps = File()->Undo->UndoNames(names, 1000);
        for (bool keep : {false, true}) {
            AnswerNextDialog<TExamCatalogsDialog>([&](TExamCatalogsDialog& d) {
                QVERIFY(d.AddCatalogFile(second));
                QCOMPARE(d.CatalogList()->count(), 2);
                if (!keep) {
                    d.CatalogList()->setCurrentRow(1);
                    d.RemoveButton()->click();
                    QCOMPARE(d.CatalogList()->count(), 1);
                }
            });
            EditExamCatalogs(File());
        }
        QCOMPARE(File()->Undo->UndoNames(names, 1000), steps + 1);
        QCOMPARE(Root()->CountOfLetter('k'), 2);
        // The second k reference is stored as the bare file name, since the file lies in the
        // collection's folder.
        QCOMPARE(QString::fromStdString(Nth(Root(), 'k', 1)->GetString().ToUtf8()),
                 QStringLiteral("Zweiter.kat"));
    }

    // A read-only collection: the dialog only shows.
    void readOnlyCollection()
    {
        // Access 1 makes the collection read-only; 3 is set back at the end.
        File()->Access = 1;
        AnswerNextDialog<TExamSelectionDialog>(
            [&](TExamSelectionDialog& d) {
                QVERIFY(d.OkButton()->isHidden());
                QVERIFY(d.AddButton()->isHidden());
                QCOMPARE(d.CancelButton()->text(), QStringLiteral("Schließen"));
                QVERIFY(!d.Selector()->isEnabled());
                QVERIFY(!d.CatalogsCombo()->isEnabled());
                QVERIFY(!d.EditTextButton()->isEnabled());
            },
            false);
        // With only Schließen available, the edit function returns false.
        QVERIFY(!EditExamSelection(Entry(Exam(0), 0)));
        File()->Access = 3;
    }

    // Without any catalog the selection dialog asks for one first.
    void noCatalogYet()
    {
        // A new, unsaved collection with no k reference and one empty exam.
        auto file = TTavFile::CreateNew(TTavExam::ClassInfo());
        TTavObj* exam = AddList(file->Root, 'A', "Leer");
        for (bool ok : {false, true}) {
            FUi->Messages.clear();
            // The need for a catalog is reported first and the catalog list opens. Cancelling ends
            // there with one message; OK with nothing chosen adds a second message, and the
            // function returns false either way.
            AnswerNextDialog<TExamCatalogsDialog>([](TExamCatalogsDialog&) {}, ok);
            QVERIFY(!AddNewExamSelection(exam, nullptr));
            QCOMPARE(int(FUi->Messages.size()), ok ? 2 : 1);
            QCOMPARE(QString::fromStdString(FUi->Messages.front().Text),
                     QStringLiteral("Bitte wählen zunächst mindestens einen Fragenkatalog aus dem "
                                    "die Aufgaben stammen sollen."));
            if (ok)
                QCOMPARE(QString::fromStdString(FUi->Messages.back().Text),
                         QStringLiteral("Sie müssen mindestens einen Fragenkatalog auswählen!"));
        }
        // Neither pass adds an entry to the exam.
        QCOMPARE(exam->CountOfLetter('a'), 0);
    }

    // "Standard" takes the collection's font again.
    void standardFontOfAnExam()
    {
        // The exam gets its own font, Courier New at weight 700, in one transaction. The dialog
        // must show it, Standard must bring back the collection's stdf font, and OK then stores
        // that font on the exam.
        TLogFont collection = ObjGetFont(Root(), Keys::stdf);
        TLogFont other = collection;
        other.FaceName = "Courier New";
        other.Weight = 700;
        {
            auto transaction = File()->BeginTransaction();
            ObjSetFont(Exam(0), Keys::stdf, other);
            transaction->Commit("Schrift");
        }
        AnswerNextDialog<TExamPropertiesDialog>([&](TExamPropertiesDialog& d) {
            QVERIFY(d.ChosenFont() == other);
            d.StandardButton()->click();
            QVERIFY(d.ChosenFont() == collection);
            QCOMPARE(d.windowTitle(), QStringLiteral("Eigenschaften der Arbeit"));
        });
        QVERIFY(EditExamProperties(Exam(0)));
        QVERIFY(ObjGetFont(Exam(0), Keys::stdf) == collection);
    }
};

QTEST_MAIN(TestExamSelection)
#include "tst_examselection.moc"
