/*
 * Reads and writes the byte layouts of picture and object blocks through the block streams, with
 * little-endian 32-bit helpers, and derives picture sizes and character formats from metafile and
 * logical-font headers. Readers give nothing on a short head and clamp every length to what the
 * stream holds. Writers size the output stream to the whole block before writing.
 */
#include "richtext/TextBlocks.h"

#include "store/ObjectStreams.h"
#include "store/TavObj.h"
#include "support/MulDiv.h"
#include "support/Stream.h"
#include "support/Win1252.h"

#include <QFont>

#include <algorithm>
#include <cstring>

namespace {

// Object head: data offset at byte 0, class id at bytes 4 to 19, name length at byte 20.
constexpr int ObjectHeadSize = 24;

int32_t Get32(const uint8_t* in)
{
    return int32_t(uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 |
                   uint32_t(in[3]) << 24);
}

void Put32(uint8_t* out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(uint32_t(v) >> (8 * i));
}

} // namespace

std::optional<TPictureBlock> ReadPictureBlock(TTavObj* block)
{
    TObjectInputStream in(block);
    uint8_t head[TPictureBlockHeader::Size];
    // A block shorter than the fixed head is no picture; everything after the head is taken as the
    // metafile.
    if (ReadUpTo(in, head, sizeof head) < int64_t(sizeof head))
        return std::nullopt;
    TPictureBlock picture;
    picture.Header = TPictureBlockHeader::ReadFrom(head);
    picture.Metafile = ReadToEnd(in);
    return picture;
}

void WritePictureBlock(TTavObj* block, const TPictureBlockHeader& header, TByteSpan metafile)
{
    TObjectOutputStream out(block, int64_t(metafile.size()) + TPictureBlockHeader::Size);
    uint8_t head[TPictureBlockHeader::Size];
    header.WriteTo(head);
    out.WriteBuffer(head, sizeof head);
    out.WriteBuffer(metafile.data(), int64_t(metafile.size()));
    out.Flush();
}

std::optional<TOleObjectBlock> ReadOleObjectBlock(TTavObj* block)
{
    TObjectInputStream in(block);
    uint8_t head[ObjectHeadSize];
    if (ReadUpTo(in, head, sizeof head) < int64_t(sizeof head))
        return std::nullopt;
    int64_t dataOffset = Get32(head);
    int64_t nameLength = Get32(head + 20);
    // The name must fit between head and data: a 13-byte name needs a data offset of at least 37.
    if (nameLength < 0 || nameLength + ObjectHeadSize > dataOffset)
        return std::nullopt;
    TOleObjectBlock object;
    std::copy(head + 4, head + 20, object.ClassId.Bytes.begin());
    int64_t size = in.Size();
    object.ClassName = StringFromStream(
        in,
        int32_t(std::clamp<int64_t>(nameLength, 0, std::max<int64_t>(0, size - ObjectHeadSize))));
    // An offset at or past the end of the block leaves Data empty.
    if (dataOffset < size) {
        in.Seek(dataOffset, TSeekOrigin::Beginning);
        object.Data = ReadToEnd(in);
    }
    return object;
}

void WriteOleObjectBlock(TTavObj* block, const TOleObjectBlock& object)
{
    int32_t nameLength = int32_t(object.ClassName.size());
    TObjectOutputStream out(block, int64_t(object.Data.size()) + ObjectHeadSize + nameLength);
    uint8_t head[ObjectHeadSize];
    // The data starts right after the name, so the written offset is always 24 plus the name
    // length.
    Put32(head, ObjectHeadSize + nameLength);
    std::memcpy(head + 4, object.ClassId.Bytes.data(), 16);
    Put32(head + 20, nameLength);
    out.WriteBuffer(head, sizeof head);
    out.WriteBuffer(object.ClassName.data(), nameLength);
    out.WriteBuffer(object.Data.data(), int64_t(object.Data.size()));
    out.Flush();
}

QSize PictureNaturalSize(const TWmfPlaceableHeader& header, TByteSpan records)
{
    int width = header.Right - header.Left, height = header.Bottom - header.Top;
    if (header.IsPlaceable() && header.Inch > 0 && width > 0 && height > 0)
        return QSize(MulDiv(width, 2540, header.Inch), MulDiv(height, 2540, header.Inch));
    return WmfNaturalSizeHimetric(records);
}

std::string StringFromStream(TStream& stream, int32_t length)
{
    if (length == -1) {
        uint8_t prefix[4];
        if (ReadUpTo(stream, prefix, 4) < 4)
            return {};
        length = Get32(prefix);
    }
    if (length <= 0)
        return {};
    int64_t available = stream.Size() - stream.Position();
    // The length is clamped to the bytes left, so a corrupt length cannot allocate beyond the
    // stream.
    std::string text(size_t(std::clamp<int64_t>(length, 0, std::max<int64_t>(0, available))), '\0');
    text.resize(size_t(ReadUpTo(stream, text.data(), int64_t(text.size()))));
    return text;
}

void SetCharFormatFromLogFont(TCharFormat& format, const TLogFont& font)
{
    QFont f(QString::fromStdString(Win1252ToUtf8(font.FaceName)));
    // A negative height is the character height in pixels: -16 at 96 pixels per inch gives 12
    // points.
    int points = -MulDiv(font.Height, 72, ScreenPixelsPerInch());
    if (points < 0) // a positive height is the cell height, not the character height
        points = -points;
    // A zero height falls back to 10 points.
    f.setPointSize(points > 0 ? points : 10);
    // 550 lies between medium (500) and semibold (600), so semibold and heavier show bold.
    f.setBold(font.Weight >= 550);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    SetCharFormatFromFont(format, f);
}
