// Characters, runs of text and the special characters of the text.

#include "richedit/RtfReaderCore.h"

#include "richedit/CodePages.h"
#include "support/Win1252.h"

namespace RtfRead {

const TKeywordList& TRtfReader::TextWords()
{
    static const TKeywordList words = {
        {"par", Word(kwPar, &TRtfReader::TextWord)},
        {"sect", Word(kwPar, &TRtfReader::TextWord)},
        {"page", Word(kwPage, &TRtfReader::TextWord)},
        {"cell", Word(kwCell, &TRtfReader::TextWord)},
        {"nestcell", Word(kwCell, &TRtfReader::TextWord)},
        {"row", Word(kwRow, &TRtfReader::TextWord)},
        {"nestrow", Word(kwIgnored)},
        {"line", Word(kwChar, &TRtfReader::TextWord, 0x2028)},
        {"tab", Word(kwChar, &TRtfReader::TextWord, '\t')},
        {"emdash", Word(kwChar, &TRtfReader::TextWord, 0x2014)},
        {"endash", Word(kwChar, &TRtfReader::TextWord, 0x2013)},
        {"emspace", Word(kwChar, &TRtfReader::TextWord, 0x2003)},
        {"enspace", Word(kwChar, &TRtfReader::TextWord, 0x2002)},
        {"qmspace", Word(kwChar, &TRtfReader::TextWord, 0x2005)},
        {"bullet", Word(kwChar, &TRtfReader::TextWord, 0x2022)},
        {"lquote", Word(kwChar, &TRtfReader::TextWord, 0x2018)},
        {"rquote", Word(kwChar, &TRtfReader::TextWord, 0x2019)},
        {"ldblquote", Word(kwChar, &TRtfReader::TextWord, 0x201C)},
        {"rdblquote", Word(kwChar, &TRtfReader::TextWord, 0x201D)},
        {"u", Word(kwU, &TRtfReader::TextWord)},
        {"uc", Word(kwUc, &TRtfReader::TextWord)},
    };
    return words;
}

void TRtfReader::TextWord(const TWord& w)
{
    switch (w.Kw) {
    case kwPar:
        Paragraph();
        return;
    case kwPage:
        PageBreak();
        return;
    case kwCell:
        Cell();
        return;
    case kwRow:
        Row();
        return;
    case kwChar:
        // Arg holds the UTF-16 code from the word table, so \emdash emits 0x2014 and \tab emits
        // '\t'.
        Text(QChar(char16_t(w.Arg)));
        return;
    case kwU:
        UnicodeChar(w.Param);
        return;
    case kwUc:
        S().Uc = std::clamp(w.Param, 0, 16);
        return;
    default:
        return;
    }
}

void TRtfReader::Byte(uint8_t b)
{
    // While braces nest past the depth limit, all content is dropped until those groups close.
    if (Overflow)
        return;
    TDest d = S().Dest;
    switch (d) {
    case TDest::Skip:
    case TDest::Object:
    case TDest::Upr:
    case TDest::ListTable:
    case TDest::ListOverrideTable:
    case TDest::List:
    case TDest::ListOverride:
    case TDest::Pn:
        return;
    case TDest::Pict:
        if (!Plain) // the plain text needs no picture bytes
            Nibble(Pict.Data, Pict.HighNibble, b);
        return;
    case TDest::ObjData:
        // Object data keeps its own pending state in ObjDataNibble, apart from the picture's
        // HighNibble.
        Nibble(ObjectGroup.Data, ObjDataNibble, b);
        return;
    case TDest::ObjClass:
        // the class name is kept as the bytes it came as
        if (!ConsumeSkip())
            ObjectGroup.ClassName += char(b);
        return;
    case TDest::ColorTable:
        ColorTableByte(b);
        return;
    case TDest::FontTable:
    case TDest::FontAltName:
        FontTableByte(b);
        return;
    default:
        break;
    }
    if (ConsumeSkip())
        return;
    // A tab drops any pending lead byte, so it never pairs with the next byte.
    if (b == '\t') {
        LeadByte = -1;
        Text(QChar('\t'));
        return;
    }
    if (b < 0x20)
        return;
    char32_t u = 0;
    // A false result means b was stored as a lead byte and is waiting for its trail byte.
    if (!DecodeTextByte(b, u))
        return;
    // Code points beyond 0xFFFF are split into a surrogate pair, for example 0x1F600 becomes
    // 0xD83D 0xDE00.
    if (u > 0xFFFF) {
        Text(QChar(QChar::highSurrogate(u)));
        Text(QChar(QChar::lowSurrogate(u)));
    } else {
        Text(QChar(char16_t(u)));
    }
}

int TRtfReader::CodePage() const
{
    // A negative font in the current state means DefaultFont. A font missing from the table falls
    // back to AnsiCodePage.
    auto found = Fonts.find(Stack.back().Char.Font < 0 ? DefaultFont : Stack.back().Char.Font);
    return found == Fonts.end() ? AnsiCodePage : found->second.CodePage;
}

// Returns true with the character in out, or false when b was kept back as a lead byte.
bool TRtfReader::DecodeTextByte(uint8_t b, char32_t& out)
{
    int codePage = CodePage();
    // A pending lead byte is used at most once. It pairs with b only if the current code page is
    // still double-byte. Otherwise it is dropped and b is decoded alone.
    if (LeadByte >= 0) {
        uint8_t lead = uint8_t(LeadByte);
        LeadByte = -1;
        if (CodePages::IsDoubleByte(codePage)) {
            out = CodePages::DecodePair(codePage, lead, b);
            return true;
        }
    }
    if (CodePages::IsDoubleByte(codePage) && CodePages::IsLeadByte(codePage, b)) {
        LeadByte = b;
        return false;
    }
    // In the document a symbol font keeps its own codes, which the font
    // draws; the plain text gets the characters they show.
    bool keep = codePage == CodePages::Symbol && !Plain && S().Dest != TDest::ListText;
    out = keep ? Win1252ToUnicode(b) : CodePages::DecodeByte(codePage, b);
    return true;
}

void TRtfReader::AppendChar(QString& text, char32_t c)
{
    if (c > 0xFFFF) {
        text += QChar(QChar::highSurrogate(c));
        text += QChar(QChar::lowSurrogate(c));
    } else {
        text += QChar(char16_t(c));
    }
}

// Handles a byte given as \'hh.
void TRtfReader::EscapedByte(uint8_t b)
{
    TDest d = S().Dest;
    if (d == TDest::LevelText) {
        LevelTextEscapedByte(b);
        return;
    }
    if (d == TDest::Pict || d == TDest::ObjData)
        return;
    if (d == TDest::FontTable || d == TDest::FontAltName) {
        FontTableEscapedByte(b);
        return;
    }
    // This only applies when no lead byte is pending. With one pending, \'5c goes to Byte as the
    // trail byte of a pair instead of as a backslash.
    if (LeadByte < 0 && (b == '\\' || b == '{' || b == '}' || b == ';')) {
        // an escaped delimiter is text, not structure
        if (ConsumeSkip())
            return;
        Text(QChar(char16_t(b)));
        return;
    }
    Byte(b);
}

void TRtfReader::UnicodeChar(int param)
{
    if (SkipCount > 0)
        SkipCount = 0;
    char16_t u = char16_t(param < 0 ? param + 65536 : param);
    LeadByte = -1;
    if ((Plain || S().Dest == TDest::ListText) && CodePage() == CodePages::Symbol)
        u = char16_t(CodePages::SymbolPrivateToUnicode(u));
    int uc = S().Uc;
    TDest d = S().Dest;
    if (d == TDest::Text || d == TDest::ListText)
        Text(QChar(u));
    else if (d == TDest::FieldInst && !Fields.empty())
        Fields.back().Inst += QChar(u);
    else if (d == TDest::PnTxtA)
        S().Para.PnTxtA += QChar(u);
    else if (d == TDest::PnTxtB)
        S().Para.PnTxtB += QChar(u);
    SkipCount = uc;
}

namespace {

// Rejects control codes other than tab, 0x2029 and 0xFFFC (the marks NewBlock and InsertObject
// write themselves), and a few noncharacters.
bool Forbidden(char16_t u)
{
    return (u < 0x20 && u != '\t') || u == 0x2029 || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1 ||
           u == 0xFFFE || u == 0xFFFF;
}

} // namespace

void TRtfReader::Text(QChar ch)
{
    TState& s = S();
    switch (s.Dest) {
    case TDest::Text:
        break;
    case TDest::FieldInst:
        if (!Fields.empty())
            Fields.back().Inst += ch;
        return;
    case TDest::ObjClass:
        ObjectGroup.ClassName += char(UnicodeToWin1252(ch.unicode()).value_or('?'));
        return;
    case TDest::ShapeName:
        ShapeProperty += ch;
        return;
    case TDest::PnTxtA:
        s.Para.PnTxtA += ch;
        return;
    case TDest::PnTxtB:
        s.Para.PnTxtB += ch;
        return;
    case TDest::LevelText:
        if (!CurrentList.Levels.empty())
            CurrentList.Levels.back().Text += ch;
        return;
    case TDest::ListText:
        // List numbering text leaves out tabs and stops growing at 64 characters.
        if (ch != QLatin1Char('\t') && ListTextRun.size() < 64)
            ListTextRun += ch;
        return;
    default:
        return;
    }
    // Only the document text is filtered. Other destinations take any character.
    if (Forbidden(ch.unicode()))
        return;
    BeforeContent();
    // Each run has a single character state. Clearing RunFormatValid makes Flush rebuild the
    // format for the new state.
    if (!(s.Char == RunChar)) {
        Flush();
        RunChar = s.Char;
        RunFormatValid = false;
    }
    Run += ch;
}

// Plain bytes in the text destination with nothing to skip: what Byte does
// for each of them, with one look at the format for all.
void TRtfReader::Texts(std::string_view bytes)
{
    auto visible = [](uint8_t b) { return b >= 0x20 || b == '\t'; };
    // A chunk that holds only control bytes changes nothing, so BeforeContent is not even called.
    if (std::none_of(bytes.begin(), bytes.end(), [&](char c) { return visible(uint8_t(c)); }))
        return;
    BeforeContent();
    if (!(S().Char == RunChar)) {
        Flush();
        RunChar = S().Char;
        RunFormatValid = false;
    }
    int codePage = CodePage();
    // A pending lead byte forces the slow path even under ANSI, so it can pair with the first byte
    // of this chunk.
    if (codePage != CodePages::Ansi || LeadByte >= 0) {
        // another code page: each byte through the font's decoding
        for (char c : bytes) {
            auto b = uint8_t(c);
            char32_t u = 0;
            if (b == '\t')
                LeadByte = -1;
            if (b == '\t' || (b >= 0x20 && DecodeTextByte(b, u)))
                AppendChar(Run, b == '\t' ? U'\t' : u);
        }
        return;
    }
    // Fast path: stretches of printable ASCII are appended at once. For "ab\x93", "ab" is appended
    // and 0x93 is then decoded alone.
    size_t i = 0;
    while (i < bytes.size()) {
        size_t ascii = i;
        while (ascii < bytes.size() && uint8_t(bytes[ascii]) >= 0x20 &&
               uint8_t(bytes[ascii]) < 0x80)
            ++ascii;
        if (ascii > i) {
            Run.append(QLatin1StringView(bytes.data() + i, qsizetype(ascii - i)));
            i = ascii;
            continue;
        }
        auto b = uint8_t(bytes[i++]);
        if (b >= 0x80)
            Run += QChar(char16_t(CodePages::DecodeByte(CodePages::Ansi, b)));
        else if (visible(b))
            Run += QLatin1Char(char(b));
    }
}

// Resolves a pending paragraph break or cell separator before new content.
void TRtfReader::BeforeContent()
{
    // In a table paragraph, content opens a row if none is open and makes sure a column exists.
    // Otherwise, content after a finished row leaves the table.
    if (!Plain && S().Para.InTable && !AfterRowText) {
        if (!InRow)
            StartRow();
        EnsureColumn();
    } else if (AfterRow) {
        LeaveTable();
    }
    if (PendingBreak) {
        // The run is flushed before the new block, so the earlier text stays in the earlier
        // paragraph.
        Flush();
        NewBlock();
        PendingBreak = false;
    }
    // A pending cell separator becomes a tab, under the format of the current state.
    if (PendingCell) {
        PendingCell = false;
        if (!(S().Char == RunChar)) {
            Flush();
            RunChar = S().Char;
            RunFormatValid = false;
        }
        Run += QChar('\t');
    }
    ParagraphHasContent = true;
}

void TRtfReader::Flush()
{
    if (Run.isEmpty())
        return;
    // Unpaired surrogates from \u become replacement characters.
    for (qsizetype i = 0; i < Run.size(); ++i) {
        QChar ch = Run[i];
        // A complete pair is stepped over as a whole. For example, D83D DE00 is kept, while a lone
        // DE00 or D83D becomes FFFD.
        if (ch.isHighSurrogate() && i + 1 < Run.size() && Run[i + 1].isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            Run[i] = QChar(0xFFFD);
    }
    if (Plain) {
        Plain->append(Run);
        Run.clear();
        return;
    }
    // The format is computed only once per run state and reused until RunChar changes.
    if (!RunFormatValid) {
        RunFormat = CharFormat(RunChar);
        RunFormatValid = true;
    }
    Cursor.insertText(Run, RunFormat);
    Run.clear();
}

void TRtfReader::NewBlock()
{
    if (Plain)
        Plain->append(QChar::ParagraphSeparator);
    else
        Cursor.insertBlock();
}

void TRtfReader::InsertObject(QTextImageFormat format)
{
    // Pending breaks are settled and the earlier text flushed, so the object lands after them.
    BeforeContent();
    Flush();
    if (Plain) {
        Plain->append(QChar::ObjectReplacementCharacter);
    } else {
        // The object character carries the run's character format as well.
        QTextCharFormat run = CharFormat(S().Char);
        run.merge(format);
        Cursor.insertText(QString(QChar::ObjectReplacementCharacter), run);
    }
    RunFormatValid = false;
    // RunFormatValid is false here, so the next Text flushes nothing and starts a new run with a
    // fresh format.
    RunChar = TChar{};
    RunChar.Font = -2; // never equal: the next run starts afresh
}

} // namespace RtfRead
