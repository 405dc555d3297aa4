/*
 * Converts between twips and text lengths typed with a unit, and between font heights in twips and
 * point sizes with an optional half. Parse reads the text into hundredths of the typed unit and
 * turns them into twips through the table of units; Format goes the other way with the same table
 * and the configured number of decimals. When a line edit is attached, leaving the field runs
 * Parse and then Show, so the field either gets an error tint and tooltip or is rewritten in the
 * formatted form. The font size functions stand alone and share no state with TMeasures.
 */
#include "textedit/Measures.h"

#include <QLineEdit>
#include <QLocale>
#include <QPalette>

#include <cstdlib>

namespace {

struct TUnitInfo {
    const char* Name;
    int64_t Numerator; // twips per unit = Numerator / Denominator
    int64_t Denominator;
};

// Indexed directly by TUnit, so the order must stay in, mm, cm, pt, pi. A millimetre is 1440 /
// 25,4 = 7200 / 127 twips; keeping each rate as a fraction means a conversion rounds only once.
const TUnitInfo Units[] = {
    {"in", 1440, 1}, {"mm", 7200, 127}, {"cm", 72000, 127}, {"pt", 20, 1}, {"pi", 240, 1},
};

// a * b / c rounded to nearest, halves away from zero.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c)
{
    // Rounding works on magnitudes: (2|p| + |c|) / 2|c| is |p| / |c| plus one half, truncated, and
    // the sign is put back afterwards. Example: 18000000 / 12700 = 1417,3 gives 1417.
    int64_t p = a * b;
    bool negative = (p < 0) != (c < 0);
    int64_t q = (std::llabs(p) * 2 + std::llabs(c)) / (2 * std::llabs(c));
    return negative ? -q : q;
}

int64_t DivRound(int64_t a, int64_t b)
{
    return MulDivRound(a, 1, b);
}

// Only spaces and tabs count as blanks between sign, number and unit; any other white space inside
// the text ends up as an invalid character.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

// Unit sets other than 1 and 2 fall back to cm; the current unit starts as the default one.
TMeasures::TMeasures(int unitSet, int decimals, bool allowNegative)
    : Decimals(decimals), AllowNegative(allowNegative), DefaultUnit(unitSet == 1   ? uMm
                                                                    : unitSet == 2 ? uPt
                                                                                   : uCm),
      Unit(DefaultUnit)
{
}

QString TMeasures::UnitName(TUnit unit)
{
    return QString::fromLatin1(Units[unit].Name);
}

bool TMeasures::Parse(const QString& input)
{
    // Empty input is valid and means no value: Value becomes 0 and the unit goes back to the
    // default.
    QString text = input.trimmed();
    if (text.isEmpty()) {
        IsEmpty = true;
        Value = 0;
        Unit = DefaultUnit;
        ErrorText.clear();
        return true;
    }
    qsizetype i = 0, n = text.size();
    // A failure only sets ErrorText; Value, Unit and IsEmpty keep what they held.
    auto fail = [this](const char* message) {
        ErrorText = QString::fromUtf8(message);
        return false;
    };
    while (i < n && IsBlank(text[i]))
        ++i;
    bool negative = false;
    // A sign may stand before the number, with blanks on either side; a minus is refused unless
    // AllowNegative is set.
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        if (negative && !AllowNegative)
            return fail("Keine negative Zahl erlaubt");
        ++i;
    }
    while (i < n && IsBlank(text[i]))
        ++i;
    int64_t whole = 0;
    bool digits = false;
    // Only ASCII digits are read. The whole part is capped at 999999, which keeps the twips result
    // within int32 for every unit (999999 in is about 1,44e9 twips).
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        whole = whole * 10 + (text[i].unicode() - '0');
        if (whole > 999999)
            return fail("Wert zu groß");
        digits = true;
        ++i;
    }
    int64_t hundredths = whole * 100;
    // Comma and point both work as the decimal separator. Two decimals are kept as hundredths, a
    // third rounds up at 5 or more, and later ones are ignored, so "1,236" reads as 124 hundredths
    // and "1,5" as 150.
    if (i < n && (text[i] == u',' || text[i] == u'.')) {
        ++i;
        int place = 0;
        int64_t fraction = 0;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            int d = text[i].unicode() - '0';
            if (place < 2)
                fraction = fraction * 10 + d;
            else if (place == 2 && d >= 5)
                fraction += 1;
            ++place;
            digits = true;
            ++i;
        }
        if (place == 1)
            fraction *= 10;
        hundredths += fraction;
    }
    // A sign or separator without any digit fails; "5," and ",5" both pass.
    if (!digits)
        return fail("Keine gültige Zahl");
    if (negative)
        hundredths = -hundredths;
    while (i < n && IsBlank(text[i]))
        ++i;
    // The unit is the run of letters after the number. It is required, so a bare number fails as
    // an unknown unit; case is ignored, so "CM" matches.
    qsizetype letters = i;
    while (i < n && text[i].isLetter())
        ++i;
    QString name = text.mid(letters, i - letters);
    while (i < n && IsBlank(text[i]))
        ++i;
    int found = -1;
    for (int u = 0; u < 5; ++u)
        if (name.compare(QString::fromLatin1(Units[u].Name), Qt::CaseInsensitive) == 0)
            found = u;
    if (found < 0)
        return fail("Unbekannte Maßeinheit");
    // Nothing but blanks may follow the unit.
    if (i < n)
        return fail("Ungültige Zeichen nach der Maßeinheit");
    Unit = TUnit(found);
    // Hundredths times twips per unit: 2,5 cm is 250 * 72000 / (127 * 100) = 1417 twips.
    Value =
        int32_t(MulDivRound(hundredths, Units[found].Numerator, Units[found].Denominator * 100));
    IsEmpty = false;
    ErrorText.clear();
    return true;
}

