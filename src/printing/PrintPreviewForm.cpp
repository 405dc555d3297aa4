/*
 * Lays out an exam's question and answer sheets as pages of the application printer, then shows or
 * prints them. Each sheet is loaded into a rich edit window, cloned for the device, given the
 * exam's margins as root frame margins and paginated at the paper size in layout units; the sheets
 * then form one page sequence that DrawPage indexes. BuildPages lays out the first sheet at once
 * and defers the rest to a zero-delay timer, and PageCount forces them before printing. Print sets
 * the printer to one copy and repeats pages itself, stamps the print date only when pages were
 * emitted, then lays out again; printer notifications are ignored while FPrinting is set.
 */
#include "printing/PrintPreviewForm.h"

#include "printing/DocumentSettingsDialog.h"
#include "printing/ExamSheetPrint.h"
#include "printing/ExamSheets.h"
#include "printing/PagePreview.h"
#include "printing/PrintCatalogDialog.h"
#include "printing/PrintPreview.h"
#include "richedit/RichEditPrint.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "shell/Commands.h"
#include "shell/Images.h"
#include "shell/Settings.h"
#include "shell/WindowPlacement.h"
#include "store/TavExam.h"
#include "store/TavObj.h"
#include "store/TavUndo.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Same static-hook pattern: when set, it replaces the print dialog's exec and its return value
// decides whether to print.
std::function<bool(QPrintDialog&)>& PrintDialogHook()
{
    static std::function<bool(QPrintDialog&)> hook;
    return hook;
}

// ApplyZoomText matches the last three entries by position from the end, so the keyword entries
// must stay last and in this order.
const char* const ZoomItems[] = {"500%", "250%", "150%",         "100%",        "75%",        "50%",
                                 "25%",  "10%",  "Seitenbreite", "Ganze Seite", "Zwei Seiten"};

// Indexed by print mode 0..2, both for the mode action captions and for the title prefix.
const char* const ModeCaptions[] = {"Fragen und Antworten", "Nur Fragen", "Nur Antworten"};

// The paper of the printer in inches.
QSizeF PaperInches(QPrinter& printer)
{
    // fullRectPoints covers the whole paper, not the printable area, at 72 points per inch;
    // 595×842 points give about 8.26×11.69 inches.
    QSizeF points = printer.pageLayout().fullRectPoints().size();
    return QSizeF(points.width() / 72, points.height() / 72);
}

