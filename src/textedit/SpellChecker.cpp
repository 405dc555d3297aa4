/*
 * Splits text into words worth checking and decides whether each is correct against a hunspell
 * dictionary plus the user's own and ignored words; editors underline the rest. TSpellChecker
 * caches every verdict per word. When AddWord or IgnoreWord changes the lists, it drops that
 * word's entry and emits WordsChanged, so each TSpellHighlighter rehighlights its document.
 * Hunspell instances are shared per affix file and never freed, and the user dictionary is a UTF-8
 * file with one word per line.
 */
#include "textedit/SpellChecker.h"

#include "shell/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCharFormat>
#include <QTextStream>

#include <hunspell/hunspell.hxx>

#include <map>

namespace {

const char UserDictionaryName[] = "Benutzer.txt";

// Combining marks count as word characters, so decomposed umlauts stay inside one word; digits do
// not count.
bool IsWordChar(QChar c)
{
    return c.isLetter() || c.isMark();
}

// The SET line of an affix file names the encoding of both dictionary files.
bool AffixFileIsUtf8(const QString& affFile)
{
    QFile file(affFile);
    // An unreadable affix file is taken as UTF-8, and only the first SET line counts.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    while (!file.atEnd()) {
        QByteArray line = file.readLine().trimmed();
        if (line.startsWith("SET ") || line.startsWith("SET\t")) {
            QByteArray name = line.mid(4).trimmed().toUpper();
            return name == "UTF-8" || name == "UTF8";
        }
    }
    return false; // hunspell reads files without SET as ISO-8859-1
}

// hunspell keeps character tables shared by all its instances and frees
// them when some instance goes, even while others still use them (the
// German dictionary then rejects every capitalised word). So an instance,
// once loaded, lives until the program ends, and checkers of the same
// dictionary share it; the checker keeps the user's words itself.
Hunspell* SharedHunspell(const QString& aff, const QString& dic)
{
    static std::map<QString, std::unique_ptr<Hunspell>> loaded;
    // Keyed by the affix path alone: a later call with the same affix file but a different dic
    // file gets the instance loaded first.
    std::unique_ptr<Hunspell>& instance = loaded[aff];
    if (!instance)
        instance = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                              QFile::encodeName(dic).constData());
    return instance.get();
}

} // namespace

std::vector<TSpellWord> SpellWords(const QString& text)
{
    std::vector<TSpellWord> words;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        if (!IsWordChar(text[i])) {
            ++i;
            continue;
        }
        int start = i;
        // A word touching a digit on either side, like "er" in "3er" or "A" in "A4", is not
        // returned; neither is a word of one character.
        bool digit = start > 0 && text[start - 1].isDigit();
        while (i < n) {
            if (IsWordChar(text[i])) {
                ++i;
                continue;
            }
            // An apostrophe or hyphen between letters belongs to the word.
            QChar c = text[i];
            // "Rock'n'Roll" and "E-Mail" stay one word, while a trailing hyphen, as in "Haus-",
            // ends the word before it.
            bool joiner = c == QLatin1Char('\'') || c == QChar(0x2019) || c == QLatin1Char('-');
            if (joiner && i + 1 < n && IsWordChar(text[i + 1])) {
                ++i;
                continue;
            }
            break;
        }
        if (i < n && text[i].isDigit())
            digit = true;
        if (!digit && i - start > 1)
            words.push_back({start, i - start});
        while (i < n && text[i].isDigit())
            ++i;
    }
    return words;
}

TSpellChecker::TSpellChecker(const QString& dictionaryBase, const QString& userFolder)
    : FUserFolder(userFolder)
{
    QString aff = dictionaryBase + QStringLiteral(".aff");
    QString dic = dictionaryBase + QStringLiteral(".dic");
    // Without both dictionary files no instance is set here, so IsCorrect accepts every word and
    // Suggestions returns none.
    if (QFileInfo::exists(aff) && QFileInfo::exists(dic)) {
        FUtf8 = AffixFileIsUtf8(aff);
        FHunspell = SharedHunspell(aff, dic);
    }
    // The user dictionary is read as UTF-8, one word per line; surrounding spaces are trimmed and
    // blank lines skipped.
    QFile file(UserDictionaryFile());
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd()) {
            QString word = in.readLine().trimmed();
            if (!word.isEmpty())
                FUserWords.insert(word);
        }
    }
}

