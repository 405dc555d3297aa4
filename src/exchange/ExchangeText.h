#pragma once
// Helpers that the text-based exchange formats (Moodle XML, GIFT, Aiken)
// share: report labels, the fractions the platforms accept, category paths,
// picture references inside HTML and a fast reduction of our HTML to the
// little that plain-text formats carry.

#include "exchange/ExchangeModel.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How an export report names a question: its Label, or "Aufgabe „Titel“".
std::string ExportLabel(const TExchangeQuestion& question);
// How an import report names the N-th question of a file: "Frage N „name“".
std::string ImportLabel(int number, std::string_view name);
// The first line of a text, at most `limit` characters (cut at a blank,
// with "…"), for titles of formats without titles and for labels.
std::string StartOfText(std::string_view plain, size_t limit = 60);

// The nearest of the fractions (percent) that the learning platform accepts:
// 100, 90, 83.33333, ... 5, 0 and their negatives.
double NearestPlatformFraction(double fraction);
// A fraction as the formats write it: "100", "33.33333", "-50".
std::string FractionText(double fraction);
// A number for the German report: "33,33333", "45".
std::string GermanNumber(double value);
// Rounds `fraction` to the platform's list and reports a change of value
// ("Antwort N: Anteil 45 % auf 50 % gerundet ...") under `label`.
double RoundFraction(double fraction, int answer, const std::string& label,
                     TExchangeReport& report);
// A number written with the C locale ("0.5", "42").
std::string NumberText(double value);
// Parses a number written with a point (or a comma); nullopt when the text
// is not one.
std::optional<double> ParseNumber(std::string_view text);

// Category path "A/B/C" from names ("/" inside a name doubled) and back
// (single "/" separates, "//" is a slash; empty names dropped). Names that
// do not start with a platform prefix ("$course$", "$system$", ...) are put
// below "$course$/top".
std::string CategoryPath(const std::vector<std::string>& category);
std::vector<std::string> SplitCategoryPath(std::string_view path);

// Calls `map` with the (entity-decoded) src of every <img> and replaces the
// attribute by the HTML-escaped result where it returns a value.
std::string
MapPictureSources(std::string_view html,
                  const std::function<std::optional<std::string>(const std::string& source)>& map);
// Percent-encoding of a file name for a URL path and back.
std::string UrlEncodeName(std::string_view name);
std::string UrlDecodeName(std::string_view name);

// `text` with every `from` replaced by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// Decodes the character references of an HTML text (named ones of HTML 4,
// &apos;, decimal and hexadecimal); unknown ones stay as they are.
std::string DecodeHtmlEntities(std::string_view text);

// Our HTML reduced to what plain-text formats carry.
struct THtmlReduction {
    // Paragraphs as <p>, line breaks as <br>, inline <strong>, <em>, <u>,
    // <sub>, <sup>; text as in the source (entities kept), on one line.
    std::string Html;
    std::string Plain;      // the text: paragraphs and line breaks as "\n"
    bool Formatted = false; // Html has inline formatting
    bool Reduced = false;   // lists, tables, links or other markup were dropped
    bool Pictures = false;  // <img> were dropped
};
THtmlReduction ReduceHtml(std::string_view html);
// True when a text seems to hold HTML markup ("<p>", "</b>", "<br/>", ...).
bool LooksLikeHtml(std::string_view text);
// Removes characters that XML 1.0 does not allow (control characters).
std::string XmlSafe(std::string_view text);

// The entity references of an XML text that the reader left unresolved
// (entities that name other files or addresses; nothing is fetched), each
// name once, in order of appearance.
std::vector<std::string> UnresolvedEntities(std::string_view xml);
// The report line for such a reference.
std::string EntityLeftOut(const std::string& name);
