#pragma once
// The visible rich-text control: a text edit whose own document is the one
// IRichEditWindow works on, so that loading, saving, formats and objects act
// on what the user sees. The selection is the edit's text cursor; suspended
// redrawing is the widget's updates switched off. Positions count as in the
// hidden control (same document model and code).

#include "richedit/RichEditWindow.h"

#include <QTextEdit>

class TRichEditControl : public QTextEdit, public TTextDocumentRichEditWindow {
    Q_OBJECT

public:
    // Font "Arial" 10 pt, tab stops every 720 twips, empty.
    explicit TRichEditControl(QWidget* parent = nullptr);
    ~TRichEditControl() override;

    // The document is the edit's own for the whole life of the control.
    void setDocument(QTextDocument*) = delete;

    void SetDefaultCharFormat(const TCharFormat& format) override;
    void Reformat(int position) override;
    QRect GetClientRect() override;
    QPoint GetScrollPos() override;
    void SetScrollPos(QPoint position) override;

protected:
    // The clipboard and drag-and-drop carry RTF with the objects as groups,
    // so that pictures and objects keep their data when copied; RTF from
    // other programs is read the same way.
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

    QTextCursor Selection() const override;
    void SetSelectionCursor(const QTextCursor& cursor) override;
    void SetRedraw(bool on) override;
};
