// The visible rich-text control: stored texts loaded into a real text edit,
// edited with keys, formatted and saved through IRichEditWindow, and read
// back by the hidden control; pictures shown and counted alike in both.

#include "richedit/RichEditText.h"
#include "richedit/RichEditWindow.h"
#include "richedit/Wmf.h"
#include "richtext/RichTextStorage.h"
#include "richtext/TextBlocks.h"
#include "shell/RichEditControl.h"
#include "store/TavCatalog.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"
#include "support/Stream.h"
#include "support/UserInteraction.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

const QChar Object = QChar::ObjectReplacementCharacter;

std::unique_ptr<TTavFile> OpenCatalog(const QString& path)
{
    return OpenTavDocument(path.toStdString(), TOpenMode::ReadWrite);
}

TTavObj* Question(TTavFile& file, int area, int topic, int question)
{
    return Child(Child(Child(file.Root, MAKETYPE_NO('G', area)), MAKETYPE_NO('T', topic)),
                 MAKETYPE_NO('F', question));
}

// Stores the control's text under `key` in one undo step and saves the file.
void SaveText(IRichEditWindow& window, TTavFile& file, TTavObj* node, TTavKey key)
{
    auto transaction = file.BeginTransaction();
    SaveFullTextFromMemo(window, node, key, false);
    transaction->Commit("Text ändern");
    file.SaveToFile(file.FileName, false);
}

bool IsBold(IRichEditWindow& window, int position)
{
    window.SetSelection(position, position + 1);
    TCharFormat format = window.GetSelectionCharFormat();
    return (format.Mask & CFM_BOLD) && (format.Effects & CFE_BOLD);
}

// The first difference between two controls in text, character and
// paragraph formats and embedded objects; empty when there is none.
QString Difference(IRichEditWindow& a, IRichEditWindow& b)
{
    QString text = a.GetTextRange(0, -1);
    if (text != b.GetTextRange(0, -1))
        return QStringLiteral("text \"%1\" against \"%2\"").arg(text, b.GetTextRange(0, -1));
    const uint32_t effects = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_SUBSCRIPT |
                             CFE_SUPERSCRIPT | CFE_AUTOCOLOR;
    for (int i = 0; i < text.size(); ++i) {
        a.SetSelection(i, i + 1);
        b.SetSelection(i, i + 1);
        TCharFormat ca = a.GetSelectionCharFormat(), cb = b.GetSelectionCharFormat();
        if ((ca.Effects & effects) != (cb.Effects & effects) || ca.Height != cb.Height ||
            ca.FaceName != cb.FaceName || ca.TextColor != cb.TextColor)
            return QStringLiteral("character format at %1").arg(i);
        TParaFormat pa = a.GetParaFormat(), pb = b.GetParaFormat();
        if (pa.Alignment != pb.Alignment || pa.StartIndent != pb.StartIndent ||
            pa.Offset != pb.Offset || pa.Numbering != pb.Numbering || pa.Tabs != pb.Tabs)
            return QStringLiteral("paragraph format at %1").arg(i);
    }
    if (a.GetObjectCount() != b.GetObjectCount())
        return QStringLiteral("%1 objects against %2")
            .arg(a.GetObjectCount())
            .arg(b.GetObjectCount());
    for (int i = 0; i < a.GetObjectCount(); ++i) {
        TRichEditObject oa = a.GetObject(i), ob = b.GetObject(i);
        if (oa.Position != ob.Position || !(oa.ClassId == ob.ClassId) ||
            oa.ClassName != ob.ClassName || oa.Extent != ob.Extent ||
            oa.NaturalSize != ob.NaturalSize || oa.Metafile != ob.Metafile ||
            oa.OleData != ob.OleData)
            return QStringLiteral("object %1 at %2 against %3")
                .arg(i)
                .arg(oa.Position)
                .arg(ob.Position);
    }
    return {};
}

// A plain red picture of w x h screen pixels.
TRichEditObject RedPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return StaticPictureObject(image);
}

// Types `text` key by key; characters beyond ASCII come as their Latin-1 key.
void Type(QWidget* widget, const QString& text)
{
    for (QChar ch : text) {
        Qt::Key key = ch.unicode() < 128 ? QTest::asciiToKey(char(ch.unicode()))
                                         : Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(ch), Qt::NoModifier);
    }
}

int RedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = image.pixel(x, y);
            count += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    return count;
}

} // namespace

