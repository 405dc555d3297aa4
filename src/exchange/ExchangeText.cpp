/*
 * Text helpers shared by the format readers and writers: entity decoding, reduction of arbitrary
 * HTML to the clean paragraph fragment with a plain-text twin, rewriting of <img src> values,
 * category path packing, number formatting, rounding of answer fractions, report labels and checks
 * on XML before it is read. ReduceHtml and MapPictureSources both find tags with TagEnd and decode
 * text with DecodeHtmlEntities, which resolves names through EntityCode over the sorted Entities
 * table and writes bytes with AppendUtf8. A fraction goes through NearestPlatformFraction inside
 * RoundFraction, which adds a German line to the TExchangeReport, formatted by GermanNumber, when
 * the value moved. No function keeps state between calls.
 */
#include "exchange/ExchangeText.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// One row of Entities: the reference name without & and ;, and the code point EntityCode returns
// for it.
struct TEntity {
    const char* Name;
    char32_t Code;
};

// The named character references of HTML 4, sorted by name.
constexpr TEntity Entities[] = {
    {"AElig", 0xC6},     {"Aacute", 0xC1},    {"Acirc", 0xC2},    {"Agrave", 0xC0},
    {"Alpha", 0x391},    {"Aring", 0xC5},     {"Atilde", 0xC3},   {"Auml", 0xC4},
    {"Beta", 0x392},     {"Ccedil", 0xC7},    {"Chi", 0x3A7},     {"Dagger", 0x2021},
    {"Delta", 0x394},    {"ETH", 0xD0},       {"Eacute", 0xC9},   {"Ecirc", 0xCA},
    {"Egrave", 0xC8},    {"Epsilon", 0x395},  {"Eta", 0x397},     {"Euml", 0xCB},
    {"Gamma", 0x393},    {"Iacute", 0xCD},    {"Icirc", 0xCE},    {"Igrave", 0xCC},
    {"Iota", 0x399},     {"Iuml", 0xCF},      {"Kappa", 0x39A},   {"Lambda", 0x39B},
    {"Mu", 0x39C},       {"Ntilde", 0xD1},    {"Nu", 0x39D},      {"OElig", 0x152},
    {"Oacute", 0xD3},    {"Ocirc", 0xD4},     {"Ograve", 0xD2},   {"Omega", 0x3A9},
    {"Omicron", 0x39F},  {"Oslash", 0xD8},    {"Otilde", 0xD5},   {"Ouml", 0xD6},
    {"Phi", 0x3A6},      {"Pi", 0x3A0},       {"Prime", 0x2033},  {"Psi", 0x3A8},
    {"Rho", 0x3A1},      {"Scaron", 0x160},   {"Sigma", 0x3A3},   {"THORN", 0xDE},
    {"Tau", 0x3A4},      {"Theta", 0x398},    {"Uacute", 0xDA},   {"Ucirc", 0xDB},
    {"Ugrave", 0xD9},    {"Upsilon", 0x3A5},  {"Uuml", 0xDC},     {"Xi", 0x39E},
    {"Yacute", 0xDD},    {"Yuml", 0x178},     {"Zeta", 0x396},    {"aacute", 0xE1},
    {"acirc", 0xE2},     {"acute", 0xB4},     {"aelig", 0xE6},    {"agrave", 0xE0},
    {"alefsym", 0x2135}, {"alpha", 0x3B1},    {"amp", 0x26},      {"and", 0x2227},
    {"ang", 0x2220},     {"aring", 0xE5},     {"asymp", 0x2248},  {"atilde", 0xE3},
    {"auml", 0xE4},      {"bdquo", 0x201E},   {"beta", 0x3B2},    {"brvbar", 0xA6},
    {"bull", 0x2022},    {"cap", 0x2229},     {"ccedil", 0xE7},   {"cedil", 0xB8},
    {"cent", 0xA2},      {"chi", 0x3C7},      {"circ", 0x2C6},    {"clubs", 0x2663},
    {"cong", 0x2245},    {"copy", 0xA9},      {"crarr", 0x21B5},  {"cup", 0x222A},
    {"curren", 0xA4},    {"dArr", 0x21D3},    {"dagger", 0x2020}, {"darr", 0x2193},
    {"deg", 0xB0},       {"delta", 0x3B4},    {"diams", 0x2666},  {"divide", 0xF7},
    {"eacute", 0xE9},    {"ecirc", 0xEA},     {"egrave", 0xE8},   {"empty", 0x2205},
    {"emsp", 0x2003},    {"ensp", 0x2002},    {"epsilon", 0x3B5}, {"equiv", 0x2261},
    {"eta", 0x3B7},      {"eth", 0xF0},       {"euml", 0xEB},     {"euro", 0x20AC},
    {"exist", 0x2203},   {"fnof", 0x192},     {"forall", 0x2200}, {"frac12", 0xBD},
    {"frac14", 0xBC},    {"frac34", 0xBE},    {"frasl", 0x2044},  {"gamma", 0x3B3},
    {"ge", 0x2265},      {"gt", 0x3E},        {"hArr", 0x21D4},   {"harr", 0x2194},
    {"hearts", 0x2665},  {"hellip", 0x2026},  {"iacute", 0xED},   {"icirc", 0xEE},
    {"iexcl", 0xA1},     {"igrave", 0xEC},    {"image", 0x2111},  {"infin", 0x221E},
    {"int", 0x222B},     {"iota", 0x3B9},     {"iquest", 0xBF},   {"isin", 0x2208},
    {"iuml", 0xEF},      {"kappa", 0x3BA},    {"lArr", 0x21D0},   {"lambda", 0x3BB},
    {"lang", 0x2329},    {"laquo", 0xAB},     {"larr", 0x2190},   {"lceil", 0x2308},
    {"ldquo", 0x201C},   {"le", 0x2264},      {"lfloor", 0x230A}, {"lowast", 0x2217},
    {"loz", 0x25CA},     {"lrm", 0x200E},     {"lsaquo", 0x2039}, {"lsquo", 0x2018},
    {"lt", 0x3C},        {"macr", 0xAF},      {"mdash", 0x2014},  {"micro", 0xB5},
    {"middot", 0xB7},    {"minus", 0x2212},   {"mu", 0x3BC},      {"nabla", 0x2207},
    {"nbsp", 0xA0},      {"ndash", 0x2013},   {"ne", 0x2260},     {"ni", 0x220B},
    {"not", 0xAC},       {"notin", 0x2209},   {"nsub", 0x2284},   {"ntilde", 0xF1},
    {"nu", 0x3BD},       {"oacute", 0xF3},    {"ocirc", 0xF4},    {"oelig", 0x153},
    {"ograve", 0xF2},    {"oline", 0x203E},   {"omega", 0x3C9},   {"omicron", 0x3BF},
    {"oplus", 0x2295},   {"or", 0x2228},      {"ordf", 0xAA},     {"ordm", 0xBA},
    {"oslash", 0xF8},    {"otilde", 0xF5},    {"otimes", 0x2297}, {"ouml", 0xF6},
    {"para", 0xB6},      {"part", 0x2202},    {"permil", 0x2030}, {"perp", 0x22A5},
    {"phi", 0x3C6},      {"pi", 0x3C0},       {"piv", 0x3D6},     {"plusmn", 0xB1},
    {"pound", 0xA3},     {"prime", 0x2032},   {"prod", 0x220F},   {"prop", 0x221D},
    {"psi", 0x3C8},      {"quot", 0x22},      {"rArr", 0x21D2},   {"radic", 0x221A},
    {"rang", 0x232A},    {"raquo", 0xBB},     {"rarr", 0x2192},   {"rceil", 0x2309},
    {"rdquo", 0x201D},   {"real", 0x211C},    {"reg", 0xAE},      {"rfloor", 0x230B},
    {"rho", 0x3C1},      {"rlm", 0x200F},     {"rsaquo", 0x203A}, {"rsquo", 0x2019},
    {"sbquo", 0x201A},   {"scaron", 0x161},   {"sdot", 0x22C5},   {"sect", 0xA7},
    {"shy", 0xAD},       {"sigma", 0x3C3},    {"sigmaf", 0x3C2},  {"sim", 0x223C},
    {"spades", 0x2660},  {"sub", 0x2282},     {"sube", 0x2286},   {"sum", 0x2211},
    {"sup", 0x2283},     {"sup1", 0xB9},      {"sup2", 0xB2},     {"sup3", 0xB3},
    {"supe", 0x2287},    {"szlig", 0xDF},     {"tau", 0x3C4},     {"there4", 0x2234},
    {"theta", 0x3B8},    {"thetasym", 0x3D1}, {"thinsp", 0x2009}, {"thorn", 0xFE},
    {"tilde", 0x2DC},    {"times", 0xD7},     {"trade", 0x2122},  {"uArr", 0x21D1},
    {"uacute", 0xFA},    {"uarr", 0x2191},    {"ucirc", 0xFB},    {"ugrave", 0xF9},
    {"uml", 0xA8},       {"upsih", 0x3D2},    {"upsilon", 0x3C5}, {"uuml", 0xFC},
    {"weierp", 0x2118},  {"xi", 0x3BE},       {"yacute", 0xFD},   {"yen", 0xA5},
    {"yuml", 0xFF},      {"zeta", 0x3B6},     {"zwj", 0x200D},    {"zwnj", 0x200C},
};

