/*
 * Lists the forms a clipboard payload offers, lets the user pick one in a small dialog, and
 * inserts the chosen form into a rich-edit pane. PasteForms probes RTF, HTML, plain text and
 * picture in that order. The dialog shows one caption per form in the order it is given, and
 * Chosen maps the selected row back to its form, so the form it returns can be passed to PasteAs.
 * RtfOf serves both the probe and the paste, so both test the same MIME types the same way.
 */
#include "textedit/PasteSpecialDialog.h"

#include "richedit/RtfReader.h"
#include "richedit/SealedHtml.h"
#include "shell/RichEditControl.h"
#include "support/Stream.h"
#include "support/UserInteraction.h"

#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// RTF as other programs put it on the clipboard.
QByteArray RtfOf(const QMimeData* data)
{
    // The three MIME names are tried in this order, and the first whose bytes pass LooksLikeRtf
    // wins; a type that is present but fails the test is skipped rather than ending the search.
    for (const char* type : {"text/rtf", "application/rtf", "text/richtext"}) {
        QString name = QString::fromLatin1(type);
        if (!data->hasFormat(name))
            continue;
        QByteArray bytes = data->data(name);
        if (LooksLikeRtf(std::string_view(bytes.constData(), size_t(bytes.size()))))
            return bytes;
    }
    // An empty array means no RTF was found, which is why callers test isEmpty.
    return {};
}

} // namespace

QString PasteFormCaption(TPasteForm form)
{
    switch (form) {
    case TPasteForm::Rtf:
        return QStringLiteral("Formatierter Text (RTF)");
    case TPasteForm::Html:
        return QStringLiteral("HTML");
    case TPasteForm::PlainText:
        return QStringLiteral("Unformatierter Text");
    case TPasteForm::Picture:
        return QStringLiteral("Bild");
    }
    // Reached only for a value outside the four enumerators, which gets an empty caption.
    return {};
}

std::vector<TPasteForm> PasteForms(const QMimeData* data)
{
    std::vector<TPasteForm> forms;
    if (!data)
        return forms;
    // RTF is offered only when the bytes look like RTF, not merely when the type is present.
    if (!RtfOf(data).isEmpty())
        forms.push_back(TPasteForm::Rtf);
    if (data->hasHtml())
        forms.push_back(TPasteForm::Html);
    if (data->hasText())
        forms.push_back(TPasteForm::PlainText);
    // An image type whose data does not convert to a non-null QImage is not offered, which matches
    // the null check PasteAs makes before inserting.
    if (data->hasImage() && !qvariant_cast<QImage>(data->imageData()).isNull())
        forms.push_back(TPasteForm::Picture);
    return forms;
}

bool PasteAs(TRichEditControl* pane, const QMimeData* data, TPasteForm form)
{
    if (!data)
        return false;
    // This is a copy of the pane's cursor. The HTML and text branches edit the copy and hand it
    // back with setTextCursor, while RTF and pictures go through pane methods instead.
    QTextCursor cursor = pane->textCursor();
    switch (form) {
    case TPasteForm::Rtf: {
        QByteArray rtf = RtfOf(data);
        if (rtf.isEmpty())
            return false;
        // The memory stream wraps rtf's bytes, and rtf stays alive until StreamIn returns.
        TConstMemoryStream stream(rtf.constData(), false, rtf.size());
        pane->StreamIn(stream, SF_RTF | SFF_SELECTION);
        break;
    }
    case TPasteForm::Html:
        if (!data->hasHtml())
            return false;
        // Read without fetching anything the HTML names.
        if (!InsertSealedHtml(cursor, data->html())) {
            // A failed HTML insert warns the user and returns false, so the caller treats nothing
            // as pasted.
            UserInteraction().Message(TMsgKind::Warning, HtmlTooDeepMessage(), TMsgButtons::Ok);
            return false;
        }
        pane->setTextCursor(cursor);
        break;
    case TPasteForm::PlainText: {
        if (!data->hasText())
            return false;
        QString text = data->text();
        // CRLF is replaced before lone CR so each \r\n becomes one break, not two; for example
        // "a\r\nb\rc" becomes "a\nb\nc".
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        cursor.insertText(text);
        pane->setTextCursor(cursor);
        break;
    }
    case TPasteForm::Picture: {
        QImage image = data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
        if (image.isNull())
            return false;
        pane->InsertObject(StaticPictureObject(image));
        break;
    }
    }
    // Runs after each successful branch so the insertion point scrolls into view.
    pane->ensureCursorVisible();
    return true;
}

TPasteSpecialDialog::TPasteSpecialDialog(const std::vector<TPasteForm>& forms, QWidget* parent)
    : QDialog(parent), FForms(forms)
{
    setWindowTitle(QStringLiteral("Inhalte einfügen"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Einfügen als:"), this));
    FList = new QListWidget(this);
    for (TPasteForm form : forms)
        FList->addItem(PasteFormCaption(form));
    // Row 0 is the first form in the list.
    FList->setCurrentRow(0);
    layout->addWidget(FList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

TPasteForm TPasteSpecialDialog::Chosen() const
{
    int row = FList->currentRow();
    // An out-of-range row, such as no current row, falls back to the first form, so FForms must
    // not be empty.
    return row >= 0 && row < int(FForms.size()) ? FForms[size_t(row)] : FForms.front();
}
