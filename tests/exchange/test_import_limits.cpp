// Imports that would overfill a list: a topic holds at most 12,959
// questions, an area 12,959 topics, a catalog 12,959 areas. An import that
// does not fit as a whole imports nothing; one that fits loses no question.

#include "exchange/Exchange.h"

#include "../store/StoreTestUtil.h"
#include "store/TavObj.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// `count` GIFT questions titled "Neu <n>", after a category line when given.
std::string Gift(int count, const std::string& category = {})
{
    std::string text = category.empty() ? std::string() : "$CATEGORY: " + category + "\n\n";
    for (int i = 1; i <= count; ++i)
        text += "::Neu " + std::to_string(i) + "::Frage " + std::to_string(i) + " {=ja ~nein}\n\n";
    return text;
}

// Children of `letter` under the numbers `from` to `to`, titled by number.
void Fill(TTavObj* parent, char letter, int from, int to)
{
    TChildAppender appender(parent);
    for (int n = from; n <= to; ++n)
        ObjSetText(appender.Append(MAKETYPE_NO(letter, n)), Keys::titl,
                   std::string(1, letter) + std::to_string(n));
}

struct TCatalog {
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* Area = AddChild(File->Root, MAKETYPE_NO('G', 1));
    TTavObj* Topic = AddChild(Area, MAKETYPE_NO('T', 1));
    void Settle()
    {
        File->Undo->ClearHistory();
        File->SetModified(false);
    }
    TBytes Bytes() { return SaveToBytes(*File, true); }
};

std::string Refusal(const std::string& gift, TTavObj* target)
{
    try {
        ImportQuestionData(gift, "gross.txt", TExchangeFormat::Gift, target);
    } catch (const ETavError& e) {
        return e.what();
    }
    return {};
}

const std::string Nothing = " Es wurde nichts importiert.";

} // namespace

TEST(ImportLimits, ATopicTakesQuestionsUpToTheLastNumberAndNoMore)
{
    TCatalog cat;
    Fill(cat.Topic, 'F', 1, 12950);
    cat.Settle();
    TBytes before = cat.Bytes();
    // Ten do not fit into nine free numbers: nothing is imported.
    EXPECT_EQ(Refusal(Gift(10), cat.Topic), FullLevelMessage('F') + Nothing);
    EXPECT_EQ(cat.Bytes(), before);
    EXPECT_FALSE(cat.File->Modified);

    // Nine fit exactly, each under a number of its own.
    TExchangeReport report =
        ImportQuestionData(Gift(9), "neun.txt", TExchangeFormat::Gift, cat.Topic);
    EXPECT_EQ(report.Questions, 9);
    std::set<int> numbers;
    std::set<std::string> titles;
    for (TTavObj* q = cat.Topic->FirstOfLetter('F'); q; q = q->NextOfKind()) {
        EXPECT_TRUE(numbers.insert(GET_TYPE_NO(q->Key)).second);
        titles.insert(ObjGetText(q, Keys::titl));
    }
    EXPECT_EQ(numbers.size(), size_t(MaxNumberedChildren));
    EXPECT_EQ(numbers.count(0), 0u);
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(titles.count("Neu " + std::to_string(i))) << i;
    EXPECT_EQ(ObjGetText(Child(cat.Topic, MAKETYPE_NO('F', 12959)), Keys::titl), "Neu 9");

    // One more is refused, also through a question of the topic as target.
    cat.Settle();
    TBytes full = cat.Bytes();
    EXPECT_EQ(Refusal(Gift(1), cat.Topic), FullLevelMessage('F') + Nothing);
    EXPECT_EQ(Refusal(Gift(1), cat.Topic->FirstOfLetter('F')), FullLevelMessage('F') + Nothing);
    EXPECT_EQ(cat.Bytes(), full);
}

TEST(ImportLimits, TwentyThousandQuestionsIntoOneTopicImportNothing)
{
    TCatalog cat;
    cat.Settle();
    TBytes before = cat.Bytes();
    std::string gift = Gift(20000);
    EXPECT_EQ(Refusal(gift, cat.Topic), FullLevelMessage('F') + Nothing);
    // Into the catalog, all in one category: the new topic would overflow.
    EXPECT_EQ(Refusal(Gift(12960, "Gebiet/Thema"), cat.File->Root),
              FullLevelMessage('F') + Nothing);
    EXPECT_EQ(cat.Bytes(), before);
    EXPECT_FALSE(cat.File->Modified);
    EXPECT_EQ(cat.Topic->CountOfLetter('F'), 0);
}

TEST(ImportLimits, NewAreasAndTopicsNeedRoomToo)
{
    TCatalog cat;
    Fill(cat.Area, 'T', 2, 12959);
    Fill(cat.File->Root, 'G', 2, 12959);
    ObjSetText(cat.Area, Keys::titl, "G1");
    cat.Settle();
    TBytes before = cat.Bytes();
    struct TCase {
        const char* Name;
        std::string Category;
        TTavObj* Target;
        std::string Refused; // empty: imported
    } cases[] = {
        {"new topic in a full area", "Neu", cat.Area, FullLevelMessage('T') + Nothing},
        {"new area in a full catalog", "Neu/Thema", cat.File->Root,
         FullLevelMessage('G') + Nothing},
        {"new topic in an existing, full area", "G1/Neu", cat.File->Root,
         FullLevelMessage('T') + Nothing},
        {"existing area and topic", "G1/T7", cat.File->Root, ""},
        {"existing topic of the area", "T12959", cat.Area, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string refused = Refusal(Gift(2, c.Category), c.Target);
        EXPECT_EQ(refused, c.Refused);
        if (!c.Refused.empty()) {
            EXPECT_EQ(cat.Bytes(), before);
        }
    }
    EXPECT_EQ(Child(cat.Area, MAKETYPE_NO('T', 7))->CountOfLetter('F'), 2);
    EXPECT_EQ(Child(cat.Area, MAKETYPE_NO('T', 12959))->CountOfLetter('F'), 2);
}
