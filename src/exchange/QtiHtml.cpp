/*
 * Converts rich text both ways between the HTML convention and the XHTML of QTI items. For
 * writing, ReadTag scans tags tolerantly and feeds TXhtmlWriter. The writer keeps a stack of the
 * HTML elements that are open, closes the ones an author leaves implied (a p before a block, an li
 * before the next li, a td before the next cell) and writes only a kept set of elements to the
 * QXmlStreamWriter. Pictures get their src from the caller's callback. For reading, THtmlBuilder
 * takes Open, Close, Text and Picture calls from an XML walk and appends HTML to a string. It
 * tracks whether the current place takes blocks, inline content or only structure, collapses white
 * space and cuts elements that end up empty. Both sides turn elements past MaxNesting into "font",
 * which is not written, so only its content remains.
 */
#include "exchange/QtiHtml.h"

#include "exchange/ExchangeModel.h"
#include "exchange/ExchangeText.h"

#include <QString>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Deeper nesting gives only its text, so that the work stays linear in the
// input.
constexpr size_t MaxNesting = 256;

// Each byte goes through unsigned char before std::tolower, so UTF-8 bytes above 0x7F never reach
// tolower as negative values.
std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The HTML white space characters; a vertical tab counts as content.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsOneOf(std::string_view name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// ------------------------------------------------------------- HTML -> XHTML

struct THtmlTag {
    bool Closing = false;
    bool SelfClosing = false;
    std::string Name;
    std::vector<THtmlAttribute> Attributes;
};

// Reads the tag that starts at html[pos] == '<'; moves pos behind it.
// Returns nullopt for comments, declarations and a "<" that starts no tag.
std::optional<THtmlTag> ReadTag(std::string_view html, size_t& pos, bool& isTag)
{
    // isTag starts true, so comments and declarations are consumed without output; only the
    // lone-"<" case below turns it off.
    isTag = true;
    // A comment without "-->" consumes the rest of the input.
    if (html.substr(pos, 4) == "<!--") {
        size_t end = html.find("-->", pos + 4);
        pos = end == std::string_view::npos ? html.size() : end + 3;
        return std::nullopt;
    }
    // Doctype and processing instructions ("<!...>", "<?...>") are skipped up to the next '>'.
    if (pos + 1 < html.size() && (html[pos + 1] == '!' || html[pos + 1] == '?')) {
        size_t end = html.find('>', pos);
        pos = end == std::string_view::npos ? html.size() : end + 1;
        return std::nullopt;
    }
    THtmlTag tag;
    size_t i = pos + 1;
    if (i < html.size() && html[i] == '/') {
        tag.Closing = true;
        ++i;
    }
    size_t nameStart = i;
    while (i < html.size() &&
           (std::isalnum(static_cast<unsigned char>(html[i])) || html[i] == ':' || html[i] == '-'))
        ++i;
    // No name character follows the "<", as in "a < b", where a space follows; the caller then
    // writes "<" as text and moves on by one byte.
    if (i == nameStart) {
        isTag = false; // a lone "<" is text
        return std::nullopt;
    }
    tag.Name = Lower(html.substr(nameStart, i - nameStart));
    // Attributes are read up to '>'; a tag that is never closed takes the rest of the input.
    while (i < html.size() && html[i] != '>') {
        if (IsSpace(html[i])) {
            ++i;
            continue;
        }
        // A '/' anywhere among the attributes marks the tag self-closing, as in "<br/>" or "<br
        // />".
        if (html[i] == '/') {
            tag.SelfClosing = true;
            ++i;
            continue;
        }
        size_t attrStart = i;
        while (i < html.size() && !IsSpace(html[i]) && html[i] != '=' && html[i] != '>' &&
               html[i] != '/')
            ++i;
        THtmlAttribute attribute;
        attribute.Name = Lower(html.substr(attrStart, i - attrStart));
        // An empty name arises when the scan stops at once on '=' (as in "<a =x>"); skipping that
        // byte keeps the loop moving.
        if (attribute.Name.empty()) {
            ++i;
            continue;
        }
        while (i < html.size() && IsSpace(html[i]))
            ++i;
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && IsSpace(html[i]))
                ++i;
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                char quote = html[i++];
                // A quoted value runs to its matching quote even across '>', so title="a>b" stays
                // one value.
                size_t end = html.find(quote, i);
                if (end == std::string_view::npos)
                    end = html.size();
                attribute.Value = DecodeHtmlEntities(html.substr(i, end - i));
                // With no closing quote, end is html.size(), and the min keeps i inside the input.
                i = std::min(end + 1, html.size());
            } else {
                size_t valueStart = i;
                while (i < html.size() && !IsSpace(html[i]) && html[i] != '>')
                    ++i;
                attribute.Value = DecodeHtmlEntities(html.substr(valueStart, i - valueStart));
            }
        }
        tag.Attributes.push_back(std::move(attribute));
    }
    // pos lands behind the '>', or at the end of the input when the tag has none.
    pos = std::min(i + 1, html.size());
    return tag;
}

