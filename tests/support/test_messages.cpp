/*
 * Checks the message helpers: choosing singular, plural or zero forms from text separated by '|',
 * splitting, and NewFormat with numbered placeholders and forms. It also checks the Show
 * functions, which a TUserInteractionScope routes to a TScriptedInteraction that records each
 * message's text and kind. The static_asserts make sure at compile time that runtime strings do
 * not convert to a format.
 */
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/UserInteraction.h"

#include <gtest/gtest.h>

TEST(SingularPlural, ChoosesForms)
{
    // A "|+e" text appends e for count 2 but not for 1. A third form is used for 0, and a text
    // with two forms falls back to the plural. NoCount and texts without a bar come back
    // unchanged.
    struct Case {
        const char* text;
        int32_t count;
        const char* expected;
    } cases[] = {
        {"Fragenkatalog|+e", 2, "Fragenkataloge"},
        {"Fragenkatalog|+e", 1, "Fragenkatalog"},
        {"Fragenkatalog|+e", NoCount, "Fragenkatalog|+e"},
        {"eins|mehrere|keine", 0, "keine"},
        {"eins|mehrere", 0, "mehrere"},
        {"eins|mehrere|keine", 5, "mehrere"},
        {"allein", 7, "allein"},
        {"", 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SingularPlural(c.text, c.count), c.expected) << c.text << " " << c.count;
}

TEST(Split, KeepsEmptyPieces)
{
    // An empty text gives one empty piece, and a trailing separator gives a trailing empty piece.
    EXPECT_EQ(Split("", '|'), std::vector<std::string>{""});
    EXPECT_EQ(Split("a||b|", '|'), (std::vector<std::string>{"a", "", "b", ""}));
}

TEST(NewFormat, PlaceholdersAndForms)
{
    const char* text = "Eigenschaften der Aufgabe|Eigenschaften der {0} Aufgaben";
    // The count picks the form before placeholders are filled, so the singular form, which has no
    // {0}, drops the argument.
    EXPECT_EQ(NewFormat(3, text, {3}), "Eigenschaften der 3 Aufgaben");
    EXPECT_EQ(NewFormat(1, text, {1}), "Eigenschaften der Aufgabe");
    // Doubled braces produce literal braces, and a placeholder may repeat or appear out of order.
    EXPECT_EQ(NewFormat("{{{0}}}", {7}), "{7}");
    EXPECT_EQ(NewFormat("{0} und {0}", {"x"}), "x und x");
    EXPECT_EQ(NewFormat("{1}{0}", {"a", "b"}), "ba");
    // Arguments carry forms too and are reduced with the same count.
    EXPECT_EQ(NewFormat(2, "{0}", {"Thema|Themen"}), "Themen");
    EXPECT_EQ(NewFormat("{0}", {true}), "True");
    EXPECT_EQ(NewFormat("{0}", {nullptr}), "Nil");
}

TEST(NewFormat, MalformedFormatsFail)
{
    // Each case fails: unclosed brace, stray close, empty or non-numeric index, an index beyond
    // the single argument, and a lone close after a valid placeholder.
    for (const char* bad : {"{0", "}", "{}", "{x}", "{1}", "a{0}}b}"})
        EXPECT_THROW(NewFormat(bad, {1}), EFormatError) << bad;
    std::vector<TMsgArg> many(256, TMsgArg(1));
    // 256 arguments are more than NewFormat accepts.
    EXPECT_THROW(NewFormat(NoCount, "x", many), EFormatError);
}

TEST(Messages, NonBreakingAndSystemText)
{
    // Blanks become no-break spaces, U+00A0.
    EXPECT_EQ(NonBreakingString("Mein Katalog.kat"), "Mein\u00A0Katalog.kat");
    std::string text = UseSysErrorMessage(2);
    ASSERT_FALSE(text.empty());
    // The system text for error code 2 is not empty and ends with a period.
    EXPECT_EQ(text.back(), '.');
}

TEST(Messages, ShowErrorGoesThroughInteraction)
{
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    // ShowInfo fills %s and %d. ShowErrorAndAbort turns the space in its argument into a no-break
    // space, unlike ShowError, and throws EAbort after recording the message.
    ShowError("Die Datei\r\n\r\n{0}\r\n\r\nist schreibgeschützt.", {"a b"});
    ShowInfo("Datei %s hat %d Fehler", {"x", 3});
    EXPECT_THROW(ShowErrorAndAbort("Fehler: {0}", "c d"), EAbort);
    ASSERT_EQ(ui.Messages.size(), 3u);
    EXPECT_EQ(ui.Messages[0].Text, "Die Datei\r\n\r\na b\r\n\r\nist schreibgeschützt.");
    EXPECT_EQ(ui.Messages[1].Text, "Datei x hat 3 Fehler");
    EXPECT_EQ(ui.Messages[2].Text, "Fehler: c\u00A0d");
}

// Only texts written in the program are formats; finished texts are shown
// as they stand.
static_assert(!std::is_convertible_v<std::string, TMsgFormat>);
static_assert(!std::is_convertible_v<const char*, TMsgFormat>);
static_assert(!std::is_convertible_v<std::string_view, TMsgFormat>);

TEST(Messages, FinishedTextsAreShownAsTheyStand)
{
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    // Braces, percent signs and bars in these texts pass through unchanged, each text shown once
    // as an error and once as info.
    for (const char* text : {"Kurs {neu}.kat", "100%sicher.kat", "}{0}%d|+e"}) {
        ShowErrorText(text);
        ShowInfoText(text);
    }
    ASSERT_EQ(ui.Messages.size(), 6u);
    EXPECT_EQ(ui.Messages[0].Text, "Kurs {neu}.kat");
    EXPECT_EQ(ui.Messages[0].Kind, TMsgKind::Error);
    EXPECT_EQ(ui.Messages[1].Kind, TMsgKind::Info);
    EXPECT_EQ(ui.Messages[2].Text, "100%sicher.kat");
    EXPECT_EQ(ui.Messages[5].Text, "}{0}%d|+e");
    // As arguments, such texts are put in unchanged as well.
    ShowError("Die Datei\r\n\r\n{0}\r\n\r\nist schreibgeschützt.", {"100%sicher {1}.kat"});
    EXPECT_EQ(ui.Messages.back().Text,
              "Die Datei\r\n\r\n100%sicher {1}.kat\r\n\r\nist schreibgeschützt.");
    ShowError("Datei %s", {"100%sicher {1}.kat"});
    EXPECT_EQ(ui.Messages.back().Text, "Datei 100%sicher {1}.kat");
}

TEST(NewFormat, UserTextsWithBarsStayWhole)
{
    // The status text of a print preview: an exam title holding "|" with a
    // page count. Program texts among the arguments still give their forms.
    struct Case {
        int32_t count;
        TMsgArg arg;
        const char* expected;
    } cases[] = {
        {3, TMsgArg::UserText("Test 7a|7b"), "Test 7a|7b: 3 Seiten"},
        {1, TMsgArg::UserText("Test 7a|7b"), "Test 7a|7b: 1 Seite"},
        {0, TMsgArg::UserText("A|B|C"), "A|B|C: 0 Seiten"},
        {3, TMsgArg("Aufgabe|+n"), "Aufgaben: 3 Seiten"},
        {1, TMsgArg("Aufgabe|+n"), "Aufgabe: 1 Seite"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewFormat(c.count, "{0}: {1} Seite|+n", {c.arg, c.count}), c.expected)
            << c.expected;
    // A user text keeps its bar even when the count is 2.
    EXPECT_EQ(NewFormat(2, "{0}", {TMsgArg::UserText("x|y"), 2}), "x|y");
}
