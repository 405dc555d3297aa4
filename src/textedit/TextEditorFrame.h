#pragma once
// The editor of the two rich texts of one node: the question pane above,
// the answer pane (light yellow) below, the box bar beside the answer pane
// and the ruler above the question pane. Loads and stores the texts with
// their pictures, offers the character and paragraph commands, and breaks
// the lines like the printed page when a print context is attached. The
// catalog window shows it for the selected question; exams and sessions
// show it for their texts.

#include "store/TavFile.h"
#include "textedit/McBox.h"
#include "textedit/PrintContext.h"

#include <QWidget>

#include <memory>

class QAction;
class QSplitter;
class TEmptyEditor;
class TRichEditControl;

class TTextEditorFrame : public QWidget, public ITavFileObserver, public IPrinterObserver {
    Q_OBJECT
public:
    explicit TTextEditorFrame(QWidget* parent = nullptr);
    ~TTextEditorFrame() override;

    // The node whose texts are shown (none: both panes empty). Stores the
    // old node's texts first.
    void ShowObject(TTavObj* node);
    TTavObj* Node() const { return FNode; }
    // Forgets the node without storing (its window goes with the document).
    void Detach();
    // Stores what was edited in one undo step "Text bearbeiten" (an empty
    // title first becomes the question text, in its own step).
    void StoreText();
    // Bit 0 the question pane, bit 1 the answer pane.
    void ReloadPanes(int bits);

    TTavKey TopObjectKey = Keys::frag;
    TTavKey BottomObjectKey = Keys::antw;
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return FReadOnly; }
    // 0 editing, 1 a session asks the question, 2 it shows the solution.
    void SetSessionMode(int mode);
    int SessionMode() const { return FSessionMode; }
    void SetShowRuler(bool show);
    void SetShowSecondWindow(bool show);
    void SetShowMultipleChoiceBar(bool show);
    bool ShowMultipleChoiceBar() const { return FShowMultipleChoiceBar; }
    // Pane 0 question, 1 answer.
    void SetPaneColor(int pane, const QColor& color);
    // The panes break their lines at the printed width while attached.
    void SetPrintContext(TPrintContext* context);
    void PrinterChanged(QPrinter* old, QPrinter* now) override;

    // The height share of the question pane, in 1/32768.
    int SplitRatio() const { return FSplitRatio; }
    void LoadSettings(const QString& name);
    void SaveSettings(const QString& name);

    // Formatting bar.
    bool CanFormat();
    QString GetFontName();
    int GetFontSize(); // half points
    QString GetFontSizeText();
    QString SetFontName(const QString& name);
    bool SetFontSize(const QString& text, QString& normalised);

    // Edit commands 0 cut, 1 copy, 2 paste, 3 delete on pane 3 (question),
    // 4 (answer) or 5 (the active pane); flag 8 pastes a chosen form.
    bool QueryEditCommand(int command, int flags, int pane);
    bool ExecuteEditCommand(int command, int flags, int pane);

    TRichEditControl* QuestionText() const { return FQuestionText; }
    TRichEditControl* AnswerText() const { return FAnswerText; }
    TRichEditControl* ActivePane() const { return FActivePane; }
    // Pane 3 question, 4 answer, 5 the active one (none when not shown).
    TRichEditControl* Pane(int pane) const { return PaneOf(pane); }
    TRichEditControl* FormatPane() const { return FFormatPane; }
    TMcBox* McBox() const { return FMcBox.get(); }
    QWidget* Ruler() const { return FRuler; }

    // The frame's commands, for the host's menus and toolbars.
    struct TActions {
        QAction *Bold, *Italics, *Underline, *Strike, *Subscript, *Superscript;
        QAction *AlignLeft, *AlignCentered, *AlignRight, *AlignJustified;
        QAction *IncreaseIndent, *DecreaseIndent, *Numbering, *Bullets;
        QAction *PasteSpecial, *InsertPicture, *InsertSymbol, *InsertObject, *InsertFile;
        QAction *UndoText, *RedoText, *SaveText, *SaveSelection, *MultipleChoice;
        QAction *CutText, *CopyText, *PasteText, *FormatParagraph, *FormatCharacter;
    };
    const TActions& Actions() const { return FActions; }
    // The enabled and checked states of the commands.
    void UpdateActions();

    // The commands themselves.
    void ToggleMultipleChoice();
    void FormatParagraph();
    void FormatCharacter();
    void InsertPictureFile(const QString& fileName);
    void InsertTextFile(const QString& fileName);
    void SaveSelectionToFile(const QString& fileName);

    // ITavFileObserver
    void TavFileNotify(int code, TTavBaseClass* object) override;

signals:
    // A pane got (3 question, 4 answer) or lost (0) the keyboard focus.
    void PaneFocused(int source);
    // The formats at the caret or the commands' states may have changed.
    void FormatChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateActions();
    QAction* NewAction(const char* caption, const std::function<void()>& run);
    void SetPaneTitles();
    void ApplyPrintWidth();
    void ApplySplit();
    void InvalidateFormat();
    void RefreshFormat();
    void ScheduleResync();
    void Resync();
    bool PaneWritable(TRichEditControl* pane) const;
    TRichEditControl* PaneOf(int pane) const;
    void ApplyCharEffect(uint32_t mask, uint32_t effect);
    void ApplyAlignment(uint16_t alignment);
    void ShowPaneMenu(TRichEditControl* pane, const QPoint& position);
    void Register(TTavFile* file);
    void Unregister();

    TTavObj* FNode = nullptr;
    TTavFile* FFile = nullptr;
    bool FReadOnly = false;
    bool FShowRuler = true;
    bool FShowMultipleChoiceBar = true;
    bool FShowSecondWindow = true;
    int FSessionMode = 0;
    int FPendingReload = 0;
    int FSavingDepth = 0;
    int FSplitRatio = 10922;
    bool FApplyingSplit = false;
    bool FResyncPending = false;
    bool FDestroying = false;
    TPrintContext* FPrintContext = nullptr;

    QSplitter* FSplitter;
    QWidget* FQuestionPanel;
    QWidget* FAnswerPanel;
    QWidget* FQuestionBar;
    QWidget* FAnswerBar;
    QWidget* FRuler = nullptr;
    TRichEditControl* FQuestionText;
    TRichEditControl* FAnswerText;
    TRichEditControl* FActivePane = nullptr;
    TRichEditControl* FFormatPane;
    std::unique_ptr<TMcBox> FMcBox;
    TActions FActions{};
};