// Holds the wait cursor while pages are built; nested holders share it.
class TWaitCursor {
public:
    // Qt stacks override cursors, so a nested holder pushes another entry and pops only that one.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

void SetPrintDialogHook(std::function<bool(QPrintDialog&)> hook)
{
    PrintDialogHook() = std::move(hook);
}

TPrintPreviewForm::TPrintPreviewForm(TTavExam* file, TTavObj* node, TTavKey questionKey,
                                     TTavKey answerKey, QWidget* parent)
    : QDialog(parent), FFile(file), FNode(EnsureExamTexts(node)), FQuestionKey(questionKey),
      FAnswerKey(answerKey)
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Seitenansicht"));
    resize(645, 432);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolbar = new QToolBar(QStringLiteral("Seitenansicht"), this);
    toolbar->setFloatable(false);
    toolbar->setMovable(false);
    FPreview = new TPagePreview(this);
    FPreview->setObjectName(QStringLiteral("Preview"));
    FZoom = new QComboBox(this);
    FZoom->setObjectName(QStringLiteral("ZoomComboBox"));
    FZoom->setEditable(true);
    // Eleven matches the number of ZoomItems, so the whole list shows without scrolling.
    FZoom->setMaxVisibleItems(11);
    FZoom->setMinimumWidth(80);
    // NoInsert keeps typed values out of the list, so the keyword positions counted from the end
    // stay fixed.
    FZoom->setInsertPolicy(QComboBox::NoInsert);
    for (const char* item : ZoomItems)
        FZoom->addItem(QString::fromUtf8(item));
    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("StatusText"));
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(FStatus, 1);
    CreateActions();
    auto action = [this](const char* name) { return Action(name); };
    toolbar->addAction(action("PrintAction"));
    toolbar->addAction(action("SetupPrinterAction"));
    toolbar->addAction(action("DocumentSetupAction"));
    toolbar->addSeparator();
    toolbar->addAction(action("QuestionsAndAnswersAction"));
    toolbar->addAction(action("QuestionsOnlyAction"));
    toolbar->addAction(action("AnswersOnlyAction"));
    toolbar->addSeparator();
    toolbar->addAction(action("OnePageAction"));
    toolbar->addAction(action("TwoPagesAction"));
    toolbar->addSeparator();
    toolbar->addWidget(FZoom);
    toolbar->addSeparator();
    toolbar->addAction(action("ClosePreviewAction"));
    layout->addWidget(toolbar);
    layout->addWidget(FPreview, 1);
    layout->addWidget(status);

    // Every view change refreshes the status line and keeps the one- and two-page toggles in step
    // with the preview's column count, whatever caused the change.
    connect(FPreview, &TPagePreview::ViewChanged, this, [this] {
        RefreshStatus();
        Action("OnePageAction")->setChecked(FPreview->Columns() == 1);
        Action("TwoPagesAction")->setChecked(FPreview->Columns() == 2);
    });
    // Typed text applies only on Return; a pick from the list applies through activated.
    connect(FZoom->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { ApplyZoomText(FZoom->lineEdit()->text()); });
    connect(FZoom, &QComboBox::activated, this,
            [this](int index) { ApplyZoomText(FZoom->itemText(index)); });

    // A provisional title; BuildPages replaces it with the mode caption prefixed.
    FTitle = DescribeObject(FNode, true);
    LoadWindowPlacement(AppSettings(), QStringLiteral("Windows"), QStringLiteral("PrintPreview"),
                        this);
    // Layout runs synchronously, so a caller that never shows the form, such as the print command,
    // already has the first sheet.
    Layout();
    // last: a failure above leaves no observer behind
    RegisterPrinterNotification(this);
}

TPrintPreviewForm::~TPrintPreviewForm()
{
    UnregisterPrinterNotification(this);
}

void TPrintPreviewForm::done(int result)
{
    // Saving in done keeps the geometry from both accept and reject while the window still exists.
    SaveWindowPlacement(AppSettings(), QStringLiteral("Windows"), QStringLiteral("PrintPreview"),
                        this);
    QDialog::done(result);
}

QAction* TPrintPreviewForm::Action(const char* name) const
{
    // Linear search by object name, null for an unknown name; callers use the result directly, so
    // names must match those given in CreateActions.
    for (QAction* a : FActions)
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

void TPrintPreviewForm::CreateActions()
{
    // Each trigger goes through RunCommand with the given callable; an icon of -1 leaves the
    // action without an icon.
    auto add = [this](const char* name, const char* caption, int icon, auto execute) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        if (icon >= 0)
            a->setIcon(Images::MenuIcon(icon));
        connect(a, &QAction::triggered, this, [execute] { RunCommand(execute); });
        FActions.push_back(a);
        return a;
    };
    add("PrintAction", "Drucken", 4, [this] { Print(); });
    add("SetupPrinterAction", "Drucker &einrichten...", 59,
        [this] { ExecutePrinterSetup(this); }); // a change arrives as a printer change
    add("DocumentSetupAction", "Seitenlayout...", 56, [this] {
        // Only a confirmed page layout lays the sheets out again.
        if (ShowDocumentSettingsDialog(FNode, this))
            Layout();
    });
    QAction* one = add("OnePageAction", "&Ganze Seite", 60, [this] {
        // Fitting the whole page changes the scale, so the zoom box is rewritten after it.
        FPreview->ShowWholePage();
        RefreshZoomText();
    });
    QAction* two = add("TwoPagesAction", "&Zwei Seiten", 61, [this] { FPreview->ShowTwoPages(); });
    one->setCheckable(true);
    // Starts checked to match showEvent, which fits the whole page on every show.
    one->setChecked(true);
    two->setCheckable(true);
    const char* modeNames[] = {"QuestionsAndAnswersAction", "QuestionsOnlyAction",
                               "AnswersOnlyAction"};
    for (int mode = 0; mode < 3; ++mode) {
        // Captions and icons follow the mode index; icons 62 to 64 are the same ones the range
        // dialog uses.
        QAction* a = add(modeNames[mode], ModeCaptions[mode], 62 + mode,
                         [this, mode] { SetPrintMode(mode); });
        a->setCheckable(true);
        // FPrintMode is still pmBoth here, so only the first mode action starts checked.
        a->setChecked(mode == FPrintMode);
    }
    add("ClosePreviewAction", "Schließen", -1, [this] { accept(); });
}

