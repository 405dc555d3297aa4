/*
 * Helpers the editor frame calls on a single pane: the ruler, live spell marking, spelling entries
 * in the context menu, the spell check over a set of questions, symbol insertion, pasting in a
 * chosen form and embedding files. Live spelling is on exactly when a TSpellHighlighter is a
 * direct child of the pane's document, so the helpers look it up rather than keep a flag. The
 * ruler, the live spelling switch and the object insertion each call EnablePackageOpening on the
 * pane first.
 */
#include "textedit/TextTools.h"

#include "shell/RichEditControl.h"
#include "shell/Settings.h"
#include "textedit/ObjectInsert.h"
#include "textedit/PasteSpecialDialog.h"
#include "textedit/Ruler.h"
#include "textedit/SpellCheckDialog.h"
#include "textedit/SpellChecker.h"
#include "textedit/SymbolPicker.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextCursor>

namespace {

TSpellHighlighter* PaneHighlighter(TRichEditControl* pane)
{
    // Returns null when live spelling is off for this pane.
    return pane->document()->findChild<TSpellHighlighter*>(QString(), Qt::FindDirectChildrenOnly);
}

// The word at a document position of the pane: its block and place.
bool WordAt(TRichEditControl* pane, int position, QTextBlock& block, TSpellWord& word)
{
    block = pane->document()->findBlock(position);
    if (!block.isValid())
        return false;
    int inBlock = position - block.position();
    for (const TSpellWord& w : SpellWords(block.text()))
        if (inBlock >= w.Start && inBlock <= w.Start + w.Length) {
            word = w;
            return true;
        }
    return false;
}

void Warn(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QStringLiteral("Quorvat"), text);
}

} // namespace

QWidget* CreateRuler(TRichEditControl* pane, QWidget* parent)
{
    EnablePackageOpening(pane);
    return MakePaneRuler(pane, parent);
}

void SetLiveSpelling(TRichEditControl* pane, bool on)
{
    EnablePackageOpening(pane);
    // Live spelling runs only on writable panes, and only while the LiveSpelling setting is on.
    // That setting defaults to on.
    on = on && !pane->isReadOnly() &&
         AppSettings().ReadBool(QStringLiteral("Spellcheck"), QStringLiteral("LiveSpelling"), true);
    TSpellHighlighter* highlighter = PaneHighlighter(pane);
    // The highlighter is created or deleted only when the state changes, so repeated calls never
    // stack highlighters.
    if (on && !highlighter)
        new TSpellHighlighter(pane->document(), AppSpellChecker());
    else if (!on && highlighter)
        delete highlighter; // takes its marks with it
}

bool AddSpellingActions(QMenu* menu, TRichEditControl* pane, const QPoint& position)
{
    // Returns false and leaves the menu untouched when live spelling is off, the pane is
    // read-only, there is no word under the click, or the word is spelt correctly.
    if (!PaneHighlighter(pane) || pane->isReadOnly())
        return false;
    QTextBlock block;
    TSpellWord word;
    if (!WordAt(pane, pane->cursorForPosition(position).position(), block, word))
        return false;
    TSpellChecker& checker = AppSpellChecker();
    const QString text = block.text().mid(word.Start, word.Length);
    if (checker.IsCorrect(text))
        return false;

    // The spelling entries go before the first existing entry. With an empty menu this is null,
    // and insertActions then appends.
    QAction* first = menu->actions().value(0);
    QList<QAction*> actions;
    const QStringList suggestions = checker.Suggestions(text, 8);
    // The guarded pointer lets a suggestion do nothing if the pane has been destroyed by the time
    // the entry fires.
    QPointer<TRichEditControl> guarded(pane);
    // The word's document range is taken when the menu opens. A chosen suggestion selects that
    // range and replaces it.
    const int start = block.position() + word.Start, length = word.Length;
    for (const QString& suggestion : suggestions) {
        auto* action = new QAction(suggestion, menu);
        QFont bold = action->font();
        bold.setBold(true);
        action->setFont(bold);
        QObject::connect(action, &QAction::triggered, pane, [guarded, start, length, suggestion] {
            if (!guarded)
                return;
            QTextCursor cursor = guarded->textCursor();
            cursor.setPosition(start);
            cursor.setPosition(start + length, QTextCursor::KeepAnchor);
            cursor.insertText(suggestion);
            guarded->setTextCursor(cursor);
        });
        actions << action;
    }
    if (suggestions.isEmpty()) {
        auto* none = new QAction(QStringLiteral("(Keine Vorschläge)"), menu);
        none->setEnabled(false);
        actions << none;
    }
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    actions << separator;
    auto* add = new QAction(QStringLiteral("Hinzufügen zum Wörterbuch"), menu);
    QObject::connect(add, &QAction::triggered, menu, [text] { AppSpellChecker().AddWord(text); });
    auto* ignore = new QAction(QStringLiteral("Ignorieren"), menu);
    QObject::connect(ignore, &QAction::triggered, menu,
                     [text] { AppSpellChecker().IgnoreWord(text); });
    actions << add << ignore;
    // The closing separator is added only when other entries follow the spelling entries.
    if (first) {
        auto* after = new QAction(menu);
        after->setSeparator(true);
        actions << after;
    }
    menu->insertActions(first, actions);
    return true;
}

