#pragma once
// "Rechtschreibprüfung": goes through the question and answer texts of
// questions word by word and asks about every word the checker does not
// know. All corrections of one run are one undo step of the file.

#include "store/TavObj.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TSpellChecker;
class TTavFile;

// An unknown word in its paragraph.
struct TSpellQuery {
    QString Word;
    QString Paragraph;
    int Start = 0; // of the word in Paragraph
    QStringList Suggestions;
};

enum class TSpellAction {
    Change,    // this place only
    ChangeAll, // this place and every later one of the same word
    Ignore,    // the word, for the rest of the run
    Add,       // the word, into the user dictionary
    Cancel,    // ends the run; corrections made so far are kept
};

struct TSpellAnswer {
    TSpellAction Action = TSpellAction::Cancel;
    QString Replacement;
};

using TSpellDecide = std::function<TSpellAnswer(const TSpellQuery&)>;

struct TSpellRunResult {
    int Corrections = 0;
    bool Cancelled = false;
};

// Checks the texts of `questions` in order (question text, then answer
// text) and stores the changed ones; the changes are one undo step
// "Rechtschreibprüfung" (none when nothing changed).
TSpellRunResult RunSpellCheck(TTavFile* file, const TTavObjs& questions, TSpellChecker& checker,
                              const TSpellDecide& decide);

class TSpellCheckDialog : public QDialog {
    Q_OBJECT

public:
    explicit TSpellCheckDialog(QWidget* parent = nullptr);
    // Shows the word and waits for the user's answer.
    TSpellAnswer Ask(const TSpellQuery& query);

    QLineEdit* ReplacementField() const { return FReplacement; }
    QListWidget* SuggestionList() const { return FSuggestions; }
    QPushButton* Button(TSpellAction action) const;

private:
    QLabel* FContext;
    QLineEdit* FReplacement;
    QListWidget* FSuggestions;
    QPushButton* FButtons[5] = {};
    TSpellAction FAction = TSpellAction::Cancel;
};
