/*
 * Checks the store's value helpers against fixed expectations. The tests cover the packing of
 * four-character keys and their numbered forms, the data type and size each key implies, and the
 * StringCrc hash. They also cover the time stamp with its display text, the conversion from UTC to
 * local time, and stepping back. The font strings are tested in TLogFont and TEasyFont form,
 * including size clamping. Each test is either a table or a chain of expectations, and the tests
 * share no state.
 */
#include "store/TavDefs.h"
#include "store/TavValues.h"
#include "support/Errors.h"
#include "support/MulDiv.h"

#include <gtest/gtest.h>

TEST(Keys, NumberedKeys)
{
    // MakeKey packs the four characters with the first one in the highest byte, as the hex digits
    // for K, A, T, L show.
    EXPECT_EQ(MakeKey("KATL"), 0x4B41544Cu);
    // A numbered key is a tag followed by three digits. The first digit is decimal 0 to 9; the
    // other two are base 36, using 0 to 9 and then A to Z. That gives 10 × 36 × 36 = 12960
    // numbers, so 12960 wraps to 0. For example, F9ZZ is 9 × 1296 + 35 × 36 + 35 = 12959.
    EXPECT_EQ(MAKETYPE_NO('F', 12960), MAKETYPE_NO('F', 0));
    EXPECT_EQ(MAKETYPE_NO('F', 0), MakeKey("F000"));
    EXPECT_EQ(GET_TYPE_NO(MakeKey("F9ZZ")), 12959);
    // 37 = 1 × 36 + 1 gives 011, and 371 = 10 × 36 + 11 gives 0AB. A lowercase tag uses lowercase
    // letters, which read back to the same number.
    EXPECT_EQ(MAKETYPE_NO('k', 37), MakeKey("k011"));
    EXPECT_EQ(MAKETYPE_NO('G', 371), MakeKey("G0AB"));
    EXPECT_EQ(MAKETYPE_NO('f', 371), MakeKey("f0ab"));
    EXPECT_EQ(GET_TYPE_NO(MakeKey("f0ab")), 371);
    for (int n : {0, 1, 35, 36, 1295, 1296, 12959})
        EXPECT_EQ(GET_TYPE_NO(MAKETYPE_NO('T', n)), n);
    EXPECT_TRUE(TYPE_IS_FRAGE(MakeKey("F001")));
    EXPECT_FALSE(TYPE_IS_FRAGE(MakeKey("T001")));
    // TYPE_IS_NUMBERED rejects Fabc for tag F, while TYPE_IS_ANY_NUMBERED accepts a123 with any
    // tag.
    EXPECT_FALSE(TYPE_IS_NUMBERED(MakeKey("Fabc"), 'F'));
    EXPECT_TRUE(TYPE_IS_ANY_NUMBERED(MakeKey("a123")));
    EXPECT_FALSE(TYPE_IS_ANY_NUMBERED(Keys::titl));
    EXPECT_TRUE(IsListKey(Keys::KATL));
    EXPECT_FALSE(IsListKey(Keys::titl));
}

TEST(Keys, DataTypes)
{
    // Each row gives a key, the type it implies and its fixed size in bytes. Every type in the
    // table other than long, byte and word has size 0.
    struct Case {
        const char* key;
        TDataType type;
        int size;
    } cases[] = {
        {"KATL", dtList, 0},    {"G001", dtList, 0},      {"titl", dtString, 0},
        {"stdf", dtFont, 0},    {"berf", dtString, 0},    {"berp", dtString, 0},
        {"berq", dtUnknown, 0}, {"pasb", dtLong, 4},      {"grad", dtByte, 1},
        {"berx", dtWord, 2},    {"revs", dtByte, 1},      {"frag", dtRichText, 0},
        {"f001", dtPicture, 0}, {"g001", dtOleObject, 0}, {"k001", dtFileName, 0},
        {"a00z", dtData, 0},    {"sasw", dtArray, 0},     {"m001", dtText, 0},
        {"eblg", dtUnknown, 0}, {"refn", dtData, 0},      {"zzzz", dtUnknown, 0},
        {"vers", dtLong, 4},
    };
    // Lowercase numbered keys such as f001, g001, k001, a00z and m001 get their type from the tag
    // alone, and an unlisted key such as zzzz gives dtUnknown.
    for (const auto& c : cases) {
        // The cast presents each table pointer as a five-character array, the type a four-letter
        // literal has, so MakeKey takes it the way it takes literals.
        EXPECT_EQ(DATATYPE_OF_TYPE(MakeKey(*reinterpret_cast<const char(*)[5]>(c.key))), c.type)
            << c.key;
        EXPECT_EQ(DATASIZE_OF_TYPE(MakeKey(*reinterpret_cast<const char(*)[5]>(c.key))), c.size)
            << c.key;
    }
    // Some object keys map to a picture tag; other keys give 0. OleObjectForPictureTag likewise
    // gives 0 for a tag without a counterpart.
    EXPECT_EQ(PictureTagFromObjectKey(Keys::frgx), 'f');
    EXPECT_EQ(PictureTagFromObjectKey(Keys::antw), 'n');
    EXPECT_EQ(PictureTagFromObjectKey(Keys::eblg), 'r');
    EXPECT_EQ(PictureTagFromObjectKey(Keys::titl), 0);
    EXPECT_EQ(OleObjectForPictureTag('u'), 'v');
    EXPECT_EQ(OleObjectForPictureTag('x'), 0);
}

