#include "richedit/RtfReader.h"

#include "richedit/RichEditObject.h"
#include "richedit/RichTextProperties.h"
#include "support/Win1252.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

using namespace RichText;

namespace {

constexpr size_t MaxDepth = 256;
constexpr int MaxTwips = 31680;
constexpr size_t MaxTabs = 64;

int ClampTwips(int v, int low = -MaxTwips)
{
    return std::clamp(v, low, MaxTwips);
}

enum class TDest {
    Text,
    Skip,
    FontTable,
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
};

enum TKw : int {
    kwUnknown = 0,
    // destinations
    kwFonttbl,
    kwColortbl,
    kwSkipDest,
    kwPict,
    kwObject,
    kwObjclass,
    kwObjdata,
    kwResult,
    kwField,
    kwFldinst,
    kwFldrslt,
    kwPn,
    kwPntext,
    kwPntxta,
    kwPntxtb,
    kwListtable,
    kwList,
    kwListlevel,
    kwLeveltext,
    kwListoverridetable,
    kwListoverride,
    kwShppict,
    kwNonshppict,
    kwUpr,
    kwUd,
    kwShp,
    kwShprslt,
    // special characters
    kwPar,
    kwSect,
    kwLine,
    kwTab,
    kwPage,
    kwCell,
    kwRow,
    kwNestcell,
    kwNestrow,
    kwEmdash,
    kwEndash,
    kwEmspace,
    kwEnspace,
    kwQmspace,
    kwBullet,
    kwLquote,
    kwRquote,
    kwLdblquote,
    kwRdblquote,
    kwU,
    kwBin,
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
    kwUl,
    kwUlnone,
    kwUld,
    kwUldash,
    kwUldashd,
    kwUldashdd,
    kwUldb,
    kwUlth,
    kwUlw,
    kwUlwave,
    kwStrike,
    kwCf,
    kwCb,
    kwHighlight,
    kwSuper,
    kwSub,
    kwNosupersub,
    kwUp,
    kwDn,
    kwV,
    kwProtect,
    // paragraph
    kwPard,
    kwQl,
    kwQc,
    kwQr,
    kwQj,
    kwLi,
    kwRi,
    kwFi,
    kwSb,
    kwSa,
    kwSl,
    kwSlmult,
    kwTx,
    kwTb,
    kwTqr,
    kwTqc,
    kwTqdec,
    kwTldot,
    kwTlhyph,
    kwTlul,
    kwTlth,
    kwTleq,
    kwIntbl,
    kwPagebb,
    kwLs,
    kwIlvl,
    // numbering
    kwPnlvlblt,
    kwPnlvlbody,
    kwPnlvlcont,
    kwPndec,
    kwPnlcltr,
    kwPnucltr,
    kwPnlcrm,
    kwPnucrm,
    kwPnstart,
    // tables
    kwTrowd,
    kwCellx,
    // pictures and objects
    kwWmetafile,
    kwEmfblip,
    kwPngblip,
    kwJpegblip,
    kwDibitmap,
    kwOtherPict,
    kwPicw,
    kwPich,
    kwPicwgoal,
    kwPichgoal,
    kwPicscalex,
    kwPicscaley,
    kwObjw,
    kwObjh,
    // tables of fonts, colours, lists
    kwFcharset,
    kwRed,
    kwGreen,
    kwBlue,
    kwLevelnfc,
    kwLevelstartat,
    kwListid,
};

const std::unordered_map<std::string_view, TKw>& Keywords()
{
    static const std::unordered_map<std::string_view, TKw> map = {
        {"fonttbl", kwFonttbl},
        {"colortbl", kwColortbl},
        {"stylesheet", kwSkipDest},
        {"info", kwSkipDest},
        {"header", kwSkipDest},
        {"footer", kwSkipDest},
        {"headerl", kwSkipDest},
        {"headerr", kwSkipDest},
        {"headerf", kwSkipDest},
        {"footerl", kwSkipDest},
        {"footerr", kwSkipDest},
        {"footerf", kwSkipDest},
        {"footnote", kwSkipDest},
        {"annotation", kwSkipDest},
        {"xe", kwSkipDest},
        {"tc", kwSkipDest},
        {"tcn", kwSkipDest},
        {"txe", kwSkipDest},
        {"rxe", kwSkipDest},
        {"pict", kwPict},
        {"object", kwObject},
        {"objclass", kwObjclass},
        {"objdata", kwObjdata},
        {"result", kwResult},
        {"field", kwField},
        {"fldinst", kwFldinst},
        {"fldrslt", kwFldrslt},
        {"pn", kwPn},
        {"pntext", kwPntext},
        {"listtext", kwPntext},
        {"pntxta", kwPntxta},
        {"pntxtb", kwPntxtb},
        {"listtable", kwListtable},
        {"list", kwList},
        {"listlevel", kwListlevel},
        {"leveltext", kwLeveltext},
        {"listoverridetable", kwListoverridetable},
        {"listoverride", kwListoverride},
        {"shppict", kwShppict},
        {"nonshppict", kwNonshppict},
        {"upr", kwUpr},
        {"ud", kwUd},
        {"shp", kwShp},
        {"shprslt", kwShprslt},
        {"par", kwPar},
        {"sect", kwSect},
        {"line", kwLine},
        {"tab", kwTab},
        {"page", kwPage},
        {"cell", kwCell},
        {"row", kwRow},
        {"nestcell", kwNestcell},
        {"nestrow", kwNestrow},
        {"emdash", kwEmdash},
        {"endash", kwEndash},
        {"emspace", kwEmspace},
        {"enspace", kwEnspace},
        {"qmspace", kwQmspace},
        {"bullet", kwBullet},
        {"lquote", kwLquote},
        {"rquote", kwRquote},
        {"ldblquote", kwLdblquote},
        {"rdblquote", kwRdblquote},
        {"u", kwU},
        {"bin", kwBin},
        {"uc", kwUc},
        {"deff", kwDeff},
        {"ansicpg", kwAnsicpg},
        {"plain", kwPlain},
        {"f", kwF},
        {"fs", kwFs},
        {"b", kwB},
        {"i", kwI},
        {"ul", kwUl},
        {"ulnone", kwUlnone},
        {"uld", kwUld},
        {"uldash", kwUldash},
        {"uldashd", kwUldashd},
        {"uldashdd", kwUldashdd},
        {"uldb", kwUldb},
        {"ulth", kwUlth},
        {"ulw", kwUlw},
        {"ulwave", kwUlwave},
        {"strike", kwStrike},
        {"cf", kwCf},
        {"cb", kwCb},
        {"chcbpat", kwCb},
        {"highlight", kwHighlight},
        {"super", kwSuper},
        {"sub", kwSub},
        {"nosupersub", kwNosupersub},
        {"up", kwUp},
        {"dn", kwDn},
        {"v", kwV},
        {"protect", kwProtect},
        {"pard", kwPard},
        {"ql", kwQl},
        {"qc", kwQc},
        {"qr", kwQr},
        {"qj", kwQj},
        {"li", kwLi},
        {"lin", kwLi},
        {"ri", kwRi},
        {"rin", kwRi},
        {"fi", kwFi},
        {"sb", kwSb},
        {"sa", kwSa},
        {"sl", kwSl},
        {"slmult", kwSlmult},
        {"tx", kwTx},
        {"tb", kwTb},
        {"tqr", kwTqr},
        {"tqc", kwTqc},
        {"tqdec", kwTqdec},
        {"tldot", kwTldot},
        {"tlhyph", kwTlhyph},
        {"tlul", kwTlul},
        {"tlth", kwTlth},
        {"tleq", kwTleq},
        {"intbl", kwIntbl},
        {"pagebb", kwPagebb},
        {"ls", kwLs},
        {"ilvl", kwIlvl},
        {"pnlvlblt", kwPnlvlblt},
        {"pnlvlbody", kwPnlvlbody},
        {"pnlvlcont", kwPnlvlcont},
        {"pndec", kwPndec},
        {"pnlcltr", kwPnlcltr},
        {"pnucltr", kwPnucltr},
        {"pnlcrm", kwPnlcrm},
        {"pnucrm", kwPnucrm},
        {"pnstart", kwPnstart},
        {"trowd", kwTrowd},
        {"cellx", kwCellx},
        {"wmetafile", kwWmetafile},
        {"emfblip", kwEmfblip},
        {"pngblip", kwPngblip},
        {"jpegblip", kwJpegblip},
        {"dibitmap", kwDibitmap},
        {"wbitmap", kwOtherPict},
        {"macpict", kwOtherPict},
        {"pmmetafile", kwOtherPict},
        {"picw", kwPicw},
        {"pich", kwPich},
        {"picwgoal", kwPicwgoal},
        {"pichgoal", kwPichgoal},
        {"picscalex", kwPicscalex},
        {"picscaley", kwPicscaley},
        {"objw", kwObjw},
        {"objh", kwObjh},
        {"fcharset", kwFcharset},
        {"red", kwRed},
        {"green", kwGreen},
        {"blue", kwBlue},
        {"levelnfc", kwLevelnfc},
        {"levelnfcn", kwLevelnfc},
        {"levelstartat", kwLevelstartat},
        {"listid", kwListid},
    };
    return map;
}

// Words that may follow \* and are understood; any other \* group is skipped.
bool IsKnownStarDestination(TKw kw)
{
    switch (kw) {
    case kwObjclass:
    case kwObjdata:
    case kwFldinst:
    case kwPn:
    case kwListtable:
    case kwListoverridetable:
    case kwShppict:
    case kwUd:
    case kwPntxta:
    case kwPntxtb:
        return true;
    default:
        return false;
    }
}

struct TChar {
    int Font = -1;
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Strike = false, Hidden = false, Protect = false;
    int Underline = ulNone;
    int Fg = 0, Bg = 0;
    int VAlign = 0; // 1 superscript, -1 subscript
    int Offset = 0; // half points
    int Link = -1;  // index of the hyperlink target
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

struct TState {
    TDest Dest = TDest::Text;
    TChar Char;
    TPara Para;
    int Uc = 1;
};

struct TFont {
    QString Name;
    int CharSet = 0;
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
    TPictureKind Kind = pkNone;
    TPictureSizes Sizes;
    QByteArray Data;
    int HighNibble = -1;
};

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

QTextListFormat::Style StyleFromNfc(int nfc)
{
    switch (nfc) {
    case 0:
        return QTextListFormat::ListDecimal;
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    default:
        return QTextListFormat::ListDisc;
    }
}

class TRtfReader {
public:
    // With `plain` only the text is collected there (paragraphs separated by
    // U+2029, objects as U+FFFC) and the cursor is not touched.
    TRtfReader(QTextCursor& cursor, bool replaceAll, const TRtfReadOptions& options,
               QString* plain = nullptr)
        : Cursor(cursor), ReplaceAll(replaceAll), Options(options), Plain(plain)
    {
        Stack.reserve(64);
        Stack.push_back(TState{});
    }