void TPrintPreviewForm::SetPrintMode(int mode)
{
    // A relayout happens only on a real change, but the checks are always reset, since a triggered
    // checkable action toggles itself: clicking the active mode would otherwise leave it
    // unchecked.
    if (mode != FPrintMode) {
        FPrintMode = mode;
        BuildPages();
    }
    const char* modeNames[] = {"QuestionsAndAnswersAction", "QuestionsOnlyAction",
                               "AnswersOnlyAction"};
    for (int m = 0; m < 3; ++m)
        Action(modeNames[m])->setChecked(m == FPrintMode);
}

void TPrintPreviewForm::Layout()
{
    BuildPages();
}

void TPrintPreviewForm::AddSheet(TTavKey key)
{
    TExamMarginsMm m = ExamMarginsMm(FNode);
    std::unique_ptr<TTextDocumentRichEditWindow> memo = RichEditWindow();
    LoadFullTextIntoMemo(*memo, FNode, key);
    TSheet sheet{std::unique_ptr<QTextDocument>(CloneForDevice(*memo->Document())), 0};
    // frame margins are given at 96 per inch; Qt scales them to the layout
    auto px = [](double mm) { return mm * 96 / 25.4; };
    QTextFrameFormat frame = sheet.Clone->rootFrame()->frameFormat();
    frame.setLeftMargin(px(m.Left));
    frame.setTopMargin(px(m.Top));
    frame.setRightMargin(px(m.Right));
    frame.setBottomMargin(px(m.Bottom));
    // Padding and border are cleared so that only the exam's margins offset the text.
    frame.setPadding(0);
    frame.setBorder(0);
    sheet.Clone->rootFrame()->setFrameFormat(frame);
    // Setting a page size makes the document paginate itself; pageCount then counts the pages of
    // this sheet alone.
    sheet.Clone->setPageSize(FPageSize);
    sheet.Pages = sheet.Clone->pageCount();
    FSheets.push_back(std::move(sheet));
}

void TPrintPreviewForm::BuildPages()
{
    TWaitCursor wait;
    // Clearing FPending means a timer left from an earlier build only finishes whatever this build
    // queues.
    FSheets.clear();
    FPending.clear();
    // The paper is read again on every build, which is how a printer change reaches the layout.
    FPaper = PaperInches(*ApplicationPrinter());
    // Inches times the layout resolution; if that were 96, 8.27×11.69 inches would give about
    // 794×1123 units.
    FPageSize = QSizeF(FPaper.width() * RichTextLayoutDpi(), FPaper.height() * RichTextLayoutDpi());
    // Questions are queued unless only answers print, answers unless only questions; no node or a
    // zero key queues nothing and leaves the preview empty.
    if (FNode && FQuestionKey != 0 && FPrintMode != pmAnswers)
        FPending.push_back(FQuestionKey);
    if (FNode && FAnswerKey != 0 && FPrintMode != pmQuestions)
        FPending.push_back(FAnswerKey);
    // The clamp keeps an out-of-range mode from indexing past ModeCaptions.
    FTitle = NewFormat("{1} - {0}",
                       {ModeCaptions[std::clamp(FPrintMode, 0, 2)], DescribeObject(FNode, true)});
    // The first sheet at once, so that its first page shows; the others are
    // appended as soon as the window is idle.
    if (!FPending.empty())
        AddSheet(TakePending());
    ShowPages();
    FPreview->ScrollToRow(0);
    RefreshStatus();
    // a timer left from an earlier build only completes this one early
    if (!FPending.empty())
        QTimer::singleShot(0, this, [this] { RunCommand([this] { CompletePages(); }); });
}

TTavKey TPrintPreviewForm::TakePending()
{
    // First in, first out, so questions stay before answers in the page order.
    TTavKey key = FPending.front();
    FPending.erase(FPending.begin());
    return key;
}

