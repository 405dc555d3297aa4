// The file commands with real files in a temporary folder: the four save
// modes, new documents, damaged and foreign files, and the passwords of a
// document that was opened as a reference before it is opened for editing.

#include "GuiTestUtil.h"

#include "shell/Commands.h"
#include "shell/CommonData.h"
#include "shell/EmptyEditor.h"
#include "shell/NewFileDialog.h"
#include "shell/PasswordDialog.h"
#include "shell/PlaceholderEditor.h"
#include "shell/QtUserInteraction.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "store/TavOpen.h"
#include "store/TavSession.h"
#include "support/Errors.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>

namespace {

// Runs `action` on the modal dialog that the next command opens.
void WhenModal(std::function<void(QWidget*)> action)
{
    // Polling is used because the command under test blocks in the dialog's own event loop, so the
    // check must run from a timer inside that loop. The timer is parented to qApp so it outlives
    // this function. It is stopped and scheduled for deletion before `action` runs, so `action` is
    // called at most once even if `action` itself spins the event loop.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

} // namespace

// Qt Test fixture: every private slot is one test, run between init and cleanup, and each _data
// slot supplies rows to the test of the same name. Most tests answer through the recording
// interaction FUi. Tests that switch to the real Qt dialogs put FUi back before they return.
class TestFileCommands : public QObject {
    Q_OBJECT

private:
    TSettingsSandbox FSandbox;
    // One temporary folder serves every test and every data row, so files written by earlier tests
    // stay there; that is why the password test removes its file before writing it again.
    QTemporaryDir FDir;
    // Recreated in init, so the message log, the answer queues and the query counters start empty
    // for each test.
    std::unique_ptr<TRecordingInteraction> FUi;
    // Start editor returned by StartQuorvat; tests check its visibility to see whether a document
    // editor replaced it or whether a failed open left it showing.
    TEmptyEditor* FMain = nullptr;
    // Incremented by the quit callback installed in initTestCase and reset in init; the
    // damaged-file test expects it to stay 0, meaning a failed open does not end the program.
    int FQuits = 0;

    QString Path(const QString& name) const { return FDir.filePath(name); }
    // Yields null both for a null ref and for a document with no TEmptyEditor, such as one opened
    // only as a reference, so tests use null to mean "no editor".
    static TEmptyEditor* EditorOf(const TTavFileRef& ref)
    {
        return ref ? dynamic_cast<TEmptyEditor*>(ref->GetFile()->FindEditor()) : nullptr;
    }
    // The title is changed inside a committed transaction, which is what marks the document
    // modified; the tests then rely on Modified being set for the save queries.
    static void SetTitle(TTavFile& file, const std::string& title)
    {
        auto transaction = file.BeginTransaction();
        ObjSetText(file.Root, Keys::titl, title);
        transaction->Commit("Titel ändern");
    }
    // Reads the file on disk, independent of the open document's state, by opening it separately
    // read-only. The scripted interaction in scope takes any message from this open, so FUi's
    // message counts stay exact.
    static std::string ReadTitle(const QString& path)
    {
        TScriptedInteraction quiet;
        TUserInteractionScope scope(&quiet);
        auto file = OpenTavDocument(path.toStdString(), TOpenMode::ReadOnly);
        return ObjGetText(file->Root, Keys::titl);
    }

private slots:
    void initTestCase()
    {
        // The callback only counts quit requests, so no test can end the test process.
        SetUpShellTestApplication([this] { ++FQuits; });
    }

    void init()
    {
        FQuits = 0;
        FMain = StartQuorvat({});
        FUi = std::make_unique<TRecordingInteraction>();
        // Every test starts with the recorder installed; tests that install a TQtUserInteraction
        // restore this pointer at their end, because their interaction object lives on the stack.
        SetUserInteraction(FUi.get());
    }

    void cleanup()
    {
        // The hook is cleared first because hooks capture locals of the finished test slot by
        // reference; left installed, any file dialog during shutdown would call into dangling
        // references.
        TCommonData::SetDialogHook({});
        EndQuorvat();
        // FUi is still the installed interaction while EndQuorvat runs, so it is destroyed only
        // afterwards.
        FUi.reset();
        // Each test must release its refs and leave no modified document behind; the
        // SetModified(false) calls before the resets in the tests exist for this.
        QVERIFY(OpenDocuments().empty());
    }