// The fixed set that NearestPlatformFraction searches, each value together with its negative;
// order matters only on ties, where the earlier candidate wins.
constexpr double PlatformFractions[] = {100,      90,       83.33333, 80,       75, 70, 66.66667,
                                        60,       50,       40,       33.33333, 30, 25, 20,
                                        16.66667, 14.28571, 12.5,     11.11111, 10, 5,  0};

// The white space the tag and text scanners in this file skip or collapse; vertical tab is not
// among it.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// ASCII-only lowering that does not depend on the C locale, so the bytes of UTF-8 sequences pass
// unchanged.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Only text is lowered, so prefix must already be lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != prefix[i])
            return false;
    return true;
}

// Encodes one code point as one to four UTF-8 bytes. NUL, surrogates and values past 0x10FFFF
// become U+FFFD, so a reference such as &#0; or &#xD800; cannot yield invalid output. Example:
// 0xE4 takes the two-byte branch and gives 0xC3 0xA4.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The code of the reference "name" (without & and ;), or nothing.
std::optional<char32_t> EntityCode(std::string_view name)
{
    // Numeric form: '#' then decimal digits, or 'x'/'X' then hex digits. At most eight digits keep
    // the value inside char32_t (99999999 and 0xFFFFFFFF both fit), and AppendUtf8 replaces
    // anything out of range. "#x" alone or any stray character gives nothing.
    if (name.size() >= 2 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8)
            return std::nullopt;
        char32_t code = 0;
        for (char c : digits) {
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && Lower(c) >= 'a' && Lower(c) <= 'f')
                digit = Lower(c) - 'a' + 10;
            else
                return std::nullopt;
            code = code * (hex ? 16 : 10) + char32_t(digit);
        }
        return code;
    }
    // apos is not in the table and is handled apart.
    if (name == "apos")
        return U'\'';
    // Binary search, so Entities must stay sorted by plain byte comparison, which puts upper-case
    // names before lower-case ones ("Delta" before "delta"); a row out of order would make lookups
    // miss.
    auto found = std::lower_bound(std::begin(Entities), std::end(Entities), name,
                                  [](const TEntity& entity, std::string_view key) {
                                      return std::string_view(entity.Name) < key;
                                  });
    if (found != std::end(Entities) && name == found->Name)
        return found->Code;
    return std::nullopt;
}

