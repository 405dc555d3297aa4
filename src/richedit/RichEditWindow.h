#pragma once
// IRichEditWindow on a QTextDocument. The hidden control (RichEditWindow())
// owns its document and keeps the selection itself; the visible control in
// the widgets library wraps a QTextEdit on the same base.

#include "richedit/IRichEditWindow.h"

#include <QPoint>
#include <QTextCursor>

#include <memory>

class QTextDocument;

class TRichEditWindowBase : public IRichEditWindow {
public:
    void BeginUpdate() override;
    void EndUpdate() override;
    void Clear() override;

protected:
    // Redrawing goes off with the first BeginUpdate and on with the last EndUpdate.
    virtual void SetRedraw(bool on) { (void)on; }
    int UpdateCount() const { return FUpdateCount; }

private:
    int FUpdateCount = 0;
};

class TTextDocumentRichEditWindow : public TRichEditWindowBase {
public:
    // With `owns` the document is deleted with the window.
    TTextDocumentRichEditWindow(QTextDocument* document, bool owns);
    ~TTextDocumentRichEditWindow() override;
    TTextDocumentRichEditWindow(const TTextDocumentRichEditWindow&) = delete;
    TTextDocumentRichEditWindow& operator=(const TTextDocumentRichEditWindow&) = delete;

    QTextDocument* Document() const { return FDocument; }

    void Clear() override;
    void Reformat(int position) override;
    QRect GetClientRect() override;
    void SetSelection(int start, int end) override;
    void GetSelection(int& start, int& end) override;
    TCharFormat GetSelectionCharFormat() override;
    void SetSelectionCharFormat(const TCharFormat& format) override;
    void SetDefaultCharFormat(const TCharFormat& format) override;
    void SetAllCharFormat(const TCharFormat& format) override;
    TParaFormat GetParaFormat() override;
    void SetParaFormat(const TParaFormat& format) override;
    void StreamIn(TStream& source, uint32_t format) override;
    void StreamOut(TStream& target, uint32_t format) override;
    QString GetTextRange(int start, int end) override;
    int GetTextLength() override;
    bool GetModify() override;
    void SetModify(bool modified) override;
    void EmptyUndoBuffer() override;
    QPoint GetScrollPos() override;
    void SetScrollPos(QPoint position) override;
    int GetObjectCount() override;
    TRichEditObject GetObject(int index) override;
    void InsertObject(const TRichEditObject& object) override;
    void CloseObjects(int mode) override;

protected:
    // The selection; the visible control uses its editor's cursor.
    virtual QTextCursor Selection() const { return FCursor; }
    virtual void SetSelectionCursor(const QTextCursor& cursor) { FCursor = cursor; }

private:
    QTextDocument* FDocument;
    bool FOwns;
    QTextCursor FCursor;
    QPoint FScroll;
    QTextCharFormat FDefaultFormat;

    std::vector<int> ObjectPositions();
};

// Conversions between the format records and Qt's formats.
TCharFormat CharFormatFromQt(const QTextCharFormat& format, const QFont& defaultFont);
// Applies the masked fields of `format` to `target`.
void ApplyCharFormat(const TCharFormat& format, QTextCharFormat& target);
TParaFormat ParaFormatFromQt(const QTextBlock& block);
void ApplyParaFormat(const TParaFormat& format, QTextBlockFormat& target);

// The hidden control: 640 x 480, font "Arial" 10 pt, empty, owning its document.
std::unique_ptr<TTextDocumentRichEditWindow> RichEditWindow();
