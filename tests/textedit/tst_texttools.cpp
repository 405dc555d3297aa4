// The symbol picker, paste special and files as embedded objects, with real
// dialogs, the clipboard, catalog nodes and files on disk.

#include "TextToolsTestUtil.h"

#include "../TestFixtures.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/TavCatalog.h"
#include "store/TavFile.h"
#include "support/Stream.h"
#include "textedit/ObjectInsert.h"
#include "textedit/PasteSpecialDialog.h"
#include "textedit/SymbolPicker.h"
#include "textedit/TextTools.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QtTest>

#include <functional>

namespace {

// Runs `act` on the modal dialog as soon as the event loop of its exec()
// runs.
void WhenModal(std::function<void(QWidget*)> act)
{
    // The queued call runs only when an event loop processes events again, which is the exec() of
    // the dialog that the following call opens, so WhenModal has to come first. The active modal
    // widget may be some other dialog, which is why the callers check its type.
    QMetaObject::invokeMethod(
        qApp, [act] { act(QApplication::activeModalWidget()); }, Qt::QueuedConnection);
}

void ClickOk(QWidget* dialog)
{
    auto* box = dialog->findChild<QDialogButtonBox*>();
    box->button(QDialogButtonBox::Ok)->click();
}

QString Text(const TRichEditControl& pane)
{
    // GetTextRange is not const; 0 to -1 takes the whole text.
    return const_cast<TRichEditControl&>(pane).GetTextRange(0, -1);
}

QByteArray Bytes(const TBytes& bytes)
{
    // Copied into a QByteArray so that startsWith and QCOMPARE can be used on the bytes.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

TTavObj* NewQuestion(TTavFile& file)
{
    // Builds an area, topic and question chain, each numbered 1, under the new file's root.
    return AddChild(AddChild(AddChild(file.Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1)),
                    MAKETYPE_NO('F', 1));
}

// Stores the pane's text in a question and loads it into a new control.
std::unique_ptr<TTextDocumentRichEditWindow> ThroughStorage(IRichEditWindow& pane)
{
    // A new file for each call; the loaded window keeps the text after the file is destroyed at
    // return.
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* question = NewQuestion(*file);
    SaveFullTextFromMemo(pane, question, Keys::frag, false);
    auto loaded = RichEditWindow();
    LoadFullTextIntoMemo(*loaded, question, Keys::frag);
    return loaded;
}

} // namespace

class TestTextTools : public QObject {
    Q_OBJECT

    QTemporaryDir FFolder;
    // Filled by Open, which DoubleClickOpensACopy registers as the handler for file URLs, so
    // nothing is started on the desktop.
    QList<QUrl> FOpened;

public slots:
    void Open(const QUrl& url) { FOpened << url; }

private slots:
    // Set once, for all tests, to a temporary folder.
    void initTestCase() { UseUserFolder(FFolder.path()); }

    void SymbolSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("German name") << "Pfeil nach rechts" << QString(QChar(0x2192));
        QTest::newRow("any case") << "EURO" << QString(QChar(0x20AC));
        QTest::newRow("greek") << "omega" << QString(QChar(0x3C9));
        QTest::newRow("the character itself") << QString(QChar(0x221E)) << QString(QChar(0x221E));
        QTest::newRow("maths") << "ungleich" << QString(QChar(0x2260));
    }
    void SymbolSearch()
    {
        QFETCH(QString, search);
        QFETCH(QString, symbol);
        bool found = false;
        // Each result's code point is turned into a string and compared with the expected symbol.
        for (const TSymbol& s : FindSymbols(search))
            found = found || QString::fromUcs4(&s.Code, 1) == symbol;
        QVERIFY(found);
        QVERIFY(FindSymbols(QStringLiteral("xyzzy")).empty());
        QStringList titles;
        for (const TSymbolGroup& g : SymbolGroups())
            titles << g.Title;
        // The group titles must come in exactly this order.
        QCOMPARE(titles,
                 (QStringList{"Lateinisch", "Griechisch", "Mathematik", "Pfeile", "Währung"}));
    }

