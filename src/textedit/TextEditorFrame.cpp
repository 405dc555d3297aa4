#include "textedit/TextEditorFrame.h"

#include "richedit/RichEditObject.h"
#include "richtext/RichTextStorage.h"
#include "shell/Commands.h"
#include "shell/RichEditControl.h"
#include "shell/Settings.h"
#include "store/CatalogNodes.h"
#include "store/PageLayout.h"
#include "support/Errors.h"
#include "support/Stream.h"
#include "textedit/Measures.h"
#include "textedit/ParagraphDialog.h"
#include "textedit/PrintContext.h"
#include "textedit/TextTools.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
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

constexpr int SplitterHeight = 3;
constexpr int SplitterMinimum = 50;
constexpr int RulerOffset = 9;
constexpr int IndentStep = 360; // twips
const QColor AnswerColor(255, 255, 153);

// A bar beside a pane, painted in the pane's colour; the box bar paints itself.
class TPaneBar : public QWidget {
public:
    using QWidget::QWidget;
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
    QTextCursor batch(pane.document());
    batch.beginEditBlock();
    try {
        LoadFullTextIntoMemo(pane, node, key);
    } catch (...) {
        batch.endEditBlock();
        throw;
    }
    batch.endEditBlock();
    pane.EmptyUndoBuffer();
    pane.SetModify(false);
}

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
    FFormatPane = FQuestionText;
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
    FRuler = CreateRuler(FQuestionText, FQuestionPanel);
    if (FRuler) {
        FRuler->setObjectName(QStringLiteral("Ruler"));
        questionLayout->addWidget(FRuler);
    }
    auto* questionRow = new QHBoxLayout;
    questionRow->setSpacing(0);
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
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] {
        if (FApplyingSplit)
            return;
        int total = FSplitter->height() - SplitterHeight;
        if (total > 0)
            FSplitRatio = int(int64_t(32768) * FQuestionPanel->height() / total);
    });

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
    FDestroying = true;
    ShowObject(nullptr);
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

void TTextEditorFrame::Detach()
{
    FDestroying = true;
    ShowObject(nullptr);
}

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
    auto paneReadOnly = [&](TTavKey key) {
        if (FReadOnly || !FNode || key == 0)
            return true;
        return documentReadOnly;
    };
    if ((bits & 1) && FSessionMode != 2) {
        LoadPane(*FQuestionText, TopObjectKey ? FNode : nullptr, TopObjectKey);
        FQuestionText->setReadOnly(paneReadOnly(TopObjectKey));
        SetLiveSpelling(FQuestionText, !FReadOnly && !FQuestionText->isReadOnly());
    }
    TTavObj* answerNode = FShowSecondWindow ? FNode : nullptr;
    TTavObj* boxNode =
        FShowMultipleChoiceBar && answerNode ? Child(answerNode, Keys::mcls) : nullptr;
    if (FSessionMode == 1 && !boxNode)
        answerNode = nullptr;
    if (bits & 2) {
        if (!(FSessionMode == 2 && boxNode)) {
            LoadPane(*FAnswerText, BottomObjectKey ? answerNode : nullptr, BottomObjectKey);
            FAnswerText->setReadOnly(!answerNode || paneReadOnly(BottomObjectKey));
            if (boxNode) {
                FMcBox->BuildFromText(*FAnswerText);
                FMcBox->LoadFromNode(boxNode);
            } else {
                FMcBox->ClearEntries();
            }
            FMcBox->SetModified(false);
        }
        SetLiveSpelling(FAnswerText, !FReadOnly && FSessionMode != 1 && !FAnswerText->isReadOnly());
    }
    SetPaneTitles();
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
    if (!FNode || FReadOnly)
        return;
    bool question = FQuestionText->GetModify();
    bool answer = FShowSecondWindow && FAnswerText->GetModify();
    bool boxes = FShowMultipleChoiceBar && FMcBox->Modified();
    if (!question && !answer && !boxes)
        return;
    ++FSavingDepth;
    try {
        TTavFile* file = FNode->File;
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
        auto step = file->BeginTransaction();
        if (question)
            SaveFullTextFromMemo(*FQuestionText, FNode, TopObjectKey, false);
        if (answer)
            SaveFullTextFromMemo(*FAnswerText, FNode, BottomObjectKey, false);
        if (boxes)
            FMcBox->SaveToNode(FNode);
        if (step->HasChanges())
            ObjOrInteger(FNode, Keys::revs, 2, 0);
        step->Commit("Text bearbeiten");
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
    if (code == tnIdle) {
        if (int pending = std::exchange(FPendingReload, 0))
            ReloadPanes(pending);
        return;
    }
    if (!FNode || code >= tnBusy || !object || object == static_cast<TTavBaseClass*>(FFile))
        return;
    auto* node = static_cast<TTavObj*>(object);
    if (node->File != FFile)
        return;
    auto inside = [this](TTavObj* n) {
        for (TTavObj* p = n; p; p = p->Parent)
            if (p == FNode)
                return true;
        return false;
    };
    auto holds = [this](TTavObj* n) {
        for (TTavObj* p = FNode; p; p = p->Parent)
            if (p == n)
                return true;
        return false;
    };
    switch (code) {
    case tnChanged:
        if (inside(node) && FSavingDepth == 0) {
            if (node->Key == TopObjectKey)
                FPendingReload |= 1;
            else if (node->Key == BottomObjectKey || node->Key == Keys::mcls)
                FPendingReload |= 2;
        }
        break;
    case tnMoved:
        if (holds(node) || (node->Key == Keys::titl && node->Parent == FNode))
            SetPaneTitles();
        break;
    case tnDeleting:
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
    FActions.UndoText->setVisible(!readOnly);
    FActions.RedoText->setVisible(!readOnly);
    FActions.SaveText->setVisible(false);
    ReloadPanes(3);
}

void TTextEditorFrame::SetSessionMode(int mode)
{
    FSessionMode = mode;
    FMcBox->SetMode(mode);
    SetLiveSpelling(FAnswerText, !FReadOnly && mode != 1 && !FAnswerText->isReadOnly());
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
        static_cast<TPaneBar*>(FQuestionBar)->Color = color;
        FQuestionBar->update();
    } else {
        FMcBox->SetColor(color);
    }
}

