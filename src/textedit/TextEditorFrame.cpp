// The text editor frame: its panes, bars and splitter, loading and storing
// the texts of its node, the notifications of the document, the options of
// the hosting windows, and the keys and focus of the panes.

#include "textedit/TextEditorFrame.h"

#include "richtext/RichTextStorage.h"
#include "shell/Commands.h"
#include "shell/RichEditControl.h"
#include "shell/Settings.h"
#include "store/CatalogNodes.h"
#include "store/PageLayout.h"
#include "support/Errors.h"
#include "textedit/PrintContext.h"
#include "textedit/TextTools.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Thickness of the splitter handle in pixels. ApplySplit and the splitterMoved handler subtract it
// from the frame's height before sharing out the rest.
constexpr int SplitterHeight = 3;
// Least height of each panel. ApplySplit clamps the question's share to it and does not split at
// all when the height cannot give both panels this much.
constexpr int SplitterMinimum = 50;
// Ruler indent beyond the bar width. With 16-pixel bars the ruler starts 9 + 16 = 25 pixels in,
// and with 1-pixel bars it starts 10 pixels in.
constexpr int RulerOffset = 9;
const QColor AnswerColor(255, 255, 153);

// A bar beside a pane, painted in the pane's colour; the box bar paints itself.
class TPaneBar : public QWidget {
public:
    using QWidget::QWidget;
    // Stays invalid until SetPaneColor sets it. While invalid, the bar paints the palette's base
    // colour instead.
    QColor Color;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Color.isValid() ? Color : palette().base().color());
    }
};

// Loads a stored text into a pane; the document lays itself out once at the
// end instead of after every picture.
void LoadPane(TRichEditControl& pane, TTavObj* node, TTavKey key)
{
    // LoadPane still closes the edit block when loading throws, then rethrows. In that case the
    // undo buffer and the modified flag are left as they were.
    QTextCursor batch(pane.document());
    batch.beginEditBlock();
    try {
        LoadFullTextIntoMemo(pane, node, key);
    } catch (...) {
        batch.endEditBlock();
        throw;
    }
    batch.endEditBlock();
    // Loaded text is not an edit. The undo history is emptied and the modified flag cleared, so
    // StoreText writes nothing back until the user changes the pane.
    pane.EmptyUndoBuffer();
    pane.SetModify(false);
}

// Turns the question's plain text into a one-line title. Control characters become spaces, runs of
// spaces shrink to one and leading spaces are dropped. For example "\n  Was ist\tX? " gives "Was
// ist X?".
std::string QuestionTitleFrom(const QString& plain)
{
    QString title;
    for (QChar c : plain) {
        if (c.unicode() < 32)
            c = u' ';
        if (c == u' ' && (title.isEmpty() || title.endsWith(u' ')))
            continue;
        title += c;
    }
    return title.trimmed().toStdString();
}

} // namespace

