/*
 * Builds a fixed catalogue of characters in five named groups, and a dialog that shows them in a
 * 16-column grid so the user can pick one. SymbolGroups builds the catalogue once. FindSymbols
 * filters it by name or by the exact character. Fill lays out either all groups or a single
 * "Gefunden" group of matches; each group is a bold title row spanning every column, followed by
 * rows of symbol cells. Typing in the search field refills the grid, and moving the current cell
 * calls ShowCurrent, which sets FChosen and the name label. Ok or a double click accepts only when
 * FChosen is not empty, and Chosen then hands the character to the caller.
 */
#include "textedit/SymbolPicker.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Cells per grid row. Fill's row count, its wrapping and its title spans, SelectSymbol's scan and
// the grid's minimum width all depend on it.
constexpr int Columns = 16;
// Item data role that holds a cell's code point as uint. Only symbol cells carry it, so whether it
// is valid tells a symbol cell apart from a title or an empty cell.
constexpr int SymbolRole = Qt::UserRole + 1;

// Turns one code point into a QString. A code above U+FFFF would become two UTF-16 units, so the
// result is not always one unit long.
QString Text(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

// Builds the catalogue in display order: Latin letters and typographic marks, Greek, mathematics,
// arrows, currency. Inside a group the cells follow the order of the entries, so moving an entry
// here moves its cell in the grid.
std::vector<TSymbolGroup> MakeGroups()
{
    std::vector<TSymbolGroup> groups;
    groups.push_back({QStringLiteral("Lateinisch"),
                      {{0xC0, "A mit Gravis"},
                       {0xC1, "A mit Akut"},
                       {0xC2, "A mit Zirkumflex"},
                       {0xC3, "A mit Tilde"},
                       {0xC5, "A mit Ring"},
                       {0xC6, "AE-Ligatur"},
                       {0xC7, "C mit Cedille"},
                       {0xC8, "E mit Gravis"},
                       {0xC9, "E mit Akut"},
                       {0xCA, "E mit Zirkumflex"},
                       {0xCB, "E mit Trema"},
                       {0xCD, "I mit Akut"},
                       {0xD1, "N mit Tilde"},
                       {0xD3, "O mit Akut"},
                       {0xD8, "O mit Schrägstrich"},
                       {0xDA, "U mit Akut"},
                       {0xE0, "a mit Gravis"},
                       {0xE1, "a mit Akut"},
                       {0xE2, "a mit Zirkumflex"},
                       {0xE3, "a mit Tilde"},
                       {0xE5, "a mit Ring"},
                       {0xE6, "ae-Ligatur"},
                       {0xE7, "c mit Cedille"},
                       {0xE8, "e mit Gravis"},
                       {0xE9, "e mit Akut"},
                       {0xEA, "e mit Zirkumflex"},
                       {0xEB, "e mit Trema"},
                       {0xED, "i mit Akut"},
                       {0xEE, "i mit Zirkumflex"},
                       {0xEF, "i mit Trema"},
                       {0xF1, "n mit Tilde"},
                       {0xF3, "o mit Akut"},
                       {0xF4, "o mit Zirkumflex"},
                       {0xF8, "o mit Schrägstrich"},
                       {0xFA, "u mit Akut"},
                       {0xFB, "u mit Zirkumflex"},
                       {0x152, "OE-Ligatur"},
                       {0x153, "oe-Ligatur"},
                       {0x160, "S mit Hatschek"},
                       {0x161, "s mit Hatschek"},
                       {0x17D, "Z mit Hatschek"},
                       {0x17E, "z mit Hatschek"},
                       {0x1E9E, "großes scharfes S"},
                       {0xDF, "scharfes S"},
                       {0xA7, "Paragraf"},
                       {0xB6, "Absatzzeichen (Pilcrow)"},
                       {0xA9, "Copyright"},
                       {0xAE, "eingetragene Marke"},
                       {0x2122, "Marke (Trademark)"},
                       {0xB0, "Grad"},
                       {0x2013, "Halbgeviertstrich"},
                       {0x2014, "Geviertstrich"},
                       {0x2026, "Auslassungspunkte"},
                       {0x201E, "Anführungszeichen unten"},
                       {0x201C, "Anführungszeichen oben"},
                       {0xBB, "Guillemet rechts"},
                       {0xAB, "Guillemet links"},
                       {0x2022, "Aufzählungspunkt"},
                       {0x2020, "Kreuz (Dolch)"},
                       {0xB7, "Mittelpunkt"}}});
    groups.push_back({QStringLiteral("Griechisch"),
                      {{0x391, "Alpha groß"},
                       {0x392, "Beta groß"},
                       {0x393, "Gamma groß"},
                       {0x394, "Delta groß"},
                       {0x398, "Theta groß"},
                       {0x39B, "Lambda groß"},
                       {0x39E, "Xi groß"},
                       {0x3A0, "Pi groß"},
                       {0x3A3, "Sigma groß"},
                       {0x3A6, "Phi groß"},
                       {0x3A8, "Psi groß"},
                       {0x3A9, "Omega groß"},
                       {0x3B1, "alpha"},
                       {0x3B2, "beta"},
                       {0x3B3, "gamma"},
                       {0x3B4, "delta"},
                       {0x3B5, "epsilon"},
                       {0x3B6, "zeta"},
                       {0x3B7, "eta"},
                       {0x3B8, "theta"},
                       {0x3B9, "iota"},
                       {0x3BA, "kappa"},
                       {0x3BB, "lambda"},
                       {0x3BC, "my"},
                       {0x3BD, "ny"},
                       {0x3BE, "xi"},
                       {0x3BF, "omikron"},
                       {0x3C0, "pi"},
                       {0x3C1, "rho"},
                       {0x3C3, "sigma"},
                       {0x3C2, "sigma am Wortende"},
                       {0x3C4, "tau"},
                       {0x3C5, "ypsilon"},
                       {0x3C6, "phi"},
                       {0x3C7, "chi"},
                       {0x3C8, "psi"},
                       {0x3C9, "omega"}}});
    groups.push_back({QStringLiteral("Mathematik"),
                      {{0xB1, "plus-minus"},
                       {0xD7, "mal (Multiplikationszeichen)"},
                       {0xF7, "geteilt (Divisionszeichen)"},
                       {0x2212, "minus"},
                       {0x22C5, "Malpunkt"},
                       {0x2260, "ungleich"},
                       {0x2248, "ungefähr gleich"},
                       {0x2261, "identisch"},
                       {0x2264, "kleiner oder gleich"},
                       {0x2265, "größer oder gleich"},
                       {0x226A, "viel kleiner"},
                       {0x226B, "viel größer"},
                       {0x221E, "unendlich"},
                       {0x221A, "Wurzel"},
                       {0x221B, "dritte Wurzel"},
                       {0x2211, "Summe"},
                       {0x220F, "Produkt"},
                       {0x222B, "Integral"},
                       {0x2202, "partielle Ableitung"},
                       {0x2207, "Nabla"},
                       {0x2206, "Differenz (Inkrement)"},
                       {0x221D, "proportional"},
                       {0x2200, "für alle"},
                       {0x2203, "es gibt"},
                       {0x2208, "Element von"},
                       {0x2209, "nicht Element von"},
                       {0x2205, "leere Menge"},
                       {0x2229, "Schnittmenge"},
                       {0x222A, "Vereinigungsmenge"},
                       {0x2282, "Teilmenge"},
                       {0x2286, "Teilmenge oder gleich"},
                       {0x2227, "logisches Und"},
                       {0x2228, "logisches Oder"},
                       {0xAC, "Negation (nicht)"},
                       {0x2225, "parallel"},
                       {0x22A5, "senkrecht"},
                       {0x2220, "Winkel"},
                       {0x25B3, "Dreieck"},
                       {0xB2, "hoch zwei"},
                       {0xB3, "hoch drei"},
                       {0xB9, "hoch eins"},
                       {0x2070, "hoch null"},
                       {0x2080, "tief null"},
                       {0x2081, "tief eins"},
                       {0x2082, "tief zwei"},
                       {0x2083, "tief drei"},
                       {0xBD, "ein Halb"},
                       {0xBC, "ein Viertel"},
                       {0xBE, "drei Viertel"},
                       {0x2153, "ein Drittel"},
                       {0x2030, "Promille"},
                       {0x2115, "natürliche Zahlen"},
                       {0x2124, "ganze Zahlen"},
                       {0x211A, "rationale Zahlen"},
                       {0x211D, "reelle Zahlen"},
                       {0x2234, "folglich"}}});
    groups.push_back({QStringLiteral("Pfeile"),
                      {{0x2190, "Pfeil nach links"},
                       {0x2191, "Pfeil nach oben"},
                       {0x2192, "Pfeil nach rechts"},
                       {0x2193, "Pfeil nach unten"},
                       {0x2194, "Pfeil links und rechts"},
                       {0x2195, "Pfeil oben und unten"},
                       {0x2196, "Pfeil nach links oben"},
                       {0x2197, "Pfeil nach rechts oben"},
                       {0x2198, "Pfeil nach rechts unten"},
                       {0x2199, "Pfeil nach links unten"},
                       {0x21D0, "Doppelpfeil nach links"},
                       {0x21D2, "Doppelpfeil nach rechts (daraus folgt)"},
                       {0x21D4, "Doppelpfeil links und rechts (genau dann)"},
                       {0x21D1, "Doppelpfeil nach oben"},
                       {0x21D3, "Doppelpfeil nach unten"},
                       {0x21CC, "Gleichgewichtspfeil"},
                       {0x21A6, "Abbildungspfeil"},
                       {0x21BB, "Kreispfeil im Uhrzeigersinn"},
                       {0x21BA, "Kreispfeil gegen den Uhrzeigersinn"},
                       {0x27F6, "langer Pfeil nach rechts"}}});
    groups.push_back({QStringLiteral("Währung"),
                      {{0x20AC, "Euro"},
                       {0x24, "Dollar"},
                       {0xA2, "Cent"},
                       {0xA3, "Pfund"},
                       {0xA5, "Yen"},
                       {0x20A3, "Franc"},
                       {0x20A4, "Lira"},
                       {0x20B9, "Rupie"},
                       {0x20BD, "Rubel"},
                       {0x20A9, "Won"},
                       {0x20BA, "Türkische Lira"},
                       {0x20BF, "Bitcoin"},
                       {0xA4, "Währungszeichen"}}});
    return groups;
}

} // namespace