// The first attribute with the name wins; a missing attribute gives "", the same as an empty
// value.
std::string Attribute(const std::vector<THtmlAttribute>& attributes, const char* name)
{
    for (const THtmlAttribute& attribute : attributes)
        if (attribute.Name == name)
            return attribute.Value;
    return {};
}

// Accepts 1 to 7 decimal digits, so "300" passes while "50%", "-1" or "1.5" are dropped; values
// stay below 10,000,000.
bool IsNumber(const std::string& text)
{
    return !text.empty() && text.size() < 8 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Elements that hold paragraphs, lists and tables but no loose text.
bool IsBlockContainer(std::string_view name)
{
    return IsOneOf(name,
                   {"div", "blockquote", "ul", "ol", "table", "tbody", "thead", "tfoot", "tr"});
}

bool IsBlock(std::string_view name)
{
    return IsBlockContainer(name) ||
           IsOneOf(name, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "hr", "li", "td", "th"});
}

// FStack mirrors the HTML elements open at this point, including unwritten ones (unknown elements)
// and implicit paragraphs. Each entry with Written set gets exactly one writeEndElement, in Pop,
// which keeps the XML balanced.
class TXhtmlWriter {
public:
    TXhtmlWriter(QXmlStreamWriter& xml, bool blockFlow,
                 const std::function<std::string(const std::string&)>& picture)
        : FXml(xml), FBlockFlow(blockFlow), FPicture(picture)
    {
    }

    void Write(std::string_view html)
    {
        size_t pos = 0;
        while (pos < html.size()) {
            size_t lt = html.find('<', pos);
            if (lt != pos) {
                size_t end = lt == std::string_view::npos ? html.size() : lt;
                // Text between tags has its entities decoded here; QXmlStreamWriter escapes it
                // again when writing.
                Text(DecodeHtmlEntities(html.substr(pos, end - pos)));
                pos = end;
                continue;
            }
            bool isTag;
            std::optional<THtmlTag> tag = ReadTag(html, pos, isTag);
            if (!isTag) {
                Text("<");
                ++pos;
            } else if (tag && tag->Closing) {
                // A closing tag with no matching open element changes nothing (see CloseTag).
                CloseTag(tag->Name);
            } else if (tag) {
                OpenTag(*tag);
            }
        }
        // Whatever the HTML left open is closed at its end, so each call leaves the XML well
        // formed.
        while (!FStack.empty())
            Pop();
    }

private:
    struct TEntry {
        std::string Name; // the HTML element; "" for an implicit paragraph
        bool Written;
        std::string Nearest = {}; // the innermost written element from here down
    };

    // The innermost written element, or "" at the top.
    std::string Nearest() const { return FStack.empty() ? "" : FStack.back().Nearest; }

    void Push(TEntry entry)
    {
        // An unwritten entry inherits its parent's Nearest, so an unknown element inside a div
        // still counts as inside the div; an implicit paragraph counts as "p". Example: stack div
        // (written), font (unwritten) gives Nearest "div".
        entry.Nearest = !entry.Written ? Nearest() : entry.Name.empty() ? "p" : entry.Name;
        FStack.push_back(std::move(entry));
    }

