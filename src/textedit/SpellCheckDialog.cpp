/*
 * Runs the interactive spell check over stored question texts and supplies the dialog that answers
 * each query. RunSpellCheck loads the question text and the answer text of each question into a
 * fresh rich-edit window. CheckDocument then walks that window's words and asks the TSpellDecide
 * callback about every unknown one, and changed texts are saved back inside a single transaction.
 * TSpellCheckDialog::Ask is one such callback: it shows the word in context and returns the chosen
 * action with the text of the replacement field. The run state carries the ignore list and the
 * change-all map across all texts of one run.
 */
#include "textedit/SpellCheckDialog.h"

#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/TavFile.h"
#include "textedit/SpellChecker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <map>

namespace {

// The words of one run: what to ignore and what to change everywhere.
struct TRunState {
    TSpellChecker& Checker;
    const TSpellDecide& Decide;
    // Words ignored here last only for this run; Add, by contrast, goes into the checker and its
    // user dictionary.
    QSet<QString> Ignored;
    // Maps a word to the replacement chosen with ChangeAll, so later occurrences are replaced
    // without asking.
    std::map<QString, QString> ChangeAll;
    TSpellRunResult Result;
};

// Checks one loaded text; true when it changed.
bool CheckDocument(QTextDocument* document, TRunState& run)
{
    bool changed = false;
    for (QTextBlock block = document->begin(); block.isValid() && !run.Result.Cancelled;
         block = block.next()) {
        int from = 0;
        // The block is re-read and re-split on every pass because a replacement changes its text;
        // `from` is the offset in the current text where the next search begins.
        for (;;) {
            const QString text = block.text();
            const auto words = SpellWords(text);
            auto next = std::find_if(words.begin(), words.end(),
                                     [from](const TSpellWord& w) { return w.Start >= from; });
            if (next == words.end())
                break;
            const QString word = text.mid(next->Start, next->Length);
            from = next->Start + next->Length;
            // Since `from` already points past the word, continue moves on to the next word of the
            // block.
            if (run.Ignored.contains(word) || run.Checker.IsCorrect(word))
                continue;
            QString replacement;
            auto always = run.ChangeAll.find(word);
            if (always != run.ChangeAll.end()) {
                replacement = always->second;
            } else {
                TSpellQuery query{word, text, next->Start, run.Checker.Suggestions(word)};
                // A default-constructed answer has the Cancel action, so a callback that returns
                // {} ends the run; edits made so far stay in the document and are counted.
                TSpellAnswer answer = run.Decide(query);
                switch (answer.Action) {
                case TSpellAction::Cancel:
                    run.Result.Cancelled = true;
                    return changed;
                case TSpellAction::Ignore:
                    run.Ignored.insert(word);
                    continue;
                case TSpellAction::Add:
                    // AddWord drops the word from the checker's cache, so IsCorrect accepts it
                    // from now on, in this text and in later ones.
                    run.Checker.AddWord(word);
                    continue;
                case TSpellAction::ChangeAll:
                    run.ChangeAll[word] = answer.Replacement;
                    [[fallthrough]];
                case TSpellAction::Change:
                    replacement = answer.Replacement;
                    break;
                }
            }
            // Choosing Change with the replacement field left at the word itself edits nothing and
            // counts no correction.
            if (replacement == word)
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(block.position() + next->Start);
            // The selection ends at `from`, which still holds the end of the original word.
            cursor.setPosition(block.position() + from, QTextCursor::KeepAnchor);
            cursor.insertText(replacement);
            // The search resumes after the inserted text: for "grooss" at 13 replaced by "groß",
            // `from` goes from 19 to 17, so words inside the replacement are not checked again.
            from = next->Start + int(replacement.size());
            ++run.Result.Corrections;
            changed = true;
        }
    }
    return changed;
}

} // namespace

TSpellRunResult RunSpellCheck(TTavFile* file, const TTavObjs& questions, TSpellChecker& checker,
                              const TSpellDecide& decide)
{
    TRunState run{checker, decide, {}, {}, {}};
    auto transaction = file->BeginTransaction(true);
    for (TTavObj* question : questions) {
        for (TTavKey key : {Keys::frag, Keys::antw}) {
            // Both loops stop as soon as a cancel is seen; texts checked before it keep their
            // corrections and are saved.
            if (run.Result.Cancelled)
                break;
            // Each text gets a fresh window, and only texts in which a replacement was made are
            // saved back.
            auto window = RichEditWindow();
            LoadFullTextIntoMemo(*window, question, key);
            if (CheckDocument(window->Document(), run))
                SaveFullTextFromMemo(*window, question, key, false);
        }
        if (run.Result.Cancelled)
            break;
    }
    // All saves of the run are committed as one step, also after a cancel; when nothing was saved,
    // the transaction is rolled back.
    if (transaction->HasChanges())
        transaction->Commit("Rechtschreibprüfung");
    else
        transaction->Rollback();
    return run.Result;
}