void TTextEditorFrame::SetPrintContext(TPrintContext* context)
{
    FPrintContext = context;
    ApplyPrintWidth();
}

void TTextEditorFrame::PrinterChanged(QPrinter* old, QPrinter* now)
{
    if (FPrintContext)
        FPrintContext->PrinterChanged(old, now);
    ApplyPrintWidth();
}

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
    int pixels = int((int64_t(widthTwips) * dpi + 720) / 1440);
    for (TRichEditControl* pane : {FQuestionText, FAnswerText}) {
        pane->setLineWrapMode(QTextEdit::FixedPixelWidth);
        pane->setLineWrapColumnOrWidth(std::max(pixels, 1));
    }
}

void TTextEditorFrame::LoadSettings(const QString& name)
{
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
    ApplySplit();
}

void TTextEditorFrame::ApplySplit()
{
    if (!FShowSecondWindow)
        return;
    int total = height() - SplitterHeight;
    if (total < 2 * SplitterMinimum)
        return;
    int top = int(int64_t(FSplitRatio) * total / 32768);
    top = std::clamp(top, SplitterMinimum, total - SplitterMinimum);
    FApplyingSplit = true;
    FSplitter->setSizes({top, total - top});
    FApplyingSplit = false;
}

// ---------------------------------------------------------------- boxes

void TTextEditorFrame::ScheduleResync()
{
    if (FResyncPending)
        return;
    FResyncPending = true;
    QTimer::singleShot(0, this, [this] { Resync(); });
}

void TTextEditorFrame::Resync()
{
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
    FMcBox->SetModified(true);
    emit FormatChanged();
}

// ---------------------------------------------------------------- formats

bool TTextEditorFrame::PaneWritable(TRichEditControl* pane) const
{
    return pane && !pane->isReadOnly() && !FReadOnly;
}

TRichEditControl* TTextEditorFrame::PaneOf(int pane) const
{
    switch (pane) {
    case 3:
        return FQuestionText;
    case 4:
        return FShowSecondWindow ? FAnswerText : nullptr;
    case 5:
        return FActivePane;
    default:
        return nullptr;
    }
}

void TTextEditorFrame::InvalidateFormat()
{
    emit FormatChanged();
}

void TTextEditorFrame::RefreshFormat()
{
    if (FResyncPending)
        Resync();
}

bool TTextEditorFrame::CanFormat()
{
    return FFormatPane && PaneWritable(FFormatPane) && FNode;
}

QString TTextEditorFrame::GetFontName()
{
    TCharFormat f = FFormatPane->GetSelectionCharFormat();
    return (f.Mask & CFM_FACE) ? f.FaceName : QString();
}

