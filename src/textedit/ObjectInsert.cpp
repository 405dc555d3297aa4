/*
 * Wraps any file as an embedded OLE 1 "Package" object and unwraps it again. MakePackageOle1Data
 * writes the native package block (the names in Windows-1252, the bytes, then the names in UTF-16)
 * inside an OLE 1 embedded-object header, and ReadPackageOle1Data walks the same layout with a
 * bounds-checked reader. PackageObject pairs those bytes with a drawn icon; OpenPackageAt reads a
 * package back from a document position, writes its file into a per-run temporary folder and hands
 * it to the desktop. EnablePackageOpening installs an event filter so that double-clicks in the
 * pane reach OpenPackageAt.
 */
#include "textedit/ObjectInsert.h"

#include "shell/RichEditControl.h"
#include "support/Win1252.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <memory>

const TGuid CLSID_Package = TGuid::FromString("{0003000C-0000-0000-C000-000000000046}");

namespace {

const char PackageClassName[] = "Package";
constexpr uint32_t Ole1Version = 0x00000501;
constexpr uint32_t Ole1Embedded = 2;

// Every number is written little-endian, low byte first.
void PutU16(TBytes& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void PutU32(TBytes& out, uint32_t value)
{
    PutU16(out, uint16_t(value));
    PutU16(out, uint16_t(value >> 16));
}

void PutBytes(TBytes& out, const char* data, size_t size)
{
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(data),
               reinterpret_cast<const uint8_t*>(data) + size);
}

// A 32-bit length (with the terminator) and the text with its terminator.
void PutLengthPrefixed(TBytes& out, const std::string& text)
{
    // The length counts the terminator, so "Package" is written as 8 followed by eight bytes.
    PutU32(out, uint32_t(text.size() + 1));
    PutBytes(out, text.data(), text.size());
    out.push_back(0);
}

void PutTerminated(TBytes& out, const std::string& text)
{
    PutBytes(out, text.data(), text.size());
    out.push_back(0);
}

// The name in Windows-1252; characters it cannot hold become "_". The
// Unicode form follows in the package as well.
std::string AnsiName(const QString& name)
{
    // A character that maps to byte 0 also becomes "_", so it cannot end the zero-terminated names
    // early.
    std::string out;
    for (char32_t c : name.toStdU32String()) {
        auto byte = UnicodeToWin1252(c);
        out.push_back(byte && *byte ? char(*byte) : '_');
    }
    return out;
}

// A cursor over the OLE 1 bytes that fails instead of reading past the end.
class TReader {
public:
    explicit TReader(TByteSpan data) : FData(data) {}
    bool U16(uint16_t& value)
    {
        // U16 and Span check the remaining bytes before reading; when they fail they leave the
        // position where it was.
        if (FAt + 2 > FData.size())
            return false;
        value = uint16_t(FData[FAt] | FData[FAt + 1] << 8);
        FAt += 2;
        return true;
    }
    bool U32(uint32_t& value)
    {
        uint16_t low, high;
        if (!U16(low) || !U16(high))
            return false;
        value = uint32_t(low) | uint32_t(high) << 16;
        return true;
    }
    bool Span(size_t size, TByteSpan& out)
    {
        // Compared as a subtraction so that a huge size cannot wrap around; FAt never passes the
        // size.
        if (size > FData.size() - FAt)
            return false;
        out = FData.subspan(FAt, size);
        FAt += size;
        return true;
    }
    bool LengthPrefixed(std::string& text)
    {
        uint32_t n;
        TByteSpan bytes;
        if (!U32(n) || !Span(n, bytes))
            return false;
        text.assign(bytes.begin(), bytes.end());
        // Trailing terminators are dropped, so the text compares equal to a plain name such as the
        // class name.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return true;
    }
    // Fails when the data ends before a zero byte.
    bool Terminated(std::string& text)
    {
        text.clear();
        while (FAt < FData.size()) {
            uint8_t c = FData[FAt++];
            if (c == 0)
                return true;
            text.push_back(char(c));
        }
        return false;
    }
    bool AtEnd() const { return FAt >= FData.size(); }

private:
    TByteSpan FData;
    size_t FAt = 0;
};

QString Utf16Name(TByteSpan bytes)
{
    QString text;
    // Reads little-endian pairs up to the first zero unit; an odd last byte is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t c = char16_t(bytes[i] | bytes[i + 1] << 8);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

// A name that is safe as a file name in a folder of ours: the last part of
// any path, never empty, never "." or "..".
QString SafeFileName(const QString& name)
{
    // Example: "C:\Daten\.bericht.pdf " gives "bericht.pdf", and ".." is emptied by the dot
    // stripping and gives "Objekt".
    QString last = name;
    last.replace(QLatin1Char('\\'), QLatin1Char('/'));
    last = last.section(QLatin1Char('/'), -1);
    last.remove(QChar(0));
    last = last.trimmed();
    while (last.startsWith(QLatin1Char('.')))
        last.remove(0, 1);
    return last.isEmpty() ? QStringLiteral("Objekt") : last;
}

// The folder the copies of opened packages are written to, removed when
// the program ends.
QString CopyFolder()
{
    // Created on first use and kept for the rest of the run; QTemporaryDir removes the folder when
    // the static object is destroyed at exit. An invalid folder yields an empty path.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/quorvat-objekte-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}

class TPackageOpener : public QObject {
public:
    // Parented to the pane, so it is deleted with it; the object name is how EnablePackageOpening
    // finds an opener that is already installed.
    explicit TPackageOpener(TRichEditControl* pane) : QObject(pane), FPane(pane)
    {
        setObjectName(QStringLiteral("PackageOpener"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only left double-clicks on the viewport are handled; everything else passes through.
        if (event->type() != QEvent::MouseButtonDblClick || watched != FPane->viewport())
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        int position = FPane->cursorForPosition(mouse->position().toPoint()).position();
        // A click on an object may land on either side of its character, so the position and the
        // one before it are both tried. True swallows the double-click only when a file was
        // opened, so ordinary word selection still works.
        return OpenPackageAt(FPane, position) || OpenPackageAt(FPane, position - 1);
    }

private:
    TRichEditControl* FPane;
};

} // namespace

TBytes MakePackageOle1Data(const TPackagedFile& file)
{
    // The cleaned name is used everywhere in the package, so reading it back never yields a path.
    QString name = SafeFileName(file.Name);
    std::string ansi = AnsiName(name);

    TBytes native;
    // Native layout: a 2, label, original file name, a 0, the kind 3, the temporary name with its
    // length, the data size and bytes, then three UTF-16 names; ReadPackageOle1Data reads the same
    // order.
    PutU16(native, 2);
    PutTerminated(native, ansi); // label
    PutTerminated(native, ansi); // original file
    PutU16(native, 0);
    PutU16(native, 3); // the data are embedded
    PutLengthPrefixed(native, ansi);
    PutU32(native, uint32_t(file.Data.size()));
    PutBytes(native, file.Data.constData(), size_t(file.Data.size()));
    // The same three names in UTF-16: temporary name, label, original file.
    for (int i = 0; i < 3; ++i) {
        // Each UTF-16 name is its count of code units, with no terminator, followed by the units.
        PutU32(native, uint32_t(name.size()));
        for (QChar c : name)
            PutU16(native, c.unicode());
    }

    TBytes ole1;
    // OLE 1 header: version, format, class name, empty topic and item, then the size of the native
    // block ahead of the block itself.
    PutU32(ole1, Ole1Version);
    PutU32(ole1, Ole1Embedded);
    PutLengthPrefixed(ole1, PackageClassName);
    PutU32(ole1, 0); // no topic
    PutU32(ole1, 0); // no item
    PutU32(ole1, uint32_t(native.size()));
    ole1.insert(ole1.end(), native.begin(), native.end());
    // No presentation: the picture block shows the object.
    PutU32(ole1, Ole1Version);
    PutU32(ole1, 0);
    return ole1;
}

std::optional<TPackagedFile> ReadPackageOle1Data(TByteSpan ole1)
{
    TReader r(ole1);
    uint32_t version, format, nativeSize;
    std::string className, topic, item;
    TByteSpan native;
    // The version is read but not checked; the format must be embedded and the class "Package".
    // Topic and item are read and ignored.
    if (!r.U32(version) || !r.U32(format) || format != Ole1Embedded ||
        !r.LengthPrefixed(className) || className != PackageClassName || !r.LengthPrefixed(topic) ||
        !r.LengthPrefixed(item) || !r.U32(nativeSize) || !r.Span(nativeSize, native))
        return std::nullopt;

    TReader p(native);
    uint16_t signature, unknown, kind;
    std::string label, original, temporary;
    uint32_t dataSize;
    TByteSpan data;
    // The signature and the field after the names are not checked, but the kind must be 3.
    if (!p.U16(signature) || !p.Terminated(label) || !p.Terminated(original) || !p.U16(unknown) ||
        !p.U16(kind) || kind != 3 || !p.LengthPrefixed(temporary) || !p.U32(dataSize) ||
        !p.Span(dataSize, data))
        return std::nullopt;

    TPackagedFile file;
    file.Data = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    // The label names the file, or the original name when the label is empty, decoded from
    // Windows-1252.
    file.Name = QString::fromStdString(Win1252ToUtf8(label.empty() ? original : label));
    // The Unicode names, where present, hold what the 8-bit ones could not.
    uint32_t count;
    TByteSpan unicode;
    QString names[3];
    bool complete = true;
    for (QString& n : names) {
        // The count is capped at half the native size before doubling, so count * 2 cannot
        // overflow. A missing or short Unicode part keeps the 8-bit name instead of failing.
        if (!p.U32(count) || count > native.size() / 2 || !p.Span(size_t(count) * 2, unicode)) {
            complete = false;
            break;
        }
        n = Utf16Name(unicode);
    }
    // names[1] is the label, the second of the three.
    if (complete && !names[1].isEmpty())
        file.Name = names[1];
    return file;
}

QImage PackageIcon(const QString& fileName)
{
    // The caption is shortened in the middle to 160 pixels; the image is at least 48 pixels wide
    // and keeps 40 pixels above the caption line for the sheet.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    QFontMetrics metrics(font);
    QString caption = metrics.elidedText(fileName, Qt::ElideMiddle, 160);
    const int width = std::max(48, metrics.horizontalAdvance(caption) + 8);
    const int height = 40 + metrics.height() + 6;

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(3780); // 96 pixels per inch
    image.setDotsPerMeterY(3780);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // A sheet with a folded corner and a few lines of text on it.
    const qreal left = width / 2.0 - 13, top = 4, w = 26, h = 32, fold = 8;
    QPainterPath sheet;
    sheet.moveTo(left, top);
    sheet.lineTo(left + w - fold, top);
    sheet.lineTo(left + w, top + fold);
    sheet.lineTo(left + w, top + h);
    sheet.lineTo(left, top + h);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(70, 90, 120), 1.2));
    painter.setBrush(QColor(235, 242, 252));
    painter.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(left + w - fold, top);
    corner.lineTo(left + w - fold, top + fold);
    corner.lineTo(left + w, top + fold);
    painter.setBrush(QColor(200, 214, 235));
    painter.drawPath(corner);
    painter.setPen(QPen(QColor(120, 140, 170), 1));
    // Four rules 5 pixels apart, the first 14 pixels below the top of the sheet.
    for (int i = 0; i < 4; ++i)
        painter.drawLine(QPointF(left + 5, top + 14 + 5 * i),
                         QPointF(left + w - 5, top + 14 + 5 * i));

    painter.setFont(font);
    painter.setPen(Qt::black);
    // The caption box starts at row 40, just under the sheet, which ends at row 36.
    painter.drawText(QRect(0, 40, width, metrics.height() + 4), Qt::AlignHCenter | Qt::AlignVCenter,
                     caption);
    painter.end();
    return image;
}

TRichEditObject PackageObject(const TPackagedFile& file)
{
    // The icon shows the cleaned name, the same name the package stores.
    TRichEditObject object = StaticPictureObject(PackageIcon(SafeFileName(file.Name)));
    object.ClassId = CLSID_Package;
    object.ClassName = PackageClassName;
    object.OleData = MakePackageOle1Data(file);
    return object;
}

bool OpenPackageAt(TRichEditControl* pane, int position)
{
    QTextDocument* document = pane->document();
    // The position must lie before the document's final paragraph separator and hold the object
    // replacement character.
    if (position < 0 || position >= document->characterCount() - 1 ||
        document->characterAt(position) != QChar::ObjectReplacementCharacter)
        return false;
    QTextCursor cursor(document);
    // A cursor's charFormat is that of the character before it, so the cursor goes just after the
    // object to read the object's format.
    cursor.setPosition(position + 1);
    QTextCharFormat format = cursor.charFormat();
    if (!IsEmbeddedObject(format))
        return false;
    TRichEditObject object = ObjectFromFormat(format, document);
    // Objects that are not packages, or whose bytes do not parse, are left alone.
    auto file = ReadPackageOle1Data(object.OleData);
    if (!file)
        return false;
    QString folder = CopyFolder();
    if (folder.isEmpty())
        return false;
    // Each opening gets a folder of its own, so that a copy still open in
    // another program is never overwritten.
    static int counter = 0;
    // Folders are numbered 1, 2, 3 … in the order of opening within the run.
    QString target = folder + QStringLiteral("/%1").arg(++counter);
    QDir().mkpath(target);
    QString path = target + QLatin1Char('/') + SafeFileName(file->Name);
    QFile copy(path);
    // A failed open or a short write returns false and nothing is launched.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(file->Data) != file->Data.size())
        return false;
    copy.close();
    // True once the copy is written, whatever the desktop then does with it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

void EnablePackageOpening(TRichEditControl* pane)
{
    // An opener among the pane's direct children means the filter is already installed, so a
    // repeated call adds nothing.
    if (pane->findChild<QObject*>(QStringLiteral("PackageOpener"), Qt::FindDirectChildrenOnly))
        return;
    pane->viewport()->installEventFilter(new TPackageOpener(pane));
}
