/*
 * Converts a TPageLayout to and from its stored text and moves that text between the layout and a
 * node. Format writes every field in a fixed order. Parse resets to the defaults and reads the
 * same order with TLayoutReader, stopping where older texts end. Any syntax error restores the
 * defaults.
 */
#include "store/PageLayout.h"

#include "store/LayoutText.h"
#include "store/TavObj.h"

std::string TPageLayout::Format() const
{
    auto n = [](int32_t value) { return std::to_string(value); };
    // The fields follow exactly the order Parse reads, so any change to one needs the same change
    // to the other.
    return std::string("(") + n(Margins.Left) + "," + n(Margins.Top) + "," + n(Margins.Right) +
           "," + n(Margins.Bottom) + ")," + n(Spacing) + ",(" + n(NumberIndent) + "),(" +
           n(BoxLeft) + "," + n(BoxIndent) + "),(" + n(Reserved[0]) + "," + n(Reserved[1]) + "," +
           n(Reserved[2]) + ")," + n(DifficultyFlags) + "," + StrToStr(DifficultyPrefix) + "," +
           StrToStr(DifficultySuffix) + "," + n(ReferenceFlags) + "," + StrToStr(ReferencePrefix) +
           "," + StrToStr(ReferenceSuffix);
}

bool TPageLayout::Parse(const std::string& text)
{
    // Defaults come first, so fields missing from an older text keep them.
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
        // A text ending after the third group stops here; each later field is read only while text
        // remains.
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
        // A syntax error anywhere discards every value read so far.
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
    // The string's stored bytes are parsed as 8-bit text.
    return Parse(layoutNode->GetString().Bytes());
}

void TPageLayout::SaveLayout(TTavObj* node, TTavKey key) const
{
    AddChild(node, key)->SetString(TStoredText::FromBytes(Format()));
}
