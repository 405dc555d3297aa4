#pragma once
// The rich-text control as the rich-text storage sees it. Where the Windows
// control takes raw messages, this interface has one typed operation each.
//
// Character positions count as the Windows rich-edit control counts them: a
// paragraph break (CR), a tab, a line break (VT) and an embedded object each
// take one character; the text length excludes the final paragraph mark.
// Text read from the control uses CR for paragraph breaks, VT (0x0B) for line
// breaks and U+FFFC for objects.

#include "richedit/RichEditObject.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class TStream;

// Mask and effect bits of a character format (the values of CHARFORMAT2).
enum : uint32_t {
    CFM_BOLD = 0x00000001,
    CFM_ITALIC = 0x00000002,
    CFM_UNDERLINE = 0x00000004,
    CFM_STRIKEOUT = 0x00000008,
    CFM_PROTECTED = 0x00000010,
    CFM_LINK = 0x00000020,
    CFM_HIDDEN = 0x00000100,
    CFM_SUBSCRIPT = 0x00030000, // with CFM_SUPERSCRIPT
    CFM_SUPERSCRIPT = 0x00030000,
    CFM_UNDERLINETYPE = 0x00800000,
    CFM_BACKCOLOR = 0x04000000,
    CFM_CHARSET = 0x08000000,
    CFM_OFFSET = 0x10000000,
    CFM_FACE = 0x20000000,
    CFM_COLOR = 0x40000000,
    CFM_SIZE = 0x80000000,
    CFM_ALL = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK |
              CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET,

    CFE_BOLD = CFM_BOLD,
    CFE_ITALIC = CFM_ITALIC,
    CFE_UNDERLINE = CFM_UNDERLINE,
    CFE_STRIKEOUT = CFM_STRIKEOUT,
    CFE_PROTECTED = CFM_PROTECTED,
    CFE_LINK = CFM_LINK,
    CFE_HIDDEN = CFM_HIDDEN,
    CFE_SUBSCRIPT = 0x00010000,
    CFE_SUPERSCRIPT = 0x00020000,
    CFE_AUTOBACKCOLOR = CFM_BACKCOLOR,
    CFE_AUTOCOLOR = CFM_COLOR,
};

// A character format record. Sizes in twips; colours as 0x00BBGGRR.
struct TCharFormat {
    uint32_t Mask = 0;
    uint32_t Effects = 0;
    int32_t Height = 0; // twips
    int32_t Offset = 0; // twips, raised text positive
    uint32_t TextColor = 0;
    uint32_t BackColor = 0;
    uint8_t CharSet = 0;
    uint8_t UnderlineType = 0; // RichText::TUnderlineKind
    QString FaceName;          // at most 31 characters
};

// Mask bits of a paragraph format (the values of PARAFORMAT2).
enum : uint32_t {
    PFM_STARTINDENT = 0x00000001,
    PFM_RIGHTINDENT = 0x00000002,
    PFM_OFFSET = 0x00000004,
    PFM_ALIGNMENT = 0x00000008,
    PFM_TABSTOPS = 0x00000010,
    PFM_NUMBERING = 0x00000020,
    PFM_SPACEBEFORE = 0x00000040,
    PFM_SPACEAFTER = 0x00000080,
    PFM_LINESPACING = 0x00000100,
    PFM_PAGEBREAKBEFORE = 0x00400000,
    PFM_NUMBERINGSTYLE = 0x00002000,
    PFM_NUMBERINGTAB = 0x00004000,
    PFM_NUMBERINGSTART = 0x00008000,
    PFM_ALL = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS |
              PFM_NUMBERING | PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_LINESPACING |
              PFM_PAGEBREAKBEFORE | PFM_NUMBERINGSTYLE | PFM_NUMBERINGSTART,
};

enum : uint16_t { PFA_LEFT = 1, PFA_RIGHT = 2, PFA_CENTER = 3, PFA_JUSTIFY = 4 };
enum : uint16_t {
    PFN_NONE = 0,
    PFN_BULLET = 1,
    PFN_ARABIC = 2,
    PFN_LCLETTER = 3,
    PFN_UCLETTER = 4,
    PFN_LCROMAN = 5,
    PFN_UCROMAN = 6,
};
enum : uint16_t {
    PFNS_PAREN = 0x000,
    PFNS_PARENS = 0x100,
    PFNS_PERIOD = 0x200,
    PFNS_PLAIN = 0x300
};

