#pragma once
// The layout of a catalog printed as a book: margins, header and footer,
// fonts and spacing of the headings, the question numbers and information
// lines, the multiple-choice boxes and the table of contents. The values
// differ from their defaults only when the catalog root has a `kdrk` child:
// one 8-bit text of groups, fonts as "(Name,Size,Flags)" and texts with
// their length in front. Lengths are twips.
//
// Reading is tolerant: a font that is not a font string keeps its default,
// a text written before the reference-number label existed ends after the
// information group, and any other text that does not parse loads as the
// defaults.

#include "store/TavValues.h"
#include "support/StoredText.h"

#include <cstdint>
#include <string>

class TTavObj;

struct TPrintAsBookSettings {
    // Page margins.
    int32_t MarginLeft = 1134;
    int32_t MarginTop = 850;
    int32_t MarginRight = 1134;
    int32_t MarginBottom = 850;
    // Header and footer.
    TEasyFont HeaderFont;
    int32_t HeaderSpace = 227;
    int32_t FooterSpace = 227;
    // Headings of subject areas and topics.
    TEasyFont AreaFont;
    int32_t BeforeArea = 113;
    int32_t AfterArea = 113;
    TEasyFont TopicFont;
    int32_t BeforeTopic = 113;
    int32_t AfterTopic = 113;
    // Questions.
    TEasyFont NumberFont;
    int32_t NumberDistance = 1134;
    int32_t BeforeQuestion = 113;
    int32_t BetweenQuestionAndAnswer = 113;
    int32_t AfterQuestion = 113;
    // Multiple-choice boxes.
    int32_t BoxDistance = 170;
    int32_t BoxWidth = 198;
    int32_t BoxHeight = 198;
    int32_t BoxStroke = 18;
    int32_t BetweenAnswers = 56;
    // Table of contents.
    TStoredText ContentsHeaderLeft = TStoredText::FromBytes("Inhaltsverzeichnis");
    TStoredText ContentsHeaderRight;
    TEasyFont ContentsAreaFont;
    int32_t BeforeContentsArea = 56;
    int32_t AfterContentsArea = 56;
    TEasyFont ContentsTopicFont;
    int32_t BetweenContentsTopics = 0;
    // Information lines: which are printed (TBookInfoFlags), font and labels.
    int32_t InfoFlags = 0;
    TEasyFont InfoFont;
    TStoredText TitleLabel = TStoredText::FromBytes("Titel");
    TStoredText CommentLabel = TStoredText::FromBytes("Kommentar");
    TStoredText DifficultyLabel = TStoredText::FromBytes("Grad");
    TStoredText DomainsLabel = TStoredText::FromBytes("Bereiche");
    TStoredText RefNoLabel = TStoredText::FromBytes("Referenznummer");

    bool operator==(const TPrintAsBookSettings&) const = default;

    // The stored text.
    std::string Format() const;
    // Reads the text over the current values; false when it does not parse
    // (the values are then partly read: callers reset them).
    bool Parse(const std::string& text);
};

enum TBookInfoFlags : int32_t {
    biTitle = 1,
    biComment = 2,
    biDifficulty = 4,
    biDomains = 8,
    biFullDomainNames = 16,
    biRefNo = 32,
};

// The base font of a catalog: its root's standard font, else Arial 10, with
// the style flags cleared.
TEasyFont BookBaseFont(TTavObj* root);
void SetBookDefaults(TPrintAsBookSettings& settings, TTavObj* root);
// Fonts count as equal when their font strings are.
bool IsBookDefault(const TPrintAsBookSettings& settings, TTavObj* root);
// The defaults, then the root's `kdrk` text when it parses.
void LoadBookSettings(TPrintAsBookSettings& settings, TTavObj* root);
// Deletes `kdrk` for default settings, else stores the text there.
void SaveBookSettings(const TPrintAsBookSettings& settings, TTavObj* root);

// The roman numeral of n ("iv", "XIV"); 0 gives an empty text, negative
// numbers a "-" in front. Beyond thousands "q" stands for 5000 and "t" for
// 10000. A 9 after a lower "i" or "x" of the decade below contracts the pair
// (99 "ic", 990 "xm", 999 "im").
std::string RomanNumber(int64_t n, bool upperCase);
