#pragma once
// The inside of the RTF reader (RtfReader.h is its entry point).
//
// The reader walks the RTF once. Braces push and pop a state (destination,
// character and paragraph format); control words are looked up in one table
// of keywords that each destination contributes to, next to its handlers:
//   RtfReader.cpp          groups, control words, symbols, the dispatch
//   RtfReadText.cpp        characters, runs of text, special characters
//   RtfReadFonts.cpp       font and colour tables
//   RtfReadLists.cpp       list and list-override tables, \pn numbering
//   RtfReadCharacter.cpp   character formats
//   RtfReadParagraph.cpp   paragraph formats, paragraph ends
//   RtfReadTables.cpp      table rows: cells, borders, shading, merged cells
//   RtfReadFields.cpp      fields and \upr groups
//   RtfReadPictures.cpp    pictures, \object groups and \bin data
// A keyword either opens a destination (`Open`, in any destination but a
// skipped one), or is handled by the destination it occurs in: the text
// destination calls the keyword's `InText` handler, the other destinations
// look at `Kw` in their own handler (for example \f in the font table).
// To understand a new control word, add it to the word list of the file that
// handles it and give it a case in that file's handler.

#include "richedit/RichEditObject.h"
#include "richedit/RtfReader.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace RtfRead {

constexpr size_t MaxDepth = 256;
constexpr int MaxTwips = 31680;
constexpr size_t MaxTabs = 64;

inline int ClampTwips(int v, int low = -MaxTwips)
{
    return std::clamp(v, low, MaxTwips);
}

inline bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Where the text of the current group goes.
enum class TDest {
    Text,
    Skip,
    FontTable,
    FontAltName, // {\*\fname ...} in a font's entry
    ColorTable,
    Pict,
    Object,
    ObjClass,
    ObjData,
    FieldInst,
    Pn,
    PnTxtA,
    PnTxtB,
    ListTable,
    List,
    LevelText,
    ListOverrideTable,
    ListOverride,
    Upr,
    ListText,   // \listtext, \pntext: the number or bullet as shown
    ShapeInst,  // the properties of a shape: only its picture is shown
    ShapeProp,  // one property (\sp)
    ShapeName,  // its name (\sn)
    ShapeValue, // its value (\sv)
};

// The control words that a handler tells apart. Words that only open a
// destination need none (kwDestination); where one handler treats several
// words alike, the keyword's `Arg` says what differs (a character, an
// underline kind, an alignment, a picture kind, a numbering style).
enum TKw : int {
    kwUnknown = 0,
    kwDestination,
    kwIgnored, // understood, with nothing to do
    kwBin,
    // text
    kwPar,
    kwPage,
    kwCell,
    kwRow,
    kwChar, // Arg: the character
    kwU,
    kwUc,
    // document
    kwDeff,
    kwAnsicpg,
    // character
    kwPlain,
    kwF,
    kwFs,
    kwB,
    kwI,
    kwUnderline, // Arg: the underline kind
    kwStrike,
    kwCf,
    kwCb,
    kwSuper,
    kwSub,
    kwNosupersub,
    kwUp,
    kwDn,
    kwV,
    kwProtect,
    kwCaps, // Arg: 1 small capitals, 2 all capitals
    // paragraph
    kwPard,
    kwAlign, // Arg: 0 left, 1 centre, 2 right, 3 justified
    kwLi,
    kwRi,
    kwFi,
    kwSb,
    kwSa,
    kwSl,
    kwSlmult,
    kwTabAlign,  // Arg: 1 right, 2 centre, 3 decimal
    kwTabLeader, // Arg: 1 dots, 2 hyphens, 3 underline, 4 thick line, 5 equal signs
    kwTabStop,
    kwIntbl,
    kwPagebb,
    kwLs,
    kwIlvl,
    // table rows
    kwTrowd,
    kwCellx,
    kwTrleft,
    kwTrgaph,
    kwRowAlign,   // Arg: 0 left, 1 centre, 2 right
    kwBorderSide, // Arg: TBorderSide | cell 0, row 0x10, paragraph 0x20
    kwBorderKind, // Arg: TBorderKind
    kwBrdrw,
    kwBrdrcf,
    kwClcbpat,
    kwClshdng,
    kwCellMerge,  // Arg: 1 \clmgf, 2 \clmrg, 3 \clvmgf, 4 \clvmrg
    kwCellVAlign, // Arg: 0 top, 1 centre, 2 bottom
    // numbering (\pn)
    kwPnKind, // Arg: the QTextListFormat::Style
    kwPnstart,
    // pictures and objects
    kwPictKind, // Arg: the RichText::TPictureKind
    kwPicw,
    kwPich,
    kwPicwgoal,
    kwPichgoal,
    kwPicscalex,
    kwPicscaley,
    kwObjw,
    kwObjh,
    // font, colour and list tables
    kwFcharset,
    kwRed,
    kwGreen,
    kwBlue,
    kwLevelnfc,
    kwLevelstartat,
    kwListid,
};

