/*
 * Shows short RTF texts in a read-only, word-wrapped label. The RTF is read into a QTextDocument,
 * every character is given the label's own font family and size, and the label receives the result
 * as HTML. SetRtfBody and SetRtf store the RTF in FRtf, and Show stores the trimmed plain text in
 * FPlain.
 */
#include "exams/RtfLabel.h"

#include "richedit/RichEditText.h"
#include "richedit/RtfReader.h"

#include <QTextCursor>
#include <QTextDocument>

TRtfLabel::TRtfLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

std::string EscapeRtfNonAscii(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    QString text = QString::fromStdString(utf8);
    // Walks UTF-16 units. Units below 128 are copied as single bytes, so braces and control words
    // in the body pass unchanged; every other unit goes through StringToRtf on its own.
    for (QChar c : text) {
        if (c.unicode() < 128)
            out += char(c.unicode());
        else
            out += StringToRtf(QString(c));
    }
    return out;
}

void TRtfLabel::SetRtfBody(const std::string& body)
{
    static const std::string head =
        "{\\rtf1\\ansi{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}{";
    std::string escaped = EscapeRtfNonAscii(body);
    FRtf = head + escaped + "}}";
    Show(FRtf);
}

void TRtfLabel::SetRtf(const std::string& rtf)
{
    FRtf = rtf;
    Show(rtf);
}

void TRtfLabel::Show(const std::string& rtf)
{
    QTextDocument document;
    ReadRtf(document, rtf);
    // The label's own font and size (RTF without \fs reads as 12 points).
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontFamilies({font().family()});
    // QFont reports pointSizeF() as -1 when the size was set in pixels, so 9 points is used then.
    format.setFontPointSize(font().pointSizeF() > 0 ? font().pointSizeF() : 9);
    all.mergeCharFormat(format);
    // Taken after the merge, so the plain text matches what the label shows.
    FPlain = document.toPlainText().trimmed();
    setText(document.toHtml());
}

void TRtfLabel::Clear()
{
    FRtf.clear();
    FPlain.clear();
    setText({});
}