int TTextEditorFrame::GetFontSize()
{
    TCharFormat f = FFormatPane->GetSelectionCharFormat();
    return (f.Mask & CFM_SIZE) ? FontSizeHalfPoints(f.Height) : 0;
}

QString TTextEditorFrame::GetFontSizeText()
{
    return FontSizeText(GetFontSize());
}

QString TTextEditorFrame::SetFontName(const QString& name)
{
    if (CanFormat() && !name.trimmed().isEmpty()) {
        TCharFormat f;
        f.Mask = CFM_FACE;
        f.FaceName = name.trimmed().left(31);
        FFormatPane->SetSelectionCharFormat(f);
        InvalidateFormat();
    }
    return GetFontName();
}

bool TTextEditorFrame::SetFontSize(const QString& text, QString& normalised)
{
    int32_t twips = 0;
    bool ok = CanFormat() && ParseFontSize(text, twips) && twips > 0;
    if (ok) {
        TCharFormat f;
        f.Mask = CFM_SIZE;
        f.Height = twips;
        FFormatPane->SetSelectionCharFormat(f);
        InvalidateFormat();
    }
    normalised = GetFontSizeText();
    return ok;
}

void TTextEditorFrame::ApplyCharEffect(uint32_t mask, uint32_t effect)
{
    if (!CanFormat())
        return;
    TCharFormat current = FFormatPane->GetSelectionCharFormat();
    TCharFormat f;
    f.Mask = mask;
    bool all = (current.Mask & mask) == mask && (current.Effects & effect) == effect;
    if (mask == CFM_SUBSCRIPT) // subscript and superscript share the mask
        f.Effects = all ? 0 : effect;
    else
        f.Effects = all ? 0 : effect;
    FFormatPane->SetSelectionCharFormat(f);
    InvalidateFormat();
}

void TTextEditorFrame::ApplyAlignment(uint16_t alignment)
{
    if (!CanFormat())
        return;
    TParaFormat f;
    f.Mask = PFM_ALIGNMENT;
    f.Alignment = alignment;
    FFormatPane->SetParaFormat(f);
    InvalidateFormat();
}

// ---------------------------------------------------------------- edit commands

bool TTextEditorFrame::QueryEditCommand(int command, int flags, int pane)
{
    TRichEditControl* target = PaneOf(pane);
    if (!target || command < 0 || command > 3)
        return false;
    if (command != 1 && !PaneWritable(target))
        return false;
    if (command == 2) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data && target->canPaste();
    }
    return target->textCursor().hasSelection();
}

bool TTextEditorFrame::ExecuteEditCommand(int command, int flags, int pane)
{
    if (!QueryEditCommand(command, flags, pane))
        return false;
    TRichEditControl* target = PaneOf(pane);
    switch (command) {
    case 0:
        target->cut();
        break;
    case 1:
        target->copy();
        break;
    case 2:
        if (flags & 8)
            return PasteSpecial(target, this);
        target->paste();
        break;
    case 3:
        target->textCursor().removeSelectedText();
        break;
    }
    return true;
}

// ---------------------------------------------------------------- commands

QAction* TTextEditorFrame::NewAction(const char* caption, const std::function<void()>& run)
{
    auto* action = new QAction(QString::fromUtf8(caption), this);
    connect(action, &QAction::triggered, this, [this, run] {
        RunCommand(run);
        emit FormatChanged();
    });
    return action;
}