// One control word as it occurs.
struct TWord {
    TKw Kw = kwUnknown;
    int Arg = 0;
    int Param = 0;
    bool HasParam = false;
    // A toggle without parameter or with a non-zero one switches on.
    bool On() const { return !HasParam || Param != 0; }
};

class TRtfReader;
using TWordHandler = void (TRtfReader::*)(const TWord&);

struct TKeyword {
    TKw Kw = kwUnknown;
    int Arg = 0;
    TWordHandler Open = nullptr;   // opens or marks a destination
    TWordHandler InText = nullptr; // in the text destination
    bool Star = false;             // understood after \*
};

using TKeywordList = std::vector<std::pair<std::string_view, TKeyword>>;

// A word opening a destination; `star` where it is understood after \*.
inline TKeyword Opens(TWordHandler open, bool star = false)
{
    return TKeyword{kwDestination, 0, open, nullptr, star};
}

// A word for the handlers of the destinations; `inText` handles it in text.
inline TKeyword Word(TKw kw, TWordHandler inText = nullptr, int arg = 0)
{
    return TKeyword{kw, arg, nullptr, inText, false};
}

struct TChar {
    int Font = -1;
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Strike = false, Hidden = false, Protect = false;
    int Underline = RichText::ulNone;
    int Fg = 0, Bg = 0;
    int VAlign = 0; // 1 superscript, -1 subscript
    int Offset = 0; // half points
    int Link = -1;  // index of the hyperlink target
    int Caps = 0;   // 1 small capitals, 2 all capitals
    bool operator==(const TChar&) const = default;
};

struct TTab {
    int Pos, Align, Leader;
};

struct TPara {
    int Align = 0; // 0 left, 1 centre, 2 right, 3 justified
    int Li = 0, Ri = 0, Fi = 0, Sb = 0, Sa = 0, Sl = 0, SlMult = 0;
    std::vector<TTab> Tabs;
    int NextTabAlign = 0, NextTabLeader = 0;
    bool InTable = false;
    bool PageBreakBefore = false;
    int PnKind = 0; // QTextListFormat::Style, 0 = none
    int PnStart = 1;
    QString PnTxtA, PnTxtB;
    int Ls = 0, Ilvl = 0;
};

// Cell borders in the order RTF names them after \clbrdr.
enum TBorderSide : int { bsTop = 0, bsLeft, bsBottom, bsRight, bsInsideH, bsInsideV };
enum TBorderKind : int { bkNone = 0, bkSingle, bkThick, bkDouble, bkDotted, bkDashed, bkHair };

struct TBorder {
    int Kind = bkNone;
    int Width = 0; // twips
    int Color = 0; // colour table index
};

struct TCellDef {
    int Right = 0;
    TBorder Borders[4];
    int Pattern = 0; // \clcbpat
    int Shading = 0; // \clshdng, hundredths of a percent
    int Merge = 0;   // as kwCellMerge
    int VAlign = 0;
};

struct TRowDef {
    std::vector<TCellDef> Cells;
    TBorder Borders[6]; // \trbrdr*: defaults for the cells' outer and inner lines
    int Left = 0, Gap = 0, Align = 0;
};

struct TState {
    TDest Dest = TDest::Text;
    TChar Char;
    TPara Para;
    int Uc = 1;
};

struct TFont {
    QString Name;
    int CharSet = 0;
    int CodePage = 1252; // of the font's 8-bit text
};

struct TListLevel {
    int Nfc = 0;
    int Start = 1;
    QString Text;
};

struct TListDef {
    int Id = 0;
    std::vector<TListLevel> Levels;
};

struct TField {
    size_t Depth;
    QString Inst;
};

struct TObjectGroup {
    size_t Depth = 0;
    QByteArray ClassName;
    QByteArray Data;
    int ObjW = 0, ObjH = 0;
    bool Emitted = false;
};

