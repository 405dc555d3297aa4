/*
 * Shows an RTF fragment as a word-wrapped label that takes no interaction. The fragment is wrapped
 * in a full RTF document with a two-colour table, parsed into a text document, and shown as that
 * document's HTML. The RTF and the trimmed plain text are kept alongside.
 */
#include "sessions/RtfLabel.h"

#include "richedit/RichEditText.h"
#include "richedit/RtfReader.h"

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
    // Colour 1 is red and colour 2 blue, for \cf1 and \cf2 in the body.
    FRtf = "{\\rtf1\\ansi{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}{" +
           EscapeRtfNonAscii(body) + "}}";
    QTextDocument document;
    document.setDefaultFont(font());
    ReadRtf(document, FRtf);
    FPlain = document.toPlainText().trimmed();
    QString html = document.toHtml();
    setText(html);
}

void TRtfLabel::Clear()
{
    FRtf.clear();
    FPlain.clear();
    setText({});
}
