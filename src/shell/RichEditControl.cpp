#include "shell/RichEditControl.h"

#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"
#include "richedit/SealedHtml.h"
#include "support/Stream.h"
#include "support/UserInteraction.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextDocument>

#include <memory>

namespace {

const QString RtfMimeTypes[] = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                QStringLiteral("text/richtext")};

QByteArray RtfFrom(const QMimeData* source)
{
    for (const QString& type : RtfMimeTypes) {
        if (!source->hasFormat(type))
            continue;
        QByteArray data = source->data(type);
        if (LooksLikeRtf(std::string_view(data.constData(), size_t(data.size()))))
            return data;
    }
    return {};
}

} // namespace

TRichEditControl::TRichEditControl(QWidget* parent)
    : QTextEdit(parent), TTextDocumentRichEditWindow(QTextEdit::document(), false)
{
    // The widget's font is the document's default font; an explicit one keeps
    // a font change of the parent from overriding it.
    setFont(QFont(QStringLiteral("Arial"), 10));
    setTabStopDistance(48); // 720 twips
    setAutoFormatting(QTextEdit::AutoNone);
}

TRichEditControl::~TRichEditControl() = default;

void TRichEditControl::SetDefaultCharFormat(const TCharFormat& format)
{
    TTextDocumentRichEditWindow::SetDefaultCharFormat(format);
    // Keep the widget's font in step: the edit hands its font to the document
    // whenever the widget's font changes.
    QFont font = Document()->defaultFont();
    if (font != this->font())
        setFont(font);
}

void TRichEditControl::Reformat(int position)
{
    TTextDocumentRichEditWindow::Reformat(position);
    viewport()->update();
}

QRect TRichEditControl::GetClientRect()
{
    return viewport()->rect();
}

QPoint TRichEditControl::GetScrollPos()
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TRichEditControl::SetScrollPos(QPoint position)
{
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

QMimeData* TRichEditControl::createMimeDataFromSelection() const
{
    // The edit's own data lists a fixed set of formats; its content is taken
    // over into plain data that can carry RTF as well.
    std::unique_ptr<QMimeData> own(QTextEdit::createMimeDataFromSelection());
    auto* data = new QMimeData;
    if (own)
        for (const QString& format : own->formats())
            data->setData(format, own->data(format));
    QTextCursor selection = textCursor();
    if (selection.hasSelection()) {
        TRtfWriteOptions options;
        options.Objects = TRtfObjectMode::Groups;
        std::string rtf =
            WriteRtf(*document(), selection.selectionStart(), selection.selectionEnd(), options);
        QByteArray bytes(rtf.data(), qsizetype(rtf.size()));
        data->setData(RtfMimeTypes[0], bytes);
        data->setData(RtfMimeTypes[1], bytes);
    }
    return data;
}

bool TRichEditControl::canInsertFromMimeData(const QMimeData* source) const
{
    return !RtfFrom(source).isEmpty() || QTextEdit::canInsertFromMimeData(source);
}

void TRichEditControl::insertFromMimeData(const QMimeData* source)
{
    QByteArray rtf = RtfFrom(source);
    if (rtf.isEmpty() && source->hasHtml() && acceptRichText() && !isReadOnly()) {
        // HTML of other programs is read without fetching what it names.
        QTextCursor cursor = textCursor();
        if (InsertSealedHtml(cursor, source->html())) {
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
        UserInteraction().Message(TMsgKind::Warning, HtmlTooDeepMessage(), TMsgButtons::Ok);
        return;
    }
    if (rtf.isEmpty()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    TConstMemoryStream stream(rtf.constData(), false, rtf.size());
    StreamIn(stream, SF_RTF | SFF_SELECTION);
    ensureCursorVisible();
}

QTextCursor TRichEditControl::Selection() const
{
    return textCursor();
}

void TRichEditControl::SetSelectionCursor(const QTextCursor& cursor)
{
    setTextCursor(cursor);
}

void TRichEditControl::SetRedraw(bool on)
{
    setUpdatesEnabled(on);
    if (on)
        viewport()->update();
}