    void saveModes()
    {
        TTavFileRef ref = NewTavFileWithDialog(&TTavCatalog::ClassInfo());
        QVERIFY(ref);
        TTavFile* file = ref->GetFile();
        QVERIFY(file->FileName.empty());
        // A fresh document has no step to undo.
        QCOMPARE(file->Undo->UndoName(0), std::string());
        QVERIFY(EditorOf(ref));
        SetTitle(*file, "Chemie");

        // Save of a never saved document asks for a name, proposing the title.
        QCOMPARE(SaveTavFile(ref, smSave), int(idCancel));
        // FUi->FileNames is still empty, so the save dialog yields no name and the save returns
        // idCancel. The proposed name is the title plus the catalog extension: "Chemie" gives
        // "Chemie.kat".
        QCOMPARE(FUi->ProposedSaveNames, std::vector<std::string>({"Chemie.kat"}));
        QVERIFY(file->FileName.empty());
        const QString path = Path(QStringLiteral("chemie.kat"));
        FUi->FileNames = {path.toStdString()};
        // This time the queued path is taken as the chosen name; the document was still unnamed,
        // so it asked again, which makes two proposals.
        QCOMPARE(SaveTavFile(ref, smSave), int(idYes));
        QCOMPARE(FUi->ProposedSaveNames.size(), size_t(2));
        QCOMPARE(QString::fromStdString(file->FileName), path);
        QVERIFY(!file->Modified);
        QCOMPARE(ReadTitle(path), std::string("Chemie"));
        // The window title is built from the file name, not from the document title.
        QCOMPARE(EditorOf(ref)->windowTitle(), QStringLiteral("chemie.kat - Quorvat"));

        // Saving again writes in place and keeps the backup.
        SetTitle(*file, "Chemie II");
        // A named document is written without a dialog, so the proposal count stays at 2.
        QCOMPARE(SaveTavFile(ref, smSave), int(idYes));
        QCOMPARE(FUi->ProposedSaveNames.size(), size_t(2));
        QCOMPARE(ReadTitle(path), std::string("Chemie II"));
        // The backup name swaps the extension: "chemie.kat" becomes "chemie.~ka". It holds the
        // content from before this save, title "Chemie".
        QVERIFY(QFile::exists(Path(QStringLiteral("chemie.~ka"))));
        QCOMPARE(ReadTitle(Path(QStringLiteral("chemie.~ka"))), std::string("Chemie"));

        // A copy leaves the document where it is.
        SetTitle(*file, "Chemie III");
        const QString copy = Path(QStringLiteral("kopie.kat"));
        FUi->FileNames = {copy.toStdString()};
        QCOMPARE(SaveTavFile(ref, smSaveCopy), int(idYes));
        // For a copy of a named document, the proposed name is its current path.
        QCOMPARE(FUi->ProposedSaveNames.back(), path.toStdString());
        QCOMPARE(QString::fromStdString(file->FileName), path);
        QCOMPARE(ReadTitle(copy), std::string("Chemie III"));
        // The original file still has the previous save's title, so the copy did not write through
        // the document's own name.
        QCOMPARE(ReadTitle(path), std::string("Chemie II"));

        // Save as moves the document to the new name.
        const QString moved = Path(QStringLiteral("neu.kat"));
        FUi->FileNames = {moved.toStdString()};
        // Unlike the copy, save as changes FileName and clears Modified, and the window title
        // follows the new name.
        QCOMPARE(SaveTavFile(ref, smSaveAs), int(idYes));
        QCOMPARE(QString::fromStdString(file->FileName), moved);
        QVERIFY(!file->Modified);
        QCOMPARE(EditorOf(ref)->windowTitle(), QStringLiteral("neu.kat - Quorvat"));

        // The query on closing: unmodified gives yes without asking.
        QCOMPARE(SaveTavFile(ref, smQuery), int(idYes));
        // No message shown proves the unmodified document answered yes without asking.
        QVERIFY(FUi->Messages.empty());
        SetTitle(*file, "Chemie IV");
        // Answers are taken one per query in this order, so the next three calls get Cancel, No
        // and Yes.
        FUi->Answers = {idCancel, idNo, idYes};
        QCOMPARE(SaveTavFile(ref, smQuery), int(idCancel));
        // "No" returns idNo without writing, so the document stays modified.
        QCOMPARE(SaveTavFile(ref, smQuery), int(idNo));
        QVERIFY(file->Modified);
        // "Yes" saves to the current name, here the one set by save as.
        QCOMPARE(SaveTavFile(ref, smQuery), int(idYes));
        QVERIFY(!file->Modified);
        QCOMPARE(ReadTitle(moved), std::string("Chemie IV"));
        QVERIFY(FUi->Shown("wurde geändert. Möchten Sie die Änderungen speichern?"));
        // A null ref gives idCancel.
        QCOMPARE(SaveTavFile(nullptr, smSave), int(idCancel));
        ref.reset();
    }