// Builds a vertical splitter with two panels: the question panel has the optional ruler above a
// bar and the pane, and the answer panel has a bar and the pane. It then wires each pane and
// registers for printer notifications.
TTextEditorFrame::TTextEditorFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TextEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FSplitter = new QSplitter(Qt::Vertical);
    FSplitter->setObjectName(QStringLiteral("TextSplitter"));
    FSplitter->setHandleWidth(SplitterHeight);
    FSplitter->setChildrenCollapsible(false);
    layout->addWidget(FSplitter);

    // Every pane sends its focus and key events through eventFilter and its context menu to
    // ShowPaneMenu. Caret moves and text changes in the format pane invalidate the format; text
    // changes in the answer pane realign the boxes.
    auto makePane = [this](const char* name) {
        auto* pane = new TRichEditControl;
        pane->setObjectName(QString::fromLatin1(name));
        pane->setFrameShape(QFrame::NoFrame);
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pane->setTabChangesFocus(false);
        pane->document()->setUndoRedoEnabled(true);
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        pane->installEventFilter(this);
        connect(pane, &QWidget::customContextMenuRequested, this,
                [this, pane](const QPoint& at) { ShowPaneMenu(pane, at); });
        // FFormatPane is compared when the signal fires, so these handlers follow the pane that
        // eventFilter makes the format pane later on.
        connect(pane, &QTextEdit::cursorPositionChanged, this, [this, pane] {
            if (pane == FFormatPane)
                InvalidateFormat();
        });
        connect(pane->document(), &QTextDocument::contentsChanged, this, [this, pane] {
            if (pane == FFormatPane)
                InvalidateFormat();
            if (pane == FAnswerText)
                ScheduleResync();
        });
        return pane;
    };
    FQuestionText = makePane("QuestionText");
    FAnswerText = makePane("AnswerText");
    // The question pane is the format pane from the start, so the formatting bar has a target
    // before any pane has had the focus.
    FFormatPane = FQuestionText;
    // Scrolling moves the answer's lines against the bar beside it, so the boxes are realigned as
    // well.
    connect(FAnswerText->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { ScheduleResync(); });
    // Links in the question open with the desktop's program.
    FQuestionText->viewport()->installEventFilter(this);
    // A new width breaks the answer's lines anew: the boxes move with them.
    FAnswerText->viewport()->installEventFilter(this);

    FQuestionPanel = new QWidget;
    FQuestionPanel->setObjectName(QStringLiteral("QuestionPanel"));
    auto* questionLayout = new QVBoxLayout(FQuestionPanel);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    questionLayout->setSpacing(0);
    // CreateRuler may return null. Every later use of FRuler checks for that.
    FRuler = CreateRuler(FQuestionText, FQuestionPanel);
    if (FRuler) {
        FRuler->setObjectName(QStringLiteral("Ruler"));
        questionLayout->addWidget(FRuler);
    }
    auto* questionRow = new QHBoxLayout;
    questionRow->setSpacing(0);
    // A TPaneBar is used so that SetPaneColor can cast FQuestionBar back to it. The answer bar is
    // a plain widget that the box bar draws on.
    auto* questionBar = new TPaneBar;
    FQuestionBar = questionBar;
    FQuestionBar->setObjectName(QStringLiteral("QuestionBar"));
    FQuestionBar->setFixedWidth(16);
    questionRow->addWidget(FQuestionBar);
    questionRow->addWidget(FQuestionText);
    questionLayout->addLayout(questionRow);

    FAnswerPanel = new QWidget;
    FAnswerPanel->setObjectName(QStringLiteral("AnswerPanel"));
    auto* answerRow = new QHBoxLayout(FAnswerPanel);
    answerRow->setContentsMargins(0, 0, 0, 0);
    answerRow->setSpacing(0);
    FAnswerBar = new QWidget;
    FAnswerBar->setObjectName(QStringLiteral("AnswerBar"));
    FAnswerBar->setFixedWidth(16);
    answerRow->addWidget(FAnswerBar);
    answerRow->addWidget(FAnswerText);

    FSplitter->addWidget(FQuestionPanel);
    FSplitter->addWidget(FAnswerPanel);
    FQuestionPanel->setMinimumHeight(SplitterMinimum);
    FAnswerPanel->setMinimumHeight(SplitterMinimum);
    // Records the question panel's share of the height in 1/32768. With a frame 403 pixels high,
    // 400 pixels remain; a 100-pixel question panel gives 32768 * 100 / 400 = 8192. Changes made
    // by ApplySplit itself are skipped, so its clamping never overwrites the stored ratio.
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] {
        if (FApplyingSplit)
            return;
        int total = FSplitter->height() - SplitterHeight;
        if (total > 0)
            FSplitRatio = int(int64_t(32768) * FQuestionPanel->height() / total);
    });

    // The box bar draws on the answer bar. It must exist before SetPaneColor(1), which passes the
    // answer colour to it.
    FMcBox = std::make_unique<TMcBox>();
    FMcBox->SetBar(FAnswerBar);
    SetPaneColor(0, FQuestionText->palette().color(QPalette::Base));
    SetPaneColor(1, AnswerColor);
    connect(FMcBox.get(), &TMcBox::StatesChanged, this, [this] { emit FormatChanged(); });

    CreateActions();
    RegisterPrinterNotification(this);
}

