#pragma once
// Lengths typed with a unit ("2,5 cm", "12 pt") and font sizes typed in
// points with an optional half, as the paragraph dialog and the formatting
// bar take them.

#include <QString>

#include <cstdint>

class QLineEdit;

class TMeasures {
public:
    // The units every set offers; a set only chooses the default one.
    enum TUnit { uInch, uMm, uCm, uPt, uPi };
    // Unit set 0: default "cm"; 1: "mm"; 2: "pt".
    explicit TMeasures(int unitSet = 0, int decimals = 2, bool allowNegative = false);

    // Reads the text: empty, or a number and a unit. False with ErrorText set
    // when it does not read; the value and unit then stay as they were.
    bool Parse(const QString& text);
    // The value in `unit` with `Decimals` places ("2,5 cm").
    QString Format(int32_t twips, TUnit unit) const;
    QString FormatCurrent() const { return IsEmpty ? QString() : Format(Value, Unit); }

    // Attached to an edit field: parses it on leaving (marking an error in
    // red) and shows the formatted value when valid.
    void Attach(QLineEdit* edit);
    bool ParseField();
    void SetValue(int32_t twips);
    void Show();

    static QString UnitName(TUnit unit);

    int Decimals;
    bool AllowNegative;
    TUnit DefaultUnit;
    TUnit Unit;
    int32_t Value = 0;
    bool IsEmpty = true;
    QString ErrorText;
    QLineEdit* Edit = nullptr;
};

// Font sizes: half points from a height in twips, the text of a size
// ("10", "10,5", empty for 0), and a typed text in points read as twips
// (whole or half points). False when the text does not read.
int FontSizeHalfPoints(int32_t heightTwips);
QString FontSizeText(int halfPoints);
bool ParseFontSize(const QString& text, int32_t& heightTwips);