    void copyOfANewDocumentProposesNoName()
    {
        TTavFileRef ref = NewTavFileWithDialog(&TTavCatalog::ClassInfo());
        SetTitle(*ref->GetFile(), "Physik");
        const QString copy = Path(QStringLiteral("physik-kopie.kat"));
        FUi->FileNames = {copy.toStdString()};
        QCOMPARE(SaveTavFile(ref, smSaveCopy), int(idYes));
        // A copy of a never saved document proposes an empty name, not the title as in saveModes.
        QCOMPARE(FUi->ProposedSaveNames, std::vector<std::string>({""}));
        QVERIFY(ref->GetFile()->FileName.empty());
        QCOMPARE(ReadTitle(copy), std::string("Physik"));
        // Cleared so that releasing the ref does not start a save query that FUi has no answer
        // for.
        ref->GetFile()->SetModified(false);
        ref.reset();
    }

    void saveAllAndQuit()
    {
        WriteCatalogFile(Path(QStringLiteral("eins.kat")), "Eins");
        WriteCatalogFile(Path(QStringLiteral("zwei.kat")), "Zwei");
        // The second argument true opens the file for editing with its own editor.
        TTavFileRef one = OpenTavFile(Path(QStringLiteral("eins.kat")), true);
        TTavFileRef two = OpenTavFile(Path(QStringLiteral("zwei.kat")), true);
        SetTitle(*one->GetFile(), "Eins geändert");
        SetTitle(*two->GetFile(), "Zwei geändert");
        // Quitting asks for each document; a cancel stops it.
        FUi->Answers = {idNo, idCancel};
        // Quitting asks for each modified document in turn: "No" for the first, then "Cancel" for
        // the second stops the quit, so exactly two messages were shown.
        EditorOf(one)->Actions().FileQuit->trigger();
        QCOMPARE(FUi->Messages.size(), size_t(2));
        QVERIFY(!IsTerminating());
        QVERIFY(EditorOf(one)->isVisible());
        // Save all writes both without asking.
        EditorOf(one)->UpdateActions();
        QVERIFY(EditorOf(one)->Actions().FileSaveAll->isEnabled());
        EditorOf(one)->Actions().FileSaveAll->trigger();
        // Save all wrote both files without showing a further message, so the count is still 2.
        QCOMPARE(FUi->Messages.size(), size_t(2));
        QCOMPARE(ReadTitle(Path(QStringLiteral("eins.kat"))), std::string("Eins geändert"));
        QCOMPARE(ReadTitle(Path(QStringLiteral("zwei.kat"))), std::string("Zwei geändert"));
        one.reset();
        two.reset();
    }