void TTextEditorFrame::CreateActions()
{
    TActions& a = FActions;
    auto checkable = [](QAction* action) {
        action->setCheckable(true);
        return action;
    };
    a.Bold = checkable(NewAction("&Fett", [this] { ApplyCharEffect(CFM_BOLD, CFE_BOLD); }));
    a.Bold->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    a.Italics =
        checkable(NewAction("&Kursiv", [this] { ApplyCharEffect(CFM_ITALIC, CFE_ITALIC); }));
    a.Italics->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    a.Underline = checkable(
        NewAction("&Unterstrichen", [this] { ApplyCharEffect(CFM_UNDERLINE, CFE_UNDERLINE); }));
    a.Underline->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    a.Strike = checkable(
        NewAction("&Durchgestrichen", [this] { ApplyCharEffect(CFM_STRIKEOUT, CFE_STRIKEOUT); }));
    a.Strike->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    a.Subscript = checkable(
        NewAction("Tiefgestellt", [this] { ApplyCharEffect(CFM_SUBSCRIPT, CFE_SUBSCRIPT); }));
    // The key right of "Ä" on a German keyboard ("#").
    a.Subscript->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_NumberSign));
    a.Superscript = checkable(
        NewAction("Hochgestellt", [this] { ApplyCharEffect(CFM_SUPERSCRIPT, CFE_SUPERSCRIPT); }));
    a.Superscript->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus));
    a.AlignLeft = checkable(NewAction("&Linksbündig", [this] { ApplyAlignment(PFA_LEFT); }));
    a.AlignCentered = checkable(NewAction("&Zentriert", [this] { ApplyAlignment(PFA_CENTER); }));
    a.AlignRight = checkable(NewAction("&Rechtsbündig", [this] { ApplyAlignment(PFA_RIGHT); }));
    a.AlignJustified = checkable(NewAction("&Blocksatz", [this] { ApplyAlignment(PFA_JUSTIFY); }));
    auto indent = [this](int step) {
        if (!CanFormat())
            return;
        TParaFormat current = FFormatPane->GetParaFormat();
        TParaFormat f;
        f.Mask = PFM_STARTINDENT;
        f.StartIndent = std::max(0, current.StartIndent + step);
        FFormatPane->SetParaFormat(f);
    };
    a.IncreaseIndent = NewAction("Einzug vergrößern", [indent] { indent(IndentStep); });
    a.DecreaseIndent = NewAction("Einzug verkleiner", [indent] { indent(-IndentStep); });
    auto numbering = [this](uint16_t kind) {
        if (!CanFormat())
            return;
        TParaFormat current = FFormatPane->GetParaFormat();
        TParaFormat f;
        f.Mask = PFM_NUMBERING | PFM_OFFSET | PFM_NUMBERINGSTART | PFM_NUMBERINGSTYLE;
        bool on = (current.Mask & PFM_NUMBERING) &&
                  (kind == PFN_BULLET ? current.Numbering == PFN_BULLET : current.Numbering > 1);
        f.Numbering = on ? uint16_t(PFN_NONE) : kind;
        f.Offset = on ? 0 : 360;
        FFormatPane->SetParaFormat(f);
    };
    a.Numbering = checkable(NewAction("&Nummerierung", [numbering] { numbering(PFN_ARABIC); }));
    a.Bullets = checkable(NewAction("Aufzählung", [numbering] { numbering(PFN_BULLET); }));
    a.PasteSpecial = NewAction("&Inhalte einfügen...", [this] {
        if (FActivePane)
            PasteSpecial(FActivePane, this);
    });
    a.InsertPicture = NewAction("&Grafik einfügen...", [this] {
        QString name = QFileDialog::getOpenFileName(
            this, QStringLiteral("Grafik einfügen"), {},
            QStringLiteral("Grafiken (*.png *.jpg *.jpeg *.gif *.bmp *.wmf);;Alle Dateien (*)"));
        if (!name.isEmpty())
            InsertPictureFile(name);
    });
    a.InsertSymbol = NewAction("&Sonderzeichen einfügen...", [this] {
        if (FActivePane)
            InsertSymbol(FActivePane, this);
    });
    a.InsertObject = NewAction("&Objekt einfügen...", [this] {
        if (FActivePane)
            InsertObjectFile(FActivePane, this);
    });
    a.InsertFile = NewAction("&Datei einfügen...", [this] {
        QString name = QFileDialog::getOpenFileName(
            this, QStringLiteral("Datei einfügen"), {},
            QStringLiteral("Rich Text (*.rtf);;Textdateien (*.txt);;Alle Dateien (*)"));
        if (!name.isEmpty())
            InsertTextFile(name);
    });
    a.UndoText = NewAction("&Rückgängig", [this] {
        if (FActivePane)
            FActivePane->undo();
    });
    a.RedoText = NewAction("&Wiederherstellen", [this] {
        if (FActivePane)
            FActivePane->redo();
    });
    a.SaveText = NewAction("Änderungen &speichern", [this] { StoreText(); });
    a.SaveSelection = NewAction("Kopieren &nach...", [this] {
        QString name =
            QFileDialog::getSaveFileName(this, QStringLiteral("Auswahl speichern"), {},
                                         QStringLiteral("Rich Text (*.rtf);;Textdateien (*.txt)"));
        if (!name.isEmpty())
            SaveSelectionToFile(name);
    });
    a.MultipleChoice =
        checkable(NewAction("&Multiple-Choice-Aufgabe", [this] { ToggleMultipleChoice(); }));
    a.MultipleChoice->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    a.CutText = NewAction("&Ausschneiden", [this] { ExecuteEditCommand(0, 0, 5); });
    a.CopyText = NewAction("&Kopieren", [this] { ExecuteEditCommand(1, 0, 5); });
    a.PasteText = NewAction("&Einfügen", [this] { ExecuteEditCommand(2, 0, 5); });
    a.FormatParagraph = NewAction("&Absatzformat...", [this] { FormatParagraph(); });
    a.FormatCharacter = NewAction("&Zeichenformat...", [this] { FormatCharacter(); });
    // Ctrl+P and Ctrl+D belong to the window elsewhere; the panes take them
    // (see eventFilter), so the keys are only shown here.
    a.FormatParagraph->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    a.FormatParagraph->setShortcutContext(Qt::WidgetShortcut);
    a.FormatCharacter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    a.FormatCharacter->setShortcutContext(Qt::WidgetShortcut);
    a.MultipleChoice->setShortcutContext(Qt::WindowShortcut);
    addAction(a.MultipleChoice);
    for (QAction* action : {a.Bold, a.Italics, a.Underline, a.Strike, a.Subscript, a.Superscript}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    a.SaveText->setVisible(false);
}