TSpellChecker::~TSpellChecker() = default;

QString TSpellChecker::UserDictionaryFile() const
{
    return FUserFolder + QLatin1Char('/') + QLatin1String(UserDictionaryName);
}

std::string TSpellChecker::Encode(const QString& word) const
{
    if (FUtf8)
        return word.toStdString();
    // toLatin1 turns characters outside Latin-1 into question marks, which is why IsCorrect tests
    // representability before calling spell.
    QByteArray latin = word.toLatin1();
    return std::string(latin.constData(), size_t(latin.size()));
}

QString TSpellChecker::Decode(const std::string& word) const
{
    if (FUtf8)
        return QString::fromStdString(word);
    return QString::fromLatin1(word.data(), qsizetype(word.size()));
}

bool TSpellChecker::IsCorrect(const QString& word)
{
    if (!FHunspell || word.isEmpty())
        return true;
    // Both verdicts are cached, so AddWord and IgnoreWord must remove a word's entry or its old
    // verdict would stick.
    auto cached = FCache.constFind(word);
    if (cached != FCache.constEnd())
        return *cached;
    // User words and ignored words are accepted without asking hunspell.
    bool correct = FUserWords.contains(word) || FIgnored.contains(word);
    if (!correct) {
        // A word that Latin-1 cannot hold is not in a Latin-1 dictionary.
        bool representable = FUtf8 || word == QString::fromLatin1(word.toLatin1());
        correct = representable && FHunspell->spell(Encode(word));
    }
    FCache.insert(word, correct);
    return correct;
}

QStringList TSpellChecker::Suggestions(const QString& word, int max)
{
    QStringList result;
    if (!FHunspell || word.isEmpty())
        return result;
    for (const std::string& s : FHunspell->suggest(Encode(word))) {
        // At most `max` suggestions are decoded, in the order hunspell gives them.
        if (result.size() >= max)
            break;
        result << Decode(s);
    }
    return result;
}

void TSpellChecker::AddWord(const QString& word)
{
    if (word.isEmpty() || FUserWords.contains(word))
        return;
    FUserWords.insert(word);
    FCache.remove(word);
    // mkpath creates the user folder if it is missing, so the save below can open its file.
    QDir().mkpath(FUserFolder);
    // The whole list is written anew, so that a failed write never leaves
    // half a list behind.
    QStringList words(FUserWords.begin(), FUserWords.end());
    words.sort();
    // QSaveFile writes to a temporary file and replaces the list only on commit. WordsChanged is
    // emitted even when the write fails, because the word is already in memory.
    QSaveFile file(UserDictionaryFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write(words.join(QLatin1Char('\n')).toUtf8() + '\n');
        file.commit();
    }
    emit WordsChanged();
}

void TSpellChecker::IgnoreWord(const QString& word)
{
    if (word.isEmpty() || FIgnored.contains(word))
        return;
    // Ignored words stay in memory only and are never written to the user dictionary.
    FIgnored.insert(word);
    FCache.remove(word);
    emit WordsChanged();
}

QString GermanDictionaryBase()
{
    return QStringLiteral("/usr/share/hunspell/de_DE");
}

TSpellChecker& AppSpellChecker()
{
    // Created on the first call and kept until the program ends, with the user dictionary in the
    // settings' data folder.
    static TSpellChecker checker(GermanDictionaryBase(), AppSettings().DataFolder());
    return checker;
}

TSpellHighlighter::TSpellHighlighter(QTextDocument* document, TSpellChecker& checker)
    : QSyntaxHighlighter(document), FChecker(checker)
{
    // Rehighlighting on WordsChanged removes the underline from words just added or ignored.
    connect(&checker, &TSpellChecker::WordsChanged, this, &QSyntaxHighlighter::rehighlight);
}

void TSpellHighlighter::highlightBlock(const QString& text)
{
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    mark.setUnderlineColor(Qt::red);
    // Each block is split the same way as in the spell-check run, so the underlined words are
    // those IsCorrect rejects there too.
    for (const TSpellWord& word : SpellWords(text))
        if (!FChecker.IsCorrect(text.mid(word.Start, word.Length)))
            setFormat(word.Start, word.Length, mark);
}