void TPrintPreviewForm::CompletePages()
{
    // Returns at once when nothing waits, so a stray timer or repeated PageCount calls cost
    // nothing.
    if (FPending.empty())
        return;
    TWaitCursor wait;
    while (!FPending.empty())
        AddSheet(TakePending());
    ShowPages();
    RefreshStatus();
}

void TPrintPreviewForm::ShowPages()
{
    // The preview receives the loaded page count and the paper in inches, and calls DrawPage back
    // for each page index.
    FPreview->SetPages(LoadedPages(), FPaper, [this](QPainter& p, int i) { DrawPage(p, i); });
}

int TPrintPreviewForm::PageCount()
{
    // Forces the deferred sheets so the count covers every page, as the print dialog's range
    // needs.
    CompletePages();
    return LoadedPages();
}

int TPrintPreviewForm::LoadedPages() const
{
    int n = 0;
    for (const TSheet& s : FSheets)
        n += s.Pages;
    return n;
}

void TPrintPreviewForm::DrawPage(QPainter& painter, int index) const
{
    // Sheets are walked by subtracting their page counts: with sheets of 3 and 2 pages, index 4
    // skips the first (4−3=1) and draws page 1 of the second; an index past the end draws nothing.
    for (const TSheet& s : FSheets) {
        if (index >= s.Pages) {
            index -= s.Pages;
            continue;
        }
        painter.save();
        // The painter arrives in inch units (PrintPages scales by the printer's resolution), so
        // dividing by the layout resolution maps layout units onto inches.
        painter.scale(1 / RichTextLayoutDpi(), 1 / RichTextLayoutDpi());
        // The clone is one tall laid-out document; shifting it up by index page heights and
        // drawing only that page's rectangle shows just that page.
        painter.translate(0, -index * FPageSize.height());
        DrawLaidOutRichText(painter, *s.Clone,
                            QRectF(QPointF(0, index * FPageSize.height()), FPageSize));
        painter.restore();
        return;
    }
}

void TPrintPreviewForm::ApplyZoomText(const QString& text)
{
    QString t = text.trimmed();
    // is(n) compares with the n-th item from the end, ignoring case: 1 "Zwei Seiten", 2 "Ganze
    // Seite", 3 "Seitenbreite".
    auto is = [&](int fromEnd) {
        return t.compare(FZoom->itemText(FZoom->count() - fromEnd), Qt::CaseInsensitive) == 0;
    };
    if (is(1)) {
        FPreview->ShowTwoPages();
    } else if (is(2)) {
        FPreview->ShowWholePage();
    } else if (is(3)) {
        FPreview->ShowPageWidth();
    } else {
        bool ok = false;
        // Percent signs are stripped, so "75" and "75%" both give 75; the scale is clamped to
        // 10..500, so "800%" gives 500, and text that is no number changes nothing.
        int value = QString(t).remove(QLatin1Char('%')).trimmed().toInt(&ok);
        if (ok)
            FPreview->SetFixedScale(std::clamp(value, 10, 500));
    }
    // The box is always rewritten to the actual scale, which also replaces rejected text.
    RefreshZoomText();
}

void TPrintPreviewForm::RefreshZoomText()
{
    FZoom->setEditText(QString::number(FPreview->Scale()) + QLatin1Char('%'));
}

QString TPrintPreviewForm::StatusText() const
{
    int columns = FPreview->Columns();
    // TopRow is zero-based and pages one-based: with two columns and top row 3, first is page 7.
    int first = FPreview->TopRow() * columns + 1;
    if (first < 0)
        first = 0;
    // Two columns by two rows from page 7 make last 10; both are then capped at the loaded page
    // count.
    int last = first + columns * FPreview->Rows() - 1;
    int n = LoadedPages();
    first = std::min(first, n);
    last = std::min(last, n);
    // first is 0 only when no page is loaded, which picks the first format, showing only the
    // count.
    std::string_view format = first == 0     ? "{0}: {2} Seite|+n"
                              : first < last ? "{0}: Seiten {1}-{3} von {2}"
                                             : "{0}: Seite {1} von {2}";
    return QString::fromStdString(
        NewFormat(n, format, {TMsgArg::UserText(FTitle), first, n, last}));
}