void RunSpellCheckDialog(QWidget* parent, TTavFile* file, const TTavObjs& questions)
{
    TSpellChecker& checker = AppSpellChecker();
    // Without a dictionary, only the warning is shown.
    if (!checker.HasDictionary()) {
        Warn(parent, QStringLiteral("Das deutsche Wörterbuch ist nicht installiert."));
        return;
    }
    TSpellCheckDialog dialog(parent);
    TSpellRunResult result =
        RunSpellCheck(file, questions, checker,
                      [&dialog](const TSpellQuery& query) { return dialog.Ask(query); });
    // The completion message appears only when the run was not cancelled.
    if (!result.Cancelled)
        QMessageBox::information(parent, QStringLiteral("Rechtschreibprüfung"),
                                 QStringLiteral("Die Rechtschreibprüfung ist abgeschlossen."));
}

void InsertSymbol(TRichEditControl* pane, QWidget* parent)
{
    TSymbolPicker picker(parent);
    // A cancelled picker or an empty choice inserts nothing and leaves the focus where it is.
    if (picker.exec() != QDialog::Accepted || picker.Chosen().isEmpty())
        return;
    pane->insertPlainText(picker.Chosen());
    pane->setFocus();
}

bool PasteSpecial(TRichEditControl* pane, QWidget* parent)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    std::vector<TPasteForm> forms = PasteForms(data);
    // Returns false when the clipboard offers no form that can be pasted, or when the dialog is
    // cancelled.
    if (forms.empty())
        return false;
    TPasteSpecialDialog dialog(forms, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The clipboard may have changed while the dialog was open.
    return PasteAs(pane, QApplication::clipboard()->mimeData(), dialog.Chosen());
}

bool InsertObjectFile(TRichEditControl* pane, QWidget* parent)
{
    QString name = QFileDialog::getOpenFileName(parent, QStringLiteral("Objekt einfügen"),
                                                QString(), QStringLiteral("Alle Dateien (*)"));
    if (name.isEmpty())
        return false;
    QFile file(name);
    // The object's data and its block carry 32-bit sizes.
    if (file.size() > 0x7FFF0000) {
        Warn(parent, QStringLiteral("Die Datei \"%1\" ist zu groß, um sie einzubetten.")
                         .arg(QFileInfo(name).fileName()));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Warn(parent, QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.")
                         .arg(QFileInfo(name).fileName()));
        return false;
    }
    TPackagedFile packaged{QFileInfo(name).fileName(), file.readAll()};
    // A read that fails partway is caught here. The partial data is dropped and nothing is
    // inserted.
    if (file.error() != QFileDevice::NoError) {
        Warn(parent, QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.")
                         .arg(QFileInfo(name).fileName()));
        return false;
    }
    EnablePackageOpening(pane);
    pane->InsertObject(PackageObject(packaged));
    pane->setFocus();
    return true;
}