    void Pop()
    {
        if (FStack.back().Written)
            FXml.writeEndElement();
        FStack.pop_back();
    }

    // Only the innermost entry is checked; an implicit paragraph is never below another entry when
    // a block opens, because blocks close it first.
    void CloseImplicit()
    {
        if (!FStack.empty() && FStack.back().Name.empty())
            Pop();
    }

    // Opens a paragraph for inline content where a block is expected.
    void EnsureInline()
    {
        std::string nearest = Nearest();
        // At the top, blockFlow decides; below, only a div or blockquote needs a wrapping p.
        // Inside p, li, td or an inline element, text is written as it stands.
        bool needBlock = nearest.empty() ? FBlockFlow : IsOneOf(nearest, {"div", "blockquote"});
        if (needBlock) {
            FXml.writeStartElement("p");
            Push({"", true});
        }
    }

    void Text(const std::string& text)
    {
        // std::all_of is true for an empty range, so empty text counts as blank.
        bool blank = std::all_of(text.begin(), text.end(), IsSpace);
        std::string nearest = Nearest();
        // Blank text between blocks, such as the newline between "</p>" and "<p>", is dropped at
        // the top and in block containers; elsewhere it is kept as a space.
        if (blank && (nearest.empty() || IsBlockContainer(nearest)))
            return;
        EnsureInline();
        FXml.writeCharacters(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }

    // Closes the open elements down to and including the innermost `name`
    // when it is open above any of `barriers`.
    void CloseOpen(std::initializer_list<const char*> names,
                   std::initializer_list<const char*> barriers)
    {
        // Searches from the innermost entry outward, and a barrier stops the search. Example:
        // "<p>a<p>b" finds the first p and closes it, giving sibling paragraphs; "<p><li>x<p>"
        // stops at the li and leaves the outer p open.
        for (size_t i = FStack.size(); i-- > 0;) {
            const std::string& name = FStack[i].Name;
            if (IsOneOf(name, names)) {
                while (FStack.size() > i)
                    Pop();
                return;
            }
            if (IsOneOf(name, barriers))
                return;
        }
    }

    void OpenTag(const THtmlTag& original)
    {
        THtmlTag tag = original;
        // Past MaxNesting, elements become "font", which is not in kept and so is pushed
        // unwritten. br, img and hr keep their names because they push nothing.
        if (FStack.size() >= MaxNesting && !IsOneOf(tag.Name, {"br", "img", "hr"}))
            tag.Name = "font";
        const std::string& name = tag.Name;
        // A block ends any implicit paragraph first, so the block is not written inside the
        // paragraph that was opened for loose text.
        if (IsBlock(name))
            CloseImplicit();
        // Blocks that cannot sit in a p close an open p, unless a list item, cell, div, blockquote
        // or table lies between them.
        if (IsOneOf(name, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "ul", "ol", "table",
                           "div", "blockquote", "hr"}))
            CloseOpen({"p"}, {"li", "td", "th", "div", "blockquote", "table"});
        else if (name == "li")
            CloseOpen({"li"}, {"ul", "ol"});
        else if (name == "tr")
            CloseOpen({"tr"}, {"table"});
        else if (name == "td" || name == "th")
            CloseOpen({"td", "th"}, {"tr", "table"});

        // Void elements are written empty and pushed nowhere, so they need no matching close.
        if (name == "br" || name == "img" || name == "hr") {
            if (name == "hr") {
                FXml.writeEmptyElement("hr");
                return;
            }
            if (name == "img") {
                // The callback maps the author's src to the src to write; an empty result drops
                // the whole picture, alt included.
                std::string src = FPicture(Attribute(tag.Attributes, "src"));
                if (src.empty())
                    return;
                EnsureInline();
                FXml.writeEmptyElement("img");
                FXml.writeAttribute("src", QString::fromStdString(src));
                FXml.writeAttribute("alt",
                                    QString::fromStdString(Attribute(tag.Attributes, "alt")));
                // Width and height survive only as plain digit strings (see IsNumber).
                for (const char* size : {"width", "height"}) {
                    std::string value = Attribute(tag.Attributes, size);
                    if (IsNumber(value))
                        FXml.writeAttribute(size, QString::fromStdString(value));
                }
                return;
            }
            EnsureInline();
            FXml.writeEmptyElement("br");
            return;
        }

        // Only these elements are written; any other element passes its content through unwritten.
        static const char* const kept[] = {
            "p",    "strong", "em",    "b",     "i",      "sub",    "sup", "ul",  "ol",
            "li",   "table",  "tbody", "thead", "tfoot",  "tr",     "td",  "th",  "a",
            "h1",   "h2",     "h3",    "h4",    "h5",     "h6",     "pre", "div", "blockquote",
            "code", "span",   "u",     "s",     "strike", "caption"};
        bool known =
            std::any_of(std::begin(kept), std::end(kept), [&](const char* k) { return name == k; });
        // A self-closing element other than br, img or hr (for example "<p/>") writes nothing and
        // pushes nothing, since it has no content.
        if (tag.SelfClosing || !known) {
            // Unknown elements give their content; an empty element gives nothing.
            if (!tag.SelfClosing)
                Push({name, false});
            return;
        }
        // Inline elements at the top of a block flow, or directly in a div or blockquote, get a
        // wrapping paragraph first.
        if (!IsBlock(name))
            EnsureInline();
        // u, s and strike are written as a span with a text-decoration style; reading turns the
        // underline span back into u.
        if (name == "u") {
            FXml.writeStartElement("span");
            FXml.writeAttribute("style", "text-decoration: underline");
        } else if (name == "s" || name == "strike") {
            FXml.writeStartElement("span");
            FXml.writeAttribute("style", "text-decoration: line-through");
        } else {
            FXml.writeStartElement(QString::fromStdString(name));
            // Of an a element only href is carried over; it is written as given.
            if (name == "a") {
                std::string href = Attribute(tag.Attributes, "href");
                if (!href.empty())
                    FXml.writeAttribute("href", QString::fromStdString(href));
            }
            if (name == "td" || name == "th")
                for (const char* span : {"colspan", "rowspan"}) {
                    std::string value = Attribute(tag.Attributes, span);
                    if (IsNumber(value))
                        FXml.writeAttribute(span, QString::fromStdString(value));
                }
        }
        // The HTML name is pushed even where a span was written, so a later "</u>" or "</s>" still
        // finds its entry.
        Push({name, true});
    }

