#include "shell/RichEditControl.h"

#include <QScrollBar>
#include <QTextDocument>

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

QRect TRichEditControl::GetClientRect() { return viewport()->rect(); }

QPoint TRichEditControl::GetScrollPos()
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TRichEditControl::SetScrollPos(QPoint position)
{
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

QTextCursor TRichEditControl::Selection() const { return textCursor(); }

void TRichEditControl::SetSelectionCursor(const QTextCursor& cursor) { setTextCursor(cursor); }

void TRichEditControl::SetRedraw(bool on)
{
    setUpdatesEnabled(on);
    if (on)
        viewport()->update();
}