TTextEditorFrame::~TTextEditorFrame()
{
    UnregisterPrinterNotification(this);
    // FDestroying makes ShowObject drop the node without StoreText and without reloading the
    // panes.
    FDestroying = true;
    ShowObject(nullptr);
    // The filters are removed so that events raised while the child widgets are torn down do not
    // reach this frame's eventFilter.
    FQuestionText->removeEventFilter(this);
    FAnswerText->removeEventFilter(this);
    FQuestionText->viewport()->removeEventFilter(this);
    FAnswerText->viewport()->removeEventFilter(this);
    FMcBox->SetBar(nullptr);
}

// ---------------------------------------------------------------- node and panes

void TTextEditorFrame::Register(TTavFile* file)
{
    FFile = file;
    if (FFile)
        FFile->AddObserver(this);
}

void TTextEditorFrame::Unregister()
{
    if (FFile)
        FFile->RemoveObserver(this);
    FFile = nullptr;
}

// FDestroying stays set. From now on every ShowObject only drops the node, so the frame stores
// nothing and loads no other node.
void TTextEditorFrame::Detach()
{
    FDestroying = true;
    ShowObject(nullptr);
}

// Steps in order: store the edits under the old node, move the observer from the old file to the
// new node's file, then reload both panes. Showing the same node again returns early, so it
// neither reloads nor discards edits.
void TTextEditorFrame::ShowObject(TTavObj* node)
{
    if (node == FNode)
        return;
    if (FDestroying) {
        Unregister();
        FNode = nullptr;
        return;
    }
    StoreText();
    Unregister();
    FNode = node;
    Register(node ? node->File : nullptr);
    ReloadPanes(3);
}

void TTextEditorFrame::ReloadPanes(int bits)
{
    ApplyPrintWidth();
    bool documentReadOnly = FFile && FFile->IsReadOnly();
    // A pane is read-only when the frame is read-only, when no node is shown, or when its key is
    // 0. Otherwise it follows the file's read-only state.
    auto paneReadOnly = [&](TTavKey key) {
        if (FReadOnly || !FNode || key == 0)
            return true;
        return documentReadOnly;
    };
    // Bit 1 reloads the question pane, except in session mode 2, where the question pane keeps
    // what it shows.
    if ((bits & 1) && FSessionMode != 2) {
        LoadPane(*FQuestionText, TopObjectKey ? FNode : nullptr, TopObjectKey);
        FQuestionText->setReadOnly(paneReadOnly(TopObjectKey));
        SetLiveSpelling(FQuestionText, !FReadOnly && !FQuestionText->isReadOnly());
    }
    // The answer pane shows the node only while the second window is visible. Its boxes come from
    // the node's mcls child, and only while the box bar is shown.
    TTavObj* answerNode = FShowSecondWindow ? FNode : nullptr;
    TTavObj* boxNode =
        FShowMultipleChoiceBar && answerNode ? Child(answerNode, Keys::mcls) : nullptr;
    // In session mode 1, a question without boxes shows an empty answer pane.
    if (FSessionMode == 1 && !boxNode)
        answerNode = nullptr;
    if (bits & 2) {
        // In session mode 2, a question with boxes keeps its answer pane and box states as they
        // are.
        if (!(FSessionMode == 2 && boxNode)) {
            LoadPane(*FAnswerText, BottomObjectKey ? answerNode : nullptr, BottomObjectKey);
            FAnswerText->setReadOnly(!answerNode || paneReadOnly(BottomObjectKey));
            if (boxNode) {
                // BuildFromText reads the answer text that was just loaded, so it must follow
                // LoadPane. LoadFromNode then reads the box node.
                FMcBox->BuildFromText(*FAnswerText);
                FMcBox->LoadFromNode(boxNode);
            } else {
                FMcBox->ClearEntries();
            }
            // Loading is not an edit, so StoreText finds no changed boxes.
            FMcBox->SetModified(false);
        }
        SetLiveSpelling(FAnswerText, !FReadOnly && FSessionMode != 1 && !FAnswerText->isReadOnly());
    }
    SetPaneTitles();
    // In session mode 1 the boxes stay answerable even though the answer text is not editable.
    if (FSessionMode == 1)
        FMcBox->SetReadOnly(false);
    else
        FMcBox->SetReadOnly(FReadOnly || !answerNode || documentReadOnly);
    if (FRuler)
        FRuler->setEnabled(!(FReadOnly || !answerNode || documentReadOnly));
    InvalidateFormat();
}

