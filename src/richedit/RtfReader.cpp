#include "richedit/RtfReader.h"

#include "richedit/RtfReaderCore.h"

#include <QTextDocument>

#include <cassert>
#include <cctype>
#include <climits>
#include <unordered_map>

namespace RtfRead {

// Groups whose content is not shown, and words that only group others.
const TKeywordList& TRtfReader::GroupWords()
{
    // Skip sends the rest of the group to the Skip destination. \bin is caught in Dispatch before
    // any destination or skip check.
    static const TKeywordList words = {
        {"stylesheet", Opens(&TRtfReader::Skip)},
        {"info", Opens(&TRtfReader::Skip)},
        {"header", Opens(&TRtfReader::Skip)},
        {"footer", Opens(&TRtfReader::Skip)},
        {"headerl", Opens(&TRtfReader::Skip)},
        {"headerr", Opens(&TRtfReader::Skip)},
        {"headerf", Opens(&TRtfReader::Skip)},
        {"footerl", Opens(&TRtfReader::Skip)},
        {"footerr", Opens(&TRtfReader::Skip)},
        {"footerf", Opens(&TRtfReader::Skip)},
        {"footnote", Opens(&TRtfReader::Skip)},
        {"annotation", Opens(&TRtfReader::Skip)},
        {"xe", Opens(&TRtfReader::Skip)},
        {"tc", Opens(&TRtfReader::Skip)},
        {"tcn", Opens(&TRtfReader::Skip)},
        {"txe", Opens(&TRtfReader::Skip)},
        {"rxe", Opens(&TRtfReader::Skip)},
        // the number text of a numbered paragraph, produced again from the list
        {"pntext", Opens(&TRtfReader::OpenListText)},
        {"listtext", Opens(&TRtfReader::OpenListText)},
        {"bin", Word(kwBin)},
    };
    return words;
}

const TKeyword& TRtfReader::FindKeyword(std::string_view word)
{
    // The map is built once, on first use, from every word list.
    static const auto map = [] {
        std::unordered_map<std::string_view, TKeyword> m;
        for (const TKeywordList* list :
             {&GroupWords(), &TextWords(), &FontWords(), &ListWords(), &CharacterWords(),
              &ParagraphWords(), &TableWords(), &FieldWords(), &PictureWords()})
            for (const auto& [name, keyword] : *list) {
                [[maybe_unused]] bool added = m.emplace(name, keyword).second;
                // Each name may appear in only one list. Without asserts, emplace keeps the first
                // entry.
                assert(added && "a control word in two word lists");
            }
        return m;
    }();
    // Unknown words get a shared default keyword, so the caller always receives a reference.
    static const TKeyword unknown;
    auto it = map.find(word);
    return it == map.end() ? unknown : it->second;
}

TRtfReader::TRtfReader(QTextCursor& cursor, bool replaceAll, const TRtfReadOptions& options,
                       QString* plain)
    : Cursor(cursor), ReplaceAll(replaceAll), Options(options), Plain(plain)
{
    Stack.reserve(64);
    // The bottom state is the document level, and Pop never removes it.
    Stack.push_back(TState{});
}

void TRtfReader::Read(std::string_view input)
{
    In = input;
    Pos = 0;
    // Done is set when the document group closes, so anything after the final brace is ignored.
    while (Pos < In.size() && !Done) {
        char c = In[Pos];
        if (c == '{') {
            ++Pos;
            Push();
        } else if (c == '}') {
            ++Pos;
            Pop();
        } else if (c == '\\') {
            ++Pos;
            Control();
        } else if (c == '\r' || c == '\n') {
            ++Pos;
        } else if (!Overflow && SkipCount == 0 && S().Dest == TDest::Text) {
            size_t end = Pos + 1;
            while (end < In.size() && In[end] != '{' && In[end] != '}' && In[end] != '\\' &&
                   In[end] != '\r' && In[end] != '\n')
                ++end;
            Texts(In.substr(Pos, end - Pos));
            Pos = end;
        } else {
            ++Pos;
            Byte(uint8_t(c));
        }
    }
    Finish();
}

void TRtfReader::Push()
{
    // Groups beyond MaxDepth are only counted, and Pop absorbs the matching closing braces without
    // touching the stack.
    if (Overflow || Stack.size() >= MaxDepth) {
        ++Overflow;
        return;
    }
    TState copy = S();
    Stack.push_back(std::move(copy));
    // \* counts only for the word right after an opening brace.
    Star = false;
}

void TRtfReader::Pop()
{
    if (Overflow) {
        --Overflow;
        return;
    }
    Star = false;
    if (Stack.size() <= 1)
        return; // a closing brace too many
    // The state is moved out before the pop, so GroupEnded can compare it with its parent.
    TState old = std::move(Stack.back());
    Stack.pop_back();
    GroupEnded(old);
    // A stack of one means the outermost group has just closed.
    if (Stack.size() == 1) {
        Done = true; // the document group is closed
        // a last paragraph without \par keeps the format it was given
        Stack.front().Para = std::move(old.Para);
    }
}

void TRtfReader::GroupEnded(const TState& old)
{
    TState& parent = S();
    switch (old.Dest) {
    case TDest::Pict:
        // Nested picture groups finish the picture only once, when the outermost of them closes.
        if (parent.Dest != TDest::Pict)
            PictureEnded(parent);
        break;
    case TDest::Pn:
        PnEnded(old, parent);
        break;
    case TDest::PnTxtA:
    case TDest::PnTxtB:
        PnTextEnded(old, parent);
        break;
    case TDest::List:
        ListEnded(parent);
        break;
    case TDest::FontTable:
        FontTableEnded();
        break;
    default:
        break;
    }
    // Fields and objects are checked after every closing group.
    FieldsEnded();
    ObjectEnded(parent);
}

void TRtfReader::Control()
{
    if (Pos >= In.size())
        return;
    char c = In[Pos];
    // A non-letter after a backslash is a control symbol and has no parameter.
    if (!std::isalpha(static_cast<unsigned char>(c))) {
        ++Pos;
        Symbol(c);
        return;
    }
    size_t start = Pos;
    while (Pos < In.size() && std::isalpha(static_cast<unsigned char>(In[Pos])))
        ++Pos;
    std::string_view word = In.substr(start, Pos - start);
    bool hasParam = false;
    bool negative = false;
    int64_t value = 0;
    // The minus sign counts only when a digit follows, so \fi-360 gives -360.
    if (Pos < In.size() && In[Pos] == '-' && Pos + 1 < In.size() &&
        std::isdigit(static_cast<unsigned char>(In[Pos + 1]))) {
        negative = true;
        ++Pos;
    }
    while (Pos < In.size() && std::isdigit(static_cast<unsigned char>(In[Pos]))) {
        hasParam = true;
        // Digits stop accumulating at ten billion and the value is clamped to int32, so
        // \fs99999999999 gives 2147483647.
        if (value < 10'000'000'000LL)
            value = value * 10 + (In[Pos] - '0');
        ++Pos;
    }
    // A single space after the word is part of the word and is consumed.
    if (Pos < In.size() && In[Pos] == ' ')
        ++Pos;
    if (negative)
        value = -value;
    int param = int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    Dispatch(FindKeyword(word), param, hasParam);
}

void TRtfReader::Symbol(char c)
{
    if (Overflow || S().Dest == TDest::Skip)
        return;
    switch (c) {
    case '\'': {
        // \' needs two hex digits. Otherwise the hex digits that are present are dropped and
        // nothing is emitted.
        if (Pos + 1 < In.size() && IsHex(In[Pos]) && IsHex(In[Pos + 1])) {
            uint8_t b = uint8_t(HexValue(In[Pos]) * 16 + HexValue(In[Pos + 1]));
            Pos += 2;
            EscapedByte(b);
        } else {
            while (Pos < In.size() && IsHex(In[Pos]))
                ++Pos;
        }
        return;
    }
    case '*':
        Star = true;
        return;
    case '\r':
    case '\n':
        // A backslash before a line break is a paragraph mark.
        if (ConsumeSkip())
            return;
        Paragraph();
        return;
    case '{':
    case '}':
    case '\\':
        // Escaped braces and backslash reach Byte as ordinary bytes.
        Byte(uint8_t(c));
        return;
    default:
        break;
    }
    if (ConsumeSkip())
        return;
    switch (c) {
    case '~':
        Text(QChar(0x00A0));
        break;
    case '-':
        Text(QChar(0x00AD));
        break;
    case '_':
        Text(QChar(0x2011));
        break;
    case '\t':
        Text(QChar('\t'));
        break;
    default:
        break;
    }
}

bool TRtfReader::ConsumeSkip()
{
    if (SkipCount > 0) {
        --SkipCount;
        return true;
    }
    return false;
}

void TRtfReader::Dispatch(const TKeyword& keyword, int param, bool hasParam)
{
    bool star = Star;
    Star = false;
    const TWord w{keyword.Kw, keyword.Arg, param, hasParam};
    // \bin is handled before the overflow and Skip checks, in every destination.
    if (w.Kw == kwBin) {
        Binary(hasParam ? param : 0);
        return;
    }
    if (Overflow || S().Dest == TDest::Skip)
        return;
    // \* before a word that is unknown or not marked Star skips the whole group.
    if (star && !keyword.Star) {
        SetDest(TDest::Skip);
        return;
    }
    if (SkipCount > 0 && w.Kw != kwU) {
        // a control word stands for one character of the \u replacement
        --SkipCount;
        return;
    }
    if (keyword.Open) {
        (this->*keyword.Open)(w);
        return;
    }
    switch (S().Dest) {
    case TDest::Text:
        if (keyword.InText)
            (this->*keyword.InText)(w);
        return;
    case TDest::Pict:
        PictWord(w);
        return;
    case TDest::Object:
        ObjectWord(w);
        return;
    case TDest::FontTable:
        FontTableWord(w);
        return;
    case TDest::ColorTable:
        ColorTableWord(w);
        return;
    case TDest::List:
        ListWord(w);
        return;
    case TDest::ListOverride:
        ListOverrideWord(w);
        return;
    case TDest::LevelText:
        LevelTextWord(w);
        return;
    case TDest::Pn:
        PnWord(w);
        return;
    case TDest::FieldInst:
    case TDest::ObjClass:
    case TDest::ObjData:
    case TDest::PnTxtA:
    case TDest::PnTxtB:
    case TDest::ListTable:
    case TDest::ListOverrideTable:
        if (w.Kw == kwU)
            UnicodeChar(w.Param);
        return;
    case TDest::ListText:
        if (w.Kw == kwF || w.Kw == kwPlain)
            CharacterWord(w); // the font decides the code page of the number
        else if (w.Kw == kwU)
            UnicodeChar(w.Param);
        else if (w.Kw == kwChar && w.Arg != '\t')
            Text(QChar(char16_t(w.Arg)));
        return;
    case TDest::Upr:
    case TDest::Skip:
    case TDest::FontAltName:
    case TDest::ShapeInst:
    case TDest::ShapeProp:
    case TDest::ShapeName:
    case TDest::ShapeValue:
        return;
    }
}

void TRtfReader::Skip(const TWord&)
{
    SetDest(TDest::Skip);
}

void TRtfReader::Finish()
{
    Flush();
    if (PendingBreak)
        PendingBreak = false; // the last paragraph mark closes the last paragraph
    else if (ReplaceAll && !AfterRow)
        ApplyParagraph(S().Para);
}

} // namespace RtfRead

using RtfRead::TRtfReader;

bool LooksLikeRtf(std::string_view data)
{
    size_t i = 0;
    // Leading whitespace is skipped, and the data must then begin with {\rtf.
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.substr(i).starts_with("{\\rtf");
}

void ReadRtf(QTextDocument& document, std::string_view rtf, const TRtfReadOptions& options)
{
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // The cleared document's first block starts from a default format.
    cursor.setBlockFormat(QTextBlockFormat());
    TRtfReader(cursor, true, options).Read(rtf);
    cursor.endEditBlock();
}

QString ReadRtfText(std::string_view rtf)
{
    QString text;
    text.reserve(qsizetype(rtf.size() / 2));
    // With a plain string given, Flush and NewBlock write only to the text, never through this
    // cursor.
    QTextCursor none;
    TRtfReader(none, true, TRtfReadOptions{false}, &text).Read(rtf);
    return text;
}

void InsertRtf(QTextCursor& cursor, std::string_view rtf, const TRtfReadOptions& options)
{
    cursor.beginEditBlock();
    // The selection is replaced, and the whole insertion forms one edit block.
    cursor.removeSelectedText();
    TRtfReader(cursor, false, options).Read(rtf);
    cursor.endEditBlock();
}