struct TPict {
    RichText::TPictureKind Kind = RichText::pkNone;
    TPictureSizes Sizes;
    QByteArray Data;
    int HighNibble = -1;
};

class TRtfReader {
public:
    // With `plain` only the text is collected there (paragraphs separated by
    // U+2029, objects as U+FFFC) and the cursor is not touched.
    TRtfReader(QTextCursor& cursor, bool replaceAll, const TRtfReadOptions& options,
               QString* plain = nullptr);

    void Read(std::string_view input);

private:
    QTextCursor& Cursor;
    bool ReplaceAll;
    TRtfReadOptions Options;
    QString* Plain;
    std::string_view In;
    size_t Pos = 0;
    bool Done = false;
    size_t Overflow = 0; // groups beyond MaxDepth, skipped
    bool Star = false;   // \* seen at the start of the current group
    std::vector<TState> Stack;
    int SkipCount = 0; // characters still to skip after \u

    // font and colour tables
    std::map<int, TFont> Fonts;
    int DefaultFont = 0;
    int FontNumber = -1;
    QString FontName;
    QByteArray FontNameBytes; // the name's 8-bit characters, decoded at the end
    QByteArray FontAltNameBytes;
    int FontCharSet = 0;
    int AnsiCodePage = 1252; // \ansicpg
    int LeadByte = -1;       // first byte of a double-byte character
    std::vector<QColor> Colors;
    int Red = -1, Green = -1, Blue = -1;
    // fields
    std::vector<QString> Links;
    std::vector<TField> Fields;
    // pictures and objects
    TObjectGroup ObjectGroup;
    bool InObject = false;
    int ObjDataNibble = -1;
    TPict Pict;
    // shapes: the picture of a floating shape is shown inline at its anchor
    QString ShapeProperty;
    bool ShapePictureShown = false;
    bool ShpPictRead = false; // a \shppict came, its \nonshppict copy is not needed
    // table rows
    TRowDef RowDef;   // the row being defined
    TCellDef CellDef; // the cell being defined (its \cellx ends it)
    TBorder* BorderTarget = nullptr;
    QPointer<QTextTable> Table;
    int TableRow = -1, TableColumn = 0;
    bool InRow = false;
    bool AfterRow = false; // the last thing read was a row: the next one joins its table
    // After \row, text starts a row only after \intbl or \trowd again.
    bool AfterRowText = false;
    std::vector<int> VMergeStart; // per column, the row where a vertical merge began
    // list tables
    std::map<int, TListDef> ListDefs;
    TListDef CurrentList;
    std::map<int, int> ListOverrides; // \ls -> \listid
    QString ListTextRun;              // the paragraph's \listtext
    int CurrentOverrideId = 0;

    // the run of text not yet inserted, and the paragraph being read
    QString Run;
    TChar RunChar;
    QTextCharFormat RunFormat;
    bool RunFormatValid = false;
    bool PendingBreak = false;
    bool PendingCell = false;
    bool PageBreakNext = false;
    bool ParagraphHasContent = false;
    bool AnyParagraphEnded = false;
    std::map<std::pair<int, int>, QPointer<QTextList>> LsLists;
    QPointer<QTextList> PnList;
    QString PnKey;

    TState& S() { return Stack.back(); }
    void SetDest(TDest d) { S().Dest = d; }
    static bool IsTextDest(TDest d) { return d == TDest::Text; }

    // ---- groups, control words, dispatch (RtfReader.cpp) ----
    static const TKeywordList& GroupWords();
    static const TKeyword& FindKeyword(std::string_view word);
    void Push();
    void Pop();
    void GroupEnded(const TState& old);
    void Control();
    void Symbol(char c);
    bool ConsumeSkip();
    void Dispatch(const TKeyword& keyword, int param, bool hasParam);
    void Skip(const TWord&);
    void Transparent(const TWord&) {}
    void Finish();

    // ---- characters and text (RtfReadText.cpp) ----
    static const TKeywordList& TextWords();
    void TextWord(const TWord& w);
    void Byte(uint8_t b);
    // The code page of the current font's 8-bit text.
    int CodePage() const;
    // The character of a byte in the current font; false for a lead byte
    // that waits for its second byte.
    bool DecodeTextByte(uint8_t b, char32_t& out);
    void AppendChar(QString& text, char32_t c);
    void EscapedByte(uint8_t b);
    void UnicodeChar(int param);
    void Text(QChar ch);
    void Texts(std::string_view bytes);
    void BeforeContent();
    void Flush();
    void NewBlock();
    // Inserts an embedded object (a picture) as one character.
    void InsertObject(QTextImageFormat format);