void TTextEditorFrame::StoreText()
{
    // Nothing is stored without a node, in read-only mode, or when nothing changed. The answer
    // pane counts only while the second window is shown, and the boxes only while their bar is
    // shown.
    if (!FNode || FReadOnly)
        return;
    bool question = FQuestionText->GetModify();
    bool answer = FShowSecondWindow && FAnswerText->GetModify();
    bool boxes = FShowMultipleChoiceBar && FMcBox->Modified();
    if (!question && !answer && !boxes)
        return;
    // While FSavingDepth is above zero, TavFileNotify ignores the change notices this save causes,
    // so the text just stored is not reloaded over the panes. The counter is also lowered when an
    // exception passes through.
    ++FSavingDepth;
    try {
        TTavFile* file = FNode->File;
        // A question fragment without a title gets one made from its text. It is a separate
        // transaction, so it can be undone on its own.
        if (TopObjectKey == Keys::frag && !Child(FNode, Keys::titl)) {
            std::string title = QuestionTitleFrom(FQuestionText->toPlainText());
            if (!title.empty()) {
                auto step = file->BeginTransaction();
                try {
                    ObjSetText(FNode, Keys::titl, title);
                    step->Commit("Automatische Beschreibung");
                } catch (const ETavError&) {
                    // A character the document's code page cannot hold: no
                    // title is made, and the text is stored all the same.
                    step->Rollback();
                }
            }
        }
        // All writes go into one transaction, so a single undo takes back the question, the answer
        // and the boxes together.
        auto step = file->BeginTransaction();
        if (question)
            SaveFullTextFromMemo(*FQuestionText, FNode, TopObjectKey, false);
        if (answer)
            SaveFullTextFromMemo(*FAnswerText, FNode, BottomObjectKey, false);
        if (boxes)
            FMcBox->SaveToNode(FNode);
        // The node's revs child is touched only when the transaction actually changed something.
        if (step->HasChanges())
            ObjOrInteger(FNode, Keys::revs, 2, 0);
        step->Commit("Text bearbeiten");
        // The modified flags are cleared only after the commit succeeds. If anything throws they
        // stay set, so the next StoreText tries again.
        FQuestionText->SetModify(false);
        FAnswerText->SetModify(false);
        FMcBox->SetModified(false);
    } catch (...) {
        --FSavingDepth;
        throw;
    }
    --FSavingDepth;
}

void TTextEditorFrame::SetPaneTitles()
{
    // A pane's title is kept as its document's DocumentTitle. Without a node the description is
    // "?".
    QString description =
        FNode ? QString::fromStdString(DescribeObject(FNode, false)) : QStringLiteral("?");
    if (FShowSecondWindow) {
        FQuestionText->document()->setMetaInformation(QTextDocument::DocumentTitle,
                                                      QStringLiteral("Frage zu ") + description);
        FAnswerText->document()->setMetaInformation(QTextDocument::DocumentTitle,
                                                    QStringLiteral("Antwort zu ") + description);
    } else {
        FQuestionText->document()->setMetaInformation(QTextDocument::DocumentTitle, description);
    }
}

