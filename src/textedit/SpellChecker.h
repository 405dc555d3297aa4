#pragma once
// Spelling with hunspell and the German dictionary, a user dictionary kept
// as a plain word list (one word a line, UTF-8) in a folder of the user's
// data, and the words ignored for the rest of the program's run.
//
// Live spelling: a highlighter on a pane's document underlines misspelt
// words with a red wave. The marks are layout formats only: they never
// change the text, its stored form or the pane's undo history.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>

#include <memory>
#include <vector>

class Hunspell;
class QTextDocument;

// A word of a text: its first character and length (QString positions).
struct TSpellWord {
    int Start = 0;
    int Length = 0;
};

// The words of `text` that spelling looks at: runs of letters (with marks),
// inner apostrophes and hyphens included; runs touching a digit are skipped.
std::vector<TSpellWord> SpellWords(const QString& text);

class TSpellChecker : public QObject {
    Q_OBJECT

public:
    // `dictionaryBase` without ".aff"/".dic"; `userFolder` holds the user
    // dictionary (created when a word is added). A dictionary that cannot be
    // read leaves the checker without one: every word counts as right.
    TSpellChecker(const QString& dictionaryBase, const QString& userFolder);
    ~TSpellChecker() override;

    bool HasDictionary() const { return FHunspell != nullptr; }
    bool IsCorrect(const QString& word);
    // At most `max` suggestions, best first.
    QStringList Suggestions(const QString& word, int max = 8);
    // Adds the word to the user dictionary file and to the running checker.
    void AddWord(const QString& word);
    // Ignored until the program ends.
    void IgnoreWord(const QString& word);
    QString UserDictionaryFile() const;

signals:
    // The verdict on some words changed: marks must be renewed.
    void WordsChanged();

private:
    Hunspell* FHunspell = nullptr; // shared, lives until the program ends
    bool FUtf8 = true;             // the dictionary's encoding: UTF-8, else Latin-1
    QString FUserFolder;
    QSet<QString> FUserWords;
    QSet<QString> FIgnored;
    QHash<QString, bool> FCache;

    std::string Encode(const QString& word) const;
    QString Decode(const std::string& word) const;
};

// The checker of the program: the German dictionary of the system and the
// user dictionary in the settings store's data folder, made on first use.
TSpellChecker& AppSpellChecker();
// The system's German dictionary without extension.
QString GermanDictionaryBase();

class TSpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    TSpellHighlighter(QTextDocument* document, TSpellChecker& checker);

protected:
    void highlightBlock(const QString& text) override;

private:
    TSpellChecker& FChecker;
};