TEST(StringCrc, KnownValues)
{
    // Values from an independent implementation of the hash.
    EXPECT_EQ(StringCrc(""), 0u);
    EXPECT_EQ(StringCrc("a"), 0xf0b07daeu);
    EXPECT_EQ(StringCrc("Geheim"), 0x632fbef4u);
    EXPECT_EQ(StringCrc("Kennwort\xe4"), 0x6c968a21u); // 8-bit text with a high byte
    // 255 bytes fill exactly one piece, the boundary that the next case crosses.
    EXPECT_EQ(StringCrc(std::string(255, 'x')), 0xce693916u);
    EXPECT_EQ(StringCrc(std::string(256, 'x')), 0xcb4f9f34u); // a second piece of one byte
    // Bytes 1 to 255 twice make 510 bytes: two full pieces covering every nonzero byte value.
    std::string all;
    for (int k = 0; k < 2; ++k)
        for (int i = 1; i < 256; ++i)
            all += char(i);
    EXPECT_EQ(StringCrc(all), 0x0b3a71e7u);
}

TEST(TimeRef, DisplayForms)
{
    // Ticks are written as six base-36 digits, and a nonzero year adds two more in front; each 0
    // digit is shown as '#'. So 1 tick gives #####1, and 36 years with 36 ticks give 1# followed
    // by ####1#.
    EXPECT_EQ(TimeRefMakeDisplay({1, 0, 0}), "#####1");
    EXPECT_EQ(TimeRefMakeDisplay({36, 36, 0}), "1#####1#");
    // Ticks beyond the year are clamped.
    TTimeRef late{0xFFFFFFFF, 1, 0};
    TTimeRef back;
    ASSERT_TRUE(TimeRefFromDisplay(TimeRefMakeDisplay(late), back));
    // Years 1 is 1971, so the ticks are clamped to that year's last tick.
    EXPECT_EQ(back.Ticks, TicksPerYear(1971) - 1);
    // Round trip: the display text has no '0', and parsing ignores surrounding blanks and tabs.
    for (uint32_t t : {0u, 7u, 123456u, 2018303999u}) {
        TTimeRef stamp{t, 54, 0};
        std::string text = TimeRefMakeDisplay(stamp);
        EXPECT_EQ(text.find('0'), std::string::npos) << text;
        TTimeRef parsed;
        ASSERT_TRUE(TimeRefFromDisplay("  \t" + text + " ", parsed)) << text;
        EXPECT_EQ(parsed, stamp);
    }
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"  ", true},        {"", true},
        {"1A2B3C x", false}, {"1A2B3C", true},
        {"1a2b3c", true},    {"zzzzzz", false},
        {"SM######", false}, {"SL######", true},
        {"12-34", false},    {"99999999999999999999999", false},
    };
    // Each parse starts from a nonzero stamp. A rejected text must reset it to zero, and a blank
    // text is accepted as zero.
    for (const auto& c : cases) {
        TTimeRef stamp{5, 5, 0};
        EXPECT_EQ(TimeRefFromDisplay(c.text, stamp), c.valid) << c.text;
        if (!c.valid) {
            EXPECT_TRUE(stamp.IsZero()) << c.text;
        }
    }
    TTimeRef zero{9, 9, 0};
    ASSERT_TRUE(TimeRefFromDisplay("  ", zero));
    EXPECT_TRUE(zero.IsZero());
}

