/*
 * Builds the text-editing part of a catalog or exam window. The constructor places a
 * TTextEditorFrame in the given panel and forwards the frame's focus and format signals to the
 * editor. CreateMenus then builds the "&Text" menu, the spell-check action and the formatting
 * toolbar from the frame's actions. The `catalogCommands` flag decides whether the multiple-choice
 * and spell-check entries appear at all. UpdateActions keeps the menu, spell check and font boxes
 * in step with the panel's visibility and the caret; the menu calls the editor's UpdateActions
 * just before it opens.
 */
#include "catalog/CatalogTextPane.h"

#include "shell/Commands.h"
#include "shell/EmptyEditor.h"
#include "shell/Images.h"
#include "store/CatalogNodes.h"
#include "textedit/TextEditorFrame.h"
#include "textedit/TextTools.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

TCatalogTextPane::TCatalogTextPane(TEmptyEditor* editor, QWidget* panel,
                                   std::function<void(int)> paneFocused, bool catalogCommands)
    : QObject(editor), FEditor(editor), FCatalogCommands(catalogCommands)
{
    // A layout with zero margins lets the frame fill the whole panel.
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    FFrame = new TTextEditorFrame(panel);
    layout->addWidget(FFrame);
    // The editor is the connection context, so this relay stops once the editor is destroyed; a
    // source of 0 never reaches `paneFocused`.
    connect(FFrame, &TTextEditorFrame::PaneFocused, editor, [paneFocused](int source) {
        // Leaving a pane keeps the source: the text panes do not reset it.
        if (source != 0)
            paneFocused(source);
    });
    // A format change only asks the editor for a deferred refresh instead of updating the boxes
    // here.
    connect(FFrame, &TTextEditorFrame::FormatChanged, editor,
            [editor] { editor->ScheduleUpdate(); });
    CreateMenus();
}