    void saveAllPassesUnchangedWriteProtectedDocuments()
    {
        const QString locked = Path(QStringLiteral("gesperrt.kat"));
        const QString changed = Path(QStringLiteral("geaendert.kat"));
        WriteCatalogFile(locked, "Gesperrt");
        WriteCatalogFile(changed, "Geändert");
        // Owner and group may read but nobody may write, which makes the file write-protected.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup));
        // Opened first, as the catalog of an exam collection would be.
        TTavFileRef reference = OpenTavFile(locked, false, true);
        TTavFileRef ref = OpenTavFile(changed, true);
        SetTitle(*ref->GetFile(), "Geändert und gespeichert");
        // Save all passes over the unchanged write-protected document silently: no message and no
        // backup for it.
        EditorOf(ref)->Actions().FileSaveAll->trigger();
        QCOMPARE(FUi->Messages.size(), size_t(0));
        QCOMPARE(ReadTitle(changed), std::string("Geändert und gespeichert"));
        QVERIFY(!QFile::exists(Path(QStringLiteral("gesperrt.~ka"))));
        // A changed document that cannot be written still says so.
        SetTitle(*reference->GetFile(), "Auch geändert");
        // RunCommand reports false when the command ended with an error; once the write-protected
        // document is modified, saving all must report it.
        QVERIFY(!RunCommand([] { QuerySaveAllFiles(smSave); }));
        QVERIFY(FUi->Shown("ist schreibgeschützt."));
        // Modified is cleared and owner write permission given back before the ref is released.
        reference->GetFile()->SetModified(false);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
        reference.reset();
        ref.reset();
    }

    void saveThroughTheQtDialogs()
    {
        // Real Qt dialogs; the object lives on this stack frame, so FUi is reinstalled at the end
        // of the test.
        TQtUserInteraction qt;
        SetUserInteraction(&qt);
        WriteCatalogFile(Path(QStringLiteral("dialog.kat")), "Dialog");
        TTavFileRef ref = OpenTavFile(Path(QStringLiteral("dialog.kat")), true);
        SetTitle(*ref->GetFile(), "Dialog geändert");
        // A name typed without extension gets the catalog's.
        QStringList filters;
        // The hook receives the file dialog before it runs. The zero-delay single shot, with the
        // dialog as context, defers the choice until the dialog's event loop is running; accept is
        // invoked through the meta-object.
        TCommonData::SetDialogHook([&](QFileDialog& dialog) {
            filters = dialog.nameFilters();
            QTimer::singleShot(0, &dialog, [&dialog] {
                dialog.selectFile(QStringLiteral("ohne-endung"));
                QMetaObject::invokeMethod(&dialog, "accept");
            });
        });
        QCOMPARE(SaveTavFile(ref, smSaveCopy), int(idYes));
        // "ohne-endung" was typed without an extension, and the saved file gained ".kat".
        QVERIFY(QFile::exists(Path(QStringLiteral("ohne-endung.kat"))));
        QCOMPARE(filters.first(), QStringLiteral("Fragenkataloge (*.kat)"));
        QCOMPARE(filters.last(), QStringLiteral("Alle Dateien (*)"));
        // The chosen file goes into the history and its folder is remembered.
        QCOMPARE(CommonData().FileHistory().Get(1), Path(QStringLiteral("ohne-endung.kat")));
        QCOMPARE(CommonData().FileHistory().LastFolder(), FDir.path());
        TCommonData::SetDialogHook({});

        // The save query as a German message box, answered with "Nein".
        QString buttons;
        // The save query is a message box, not a file dialog, so the file-dialog hook does not
        // reach it; the polling helper does.
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("Quorvat 4.0"));
            QVERIFY(box->text().contains(QStringLiteral("wurde geändert")));
            for (QAbstractButton* button : box->buttons())
                buttons += button->text() + QLatin1Char(' ');
            // Clicking "No" makes the query return idNo.
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(SaveTavFile(ref, smQuery), int(idNo));
        // The collected button texts become the failure message, so a wrong translation shows what
        // appeared instead.
        QVERIFY2(buttons.contains(QStringLiteral("&Ja")) &&
                     buttons.contains(QStringLiteral("&Nein")) &&
                     buttons.contains(QStringLiteral("Abbrechen")),
                 qPrintable(buttons));
        ref->GetFile()->SetModified(false);
        ref.reset();
        SetUserInteraction(FUi.get());
    }

