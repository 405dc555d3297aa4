#pragma once
// "Sonderzeichen einfügen": a grid of characters in groups (Latin, Greek,
// mathematics, arrows, currency) with a search field that filters by name,
// German names first, the Unicode names as well.

#include <QDialog>
#include <QString>

#include <vector>

class QLineEdit;
class QTableWidget;
class QLabel;

struct TSymbol {
    char32_t Code;
    QString Name; // German where we have one, else the Unicode name
};

struct TSymbolGroup {
    QString Title;
    std::vector<TSymbol> Symbols;
};

// The groups in the order the picker shows them.
const std::vector<TSymbolGroup>& SymbolGroups();
// The symbols whose name (or the character itself) contains `text`, any
// case; all of them for an empty text.
std::vector<TSymbol> FindSymbols(const QString& text);

class TSymbolPicker : public QDialog {
    Q_OBJECT

public:
    explicit TSymbolPicker(QWidget* parent = nullptr);

    // The chosen character; empty when none is chosen.
    QString Chosen() const { return FChosen; }
    QLineEdit* SearchField() const { return FSearch; }
    QTableWidget* Grid() const { return FGrid; }
    // Selects the first cell showing `symbol` (for keyboard users and tests).
    bool SelectSymbol(char32_t symbol);

private:
    QLineEdit* FSearch;
    QTableWidget* FGrid;
    QLabel* FName;
    QString FChosen;

    void Fill(const QString& filter);
    void ShowCurrent();
};