    // Pops everything above the innermost entry with this name, so misnested "<b><i>x</b>" closes
    // both i and b. A close with no match is ignored, and implicit paragraphs (name "") are never
    // matched.
    void CloseTag(const std::string& name)
    {
        for (size_t i = FStack.size(); i-- > 0;)
            if (FStack[i].Name == name) {
                while (FStack.size() > i)
                    Pop();
                return;
            }
    }

    QXmlStreamWriter& FXml;
    bool FBlockFlow;
    const std::function<std::string(const std::string&)>& FPicture;
    std::vector<TEntry> FStack;
};

} // namespace

void WriteXhtml(QXmlStreamWriter& xml, std::string_view html, bool blockFlow,
                const std::function<std::string(const std::string&)>& picture)
{
    // Each call uses a new writer, so no open elements carry over from one piece of HTML to the
    // next.
    TXhtmlWriter(xml, blockFlow, picture).Write(html);
}

// ------------------------------------------------------------- XHTML -> HTML

namespace {

std::string AttributeOf(const std::vector<THtmlAttribute>& attributes, const char* name)
{
    return Attribute(attributes, name);
}

// A case-insensitive prefix test: only http, https and mailto links keep their a element when
// read; other links keep just their text.
bool SafeLink(const std::string& href)
{
    std::string lower = Lower(href);
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 ||
           lower.rfind("mailto:", 0) == 0;
}

} // namespace

