/*
 * Tests the text form of TPageLayout. Format writes four margins, numbers and bracketed groups
 * separated by commas, and Parse reads them back. Parse accepts a text that ends after a complete
 * group and fills the rest from defaults, and after a malformed text Format gives the default
 * text. A text field is written as its length and then that many bytes, so it may hold commas and
 * brackets. SaveLayout and LoadLayout keep the same text as a string child.
 */
#include "StoreTestUtil.h"

#include "store/PageLayout.h"
#include "store/TavObj.h"

#include <gtest/gtest.h>

namespace {

// A text field is written as (length,bytes); for example (1,[) is the one byte '['.
const std::string DefaultText =
    "(1134,1134,1134,1134),1,(425),(425,425),(198,198,18),0,(1,[),(1,]),0,(1,\xAB),(1,\xBB)";

} // namespace

TEST(PageLayout, DefaultTextRoundTrips)
{
    TPageLayout layout;
    EXPECT_EQ(layout.Format(), DefaultText);
    // NumberIndent is changed first, so Parse must set it back to 425.
    layout.NumberIndent = 7;
    EXPECT_TRUE(layout.Parse(DefaultText));
    EXPECT_EQ(layout.NumberIndent, 425);
    EXPECT_EQ(layout.Format(), DefaultText);
}

TEST(PageLayout, ParsesOrFallsBackToDefaults)
{
    struct Case {
        const char* Name;
        std::string Text;
        bool Ok;
        // Expected is what Format gives after Parse, whether it succeeded or not.
        std::string Expected; // the text formatted after loading
    } cases[] = {
        {"empty keeps defaults", "", true, DefaultText},
        {"older text ends after the third group", "(10,20,30,40),2,(0),(1,2),(3,4,5)", true,
         "(10,20,30,40),2,(0),(1,2),(3,4,5),0,(1,[),(1,]),0,(1,\xAB),(1,\xBB)"},
        {"ends after the difficulty flags", "(1,2,3,4),0,(5),(6,7),(8,9,10),3", true,
         "(1,2,3,4),0,(5),(6,7),(8,9,10),3,(1,[),(1,]),0,(1,\xAB),(1,\xBB)"},
        {"ends after the difficulty prefix", "(1,2,3,4),0,(5),(6,7),(8,9,10),3,(2,<<)", true,
         "(1,2,3,4),0,(5),(6,7),(8,9,10),3,(2,<<),(1,]),0,(1,\xAB),(1,\xBB)"},
        {"texts may hold the separators",
         "(1,2,3,4),0,(5),(6,7),(8,9,10),2,(3,a,)),(0,),1,(1,(),(2,),)", true,
         "(1,2,3,4),0,(5),(6,7),(8,9,10),2,(3,a,)),(0,),1,(1,(),(2,),)"},
        {"negative numbers", "(-1,2,3,4),0,(5),(6,7),(8,9,10)", true,
         "(-1,2,3,4),0,(5),(6,7),(8,9,10),0,(1,[),(1,]),0,(1,\xAB),(1,\xBB)"},
        {"letters in a number", "(1x,2,3,4),0,(5),(6,7),(8,9,10)", false, DefaultText},
        {"second group missing", "(1,2,3,4),0", false, DefaultText},
        {"text shorter than its length", "(1,2,3,4),0,(5),(6,7),(8,9,10),0,(5,ab)", false,
         DefaultText},
        {"no opening bracket", "1,2,3,4),0,(5),(6,7),(8,9,10)", false, DefaultText},
        {"number too large", "(99999999999,2,3,4),0,(5),(6,7),(8,9,10)", false, DefaultText},
        {"ends after the reference flags", "(1,2,3,4),0,(5),(6,7),(8,9,10),0,(1,[),(1,]),2", true,
         "(1,2,3,4),0,(5),(6,7),(8,9,10),0,(1,[),(1,]),2,(1,\xAB),(1,\xBB)"},
        {"a prefix holding a comma and a length", "(1,2,3,4),0,(5),(6,7),(8,9,10),1,(4,,(2,),(0,)",
         true, "(1,2,3,4),0,(5),(6,7),(8,9,10),1,(4,,(2,),(0,),0,(1,\xAB),(1,\xBB)"},
        {"text without its closing bracket", "(1,2,3,4),0,(5),(6,7),(8,9,10),1,(1,[", false,
         DefaultText},
        {"comma missing between groups", "(1,2,3,4)0,(5),(6,7),(8,9,10)", false, DefaultText},
        {"length that is no number", "(1,2,3,4),0,(5),(6,7),(8,9,10),1,(x,[)", false, DefaultText},
        {"flags that are no number", "(1,2,3,4),0,(5),(6,7),(8,9,10),a,(1,[)", false, DefaultText},
        {"third group cut short", "(1,2,3,4),0,(5),(6,7),(8,9", false, DefaultText},
    };
    for (const Case& c : cases) {
        TPageLayout layout;
        // Spacing is changed before each parse; the expected texts do not depend on it.
        layout.Spacing = 99;
        // In "(3,a,))" the length 3 takes "a,)" before the closing bracket, and "(0,)" is an empty
        // text; in "(4,,(2,)" the four bytes ",(2," come before the ")".
        EXPECT_EQ(layout.Parse(c.Text), c.Ok) << c.Name;
        EXPECT_EQ(layout.Format(), c.Expected) << c.Name;
    }
}

TEST(PageLayout, StoredAsStringChild)
{
    auto file = TTavFile::CreateNew(TTavExam::ClassInfo());
    TPageLayout layout;
    layout.Margins.Left = 567;
    // A prefix with a comma and a bracket checks that the length keeps them intact through the
    // stored string.
    layout.DifficultyPrefix = TStoredText::FromBytes("Stufe, (");
    {
        auto step = file->BeginTransaction();
        layout.SaveLayout(file->Root, Keys::slay);
        step->Commit("Seitenlayout");
    }
    TTavObj* node = Child(file->Root, Keys::slay);
    ASSERT_NE(node, nullptr);
    // The child's string bytes are exactly the text of Format.
    EXPECT_EQ(node->GetString().Bytes(), layout.Format());
    TPageLayout loaded;
    EXPECT_TRUE(loaded.LoadLayout(node));
    EXPECT_EQ(loaded.Margins.Left, 567);
    EXPECT_EQ(loaded.DifficultyPrefix.Bytes(), "Stufe, (");
    // A null node loads successfully and resets the layout to its defaults.
    EXPECT_TRUE(loaded.LoadLayout(nullptr));
    EXPECT_EQ(loaded.Format(), DefaultText);
}
