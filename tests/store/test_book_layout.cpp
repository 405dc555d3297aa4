/*
 * Checks how the print-as-book settings are stored as a single text in a catalog's kdrk child and
 * read back. The fixture either saves settings through SaveBookSettings or writes raw text into
 * that child so that reading can be tested on hand-made input. Each change runs as one committed
 * transaction. The tests cover the exact default text, round trips with separator characters,
 * tolerant reading of damaged text, defaults derived from the catalog's standard font, and the
 * roman numerals.
 */
#include "StoreTestUtil.h"

#include "store/BookLayout.h"
#include "store/TavCatalog.h"
#include "store/TavObj.h"

#include <gtest/gtest.h>

namespace {

// The test below shows that the first of these four values is MarginLeft: setting it to 567
// changes only that value.
const std::string DefaultHead = "(1134,850,1134,850),";
const std::string DefaultRest =
    "((Arial,10,S),227,227),((Arial,14,biS),113,113),((Arial,12,bS),113,113),"
    "((Arial,10,S),1134),(113,113,113),(170,56,198,198,18),((18,Inhaltsverzeichnis),(0,)),"
    "((Arial,10,bS),56,56),((Arial,10,S),0),"
    "(0,(Arial,10,S),(5,Titel),(9,Kommentar),(4,Grad),(8,Bereiche))((14,Referenznummer))";

struct BookLayoutTest : ::testing::Test {
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* Root() { return File->Root; }
    void Save(const TPrintAsBookSettings& settings)
    {
        auto step = File->BeginTransaction();
        SaveBookSettings(settings, Root());
        step->Commit("Druckeinstellungen");
    }
    // The text bypasses SaveBookSettings, so each case can feed LoadBookSettings any text, broken
    // or not.
    void Store(const std::string& text)
    {
        auto step = File->BeginTransaction();
        AddChild(Root(), Keys::kdrk)->SetString(TStoredText::FromBytes(text));
        step->Commit("Druckeinstellungen");
    }
};

} // namespace

TEST_F(BookLayoutTest, DefaultsStoreNoChildAndOneMarginGivesTheExactText)
{
    TPrintAsBookSettings settings;
    LoadBookSettings(settings, Root());
    EXPECT_EQ(settings.Format(), DefaultHead + DefaultRest);
    EXPECT_TRUE(IsBookDefault(settings, Root()));
    Save(settings);
    // Default settings leave no kdrk child at all rather than storing the default text.
    EXPECT_FALSE(HasChild(Root(), Keys::kdrk));

    settings.MarginLeft = 567;
    Save(settings);
    ASSERT_TRUE(HasChild(Root(), Keys::kdrk));
    EXPECT_EQ(Child(Root(), Keys::kdrk)->GetString().Bytes(), "(567,850,1134,850)," + DefaultRest);

    // back to the defaults: the child goes again
    SetBookDefaults(settings, Root());
    // The kdrk child written before is removed again once the settings equal the defaults.
    Save(settings);
    EXPECT_FALSE(HasChild(Root(), Keys::kdrk));
}

TEST_F(BookLayoutTest, TextsWithSeparatorsSurviveARoundTrip)
{
    TPrintAsBookSettings settings;
    LoadBookSettings(settings, Root());
    // Commas and parentheses inside labels must not be taken as separators; an empty label must
    // also survive.
    settings.ContentsHeaderLeft = TStoredText::FromBytes("Inhalt, Teil (1)");
    settings.ContentsHeaderRight = TStoredText::FromBytes(")(,");
    settings.RefNoLabel = TStoredText::FromBytes("Ref.-Nr. ))");
    settings.DomainsLabel = TStoredText::FromBytes("");
    settings.InfoFlags = biTitle | biRefNo;
    settings.BoxStroke = 7;
    Save(settings);
    TPrintAsBookSettings loaded;
    LoadBookSettings(loaded, Root());
    EXPECT_EQ(loaded, settings);
}