void TTextEditorFrame::UpdateActions()
{
    RefreshFormat();
    TActions& a = FActions;
    bool format = CanFormat();
    TCharFormat cf;
    TParaFormat pf;
    if (FFormatPane) {
        cf = FFormatPane->GetSelectionCharFormat();
        pf = FFormatPane->GetParaFormat();
    }
    auto effect = [&](uint32_t mask, uint32_t bit) {
        return (cf.Mask & mask) == mask && (cf.Effects & bit) == bit;
    };
    auto set = [](QAction* action, bool enabled, bool checked = false) {
        action->setEnabled(enabled);
        if (action->isCheckable())
            action->setChecked(checked);
    };
    set(a.Bold, format, effect(CFM_BOLD, CFE_BOLD));
    set(a.Italics, format, effect(CFM_ITALIC, CFE_ITALIC));
    set(a.Underline, format, effect(CFM_UNDERLINE, CFE_UNDERLINE));
    set(a.Strike, format, effect(CFM_STRIKEOUT, CFE_STRIKEOUT));
    set(a.Subscript, format, effect(CFM_SUBSCRIPT, CFE_SUBSCRIPT));
    set(a.Superscript, format, effect(CFM_SUPERSCRIPT, CFE_SUPERSCRIPT));
    bool aligned = pf.Mask & PFM_ALIGNMENT;
    set(a.AlignLeft, format, aligned && pf.Alignment == PFA_LEFT);
    set(a.AlignCentered, format, aligned && pf.Alignment == PFA_CENTER);
    set(a.AlignRight, format, aligned && pf.Alignment == PFA_RIGHT);
    set(a.AlignJustified, format, aligned && pf.Alignment == PFA_JUSTIFY);
    set(a.IncreaseIndent, format);
    set(a.DecreaseIndent, format);
    bool numbered = pf.Mask & PFM_NUMBERING;
    set(a.Numbering, format, numbered && pf.Numbering > 1);
    set(a.Bullets, format, numbered && pf.Numbering == PFN_BULLET);
    bool writable = PaneWritable(FActivePane);
    set(a.PasteSpecial, writable && QueryEditCommand(2, 0, 5));
    set(a.InsertPicture, writable);
    set(a.InsertSymbol, writable);
    set(a.InsertObject, writable);
    set(a.InsertFile, writable);
    set(a.UndoText, FActivePane && FActivePane->document()->isUndoAvailable());
    set(a.RedoText, FActivePane && FActivePane->document()->isRedoAvailable());
    set(a.SaveText, writable);
    set(a.SaveSelection, FActivePane != nullptr);
    bool boxes = FNode && FFile && !FFile->IsReadOnly() && !FReadOnly;
    set(a.MultipleChoice, boxes, FMcBox->Count() > 0);
    set(a.CutText, QueryEditCommand(0, 0, 5));
    set(a.CopyText, QueryEditCommand(1, 0, 5));
    set(a.PasteText, QueryEditCommand(2, 0, 5));
    set(a.FormatParagraph, FActivePane != nullptr);
    set(a.FormatCharacter, FActivePane != nullptr);
}