    void openThroughTheQtDialog()
    {
        TQtUserInteraction qt;
        SetUserInteraction(&qt);
        const QString path = Path(QStringLiteral("offen.kat"));
        WriteCatalogFile(path, "Offen");
        // The open dialog is expected to start in this folder.
        CommonData().FileHistory().SetLastFolder(FDir.path());
        struct TSeen {
            QString Title, Folder, Filter, NameLabel;
            QStringList Filters;
        } seen;
        // Read by reference inside the deferred lambda, so the second run can reject the dialog
        // instead.
        bool choose = true;
        TCommonData::SetDialogHook([&](QFileDialog& dialog) {
            seen.Title = dialog.windowTitle();
            seen.Folder = dialog.directory().absolutePath();
            seen.Filters = dialog.nameFilters();
            seen.Filter = dialog.selectedNameFilter();
            // If no label has this object name, NameLabel stays empty and the comparison below
            // fails.
            if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel")))
                seen.NameLabel = label->text();
            // `path` is captured by value, `choose` and the dialog by reference.
            QTimer::singleShot(0, &dialog, [&dialog, &choose, path] {
                if (!choose) {
                    dialog.reject();
                    return;
                }
                dialog.selectNameFilter(QStringLiteral("Fragenkataloge (*.kat)"));
                dialog.selectFile(path);
                QMetaObject::invokeMethod(&dialog, "accept");
            });
        });
        FMain->Actions().FileOpen->trigger();
        QCOMPARE(seen.Title, QStringLiteral("Datei öffnen"));
        QCOMPARE(seen.Folder, FDir.path());
        // The open filter string separates its filters with ";;".
        QCOMPARE(seen.Filters, GetTavFileOpenFilter().split(QStringLiteral(";;")));
        QCOMPARE(seen.Filter, seen.Filters.first());
        // Qt's own texts speak German too.
        QCOMPARE(seen.NameLabel, QStringLiteral("Datei&name:"));
        QCOMPARE(OpenDocuments().size(), size_t(1));
        QCOMPARE(QString::fromStdString(OpenDocuments().front()->GetFile()->FileName), path);
        QCOMPARE(CommonData().FileHistory().Get(1), path);

        // The next dialog starts with the filter chosen last; cancelling
        // opens nothing.
        choose = false;
        // Cancelling the dialog yields a null ref.
        QVERIFY(!OpenTavFileWithDialog());
        // Filter records the dialog's initial selection, which now equals the filter selected in
        // the previous run.
        QCOMPARE(seen.Filter, QStringLiteral("Fragenkataloge (*.kat)"));
        QCOMPARE(OpenDocuments().size(), size_t(1));
        TCommonData::SetDialogHook({});
        SetUserInteraction(FUi.get());
    }