TEST(TimeRef, CentralEuropeanTime)
{
    // The month passed is one past the month whose last Sunday is returned, so these are the
    // switch days in March and October.
    EXPECT_EQ(LastSunday(2024, 4), 31);
    EXPECT_EQ(LastSunday(2024, 11), 27);
    EXPECT_EQ(LastSunday(2026, 4), 29);
    struct Case {
        TSystemTime utc;
        TSystemTime local;
    } cases[] = {
        {{2024, 1, 15, 10, 0, 0, 0}, {2024, 1, 15, 11, 0, 0, 0}},
        {{2024, 7, 1, 10, 0, 0, 0}, {2024, 7, 1, 12, 0, 0, 0}},
        {{2024, 12, 31, 23, 30, 0, 0}, {2025, 1, 1, 0, 30, 0, 0}},
        {{2024, 3, 31, 1, 30, 0, 0}, {2024, 3, 31, 2, 30, 0, 0}},
        {{2024, 3, 31, 2, 30, 0, 0}, {2024, 3, 31, 4, 30, 0, 0}},
        {{2024, 10, 27, 0, 30, 0, 0}, {2024, 10, 27, 2, 30, 0, 0}},
        // "up to hour 2" includes hour 2 of the last Sunday in October
        {{2024, 10, 27, 1, 30, 0, 0}, {2024, 10, 27, 3, 30, 0, 0}},
        {{2024, 10, 27, 2, 30, 0, 0}, {2024, 10, 27, 3, 30, 0, 0}},
    };
    // ConvertToGreenwich adds one hour in winter and two in summer. Summer starts at 1:00 UTC on
    // the March switch day, so 1:30 becomes 2:30 and 2:30 becomes 4:30. In October, 1:30 UTC still
    // gets two hours and 2:30 gets one.
    for (const auto& c : cases) {
        TSystemTime t = c.utc;
        ConvertToGreenwich(t);
        EXPECT_EQ(t, c.local) << c.utc.Month << "/" << c.utc.Day << " " << c.utc.Hour;
    }
    // A summer time stamp: 12:00 local on 1 July 2024 (day 183 of a leap year).
    TTimeRef stamp = TimeRefFromSystemTime({2024, 7, 1, 10, 0, 0, 500});
    EXPECT_EQ(stamp.Years, 54);
    EXPECT_EQ(stamp.Ticks, 32u + 12u * 230400u + 182u * 5529600u);
    // Converting back yields the UTC hour 10, the same day and the 500 ms.
    TSystemTime back = TimeRefToLocal(stamp);
    EXPECT_EQ(back.Hour, 10);
    EXPECT_EQ(back.Day, 1);
    EXPECT_EQ(back.Milliseconds, 500);
    // A time before 1970 gives the zero stamp.
    EXPECT_TRUE(TimeRefFromSystemTime({1969, 12, 31, 23, 0, 0, 0}).IsZero());
}

TEST(TimeRef, Previous)
{
    // TimeRefPrevious steps back n + 1 ticks: 100 − 1 = 99 and 100 − 8 = 92. Years 3 is 1973, so 8
    // back from tick 2 ends 6 ticks before the end of 1972.
    EXPECT_EQ(TimeRefPrevious({100, 3, 0}, 0).Ticks, 99u);
    EXPECT_EQ(TimeRefPrevious({100, 3, 0}, 7).Ticks, 92u);
    TTimeRef wrapped = TimeRefPrevious({2, 3, 0}, 7); // steps back 8 ticks into 1972
    EXPECT_EQ(wrapped.Years, 2);
    EXPECT_EQ(wrapped.Ticks, TicksPerYear(1972) - 6);
    // The zero stamp has no predecessor and fails an assertion.
    EXPECT_THROW(TimeRefPrevious({0, 0, 0}, 0), EAssertionFailed);
}