class TestRichEditControl : public QObject {
    Q_OBJECT

private:
    TScriptedInteraction FQuiet;
    std::unique_ptr<TUserInteractionScope> FScope;

    // The sample catalog, copied into `dir`.
    static QString CopySample(const QTemporaryDir& dir)
    {
        QString target = dir.filePath(QStringLiteral("Beispielkatalog.kat"));
        if (!QFile::copy(QStringLiteral(QUORVAT_EXAMPLES "/Beispielkatalog.kat"), target))
            return {};
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

private slots:
    void initTestCase() { FScope = std::make_unique<TUserInteractionScope>(&FQuiet); }
    void cleanupTestCase() { FScope.reset(); }

    // A question of the sample catalog edited with keys: the typed text, a
    // word made bold through the interface and text typed after switching
    // bold on at the caret come back from the saved file into the hidden
    // control with the same text and formats.
    void typedAndFormattedTextComesBackFromTheFile()
    {
        QTemporaryDir dir;
        QString path = CopySample(dir);
        QVERIFY(!path.isEmpty());
        auto file = OpenCatalog(path);
        TTavObj* question = Question(*file, 1, 1, 1);
        QVERIFY(question);

        TRichEditControl control;
        control.resize(500, 300);
        control.show();
        LoadFullTextIntoMemo(control, question, Keys::frag);
        QCOMPARE(control.toPlainText(),
                 QStringLiteral("Kürze den Bruch 18/24 so weit wie möglich."));
        QCOMPARE(control.textCursor().position(), 0);

        QTest::keyClick(&control, Qt::Key_End, Qt::ControlModifier);
        Type(&control, QStringLiteral(" Erkläre kurz."));
        QTest::keyClick(&control, Qt::Key_Return);
        QTest::keyClicks(&control, QStringLiteral("Zweite Zeile"));

        // Switching bold on at the caret makes the text typed next bold.
        int caret = 0, end = 0;
        control.GetSelection(caret, end);
        QCOMPARE(caret, control.textCursor().position());
        TCharFormat bold;
        bold.Mask = CFM_BOLD;
        bold.Effects = CFE_BOLD;
        control.SetSelectionCharFormat(bold);
        QTest::keyClicks(&control, QStringLiteral(" fett"));

        // "Bruch" selected with the keyboard, made bold through the interface.
        QTest::keyClick(&control, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(&control, Qt::Key_Right);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&control, Qt::Key_Right, Qt::ShiftModifier);
        int start = 0;
        control.GetSelection(start, end);
        QCOMPARE(std::pair(start, end), std::pair(10, 15));
        QCOMPARE(control.GetTextRange(start, end), QStringLiteral("Bruch"));
        control.SetSelectionCharFormat(bold);
        QCOMPARE(control.textCursor().selectedText(), QStringLiteral("Bruch"));
        QCOMPARE(control.textCursor().charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY(control.GetModify());

        SaveText(control, *file, question, Keys::frag);
        file.reset();

        auto reopened = OpenCatalog(path);
        auto hidden = RichEditWindow();
        LoadFullTextIntoMemo(*hidden, Question(*reopened, 1, 1, 1), Keys::frag);
        const QString expected = QStringLiteral(
            "Kürze den Bruch 18/24 so weit wie möglich. Erkläre kurz.\rZweite Zeile fett");
        QCOMPARE(hidden->GetTextRange(0, -1), expected);
        for (int i = 0; i < int(expected.size()); ++i)
            QVERIFY2(IsBold(*hidden, i) == ((i >= 10 && i < 15) || i >= expected.size() - 5),
                     qPrintable(QStringLiteral("position %1").arg(i)));
        QCOMPARE(Difference(control, *hidden), QString());
    }

    // A stored text with a metafile, a real object, a PNG and a picture at
    // the start: the visible control shows the picture and counts every
    // object where the hidden control does, also after typing before them.
    void picturesShowAndSitWhereTheHiddenControlHasThem()
    {
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("Bilder.kat"));
        {
            auto source = RichEditWindow();
            QFile fixture(QStringLiteral(QUORVAT_TEST_DATA "/rtf/re_pictures.rtf"));
            QVERIFY(fixture.open(QIODevice::ReadOnly));
            QByteArray rtf = fixture.readAll();
            TConstMemoryStream in(rtf.constData(), false, rtf.size());
            StreamIntoRichEdit(*source, SF_RTF, in);
            source->SetSelection(0, 0);
            source->InsertObject(RedPicture(48, 32));
            QCOMPARE(source->GetObjectCount(), 4);

            auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
            file->SetFileName(path.toStdString());
            auto transaction = file->BeginTransaction();
            AddChild(AddChild(AddChild(file->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1)),
                     MAKETYPE_NO('F', 1));
            transaction->Commit("Anlegen");
            SaveText(*source, *file, Question(*file, 1, 1, 1), Keys::antw);
        }
        auto file = OpenCatalog(path);
        TTavObj* question = Question(*file, 1, 1, 1);
        QVERIFY(question);

        TRichEditControl control;
        control.resize(600, 400);
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        LoadFullTextIntoMemo(control, question, Keys::antw);
        auto hidden = RichEditWindow();
        LoadFullTextIntoMemo(*hidden, question, Keys::antw);
        QCOMPARE(Difference(control, *hidden), QString());
        QCOMPARE(control.GetObjectCount(), 4);
        QVERIFY(!control.GetObject(2).IsStaticPicture());
        QVERIFY(!control.GetObject(2).OleData.empty());

        // Stored positions count each paragraph break of the widget's text twice.
        QString shown = control.toPlainText();
        for (int i = 0; i < control.GetObjectCount(); ++i) {
            int position = control.GetObject(i).Position;
            QCOMPARE(shown.at(position), Object);
            auto block = ReadPictureBlock(Child(question, MAKETYPE_NO('n', i + 1)));
            QVERIFY(block);
            QCOMPARE(block->Header.Position, position + int(shown.left(position).count('\n')));
        }

        // The picture at the start is drawn in its own size.
        QCoreApplication::processEvents();
        QImage screen = control.viewport()->grab().toImage();
        if (qEnvironmentVariableIsSet("QUORVAT_TEST_PICTURES"))
            screen.save(qEnvironmentVariable("QUORVAT_TEST_PICTURES") + "/richeditcontrol.png");
        QVERIFY2(RedPixels(screen) >= 48 * 32 * 9 / 10,
                 qPrintable(QStringLiteral("%1 red pixels").arg(RedPixels(screen))));

        // Typing before the objects moves them in both forms alike.
        std::vector<int> before;
        for (int i = 0; i < control.GetObjectCount(); ++i)
            before.push_back(control.GetObject(i).Position);
        QTest::keyClick(&control, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(&control, QStringLiteral("Neu:"));
        QTest::keyClick(&control, Qt::Key_Return);
        for (int i = 0; i < control.GetObjectCount(); ++i)
            QCOMPARE(control.GetObject(i).Position, before[size_t(i)] + 5);
        SaveText(control, *file, question, Keys::antw);
        LoadFullTextIntoMemo(*hidden, question, Keys::antw);
        QCOMPARE(Difference(control, *hidden), QString());
        QCOMPARE(ReadPictureBlock(Child(question, MAKETYPE_NO('n', 1)))->Header.Position, 6);
    }

    // Copying and pasting inside the program keeps pictures and objects
    // with their data and the formats around them, as one undo step.
    void copiedObjectsKeepTheirDataAndFormats()
    {
        TRichEditControl control;
        control.show();
        QFile fixture(QStringLiteral(QUORVAT_TEST_DATA "/rtf/re_pictures.rtf"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QByteArray rtf = fixture.readAll();
        TConstMemoryStream in(rtf.constData(), false, rtf.size());
        StreamIntoRichEdit(control, SF_RTF, in);
        QCOMPARE(control.GetObjectCount(), 3);
        TRichEditObject formula = control.GetObject(1);
        QVERIFY(!formula.OleData.empty());
        int from = int(control.GetTextRange(0, -1).indexOf(QStringLiteral("Formel:")));
        QVERIFY(from > 0);

        control.SetSelection(from, formula.Position + 1);
        control.copy();
        QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/rtf")));
        QTest::keyClick(&control, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&control, Qt::Key_Return);
        int at = control.textCursor().position();
        control.paste();

        QCOMPARE(control.GetObjectCount(), 4);
        TRichEditObject copy = control.GetObject(3);
        QCOMPARE(copy.Position, at + formula.Position - from);
        QCOMPARE(control.GetTextRange(at, -1), control.GetTextRange(from, formula.Position + 1));
        QCOMPARE(copy.ClassName, formula.ClassName);
        QVERIFY(copy.OleData == formula.OleData);
        QVERIFY(copy.Metafile == formula.Metafile);
        QCOMPARE(copy.Extent, formula.Extent);
        QVERIFY(IsBold(control, at));
        control.undo();
        QCOMPARE(control.GetObjectCount(), 3);
    }

    // The flags and buffers the interface reaches are the widget's own:
    // modified flag, undo stack, selection, redrawing and scroll position.
    void modifiedUndoRedrawAndScrollingActOnTheWidget()
    {
        QTemporaryDir dir;
        QString path = CopySample(dir);
        QVERIFY(!path.isEmpty());
        auto file = OpenCatalog(path);
        TTavObj* question = Question(*file, 1, 1, 2);
        QVERIFY(question);
        {
            TLogFont times;
            times.Height = -16;
            times.Weight = 400;
            times.FaceName = "Times New Roman";
            auto transaction = file->BeginTransaction();
            ObjSetFont(file->Root, Keys::stdf, times);
            transaction->Commit("Schrift");
        }

        TRichEditControl control;
        control.resize(300, 120);
        control.show();

        // A long text scrolled down; loading puts the view back at the top.
        control.SetSelection(-1, -1);
        QString lines = QStringLiteral("Zeile\r").repeated(100);
        TConstMemoryStream in(lines.utf16(), false, lines.size() * 2);
        control.StreamIn(in, SF_TEXT | SF_UNICODE | SFF_SELECTION);
        control.SetScrollPos(QPoint(0, 60));
        QCOMPARE(control.verticalScrollBar()->value(), 60);
        QCOMPARE(control.GetScrollPos(), QPoint(0, 60));
        QVERIFY(control.document()->isUndoAvailable());

        LoadFullTextIntoMemo(control, question, Keys::frag);
        QCOMPARE(control.verticalScrollBar()->value(), 0);
        QVERIFY(!control.document()->isModified());
        QVERIFY(!control.document()->isUndoAvailable());
        // The catalog's standard font is the default of what the widget shows.
        QCOMPARE(control.document()->defaultFont().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(control.document()->defaultFont().pointSize(), 12);

        QTest::keyClicks(&control, QStringLiteral("Neu "));
        QVERIFY(control.GetModify());
        QVERIFY(control.document()->isUndoAvailable());
        int start = 0, end = 0;
        control.GetSelection(start, end);
        QCOMPARE(std::pair(start, end), std::pair(4, 4));
        control.SetModify(false);
        QVERIFY(!control.document()->isModified());
        control.SetModify(true);
        QVERIFY(control.document()->isModified());

        // A format set through the interface is undone by the widget.
        control.SetSelection(0, 3);
        QCOMPARE(control.textCursor().selectedText(), QStringLiteral("Neu"));
        TCharFormat italic;
        italic.Mask = CFM_ITALIC;
        italic.Effects = CFE_ITALIC;
        control.SetSelectionCharFormat(italic);
        QVERIFY(control.GetSelectionCharFormat().Effects & CFE_ITALIC);
        control.undo();
        control.SetSelection(0, 3);
        QVERIFY(!(control.GetSelectionCharFormat().Effects & CFE_ITALIC));
        control.redo();
        control.SetSelection(0, 3);
        QVERIFY(control.GetSelectionCharFormat().Effects & CFE_ITALIC);

        QSignalSpy undoAvailable(&control, &QTextEdit::undoAvailable);
        control.EmptyUndoBuffer();
        QVERIFY(!undoAvailable.isEmpty());
        QCOMPARE(undoAvailable.last().at(0).toBool(), false);
        QVERIFY(!control.document()->isUndoAvailable());
        QString text = control.toPlainText();
        control.undo();
        QCOMPARE(control.toPlainText(), text);
        control.SetSelection(0, 3);
        QVERIFY(control.GetSelectionCharFormat().Effects & CFE_ITALIC);

        // Redrawing stays off until the outermost update ends.
        control.BeginUpdate();
        control.BeginUpdate();
        QVERIFY(!control.updatesEnabled());
        control.EndUpdate();
        QVERIFY(!control.updatesEnabled());
        control.EndUpdate();
        QVERIFY(control.updatesEnabled());
    }
};

QTEST_MAIN(TestRichEditControl)
#include "tst_richeditcontrol.moc"
