/*
 * Converts between calendar times and compact stamps that count 64 ticks per second from the start
 * of a year since 1970, and between font descriptions and their comma-separated text form. On the
 * way in, a time is shifted by one hour and by a second hour inside a summer window before ticks
 * are counted, and on the way out the reverse is applied; stamps print as base-36 text with zeros
 * shown as '#'. Fonts exist as a logical font with a pixel height and as a compact form with a
 * size and flag bits, and the text form is face, size, then flag and family letters. Settable
 * hooks can replace the clock and the source of the backward step.
 */
#include "store/TavValues.h"

#include "support/Errors.h"
#include "support/Messages.h"
#include "support/MulDiv.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

// 64 ticks per second give 64 * 86400 = 5,529,600 per day; a 366-day year is 2,023,833,600 ticks,
// which fits in uint32 and in six base-36 digits (36^6 = 2,176,782,336).
constexpr uint32_t TicksPerDay = 5529600;
constexpr char Base36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Indexed by the high nibble of pitch-and-family; indices 1 to 5 are R, S, M, C, D, which
// FontFromString maps back to 0x10 to 0x50.
constexpr char FamilyChars[] = "@RSMCD6789012345";

// Days since 1970-01-01 of a civil date, and back.
int64_t DaysFromCivil(int y, int m, int d)
{
    // Counting years from March puts the leap day at the end of the year; eras are 400 years of
    // 146097 days, and 719468 shifts the origin so that 1970-01-01 is 0: y = 1969, era 4, yoe 369,
    // doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    // Inverse of DaysFromCivil; negative counts are rounded down to the era below.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

int DayOfYear(const TSystemTime& t)
{
    // For example 2024-03-01 lies 60 days after January 1, giving 61.
    return int(DaysFromCivil(t.Year, t.Month, t.Day) - DaysFromCivil(t.Year, 1, 1)) + 1;
}

std::string Trim(const std::string& s)
{
    // Only spaces and tabs are stripped; an all-blank string yields an empty one.
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// The point size of a font string: an integer, limited to -32767..32767.
// Digits beyond the range of any integer type are limited the same way,
// so that no size wraps into another value.
bool ParseFontSize(const std::string& s, int32_t& size)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(s.c_str(), &end, 10);
    // Only a string that is wholly an integer passes, so "12pt" fails at 'p'; ERANGE is accepted
    // because strtoll then returns LLONG_MAX or LLONG_MIN, which the clamp turns into 32767 or
    // -32767.
    if (end == s.c_str() || *end != 0 || (errno != 0 && errno != ERANGE))
        return false;
    size = int32_t(std::clamp<long long>(value, -32767, 32767));
    return true;
}

// Pixels per inch used by every point-to-pixel conversion here, 96 until set.
int ScreenPpi = 96;

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

uint32_t TicksPerYear(int year)
{
    // For example 2024 gives 366 * 5529600 = 2,023,833,600.
    return (IsLeapYear(year) ? 366u : 365u) * TicksPerDay;
}

void AddHour(TSystemTime& time, int delta)
{
    // Hours outside 0 to 23 carry into the day count, so 23:00 on December 31 plus one hour
    // becomes 00:00 on January 1 of the next year.
    int hour = time.Hour + delta;
    int64_t days = DaysFromCivil(time.Year, time.Month, time.Day);
    while (hour < 0) {
        hour += 24;
        --days;
    }
    while (hour >= 24) {
        hour -= 24;
        ++days;
    }
    time.Hour = hour;
    CivilFromDays(days, time.Year, time.Month, time.Day);
}

int LastSunday(int year, int month)
{
    // The weekday of the first of `month` (0 = Sunday), then step back.
    int64_t first = DaysFromCivil(year, month, 1);
    // The extra 7 keeps the remainder non-negative for dates before 1970, where % yields a
    // negative value.
    int weekday = int(((first % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    // A Sunday on the first steps back a full week, so the result is the day of the last Sunday of
    // the month before month.
    int64_t sunday = first - (weekday == 0 ? 7 : weekday);
    int y, m, d;
    CivilFromDays(sunday, y, m, d);
    return d;
}

void AdjustDST(TSystemTime& time, int delta)
{
    // The first shift always applies; the summer test then looks at the shifted time, which lies
    // in summer from the last Sunday of March at 3:00 through the last Sunday of October up to
    // hour 2, and a second shift follows.
    AddHour(time, delta);
    bool summer = false;
    if (time.Month >= 4 && time.Month <= 9) {
        summer = true;
    } else if (time.Month == 3) {
        int last = LastSunday(time.Year, 4);
        summer = time.Day > last || (time.Day == last && time.Hour >= 3);
    } else if (time.Month == 10) {
        int last = LastSunday(time.Year, 11);
        summer = time.Day < last || (time.Day == last && time.Hour <= 2);
    }
    if (summer)
        AddHour(time, delta);
}

void ConvertToGreenwich(TSystemTime& time)
{
    // One hour plus one more in summer; ConvertToLocal applies the same with -1.
    AdjustDST(time, +1);
}

void ConvertToLocal(TSystemTime& time)
{
    AdjustDST(time, -1);
}

uint32_t ExtractPart(uint32_t& value, uint32_t divisor)
{
    // For example value 125 with divisor 60 returns 5 and leaves value at 2.
    uint32_t rest = value % divisor;
    value /= divisor;
    return rest;
}

TTimeRef TimeRefFromSystemTime(const TSystemTime& utc)
{
    // Times before 1970 give a zero stamp.
    if (utc.Year < 1970)
        return {};
    TSystemTime t = utc;
    ConvertToGreenwich(t);
    TTimeRef r;
    // Counts ticks of the converted time: 01:02:03.500 on January 2 gives 32 + 192 + 7680 + 230400
    // + 5529600 = 5,767,904.
    r.Ticks = uint32_t(MulDiv(t.Milliseconds, 64, 1000)) + uint32_t(t.Second) * 64 +
              uint32_t(t.Minute) * 3840 + uint32_t(t.Hour) * 230400 +
              uint32_t(DayOfYear(t) - 1) * TicksPerDay;
    r.Years = uint16_t(t.Year - 1970);
    return r;
}

namespace {
std::function<TTimeRef()> clockHook;
std::function<int()> stepHook;
} // namespace

void SetTimeRefClock(std::function<TTimeRef()> clock)
{
    clockHook = std::move(clock);
}

void SetTimeRefStepSource(std::function<int()> millisecond)
{
    stepHook = std::move(millisecond);
}

TTimeRef TimeRefGetCurrent()
{
    // A set clock hook replaces the system clock entirely.
    if (clockHook)
        return clockHook();
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Splits milliseconds since 1970 into whole days and the milliseconds within the day.
    int64_t days = ms / 86400000;
    int64_t rest = ms % 86400000;
    TSystemTime t;
    CivilFromDays(days, t.Year, t.Month, t.Day);
    t.Hour = int(rest / 3600000);
    t.Minute = int(rest / 60000 % 60);
    t.Second = int(rest / 1000 % 60);
    t.Milliseconds = int(rest % 1000);
    return TimeRefFromSystemTime(t);
}

TTimeRef TimeRefPrevious(const TTimeRef& stamp, int millisecond)
{
    // A negative millisecond asks for one: the step hook first, with its sign bit cleared,
    // otherwise the millisecond of the current time.
    if (millisecond < 0 && stepHook)
        millisecond = stepHook() & 0x7FFFFFFF;
    if (millisecond < 0) {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        millisecond =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
    }
    // Steps back 1 to 8 ticks: millisecond 13 gives 13 % 8 + 1 = 6; with Years 1 and Ticks 2 the
    // result borrows a year, Years 0 and Ticks 365 * 5529600 - 4.
    uint32_t b = uint32_t(millisecond % 8) + 1;
    TTimeRef r = stamp;
    if (r.Ticks < b) {
        TAV_ASSERT(r.Years > 0);
        --r.Years;
        r.Ticks = TicksPerYear(1970 + r.Years) + r.Ticks - b;
    } else {
        r.Ticks -= b;
    }
    return r;
}

TSystemTime TimeRefToLocal(const TTimeRef& stamp)
{
    TSystemTime t;
    uint32_t ticks = stamp.Ticks;
    // Inverse of the tick count above; the ticks left after hours are whole days into the year.
    t.Milliseconds = MulDiv(int32_t(ticks % 64), 1000, 64);
    ticks /= 64;
    t.Second = int(ExtractPart(ticks, 60));
    t.Minute = int(ExtractPart(ticks, 60));
    t.Hour = int(ExtractPart(ticks, 24));
    CivilFromDays(DaysFromCivil(1970 + stamp.Years, 1, 1) + ticks, t.Year, t.Month, t.Day);
    ConvertToLocal(t);
    return t;
}

std::string TimeRefMakeDisplay(const TTimeRef& stamp)
{
    // Ticks past the end of the year are shown as its last tick.
    uint32_t ticks = std::min(stamp.Ticks, TicksPerYear(1970 + stamp.Years) - 1);
    std::string years;
    // Years of 0 produce no prefix.
    for (uint32_t y = stamp.Years; y > 0; y /= 36)
        years.insert(years.begin(), Base36[y % 36]);
    std::string digits(6, '0');
    for (int i = 5; i >= 0; --i) {
        digits[size_t(i)] = Base36[ticks % 36];
        ticks /= 36;
    }
    std::string text = years + digits;
    // With Years 0 and Ticks 36 the digits are 000010, shown as ####1#.
    for (char& c : text)
        if (c == '0')
            c = '#';
    return text;
}

bool TimeRefFromDisplay(const std::string& text, TTimeRef& stamp)
{
    stamp = {};
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    size_t start = i;
    auto isToken = [](char c) {
        return c == '#' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
               (c >= 'a' && c <= 'z');
    };
    while (i < text.size() && isToken(text[i]))
        ++i;
    size_t end = i;
    // Anything but blanks after the token rejects the text.
    for (; i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != '\t')
            return false;
    auto value = [](char c) -> uint64_t {
        return c == '#'   ? 0
               : c <= '9' ? uint64_t(c - '0')
               : c <= 'Z' ? uint64_t(c - 'A' + 10)
                          : uint64_t(c - 'a' + 10);
    };
    // The last six token characters are ticks and any before them are years, so 1#####1 gives
    // Years 1 and Ticks 1; a blank text yields a zero stamp and true.
    size_t split = end - start > 6 ? end - 6 : start;
    uint64_t ticks = 0, years = 0;
    for (size_t k = start; k < split; ++k) {
        years = years * 36 + value(text[k]);
        // Checked per digit so a long prefix cannot overflow; the limit also keeps the value
        // within uint16.
        if (years >= 1030)
            return false;
    }
    for (size_t k = split; k < end; ++k)
        ticks = ticks * 36 + value(text[k]);
    // Ticks must lie inside the length of that particular year.
    if (years >= 1030 || ticks >= TicksPerYear(1970 + int(years)))
        return false;
    stamp.Ticks = uint32_t(ticks);
    stamp.Years = uint16_t(years);
    return true;
}

// ---------------------------------------------------------------- fonts

int ScreenPixelsPerInch()
{
    return ScreenPpi;
}

void SetScreenPixelsPerInch(int ppi)
{
    // A non-positive value falls back to 96.
    ScreenPpi = ppi > 0 ? ppi : 96;
}

TLogFont DefaultLogFont()
{
    TLogFont f;
    // 10 points converted to a negative pixel height at the current resolution.
    f.Height = -MulDiv(10, ScreenPixelsPerInch(), 72);
    f.Weight = 400;
    f.PitchAndFamily = 0x20;
    f.FaceName = "Arial";
    return f;
}

std::string FontToString(const TLogFont& font)
{
    std::string face = Trim(font.FaceName.substr(0, 32));
    // An empty face gives an empty string, not a font text.
    if (face.empty())
        return {};
    // Points from the pixel height: Height -16 at 96 ppi gives 12, e.g. Arial,12,bS for a bold
    // Swiss font.
    std::string text =
        face + "," + std::to_string(-MulDiv(font.Height, 72, ScreenPixelsPerInch())) + ",";
    if (font.Weight >= 550)
        text += 'b';
    if (font.Italic)
        text += 'i';
    if (font.Underline)
        text += 'u';
    if (font.StrikeOut)
        text += 's';
    // Pitch-and-family 0x20 gives index 2, the letter S.
    text += FamilyChars[font.PitchAndFamily / 16];
    return text;
}

TLogFont FontFromString(const std::string& text)
{
    TLogFont f;
    f.Weight = 400;
    size_t comma = text.find(',');
    // Without a comma only a default weight-400 font comes back; the face keeps at most 31
    // characters.
    if (comma == std::string::npos)
        return f;
    f.FaceName = text.substr(0, std::min<size_t>(comma, 31));
    size_t comma2 = text.find(',', comma + 1);
    std::string size = text.substr(comma + 1, comma2 == std::string::npos ? std::string::npos
                                                                          : comma2 - comma - 1);
    int32_t points;
    // An unreadable size leaves only the face set.
    if (!ParseFontSize(size, points))
        return f;
    f.Height = -MulDiv(points, ScreenPixelsPerInch(), 72);
    if (comma2 == std::string::npos)
        return f;
    // Flag and family letters come in any order; unknown ones are ignored and a later family
    // letter wins.
    for (char c : text.substr(comma2 + 1)) {
        switch (c) {
        case 'R':
            f.PitchAndFamily = 0x10;
            break;
        case 'S':
            f.PitchAndFamily = 0x20;
            break;
        case 'M':
            f.PitchAndFamily = 0x30;
            break;
        case 'C':
            f.PitchAndFamily = 0x40;
            break;
        case 'D':
            f.PitchAndFamily = 0x50;
            break;
        case 'b':
            f.Weight = 700;
            break;
        case 'i':
            f.Italic = true;
            break;
        case 'u':
            f.Underline = true;
            break;
        case 's':
            f.StrikeOut = true;
            break;
        default:
            break;
        }
    }
    return f;
}

std::string EasyFontToString(const TEasyFont& font)
{
    std::string face = Trim(font.Name.substr(0, 32));
    if (face.empty())
        return {};
    std::string text = face + "," + std::to_string(font.Size) + ",";
    if (font.Flags & 1)
        text += 'b';
    if (font.Flags & 2)
        text += 'i';
    if (font.Flags & 4)
        text += 'u';
    if (font.Flags & 8)
        text += 's';
    text += FamilyChars[font.Family / 16];
    return text;
}

bool EasyFontFromString(std::string& text, TEasyFont& font)
{
    font = TEasyFont{};
    size_t comma = text.find(',');
    // Stricter than FontFromString: an empty face or a missing second comma is rejected.
    if (comma == std::string::npos || comma == 0)
        return false;
    size_t comma2 = text.find(',', comma + 1);
    if (comma2 == std::string::npos)
        return false;
    int32_t size;
    if (!ParseFontSize(text.substr(comma + 1, comma2 - comma - 1), size))
        return false;
    font.Name = text.substr(0, comma);
    font.Size = int16_t(size);
    size_t i = comma2 + 1;
    for (; i < text.size(); ++i) {
        char c = text[i];
        const char* pos = std::strchr(FamilyChars, c);
        // c != 0 is needed because strchr also finds the terminator; every family character,
        // including the digits and '@', sets Family to its index times 16.
        if (c != 0 && pos) {
            font.Family = uint8_t((pos - FamilyChars) * 16);
        } else if (c == 'b') {
            font.Flags |= 1;
        } else if (c == 'i') {
            font.Flags |= 2;
        } else if (c == 'u') {
            font.Flags |= 4;
        } else if (c == 's') {
            font.Flags |= 8;
        } else {
            // Parsing stops at the first other character and leaves it, with the rest, in text for
            // the caller.
            break;
        }
    }
    text = text.substr(i);
    return true;
}

TEasyFont EasyFontFromString(const std::string& text)
{
    std::string rest = text;
    TEasyFont font;
    // Any leftover after the flags rejects the text.
    if (!EasyFontFromString(rest, font) || !rest.empty())
        throw ETavError("Ungültige Schriftangabe");
    return font;
}

TEasyFont EasyFontFromLogFont(const TLogFont& font)
{
    TEasyFont f;
    f.Name = font.FaceName;
    // Height is clamped to the int16 range and stored as Size.
    f.Size = int16_t(std::clamp(font.Height, -32767, 32767));
    f.Flags = uint8_t((font.Weight > 549 ? 1 : 0) | (font.Italic ? 2 : 0) |
                      (font.Underline ? 4 : 0) | (font.StrikeOut ? 8 : 0));
    // Keeps only the family nibble; the pitch bits are dropped.
    f.Family = font.PitchAndFamily & 0xF0;
    return f;
}

TLogFont LogFontFromEasyFont(const TEasyFont& font)
{
    TLogFont f;
    f.FaceName = font.Name.substr(0, 31);
    // Size is read as points: 12 at 96 ppi gives Height -16.
    f.Height = -MulDiv(font.Size, ScreenPixelsPerInch(), 72);
    f.Weight = (font.Flags & 1) ? 700 : 400;
    f.Italic = font.Flags & 2;
    f.Underline = font.Flags & 4;
    f.StrikeOut = font.Flags & 8;
    f.PitchAndFamily = font.Family;
    return f;
}

std::string DescribeFont(const TLogFont& font)
{
    // Bold from weight 550 up, as in FontToString, with points computed from the height the same
    // way.
    return NewFormat("{0}, {1} Pt{2}{3}",
                     {font.FaceName, -MulDiv(font.Height, 72, ScreenPixelsPerInch()),
                      font.Weight >= 550 ? ", fett" : "", font.Italic ? ", kursiv" : ""});
}

std::string DescribeFont(const TEasyFont& font)
{
    return NewFormat("{0}, {1} Pt{2}{3}",
                     {font.Name, int(font.Size), (font.Flags & 1) ? ", fett" : "",
                      (font.Flags & 2) ? ", kursiv" : ""});
}