    void newFileDialog()
    {
        auto classes = GetTavEditorClasses();
        QCOMPARE(classes.size(), size_t(2));
        QCOMPARE(classes[0].second, QStringLiteral("Fragenkatalog"));
        QCOMPARE(classes[1].second, QStringLiteral("Arbeitensammlung"));
        QString title, group;
        bool okEnabled = true;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TNewFileDialog*>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            group = dialog->findChild<QGroupBox*>()->title();
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("OK") ||
                    button->text() == QStringLiteral("&OK"))
                    okEnabled = button->isEnabled();
            // No file type is preselected, which is why OK was found disabled.
            QVERIFY(dialog->Group()->checkedButton() == nullptr);
            // Button id 1 is the second class, "Arbeitensammlung", which the root key check below
            // confirms as an exam.
            dialog->Group()->button(1)->click(); // chooses and closes at once
        });
        FMain->Actions().FileNew->trigger();
        QCOMPARE(title, QStringLiteral("Neue Datei anlegen"));
        QCOMPARE(group, QStringLiteral(" Dateityp "));
        QVERIFY(!okEnabled);
        QCOMPARE(OpenDocuments().size(), size_t(1));
        TTavFile* file = OpenDocuments().front()->GetFile();
        QCOMPARE(file->RootKey(), TTavExam::ClassInfo().RootKey);
        QVERIFY(EditorOf(OpenDocuments().front())->isVisible());
        // Once the new document's editor shows, the start editor is hidden.
        QVERIFY(!FMain->isVisible());

        // Cancelling creates nothing.
        WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        // The rejected dialog gives a null ref and the count of open documents stays 1.
        QVERIFY(!NewTavFileWithDialog());
        QCOMPARE(OpenDocuments().size(), size_t(1));
    }

    void damagedAndForeignFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind"); // 0 open for editing, 1 as catalog reference
        QTest::addColumn<QString>("message");
        // 4096 pseudo-random bytes from a fixed seed, so the row has the same content on every
        // run; each byte is the low 8 bits of the state shifted right by 16.
        QByteArray random(4096, 0);
        quint32 seed = 12345;
        for (char& c : random) {
            seed = seed * 1103515245 + 12345;
            c = char(seed >> 16);
        }
        // A file only seven bytes long.
        QTest::newRow("seven bytes") << "sieben bytes.kat" << QByteArray("KATL\x01\x02\x03", 7) << 0
                                     << "ist keine gültige Quorvat-Datei.";
        QTest::newRow("random") << "zufall.kat" << random << 0
                                << "ist keine gültige Quorvat-Datei.";
        QTest::newRow("text file") << "notiz.kat" << QByteArray("Hallo Welt, keine Datei.\n") << 0
                                   << "ist keine gültige Quorvat-Datei.";
        // Content is left empty here because the test writes a real session file for the ".sit"
        // name.
        QTest::newRow("session") << "sitzung.sit" << QByteArray() << 0
                                 << "kann nicht bearbeitet werden.";
        // Kind 1 opens a valid exam file as a catalog reference, which must be refused as the
        // wrong type.
        QTest::newRow("exam as catalog")
            << "sammlung.arb" << QByteArray() << 1 << "ist für den gewünschten Zweck falsch.";
        // No content and no matching extension, so the file is never created.
        QTest::newRow("missing") << "fehlt.kat" << QByteArray() << 0 << "Beim Öffnen der Datei";
    }
    void damagedAndForeignFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        QFETCH(QString, message);
        const QString path = Path(name);
        // The extension selects how the file is made. The exam is saved under a quiet interaction
        // so that its messages do not count against the single expected one.
        if (name.endsWith(QStringLiteral(".sit")))
            WriteSessionFile(path, "Sitzung");
        else if (name.endsWith(QStringLiteral(".arb"))) {
            TScriptedInteraction quiet;
            TUserInteractionScope scope(&quiet);
            auto exam = TTavFile::CreateNew(TTavExam::ClassInfo());
            exam->SaveToFile(path.toStdString(), false);
        } else if (!content.isEmpty())
            WriteBytes(path, content);
        // The error here is expected, so it is not echoed to stderr.
        FUi->EchoToStderr = false;
        // A failed open must abort the command, which RunCommand reports as false.
        bool completed = RunCommand([&] {
            if (kind == 0)
                OpenTavFile(path, true);
            else
                OpenTavFile(path, false, true, &TTavCatalog::ClassInfo());
        });
        QVERIFY(!completed);
        QCOMPARE(FUi->Messages.size(), size_t(1));
        const std::string& text = FUi->Messages.front().Text;
        QVERIFY2(text.find(message.toStdString()) != std::string::npos, text.c_str());
        QCOMPARE(int(FUi->Messages.front().Kind), int(TMsgKind::Error));
        // The name appears unbroken (blanks made non-breaking).
        std::string shown = QFileInfo(path).fileName().toStdString();
        // `at` is assigned in the condition before use, and the loop runs until no plain blank is
        // left.
        for (size_t at; (at = shown.find(' ')) != std::string::npos;)
            shown.replace(at, 1, "\u00a0");
        QVERIFY2(text.find(shown) != std::string::npos, text.c_str());
        // After a failed open nothing is left open, the start editor still shows and no quit was
        // requested.
        QVERIFY(OpenDocuments().empty());
        QVERIFY(OpenEditors().empty());
        QVERIFY(FMain->isVisible());
        QCOMPARE(FQuits, 0);
        // The program goes on: a good file opens afterwards.
        WriteCatalogFile(Path(QStringLiteral("gut.kat")), "Gut");
        // A good file opening afterwards shows the failure left no state that blocks later opens.
        TTavFileRef good = OpenTavFile(Path(QStringLiteral("gut.kat")), true);
        QVERIFY(EditorOf(good));
        good.reset();
    }

    // A catalog whose end is missing opens with what can be read and one
    // warning, so that the rest can be saved under a new name.
    void truncatedCatalogOpensWithAWarning()
    {
        const QString path = Path(QStringLiteral("abgeschnitten.kat"));
        WriteCatalogFile(path, "Abgeschnitten");
        QFile file(path);
        // Cuts the last 4 bytes from the end of the file.
        QVERIFY(file.resize(file.size() - 4));
        FUi->EchoToStderr = false;
        // Despite the damage the file opens with an editor, and exactly one message, a warning, is
        // shown.
        TTavFileRef ref = OpenTavFile(path, true);
        QVERIFY(EditorOf(ref));
        QCOMPARE(FUi->Messages.size(), size_t(1));
        QCOMPARE(int(FUi->Messages.front().Kind), int(TMsgKind::Warning));
        QVERIFY(FUi->Messages.front().Text.find("ist beschädigt.") != std::string::npos);
        ref.reset();
    }

    // A document opened as a reference was only asked for its reading
    // password; opening it for editing afterwards asks for the rest.
    void referenceOpenedForEditingAsksForTheOtherPasswords_data()
    {
        // Access values as the rows show them: 1 after reading only, 2 after the editing password,
        // 3 after the protection password or when no password was asked at all.
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QStringList>("referenceAnswers");
        QTest::addColumn<int>("referenceAccess");
        QTest::addColumn<QStringList>("editAnswers"); // "-" cancels
        QTest::addColumn<bool>("editOpens");
        QTest::addColumn<int>("editAccess");
        // With no reading password the reference opens without a query at access 3; opening for
        // editing then asks once and "schreiben" gives 2.
        QTest::newRow("editing password")
            << "" << QStringList() << 3 << QStringList({"schreiben"}) << true << 2;
        QTest::newRow("protection password")
            << "" << QStringList() << 3 << QStringList({"voll"}) << true << 3;
        // "-" becomes a cancel; without a reading password the document still opens, at access 1.
        QTest::newRow("only reading")
            << "" << QStringList() << 3 << QStringList({"-"}) << true << 1;
        // A wrong answer leads to a second query, so two queries and access 2.
        QTest::newRow("wrong then right")
            << "" << QStringList() << 3 << QStringList({"falsch", "schreiben"}) << true << 2;
        // With a reading password the reference asks once and gets access 1; "voll" when editing
        // raises it to 3.
        QTest::newRow("with reading password")
            << "lesen" << QStringList({"lesen"}) << 1 << QStringList({"voll"}) << true << 3;
        // Here cancelling makes the edit open fail, and access stays 1.
        QTest::newRow("reading password, cancelled")
            << "lesen" << QStringList({"lesen"}) << 1 << QStringList({"-"}) << false << 1;
    }
    void referenceOpenedForEditingAsksForTheOtherPasswords()
    {
        QFETCH(QString, reading);
        QFETCH(QStringList, referenceAnswers);
        QFETCH(int, referenceAccess);
        QFETCH(QStringList, editAnswers);
        QFETCH(bool, editOpens);
        QFETCH(int, editAccess);
        const QString path = Path(QStringLiteral("geschuetzt.kat"));
        // Removes the file left by the previous row, so each row writes a fresh file with its own
        // passwords.
        QFile::remove(path);
        WriteCatalogFile(path, "Geschützt", reading.toStdString(), "schreiben", "voll");
        // Fills FUi's password queue in order; "-" becomes nullopt, which is answered as a cancel.
        auto answer = [&](const QStringList& answers) {
            FUi->Passwords.clear();
            for (const QString& a : answers)
                FUi->Passwords.push_back(a == QStringLiteral("-")
                                             ? std::nullopt
                                             : std::optional<std::string>(a.toStdString()));
        };

        answer(referenceAnswers);
        TTavFileRef reference = OpenTavFile(path, false, true, &TTavCatalog::ClassInfo());
        QVERIFY(reference);
        // One query per queued answer: none for rows without a reading password.
        QCOMPARE(FUi->PasswordQueries, int(referenceAnswers.size()));
        QCOMPARE(int(reference->GetFile()->Access), referenceAccess);
        QVERIFY(OpenEditors().empty());

        answer(editAnswers);
        int before = FUi->PasswordQueries;
        // Opening the same path for editing reuses the document already loaded as a reference, as
        // the count of open documents below shows.
        bool completed = RunCommand([&] { OpenTavFile(path, true); });
        QCOMPARE(completed, editOpens);
        QCOMPARE(FUi->PasswordQueries - before, int(editAnswers.size()));
        QCOMPARE(int(reference->GetFile()->Access), editAccess);
        QCOMPARE(OpenDocuments().size(), size_t(1)); // never read twice
        QCOMPARE(EditorOf(reference) != nullptr, editOpens);
        if (editOpens) {
            // Once asked, a further opening does not ask again.
            before = FUi->PasswordQueries;
            // A further editing open returns the same document without another query.
            QCOMPARE(OpenTavFile(path, true).get(), reference.get());
            QCOMPARE(FUi->PasswordQueries, before);
            EditorOf(reference)->UpdateActions();
            // Raising the level is offered only while access is below 3.
            QCOMPARE(EditorOf(reference)->Actions().FileElevateLevel->isEnabled(), editAccess < 3);
        } else {
            // When the edit open fails, the start editor stays visible.
            QVERIFY(FMain->isVisible());
        }
        reference.reset();
    }

    void passwordDialogWhenAReferenceIsOpenedForEditing()
    {
        TQtUserInteraction qt;
        SetUserInteraction(&qt);
        const QString path = Path(QStringLiteral("dialog geschuetzt.kat"));
        WriteCatalogFile(path, "Geschützt", {}, "schreiben", "voll");
        TTavFileRef reference = OpenTavFile(path, false, true);
        // Without a reading password the reference was opened with no query at access 3, as in the
        // data rows.
        QCOMPARE(int(reference->GetFile()->Access), 3);

        struct TSeen {
            QString Title, Name, Cancel;
            bool OkBefore = true, OkAfter = false;
        } seen;
        WhenModal([&](QWidget* modal) {
            auto* form = qobject_cast<TQueryPasswordForm*>(modal);
            QVERIFY(form);
            seen.Title = form->windowTitle();
            seen.Name = form->findChild<QLabel*>(QStringLiteral("FilenameLabel"))->text();
            seen.Cancel = form->CancelButton()->text();
            seen.OkBefore = form->OkButton()->isEnabled();
            // Typing a password enables OK, which was disabled while the field was empty.
            QTest::keyClicks(form->PasswordEdit(), QStringLiteral("schreiben"));
            seen.OkAfter = form->OkButton()->isEnabled();
            form->OkButton()->click();
        });
        TTavFileRef edited = OpenTavFile(path, true);
        QCOMPARE(edited.get(), reference.get());
        QCOMPARE(seen.Title, QStringLiteral("Kennwort"));
        // The label shows the full path, blank included.
        QCOMPARE(seen.Name, path);
        // Cancelling this dialog means reading only, hence the button text.
        QCOMPARE(seen.Cancel, QStringLiteral("Nur lesen"));
        QVERIFY(!seen.OkBefore);
        QVERIFY(seen.OkAfter);
        // The editing password gives access 2 and opens the editor on the same document.
        QCOMPARE(int(reference->GetFile()->Access), 2);
        QVERIFY(EditorOf(reference)->isVisible());
        edited.reset();
        reference.reset();
        SetUserInteraction(FUi.get());
    }

    void openedForEditingFirstAsksOnce()
    {
        const QString path = Path(QStringLiteral("zuerst.kat"));
        WriteCatalogFile(path, "Zuerst", {}, "schreiben", "voll");
        // Opened first for editing: one query, answered with the editing password.
        FUi->Passwords = {std::string("schreiben")};
        TTavFileRef ref = OpenTavFile(path, true);
        QCOMPARE(FUi->PasswordQueries, 1);
        QCOMPARE(int(ref->GetFile()->Access), 2);
        // Later opens, as a reference or again for editing, reuse the document and ask nothing;
        // access stays 2.
        QCOMPARE(OpenTavFile(path, false, true).get(), ref.get());
        QCOMPARE(OpenTavFile(path, true).get(), ref.get());
        QCOMPARE(FUi->PasswordQueries, 1);
        QCOMPARE(int(ref->GetFile()->Access), 2);
        ref.reset();
    }
};

// QTEST_MAIN provides main, which runs the private slots in declaration order with init and
// cleanup around each test.
QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