    void Read(std::string_view input)
    {
        In = input;
        Pos = 0;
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

    std::map<int, TFont> Fonts;
    int DefaultFont = 0;
    int FontNumber = -1;
    QString FontName;
    int FontCharSet = 0;
    std::vector<QColor> Colors;
    int Red = -1, Green = -1, Blue = -1;
    std::vector<QString> Links;
    std::vector<TField> Fields;
    TObjectGroup ObjectGroup;
    bool InObject = false;
    TPict Pict;
    std::vector<int> RowCells;
    std::map<int, TListDef> ListDefs;
    TListDef CurrentList;
    std::map<int, int> ListOverrides; // \ls -> \listid
    int CurrentOverrideId = 0;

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

    void Push()
    {
        if (Overflow || Stack.size() >= MaxDepth) {
            ++Overflow;
            return;
        }
        TState copy = S();
        Stack.push_back(std::move(copy));
        Star = false;
    }

    void Pop()
    {
        if (Overflow) {
            --Overflow;
            return;
        }
        Star = false;
        if (Stack.size() <= 1)
            return; // a closing brace too many
        TState old = std::move(Stack.back());
        Stack.pop_back();
        GroupEnded(old);
        if (Stack.size() == 1)
            Done = true; // the document group is closed
    }

    void GroupEnded(const TState& old)
    {
        TState& parent = S();
        switch (old.Dest) {
        case TDest::Pict:
            if (parent.Dest != TDest::Pict)
                PictureEnded(parent);
            break;
        case TDest::Pn:
            if (parent.Dest != TDest::Pn) {
                TPara& p = parent.Para;
                p.PnKind = old.Para.PnKind;
                p.PnStart = old.Para.PnStart;
                p.PnTxtA = old.Para.PnTxtA;
                p.PnTxtB = old.Para.PnTxtB;
            }
            break;
        case TDest::PnTxtA:
        case TDest::PnTxtB:
            if (parent.Dest == TDest::Pn) {
                parent.Para.PnTxtA = old.Para.PnTxtA;
                parent.Para.PnTxtB = old.Para.PnTxtB;
            }
            break;
        case TDest::List:
            if (parent.Dest == TDest::ListTable)
                ListDefs[CurrentList.Id] = CurrentList;
            break;
        case TDest::FontTable:
            if (FontNumber >= 0 && !FontName.trimmed().isEmpty())
                CommitFont();
            break;
        default:
            break;
        }
        while (!Fields.empty() && Stack.size() < Fields.back().Depth)
            Fields.pop_back();
        if (InObject && Stack.size() < ObjectGroup.Depth) {
            InObject = false;
            if (!ObjectGroup.Emitted && !ObjectGroup.Data.isEmpty() && IsTextDest(parent.Dest))
                ObjectWithoutPicture();
        }
    }

    static bool IsTextDest(TDest d) { return d == TDest::Text; }

    // ---- control words ----

    void Control()
    {
        if (Pos >= In.size())
            return;
        char c = In[Pos];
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
        if (Pos < In.size() && In[Pos] == '-' && Pos + 1 < In.size() &&
            std::isdigit(static_cast<unsigned char>(In[Pos + 1]))) {
            negative = true;
            ++Pos;
        }
        while (Pos < In.size() && std::isdigit(static_cast<unsigned char>(In[Pos]))) {
            hasParam = true;
            if (value < 10'000'000'000LL)
                value = value * 10 + (In[Pos] - '0');
            ++Pos;
        }
        if (Pos < In.size() && In[Pos] == ' ')
            ++Pos;
        if (negative)
            value = -value;
        int param = int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
        auto it = Keywords().find(word);
        Word(it == Keywords().end() ? kwUnknown : it->second, param, hasParam);
    }

    void Symbol(char c)
    {
        if (Overflow || S().Dest == TDest::Skip)
            return;
        switch (c) {
        case '\'': {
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
            if (ConsumeSkip())
                return;
            Paragraph();
            return;
        case '{':
        case '}':
        case '\\':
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

    bool ConsumeSkip()
    {
        if (SkipCount > 0) {
            --SkipCount;
            return true;
        }
        return false;
    }

    void SetDest(TDest d) { S().Dest = d; }

    void Word(TKw kw, int param, bool hasParam)
    {
        bool star = Star;
        Star = false;
        if (kw == kwBin) {
            Binary(hasParam ? param : 0);
            return;
        }
        if (Overflow || S().Dest == TDest::Skip)
            return;
        if (star && !IsKnownStarDestination(kw)) {
            SetDest(TDest::Skip);
            return;
        }
        if (SkipCount > 0 && kw != kwU) {
            // a control word stands for one character of the \u replacement
            --SkipCount;
            return;
        }
        TState& s = S();
        TChar& c = s.Char;
        TPara& p = s.Para;
        bool on = !hasParam || param != 0;
        switch (kw) {
        case kwUnknown:
            return;
        // destinations
        case kwFonttbl:
            SetDest(TDest::FontTable);
            return;
        case kwColortbl:
            SetDest(TDest::ColorTable);
            Red = Green = Blue = -1;
            return;
        case kwSkipDest:
        case kwPntext:
        case kwNonshppict:
            SetDest(TDest::Skip);
            return;
        case kwPict:
            if (s.Dest == TDest::Pict) {
                SetDest(TDest::Skip);
                return;
            }
            SetDest(TDest::Pict);
            Pict = TPict{};
            return;
        case kwObject:
            if (!IsTextDest(s.Dest) || InObject) {
                SetDest(TDest::Skip);
                return;
            }
            SetDest(TDest::Object);
            InObject = true;
            ObjectGroup = TObjectGroup{};
            ObjDataNibble = -1;
            ObjectGroup.Depth = Stack.size();
            return;
        case kwObjclass:
            SetDest(s.Dest == TDest::Object ? TDest::ObjClass : TDest::Skip);
            return;
        case kwObjdata:
            SetDest(s.Dest == TDest::Object ? TDest::ObjData : TDest::Skip);
            return;
        case kwResult:
            SetDest(s.Dest == TDest::Object ? TDest::Text : TDest::Skip);
            return;
        case kwField:
            if (IsTextDest(s.Dest))
                Fields.push_back(TField{Stack.size(), {}});
            return;
        case kwFldinst:
            SetDest(Fields.empty() ? TDest::Skip : TDest::FieldInst);
            return;
        case kwFldrslt:
            if (!Fields.empty() && IsTextDest(s.Dest))
                StartFieldResult();
            return;
        case kwPn:
            SetDest(TDest::Pn);
            p.PnKind = QTextListFormat::ListDecimal;
            p.PnStart = 1;
            p.PnTxtA.clear();
            p.PnTxtB.clear();
            return;
        case kwPntxta:
            if (s.Dest == TDest::Pn) {
                SetDest(TDest::PnTxtA);
                p.PnTxtA.clear();
            } else
                SetDest(TDest::Skip);
            return;
        case kwPntxtb:
            if (s.Dest == TDest::Pn) {
                SetDest(TDest::PnTxtB);
                p.PnTxtB.clear();
            } else
                SetDest(TDest::Skip);
            return;
        case kwListtable:
            SetDest(TDest::ListTable);
            return;
        case kwList:
            if (s.Dest == TDest::ListTable) {
                SetDest(TDest::List);
                CurrentList = TListDef{};
            }
            return;
        case kwListlevel:
            if (s.Dest == TDest::List && CurrentList.Levels.size() < 9)
                CurrentList.Levels.push_back(TListLevel{});
            return;
        case kwLeveltext:
            if (s.Dest == TDest::List && !CurrentList.Levels.empty()) {
                SetDest(TDest::LevelText);
                CurrentList.Levels.back().Text.clear();
            } else
                SetDest(TDest::Skip);
            return;
        case kwListoverridetable:
            SetDest(TDest::ListOverrideTable);
            return;
        case kwListoverride:
            if (s.Dest == TDest::ListOverrideTable) {
                SetDest(TDest::ListOverride);
                CurrentOverrideId = 0;
            }
            return;
        case kwShppict:
        case kwShp:
        case kwShprslt:
            return;
        case kwUpr:
            if (IsTextDest(s.Dest))
                SetDest(TDest::Upr);
            return;
        case kwUd:
            if (s.Dest == TDest::Upr)
                SetDest(TDest::Text);
            return;
        default:
            break;
        }

        switch (s.Dest) {
        case TDest::Pict:
            PictWord(kw, param);
            return;
        case TDest::Object:
            if (kw == kwObjw)
                ObjectGroup.ObjW = std::max(0, param);
            else if (kw == kwObjh)
                ObjectGroup.ObjH = std::max(0, param);
            return;
        case TDest::FontTable:
            if (kw == kwF) {
                if (FontNumber >= 0 && !FontName.trimmed().isEmpty())
                    CommitFont();
                FontNumber = std::max(0, param);
                FontName.clear();
                FontCharSet = 0;
            } else if (kw == kwFcharset) {
                FontCharSet = std::clamp(param, 0, 255);
            } else if (kw == kwU) {
                FontName += QChar(char16_t(param < 0 ? param + 65536 : param));
                SkipCount = s.Uc;
            }
            return;
        case TDest::ColorTable:
            if (kw == kwRed)
                Red = std::clamp(param, 0, 255);
            else if (kw == kwGreen)
                Green = std::clamp(param, 0, 255);
            else if (kw == kwBlue)
                Blue = std::clamp(param, 0, 255);
            return;
        case TDest::List:
            if (kw == kwListid)
                CurrentList.Id = param;
            else if (!CurrentList.Levels.empty()) {
                if (kw == kwLevelnfc)
                    CurrentList.Levels.back().Nfc = param;
                else if (kw == kwLevelstartat)
                    CurrentList.Levels.back().Start = std::clamp(param, 0, 32767);
            }
            return;
        case TDest::ListOverride:
            if (kw == kwListid)
                CurrentOverrideId = param;
            else if (kw == kwLs)
                ListOverrides[param] = CurrentOverrideId;
            return;
        case TDest::LevelText:
            if (kw == kwU && !CurrentList.Levels.empty()) {
                CurrentList.Levels.back().Text +=
                    QChar(char16_t(param < 0 ? param + 65536 : param));
                SkipCount = s.Uc;
            }
            return;
        case TDest::Pn:
            switch (kw) {
            case kwPnlvlblt:
                p.PnKind = QTextListFormat::ListDisc;
                return;
            case kwPnlvlbody:
            case kwPnlvlcont:
                return;
            case kwPndec:
                p.PnKind = QTextListFormat::ListDecimal;
                return;
            case kwPnlcltr:
                p.PnKind = QTextListFormat::ListLowerAlpha;
                return;
            case kwPnucltr:
                p.PnKind = QTextListFormat::ListUpperAlpha;
                return;
            case kwPnlcrm:
                p.PnKind = QTextListFormat::ListLowerRoman;
                return;
            case kwPnucrm:
                p.PnKind = QTextListFormat::ListUpperRoman;
                return;
            case kwPnstart:
                p.PnStart = std::clamp(param, 0, 32767);
                return;
            default:
                return;
            }
        case TDest::FieldInst:
        case TDest::ObjClass:
        case TDest::ObjData:
        case TDest::PnTxtA:
        case TDest::PnTxtB:
        case TDest::ListTable:
        case TDest::ListOverrideTable:
            if (kw == kwU)
                UnicodeChar(param);
            return;
        case TDest::Upr:
        case TDest::Skip:
            return;
        case TDest::Text:
            break;
        }

        switch (kw) {
        // text
        case kwPar:
        case kwSect:
            Paragraph();
            return;
        case kwLine:
            Text(QChar(0x2028));
            return;
        case kwTab:
            Text(QChar('\t'));
            return;
        case kwPage:
            PageBreak();
            return;
        case kwCell:
        case kwNestcell:
            Cell();
            return;
        case kwRow:
            Row();
            return;
        case kwNestrow:
            return;
        case kwEmdash:
            Text(QChar(0x2014));
            return;
        case kwEndash:
            Text(QChar(0x2013));
            return;
        case kwEmspace:
            Text(QChar(0x2003));
            return;
        case kwEnspace:
            Text(QChar(0x2002));
            return;
        case kwQmspace:
            Text(QChar(0x2005));
            return;
        case kwBullet:
            Text(QChar(0x2022));
            return;
        case kwLquote:
            Text(QChar(0x2018));
            return;
        case kwRquote:
            Text(QChar(0x2019));
            return;
        case kwLdblquote:
            Text(QChar(0x201C));
            return;
        case kwRdblquote:
            Text(QChar(0x201D));
            return;
        case kwU:
            UnicodeChar(param);
            return;
        case kwUc:
            s.Uc = std::clamp(param, 0, 16);
            return;
        case kwDeff:
            DefaultFont = std::max(0, param);
            return;
        case kwAnsicpg:
            return;
        // character formats
        case kwPlain: {
            int link = c.Link; // the field's hyperlink is no character format
            c = TChar{};
            c.Link = link;
            return;
        }
        case kwF:
            c.Font = std::max(0, param);
            return;
        case kwFs:
            c.HalfPoints = param > 0 ? std::clamp(param, 2, 3276) : 24;
            return;
        case kwB:
            c.Bold = on;
            return;
        case kwI:
            c.Italic = on;
            return;
        case kwUl:
            c.Underline = on ? ulSingle : ulNone;
            return;
        case kwUlnone:
            c.Underline = ulNone;
            return;
        case kwUld:
            c.Underline = on ? ulDotted : ulNone;
            return;
        case kwUldash:
            c.Underline = on ? ulDash : ulNone;
            return;
        case kwUldashd:
            c.Underline = on ? ulDashDot : ulNone;
            return;
        case kwUldashdd:
            c.Underline = on ? ulDashDotDot : ulNone;
            return;
        case kwUldb:
            c.Underline = on ? ulDouble : ulNone;
            return;
        case kwUlth:
            c.Underline = on ? ulThick : ulNone;
            return;
        case kwUlw:
            c.Underline = on ? ulWord : ulNone;
            return;
        case kwUlwave:
            c.Underline = on ? ulWave : ulNone;
            return;
        case kwStrike:
            c.Strike = on;
            return;
        case kwCf:
            c.Fg = std::max(0, param);
            return;
        case kwCb:
        case kwHighlight:
            c.Bg = std::max(0, param);
            return;
        case kwSuper:
            c.VAlign = on ? 1 : 0;
            return;
        case kwSub:
            c.VAlign = on ? -1 : 0;
            return;
        case kwNosupersub:
            c.VAlign = 0;
            return;
        case kwUp:
            c.Offset = std::clamp(hasParam ? param : 6, 0, 3276);
            return;
        case kwDn:
            c.Offset = -std::clamp(hasParam ? param : 6, 0, 3276);
            return;
        case kwV:
            c.Hidden = on;
            return;
        case kwProtect:
            c.Protect = on;
            return;
        // paragraph formats
        case kwPard: {
            p = TPara{};
            return;
        }
        case kwQl:
            p.Align = 0;
            return;
        case kwQc:
            p.Align = 1;
            return;
        case kwQr:
            p.Align = 2;
            return;
        case kwQj:
            p.Align = 3;
            return;
        case kwLi:
            p.Li = ClampTwips(param);
            return;
        case kwRi:
            p.Ri = ClampTwips(param);
            return;
        case kwFi:
            p.Fi = ClampTwips(param);
            return;
        case kwSb:
            p.Sb = ClampTwips(param, 0);
            return;
        case kwSa:
            p.Sa = ClampTwips(param, 0);
            return;
        case kwSl:
            p.Sl = ClampTwips(param);
            return;
        case kwSlmult:
            p.SlMult = param != 0 ? 1 : 0;
            return;
        case kwTqr:
            p.NextTabAlign = 1;
            return;
        case kwTqc:
            p.NextTabAlign = 2;
            return;
        case kwTqdec:
            p.NextTabAlign = 3;
            return;
        case kwTldot:
            p.NextTabLeader = 1;
            return;
        case kwTlhyph:
            p.NextTabLeader = 2;
            return;
        case kwTlul:
            p.NextTabLeader = 3;
            return;
        case kwTlth:
            p.NextTabLeader = 4;
            return;
        case kwTleq:
            p.NextTabLeader = 5;
            return;
        case kwTx:
        case kwTb:
            if (p.Tabs.size() < MaxTabs)
                p.Tabs.push_back(TTab{ClampTwips(param, 0), p.NextTabAlign, p.NextTabLeader});
            p.NextTabAlign = p.NextTabLeader = 0;
            return;
        case kwIntbl:
            p.InTable = on;
            return;
        case kwPagebb:
            p.PageBreakBefore = on;
            return;
        case kwLs:
            p.Ls = param;
            return;
        case kwIlvl:
            p.Ilvl = std::clamp(param, 0, 8);
            return;
        // tables
        case kwTrowd:
            RowCells.clear();
            return;
        case kwCellx:
            if (RowCells.size() < MaxTabs)
                RowCells.push_back(ClampTwips(param, 0));
            return;
        default:
            return;
        }
    }

    void PictWord(TKw kw, int param)
    {
        TPictureSizes& z = Pict.Sizes;
        switch (kw) {
        case kwWmetafile:
            Pict.Kind = pkWmf;
            break;
        case kwEmfblip:
            Pict.Kind = pkEmf;
            break;
        case kwPngblip:
            Pict.Kind = pkPng;
            break;
        case kwJpegblip:
            Pict.Kind = pkJpeg;
            break;
        case kwDibitmap:
            Pict.Kind = pkDib;
            break;
        case kwOtherPict:
            Pict.Kind = pkNone;
            break;
        case kwPicw:
            z.PicW = std::clamp(param, 0, 1'000'000);
            break;
        case kwPich:
            z.PicH = std::clamp(param, 0, 1'000'000);
            break;
        case kwPicwgoal:
            z.GoalW = std::clamp(param, 0, 1'000'000);
            break;
        case kwPichgoal:
            z.GoalH = std::clamp(param, 0, 1'000'000);
            break;
        case kwPicscalex:
            z.ScaleX = std::clamp(param, 0, 10'000);
            break;
        case kwPicscaley:
            z.ScaleY = std::clamp(param, 0, 10'000);
            break;
        default:
            break;
        }
    }

    void Binary(int count)
    {
        size_t n = std::min<size_t>(size_t(std::max(0, count)), In.size() - Pos);
        if (!Overflow) {
            TDest d = S().Dest;
            if (d == TDest::Pict)
                Pict.Data.append(In.data() + Pos, qsizetype(n));
            else if (d == TDest::ObjData)
                ObjectGroup.Data.append(In.data() + Pos, qsizetype(n));
        }
        Pos += n;
    }

    // ---- characters ----

    void Byte(uint8_t b)
    {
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
            Nibble(ObjectGroup.Data, ObjDataNibble, b);
            return;
        case TDest::ColorTable:
            if (b == ';') {
                Colors.push_back(
                    Red < 0 && Green < 0 && Blue < 0
                        ? QColor()
                        : QColor(std::max(Red, 0), std::max(Green, 0), std::max(Blue, 0)));
                Red = Green = Blue = -1;
            }
            return;
        case TDest::FontTable:
            if (b == ';') {
                if (FontNumber >= 0)
                    CommitFont();
                FontName.clear();
            } else if (FontNumber >= 0) {
                FontName += QChar(char16_t(Win1252ToUnicode(b)));
            }
            return;
        default:
            break;
        }
        if (ConsumeSkip())
            return;
        if (b == '\t') {
            Text(QChar('\t'));
            return;
        }
        if (b < 0x20)
            return;
        char32_t u = Win1252ToUnicode(b);
        Text(QChar(char16_t(u)));
    }

    int ObjDataNibble = -1;

    static void Nibble(QByteArray& data, int& high, uint8_t b)
    {
        if (!IsHex(char(b)))
            return;
        int v = HexValue(char(b));
        if (high < 0) {
            high = v;
        } else {
            data.append(char(high * 16 + v));
            high = -1;
        }
    }

    void EscapedByte(uint8_t b)
    {
        TDest d = S().Dest;
        if (d == TDest::LevelText) {
            if (!CurrentList.Levels.empty())
                CurrentList.Levels.back().Text +=
                    QChar(char16_t(b < 0x20 ? b : Win1252ToUnicode(b)));
            return;
        }
        if (d == TDest::Pict || d == TDest::ObjData)
            return;
        if (d == TDest::FontTable) {
            if (FontNumber >= 0)
                FontName += QChar(char16_t(Win1252ToUnicode(b)));
            return;
        }
        if (b == '\\' || b == '{' || b == '}' || b == ';') {
            // an escaped delimiter is text, not structure
            if (ConsumeSkip())
                return;
            Text(QChar(char16_t(b)));
            return;
        }
        Byte(b);
    }

    void UnicodeChar(int param)
    {
        if (SkipCount > 0)
            SkipCount = 0;
        char16_t u = char16_t(param < 0 ? param + 65536 : param);
        int uc = S().Uc;
        TDest d = S().Dest;
        if (d == TDest::Text)
            Text(QChar(u));
        else if (d == TDest::FieldInst && !Fields.empty())
            Fields.back().Inst += QChar(u);
        else if (d == TDest::PnTxtA)
            S().Para.PnTxtA += QChar(u);
        else if (d == TDest::PnTxtB)
            S().Para.PnTxtB += QChar(u);
        SkipCount = uc;
    }

    static bool Forbidden(char16_t u)
    {
        return (u < 0x20 && u != '\t') || u == 0x2029 || u == 0xFFFC || u == 0xFDD0 ||
               u == 0xFDD1 || u == 0xFFFE || u == 0xFFFF;
    }

    void Text(QChar ch)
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
            ObjectGroup.ClassName += char(ch.unicode() & 0xFF);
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
        default:
            return;
        }
        if (Forbidden(ch.unicode()))
            return;
        BeforeContent();
        if (!(s.Char == RunChar)) {
            Flush();
            RunChar = s.Char;
            RunFormatValid = false;
        }
        Run += ch;
    }

    // Plain bytes in the text destination with nothing to skip: what Byte
    // does for each of them, with one look at the format for all.
    void Texts(std::string_view bytes)
    {
        auto visible = [](uint8_t b) { return b >= 0x20 || b == '\t'; };
        if (std::none_of(bytes.begin(), bytes.end(), [&](char c) { return visible(uint8_t(c)); }))
            return;
        BeforeContent();
        if (!(S().Char == RunChar)) {
            Flush();
            RunChar = S().Char;
            RunFormatValid = false;
        }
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
                Run += QChar(char16_t(Win1252ToUnicode(b)));
            else if (visible(b))
                Run += QLatin1Char(char(b));
        }
    }

    // Resolves a pending paragraph break or cell separator before new content.
    void BeforeContent()
    {
        if (PendingBreak) {
            Flush();
            NewBlock();
            PendingBreak = false;
        }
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

    void Flush()
    {
        if (Run.isEmpty())
            return;
        // Unpaired surrogates from \u become replacement characters.
        for (qsizetype i = 0; i < Run.size(); ++i) {
            QChar ch = Run[i];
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
        if (!RunFormatValid) {
            RunFormat = CharFormat(RunChar);
            RunFormatValid = true;
        }
        Cursor.insertText(Run, RunFormat);
        Run.clear();
    }

    void NewBlock()
    {
        if (Plain)
            Plain->append(QChar::ParagraphSeparator);
        else
            Cursor.insertBlock();
    }

    QTextCharFormat CharFormat(const TChar& c) const
    {
        QTextCharFormat f;
        auto font = Fonts.find(c.Font >= 0 ? c.Font : DefaultFont);
        if (font != Fonts.end()) {
            f.setFontFamilies(QStringList{font->second.Name});
            if (font->second.CharSet != 0)
                f.setProperty(CharSet, font->second.CharSet);
        }
        f.setFontPointSize(c.HalfPoints / 2.0);
        if (c.Bold)
            f.setFontWeight(QFont::Bold);
        if (c.Italic)
            f.setFontItalic(true);
        SetUnderlineKind(f, c.Underline);
        if (c.Strike)
            f.setFontStrikeOut(true);
        if (c.Fg > 0 && size_t(c.Fg) < Colors.size() && Colors[size_t(c.Fg)].isValid())
            f.setForeground(Colors[size_t(c.Fg)]);
        if (c.Bg > 0 && size_t(c.Bg) < Colors.size() && Colors[size_t(c.Bg)].isValid())
            f.setBackground(Colors[size_t(c.Bg)]);
        if (c.VAlign > 0)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (c.VAlign < 0)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (c.Offset != 0) {
            f.setProperty(Offset, c.Offset * 10);
            f.setBaselineOffset(c.Offset * 100.0 / c.HalfPoints);
        }
        if (c.Hidden)
            f.setProperty(Hidden, true);
        if (c.Protect)
            f.setProperty(Protected, true);
        if (c.Link >= 0 && size_t(c.Link) < Links.size()) {
            f.setAnchor(true);
            f.setAnchorHref(Links[size_t(c.Link)]);
        }
        return f;
    }

    void CommitFont()
    {
        QString name = FontName.trimmed();
        if (!name.isEmpty() && !Fonts.count(FontNumber))
            Fonts[FontNumber] = TFont{name, FontCharSet};
        FontName.clear();
    }

    // ---- paragraphs ----

    QTextBlockFormat BlockFormat(const TPara& p, bool tableRow) const
    {
        QTextBlockFormat f;
        static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                               Qt::AlignJustify};
        if (p.Align != 0)
            f.setAlignment(aligns[p.Align & 3]);
        if (p.Li)
            f.setLeftMargin(p.Li / 15.0);
        if (p.Ri)
            f.setRightMargin(p.Ri / 15.0);
        if (p.Fi)
            f.setTextIndent(p.Fi / 15.0);
        if (p.Sb)
            f.setTopMargin(p.Sb / 15.0);
        if (p.Sa)
            f.setBottomMargin(p.Sa / 15.0);
        if (p.Sl != 0) {
            f.setProperty(LineSpacing, p.Sl);
            if (p.SlMult)
                f.setProperty(LineSpacingRule, 1);
            if (p.SlMult && p.Sl > 0)
                f.setLineHeight(p.Sl * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
            else if (p.Sl > 0)
                f.setLineHeight(p.Sl / 15.0, QTextBlockFormat::MinimumHeight);
            else
                f.setLineHeight(-p.Sl / 15.0, QTextBlockFormat::FixedHeight);
        }
        QList<QTextOption::Tab> tabs;
        if (!p.Tabs.empty()) {
            QString text;
            for (const TTab& t : p.Tabs) {
                text += QStringLiteral("%1,%2,%3;").arg(t.Pos).arg(t.Align).arg(t.Leader);
                static const QTextOption::TabType types[] = {
                    QTextOption::LeftTab, QTextOption::RightTab, QTextOption::CenterTab,
                    QTextOption::DelimiterTab};
                tabs << QTextOption::Tab(t.Pos / 15.0, types[t.Align & 3],
                                         t.Align == 3 ? QChar(',') : QChar());
            }
            f.setProperty(TabStops, text);
        }
        if (tableRow && !RowCells.empty()) {
            QString text;
            for (int x : RowCells) {
                text += QString::number(x) + QLatin1Char(';');
                if (p.Tabs.empty())
                    tabs << QTextOption::Tab(x / 15.0, QTextOption::LeftTab);
            }
            f.setProperty(TableCells, text);
        }
        if (!tabs.isEmpty())
            f.setTabPositions(tabs);
        if (p.PageBreakBefore || PageBreakNext)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        return f;
    }

    QTextListFormat ListFormat(const TPara& p, int* key) const
    {
        QTextListFormat lf;
        lf.setIndent(0);
        if (p.Ls > 0) {
            auto over = ListOverrides.find(p.Ls);
            auto def = ListDefs.find(over != ListOverrides.end() ? over->second : p.Ls);
            const TListLevel* level = nullptr;
            if (def != ListDefs.end() && size_t(p.Ilvl) < def->second.Levels.size())
                level = &def->second.Levels[size_t(p.Ilvl)];
            if (!level) {
                lf.setStyle(QTextListFormat::ListDisc);
            } else if (level->Nfc == 255) {
                *key = -1;
                return lf;
            } else {
                lf.setStyle(StyleFromNfc(level->Nfc));
                if (lf.style() != QTextListFormat::ListDisc) {
                    lf.setProperty(ListStart, std::max(1, level->Start));
                    // level text: length, then text with placeholders 0..8
                    QString t = level->Text.mid(1);
                    qsizetype first = -1, last = -1;
                    for (qsizetype i = 0; i < t.size(); ++i) {
                        if (t[i].unicode() < 9) {
                            if (first < 0)
                                first = i;
                            last = i;
                        }
                    }
                    if (first >= 0) {
                        QString prefix = t.left(first), suffix = t.mid(last + 1);
                        suffix.remove(QLatin1Char(';'));
                        if (!prefix.isEmpty())
                            lf.setNumberPrefix(prefix);
                        lf.setNumberSuffix(suffix);
                    }
                }
            }
            *key = 1;
            return lf;
        }
        if (p.PnKind != 0) {
            lf.setStyle(QTextListFormat::Style(p.PnKind));
            if (p.PnKind != QTextListFormat::ListDisc) {
                lf.setProperty(ListStart, std::max(1, p.PnStart));
                if (!p.PnTxtB.isEmpty())
                    lf.setNumberPrefix(p.PnTxtB);
                lf.setNumberSuffix(p.PnTxtA);
            }
            *key = 2;
            return lf;
        }
        *key = 0;
        return lf;
    }

    void ApplyParagraph(const TPara& p, bool tableRow)
    {
        if (Plain) {
            PageBreakNext = false;
            return;
        }
        QTextBlockFormat f = BlockFormat(p, tableRow);
        PageBreakNext = false;
        int kind = 0;
        QTextListFormat lf = ListFormat(p, &kind);
        Cursor.setBlockFormat(f);
        if (kind <= 0) {
            PnList = nullptr;
            return;
        }
        if (kind == 1) {
            QPointer<QTextList>& slot = LsLists[{p.Ls, p.Ilvl}];
            if (slot)
                slot->add(Cursor.block());
            else
                slot = Cursor.createList(lf);
            PnList = nullptr;
            return;
        }
        QString key = QStringLiteral("%1|%2|%3|%4")
                          .arg(lf.style())
                          .arg(ListStartOf(lf))
                          .arg(lf.numberPrefix(), lf.numberSuffix());
        if (PnList && key == PnKey) {
            PnList->add(Cursor.block());
        } else {
            PnList = Cursor.createList(lf);
            PnKey = key;
        }
    }

    void EndParagraph(bool tableRow)
    {
        if (PendingBreak) {
            // the previous paragraph mark ended an empty paragraph
            Flush();
            NewBlock();
            PendingBreak = false;
        }
        Flush();
        ApplyParagraph(S().Para, tableRow);
        if (!Plain)
            Cursor.setBlockCharFormat(CharFormat(S().Char));
        PendingBreak = true;
        PendingCell = false;
        ParagraphHasContent = false;
        AnyParagraphEnded = true;
    }

    void Paragraph()
    {
        if (S().Para.InTable) {
            Text(QChar(0x2028));
            return;
        }
        EndParagraph(false);
    }

    void PageBreak()
    {
        if (ParagraphHasContent)
            EndParagraph(false);
        PageBreakNext = true;
    }

    void Cell()
    {
        if (PendingCell) {
            BeforeContent();
        }
        PendingCell = true;
        ParagraphHasContent = true;
    }

    void Row()
    {
        PendingCell = false;
        EndParagraph(true);
    }

    // ---- fields, pictures, objects ----

    void StartFieldResult()
    {
        SetDest(TDest::Text);
        QString inst = Fields.back().Inst.trimmed();
        if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
            return;
        QString rest = inst.mid(9).trimmed();
        QString url;
        if (rest.startsWith(QLatin1Char('"'))) {
            qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
            url = rest.mid(1, end < 0 ? -1 : end - 1);
        } else {
            url = rest.section(QLatin1Char(' '), 0, 0);
        }
        if (url.isEmpty() || Links.size() > 100000)
            return;
        Links.push_back(url);
        S().Char.Link = int(Links.size() - 1);
    }

    void InsertObject(QTextImageFormat format)
    {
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
        RunChar = TChar{};
        RunChar.Font = -2; // never equal: the next run starts afresh
    }

    void PictureEnded(const TState& parent)
    {
        if (Pict.Kind == pkNone || !IsTextDest(parent.Dest))
            return;
        if (Plain) {
            ObjectGroup.Emitted = ObjectGroup.Emitted || InObject;
            InsertObject(QTextImageFormat());
            return;
        }
        QByteArray data = Pict.Data;
        if (Pict.Kind == pkWmf) {
            auto span =
                TByteSpan(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
            if (WmfHasPlaceableHeader(span))
                data = data.mid(TWmfPlaceableHeader::Size);
        }
        QTextImageFormat format = MakePictureFormat(
            Pict.Kind, data, Pict.Sizes, Options.RenderPictures ? Cursor.document() : nullptr);
        if (InObject && !ObjectGroup.Emitted) {
            AddObjectProperties(format);
            ObjectGroup.Emitted = true;
        }
        InsertObject(format);
    }

    void AddObjectProperties(QTextImageFormat& format)
    {
        auto span = TByteSpan(reinterpret_cast<const uint8_t*>(ObjectGroup.Data.constData()),
                              size_t(ObjectGroup.Data.size()));
        QByteArray name = ObjectGroup.ClassName.trimmed();
        if (name.isEmpty())
            name = QByteArray::fromStdString(ClassNameFromOle1Data(span));
        format.setProperty(ObjectClassId, ClassIdFromOle1Data(span).ToBytes());
        format.setProperty(ObjectClassName, name);
        format.setProperty(ObjectData, ObjectGroup.Data);
        format.setProperty(ObjectW, ObjectGroup.ObjW);
        format.setProperty(ObjectH, ObjectGroup.ObjH);
    }

    void ObjectWithoutPicture()
    {
        if (Plain) {
            ObjectGroup.Emitted = true;
            InsertObject(QTextImageFormat());
            return;
        }
        TPictureSizes sizes;
        sizes.GoalW = ObjectGroup.ObjW;
        sizes.GoalH = ObjectGroup.ObjH;
        QTextImageFormat format = MakePictureFormat(
            pkWmf, QByteArray(), sizes, Options.RenderPictures ? Cursor.document() : nullptr);
        AddObjectProperties(format);
        ObjectGroup.Emitted = true;
        InsertObject(format);
    }

    void Finish()
    {
        Flush();
        if (PendingBreak)
            PendingBreak = false; // the last paragraph mark closes the last paragraph
        else if (ReplaceAll)
            ApplyParagraph(S().Para, false);
    }
};

} // namespace

bool LooksLikeRtf(std::string_view data)
{
    size_t i = 0;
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
    cursor.setBlockFormat(QTextBlockFormat());
    TRtfReader(cursor, true, options).Read(rtf);
    cursor.endEditBlock();
}

QString ReadRtfText(std::string_view rtf)
{
    QString text;
    text.reserve(qsizetype(rtf.size() / 2));
    QTextCursor none;
    TRtfReader(none, true, TRtfReadOptions{false}, &text).Read(rtf);
    return text;
}

void InsertRtf(QTextCursor& cursor, std::string_view rtf, const TRtfReadOptions& options)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    TRtfReader(cursor, false, options).Read(rtf);
    cursor.endEditBlock();
}