// A paragraph format record. Indents in twips: StartIndent is the first
// line's indent, Offset the other lines' indent relative to the first line.
struct TParaFormat {
    uint32_t Mask = 0;
    uint16_t Numbering = PFN_NONE;
    int16_t NumberingStart = 1;
    uint16_t NumberingStyle = PFNS_PERIOD;
    int32_t StartIndent = 0;
    int32_t RightIndent = 0;
    int32_t Offset = 0;
    uint16_t Alignment = PFA_LEFT;
    // Tab stops: position in twips in the low 24 bits, alignment (0 left,
    // 1 centre, 2 right, 3 decimal) in bits 24-27, leader in bits 28-31.
    std::vector<int32_t> Tabs;
    int32_t SpaceBefore = 0;
    int32_t SpaceAfter = 0;
    int32_t LineSpacing = 0;     // twips, or in 1/20 lines with rule 5
    uint8_t LineSpacingRule = 0; // 0 single, 1 1.5, 2 double, 3 at least, 4 exactly, 5 multiple
    bool PageBreakBefore = false;
};

// Stream formats and flags (the values of the control's streaming messages).
enum : uint32_t {
    SF_TEXT = 0x0001,
    SF_RTF = 0x0002,
    SF_RTFNOOBJS = 0x0003,
    SF_UNICODE = 0x0010,
    SFF_SELECTION = 0x8000,
};

class IRichEditWindow {
public:
    virtual ~IRichEditWindow() = default;

    // Suspends and resumes redrawing (nestable).
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Removes all content.
    virtual void Clear() = 0;
    // Lays the content out again from `position` on.
    virtual void Reformat(int position) = 0;
    virtual QRect GetClientRect() = 0;

    // Selection; (-1, -1) puts the caret at the end, end -1 means the end.
    virtual void SetSelection(int start, int end) = 0;
    virtual void GetSelection(int& start, int& end) = 0;

    // Formats: Get* leave mask bits clear where the selection is not uniform.
    virtual TCharFormat GetSelectionCharFormat() = 0;
    virtual void SetSelectionCharFormat(const TCharFormat& format) = 0;
    virtual void SetDefaultCharFormat(const TCharFormat& format) = 0;
    virtual void SetAllCharFormat(const TCharFormat& format) = 0;
    virtual TParaFormat GetParaFormat() = 0;
    virtual void SetParaFormat(const TParaFormat& format) = 0;

    // Streaming. In: SF_RTF or SF_TEXT (Windows-1252, or UTF-16 with
    // SF_UNICODE), SFF_SELECTION replaces the selection instead of all;
    // the whole stream is read before anything changes, so a stream that
    // raises leaves the content as it was. Out: SF_RTF (objects as groups),
    // SF_RTFNOOBJS (objects as one blank each), SF_TEXT (CR LF between
    // paragraphs; Windows-1252 or UTF-16 with SF_UNICODE); SFF_SELECTION
    // writes the selection only.
    virtual void StreamIn(TStream& source, uint32_t format) = 0;
    virtual void StreamOut(TStream& target, uint32_t format) = 0;

    // Text of [start, end) (end -1: to the end) as the control counts it.
    virtual QString GetTextRange(int start, int end) = 0;
    virtual int GetTextLength() = 0;
    virtual bool GetModify() = 0;
    virtual void SetModify(bool modified) = 0;
    virtual void EmptyUndoBuffer() = 0;
    virtual QPoint GetScrollPos() = 0;
    virtual void SetScrollPos(QPoint position) = 0;

    // Embedded objects, in text order.
    virtual int GetObjectCount() = 0;
    virtual TRichEditObject GetObject(int index) = 0;
    // Replaces the selection by the object (its Position is ignored).
    virtual void InsertObject(const TRichEditObject& object) = 0;
    // Closes the objects' servers (mode 0 without saving, 1 and 2 saving
    // changed ones). Objects here are never active, so nothing changes.
    virtual void CloseObjects(int mode) = 0;
};
