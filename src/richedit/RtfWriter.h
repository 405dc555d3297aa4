#pragma once
// Writing RTF from a QTextDocument: plain RTF 1.x in Windows-1252 with font
// and colour tables; characters outside the code page as \uN?. What it writes
// reads back through RtfReader.h to the same document (formats, not bytes).
//
// Embedded objects are written either as one blank each (the form stored in
// text blocks) or as the groups that load them again: a \pict group
// (\wmetafile8 with \picw, \pich, \picscalex, \picscaley, \picwgoal,
// \pichgoal for metafiles; PNG, JPEG, DIB and EMF pictures in their own form)
// and, for OLE objects, an \object group with \objclass, \objw, \objh,
// \objdata and the picture as \result.

#include "richedit/Wmf.h"

#include <string>

class QTextDocument;
class QTextFormat;

enum class TRtfObjectMode { Blanks, Groups };

struct TRtfWriteOptions {
    TRtfObjectMode Objects = TRtfObjectMode::Blanks;
};

std::string WriteRtf(const QTextDocument& document, const TRtfWriteOptions& options = {});
// The characters [from, to) only (to < 0: to the end). A paragraph whose
// break lies inside the range is written with its paragraph mark.
std::string WriteRtf(const QTextDocument& document, int from, int to,
                     const TRtfWriteOptions& options = {});

// The picture group of one embedded object, and the whole object group (the
// picture group alone for static pictures); `document` supplies the image of
// pictures that came without picture bytes.
std::string PictGroupRtf(const QTextFormat& format, const QTextDocument* document = nullptr);
std::string ObjectGroupRtf(const QTextFormat& format, const QTextDocument* document = nullptr);

// Bytes as lines of two lower-case hexadecimal digits per byte, 64 bytes a
// line, each line ended by CR LF.
void AddHexLines(std::string& out, TByteSpan bytes);
