/*
 * Keeps HTML from outside from loading anything. Every resource request reaching a
 * TSealedDocument, or a document wrapped by TSealedResources, gets the same 1×1 transparent
 * picture from InertResource, after the optional watcher has seen the address. Before any parsing,
 * HtmlNestingDepth scans tag names with a small stack, so HTML deeper than MaxHtmlDepth is refused
 * after one linear pass. InsertSealedHtml parses through a sealed reader while the target document
 * is also sealed, and inserts the result as one edit step. It then replaces each inserted picture
 * character with a picture object decoded from a data: address, or removes it.
 */
#include "richedit/SealedHtml.h"

#include "richedit/RichEditObject.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// A function-local static, so it exists on first use and is shared by every sealed document and
// every TSealedResources. It stays empty until SetSealedResourceWatcher sets it.
std::function<void(const QUrl&)>& Watcher()
{
    static std::function<void(const QUrl&)> watcher;
    return watcher;
}

// The address is reported before answering, so a watcher sees every request even though the answer
// never depends on the address.
QVariant InertResource(const QUrl& address)
{
    if (Watcher())
        Watcher()(address);
    // A picture, so that a picture handler never falls back to reading the
    // address as a file; as a style sheet it is no text and so empty.
    static const QImage inert = [] {
        // Built once, on the first request, and used for every later one.
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        return image;
    }();
    return inert;
}

// ASCII lower-casing byte by byte. The unsigned char cast keeps bytes above 127 from reaching
// std::tolower as negative values.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

// Elements that take no content: an opening tag of one of these is never pushed onto the stack in
// HtmlNestingDepth.
bool IsVoid(const std::string& name)
{
    static const char* const names[] = {"br",    "img",  "hr",   "input", "meta",
                                        "link",  "col",  "area", "base",  "wbr",
                                        "param", "source", "embed", "track", "basefont"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char* n) { return name == n; });
}

// Elements that the next one of their kind closes, unless a container of
// their own kind lies between.
bool ClosesSibling(const std::string& name)
{
    // In HtmlNestingDepth, td and th also stop their search at the tr that holds them.
    return name == "p" || name == "li" || name == "td" || name == "th" || name == "tr" ||
           name == "dt" || name == "dd" || name == "option";
}

// Containers bound the search for a sibling to close: a p opened inside a div does not close a p
// that was opened outside it.
bool IsContainer(const std::string& name)
{
    return name == "ul" || name == "ol" || name == "dl" || name == "table" || name == "div" ||
           name == "blockquote" || name == "select" || name == "body" || name == "html";
}

// The picture of a data: address when it is an ordinary raster picture.
QImage InlinePicture(const QString& address)
{
    // Anything but a data: address yields a null image, which InsertSealedHtml takes as a picture
    // to leave out.
    if (!address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return {};
    qsizetype comma = address.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    // Only the ";base64" marker in the part before the first comma is looked at; without it the
    // payload is percent-decoded.
    QString head = address.mid(5, comma - 5);
    QByteArray body = address.mid(comma + 1).toLatin1();
    QByteArray bytes = head.contains(QLatin1String(";base64"), Qt::CaseInsensitive)
                           ? QByteArray::fromBase64(body)
                           : QByteArray::fromPercentEncoding(body);
    // The format comes from the leading bytes, not from the stated media type; any other content
    // gives a null image.
    const char* format = nullptr;
    if (bytes.startsWith("\x89PNG"))
        format = "png";
    else if (bytes.startsWith("\xFF\xD8\xFF"))
        format = "jpeg";
    else if (bytes.startsWith("GIF8"))
        format = "gif";
    else if (bytes.startsWith("BM"))
        format = "bmp";
    if (!format)
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Keeps the reader on the format picked above instead of letting it guess again.
    reader.setDecideFormatFromContent(false);
    // The size comes from the picture's header before decoding, so oversized pictures are refused
    // without their pixels being allocated. An unreadable header gives an invalid size and so a
    // null image.
    QSize size = reader.size();
    if (!size.isValid() || size.width() > 16384 || size.height() > 16384 ||
        qint64(size.width()) * size.height() > 40'000'000)
        return {};
    return reader.read();
}

} // namespace

// The resource provider and the loadResource override both give the inert answer, so neither path
// Qt may take reaches a file.
TSealedDocument::TSealedDocument()
{
    setResourceProvider(InertResource);
}

QVariant TSealedDocument::loadResource(int, const QUrl& name)
{
    return InertResource(name);
}

// Remembers the document's previous provider, which may be empty, so the destructor can put it
// back when the object leaves scope.
TSealedResources::TSealedResources(QTextDocument& document)
    : FDocument(document), FPrevious(document.resourceProvider())
{
    FDocument.setResourceProvider(InertResource);
}

TSealedResources::~TSealedResources()
{
    FDocument.setResourceProvider(FPrevious);
}

void SetSealedResourceWatcher(std::function<void(const QUrl&)> watcher)
{
    Watcher() = std::move(watcher);
}