    // Searching in the picker and choosing inserts at the caret in the
    // caret's format; one undo takes it back.
    void SymbolIsInsertedAtTheCaret()
    {
        auto pane = ShownPane();
        pane->setPlainText(QStringLiteral("Preis: 5 "));
        QTextCursor cursor = pane->textCursor();
        cursor.setPosition(6); // after "Preis:"
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // "Preis:", from position 0 to 6, is made bold; the caret then goes back to 6 with no
        // selection, so the caret's format is bold.
        cursor.setPosition(0, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(bold);
        cursor.setPosition(6);
        pane->setTextCursor(cursor);
        bool seen = false;
        WhenModal([&](QWidget* w) {
            auto* picker = qobject_cast<TSymbolPicker*>(w);
            seen = picker != nullptr;
            if (!picker)
                return;
            picker->SearchField()->setText(QStringLiteral("euro"));
            QVERIFY(picker->SelectSymbol(0x20AC));
            ClickOk(picker);
        });
        InsertSymbol(pane.get(), nullptr);
        QVERIFY(seen);
        // The euro sign goes in at position 6, before the space.
        QCOMPARE(Text(*pane), QStringLiteral("Preis:€ 5 "));
        cursor.setPosition(7);
        // The format at position 7 is that of the character before it, the inserted euro sign,
        // which must be bold like the caret.
        QVERIFY(cursor.charFormat().fontWeight() == QFont::Bold);
        // One undo removes the whole insertion.
        pane->undo();
        QCOMPARE(Text(*pane), QStringLiteral("Preis: 5 "));

        // Cancel inserts nothing.
        WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        InsertSymbol(pane.get(), nullptr);
        QCOMPARE(Text(*pane), QStringLiteral("Preis: 5 "));
    }

    void PasteForms_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("objects");
        QTest::newRow("RTF") << int(TPasteForm::Rtf) << "fett normal" << true << 0;
        QTest::newRow("HTML") << int(TPasteForm::Html) << "dick normal" << true << 0;
        // The line break "\r\n" is read back as a single "\r", and a picture comes back as the
        // object replacement character with one static picture object.
        QTest::newRow("plain") << int(TPasteForm::PlainText) << "eins\rzwei" << false << 0;
        QTest::newRow("picture") << int(TPasteForm::Picture) << QString(QChar(0xFFFC)) << false
                                 << 1;
    }
    void PasteForms()
    {
        QFETCH(int, form);
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QFETCH(int, objects);
        QMimeData data;
        data.setData("text/rtf", "{\\rtf1\\ansi {\\b fett} normal}");
        data.setHtml(QStringLiteral("<b>dick</b> normal"));
        data.setText(QStringLiteral("eins\r\nzwei"));
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        data.setImageData(image);
        // All four forms are offered, in the order RTF, HTML, plain text, picture.
        std::vector<TPasteForm> forms = ::PasteForms(&data);
        QCOMPARE(forms.size(), size_t(4));
        QStringList captions;
        for (TPasteForm f : forms)
            captions << PasteFormCaption(f);
        QCOMPARE(captions,
                 (QStringList{"Formatierter Text (RTF)", "HTML", "Unformatierter Text", "Bild"}));

        auto pane = ShownPane();
        QVERIFY(PasteAs(pane.get(), &data, TPasteForm(form)));
        QCOMPARE(Text(*pane), text);
        // The first character is selected to check whether it is bold.
        pane->SetSelection(0, 1);
        QCOMPARE(bool(pane->GetSelectionCharFormat().Effects & CFE_BOLD), bold);
        QCOMPARE(pane->GetObjectCount(), objects);
        if (objects)
            QVERIFY(pane->GetObject(0).IsStaticPicture());
    }

