/*
 * Turns stored RTF and text into what the rich edit control expects, and back. It produces plain
 * text from RTF with CR LF breaks and escapes Windows-1252 bytes and Unicode text into RTF. It
 * maps between stored positions, which count CR LF, and control positions, which count a lone CR,
 * and filters loaded RTF to add a tab stop at a hanging indent. It also wraps streaming in
 * BeginUpdate/EndUpdate, builds character formats from fonts, and packs picture block headers and
 * the RTF that loads one picture or object. The functions share no state; each works only on its
 * arguments or the given window.
 */
#include "richedit/RichEditText.h"

#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"
#include "support/MulDiv.h"
#include "support/Stream.h"
#include "support/Win1252.h"

#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace {

const char* UpperHex = "0123456789ABCDEF";

// Bytes outside printable ASCII, 127 included, become \'HH with the high nibble first, e.g. 0xE4
// gives \'E4; the three RTF special characters get a backslash so they read as literals.
void EscapeByte(std::string& out, uint8_t b)
{
    if (b < 32 || b >= 127) {
        out += "\\'";
        out += UpperHex[b >> 4];
        out += UpperHex[b & 15];
    } else {
        if (b == '\\' || b == '{' || b == '}')
            out += '\\';
        out += char(b);
    }
}

bool Matches(std::string_view s, size_t at, std::string_view word)
{
    return s.substr(at, word.size()) == word;
}

// A signed decimal number at `at`; false when there is none.
bool ParseNum(std::string_view s, size_t& at, int& value)
{
    size_t p = at;
    bool negative = p < s.size() && s[p] == '-';
    if (negative)
        ++p;
    size_t digits = p;
    int64_t v = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        // Digits past the cap are still consumed but no longer added, so a long run cannot
        // overflow the 64-bit accumulator; the clamp below then pins it to the int range, e.g.
        // "-99999999999" gives INT32_MIN.
        if (v < 1'000'000'000'000LL)
            v = v * 10 + (s[p] - '0');
        ++p;
    }
    if (p == digits)
        return false;
    v = negative ? -v : v;
    value = int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    // `at` moves only on success, so a caller whose parse fails keeps its position.
    at = p;
    return true;
}

// Little-endian: byte i holds bits 8i to 8i+7, the layout Get32 reads back.
void Put32(uint8_t* out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(uint32_t(v) >> (8 * i));
}
int32_t Get32(const uint8_t* in)
{
    return int32_t(uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 |
                   uint32_t(in[3]) << 24);
}

} // namespace

QString RtfToText(std::string_view rtf)
{
    QString read = ReadRtfText(rtf);
    // A first pass counts the breaks so the result is allocated at its final size, each break
    // taking two characters (CR LF) in the second pass.
    qsizetype breaks = 0;
    for (QChar ch : read)
        breaks += ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator;
    QString text(read.size() + breaks, Qt::Uninitialized);
    QChar* out = text.data();
    for (QChar ch : read) {
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator) {
            *out++ = QLatin1Char('\r');
            *out++ = QLatin1Char('\n');
        } else {
            *out++ = ch == QChar::ObjectReplacementCharacter ? QChar(QLatin1Char(' ')) : ch;
        }
    }
    return text;
}

