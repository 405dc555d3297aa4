/*
 * Connects the node clipboard to the system clipboard through Qt. Each named format maps to a MIME
 * type under a fixed application prefix. SetData stores the raw items under those types, plus
 * plain-text and RTF renderings of the questions under the given nodes, so other programs can
 * paste text. HasFormat and GetData look only at the mapped MIME types. InstallQtClipboard
 * registers a single static instance.
 */
#include "catalog/NodeClipboardQt.h"

#include "richedit/RichEditText.h"
#include "richtext/RichTextStorage.h"
#include "store/CatalogNodes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

QString Title(TTavObj* question)
{
    return QString::fromStdString(ObjDescription(question));
}

} // namespace

QString MimeTypeOfFormat(const std::string& formatName)
{
    // The name is lowercased and its spaces become hyphens, so "Catalog Nodes" maps to the prefix
    // plus "catalog-nodes".
    QString name = QString::fromStdString(formatName).toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("application/x-quorvat.") + name;
}

QString NodesToPlainText(const TTavObjs& nodes)
{
    QString text;
    for (TTavObj* question : ExpandSelection(nodes, 'F')) {
        // Each question gets its title, a blank line, then its question and answer texts, each
        // followed by a blank line; empty parts are skipped and questions are joined by CR LF.
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += Title(question) + QStringLiteral("\r\n\r\n");
        for (TTavKey key : {Keys::frag, Keys::antw}) {
            QString part = StoredTextToPlain(question, key);
            if (!part.isEmpty())
                text += part + QStringLiteral("\r\n\r\n");
        }
    }
    return text;
}

QByteArray NodesToRtf(const TTavObjs& nodes)
{
    // The RTF header declares one Arial font at \fs20, which is 10 points because RTF font sizes
    // are in half-points.
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    auto paragraphs = [](const QString& text) {
        std::string out = StringToRtf(text);
        std::string result;
        for (size_t i = 0; i < out.size(); ++i) {
            // CR LF between paragraphs arrives escaped; make it a paragraph.
            if (out.compare(i, 8, "\\'0d\\'0a") == 0 || out.compare(i, 8, "\\'0D\\'0A") == 0) {
                result += "\\par ";
                // Adding 7 plus the loop's own increment skips the whole 8-character escape.
                i += 7;
            } else {
                result += out[i];
            }
        }
        return result;
    };
    for (TTavObj* question : ExpandSelection(nodes, 'F')) {
        // Each title is bolded inside its own group, so the bold does not spread to the following
        // text.
        rtf += "{\\b " + StringToRtf(Title(question)) + "}\\par\\par ";
        for (TTavKey key : {Keys::frag, Keys::antw}) {
            QString part = StoredTextToPlain(question, key);
            if (!part.isEmpty())
                rtf += paragraphs(part) + "\\par\\par ";
        }
    }
    rtf += "}";
    return QByteArray::fromStdString(rtf);
}

bool TQtClipboard::HasFormat(const std::string& format)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(MimeTypeOfFormat(format));
}

bool TQtClipboard::GetData(const std::string& format, TByteBlock& data)
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QString type = MimeTypeOfFormat(format);
    // When the clipboard is empty or lacks the type, the result is false and `data` is left
    // unchanged.
    if (!mime || !mime->hasFormat(type))
        return false;
    QByteArray bytes = mime->data(type);
    data.assign(bytes.begin(), bytes.end());
    return true;
}

QMimeData* TQtClipboard::MakeMimeData(const std::vector<TClipboardItem>& items,
                                      const TTavObjs& nodes)
{
    auto* mime = new QMimeData;
    for (const TClipboardItem& item : items)
        mime->setData(MimeTypeOfFormat(item.Format),
                      QByteArray(reinterpret_cast<const char*>(item.Data.data()),
                                 qsizetype(item.Data.size())));
    QString text = NodesToPlainText(nodes);
    // Text and RTF are added only when the nodes produce text; the RTF is set under both common
    // MIME names.
    if (!text.isEmpty()) {
        mime->setText(text);
        mime->setData(QStringLiteral("text/rtf"), NodesToRtf(nodes));
        mime->setData(QStringLiteral("application/rtf"), NodesToRtf(nodes));
    }
    return mime;
}

void TQtClipboard::SetData(const std::vector<TClipboardItem>& items, const TTavObjs& nodes)
{
    // Qt's clipboard takes ownership of the QMimeData passed to setMimeData.
    QGuiApplication::clipboard()->setMimeData(MakeMimeData(items, nodes));
}

void InstallQtClipboard()
{
    // As a function-local static, the instance is created on the first call and lives until exit;
    // repeated calls register the same object.
    static TQtClipboard clipboard;
    SetClipboard(&clipboard);
}
