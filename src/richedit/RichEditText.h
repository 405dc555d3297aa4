#pragma once
// The parts of the rich-text storage that need nothing of the document
// store: plain text of RTF, RTF escaping, conversion between stored and
// control positions, the load filter for text blocks, streaming with the
// control, and composing the RTF that loads one picture block.

#include "richedit/IRichEditWindow.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class TStream;

// Plain text of RTF (objects as blanks), paragraphs separated by CR LF.
QString RtfToText(TStream& rtf);
QString RtfToText(std::string_view rtf);

// Every byte below 32, 127 and every byte from 128 becomes \'HH (upper-case
// hexadecimal); \, { and } get a backslash in front.
std::string StringToRtf(std::string_view win1252);
// The same for text; characters outside Windows-1252 become \uN?.
std::string StringToRtf(const QString& text);

// Stored positions count a paragraph break as two characters (CR LF), the
// control counts it as one.
int AdjustOldToNewCP(IRichEditWindow& window, int base, int stored);
int AdjustNewToOldCP(IRichEditWindow& window, int base, int position);

// The load filter for text blocks: a paragraph with a hanging indent
// ("\liL\fiF", L > 0, F < 0) gets a tab stop at L among its tab stops
// unless it has one there.
std::string RtfLoadFilter(std::string_view rtf);

// Streaming between BeginUpdate and EndUpdate. The control reads the whole
// stream first; when the stream raises, the control stays unchanged and the
// error is raised again to the caller.
void StreamIntoRichEdit(IRichEditWindow& window, uint32_t format, TStream& stream);
void StreamOutOfRichEdit(IRichEditWindow& window, uint32_t format, TStream& stream);

// Character format from a font: bold, italic, underline from its style; the
// mask covers bold, italic, underline, strike-out, protected, link, size,
// colour, face, offset and character set; automatic colour when `color` is
// invalid (the window-text colour).
void SetCharFormatFromFont(TCharFormat& format, const QFont& font, const QColor& color = {},
                           uint8_t charSet = 0);

// The 28-byte head of a picture block.
struct TPictureBlockHeader {
    static constexpr int Size = 28;
    static constexpr int32_t RawPositionFlag = 0x40000000;
    int32_t PicW = 0, PicH = 0;           // displayed size, HIMETRIC
    int32_t PicScaleX = 0, PicScaleY = 0; // percent
    int32_t PicWGoal = 0, PicHGoal = 0;   // natural size, twips
    int32_t Position = 0;                 // stored position, or raw with RawPositionFlag

    void WriteTo(uint8_t* out) const; // exactly Size bytes, little-endian
    static TPictureBlockHeader ReadFrom(const uint8_t* in);
};

// The object's metafile records (without placeable header) into `stream`
// and its placeable header (announcing the natural size) into `header`;
// returns the number of bytes written.
int64_t GetRichEditObjectMetafile(const TRichEditObject& object, TStream& stream,
                                  TWmfPlaceableHeader& header);

// The picture block head for an object shown at `extent` whose picture has
// the natural size `natural` (both HIMETRIC): scales and goal sizes with
// MulDiv rounding, position as given (the raw flag is the caller's).
TPictureBlockHeader MakePictureBlockHeader(QSize extent, QSize natural, int32_t position);

// What an object block holds.
struct TOleObjectBlock {
    TGuid ClassId;
    std::string ClassName;
    TBytes Data; // OLE 1 stream form
};

// The RTF that loads one picture block in place of the selected blank:
// font face and size and the alignment letter of the blank's formats, the
// \object group when `object` is given, the \pict group with the header's
// six sizes and the metafile as hexadecimal lines.
std::string ComposePictureRtf(const TPictureBlockHeader& header, TByteSpan metafile,
                              const TOleObjectBlock* object, const TCharFormat& charFormat,
                              const TParaFormat& paraFormat);
