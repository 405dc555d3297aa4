#pragma once
// The rich text of QTI items: the HTML convention of ExchangeModel.h turned
// into the XHTML that an itemBody holds, and the XHTML of an itemBody turned
// back into that convention.
//
// Writing accepts what an HTML author writes (unclosed <p> and <li>, <br>,
// named entities) and always produces well-formed XML; <u> becomes a span
// with the underline style, which reading turns back into <u>. Reading keeps
// the elements of the convention, maps <b>/<i>/<th> to <strong>/<em>/<td>,
// lets other elements through with their content, collapses white space and
// wraps loose inline content of block containers into paragraphs.

#include <QStringView>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QXmlStreamWriter;

struct THtmlAttribute {
    std::string Name; // lower case
    std::string Value;
};

// The attributes of a picture in the convention and what becomes of them.
struct TPictureRef {
    std::string Src, Width, Height, Alt;
};

// Writes `html` as XHTML elements (no namespace prefix) into `xml`. With
// `blockFlow` loose inline content is wrapped into <p> (itemBody, rubric
// blocks); without it is written as it stands (choices). `picture` returns
// the src to write for a picture's src, or an empty string to leave the
// picture out.
void WriteXhtml(QXmlStreamWriter& xml, std::string_view html, bool blockFlow,
                const std::function<std::string(const std::string&)>& picture);

// Builds HTML of the convention from the elements and text of XHTML that a
// reader walks through.
class THtmlBuilder {
public:
    explicit THtmlBuilder(bool blockFlow) : FBlockFlow(blockFlow) {}
    // Every Open is matched by one Close.
    void Open(QStringView name, const std::vector<THtmlAttribute>& attributes);
    void Close();
    void Text(QStringView text);
    // A picture (<img ...> of the convention) at the current place.
    void Picture(const std::string& imgHtml);
    // Closes what is open and returns the HTML; white space only gives "".
    std::string Finish();

private:
    enum class TPlace { Inline, Block, Structure };
    struct TEntry {
        std::string Tag; // the element written, empty when it is left out
        bool Implicit = false;
        size_t OpenEnd = 0; // where the output stood behind the start tag
        size_t OpenSize = 0;
        TPlace Inside = TPlace::Inline; // what may go inside it
        int Paragraphs = 0;             // paragraphs open down to here
    };
    void Push(TEntry entry);
    TPlace Place() const;
    void EnsureInline();
    void CloseImplicit();
    void StartBlock();
    void Emit(const std::string& tag, const std::string& attributes = "");
    void End(const TEntry& entry);

    bool FBlockFlow;
    std::vector<TEntry> FStack;
    std::string FOut;
    bool FLineStart = true;
    bool FSpace = false;
    bool FHasText = false;
};