void TTextEditorFrame::TavFileNotify(int code, TTavBaseClass* object)
{
    // At idle, the reload bits collected from change notices are applied once. std::exchange
    // clears them first, so notices raised during the reload start a new set.
    if (code == tnIdle) {
        if (int pending = std::exchange(FPendingReload, 0))
            ReloadPanes(pending);
        return;
    }
    // Skips busy-phase codes, notices about the file itself, and nodes of other files.
    if (!FNode || code >= tnBusy || !object || object == static_cast<TTavBaseClass*>(FFile))
        return;
    auto* node = static_cast<TTavObj*>(object);
    if (node->File != FFile)
        return;
    // True when n is the shown node or lies below it.
    auto inside = [this](TTavObj* n) {
        for (TTavObj* p = n; p; p = p->Parent)
            if (p == FNode)
                return true;
        return false;
    };
    // True when n is the shown node or one of its ancestors.
    auto holds = [this](TTavObj* n) {
        for (TTavObj* p = FNode; p; p = p->Parent)
            if (p == n)
                return true;
        return false;
    };
    switch (code) {
    case tnChanged:
        // A change below the node whose key matches a pane marks that pane for reload at the next
        // idle. For example, an edit to the antw child sets bit 2. The box node also counts as the
        // answer pane.
        if (inside(node) && FSavingDepth == 0) {
            if (node->Key == TopObjectKey)
                FPendingReload |= 1;
            else if (node->Key == BottomObjectKey || node->Key == Keys::mcls)
                FPendingReload |= 2;
        }
        break;
    case tnMoved:
        // Moving the node or an ancestor, or replacing the node's title, changes its description,
        // so the pane titles are rebuilt.
        if (holds(node) || (node->Key == Keys::titl && node->Parent == FNode))
            SetPaneTitles();
        break;
    case tnDeleting:
        // The flags are cleared before ShowObject, so its StoreText writes nothing into a node
        // that is being deleted.
        if (holds(node)) {
            FQuestionText->SetModify(false);
            FAnswerText->SetModify(false);
            FMcBox->SetModified(false);
            ShowObject(nullptr);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- options

void TTextEditorFrame::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    // The save command is hidden in both modes, while undo and redo are shown only when the frame
    // is editable. The reload applies the new mode to both panes.
    FActions.UndoText->setVisible(!readOnly);
    FActions.RedoText->setVisible(!readOnly);
    FActions.SaveText->setVisible(false);
    ReloadPanes(3);
}

void TTextEditorFrame::SetSessionMode(int mode)
{
    FSessionMode = mode;
    FMcBox->SetMode(mode);
    // Live spelling in the answer pane is off while a session asks the question.
    SetLiveSpelling(FAnswerText, !FReadOnly && mode != 1 && !FAnswerText->isReadOnly());
    // Only a switch to mode 2 with a node shown reloads the panes. In other modes the panes keep
    // what they show until the next reload.
    if (mode == 2 && FNode)
        ReloadPanes(3);
}

void TTextEditorFrame::SetShowRuler(bool show)
{
    FShowRuler = show;
    if (FRuler)
        FRuler->setVisible(show);
}

void TTextEditorFrame::SetShowSecondWindow(bool show)
{
    FShowSecondWindow = show;
    FAnswerPanel->setVisible(show);
    // A hidden answer pane stops being the active pane and the format pane, so formatting and edit
    // commands never target it.
    if (!show) {
        if (FActivePane == FAnswerText)
            FActivePane = nullptr;
        if (FFormatPane == FAnswerText)
            FFormatPane = FQuestionText;
    }
    ApplySplit();
}

void TTextEditorFrame::SetShowMultipleChoiceBar(bool show)
{
    if (!FShowMultipleChoiceBar)
        return;
    FShowMultipleChoiceBar = show;
    // The bars are 16 pixels wide with the box bar and 1 pixel without it. The ruler's margin
    // moves with them, so it stays over the text.
    int width = show ? 16 : 1;
    FQuestionBar->setFixedWidth(width);
    FAnswerBar->setFixedWidth(width);
    if (FRuler)
        FRuler->setContentsMargins(RulerOffset + width, 0, 0, 0);
}

void TTextEditorFrame::SetPaneColor(int pane, const QColor& color)
{
    TRichEditControl* target = pane == 0 ? FQuestionText : FAnswerText;
    QPalette p = target->palette();
    p.setColor(QPalette::Base, color);
    target->setPalette(p);
    if (pane == 0) {
        // This cast holds because the constructor made FQuestionBar a TPaneBar. The answer colour
        // goes to the box bar instead, which paints the answer bar.
        static_cast<TPaneBar*>(FQuestionBar)->Color = color;
        FQuestionBar->update();
    } else {
        FMcBox->SetColor(color);
    }
}

void TTextEditorFrame::SetPrintContext(TPrintContext* context)
{
    // A null context brings back wrapping at the widget's width.
    FPrintContext = context;
    ApplyPrintWidth();
}

void TTextEditorFrame::PrinterChanged(QPrinter* old, QPrinter* now)
{
    if (FPrintContext)
        FPrintContext->PrinterChanged(old, now);
    ApplyPrintWidth();
}

// While a print context is attached, both panes wrap at the printed line width. That width comes
// from the page layout in the node's slay child, or from a layout loaded from nothing when there
// is no node.
void TTextEditorFrame::ApplyPrintWidth()
{
    if (!FPrintContext) {
        for (TRichEditControl* pane : {FQuestionText, FAnswerText})
            pane->setLineWrapMode(QTextEdit::WidgetWidth);
        return;
    }
    TPageLayout layout;
    layout.LoadLayout(FNode ? Child(FNode, Keys::slay) : nullptr);
    int widthTwips = FPrintContext->LineWidthTwips(layout.GetMargins());
    // The panes lay out in screen pixels: the printed width at the screen's resolution.
    int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // Twips to pixels with rounding: 1440 twips make an inch, and adding 720 rounds halves up. For
    // example, 9360 twips at 96 dpi give (898560 + 720) / 1440 = 624 pixels.
    int pixels = int((int64_t(widthTwips) * dpi + 720) / 1440);
    for (TRichEditControl* pane : {FQuestionText, FAnswerText}) {
        pane->setLineWrapMode(QTextEdit::FixedPixelWidth);
        // Clamped to at least one pixel, so a zero or negative printed width still leaves a wrap
        // width.
        pane->setLineWrapColumnOrWidth(std::max(pixels, 1));
    }
}

void TTextEditorFrame::LoadSettings(const QString& name)
{
    // The value is read from "<name>.SplitPosition" in the Windows section. The current ratio is
    // the default: at first 10922, about one third.
    FSplitRatio = AppSettings().ReadInteger(QStringLiteral("Windows"),
                                            name + QStringLiteral(".SplitPosition"), FSplitRatio);
    ApplySplit();
}

void TTextEditorFrame::SaveSettings(const QString& name)
{
    AppSettings().WriteInteger(QStringLiteral("Windows"), name + QStringLiteral(".SplitPosition"),
                               FSplitRatio);
}

void TTextEditorFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The new height is shared out again by the stored ratio.
    ApplySplit();
}

void TTextEditorFrame::ApplySplit()
{
    // Only the second window uses the split. With a frame 603 pixels high, the ratio 10922 gives
    // top = 10922 * 600 / 32768 = 199, leaving 401 for the answer. The question panel is then
    // clamped to between 50 and total - 50 pixels.
    if (!FShowSecondWindow)
        return;
    int total = height() - SplitterHeight;
    if (total < 2 * SplitterMinimum)
        return;
    int top = int(int64_t(FSplitRatio) * total / 32768);
    top = std::clamp(top, SplitterMinimum, total - SplitterMinimum);
    // FApplyingSplit makes the splitterMoved handler ignore any move while the sizes are set, so
    // clamping cannot change the stored ratio.
    FApplyingSplit = true;
    FSplitter->setSizes({top, total - top});
    FApplyingSplit = false;
}

// ---------------------------------------------------------------- boxes

void TTextEditorFrame::ScheduleResync()
{
    // Many edits, scrolls or resizes in one event pass lead to a single Resync once control
    // returns to the event loop. The timer belongs to the frame, so it cannot fire after the frame
    // is gone.
    if (FResyncPending)
        return;
    FResyncPending = true;
    QTimer::singleShot(0, this, [this] { Resync(); });
}

void TTextEditorFrame::Resync()
{
    // The flag is cleared first, so a change made during the resync schedules another one.
    FResyncPending = false;
    if (FShowMultipleChoiceBar && FMcBox->Count() > 0)
        FMcBox->Resync(*FAnswerText);
}

void TTextEditorFrame::ToggleMultipleChoice()
{
    if (FMcBox->Count() > 0)
        FMcBox->ClearEntries();
    else
        FMcBox->BuildFromText(*FAnswerText);
    // Both toggling on and toggling off count as a change. StoreText writes the boxes when the bar
    // is shown.
    FMcBox->SetModified(true);
    emit FormatChanged();
}

// ---------------------------------------------------------------- events

void TTextEditorFrame::ShowPaneMenu(TRichEditControl* pane, const QPoint& position)
{
    QMenu menu(this);
    // Spelling suggestions for a wrongly spelt word under the click come first, followed by a
    // separator.
    if (AddSpellingActions(&menu, pane, position))
        menu.addSeparator();
    // The command states are refreshed, so the menu's undo, redo and clipboard entries match the
    // pane right now.
    UpdateActions();
    menu.addAction(FActions.UndoText);
    menu.addAction(FActions.RedoText);
    menu.addSeparator();
    menu.addAction(FActions.CutText);
    menu.addAction(FActions.CopyText);
    menu.addAction(FActions.PasteText);
    // The position comes in viewport coordinates, so it is mapped from the pane's viewport.
    menu.exec(pane->viewport()->mapToGlobal(position));
}

bool TTextEditorFrame::eventFilter(QObject* watched, QEvent* event)
{
    auto* pane = qobject_cast<TRichEditControl*>(watched);
    if (pane) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // The pane that gets the focus becomes the format pane. FocusOut does not reset that,
            // so the formatting bar keeps acting on the last pane after the focus moves elsewhere.
            FActivePane = pane;
            FFormatPane = pane;
            InvalidateFormat();
            emit PaneFocused(pane == FQuestionText ? 3 : 4);
            break;
        case QEvent::FocusOut:
            if (FActivePane == pane)
                FActivePane = nullptr;
            emit PaneFocused(0);
            break;
        case QEvent::ShortcutOverride: {
            // The pane's own keys win over the window's commands of the same keys.
            auto* key = static_cast<QKeyEvent*>(event);
            // Accepting Ctrl+D and Ctrl+P here makes Qt deliver them to the pane as key presses,
            // where the KeyPress case runs the format commands.
            if (key->modifiers() == Qt::ControlModifier &&
                (key->key() == Qt::Key_D || key->key() == Qt::Key_P)) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() == Qt::ControlModifier) {
                // Ctrl+Page Up and Ctrl+Page Down move the focus to the other pane, but only while
                // the answer pane is shown.
                if ((key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) &&
                    FShowSecondWindow) {
                    (pane == FQuestionText ? FAnswerText : FQuestionText)->setFocus();
                    return true;
                }
                if (key->key() == Qt::Key_D) {
                    RunCommand([this] { FormatCharacter(); });
                    return true;
                }
                if (key->key() == Qt::Key_P) {
                    RunCommand([this] { FormatParagraph(); });
                    return true;
                }
            }
            break;
        }
        default:
            break;
        }
    } else if (watched == FAnswerText->viewport() && event->type() == QEvent::Resize) {
        // A new viewport width breaks the answer's lines again, so the boxes must follow.
        ScheduleResync();
    } else if (watched == FQuestionText->viewport() &&
               event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QString link = FQuestionText->anchorAt(mouse->position().toPoint());
        // Only a left-button release over an anchor opens a link. Ordinary clicks and selections
        // are left alone.
        if (mouse->button() == Qt::LeftButton && !link.isEmpty())
            QDesktopServices::openUrl(QUrl(link));
    }
    // The base filter returns false, so the pane still handles every event this filter did not
    // claim.
    return QWidget::eventFilter(watched, event);
}
