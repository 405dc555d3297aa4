#pragma once
// Text as documents store it: Windows-1252 bytes. Everywhere else in the
// program a std::string holds UTF-8; the two never share a type, so that
// handing stored bytes to the screen (or UTF-8 to a document) without the
// one conversion does not compile.

#include <compare>
#include <string>
#include <string_view>

class TStoredText {
public:
    TStoredText() = default;
    // The bytes as they are in the document (no conversion).
    static TStoredText FromBytes(std::string_view bytes) { return TStoredText(bytes); }
    // Raises ETavError naming the first character the code page cannot hold.
    static TStoredText FromUtf8(std::string_view utf8);

    const std::string& Bytes() const { return FBytes; }
    std::string ToUtf8() const;
    bool empty() const { return FBytes.empty(); }
    size_t size() const { return FBytes.size(); }

    auto operator<=>(const TStoredText&) const = default;

private:
    explicit TStoredText(std::string_view bytes) : FBytes(bytes) {}
    std::string FBytes;
};
