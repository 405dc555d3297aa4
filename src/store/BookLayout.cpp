/*
 * Converts print-as-book settings to and from the one text stored under the catalog root's kdrk
 * child, builds the defaults from the catalog's base font, and formats roman numerals. Format
 * writes the groups in a fixed order and Parse reads them back in that same order, so a field
 * added to one must be added at the same place in the other. Loading starts from the defaults and
 * overlays the parsed text. Saving compares against freshly built defaults and removes the stored
 * child instead of writing a text equal to them.
 */
#include "store/BookLayout.h"

#include "store/LayoutText.h"
#include "store/TavObj.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

std::string FontToText(const TEasyFont& font)
{
    // Appended: GCC 12 warns falsely (-Wrestrict) about "(" + temporary.
    std::string text(1, '(');
    // Font strings contain commas, so the surrounding parentheses are what lets ReadFont find the
    // font's end at the next ')' rather than at a ','.
    text += EasyFontToString(font);
    text += ')';
    return text;
}

// "(" font string ")"; a text that is not a font keeps `font` as it was.
void ReadFont(TLayoutReader& r, TEasyFont& font)
{
    r.OpenGroup();
    // The font string is everything up to the group's closing parenthesis.
    std::string text(r.SkipUntil(')'));
    TEasyFont read;
    if (EasyFontFromString(text, read) && text.empty())
        font = read;
}

// Only size and flag byte change; the name and any other members stay those of the font passed in.
TEasyFont Styled(TEasyFont font, int size, uint8_t flags)
{
    font.Size = int16_t(size);
    font.Flags = flags;
    return font;
}

} // namespace

std::string TPrintAsBookSettings::Format() const
{
    // Each integer is written in decimal, each font as "(" font string ")" and each text through
    // StrToStr.
    auto n = [](int32_t value) { return std::to_string(value); };
    auto f = FontToText;
    auto s = StrToStr;
    // The reference-number label is a separate group directly after the information group, with no
    // comma between them; Parse treats that group as optional.
    return std::string("(") + n(MarginLeft) + "," + n(MarginTop) + "," + n(MarginRight) + "," +
           n(MarginBottom) + "),(" + f(HeaderFont) + "," + n(HeaderSpace) + "," + n(FooterSpace) +
           "),(" + f(AreaFont) + "," + n(BeforeArea) + "," + n(AfterArea) + "),(" + f(TopicFont) +
           "," + n(BeforeTopic) + "," + n(AfterTopic) + "),(" + f(NumberFont) + "," +
           n(NumberDistance) + "),(" + n(BeforeQuestion) + "," + n(BetweenQuestionAndAnswer) + "," +
           n(AfterQuestion) + "),(" + n(BoxDistance) + "," + n(BetweenAnswers) + "," + n(BoxWidth) +
           "," + n(BoxHeight) + "," + n(BoxStroke) + "),(" + s(ContentsHeaderLeft) + "," +
           s(ContentsHeaderRight) + "),(" + f(ContentsAreaFont) + "," + n(BeforeContentsArea) +
           "," + n(AfterContentsArea) + "),(" + f(ContentsTopicFont) + "," +
           n(BetweenContentsTopics) + "),(" + n(InfoFlags) + "," + f(InfoFont) + "," +
           s(TitleLabel) + "," + s(CommentLabel) + "," + s(DifficultyLabel) + "," +
           s(DomainsLabel) + ")(" + s(RefNoLabel) + ")";
}

bool TPrintAsBookSettings::Parse(const std::string& text)
{
    // A syntax error from the reader ends in the catch below. Fields assigned before it keep their
    // new values, which is why callers reset to defaults on false.
    TLayoutReader r(text);
    try {
        r.OpenGroup();
        MarginLeft = r.ReadInt(',');
        MarginTop = r.ReadInt(',');
        MarginRight = r.ReadInt(',');
        MarginBottom = r.ReadInt(')');
        // a font and the integers of its group
        auto fontGroup = [&r](TEasyFont& font, int32_t* first, int32_t* second) {
            r.NextCharIs(',');
            r.OpenGroup();
            ReadFont(r, font);
            r.NextCharIs(',');
            // Groups with one integer (number font, contents topic font) pass null for the second,
            // so their single value closes the group with ')'.
            if (second) {
                *first = r.ReadInt(',');
                *second = r.ReadInt(')');
            } else {
                *first = r.ReadInt(')');
            }
        };
        // The order of the groups here mirrors Format: header, area, topic and number fonts, then
        // the question spacings.
        fontGroup(HeaderFont, &HeaderSpace, &FooterSpace);
        fontGroup(AreaFont, &BeforeArea, &AfterArea);
        fontGroup(TopicFont, &BeforeTopic, &AfterTopic);
        fontGroup(NumberFont, &NumberDistance, nullptr);
        r.NextCharIs(',');
        r.OpenGroup();
        BeforeQuestion = r.ReadInt(',');
        BetweenQuestionAndAnswer = r.ReadInt(',');
        AfterQuestion = r.ReadInt(')');
        r.NextCharIs(',');
        r.OpenGroup();
        BoxDistance = r.ReadInt(',');
        BetweenAnswers = r.ReadInt(',');
        BoxWidth = r.ReadInt(',');
        BoxHeight = r.ReadInt(',');
        BoxStroke = r.ReadInt(')');
        r.NextCharIs(',');
        r.OpenGroup();
        ContentsHeaderLeft = r.ReadStr(',');
        ContentsHeaderRight = r.ReadStr(')');
        fontGroup(ContentsAreaFont, &BeforeContentsArea, &AfterContentsArea);
        fontGroup(ContentsTopicFont, &BetweenContentsTopics, nullptr);
        r.NextCharIs(',');
        r.OpenGroup();
        InfoFlags = r.ReadInt(',');
        ReadFont(r, InfoFont);
        r.NextCharIs(',');
        TitleLabel = r.ReadStr(',');
        CommentLabel = r.ReadStr(',');
        DifficultyLabel = r.ReadStr(',');
        DomainsLabel = r.ReadStr(')');
        // A text formatted before the reference-number group existed ends here, and RefNoLabel
        // keeps the value it had before Parse (the default when loading).
        if (r.IsNextChar('('))
            RefNoLabel = r.ReadStr(')');
    } catch (const TLayoutSyntax&) {
        return false;
    }
    return true;
}