TSpellCheckDialog::TSpellCheckDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Rechtschreibprüfung"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Nicht im Wörterbuch:"), this), 0, 0, 1, 2);
    FContext = new QLabel(this);
    FContext->setWordWrap(true);
    FContext->setTextFormat(Qt::RichText);
    FContext->setFrameShape(QFrame::StyledPanel);
    FContext->setMinimumSize(360, 60);
    FContext->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(FContext, 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("Ändern in:"), this), 2, 0);
    FReplacement = new QLineEdit(this);
    layout->addWidget(FReplacement, 3, 0);
    layout->addWidget(new QLabel(QStringLiteral("Vorschläge:"), this), 4, 0);
    FSuggestions = new QListWidget(this);
    layout->addWidget(FSuggestions, 5, 0);

    auto* column = new QVBoxLayout;
    const char* captions[] = {"Ändern", "Immer ändern", "Ignorieren", "Hinzufügen", "Abbrechen"};
    // Button i maps to TSpellAction(i), so the caption order must match the enum: Change,
    // ChangeAll, Ignore, Add, Cancel. The stretch after Add sets Cancel apart at the bottom of the
    // column.
    for (int i = 0; i < 5; ++i) {
        FButtons[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        column->addWidget(FButtons[i]);
        if (i == 3)
            column->addStretch();
        connect(FButtons[i], &QPushButton::clicked, this, [this, i] {
            FAction = TSpellAction(i);
            // Cancel rejects the dialog and every other action accepts it; Ask reports the stored
            // action only on accept.
            if (FAction == TSpellAction::Cancel)
                reject();
            else
                accept();
        });
    }
    FButtons[0]->setDefault(true); // Enter takes the replacement
    layout->addLayout(column, 1, 1, 5, 1);
    // Picking a suggestion copies it into the replacement field, which is what Ask returns; a
    // double click also chooses Change at once.
    connect(FSuggestions, &QListWidget::currentTextChanged, FReplacement, &QLineEdit::setText);
    connect(FSuggestions, &QListWidget::itemDoubleClicked, this, [this] {
        FAction = TSpellAction::Change;
        accept();
    });
}

QPushButton* TSpellCheckDialog::Button(TSpellAction action) const
{
    // Indexes the button array by the enum value, in the order set up in the constructor.
    return FButtons[int(action)];
}

TSpellAnswer TSpellCheckDialog::Ask(const TSpellQuery& query)
{
    // The paragraph around the word, the word itself in red.
    const int around = 60;
    // Example: in a 300-character paragraph with a 6-letter word at 100, `from` is 40 and `to` is
    // 166, so 60 characters show on each side and an ellipsis marks both cut ends.
    int from = std::max(0, query.Start - around);
    int to = std::min(int(query.Paragraph.size()), query.Start + int(query.Word.size()) + around);
    QString before = query.Paragraph.mid(from, query.Start - from);
    QString after =
        query.Paragraph.mid(query.Start + query.Word.size(), to - query.Start - query.Word.size());
    // Only the paragraph text is escaped, so the bold red markup around the word is the only HTML
    // in the label.
    QString html = (from > 0 ? QStringLiteral("…") : QString()) + before.toHtmlEscaped() +
                   QStringLiteral("<b><font color=\"#c00000\">") + query.Word.toHtmlEscaped() +
                   QStringLiteral("</font></b>") + after.toHtmlEscaped() +
                   (to < query.Paragraph.size() ? QStringLiteral("…") : QString());
    FContext->setText(html);
    FSuggestions->clear();
    FSuggestions->addItems(query.Suggestions);
    // Without suggestions the field starts with the word itself, so Change without editing leaves
    // the text as it is.
    FReplacement->setText(query.Suggestions.value(0, query.Word));
    if (!query.Suggestions.isEmpty())
        FSuggestions->setCurrentRow(0);
    FReplacement->setFocus();
    // Closing the dialog without a button, for example with Escape, rejects it and yields a
    // default answer, which cancels the run.
    FAction = TSpellAction::Cancel;
    if (exec() != QDialog::Accepted)
        return {};
    return {FAction, FReplacement->text()};
}