void TTextEditorFrame::FormatParagraph()
{
    TRichEditControl* pane = FActivePane ? FActivePane : FFormatPane;
    if (!pane)
        return;
    TFormatParagraphDialog dialog(this);
    dialog.LoadFrom(pane->GetParaFormat());
    if (dialog.exec() == QDialog::Accepted && PaneWritable(pane)) {
        pane->SetParaFormat(dialog.Result());
        InvalidateFormat();
    }
}

void TTextEditorFrame::FormatCharacter()
{
    TRichEditControl* pane = FActivePane ? FActivePane : FFormatPane;
    if (!pane)
        return;
    bool ok = false;
    QFont font =
        QFontDialog::getFont(&ok, pane->currentFont(), this, QStringLiteral("Zeichenformat"));
    if (ok && PaneWritable(pane)) {
        pane->setCurrentFont(font);
        InvalidateFormat();
    }
}

void TTextEditorFrame::InsertPictureFile(const QString& fileName)
{
    TRichEditControl* pane = FActivePane ? FActivePane : FFormatPane;
    if (!PaneWritable(pane))
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ETavError("Die Datei \"" + fileName.toStdString() + "\" kann nicht geöffnet werden.");
    QByteArray bytes = file.readAll();
    TBytes data(bytes.begin(), bytes.end());
    TRichEditObject object;
    if (WmfIsMetafile(data)) {
        object.ClassId = CLSID_StaticMetafile;
        object.Metafile = WmfStripPlaceableHeader(data);
        object.NaturalSize = WmfNaturalSizeHimetric(object.Metafile);
        object.Extent = object.NaturalSize;
    } else {
        QImage image = QImage::fromData(bytes);
        if (image.isNull())
            throw ETavError("Die Datei \"" + fileName.toStdString() +
                            "\" enthält keine lesbare Grafik.");
        object = StaticPictureObject(image);
    }
    pane->InsertObject(object);
}

void TTextEditorFrame::InsertTextFile(const QString& fileName)
{
    TRichEditControl* pane = FActivePane ? FActivePane : FFormatPane;
    if (!PaneWritable(pane))
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ETavError("Die Datei \"" + fileName.toStdString() + "\" kann nicht geöffnet werden.");
    QByteArray bytes = file.readAll();
    TConstMemoryStream stream(bytes.constData(), false, bytes.size());
    bool rtf = bytes.startsWith("{\\rtf");
    pane->StreamIn(stream, (rtf ? SF_RTF : SF_TEXT) | SFF_SELECTION);
}

void TTextEditorFrame::SaveSelectionToFile(const QString& fileName)
{
    TRichEditControl* pane = FActivePane ? FActivePane : FFormatPane;
    bool rtf = !fileName.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
    TMemoryStream out;
    int start = 0, end = 0;
    pane->GetSelection(start, end);
    pane->StreamOut(out, (rtf ? SF_RTF : SF_TEXT) | (start != end ? uint32_t(SFF_SELECTION) : 0u));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(out.Data().data()), qint64(out.Data().size())) !=
            qint64(out.Data().size()) ||
        !file.flush()) {
        file.remove();
        throw ETavError("Die Datei \"" + fileName.toStdString() +
                        "\" kann nicht geschrieben werden.");
    }
}

// ---------------------------------------------------------------- events

void TTextEditorFrame::ShowPaneMenu(TRichEditControl* pane, const QPoint& position)
{
    QMenu menu(this);
    if (AddSpellingActions(&menu, pane, position))
        menu.addSeparator();
    UpdateActions();
    menu.addAction(FActions.UndoText);
    menu.addAction(FActions.RedoText);
    menu.addSeparator();
    menu.addAction(FActions.CutText);
    menu.addAction(FActions.CopyText);
    menu.addAction(FActions.PasteText);
    menu.exec(pane->viewport()->mapToGlobal(position));
}

bool TTextEditorFrame::eventFilter(QObject* watched, QEvent* event)
{
    auto* pane = qobject_cast<TRichEditControl*>(watched);
    if (pane) {
        switch (event->type()) {
        case QEvent::FocusIn:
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
        ScheduleResync();
    } else if (watched == FQuestionText->viewport() &&
               event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QString link = FQuestionText->anchorAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && !link.isEmpty())
            QDesktopServices::openUrl(QUrl(link));
    }
    return QWidget::eventFilter(watched, event);
}