THtmlBuilder::TPlace THtmlBuilder::Place() const
{
    // At the top, the place comes from blockFlow; below, from what the innermost entry allows
    // inside it.
    if (FStack.empty())
        return FBlockFlow ? TPlace::Block : TPlace::Inline;
    return FStack.back().Inside;
}

void THtmlBuilder::Push(TEntry entry)
{
    // An entry that writes nothing inherits its parent's place. ul, ol, table and tr take only
    // structure, and every other written element (p, li, td, strong, ...) takes inline content.
    if (entry.Tag.empty())
        entry.Inside = Place();
    else
        entry.Inside =
            IsOneOf(entry.Tag, {"ul", "ol", "table", "tr"}) ? TPlace::Structure : TPlace::Inline;
    // Paragraphs counts the p entries from the bottom of the stack up to this one; for example p,
    // strong, em gives 1, 1, 1. Open uses it to avoid nesting paragraphs.
    entry.Paragraphs = (FStack.empty() ? 0 : FStack.back().Paragraphs) + (entry.Tag == "p");
    FStack.push_back(std::move(entry));
}

void THtmlBuilder::Emit(const std::string& tag, const std::string& attributes)
{
    FOut += '<';
    FOut += tag;
    FOut += attributes;
    FOut += '>';
}

void THtmlBuilder::End(const TEntry& entry)
{
    // Paragraphs and marks with nothing inside are left out (an interaction
    // that stood there was removed).
    bool empty = FOut.size() == entry.OpenEnd &&
                 !IsOneOf(entry.Tag, {"li", "td", "tr", "ul", "ol", "table"});
    if (empty)
        FOut.resize(FOut.size() - entry.OpenSize);
    else
        FOut += "</" + entry.Tag + ">";
}

void THtmlBuilder::EnsureInline()
{
    if (Place() != TPlace::Block)
        return;
    Emit("p");
    // The second field marks the paragraph implicit; OpenEnd is the size after "<p>", and OpenSize
    // 3 is the length of "<p>", so an empty paragraph is cut again by End.
    Push({"p", true, FOut.size(), 3});
    // A new paragraph starts a line, so a pending space is not written at its start.
    FLineStart = true;
    FSpace = false;
}

void THtmlBuilder::CloseImplicit()
{
    if (!FStack.empty() && FStack.back().Implicit) {
        End(FStack.back());
        FStack.pop_back();
    }
}

void THtmlBuilder::StartBlock()
{
    // A block first ends an implicit paragraph that holds loose text before it.
    CloseImplicit();
    FLineStart = true;
    FSpace = false;
}

void THtmlBuilder::Open(QStringView qname, const std::vector<THtmlAttribute>& attributes)
{
    std::string name = Lower(qname.toString().toStdString());
    // Past MaxNesting, elements become "font", which matches no branch below and so writes no tag;
    // only its content passes.
    if (FStack.size() >= MaxNesting && name != "br")
        name = "font";
    std::string tag;
    std::string extra;
    // Inside a written p, further paragraph-like elements (for example an h1 in a p) write no tag,
    // so p never nests in the output.
    bool inParagraph = !FStack.empty() && FStack.back().Paragraphs > 0;
    if (IsOneOf(name, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "address"})) {
        if (!inParagraph) {
            StartBlock();
            // Headings, pre and address all become p; their own formatting is not carried over.
            tag = std::string(1, 'p'); // (assigning the literal trips a false -Wrestrict)
        }
    } else if (IsOneOf(name, {"div", "blockquote", "center"})) {
        // div, blockquote and center write no tag; their content falls into the parent's place.
        // With an empty tag, Push gives the entry the parent's place.
        StartBlock();
    } else if (IsOneOf(name, {"ul", "ol", "table"})) {
        StartBlock();
        tag = name;
    } else if (name == "tr" || name == "li") {
        StartBlock();
        tag = name;
    } else if (name == "td" || name == "th") {
        StartBlock();
        tag = "td";
        for (const char* span : {"colspan", "rowspan"}) {
            std::string value = AttributeOf(attributes, span);
            if (IsNumber(value))
                extra += std::string(" ") + span + "=\"" + value + "\"";
        }
    } else if (name == "br") {
        EnsureInline();
        // br is written at once; the Push at the end still records an empty entry, because the
        // reader sends a Close for it.
        FOut += "<br>";
        FLineStart = true;
        FSpace = false;
    } else {
        if (name == "strong" || name == "b")
            tag = "strong";
        else if (name == "em" || name == "i")
            tag = "em";
        else if (name == "u" || name == "sub" || name == "sup")
            tag = name;
        else if (name == "span" &&
                 (Lower(AttributeOf(attributes, "style")).find("underline") != std::string::npos ||
                  Lower(AttributeOf(attributes, "class")).find("underline") != std::string::npos))
            tag = "u";
        else if (name == "a" && SafeLink(AttributeOf(attributes, "href"))) {
            tag = "a";
            extra = " href=\"" + HtmlEscape(AttributeOf(attributes, "href")) + "\"";
        }
        if (!tag.empty()) {
            EnsureInline();
            // A space that was pending before an inline tag is written outside it: "a <b>c</b>"
            // gives "a <strong>c</strong>", not "a<strong> c</strong>".
            if (FSpace && !FLineStart)
                FOut += ' ';
            FSpace = false;
        }
    }
    // Every Open pushes exactly one entry, even with an empty tag, so each Close pops the entry of
    // its own element. OpenEnd and OpenSize let End cut an element that stays empty.
    size_t before = FOut.size();
    if (!tag.empty())
        Emit(tag, extra);
    Push({tag, false, FOut.size(), FOut.size() - before});
}

