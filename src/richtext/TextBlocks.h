#pragma once
// The stored forms of a rich text's picture and object blocks, read and
// written through the data-block streams. The text block itself is plain RTF.
//
// Picture block: the 28-byte head of TPictureBlockHeader (RichEditText.h),
// then the metafile records without placeable header.
// Object block: data offset (32 bits), class id (16 bytes), length of the
// class name (32 bits), the class name (8-bit, no terminator), and from the
// data offset on the object's OLE 1 data. All integers little-endian.

#include "richedit/RichEditText.h"
#include "store/TavValues.h"

#include <QSize>

#include <optional>
#include <string>

class TStream;
class TTavObj;

struct TPictureBlock {
    TPictureBlockHeader Header;
    TBytes Metafile;
};

// Nothing when the block holds fewer than 28 bytes.
std::optional<TPictureBlock> ReadPictureBlock(TTavObj* block);
void WritePictureBlock(TTavObj* block, const TPictureBlockHeader& header, TByteSpan metafile);

// Nothing when the head is incomplete, the name length is negative or the
// name would reach past the data offset. The data is what follows the data
// offset (empty when the offset lies beyond the block).
std::optional<TOleObjectBlock> ReadOleObjectBlock(TTavObj* block);
void WriteOleObjectBlock(TTavObj* block, const TOleObjectBlock& object);

// Natural size in HIMETRIC of a picture whose metafile came with `header`:
// the placeable box in its unit; a header that is missing, has no unit or an
// empty box leaves the size to the records (never empty, never a division
// by zero).
QSize PictureNaturalSize(const TWmfPlaceableHeader& header, TByteSpan records);

// `length` bytes of 8-bit text from the stream; with length -1 a 32-bit
// length is read first. Fewer bytes when the stream ends early.
std::string StringFromStream(TStream& stream, int32_t length);

// The character format of a logical font (SetCharFormatFromFont with the
// font's face, size, bold, italic and underline; automatic colour).
void SetCharFormatFromLogFont(TCharFormat& format, const TLogFont& font);