// Only tag names count: attributes, text and anything after the name are ignored. Comments are
// skipped to their "-->", or to the end when unclosed, and a "<" with no later ">" ends the scan.
// Each push raises deepest by at most one, so an early stop returns exactly stopAbove + 1, which
// is enough for the > test in InsertSealedHtml.
int HtmlNestingDepth(std::string_view html, int stopAbove)
{
    std::vector<std::string> open;
    int deepest = 0;
    size_t i = 0;
    while (i < html.size() && deepest <= stopAbove) {
        size_t lt = html.find('<', i);
        if (lt == std::string_view::npos)
            break;
        if (html.substr(lt, 4) == "<!--") {
            size_t close = html.find("-->", lt + 4);
            i = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        size_t gt = html.find('>', lt + 1);
        if (gt == std::string_view::npos)
            break;
        i = gt + 1;
        bool closing = lt + 1 < html.size() && html[lt + 1] == '/';
        size_t n0 = lt + (closing ? 2 : 1);
        size_t n1 = n0;
        // Name characters are letters, digits, '-', ':' and '_'; "<p class=x>" yields "p".
        while (n1 < gt && (std::isalnum(static_cast<unsigned char>(html[n1])) ||
                           html[n1] == '-' || html[n1] == ':' || html[n1] == '_'))
            ++n1;
        if (n1 == n0)
            continue; // <!DOCTYPE>, <?...?>, stray "<"
        std::string name = Lower(html.substr(n0, n1 - n0));
        // A closing tag pops back to the nearest open element of that name, closing everything
        // opened inside it; one with no open match is ignored. Example: [div, ul, li, b] with
        // "</ul>" leaves [div].
        if (closing) {
            auto it = std::find(open.rbegin(), open.rend(), name);
            if (it != open.rend())
                open.erase(std::prev(it.base()), open.end());
            continue;
        }
        // Self-closed tags such as "<x/>" do not nest.
        if (IsVoid(name) || html[gt - 1] == '/')
            continue;
        // Example: [table, tr, td] with a new "<td>" cuts back to [table, tr] before the push, so
        // cells stay siblings. In [table, tr, td, table, tr] the search stops at the inner tr and
        // the new td nests.
        if (ClosesSibling(name)) {
            for (size_t k = open.size(); k-- > 0;) {
                if (open[k] == name) {
                    open.resize(k);
                    break;
                }
                if (IsContainer(open[k]) || (name == "td" && open[k] == "tr") ||
                    (name == "th" && open[k] == "tr"))
                    break;
            }
        }
        open.push_back(std::move(name));
        deepest = std::max(deepest, int(open.size()));
    }
    return deepest;
}

std::string HtmlTooDeepMessage()
{
    return "Der HTML-Text ist zu tief verschachtelt: Er hat mehr als " +
           std::to_string(MaxHtmlDepth) + " Ebenen ineinander.";
}

bool InsertSealedHtml(QTextCursor& cursor, const QString& html)
{
    // The check runs on the UTF-8 form before any parsing, so overly deep HTML costs only the
    // linear scan. The sealing of the cursor's document lasts until the function returns.
    if (HtmlNestingDepth(html.toStdString()) > MaxHtmlDepth)
        return false;
    QTextDocument* document = cursor.document();
    TSealedResources sealed(*document);
    TSealedDocument reader;
    QTextDocumentFragment fragment = QTextDocumentFragment::fromHtml(html, &reader);
    // One edit block covers the insertion and every later replacement or removal, so a single undo
    // takes them all back.
    cursor.beginEditBlock();
    int start = cursor.selectionStart();
    cursor.insertFragment(fragment);
    int end = cursor.position();
    struct TFound {
        int Position;
        QString Name;
    };
    std::vector<TFound> found;
    // Collects the position and image name of every image character inside [start, end). A
    // fragment of several image characters sharing one format gives one entry per character.
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            for (int k = 0; k < fragment.length(); ++k) {
                int position = fragment.position() + k;
                if (position >= start && position < end)
                    found.push_back({position, fragment.charFormat().toImageFormat().name()});
            }
        }
    QTextCursor edit(document);
    // Works from the last position backwards, so removing or replacing a character never moves
    // positions still to be handled. Each removal shortens the inserted range, which is why end is
    // decremented.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        edit.setPosition(it->Position);
        edit.setPosition(it->Position + 1, QTextCursor::KeepAnchor);
        QImage image = InlinePicture(it->Name);
        if (image.isNull()) {
            edit.removeSelectedText();
            --end;
            continue;
        }
        // 3780 dots per metre is about 96 per inch, so the picture's physical size follows from
        // its pixel count whatever the data stated.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        // Replacing the selected character with one object character keeps the length, so end
        // stays as it is.
        edit.insertText(QString(QChar::ObjectReplacementCharacter),
                        MakeObjectFormat(StaticPictureObject(image), document));
    }
    // The caller's cursor ends after the inserted text.
    cursor.setPosition(end);
    cursor.endEditBlock();
    return true;
}