TEST_F(BookLayoutTest, TolerantReading)
{
    TPrintAsBookSettings defaults;
    SetBookDefaults(defaults, Root());
    // The cut keeps the ")" before the last ")(", so the text ends after the info group and has no
    // reference number group.
    const std::string withoutRefNo = DefaultRest.substr(0, DefaultRest.rfind(")(") + 1);
    struct Case {
        const char* Name;
        std::string Text;
        int32_t MarginLeft;     // expected after loading
        std::string RefNoLabel; // expected after loading
        std::string HeaderFont; // expected font string
    } cases[] = {
        {"complete text", "(1,2,3,4)," + DefaultRest, 1, "Referenznummer", "Arial,10,S"},
        {"older text ends after the info group", "(5,2,3,4)," + withoutRefNo, 5, "Referenznummer",
         "Arial,10,S"},
        {"other label", "(5,2,3,4)," + withoutRefNo + "((3,Ref))", 5, "Ref", "Arial,10,S"},
        {"a broken font keeps its default",
         "(6,2,3,4),((kein Font),227,227)" + DefaultRest.substr(DefaultRest.find("),(") + 1), 6,
         "Referenznummer", "Arial,10,S"},
        {"another header font",
         "(6,2,3,4),((Courier New,9,iM),227,227)" + DefaultRest.substr(DefaultRest.find("),(") + 1),
         6, "Referenznummer", "Courier New,9,iM"},
        {"cut off in the middle", "(7,2,3,4)," + DefaultRest.substr(0, 60), 1134, "Referenznummer",
         "Arial,10,S"},
        {"letters in a margin", "(7x,2,3,4)," + DefaultRest, 1134, "Referenznummer", "Arial,10,S"},
        {"text longer than the rest", "(7,2,3,4)," + withoutRefNo + "((99,Ref))", 1134,
         "Referenznummer", "Arial,10,S"},
        {"garbage", "Hallo", 1134, "Referenznummer", "Arial,10,S"},
    };
    for (const Case& c : cases) {
        Store(c.Text);
        TPrintAsBookSettings loaded;
        LoadBookSettings(loaded, Root());
        EXPECT_EQ(loaded.MarginLeft, c.MarginLeft) << c.Name;
        EXPECT_EQ(loaded.RefNoLabel.Bytes(), c.RefNoLabel) << c.Name;
        EXPECT_EQ(EasyFontToString(loaded.HeaderFont), c.HeaderFont) << c.Name;
        // A margin of 1134 marks the cases where the text was rejected as a whole, so every field
        // must equal the defaults.
        if (c.MarginLeft == 1134) {
            EXPECT_EQ(loaded, defaults) << c.Name;
        }
    }
}

TEST_F(BookLayoutTest, DefaultFontsFollowTheCatalogsStandardFont)
{
    {
        auto step = File->BeginTransaction();
        AddChild(Root(), Keys::stdf)
            ->SetFont(LogFontFromEasyFont(EasyFontFromString("Times New Roman,12,bR")));
        step->Commit("Schriftart");
    }
    TPrintAsBookSettings settings;
    // The expectations show the family and the last style letter taken from the standard font,
    // while the header, area, topic and contents fonts keep their own sizes and b/i letters; for
    // example, the area font becomes Times New Roman,14,biR.
    LoadBookSettings(settings, Root());
    EXPECT_EQ(EasyFontToString(settings.NumberFont), "Times New Roman,12,R");
    EXPECT_EQ(EasyFontToString(settings.InfoFont), "Times New Roman,12,R");
    EXPECT_EQ(EasyFontToString(settings.HeaderFont), "Times New Roman,10,R");
    EXPECT_EQ(EasyFontToString(settings.AreaFont), "Times New Roman,14,biR");
    EXPECT_EQ(EasyFontToString(settings.TopicFont), "Times New Roman,12,bR");
    EXPECT_EQ(EasyFontToString(settings.ContentsAreaFont), "Times New Roman,10,bR");
    EXPECT_EQ(EasyFontToString(settings.ContentsTopicFont), "Times New Roman,10,R");
}

TEST(RomanNumber, Table)
{
    struct Case {
        int64_t N;
        const char* Lower;
    } cases[] = {
        {0, ""},      {1, "i"},        {3, "iii"},       {4, "iv"},    {5, "v"},      {8, "viii"},
        {9, "ix"},    {10, "x"},       {14, "xiv"},      {19, "xix"},  {40, "xl"},    {49, "xlix"},
        {90, "xc"},   {99, "ic"},      {400, "cd"},      {900, "cm"},  {909, "cmix"}, {990, "xm"},
        {999, "im"},  {1994, "mxmiv"}, {2026, "mmxxvi"}, {4000, "mq"}, {5000, "q"},   {10000, "t"},
        {-3, "-iii"}, {-14, "-xiv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RomanNumber(c.N, false), c.Lower) << c.N;
        std::string upper = c.Lower;
        // The upper-case form must be the lower-case form with each letter raised, and nothing
        // else.
        for (char& ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(RomanNumber(c.N, true), upper) << c.N;
    }
}