void TCatalogTextPane::CreateMenus()
{
    const TTextEditorFrame::TActions& a = FFrame->Actions();
    // The action belongs to the editor window and runs SpellCheck through RunCommand, like the
    // other commands of this pane.
    FSpellCheck = new QAction(QStringLiteral("Rechtschreibprüfung..."), FEditor);
    FSpellCheck->setObjectName(QStringLiteral("actSpellCheck"));
    FSpellCheck->setIcon(Images::MenuIcon(Images::miSpellCheck));
    connect(FSpellCheck, &QAction::triggered, this,
            [this] { RunCommand([this] { SpellCheck(); }); });

    FTextMenu = new QMenu(QStringLiteral("&Text"), FEditor);
    FTextMenu->setObjectName(QStringLiteral("TextMenu"));
    FTextMenu->addActions({a.UndoText, a.RedoText});
    FTextMenu->addSeparator();
    FTextMenu->addAction(a.SaveText);
    FTextMenu->addSeparator();
    // Multiple choice and, further down, spell check are added only when catalog commands are
    // wanted; the exam variant gets neither.
    if (FCatalogCommands) {
        FTextMenu->addAction(a.MultipleChoice);
        FTextMenu->addSeparator();
    }
    FTextMenu->addActions({a.InsertSymbol, a.InsertFile, a.InsertPicture, a.InsertObject});
    FTextMenu->addSeparator();
    FTextMenu->addActions({a.FormatParagraph, a.FormatCharacter});
    if (FCatalogCommands) {
        FTextMenu->addSeparator();
        FTextMenu->addAction(FSpellCheck);
    }
    // Enabled states are recomputed right before the menu opens, so the entries reflect the
    // current focus and file.
    connect(FTextMenu, &QMenu::aboutToShow, FEditor, [this] { FEditor->UpdateActions(); });

    // The command that saves the selected text joins the edit menu.
    if (QMenu* edit = FEditor->EditMenu()) {
        edit->addSeparator();
        edit->addAction(a.SaveSelection);
    }

    FFormattingBar = new QToolBar(QStringLiteral("Formatierung"), FEditor);
    FFormattingBar->setObjectName(QStringLiteral("FormattingBar"));
    FFormattingBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    FFormattingBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The boxes get no parent here; adding them to the toolbar below takes them over.
    FFontName = new QFontComboBox;
    FFontName->setObjectName(QStringLiteral("FontNameBox"));
    FFontName->setFixedWidth(160);
    FFontName->setMaxVisibleItems(12);
    FFontName->setToolTip(QStringLiteral("Schriftart"));
    FFontSize = new QComboBox;
    FFontSize->setObjectName(QStringLiteral("FontSizeBox"));
    FFontSize->setEditable(true);
    // NoInsert keeps the list at the sixteen preset sizes, even when the user types a different
    // size.
    FFontSize->setInsertPolicy(QComboBox::NoInsert);
    FFontSize->setFixedWidth(56);
    FFontSize->setToolTip(QStringLiteral("Schriftgröße"));
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        FFontSize->addItem(QString::number(size));
    // The box then shows the name that the frame reports as applied, which can differ from the
    // chosen entry.
    auto applyName = [this](const QString& name) {
        RunCommand([&] {
            QString applied = FFrame->SetFontName(name);
            FFontName->setEditText(applied);
        });
    };
    connect(FFontName, &QComboBox::textActivated, this, applyName);
    // SetFontSize fills `normalised` with the text to show, so the box displays the frame's
    // version of the size and not the raw typed text.
    auto applySize = [this](const QString& text) {
        RunCommand([&] {
            QString normalised;
            FFrame->SetFontSize(text, normalised);
            FFontSize->setEditText(normalised);
        });
    };
    connect(FFontSize, &QComboBox::textActivated, this, applySize);
    FFormattingBar->addWidget(FFontName);
    FFormattingBar->addWidget(FFontSize);
    FFormattingBar->addActions({a.Bold, a.Italics, a.Underline, a.Subscript, a.Superscript});
    FFormattingBar->addSeparator();
    FFormattingBar->addActions({a.AlignLeft, a.AlignCentered, a.AlignRight, a.AlignJustified});
    FFormattingBar->addSeparator();
    if (FCatalogCommands)
        FFormattingBar->addAction(a.MultipleChoice);
    FFormattingBar->addActions({a.Numbering, a.Bullets, a.IncreaseIndent, a.DecreaseIndent});
    FFormattingBar->addSeparator();
    FFormattingBar->addActions({a.SaveText, a.UndoText, a.RedoText});
}

void TCatalogTextPane::UpdateActions(bool panelVisible)
{
    // Disabling the menu's own action greys out the whole "&Text" menu while the panel is hidden.
    FTextMenu->menuAction()->setEnabled(panelVisible);
    FFrame->UpdateActions();
    TTavFile* file = FEditor->File();
    // Spell check depends only on the file: with no file or a read-only one it is disabled,
    // whatever the panel's visibility.
    FSpellCheck->setEnabled(file && !file->IsReadOnly());
    // The font boxes need both a visible panel and a frame that allows formatting.
    bool format = panelVisible && FFrame->CanFormat();
    FFontName->setEnabled(format);
    FFontSize->setEnabled(format);
    // The boxes follow the caret unless the user is typing into them.
    if (!FFontName->hasFocus())
        FFontName->setEditText(panelVisible ? FFrame->GetFontName() : QString());
    if (!FFontSize->hasFocus())
        FFontSize->setEditText(panelVisible ? FFrame->GetFontSizeText() : QString());
}

void TCatalogTextPane::SpellCheck()
{
    // With nothing selected, the current node is used instead; an empty result means there is
    // nothing to check.
    TTavObjs selection = FEditor->GetSelection(efFallBackToCurrent, ssFocused);
    if (selection.empty())
        return;
    // Pending edits are committed first, so the check runs on the text as it is currently typed.
    FEditor->CommitEdits();
    TTavObjs questions = ExpandSelection(selection, 'F');
    RunSpellCheckDialog(FEditor, FEditor->File(), questions);
    // The panes are reloaded afterwards, so they show the texts as they are stored after the
    // dialog.
    FFrame->ReloadPanes(3);
}
