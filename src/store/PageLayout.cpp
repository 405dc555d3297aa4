#include "store/PageLayout.h"

#include "store/TavObj.h"

#include <charconv>

namespace {

// Thrown by the readers below when the text does not parse.
struct TLayoutSyntax {};

// The text still to read, consumed from the front.
class TLayoutReader {
public:
    explicit TLayoutReader(std::string_view text) : FText(text) {}

    bool AtEnd() const { return FText.empty(); }

    // The part before the first `c`, removing it and `c`; the whole rest when
    // there is no `c`.
    std::string_view SkipUntil(char c)
    {
        size_t at = FText.find(c);
        std::string_view part = FText.substr(0, at);
        FText.remove_prefix(at == std::string_view::npos ? FText.size() : at + 1);
        return part;
    }
    bool IsNextChar(char c)
    {
        if (c == 0)
            return true;
        if (FText.empty() || FText.front() != c)
            return false;
        FText.remove_prefix(1);
        return true;
    }
    void NextCharIs(char c)
    {
        if (!IsNextChar(c))
            throw TLayoutSyntax{};
    }
    int32_t ReadInt(char c)
    {
        std::string_view digits = SkipUntil(c);
        if (!digits.empty() && digits.front() == '+')
            digits.remove_prefix(1);
        int32_t value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            throw TLayoutSyntax{};
        return value;
    }
    void OpenGroup() { NextCharIs('('); }
    TStoredText ReadStr(char c)
    {
        NextCharIs('(');
        int32_t length = ReadInt(',');
        if (length < 0 || size_t(length) > FText.size())
            throw TLayoutSyntax{};
        TStoredText value = TStoredText::FromBytes(FText.substr(0, size_t(length)));
        FText.remove_prefix(size_t(length));
        NextCharIs(')');
        if (!AtEnd())
            NextCharIs(c);
        return value;
    }

private:
    std::string_view FText;
};

std::string StrToStr(const TStoredText& text)
{
    std::string s = "(";
    s += std::to_string(text.size());
    s += ',';
    s += text.Bytes();
    s += ')';
    return s;
}

} // namespace

std::string TPageLayout::Format() const
{
    auto n = [](int32_t value) { return std::to_string(value); };
    return std::string("(") + n(Margins.Left) + "," + n(Margins.Top) + "," + n(Margins.Right) + "," +
           n(Margins.Bottom) + ")," + n(Spacing) + ",(" + n(NumberIndent) + "),(" + n(BoxLeft) +
           "," + n(BoxIndent) + "),(" + n(Reserved[0]) + "," + n(Reserved[1]) + "," +
           n(Reserved[2]) + ")," + n(DifficultyFlags) + "," + StrToStr(DifficultyPrefix) + "," +
           StrToStr(DifficultySuffix) + "," + n(ReferenceFlags) + "," + StrToStr(ReferencePrefix) +
           "," + StrToStr(ReferenceSuffix);
}

bool TPageLayout::Parse(const std::string& text)
{
    SetDefaults();
    if (text.empty())
        return true;
    TLayoutReader r(text);
    try {
        r.OpenGroup();
        Margins.Left = r.ReadInt(',');
        Margins.Top = r.ReadInt(',');
        Margins.Right = r.ReadInt(',');
        Margins.Bottom = r.ReadInt(')');
        r.NextCharIs(',');
        Spacing = r.ReadInt(',');
        r.OpenGroup();
        NumberIndent = r.ReadInt(')');
        r.NextCharIs(',');
        r.OpenGroup();
        BoxLeft = r.ReadInt(',');
        BoxIndent = r.ReadInt(')');
        r.NextCharIs(',');
        r.OpenGroup();
        Reserved[0] = r.ReadInt(',');
        Reserved[1] = r.ReadInt(',');
        Reserved[2] = r.ReadInt(')');
        if (r.IsNextChar(',')) {
            DifficultyFlags = r.ReadInt(',');
            if (!r.AtEnd())
                DifficultyPrefix = r.ReadStr(',');
            if (!r.AtEnd())
                DifficultySuffix = r.ReadStr(',');
            if (!r.AtEnd())
                ReferenceFlags = r.ReadInt(',');
            if (!r.AtEnd())
                ReferencePrefix = r.ReadStr(',');
            if (!r.AtEnd())
                ReferenceSuffix = r.ReadStr(',');
        }
    } catch (const TLayoutSyntax&) {
        SetDefaults();
        return false;
    }
    return true;
}

bool TPageLayout::LoadLayout(TTavObj* layoutNode)
{
    if (!layoutNode) {
        SetDefaults();
        return true;
    }
    return Parse(layoutNode->GetString().Bytes());
}

void TPageLayout::SaveLayout(TTavObj* node, TTavKey key) const
{
    AddChild(node, key)->SetString(TStoredText::FromBytes(Format()));
}