TEasyFont BookBaseFont(TTavObj* root)
{
    // Without a stdf child, or when that font's string is empty, the literal "Arial,10,S" font is
    // used.
    TEasyFont font;
    if (TTavObj* standard = Child(root, Keys::stdf))
        font = standard->GetFont();
    if (EasyFontToString(font).empty())
        font = EasyFontFromString("Arial,10,S");
    // Flags are cleared so that styles come only from SetBookDefaults through Styled.
    font.Flags = 0;
    return font;
}

void SetBookDefaults(TPrintAsBookSettings& settings, TTavObj* root)
{
    // Resetting first gives every non-font field its member default; only the fonts depend on the
    // catalog.
    settings = TPrintAsBookSettings();
    TEasyFont base = BookBaseFont(root);
    settings.HeaderFont = Styled(base, 10, 0);
    settings.AreaFont = Styled(base, 14, 1 | 2);
    settings.TopicFont = Styled(base, 12, 1);
    settings.NumberFont = base;
    settings.InfoFont = base;
    // The contents area font is the header font (size 10) with flag byte 1; the contents topic
    // font is the header font unchanged.
    settings.ContentsAreaFont = Styled(settings.HeaderFont, settings.HeaderFont.Size, 1);
    settings.ContentsTopicFont = settings.HeaderFont;
}

bool IsBookDefault(const TPrintAsBookSettings& settings, TTavObj* root)
{
    // The defaults depend on the root's standard font, so they are rebuilt on each call rather
    // than compared with a fixed value.
    TPrintAsBookSettings defaults;
    SetBookDefaults(defaults, root);
    // the stored text holds every field, fonts as their font strings
    return settings.Format() == defaults.Format();
}

void LoadBookSettings(TPrintAsBookSettings& settings, TTavObj* root)
{
    SetBookDefaults(settings, root);
    TTavObj* stored = Child(root, Keys::kdrk);
    if (!stored)
        return;
    std::string text = stored->GetString().Bytes();
    // An empty stored text leaves the defaults. A text that fails to parse has partly overwritten
    // them, so they are rebuilt.
    if (!text.empty() && !settings.Parse(text))
        SetBookDefaults(settings, root);
}

void SaveBookSettings(const TPrintAsBookSettings& settings, TTavObj* root)
{
    // Settings equal to the defaults leave no kdrk child, so the stored text exists only when
    // something differs.
    if (IsBookDefault(settings, root)) {
        if (TTavObj* stored = Child(root, Keys::kdrk))
            stored->Delete();
        return;
    }
    AddChild(root, Keys::kdrk)->SetString(TStoredText::FromBytes(settings.Format()));
}

std::string RomanNumber(int64_t n, bool upperCase)
{
    if (n < 0)
        return std::string("-") + RomanNumber(n == INT64_MIN ? INT64_MAX : -n, upperCase);
    static const char Digits[] = "ivxlcdmqt????";
    std::string numeral;
    // Digits are taken from the lowest decade up, and each decade's part is prepended. Decade k
    // uses Digits[2k], [2k+1] and [2k+2] as one, five and ten, with k capped at 4. Example 14:
    // k=0, digit 4 gives "iv"; k=1, digit 1 gives "x"; the result is "xiv".
    for (int k = 0; n > 0; ++k, n /= 10) {
        int decade = std::min(k, 4);
        char one = Digits[2 * decade], five = Digits[2 * decade + 1], ten = Digits[2 * decade + 2];
        int digit = int(n % 10);
        // Trace 99: k=0 gives "ix". At k=1 the digit is 9 and numeral[1] is 'x', the tens' one, so
        // the 'x' becomes 'c' and the result is "ic".
        if (digit == 9 && numeral.size() >= 2 && numeral[1] == one) {
            // "ix" before the tens becomes "ic": the lower decade's one
            // stays in front of this decade's ten
            const std::string lowerOnes(Digits, size_t(2 * decade));
            size_t at = lowerOnes.find(numeral[0]);
            // An even position among the lower decades' letters means numeral[0] is a one letter
            // ('i', 'x', ...) and not a five, so only such a pair is contracted.
            if (at != std::string::npos && at % 2 == 0) {
                numeral[1] = ten;
                continue;
            }
        }
        std::string part;
        if (digit == 9)
            part = {one, ten};
        else if (digit == 4)
            part = {one, five};
        else if (digit >= 5)
            part = five + std::string(size_t(digit - 5), one);
        else
            part = std::string(size_t(digit), one);
        numeral = part + numeral;
    }
    // Uppercasing goes byte by byte through unsigned char, so toupper always gets a valid
    // argument.
    if (upperCase)
        for (char& c : numeral)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    return numeral;
}
