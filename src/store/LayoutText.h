#pragma once
// Reading and writing the 8-bit layout texts of pages and books: integers up
// to a delimiter, required characters, and texts written with their length
// in front ("(5,Titel)") so that they may hold any character.

#include "support/StoredText.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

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

inline std::string StrToStr(const TStoredText& text)
{
    std::string s = "(";
    s += std::to_string(text.size());
    s += ',';
    s += text.Bytes();
    s += ')';
    return s;
}
