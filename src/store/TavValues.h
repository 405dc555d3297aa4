#pragma once
// Small value formats stored inside properties: time stamps (reference and
// change stamps) and font strings.

#include <cstdint>
#include <functional>
#include <string>

// ---------------------------------------------------------------- time stamps

// 1/64-second ticks since the start of the year, and years since 1970, in
// Central European civil time. All zero means "none" (and "now" as argument).
struct TTimeRef {
    uint32_t Ticks = 0;
    uint16_t Years = 0;
    uint16_t Reserved = 0;

    bool IsZero() const { return Ticks == 0 && Years == 0 && Reserved == 0; }
    bool operator==(const TTimeRef&) const = default;
};
static_assert(sizeof(TTimeRef) == 8);

struct TSystemTime {
    int Year = 1970;
    int Month = 1; // 1..12
    int Day = 1;   // 1..31
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Milliseconds = 0;
    bool operator==(const TSystemTime&) const = default;
};

uint32_t TicksPerYear(int year);
bool IsLeapYear(int year);
void AddHour(TSystemTime& time, int delta);
// The day (in `month` - 1) of the last Sunday before the first of `month`.
int LastSunday(int year, int month);
void AdjustDST(TSystemTime& time, int delta);
void ConvertToGreenwich(TSystemTime& time);
void ConvertToLocal(TSystemTime& time);
// Divides `value` by `divisor` in place and returns the remainder.
uint32_t ExtractPart(uint32_t& value, uint32_t divisor);

TTimeRef TimeRefFromSystemTime(const TSystemTime& utc);
TTimeRef TimeRefGetCurrent();
// Replaces the clock behind TimeRefGetCurrent and the millisecond that
// chooses the step of TimeRefPrevious (tests make both deterministic); an
// empty function restores the system clock.
void SetTimeRefClock(std::function<TTimeRef()> clock);
void SetTimeRefStepSource(std::function<int()> millisecond);
// Steps back by (millisecond mod 8) + 1 ticks; `millisecond` < 0 takes the clock's.
TTimeRef TimeRefPrevious(const TTimeRef& stamp, int millisecond = -1);
TSystemTime TimeRefToLocal(const TTimeRef& stamp);
std::string TimeRefMakeDisplay(const TTimeRef& stamp);
// Returns false (and a zero stamp) for an invalid text.
bool TimeRefFromDisplay(const std::string& text, TTimeRef& stamp);

// ---------------------------------------------------------------- fonts

// Screen resolution used by the font conversions; 96 unless the GUI sets it.
int ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int ppi);

// The platform-neutral form of a logical font.
struct TLogFont {
    int32_t Height = 0; // negative: character height in pixels
    int32_t Weight = 0;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    uint8_t PitchAndFamily = 0;
    std::string FaceName; // at most 31 characters
    bool operator==(const TLogFont&) const = default;
};

struct TEasyFont {
    std::string Name;
    int16_t Size = 10;
    uint8_t Flags = 0; // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    uint8_t Family = 0;
    bool operator==(const TEasyFont&) const = default;
};

std::string FontToString(const TLogFont& font);
// Font strings "Name,Size,Flags": a size beyond -32767..32767 is limited to
// that range, however many digits it has.
TLogFont FontFromString(const std::string& text);
std::string EasyFontToString(const TEasyFont& font);
// Parses the front of `text`; what the scan stopped at remains in `text`.
bool EasyFontFromString(std::string& text, TEasyFont& font);
// Raises ETavError "Ungültige Schriftangabe" when the text is not a font.
TEasyFont EasyFontFromString(const std::string& text);
// The size is the logical height, limited to -32767..32767.
TEasyFont EasyFontFromLogFont(const TLogFont& font);
TLogFont LogFontFromEasyFont(const TEasyFont& font);
std::string DescribeFont(const TLogFont& font);
std::string DescribeFont(const TEasyFont& font);
// The font of an absent font property: Arial 10, swiss.
TLogFont DefaultLogFont();