// The function-local static is built on the first call only, and C++11 and later make that
// initialisation thread-safe. Every later call returns the same vector, so references to it stay
// valid for the whole run.
const std::vector<TSymbolGroup>& SymbolGroups()
{
    static const std::vector<TSymbolGroup> groups = MakeGroups();
    return groups;
}

// The filter is trimmed, so " pi " behaves like "pi". A symbol matches when its name contains the
// filter in any case, or when the filter is exactly its character. So "pi" finds names such as "Pi
// groß", "pi", "Absatzzeichen (Pilcrow)" and "Rupie", and "€" finds Euro. Results keep catalogue
// order, and a blank filter returns every symbol.
std::vector<TSymbol> FindSymbols(const QString& text)
{
    std::vector<TSymbol> found;
    QString wanted = text.trimmed();
    for (const TSymbolGroup& group : SymbolGroups())
        for (const TSymbol& symbol : group.Symbols)
            if (wanted.isEmpty() || symbol.Name.contains(wanted, Qt::CaseInsensitive) ||
                Text(symbol.Code) == wanted)
                found.push_back(symbol);
    return found;
}

// Builds the dialog top to bottom: search field, grid, name label, buttons. All connections exist
// before the final Fill(QString()), which shows every group and leaves nothing chosen.
TSymbolPicker::TSymbolPicker(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Sonderzeichen einfügen"));
    auto* layout = new QVBoxLayout(this);
    FSearch = new QLineEdit(this);
    FSearch->setPlaceholderText(QStringLiteral("Suchen nach Name, z. B. „Pfeil“ oder „pi“"));
    FSearch->setClearButtonEnabled(true);
    layout->addWidget(FSearch);

    FGrid = new QTableWidget(this);
    FGrid->setColumnCount(Columns);
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setShowGrid(true);
    QFont font = FGrid->font();
    font.setPointSize(14);
    FGrid->setFont(font);
    FGrid->horizontalHeader()->setDefaultSectionSize(30);
    FGrid->verticalHeader()->setDefaultSectionSize(30);
    // 16 columns of 30 px make 480 px, so the grid asks for at least 504 by 300 px.
    FGrid->setMinimumSize(Columns * 30 + 24, 300);
    layout->addWidget(FGrid, 1);

    FName = new QLabel(this);
    layout->addWidget(FName);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Einfügen"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    layout->addWidget(buttons);
    // Ok accepts only when a symbol is chosen. With a title row or nothing current, the click
    // leaves the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!FChosen.isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Each edit of the search text rebuilds the grid from scratch and drops the current choice.
    connect(FSearch, &QLineEdit::textChanged, this, &TSymbolPicker::Fill);
    // Clicks, arrow keys and SelectSymbol all move the current cell, so this keeps FChosen and the
    // label in step with the grid.
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this] { ShowCurrent(); });
    // ShowCurrent runs first so FChosen matches the cell just double-clicked. A double click on a
    // title or an empty cell accepts nothing.
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this] {
        ShowCurrent();
        if (!FChosen.isEmpty())
            accept();
    });
    Fill(QString());
}