    // Through the dialog and the real clipboard: the chosen form is pasted.
    void PasteSpecialDialogPastesTheChosenForm()
    {
        auto* data = new QMimeData;
        data->setData("text/rtf", "{\\rtf1\\ansi {\\b fett}}");
        data->setText(QStringLiteral("schlicht"));
        // The clipboard takes ownership of the data, so it is created with new and not deleted
        // here.
        QApplication::clipboard()->setMimeData(data);
        auto pane = ShownPane();
        QStringList offered;
        WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<TPasteSpecialDialog*>(w);
            if (!dialog)
                return;
            for (int i = 0; i < dialog->List()->count(); ++i)
                offered << dialog->List()->item(i)->text();
            // Only RTF and plain text are offered, because only those were put on the clipboard;
            // row 1 is plain text.
            dialog->List()->setCurrentRow(1);
            ClickOk(dialog);
        });
        QVERIFY(PasteSpecial(pane.get(), nullptr));
        QCOMPARE(offered, (QStringList{"Formatierter Text (RTF)", "Unformatierter Text"}));
        QCOMPARE(Text(*pane), QStringLiteral("schlicht"));

        WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        // A rejected dialog pastes nothing and makes PasteSpecial return false.
        QVERIFY(!PasteSpecial(pane.get(), nullptr));
        QCOMPARE(Text(*pane), QStringLiteral("schlicht"));
    }

    void PackageBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("readName");
        QTest::newRow("plain") << "Aufgabe.pdf" << QByteArray("%PDF-1.4\n\0\x01\xff", 12)
                               << "Aufgabe.pdf";
        QTest::newRow("umlauts") << QStringLiteral("Übung für Käthe.odt") << QByteArray(3000, 'x')
                                 << QStringLiteral("Übung für Käthe.odt");
        QTest::newRow("beyond Windows-1252")
            << QStringLiteral("Ωmega ✓.txt") << QByteArray("a") << QStringLiteral("Ωmega ✓.txt");
        QTest::newRow("empty file") << "leer.txt" << QByteArray() << "leer.txt";
        // The read name loses the path and its leading dots: "../../.bashrc" is read as "bashrc".
        QTest::newRow("a path is cut to its name")
            << "../../.bashrc" << QByteArray("x") << "bashrc";
    }
    // The OLE 1 data of a package, written and read back; the data are what
    // other programs expect of an embedded package.
    void PackageBytes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(QString, readName);
        TBytes ole1 = MakePackageOle1Data({name, data});
        // Only the fixed 20-byte start, which holds the class name "Package", is compared.
        QVERIFY(Bytes(ole1).startsWith(QByteArray("\x01\x05\x00\x00\x02\x00\x00\x00\x08\x00\x00\x00"
                                                  "Package\x00",
                                                  20)));
        QCOMPARE(ClassNameFromOle1Data(ole1), std::string("Package"));
        auto file = ReadPackageOle1Data(ole1);
        QVERIFY(file);
        QCOMPARE(file->Name, readName);
        QCOMPARE(file->Data, data);
        // Cut short anywhere, the data read as no package and never past the end.
        for (size_t n : {size_t(0), size_t(10), size_t(30), ole1.size() / 2, ole1.size() - 12})
            QVERIFY(!ReadPackageOle1Data(TByteSpan(ole1.data(), n)));
    }

    // Inserted through the file dialog, stored in a question and read back:
    // the package holds the file's bytes, shown through its icon picture.
    void InsertedFileSurvivesStorage()
    {
        QTemporaryDir folder;
        QString path = folder.path() + QStringLiteral("/Lösung.bin");
        QByteArray bytes;
        // Since 7 and 256 have no common factor, any 256 consecutive values of i * 7 cover every
        // byte value once.
        for (int i = 0; i < 5000; ++i)
            bytes.append(char(i * 7));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        auto pane = ShownPane();
        pane->setPlainText(QStringLiteral("Datei: "));
        pane->SetSelection(-1, -1);
        WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return;
            dialog->selectFile(path);
            // accept is a slot, so it can be invoked by name on the file dialog.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QVERIFY(InsertObjectFile(pane.get(), nullptr));
        QCOMPARE(pane->GetObjectCount(), 1);
        TRichEditObject inserted = pane->GetObject(0);
        QCOMPARE(inserted.ClassName, std::string("Package"));
        // The package is shown through its icon, so the object must carry a picture.
        QVERIFY(!inserted.Metafile.empty());

        auto loaded = ThroughStorage(*pane);
        QCOMPARE(loaded->GetObjectCount(), 1);
        TRichEditObject object = loaded->GetObject(0);
        QCOMPARE(object.ClassName, std::string("Package"));
        QCOMPARE(object.ClassId, CLSID_Package);
        // Storage must keep the package bytes exactly as they were inserted.
        QVERIFY(object.OleData == inserted.OleData);
        auto file = ReadPackageOle1Data(object.OleData);
        QVERIFY(file);
        QCOMPARE(file->Name, QStringLiteral("Lösung.bin"));
        QCOMPARE(file->Data, bytes);
    }

    void ObjectsFromFilesKeepTheirBytes()
    {
        auto window = RichEditWindow();
        std::string rtf = ReadFixture("rtf/re_pictures.rtf");
        TConstMemoryStream in(rtf.data(), false, int64_t(rtf.size()));
        window->StreamIn(in, SF_RTF);
        QVERIFY(window->GetObjectCount() >= 2);
        // Object 1 of the fixture is not a package, as the reader's null result below confirms, so
        // its bytes must survive storage unchanged.
        TRichEditObject formula = window->GetObject(1);
        auto pane = ShownPane();
        pane->InsertObject(formula);
        auto loaded = ThroughStorage(*pane);
        QVERIFY(loaded->GetObject(0).OleData == formula.OleData);
        QVERIFY(!ReadPackageOle1Data(formula.OleData));
    }

    // A double-click on the package opens a copy of the file with the
    // desktop's program; a name with a path never leaves the copy folder.
    void DoubleClickOpensACopy()
    {
        // File URLs go to Open instead of a desktop program.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
        auto pane = ShownPane();
        SetLiveSpelling(pane.get(), false); // attaches the pane's tools
        pane->setPlainText(QStringLiteral("Siehe "));
        pane->SetSelection(-1, -1);
        pane->InsertObject(PackageObject({QStringLiteral("../../Notizen.txt"), "Hallo"}));
        QTextCursor at(pane->document());
        // Position 6 is right after "Siehe ", where the package object sits; 8 pixels to the right
        // of that caret box is inside the object.
        at.setPosition(6);
        QRect box = pane->cursorRect(at);
        QPoint inside(box.right() + 8, box.center().y());
        FOpened.clear();
        QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, inside);
        QCOMPARE(FOpened.size(), 1);
        QString copy = FOpened[0].toLocalFile();
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("Notizen.txt"));
        // The copy carries only the file name and lies under the temporary folder, although the
        // package name contained "../../".
        QVERIFY(QFileInfo(copy).absolutePath().startsWith(QDir::tempPath()));
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("Hallo"));
        // Opening again never overwrites the first copy.
        QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, inside);
        QCOMPARE(FOpened.size(), 2);
        QVERIFY(FOpened[1] != FOpened[0]);
        // A double-click on text opens nothing and selects as usual.
        QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {},
                           pane->cursorRect(at).topLeft() - QPoint(20, -2));
        QCOMPARE(FOpened.size(), 2);
        // The handler is removed so that later tests are not sent to Open.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
};

QTEST_MAIN(TestTextTools)
#include "tst_texttools.moc"