QString RtfToText(TStream& rtf)
{
    std::vector<uint8_t> data = ReadToEnd(rtf);
    return RtfToText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::string StringToRtf(std::string_view win1252)
{
    std::string out;
    out.reserve(win1252.size() + 8);
    for (char c : win1252)
        EscapeByte(out, uint8_t(c));
    return out;
}

std::string StringToRtf(const QString& text)
{
    std::string out;
    for (QChar ch : text) {
        auto b = ch.isSurrogate() ? std::nullopt : UnicodeToWin1252(ch.unicode());
        if (b) {
            EscapeByte(out, *b);
        } else {
            out += "\\u" + std::to_string(int(int16_t(ch.unicode()))) + "?";
        }
    }
    return out;
}

// Walks the control's text from `base`, charging two stored characters for each lone CR (stored as
// CR LF) and one for anything else, until the stored count is used up; the number of characters
// walked is the control position. Example: stored 5 over "ab\rcd" charges 1, 1, 2, 1 and returns
// 4.
int AdjustOldToNewCP(IRichEditWindow& window, int base, int stored)
{
    if (stored < 1)
        return 0;
    // Each control character costs at most two stored ones, so twice `stored` characters are
    // enough; the sum is widened so it cannot overflow int.
    int64_t end = std::min<int64_t>(int64_t(base) + 2 * int64_t(stored), INT32_MAX);
    QString text = window.GetTextRange(base, int(end));
    int budget = stored, walked = 0;
    for (qsizetype i = 0; i < text.size() && budget > 0; ++i) {
        bool loneCr = text[i] == QLatin1Char('\r') &&
                      (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n'));
        budget -= loneCr ? 2 : 1;
        ++walked;
    }
    return walked;
}

// The reverse walk: each lone CR among the first `position` control characters adds one, e.g.
// position 3 over "ab\r" gives 4. Zero or negative positions give 0.
int AdjustNewToOldCP(IRichEditWindow& window, int base, int position)
{
    if (position < 1)
        return std::max(position, 0);
    QString text = window.GetTextRange(base, base + position);
    int result = position;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('\r') &&
            (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n')))
            ++result;
    return result;
}

// Each \li with a number is examined, and a \fi right after it supplies the first-line offset.
// Only when the indent is positive and the offset negative are the \tx words directly following
// checked, in order: stops below the indent are passed, a stop equal to it ends the search,
// otherwise \txL goes before the first larger stop or after the last. Example:
// "\li720\fi-360\tx360\tx1440" becomes "\li720\fi-360\tx360\tx720\tx1440".
std::string RtfLoadFilter(std::string_view rtf)
{
    std::string out;
    out.reserve(rtf.size() + 64);
    size_t copied = 0, at = 0;
    while ((at = rtf.find("\\li", at)) != std::string_view::npos) {
        size_t p = at + 3;
        int left = 0, first = 0;
        // A \li with no number after it (a longer control word) is skipped.
        if (!ParseNum(rtf, p, left)) {
            at = p;
            continue;
        }
        if (Matches(rtf, p, "\\fi")) {
            size_t q = p + 3;
            if (ParseNum(rtf, q, first))
                p = q;
        }
        at = p;
        if (!(left > 0 && first < 0))
            continue;
        bool found = false;
        for (;;) {
            size_t q = p + 3;
            int tab = 0;
            if (!Matches(rtf, p, "\\tx") || !ParseNum(rtf, q, tab))
                break;
            if (tab < left) {
                p = q;
                continue;
            }
            found = tab == left;
            break;
        }
        // Input up to the insertion point is copied unchanged; `copied` marks how far the input
        // has been emitted.
        out.append(rtf.substr(copied, p - copied));
        copied = p;
        if (!found)
            out += "\\tx" + std::to_string(left);
        at = p;
    }
    out.append(rtf.substr(copied));
    return out;
}

void StreamIntoRichEdit(IRichEditWindow& window, uint32_t format, TStream& stream)
{
    window.BeginUpdate();
    try {
        window.StreamIn(stream, format);
    } catch (...) {
        window.EndUpdate();
        throw;
    }
    window.EndUpdate();
}

void StreamOutOfRichEdit(IRichEditWindow& window, uint32_t format, TStream& stream)
{
    window.BeginUpdate();
    try {
        window.StreamOut(stream, format);
    } catch (...) {
        window.EndUpdate();
        throw;
    }
    window.EndUpdate();
}

void SetCharFormatFromFont(TCharFormat& format, const QFont& font, const QColor& color,
                           uint8_t charSet)
{
    format.Mask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK |
                  CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET;
    format.Effects = 0;
    if (font.bold())
        format.Effects |= CFE_BOLD;
    if (font.italic())
        format.Effects |= CFE_ITALIC;
    if (font.underline())
        format.Effects |= CFE_UNDERLINE;
    // Fonts sized in pixels report no point size, so 10 points is assumed; Height is in twips,
    // e.g. 10.5 pt gives 210.
    double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    format.Height = int32_t(std::lround(points * 20));
    format.Offset = 0;
    // Packed with red in the low byte, then green and blue, e.g. pure blue gives 0xFF0000.
    if (color.isValid())
        format.TextColor =
            uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
    else
        format.Effects |= CFE_AUTOCOLOR;
    format.CharSet = charSet;
    format.FaceName = font.family().left(31);
}

void TPictureBlockHeader::WriteTo(uint8_t* out) const
{
    // Seven four-byte fields in the order ReadFrom reads them, Size (28) bytes in all.
    const int32_t fields[7] = {PicW, PicH, PicScaleX, PicScaleY, PicWGoal, PicHGoal, Position};
    for (int i = 0; i < 7; ++i)
        Put32(out + 4 * i, fields[i]);
}

TPictureBlockHeader TPictureBlockHeader::ReadFrom(const uint8_t* in)
{
    TPictureBlockHeader h;
    h.PicW = Get32(in);
    h.PicH = Get32(in + 4);
    h.PicScaleX = Get32(in + 8);
    h.PicScaleY = Get32(in + 12);
    h.PicWGoal = Get32(in + 16);
    h.PicHGoal = Get32(in + 20);
    h.Position = Get32(in + 24);
    return h;
}

int64_t GetRichEditObjectMetafile(const TRichEditObject& object, TStream& stream,
                                  TWmfPlaceableHeader& header)
{
    // An empty stored natural size is taken from the metafile itself, in HIMETRIC (2540 per inch).
    QSize natural =
        object.NaturalSize.isEmpty() ? WmfNaturalSizeHimetric(object.Metafile) : object.NaturalSize;
    uint16_t inch = 1440;
    double wi = natural.width() / 2540.0, hi = natural.height() / 2540.0;
    // The placeable box is signed 16-bit, so the units per inch are halved from 1440 until both
    // sides fit. Example: 60000 HIMETRIC is about 23.6 inches, 34016 at 1440, so 720 is used and
    // the width becomes 17008.
    while (inch > 1 && (wi * inch > 32767 || hi * inch > 32767))
        inch = uint16_t(inch / 2);
    auto box = [&](double inches) {
        // Each side is at least one unit, so a tiny picture never gets an empty box.
        return int16_t(std::clamp(std::lround(inches * inch), 1L, 32767L));
    };
    header = TWmfPlaceableHeader::Make(0, 0, box(wi), box(hi), inch);
    stream.WriteBuffer(object.Metafile.data(), int64_t(object.Metafile.size()));
    return int64_t(object.Metafile.size());
}

TPictureBlockHeader MakePictureBlockHeader(QSize extent, QSize natural, int32_t position)
{
    TPictureBlockHeader h;
    h.PicW = extent.width();
    h.PicH = extent.height();
    // Scale is percent of the natural size, e.g. extent 1270 over natural 2540 gives 50.
    h.PicScaleX = MulDiv(h.PicW, 100, natural.width());
    h.PicScaleY = MulDiv(h.PicH, 100, natural.height());
    // HIMETRIC to twips is 1440 per 2540, e.g. 2540 gives 1440.
    h.PicWGoal = MulDiv(natural.width(), 1440, 2540);
    h.PicHGoal = MulDiv(natural.height(), 1440, 2540);
    h.Position = position;
    return h;
}

std::string ComposePictureRtf(const TPictureBlockHeader& header, TByteSpan metafile,
                              const TOleObjectBlock* object, const TCharFormat& charFormat,
                              const TParaFormat& paraFormat)
{
    // Indexed by Alignment modulo 4: 1, 2 and 3 pick \ql, \qr and \qc, and a multiple of 4 picks
    // \qj.
    static const char* letters[] = {"j", "l", "r", "c"};
    std::string out = "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fnil ";
    out += StringToRtf(charFormat.FaceName);
    out += ";}}\r\n\\pard\\q";
    out += letters[paraFormat.Alignment % 4];
    out += "\\plain\\f0\\fs";
    // Height is twips and \fs counts half-points, so it is divided by ten after adding 4, e.g. 200
    // gives 20.
    out += std::to_string((charFormat.Height + 4) / 10);
    if (object) {
        // The class name registered for the GUID is preferred; the block's own name is used when
        // none is found.
        std::string name = ClassNameFromGUID(object->ClassId);
        if (name.empty())
            name = object->ClassName;
        out += "{\\object\\objemb{\\*\\objclass ";
        out += StringToRtf(std::string_view(name));
        out += "}\\objw" + std::to_string(header.PicWGoal);
        out += "\\objh" + std::to_string(header.PicHGoal);
        out += "{\\*\\objdata \r\n";
        AddHexLines(out, object->Data);
        // The picture group becomes the object's \result; the "}}" below closes \result and
        // \object.
        out += "}{\\result";
    }
    out += "{\\pict\\wmetafile8";
    const std::pair<const char*, int32_t> words[] = {
        {"\\picw", header.PicW},           {"\\pich", header.PicH},
        {"\\picscalex", header.PicScaleX}, {"\\picscaley", header.PicScaleY},
        {"\\picwgoal", header.PicWGoal},   {"\\pichgoal", header.PicHGoal}};
    for (auto& [word, value] : words)
        out += word + std::to_string(value);
    out += " \r\n";
    AddHexLines(out, metafile);
    out += "}";
    if (object)
        out += "}}";
    out += "}\r\n";
    return out;
}
