// The commands of the text editor frame: character and paragraph formats,
// the formatting bar's font name and size, the edit commands of the panes,
// the dialogs, and inserting and saving pictures and files.

#include "textedit/TextEditorFrame.h"

#include "richedit/RichEditObject.h"
#include "shell/Commands.h"
#include "shell/Images.h"
#include "shell/RichEditControl.h"
#include "support/Errors.h"
#include "support/Stream.h"
#include "textedit/Measures.h"
#include "textedit/ParagraphDialog.h"
#include "textedit/TextTools.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QMimeData>
#include <QTextDocument>

#include <utility>

namespace {

// Indent change per click, in twips: 360 twips are a quarter inch, at 1440 twips to the inch.
constexpr int IndentStep = 360; // twips

} // namespace

// ---------------------------------------------------------------- formats

bool TTextEditorFrame::PaneWritable(TRichEditControl* pane) const
{
    // Needs a pane that is not read-only itself and a frame that is not read-only. A null pane is
    // never writable.
    return pane && !pane->isReadOnly() && !FReadOnly;
}

// Maps a pane number to a control. 3 is FQuestionText, 4 is FAnswerText only while
// FShowSecondWindow is set, and 5 is the active pane. Any other number, or 4 with the second
// window hidden, yields null, and the edit commands then report false.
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

// Only emits FormatChanged; listeners re-read the formats themselves.
void TTextEditorFrame::InvalidateFormat()
{
    emit FormatChanged();
}

// Resync runs only while FResyncPending is set, so calling this before reading formats costs
// nothing when no resync is pending.
void TTextEditorFrame::RefreshFormat()
{
    if (FResyncPending)
        Resync();
}

// Formatting needs a format pane, that pane writable, and FNode set. When this is false the format
// setters below change nothing.
bool TTextEditorFrame::CanFormat()
{
    return FFormatPane && PaneWritable(FFormatPane) && FNode;
}

// A face is returned only when the selection's format has CFM_FACE in its mask; otherwise the
// result is empty and no name is shown.
QString TTextEditorFrame::GetFontName()
{
    TCharFormat f = FFormatPane->GetSelectionCharFormat();
    return (f.Mask & CFM_FACE) ? f.FaceName : QString();
}

// Returns 0 when the size is not in the mask; otherwise converts the stored height with
// FontSizeHalfPoints.
int TTextEditorFrame::GetFontSize()
{
    TCharFormat f = FFormatPane->GetSelectionCharFormat();
    return (f.Mask & CFM_SIZE) ? FontSizeHalfPoints(f.Height) : 0;
}

QString TTextEditorFrame::GetFontSizeText()
{
    return FontSizeText(GetFontSize());
}

// A blank name changes nothing; any other name is trimmed and cut to 31 characters. Either way the
// face now in effect is returned, so the font box shows what the pane really has even when the
// input was refused.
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

// Fails when formatting is not possible, the text does not parse, or it parses to zero or less.
// normalised is set on every path to the pane's present size, so the box can show the real size
// whether or not the new one took effect.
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

// Toggles one effect over the selection. If the reported format has every mask bit and every
// effect bit, the effect is cleared; otherwise it is set. So text where bold is not reported for
// the whole selection becomes all bold on the first click and plain on the second.
void TTextEditorFrame::ApplyCharEffect(uint32_t mask, uint32_t effect)
{
    if (!CanFormat())
        return;
    TCharFormat current = FFormatPane->GetSelectionCharFormat();
    TCharFormat f;
    f.Mask = mask;
    bool all = (current.Mask & mask) == mask && (current.Effects & effect) == effect;
    // Subscript and superscript share one mask: switching one on switches
    // the other off, switching it off leaves the baseline.
    f.Effects = all ? 0 : effect;
    FFormatPane->SetSelectionCharFormat(f);
    InvalidateFormat();
}

