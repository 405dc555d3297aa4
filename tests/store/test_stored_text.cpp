// Text as documents store it (Windows-1252) and text as the rest of the
// program holds it (UTF-8) have different types, so that they cannot mix.

#include "StoreTestUtil.h"
#include "store/TavObj.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <type_traits>

// Handing UTF-8 (or any std::string) to the stored forms does not compile,
// nor does taking stored text for UTF-8.
static_assert(!std::is_invocable_v<decltype(&ObjSetString), TTavObj*, TTavKey, std::string>);
static_assert(!std::is_invocable_v<decltype(&ObjSetString), TTavObj*, TTavKey, const char*>);
static_assert(!std::is_convertible_v<TStoredText, std::string>);
static_assert(!std::is_convertible_v<std::string, TStoredText>);
static_assert(std::is_same_v<decltype(ObjGetString(nullptr, 0)), TStoredText>);
static_assert(std::is_same_v<decltype(ObjGetText(nullptr, 0)), std::string>);

TEST(StoredText, StoredBytesAndUtf8StayApart)
{
    // A title "Ä" as a document stores it: the one byte C4.
    auto file = OpenBytes(Record("KATL", Record("titl", {0xC4})));
    EXPECT_EQ(ObjGetString(file->Root, Keys::titl).Bytes(), "\xC4");
    EXPECT_EQ(ObjGetText(file->Root, Keys::titl), "Ä"); // C3 84
    EXPECT_EQ(Child(file->Root, Keys::titl)->GetString().ToUtf8(), "Ä");

    // Written back, through either form, it is the one byte again.
    for (bool asText : {true, false}) {
        auto copy = OpenBytes(Record("KATL", {}));
        if (asText)
            ObjSetText(copy->Root, Keys::titl, "Ä");
        else
            ObjSetString(copy->Root, Keys::titl, TStoredText::FromUtf8("Ä"));
        EXPECT_EQ(SaveToBytes(*copy), Record("KATL", Record("titl", {0xC4}))) << asText;
    }

    // A character the code page cannot hold is refused, not mangled.
    EXPECT_THROW(ObjSetText(file->Root, Keys::titl, "Ω"), ETavError);
    EXPECT_EQ(ObjGetString(file->Root, Keys::titl).Bytes(), "\xC4");
}