QString TMeasures::Format(int32_t twips, TUnit unit) const
{
    // Negative values show as 0 when negatives are not allowed.
    if (twips < 0 && !AllowNegative)
        twips = 0;
    const TUnitInfo& u = Units[unit];
    // Twips to hundredths of the unit, rounded: 1417 twips in cm is 1417 * 12700 / 72000 = 250.
    int64_t h = MulDivRound(twips, u.Denominator * 100, u.Numerator);
    QString sign = h < 0 ? QStringLiteral("-") : QString();
    int64_t a = std::llabs(h);
    QString number;
    // Decimals 0 rounds to a whole number; 1 rounds to tenths and drops a zero tenth; 2 writes two
    // places only when the second one is non-zero, otherwise one or none, so 250 hundredths show
    // as "2,5" and 200 as "2". The separator written is a comma.
    if (Decimals <= 0) {
        number = QString::number(DivRound(h, 100));
    } else if (Decimals == 1) {
        int64_t t = DivRound(a, 10);
        number = t % 10 == 0 ? sign + QString::number(t / 10)
                             : sign + QStringLiteral("%1,%2").arg(t / 10).arg(t % 10);
        // Keeps a small negative value that rounds to zero from showing as "-0".
        if (t == 0)
            number = QStringLiteral("0");
    } else if (a % 10 != 0) {
        number = sign + QStringLiteral("%1,%2").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
    } else if (a % 100 == 0) {
        // h / 100 carries its own sign, so the separate sign is not added here.
        number = QString::number(h / 100);
    } else {
        number = sign + QStringLiteral("%1,%2").arg(a / 100).arg((a % 100) / 10);
    }
    return number + QLatin1Char(' ') + UnitName(unit);
}

void TMeasures::Attach(QLineEdit* edit)
{
    Edit = edit;
    // The edit is the connection's context object, so the connection goes away with the edit.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] { ParseField(); });
}

bool TMeasures::ParseField()
{
    if (!Edit)
        return false;
    // Show runs on success and on failure, so the field is either rewritten or tinted.
    bool ok = Parse(Edit->text());
    Show();
    return ok;
}

void TMeasures::SetValue(int32_t twips)
{
    Value = twips;
    IsEmpty = false;
    ErrorText.clear();
    Show();
}

void TMeasures::Show()
{
    if (!Edit)
        return;
    // On error the typed text stays in place for correction; the field turns pink and the message
    // becomes its tooltip.
    QPalette p = Edit->palette();
    if (!ErrorText.isEmpty()) {
        p.setColor(QPalette::Base, QColor(255, 223, 224));
        Edit->setPalette(p);
        Edit->setToolTip(ErrorText);
        return;
    }
    // A default palette removes the error tint, and the text is replaced by the formatted value,
    // or emptied when there is no value.
    Edit->setPalette(QPalette());
    Edit->setToolTip({});
    Edit->setText(FormatCurrent());
}

// ---------------------------------------------------------------- font sizes

int FontSizeHalfPoints(int32_t heightTwips)
{
    // Twips are tenths of a half point, and adding 4 rounds: 246 twips give 25 half points, 245
    // give 24.
    return (heightTwips + 4) / 10;
}

QString FontSizeText(int halfPoints)
{
    // An odd count gets a half after the locale's decimal point: 21 half points give "10,5" where
    // the decimal point is a comma.
    if (halfPoints <= 0)
        return {};
    if (halfPoints % 2 == 0)
        return QString::number(halfPoints / 2);
    return QString::number(halfPoints / 2) + QLocale().decimalPoint() + QLatin1Char('5');
}

bool ParseFontSize(const QString& input, int32_t& heightTwips)
{
    QString text = input.trimmed();
    QString separator = QLocale().decimalPoint();
    // The separator is looked for as the locale's decimal point first, then a comma, then a point.
    qsizetype at = text.indexOf(separator);
    if (at < 0)
        at = text.indexOf(QLatin1Char(','));
    if (at < 0)
        at = text.indexOf(QLatin1Char('.'));
    QString whole = at < 0 ? text : text.left(at);
    // At most two fraction digits are read; the whole part must be a non-negative integer.
    QString fraction = at < 0 ? QString() : text.mid(at + 1).left(2);
    bool ok = false;
    int points = whole.trimmed().toInt(&ok);
    if (!ok || points < 0)
        return false;
    auto digit = [&](int i) { return i < fraction.size() ? fraction[i].unicode() - '0' : -1; };
    int first = digit(0), second = digit(1);
    if ((!fraction.isEmpty() && (first < 0 || first > 9)) ||
        (fraction.size() > 1 && (second < 0 || second > 9)))
        return false;
    int add = 0; // twips
    // The fraction rounds to the nearest half point, halves going up: below ,25 adds nothing, ,25
    // up to below ,75 adds 10 twips, and ,75 or more adds 20. A single digit has no second digit
    // (-1), so "10,2" reads as 200 twips, "10,7" as 210 and "10,8" as 220.
    if (fraction.isEmpty() || first <= 1 || (first == 2 && second < 5))
        add = 0;
    else if (first == 2 || (first >= 3 && first <= 6) || (first == 7 && second < 5))
        add = 10;
    else
        add = 20;
    heightTwips = points * 20 + add;
    return true;
}