// Appends text with runs of white space as one blank (none at the start).
void AppendCollapsed(std::string& out, std::string_view text)
{
    // A blank is added only when out is non-empty and does not already end in one, so appending "
    // a \n\t b" to an empty string gives "a b".
    for (char c : text) {
        if (IsSpace(c)) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
}

// Only ' ' is removed; a "\n" that <br> put into the plain text stays.
void TrimEnd(std::string& text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

// The end of a tag that starts at `start` ('<'), quotes respected; npos when
// the tag is not closed.
size_t TagEnd(std::string_view html, size_t start)
{
    // A '>' inside a quoted attribute value does not end the tag: for <img alt="a>b"> the result
    // is the index of the last '>'. A quote left open runs to the end and gives npos.
    char quote = 0;
    for (size_t i = start + 1; i < html.size(); ++i) {
        char c = html[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace

// The caller's Label when one is set; otherwise a label made from the title alone.
std::string ExportLabel(const TExchangeQuestion& question)
{
    if (!question.Label.empty())
        return question.Label;
    return "Aufgabe „" + question.Title + "“";
}

// ImportLabel(5, "Name") gives "Frage 5 „Name“".
std::string ImportLabel(int number, std::string_view name)
{
    return "Frage " + std::to_string(number) + " „" + std::string(name) + "“";
}

// The first non-blank line, with inner white space simplified, for naming a question in a report;
// lengths count QString (UTF-16) units. Past the limit the text is cut at limit, or at the last
// blank if that lies beyond half the limit, and an ellipsis is added: "Das ist ein Test" with
// limit 10 becomes "Das ist…".
std::string StartOfText(std::string_view plain, size_t limit)
{
    size_t first = plain.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    plain.remove_prefix(first);
    QString line = QString::fromUtf8(plain.data(), qsizetype(plain.size()));
    // indexOf gives -1 when there is no newline, and left(-1) keeps the whole string.
    line = line.left(line.indexOf(QLatin1Char('\n'))).simplified();
    if (size_t(line.size()) > limit) {
        line.truncate(qsizetype(limit));
        qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
        if (blank > qsizetype(limit / 2))
            line.truncate(blank);
        line += QChar(0x2026);
    }
    return line.toStdString();
}

double NearestPlatformFraction(double fraction)
{
    // Tries each table value and then its negative and keeps the first one that is strictly
    // closest. NaN or infinity is never strictly closer than INFINITY, so such input gives 0.
    // Example: 33.3 gives 33.33333, and -72 gives -70 (distance 2 beats -75's 3).
    double best = 0;
    double distance = INFINITY;
    for (double value : PlatformFractions)
        for (double candidate : {value, -value})
            if (std::fabs(fraction - candidate) < distance) {
                distance = std::fabs(fraction - candidate);
                best = candidate;
            }
    return best;
}

std::string FractionText(double fraction)
{
    // Whole numbers below 1e9 in size print without a point ("50", "-100"). Others print with five
    // decimals, then trailing zeros and a bare point are stripped: 12.5 gives "12.5" and 0.000001
    // gives "0".
    if (fraction == std::floor(fraction) && std::fabs(fraction) < 1e9)
        return std::to_string(static_cast<long long>(fraction));
    std::string text = QByteArray::number(fraction, 'f', 5).toStdString();
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::string GermanNumber(double value)
{
    // FractionText with a decimal comma: 33.33333 gives "33,33333".
    std::string text = FractionText(value);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

double RoundFraction(double fraction, int answer, const std::string& label, TExchangeReport& report)
{
    double rounded = NearestPlatformFraction(fraction);
    // A change of up to 0.0005 counts as exact and is not reported, so 33.333 silently becomes
    // 33.33333 while 33.3 gets a line. A non-finite fraction always gets a line and becomes 0.
    // answer is the number shown to the user.
    if (std::fabs(rounded - fraction) > 0.0005 || !std::isfinite(fraction))
        report.Convert(label + ": Der Anteil " + GermanNumber(fraction) + " % der Antwort " +
                       std::to_string(answer) + " wurde auf " + GermanNumber(rounded) +
                       " % gerundet, weil das Format nur feste Anteile kennt.");
    return rounded;
}

// Up to 15 significant digits in the shortest of fixed and exponent form, without trailing zeros:
// 0.1 gives "0.1".
std::string NumberText(double value)
{
    return QByteArray::number(value, 'g', 15).toStdString();
}

std::optional<double> ParseNumber(std::string_view text)
{
    QByteArray bytes(text.data(), qsizetype(text.size()));
    bytes = bytes.trimmed();
    bytes.replace(',', '.');
    bool ok = false;
    double value = bytes.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Joins the names with '/' and doubles any '/' inside a name, so that SplitCategoryPath can tell
// the two apart. Unless the first name is wrapped in '$' (and is longer than one character),
// "$course$/top" comes first: {"A/B", "C"} gives "$course$/top/A//B/C", and an empty list gives
// just "$course$/top".
std::string CategoryPath(const std::vector<std::string>& category)
{
    std::string path;
    bool prefixed = !category.empty() && category.front().size() > 1 &&
                    category.front().front() == '$' && category.front().back() == '$';
    if (!prefixed)
        path = "$course$/top";
    for (const std::string& name : category) {
        if (!path.empty())
            path += '/';
        for (char c : name) {
            path += c;
            if (c == '/')
                path += '/';
        }
    }
    return path;
}

// The inverse of CategoryPath's escaping: "//" is one '/' inside a name, and a single '/' ends a
// name. Names are trimmed and blank ones dropped, so "a///b" gives "a/" and "b", and "/x/" gives
// "x". A leading "$course$/top" is kept and comes back as two names.
std::vector<std::string> SplitCategoryPath(std::string_view path)
{
    std::vector<std::string> names;
    std::string name;
    auto finish = [&] {
        size_t first = name.find_first_not_of(" \t\r\n");
        size_t last = name.find_last_not_of(" \t\r\n");
        if (first != std::string::npos)
            names.push_back(name.substr(first, last - first + 1));
        name.clear();
    };
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '/') {
            name += path[i];
        } else if (i + 1 < path.size() && path[i + 1] == '/') {
            name += '/';
            ++i;
        } else {
            finish();
        }
    }
    finish();
    return names;
}

// Copies html unchanged except for the src values of <img> tags. Each value is entity-decoded and
// passed to map, and when map returns a string, that string, escaped and in double quotes, takes
// the old value's place. An unclosed '<' ends the scan, and the final append copies the rest
// verbatim.
std::string
MapPictureSources(std::string_view html,
                  const std::function<std::optional<std::string>(const std::string& source)>& map)
{
    std::string out;
    out.reserve(html.size());
    size_t pos = 0;
    while (pos < html.size()) {
        size_t open = html.find('<', pos);
        if (open == std::string_view::npos)
            break;
        size_t end = TagEnd(html, open);
        if (end == std::string_view::npos)
            break;
        std::string_view tag = html.substr(open, end - open);
        // Only "<img" followed by white space or '/' counts, so "<imgx ...>" and a bare "<img>"
        // are copied as they are.
        if (!(StartsWithNoCase(tag, "<img") && tag.size() > 4 &&
              (IsSpace(tag[4]) || tag[4] == '/'))) {
            out.append(html.substr(pos, end + 1 - pos));
            pos = end + 1;
            continue;
        }
        out.append(html.substr(pos, open - pos));
        // Attributes: name, optional "=" and a quoted or bare value.
        size_t i = 4;
        // rewritten keeps the original spelling of "<img". copied marks how much of tag is already
        // in it, so only the spans of replaced values are rebuilt.
        std::string rewritten(tag.substr(0, 4));
        size_t copied = 4;
        while (i < tag.size()) {
            while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/'))
                ++i;
            size_t nameStart = i;
            while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '=' && tag[i] != '/')
                ++i;
            std::string_view name = tag.substr(nameStart, i - nameStart);
            while (i < tag.size() && IsSpace(tag[i]))
                ++i;
            // An attribute without '=' has no value, and the scan moves on to the next name.
            if (i >= tag.size() || tag[i] != '=')
                continue;
            ++i;
            while (i < tag.size() && IsSpace(tag[i]))
                ++i;
            size_t valueStart = i;
            std::string_view value;
            // A quoted value runs to the matching quote, or to the end of the tag when there is
            // none, and i moves past the closing quote; a bare value runs to the next white space.
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                size_t close = tag.find(tag[i], i + 1);
                if (close == std::string_view::npos)
                    close = tag.size();
                value = tag.substr(i + 1, close - i - 1);
                i = std::min(close + 1, tag.size());
            } else {
                while (i < tag.size() && !IsSpace(tag[i]))
                    ++i;
                value = tag.substr(valueStart, i - valueStart);
            }
            // Every attribute named src in any case is offered to map; when map gives nothing, the
            // original value and its quoting stay in place.
            if (name.size() != 3 || !StartsWithNoCase(name, "src"))
                continue;
            if (std::optional<std::string> mapped = map(DecodeHtmlEntities(value))) {
                // Copies up to the first character of the old value (its opening quote, if quoted)
                // and writes the new value; copied = i then skips the old value and its quotes.
                rewritten.append(tag.substr(copied, valueStart - copied));
                rewritten += '"';
                rewritten += HtmlEscape(*mapped);
                rewritten += '"';
                copied = i;
            }
        }
        rewritten.append(tag.substr(copied));
        out += rewritten;
        out += '>';
        pos = end + 1;
    }
    // min guards pos, which equals html.size() after a tag at the very end.
    out.append(html.substr(std::min(pos, html.size())));
    return out;
}

// Percent-encodes the UTF-8 name; only letters, digits and -._~ stay as they are, so a blank
// becomes %20.
std::string UrlEncodeName(std::string_view name)
{
    return QUrl::toPercentEncoding(QString::fromUtf8(name.data(), qsizetype(name.size())))
        .toStdString();
}

// Reverses UrlEncodeName: "Bild%20A.png" gives "Bild A.png".
std::string UrlDecodeName(std::string_view name)
{
    return QByteArray::fromPercentEncoding(QByteArray(name.data(), qsizetype(name.size())))
        .toStdString();
}

// Replaces non-overlapping matches from left to right: "aaa" with "aa" → "b" gives "ba". An empty
// from returns text unchanged rather than matching everywhere.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty() || text.find(from) == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (size_t at; (at = text.find(from, pos)) != std::string_view::npos; pos = at + from.size()) {
        out.append(text.substr(pos, at - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

// A reference must end in ';' within 32 characters of its '&' and be a number or a known name.
// Otherwise the '&' is kept and scanning resumes just after it. Output is not scanned again, so
// "&amp;lt;" gives "&lt;", not "<".
std::string DecodeHtmlEntities(std::string_view text)
{
    if (text.find('&') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos)
            break;
        out.append(text.substr(pos, amp - pos));
        size_t semi = text.find(';', amp + 1);
        std::optional<char32_t> code;
        if (semi != std::string_view::npos && semi - amp <= 32)
            code = EntityCode(text.substr(amp + 1, semi - amp - 1));
        if (code) {
            AppendUtf8(out, *code);
            pos = semi + 1;
        } else {
            out += '&';
            pos = amp + 1;
        }
    }
    out.append(text.substr(std::min(pos, text.size())));
    return out;
}

// Turns any HTML into the clean fragment: text is gathered into paragraphs, each emitted as
// <p>…</p> in Html and as one line of Plain. Inline formatting (strong, em, u, sub, sup, with b
// and i renamed) is kept through a stack that flush closes at each paragraph end and reopens in
// the next. The flags tell the caller what to report: Reduced when markup or content was dropped
// or flattened, Formatted when inline formatting occurred, Pictures when an <img> was seen;
// pictures never reach the output.
THtmlReduction ReduceHtml(std::string_view html)
{
    struct TParagraph {
        std::string Html;
        std::string Plain;
    };
    THtmlReduction result;
    if (html.empty())
        return result;
    std::vector<TParagraph> paragraphs;
    TParagraph current;
    // Set by an opening <p>, so that the paragraph it starts is kept even when empty: "<p></p>"
    // yields "<p></p>", while blank text between other blocks yields nothing.
    bool explicitParagraph = false;
    std::vector<std::string> open; // inline elements open in the current paragraph
    auto closeInline = [&] {
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            current.Html += "</" + *it + ">";
    };
    // Ends the current paragraph: trailing blanks go, and it is kept only if it has text, a <br>,
    // or was opened by <p>. Inline elements still open are closed in it and reopened at the start
    // of the next one, so formatting that spans a block boundary stays well nested.
    auto flush = [&] {
        TrimEnd(current.Html);
        TrimEnd(current.Plain);
        bool empty = current.Plain.empty() && current.Html.find("<br>") == std::string::npos;
        if (!empty || explicitParagraph) {
            closeInline();
            paragraphs.push_back(std::move(current));
        }
        current = {};
        for (const std::string& name : open)
            current.Html += "<" + name + ">";
        explicitParagraph = false;
    };
    // Leading white space is dropped at a paragraph start, after a line break or after a blank, so
    // collapsing never doubles a blank. Html gets the raw text, entities still encoded, with white
    // space collapsed. Plain gets it decoded, and the two-byte sequence below becomes a plain
    // blank first so it collapses too.
    auto text = [&](std::string_view raw) {
        if (current.Plain.empty() || current.Plain.back() == '\n' || current.Plain.back() == ' ') {
            size_t first = raw.find_first_not_of(" \t\r\n\f");
            raw.remove_prefix(first == std::string_view::npos ? raw.size() : first);
        }
        if (raw.empty())
            return;
        AppendCollapsed(current.Html, raw);
        std::string plain = DecodeHtmlEntities(raw);
        plain = ReplaceAll(plain, "\xC2\xA0", " ");
        AppendCollapsed(current.Plain, plain);
    };
    size_t pos = 0;
    // While non-empty, everything up to the closing tag of this name is discarded, text and tags
    // alike.
    std::string_view skipUntil; // content of <script>, <style>, <head>
    while (pos < html.size()) {
        size_t lt = html.find('<', pos);
        if (lt == std::string_view::npos)
            lt = html.size();
        if (lt > pos && skipUntil.empty())
            text(html.substr(pos, lt - pos));
        if (lt >= html.size())
            break;
        // Comments are dropped whole; an unclosed comment swallows the rest of the input.
        if (html.substr(lt, 4) == "<!--") {
            size_t close = html.find("-->", lt + 4);
            pos = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        size_t gt = TagEnd(html, lt);
        // An unclosed '<' and everything after it are taken as text.
        if (gt == std::string_view::npos) {
            if (skipUntil.empty())
                text(html.substr(lt));
            break;
        }
        std::string_view tag = html.substr(lt + 1, gt - lt - 1);
        pos = gt + 1;
        bool closing = !tag.empty() && tag.front() == '/';
        if (closing)
            tag.remove_prefix(1);
        size_t nameEnd = 0;
        while (nameEnd < tag.size() && !IsSpace(tag[nameEnd]) && tag[nameEnd] != '/')
            ++nameEnd;
        std::string name(tag.substr(0, nameEnd));
        std::transform(name.begin(), name.end(), name.begin(), Lower);
        if (!skipUntil.empty()) {
            if (closing && name == skipUntil)
                skipUntil = {};
            continue;
        }
        // Names not starting with a letter (<!DOCTYPE>, <?xml ...?>, "< b>") are ignored, and only
        // an empty "<>" survives, as literal text.
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
            if (name.empty() && !closing && tag.empty())
                text("<>");
            continue;
        }
        static constexpr std::string_view Skipped[] = {"script", "style", "head", "title"};
        if (!closing &&
            std::find(std::begin(Skipped), std::end(Skipped), name) != std::end(Skipped)) {
            // skipUntil views the entry in the static array, not the local name, so the view stays
            // valid across iterations. Script and style content counts as a reduction; head and
            // title are dropped without one.
            skipUntil = *std::find(std::begin(Skipped), std::end(Skipped), name);
            result.Reduced = result.Reduced || (name != "head" && name != "title");
            continue;
        }
        std::string inlineName = name == "b" ? "strong" : name == "i" ? "em" : name;
        static constexpr std::string_view Inline[] = {"strong", "em", "u", "sub", "sup"};
        static constexpr std::string_view Blocks[] = {
            "div",     "li",      "ul",         "ol",     "table",  "tr",     "h1",
            "h2",      "h3",      "h4",         "h5",     "h6",     "dl",     "dt",
            "dd",      "pre",     "blockquote", "hr",     "tbody",  "thead",  "tfoot",
            "caption", "section", "article",    "header", "footer", "address"};
        static constexpr std::string_view Neutral[] = {"html", "body", "div",     "span",   "font",
                                                       "meta", "link", "section", "article"};
        if (std::find(std::begin(Inline), std::end(Inline), inlineName) != std::end(Inline)) {
            result.Formatted = true;
            // Opening an element that is already open is ignored, and so is closing one that is
            // not open. Closing an open one closes the elements opened after it, removes it and
            // reopens them: in "<strong>a<em>b</strong>c</em>" the "</strong>" emits
            // "</em></strong><em>" and leaves em open.
            size_t at = size_t(std::find(open.begin(), open.end(), inlineName) - open.begin());
            if (!closing) {
                if (at == open.size()) {
                    current.Html += "<" + inlineName + ">";
                    open.push_back(inlineName);
                }
            } else if (at < open.size()) {
                // Close the elements opened after it and open them again.
                for (size_t inner = open.size(); inner-- > at;)
                    current.Html += "</" + open[inner] + ">";
                for (size_t inner = at + 1; inner < open.size(); ++inner)
                    current.Html += "<" + open[inner] + ">";
                open.erase(open.begin() + std::ptrdiff_t(at));
            }
        } else if (name == "p") {
            // <p> and </p> both end the current paragraph; only the opening tag marks the next one
            // as explicit.
            flush();
            explicitParagraph = !closing;
        } else if (name == "br") {
            // Blanks before a line break are removed here, and the text lambda drops those after
            // it, so "a <br> b" gives "a<br>b".
            TrimEnd(current.Html);
            TrimEnd(current.Plain);
            current.Html += "<br>";
            current.Plain += '\n';
        } else if (name == "img") {
            result.Pictures = true;
        } else if (name == "td" || name == "th") {
            // Table cells are flattened into the paragraph. A closing cell adds a blank so that
            // neighbouring cells stay apart, while tr and table end paragraphs as blocks.
            result.Reduced = true;
            if (closing) {
                current.Html += ' ';
                current.Plain += ' ';
            }
        } else if (std::find(std::begin(Blocks), std::end(Blocks), name) != std::end(Blocks)) {
            // div only breaks the paragraph; every other block element also sets Reduced.
            if (name != "div")
                result.Reduced = true;
            flush();
        } else if (std::find(std::begin(Neutral), std::end(Neutral), name) == std::end(Neutral)) {
            result.Reduced = true;
        }
        // span and font count as neutral only without attributes; any '=' in the tag means its
        // styling was lost.
        if (name == "span" || name == "font")
            result.Reduced = result.Reduced || tag.find('=') != std::string_view::npos;
    }
    // The last paragraph is flushed like any other; paragraphs are joined by '\n' in Plain.
    flush();
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            result.Plain += '\n';
        result.Plain += paragraphs[i].Plain;
        result.Html += "<p>" + paragraphs[i].Html + "</p>";
    }
    return result;
}

// True when some '<' is followed by a letter, '/' or '!' and a '>' appears anywhere after it:
// "x<y>" counts, while "a < b > c" and "1<2" do not.
bool LooksLikeHtml(std::string_view text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '<')
            continue;
        char next = text[i + 1];
        if (std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!')
            if (text.find('>', i + 2) != std::string_view::npos)
                return true;
    }
    return false;
}

// Removes C0 control bytes other than tab, LF and CR, which XML 1.0 does not allow, and skips
// every three-byte sequence that the check below matches.
std::string XmlSafe(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue;
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            i += 2;
            continue;
        }
        out += char(c);
    }
    return out;
}

// Names of external entities (declared with a system or public id) that the document uses, so that
// they can be reported as left out. Without a UTF-16 byte-order mark, a byte search for "<!ENTITY"
// decides whether parsing is needed at all. UTF-16 text cannot be searched as bytes, so it is
// always parsed and every external entity in it counts as used.
std::vector<std::string> UnresolvedEntities(std::string_view xml)
{
    std::vector<std::string> names;
    bool utf16 = xml.substr(0, 2) == "\xFF\xFE" || xml.substr(0, 2) == "\xFE\xFF";
    if (!utf16 && xml.find("<!ENTITY") == std::string_view::npos)
        return names; // no entity declared: nothing to look for
    // The reader drops references to external entities without a word; the
    // declarations before the root element name them.
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), qsizetype(xml.size())));
    // fromRawData wraps xml without copying, which holds because the reader lives only within this
    // call. Only the prolog matters: reading stops at the first start element, after the DTD token
    // has delivered its declarations.
    while (!reader.atEnd()) {
        QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            break;
        if (token != QXmlStreamReader::DTD)
            continue;
        for (const QXmlStreamEntityDeclaration& entity : reader.entityDeclarations()) {
            if (entity.systemId().isEmpty() && entity.publicId().isEmpty())
                continue;
            std::string name = entity.name().toString().toStdString();
            // Use is found by searching the raw bytes for "&name;"; each name is listed once, in
            // declaration order.
            bool used = utf16 || xml.find("&" + name + ";") != std::string_view::npos;
            if (used && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    return names;
}

// The report line for one name returned by UnresolvedEntities.
std::string EntityLeftOut(const std::string& name)
{
    return "Der Verweis „&" + name + ";“ auf eine Entität außerhalb der Datei wird nicht "
           "gelesen.";
}