// Sends only the alignment; the other paragraph fields stay out of the mask and are untouched.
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
    // Commands 0 to 3 are cut, copy, paste and delete, as ExecuteEditCommand's switch shows. Only
    // copy is allowed on a pane that is not writable. Paste needs clipboard data the pane can
    // take; cut, copy and delete need a selection.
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

// Rechecks with QueryEditCommand, so a shortcut or menu click arriving in a disabled state does
// nothing and returns false.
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
        // Flag value 8 turns a paste into PasteSpecial, whose result is returned unchanged.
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
    // Every action runs its command through RunCommand and then emits FormatChanged. That way even
    // commands that never call InvalidateFormat themselves, such as indent and numbering, still
    // make listeners refresh.
    auto* action = new QAction(QString::fromUtf8(caption), this);
    connect(action, &QAction::triggered, this, [this, run] {
        RunCommand(run);
        emit FormatChanged();
    });
    return action;
}

// Creates every action once and stores it in FActions. UpdateActions reads these members, so this
// must run before UpdateActions.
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
    // Moves the start indent by one step and never below 0: an indent of 200 twips decreased by
    // 360 becomes 0, not -160.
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
    // Toggles one kind of list. Bullets count as on when Numbering is PFN_BULLET, and numbering
    // counts as on when Numbering is greater than 1. If it is on, the list is switched off with no
    // offset; if it is off, the kind is set with a 360-twip offset.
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
    // Paste special acts on the active pane only; without one the action does nothing.
    a.PasteSpecial = NewAction("&Inhalte einfügen...", [this] {
        if (FActivePane)
            PasteSpecial(FActivePane, this);
    });
    a.InsertPicture = NewAction("&Grafik einfügen...", [this] {
        QString name = QFileDialog::getOpenFileName(
            this, QStringLiteral("Grafik einfügen"), {},
            QStringLiteral("Grafiken (*.png *.jpg *.jpeg *.gif *.bmp *.wmf);;Alle Dateien (*)"));
        // An empty name means the file dialog was cancelled, and the text stays unchanged.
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
    // Undo and redo use the active pane's own document history, the same history UpdateActions
    // checks.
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
    // Pane number 5 sends these to the active pane, through the same checks the edit command
    // interface uses.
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
    // The multiple-choice key works anywhere in the window. The action is added to the frame
    // because Qt fires an action's shortcut only when the action belongs to a visible widget.
    a.MultipleChoice->setShortcutContext(Qt::WindowShortcut);
    addAction(a.MultipleChoice);
    // These keys fire while focus is in the frame or any child of it, such as a pane.
    for (QAction* action : {a.Bold, a.Italics, a.Underline, a.Strike, a.Subscript, a.Superscript}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    // Hidden, but UpdateActions still enables and disables it with the others.
    a.SaveText->setVisible(false);
    // Pairs actions with menu images. Actions not listed, such as the dialog commands, get no
    // icon.
    const std::pair<QAction*, int> images[] = {
        {a.Bold, Images::miBold},
        {a.Italics, Images::miItalics},
        {a.Underline, Images::miUnderline},
        {a.Strike, Images::miStrikeOut},
        {a.Subscript, Images::miSubscript},
        {a.Superscript, Images::miSuperscript},
        {a.AlignLeft, Images::miAlignLeft},
        {a.AlignCentered, Images::miAlignCentered},
        {a.AlignRight, Images::miAlignRight},
        {a.AlignJustified, Images::miAlignJustified},
        {a.IncreaseIndent, Images::miIncreaseIndent},
        {a.DecreaseIndent, Images::miDecreaseIndent},
        {a.Numbering, Images::miNumbering},
        {a.Bullets, Images::miBullets},
        {a.InsertPicture, Images::miInsertPicture},
        {a.InsertSymbol, Images::miInsertSymbol},
        {a.InsertObject, Images::miInsertObject},
        {a.InsertFile, Images::miInsertFile},
        {a.UndoText, Images::miUndoText},
        {a.RedoText, Images::miRedoText},
        {a.SaveText, Images::miSaveText},
        {a.MultipleChoice, Images::miMultipleChoice},
        {a.CutText, Images::miCut},
        {a.CopyText, Images::miCopy},
        {a.PasteText, Images::miPaste},
    };
    for (const auto& [action, image] : images)
        action->setIcon(Images::MenuIcon(image));
}

// Sets the enabled and checked state of every action from the current panes. RefreshFormat runs
// first so any pending resync is done before formats are read. Without a format pane, cf and pf
// stay default-constructed.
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
    // Actions that are not checkable ignore checked.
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
    // No alignment button is checked unless the alignment is in the mask.
    bool aligned = pf.Mask & PFM_ALIGNMENT;
    set(a.AlignLeft, format, aligned && pf.Alignment == PFA_LEFT);
    set(a.AlignCentered, format, aligned && pf.Alignment == PFA_CENTER);
    set(a.AlignRight, format, aligned && pf.Alignment == PFA_RIGHT);
    set(a.AlignJustified, format, aligned && pf.Alignment == PFA_JUSTIFY);
    set(a.IncreaseIndent, format);
    set(a.DecreaseIndent, format);
    // Uses the same test as the numbering toggle, so a button is checked exactly when a click
    // would switch it off.
    bool numbered = pf.Mask & PFM_NUMBERING;
    set(a.Numbering, format, numbered && pf.Numbering > 1);
    set(a.Bullets, format, numbered && pf.Numbering == PFN_BULLET);
    // The insert actions follow the active pane's writability, while the format actions above
    // follow FFormatPane.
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
    // The multiple-choice toggle needs a node and a file, neither read-only, and a frame that is
    // not read-only. It is checked while FMcBox holds any entry.
    bool boxes = FNode && FFile && !FFile->IsReadOnly() && !FReadOnly;
    set(a.MultipleChoice, boxes, FMcBox->Count() > 0);
    set(a.CutText, QueryEditCommand(0, 0, 5));
    set(a.CopyText, QueryEditCommand(1, 0, 5));
    set(a.PasteText, QueryEditCommand(2, 0, 5));
    set(a.FormatParagraph, FActivePane != nullptr);
    set(a.FormatCharacter, FActivePane != nullptr);
}

// Uses the active pane, else the format pane. The dialog opens even for a pane that is not
// writable, showing its format, but the result is applied only to a writable pane.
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

// Follows the same pattern as FormatParagraph; the font dialog starts at the pane's current font.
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

// Inserts into the active pane, else the format pane, and does nothing if that pane is not
// writable. A file that cannot be opened, or data that is neither a metafile nor an image QImage
// can read, throws ETavError before anything is inserted.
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
    // A metafile stays a metafile: its placeable header is stripped, and its natural size in
    // HIMETRIC units also becomes the shown extent.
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

// Data starting with "{\rtf" is read as RTF and anything else as plain text. SFF_SELECTION puts it
// in place of the selection instead of replacing the whole text.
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
    // Any name not ending in ".txt", in any case, is written as RTF.
    bool rtf = !fileName.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
    TMemoryStream out;
    int start = 0, end = 0;
    pane->GetSelection(start, end);
    // With no selection (start equals end) the whole text is written; otherwise only the
    // selection.
    pane->StreamOut(out, (rtf ? SF_RTF : SF_TEXT) | (start != end ? uint32_t(SFF_SELECTION) : 0u));
    QFile file(fileName);
    // A failed open, a short write or a failed flush removes the file so no partial file is left,
    // and then throws.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(out.Data().data()), qint64(out.Data().size())) !=
            qint64(out.Data().size()) ||
        !file.flush()) {
        file.remove();
        throw ETavError("Die Datei \"" + fileName.toStdString() +
                        "\" kann nicht geschrieben werden.");
    }
}
