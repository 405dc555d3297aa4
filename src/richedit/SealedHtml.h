#pragma once
// HTML from outside the program (imported files, the clipboard) read into
// documents without the HTML reader fetching anything that the text names:
// no style sheets, pictures or backgrounds from this machine or elsewhere.
// Qt's reader asks the document for every address it meets (and a document
// without its own answer reads local files); a sealed document answers every
// address with an inert picture, so nothing is opened and no picture handler
// falls back to reading the address itself. Qt asks a document's own loader
// before any resource provider, so reading goes through a sealed document
// (TSealedDocument) that parses the HTML.

#include <QString>
#include <QTextDocument>

#include <functional>
#include <string>
#include <string_view>

class QTextCursor;
class QUrl;

// The deepest nesting of elements that HTML from outside may have. Qt's
// reader takes time that grows much faster than the depth (thousands of
// nested tables take minutes); real texts stay far below.
constexpr int MaxHtmlDepth = 256;

// A document that loads no resource at all: every address it is asked for
// gets an inert picture. HTML read with it as the resource provider
// (QTextDocumentFragment::fromHtml(html, &sealed)) or into it fetches nothing.
class TSealedDocument : public QTextDocument {
public:
    TSealedDocument();

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// While alive, `document` answers every resource address itself with an
// inert picture; the previous answering is restored at the end.
class TSealedResources {
public:
    explicit TSealedResources(QTextDocument& document);
    ~TSealedResources();
    TSealedResources(const TSealedResources&) = delete;
    TSealedResources& operator=(const TSealedResources&) = delete;

private:
    QTextDocument& FDocument;
    std::function<QVariant(const QUrl&)> FPrevious;
};

// Tests watch what the reader asked for: `watcher` sees every address that
// a sealed document was asked for (empty: nobody watches).
void SetSealedResourceWatcher(std::function<void(const QUrl&)> watcher);

// How deeply the elements of the HTML nest, counted as a browser nests them
// (elements without content and paragraphs, items and cells that the next
// one closes do not nest); counting stops above `stopAbove`.
int HtmlNestingDepth(std::string_view html, int stopAbove = MaxHtmlDepth);

// The German message for HTML that nests deeper than MaxHtmlDepth.
std::string HtmlTooDeepMessage();

// Inserts HTML from the clipboard at `cursor` (replacing its selection) as
// one edit step, read with the cursor's document sealed: pictures given
// inline as data: addresses (PNG, JPEG, GIF, BMP) become picture objects,
// other pictures are left out. False, and nothing inserted, when the HTML
// nests deeper than MaxHtmlDepth.
bool InsertSealedHtml(QTextCursor& cursor, const QString& html);