TEST(Fonts, Strings)
{
    // The fields are face, point size and flag letters. 12 pt becomes height −MulDiv(12, pixels
    // per inch, 72), which is −16 at 96 per inch. b gives weight 700, i gives italic, and R gives
    // the family value 0x10.
    TLogFont f = FontFromString("Times New Roman,12,biR");
    EXPECT_EQ(f.FaceName, "Times New Roman");
    EXPECT_EQ(f.Height, -16);
    EXPECT_EQ(f.Weight, 700);
    EXPECT_TRUE(f.Italic);
    EXPECT_EQ(f.PitchAndFamily, 0x10);
    EXPECT_EQ(FontToString(f), "Times New Roman,12,biR");
    // A text without size and flags gives an empty face name, and writing that font back gives an
    // empty string.
    EXPECT_EQ(FontFromString("Arial").FaceName, "");
    EXPECT_EQ(FontToString(FontFromString("Arial")), "");
    EXPECT_EQ(FontToString(DefaultLogFont()), "Arial,10,S");

    TEasyFont e;
    std::string text = "Arial,10";
    // EasyFontFromString needs all three fields. On success it removes the parsed part from text
    // and leaves the rest, here X.
    EXPECT_FALSE(EasyFontFromString(text, e));
    text = "Arial,10,bX";
    ASSERT_TRUE(EasyFontFromString(text, e));
    EXPECT_EQ(e.Flags, 1);
    EXPECT_EQ(text, "X");
    text = ",10,b";
    EXPECT_FALSE(EasyFontFromString(text, e));
    text = "Arial,x,b";
    EXPECT_FALSE(EasyFontFromString(text, e));
    // The size is clamped to 32767. u and s together give flags 12, and 6 gives the family 0x60.
    text = "Arial,99999,us6";
    ASSERT_TRUE(EasyFontFromString(text, e));
    EXPECT_EQ(e.Size, 32767);
    EXPECT_EQ(e.Flags, 12);
    EXPECT_EQ(e.Family, 0x60);
    EXPECT_EQ(EasyFontToString(e), "Arial,32767,us6");
    // The one-argument form throws when text remains after the flags.
    EXPECT_THROW(EasyFontFromString(std::string("Arial,10,bX")), ETavError);
    EXPECT_EQ(DescribeFont(EasyFontFromString(std::string("Arial,12,bi"))),
              "Arial, 12 Pt, fett, kursiv");
    EXPECT_EQ(DescribeFont(DefaultLogFont()), "Arial, 10 Pt");
}

// Sizes beyond -32767..32767 are limited to that range, however many digits
// they have; none wraps into another size.
TEST(Fonts, SizesAreLimited)
{
    struct Case {
        const char* size;
        int expected;
    } cases[] = {
        {"32767", 32767},
        {"32768", 32767},
        {"-32767", -32767},
        {"-32768", -32767},
        {"65546", 32767},                  // 10 in 16 bits
        {"4294967306", 32767},             // 10 in 32 bits
        {"-4294967286", -32767},           // 10 in 32 bits
        {"2147483648", 32767},             // the smallest negative in 32 bits
        {"18446744073709551626", 32767},   // 10 in 64 bits
        {"-18446744073709551606", -32767}, // 10 in 64 bits
        {"99999999999999999999999999999999", 32767},
        {"12", 12},
        {"-12", -12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::string text = std::string("Arial,") + c.size + ",b";
        TEasyFont easy = EasyFontFromString(text);
        EXPECT_EQ(easy.Size, c.expected);
        EXPECT_EQ(easy.Flags, 1);
        TLogFont log = FontFromString(text);
        // Both parsers apply the same limit, so the logical height follows from the clamped size.
        EXPECT_EQ(log.Height, -MulDiv(c.expected, ScreenPixelsPerInch(), 72));
        EXPECT_EQ(log.Weight, 700);
    }
    for (const char* bad :
         {"Arial,,b", "Arial,1x,b", "Arial,-,b", "Arial,99999999999999999999x,"}) {
        std::string text = bad;
        TEasyFont easy;
        EXPECT_FALSE(EasyFontFromString(text, easy)) << bad;
        // A malformed size makes the easy form fail and leaves the log font height at 0.
        EXPECT_EQ(FontFromString(bad).Height, 0) << bad;
    }
    // A logical height beyond the range of a size is limited as well.
    for (int height : {-40000, 40000, 70000}) {
        TLogFont log = FontFromString("Arial,10,");
        log.Height = height;
        // EasyFontFromLogFont limits the size derived from a height to the same range.
        EXPECT_EQ(EasyFontFromLogFont(log).Size, height < 0 ? -32767 : 32767) << height;
    }
}
