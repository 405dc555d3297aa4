/*
 * Builds the German report text shown after an import or export, and supplies small helpers that
 * the readers and writers share. These are plain text to paragraph HTML, HTML back to plain text
 * through ReduceHtml, a case-insensitive picture check, lookup of a question's file by name, and a
 * MIME type from a file extension. None of them keeps state.
 */
#include "exchange/ExchangeModel.h"

#include "exchange/ExchangeText.h"
#include "store/DataErrors.h"

#include <algorithm>
#include <cctype>

std::string TExchangeReport::Text(bool imported) const
{
    // Exactly one question gives the singular "1 Aufgabe importiert."; any other count, zero
    // included, gives the plural, e.g. "0 Aufgaben exportiert.".
    std::string text = Questions == 1 ? "1 Aufgabe" : std::to_string(Questions) + " Aufgaben";
    text += imported ? " importiert." : " exportiert.";
    // A captioned list is appended only when it has lines, so an empty section leaves no heading
    // behind.
    auto section = [&](const char* caption, const std::vector<std::string>& lines) {
        if (lines.empty())
            return;
        text += "\n\n";
        text += caption;
        for (const std::string& line : lines) {
            text += "\n- ";
            text += line;
        }
    };
    section("Umgewandelt:", Converted);
    section("Nicht übernommen:", LeftOut);
    if (!Unreadable.empty())
        text += "\n\n" + UnreadableQuestionsSummary(Unreadable);
    return text;
}

std::string PlainToHtml(std::string_view text)
{
    std::string out;
    size_t start = 0;
    // The test is start <= size so that empty text and text ending in "\n" still give a final
    // empty paragraph: "a\nb" gives "<p>a</p><p>b</p>", "" gives "<p></p>" and "a\n" gives
    // "<p>a</p><p></p>".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // A CR before the LF is dropped so that Windows line ends do not end up inside paragraphs.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out += "<p>";
        out += HtmlEscape(line);
        out += "</p>";
        start = end + 1;
    }
    return out;
}

std::string HtmlToPlain(std::string_view html)
{
    // Our own reduction rather than Qt's HTML reader, which would fetch style
    // sheets and pictures named by the (untrusted) text.
    return ReduceHtml(html).Plain;
}

bool HtmlHasPicture(std::string_view html)
{
    // Case-insensitive, without copying the (possibly large) text.
    constexpr std::string_view tag = "<img";
    // Only the HTML side is lowered, because the needle is already lower case, so "<IMG" and
    // "<Img" match too.
    auto same = [](char a, char b) { return std::tolower((unsigned char)a) == b; };
    return std::search(html.begin(), html.end(), tag.begin(), tag.end(), same) != html.end();
}

const TExchangeFile* FindExchangeFile(const TExchangeQuestion& question, std::string_view name)
{
    for (const TExchangeFile& file : question.Files)
        if (file.Name == name)
            return &file;
    return nullptr;
}

std::string MimeTypeForName(std::string_view name)
{
    // Only the text after the last dot counts, lowered: "Bild.JPEG" gives image/jpeg. A name
    // without a dot, or ending in one, falls through to the default.
    size_t dot = name.rfind('.');
    std::string ext =
        dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "png")
        return "image/png";
    if (ext == "jpg" || ext == "jpeg")
        return "image/jpeg";
    if (ext == "gif")
        return "image/gif";
    if (ext == "svg")
        return "image/svg+xml";
    if (ext == "bmp")
        return "image/bmp";
    if (ext == "webp")
        return "image/webp";
    return "application/octet-stream";
}