// Rebuilds the grid for a filter. A blank filter shows every group; any other filter shows one
// "Gefunden" group from FindSymbols. With no matches that group is just its title row.
void TSymbolPicker::Fill(const QString& filter)
{
    FGrid->clearContents();
    // The previous fill's title spans must be cleared; otherwise a span could cover symbol cells
    // that now sit on that row.
    FGrid->clearSpans();
    std::vector<TSymbolGroup> groups;
    if (filter.trimmed().isEmpty())
        groups = SymbolGroups();
    else
        groups.push_back({QStringLiteral("Gefunden"), FindSymbols(filter)});
    // Each group takes one title row plus its symbols rounded up to whole rows. The arrows' 20
    // symbols give 1 + (20 + 15) / 16 = 1 + 2 = 3 rows, and an empty group gives 1 row.
    int rows = 0;
    for (const TSymbolGroup& group : groups)
        rows += 1 + (int(group.Symbols.size()) + Columns - 1) / Columns;
    FGrid->setRowCount(rows);
    int row = 0;
    for (const TSymbolGroup& group : groups) {
        auto* title = new QTableWidgetItem(group.Title);
        // The title is enabled but not selectable and has no SymbolRole data, so ShowCurrent
        // treats it as no choice.
        title->setFlags(Qt::ItemIsEnabled);
        QFont bold = FGrid->font();
        bold.setPointSize(9);
        bold.setBold(true);
        title->setFont(bold);
        FGrid->setItem(row, 0, title);
        // The title item sits in column 0, and the span stretches it across the whole row.
        FGrid->setSpan(row, 0, 1, Columns);
        ++row;
        int column = 0;
        for (const TSymbol& symbol : group.Symbols) {
            auto* item = new QTableWidgetItem(Text(symbol.Code));
            item->setTextAlignment(Qt::AlignCenter);
            item->setToolTip(symbol.Name);
            // The code point is stored apart from the text so SelectSymbol can match cells by
            // number.
            item->setData(SymbolRole, uint(symbol.Code));
            FGrid->setItem(row, column, item);
            // Wraps after column 15. A full last row has already advanced row, so the check below
            // adds a row only for a partly filled one.
            if (++column == Columns) {
                column = 0;
                ++row;
            }
        }
        if (column != 0)
            ++row;
    }
    // The old items are gone, so an earlier choice no longer refers to any cell.
    FChosen.clear();
    FName->clear();
}

// Copies the current cell's character and tooltip name into FChosen and the label. A missing item,
// a title or an empty cell clears both.
void TSymbolPicker::ShowCurrent()
{
    QTableWidgetItem* item = FGrid->currentItem();
    if (!item || !item->data(SymbolRole).isValid()) {
        FChosen.clear();
        FName->clear();
        return;
    }
    FChosen = item->text();
    FName->setText(item->toolTip());
}

// Scans row by row, left to right, so the first match in display order wins. It finds only symbols
// the current filter shows and returns false otherwise. setCurrentCell fires currentCellChanged,
// which updates FChosen through ShowCurrent.
bool TSymbolPicker::SelectSymbol(char32_t symbol)
{
    for (int row = 0; row < FGrid->rowCount(); ++row)
        for (int column = 0; column < Columns; ++column) {
            QTableWidgetItem* item = FGrid->item(row, column);
            if (item && item->data(SymbolRole).isValid() &&
                item->data(SymbolRole).toUInt() == uint(symbol)) {
                FGrid->setCurrentCell(row, column);
                return true;
            }
        }
    return false;
}
