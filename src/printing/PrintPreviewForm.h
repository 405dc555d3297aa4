#pragma once
// The window of the print preview (see PrintPreview.h) and the dialog that
// chooses what the print command prints.

#include "store/TavDefs.h"
#include "textedit/PrintContext.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPrintDialog;
class QPrinter;
class QTextDocument;
class TPagePreview;
class TTavExam;
class TTavObj;

class TPrintPreviewForm : public QDialog, public IPrinterObserver {
    Q_OBJECT
public:
    // 0 questions and answers, 1 questions only, 2 answers only.
    enum TPrintMode { pmBoth = 0, pmQuestions = 1, pmAnswers = 2 };

    TPrintPreviewForm(TTavExam* file, TTavObj* node, TTavKey questionKey, TTavKey answerKey,
                      QWidget* parent = nullptr);
    ~TPrintPreviewForm() override;

    int PrintMode() const { return FPrintMode; }
    void SetPrintMode(int mode);
    // Lays the sheets out again (the page layout or the printer changed).
    void Layout();

    // Applies a text typed into or chosen from the zoom box.
    void ApplyZoomText(const QString& text);
    // The zoom box shows the current scale ("75%").
    void RefreshZoomText();
    QString StatusText() const;
    void RefreshStatus();
    // The title of the preview and of the print job (UTF-8).
    const std::string& Title() const { return FTitle; }
    // All pages; sheets still waiting to be laid out are laid out first.
    int PageCount();
    // Loads the sheets still waiting (the first sheet shows at once, the
    // others follow when the window is idle).
    void CompletePages();

    // Prints through the print dialog and stamps the print date; EAbort when
    // the document is read-only (after the message), nothing on cancel.
    void Print();
    bool IsPrinting() const { return FPrinting; }

    void PrinterChanged(QPrinter* old, QPrinter* now) override;

    TPagePreview* Preview() const { return FPreview; }
    QComboBox* ZoomBox() const { return FZoom; }
    QLabel* StatusLabel() const { return FStatus; }
    QAction* Action(const char* name) const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct TSheet {
        std::unique_ptr<QTextDocument> Clone;
        int Pages;
    };
    void CreateActions();
    void BuildPages();
    TTavKey TakePending();
    void ShowPages();
    int LoadedPages() const;
    void AddSheet(TTavKey key);
    void DrawPage(QPainter& painter, int index) const;
    // The pages printed.
    int PrintPages(QPrinter& printer, int copies);
    void ResetPrinter();

    TTavExam* FFile;
    TTavObj* FNode;
    TTavKey FQuestionKey;
    TTavKey FAnswerKey;
    int FPrintMode = pmBoth;
    bool FPrinting = false;
    std::string FTitle;
    std::vector<TSheet> FSheets;
    std::vector<TTavKey> FPending; // sheets not yet laid out
    QSizeF FPaper;                 // inches
    QSizeF FPageSize;              // in layout units
    TPagePreview* FPreview;
    QComboBox* FZoom;
    QLabel* FStatus;
    std::vector<QAction*> FActions;
};

// "Druckbereich auswählen": the mode in and out; true when confirmed.
bool ChoosePrintMode(int& mode, QWidget* parent);

// Tests: replaces the print dialog's exec (true: print), and the range
// dialog's (runs with the dialog before it would show).
void SetPrintDialogHook(std::function<bool(QPrintDialog&)> hook);
void SetChoosePrintModeHook(std::function<bool(QDialog&)> hook);