    // ---- font and colour tables (RtfReadFonts.cpp) ----
    static const TKeywordList& FontWords();
    void OpenFontTable(const TWord&);
    void OpenColorTable(const TWord&);
    void OpenFontAltName(const TWord&);
    void DocumentWord(const TWord& w);
    void FontTableWord(const TWord& w);
    void ColorTableWord(const TWord& w);
    void FontTableByte(uint8_t b);
    void FontTableEscapedByte(uint8_t b);
    void ColorTableByte(uint8_t b);
    void FontTableEnded();
    void CommitFont();

    // ---- list tables and \pn numbering (RtfReadLists.cpp) ----
    static const TKeywordList& ListWords();
    void OpenListTable(const TWord&);
    void OpenList(const TWord&);
    void OpenListLevel(const TWord&);
    void OpenLevelText(const TWord&);
    void OpenListOverrideTable(const TWord&);
    void OpenListOverride(const TWord&);
    void OpenPn(const TWord&);
    void OpenListText(const TWord&);
    void OpenPnTxtA(const TWord&);
    void OpenPnTxtB(const TWord&);
    void ListWord(const TWord& w);
    void ListOverrideWord(const TWord& w);
    void LevelTextWord(const TWord& w);
    void PnWord(const TWord& w);
    void LevelTextEscapedByte(uint8_t b);
    void ListEnded(TState& parent);
    void PnEnded(const TState& old, TState& parent);
    void PnTextEnded(const TState& old, TState& parent);
    // The list format of a paragraph; `key` 1 for a \ls list, 2 for \pn
    // numbering, 0 for none, -1 for a \ls level without numbering.
    QTextListFormat ListFormat(const TPara& p, int* key) const;

    // ---- character formats (RtfReadCharacter.cpp) ----
    static const TKeywordList& CharacterWords();
    void CharacterWord(const TWord& w);
    QTextCharFormat CharFormat(const TChar& c) const;

    // ---- paragraph formats (RtfReadParagraph.cpp) ----
    static const TKeywordList& ParagraphWords();
    void ParagraphWord(const TWord& w);
    QTextBlockFormat BlockFormat(const TPara& p) const;
    void ApplyParagraph(const TPara& p);
    void EndParagraph();
    void Paragraph();
    void PageBreak();

    // ---- table rows (RtfReadTables.cpp) ----
    static const TKeywordList& TableWords();
    void TableWord(const TWord& w);
    // Starts a row where content of a table paragraph comes outside one.
    void StartRow();
    void Cell();
    void EnsureColumn();
    void Row();
    void FormatRow();
    void LeaveTable();

    // ---- fields and \upr (RtfReadFields.cpp) ----
    static const TKeywordList& FieldWords();
    void OpenField(const TWord&);
    void OpenFieldInst(const TWord&);
    void OpenFieldResult(const TWord&);
    void OpenUpr(const TWord&);
    void OpenUd(const TWord&);
    void StartFieldResult();
    void FieldsEnded();

    // ---- pictures and objects (RtfReadPictures.cpp) ----
    static const TKeywordList& PictureWords();
    void OpenPict(const TWord&);
    void OpenObject(const TWord&);
    void OpenObjClass(const TWord&);
    void OpenObjData(const TWord&);
    void OpenResult(const TWord&);
    void OpenShape(const TWord&);
    void OpenShapeInst(const TWord&);
    void OpenShapeProp(const TWord&);
    void OpenShapeName(const TWord&);
    void OpenShapeValue(const TWord&);
    void OpenShapeResult(const TWord&);
    void OpenShpPict(const TWord&);
    void OpenNonShpPict(const TWord&);
    // True where a picture ending in `parent` is shown.
    bool ShowsPicture(const TState& parent) const;
    void PictWord(const TWord& w);
    void ObjectWord(const TWord& w);
    void Binary(int count);
    static void Nibble(QByteArray& data, int& high, uint8_t b);
    void PictureEnded(const TState& parent);
    void ObjectEnded(const TState& parent);
    void AddObjectProperties(QTextImageFormat& format);
    void ObjectWithoutPicture();
};

} // namespace RtfRead