void THtmlBuilder::Close()
{
    // A Close with nothing open is ignored.
    if (FStack.empty())
        return;
    // An implicit paragraph opened inside this element is closed first, so the pop below removes
    // the element itself. Example: text in a div at the top of a block flow opens an implicit p,
    // and the div's Close ends that p.
    CloseImplicit();
    if (FStack.empty())
        return;
    TEntry entry = FStack.back();
    FStack.pop_back();
    if (entry.Tag.empty())
        return;
    // After a block closes, the next content starts a new line, which suppresses a leading space.
    bool block = IsBlock(entry.Tag);
    End(entry);
    if (block) {
        FLineStart = true;
        FSpace = false;
    }
}

void THtmlBuilder::Text(QStringView text)
{
    std::string bytes = text.toString().toStdString();
    // White-space-only text only records a pending space; an empty string leaves the state as it
    // is.
    if (std::all_of(bytes.begin(), bytes.end(), IsSpace)) {
        if (!bytes.empty())
            FSpace = true;
        return;
    }
    // Loose text directly in ul, ol, table or tr is dropped.
    if (Place() == TPlace::Structure)
        return;
    EnsureInline();
    // Each run of white space becomes one space, written just before the next visible character,
    // and left out at a line start. Example: "  a \n b" at a line start gives "a b".
    for (char c : bytes) {
        if (IsSpace(c)) {
            FSpace = true;
            continue;
        }
        if (FSpace && !FLineStart)
            FOut += ' ';
        FSpace = false;
        FLineStart = false;
        // Only &, < and > need escaping in element text; quotes are left as they are.
        switch (c) {
        case '&':
            FOut += "&amp;";
            break;
        case '<':
            FOut += "&lt;";
            break;
        case '>':
            FOut += "&gt;";
            break;
        default:
            FOut += c;
        }
    }
    // FHasText is set only by visible text or pictures, so markup with nothing inside makes Finish
    // return "".
    FHasText = true;
}

void THtmlBuilder::Picture(const std::string& imgHtml)
{
    if (Place() == TPlace::Structure)
        return;
    EnsureInline();
    if (FSpace && !FLineStart)
        FOut += ' ';
    FSpace = false;
    FLineStart = false;
    // imgHtml is inserted as it stands; the caller builds and escapes it.
    FOut += imgHtml;
    FHasText = true;
}

std::string THtmlBuilder::Finish()
{
    // Close pops one entry per call, so this loop ends every open element, implicit ones included.
    while (!FStack.empty())
        Close();
    if (!FHasText)
        return {};
    return std::move(FOut);
}