void TPrintPreviewForm::RefreshStatus()
{
    FStatus->setText(StatusText());
}

void TPrintPreviewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every show starts fitted to the whole page, matching the checked one-page action.
    FPreview->ShowWholePage();
    RefreshZoomText();
}

void TPrintPreviewForm::Print()
{
    // The read-only check comes first because a print writes the print date into the exam.
    if (FFile && FFile->IsReadOnly()) {
        ShowError("Zum Drucken der Arbeit benötigen Sie Schreibzugriff!");
        throw EAbort();
    }
    QPrinter* printer = ApplicationPrinter();
    // PageCount runs before the dialog so the range spans every sheet; std::max keeps the range at
    // 1..1 when there are no pages.
    int n = PageCount();
    QPrintDialog dialog(printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setMinMax(1, std::max(1, n));
    dialog.setFromTo(1, std::max(1, n));
    bool accepted =
        PrintDialogHook() ? PrintDialogHook()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return;
    // The chosen copy count is taken and the printer set to one copy, since PrintPages repeats
    // pages itself; the count is put back on every path.
    int copies = printer->copyCount();
    // While FPrinting is set, PrinterChanged ignores notifications, so the sheets are not rebuilt
    // during the job.
    FPrinting = true;
    try {
        printer->setCopyCount(1);
        printer->setDocName(QString::fromStdString(FTitle));
        CheckPrinterChange();
        // the date only when pages were really printed
        if (PrintPages(*printer, copies) > 0 && FNode)
            StampPrintDate(FNode);
    } catch (...) {
        // The error path restores the same state as the normal path and lays the pages out again
        // before rethrowing.
        FPrinting = false;
        printer->setCopyCount(copies);
        ResetPrinter();
        throw;
    }
    FPrinting = false;
    printer->setCopyCount(copies);
    ResetPrinter();
}

int TPrintPreviewForm::PrintPages(QPrinter& printer, int copies)
{
    int n = LoadedPages();
    int from = 1;
    int to = n;
    // Only an explicit page range narrows the output: 2..9 with 5 pages prints 2..5, and a range
    // wholly beyond the last page leaves from above to, so nothing prints.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(n, printer.toPage() > 0 ? printer.toPage() : n);
    }
    copies = std::max(1, copies);
    std::vector<int> order;
    // Collated copies repeat the whole range (1,2,3,1,2,3); otherwise each page repeats
    // (1,1,2,2,3,3). Indices are stored zero-based for DrawPage.
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            for (int p = from; p <= to; ++p)
                order.push_back(p - 1);
    } else {
        for (int p = from; p <= to; ++p)
            for (int c = 0; c < copies; ++c)
                order.push_back(p - 1);
    }
    if (order.empty())
        return 0;
    QPainter painter;
    if (!painter.begin(&printer))
        throw ETavError("Der Druckauftrag konnte nicht gestartet werden.");
    // Painter origin is the printable area; translating back by its offset puts the origin at the
    // paper corner, and scaling by the resolution makes one unit one inch, as DrawPage expects.
    QRectF paintRect = printer.pageLayout().paintRectPixels(printer.logicalDpiX());
    for (size_t i = 0; i < order.size(); ++i) {
        // newPage is needed only between pages, because begin opens the first one.
        if (i > 0 && !printer.newPage())
            throw ETavError("Der Druckauftrag konnte nicht fortgesetzt werden.");
        painter.save();
        painter.translate(-paintRect.left(), -paintRect.top());
        painter.scale(printer.logicalDpiX(), printer.logicalDpiY());
        DrawPage(painter, order[i]);
        painter.restore();
    }
    if (!painter.end())
        throw ETavError("Der Druckauftrag konnte nicht abgeschlossen werden.");
    return int(order.size());
}

void TPrintPreviewForm::ResetPrinter()
{
    // Laying out again reads the printer's paper size anew.
    Layout();
}

void TPrintPreviewForm::PrinterChanged(QPrinter*, QPrinter*)
{
    // Changes during a job are skipped; Print calls ResetPrinter itself once the job ends.
    if (!FPrinting)
        ResetPrinter();
}
