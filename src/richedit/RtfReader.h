#pragma once
// Reading RTF into a QTextDocument.
//
// Accepts what the Windows rich-edit control (3.0 and later) and common word
// processors write. Rules that are not obvious:
// - Character positions stay those of the rich-edit control: a paragraph
//   break, a tab, a line break (\line, U+2028) and an embedded object each
//   take one character. Therefore a table row becomes one paragraph whose
//   cells are separated by tabs (as rich-edit 3.0 shows simple tables), with
//   the cell boundaries kept as a paragraph property for writing back.
// - The paragraph mark of the last paragraph is not a paragraph of its own:
//   "A\par}" reads as one paragraph "A", as word processors open it.
// - \page starts the next paragraph on a new page (page-break-before); it
//   adds no character of its own.
// - Field results are kept as text; a HYPERLINK field becomes an anchor.
// - Pictures (\pict: metafile, EMF, PNG, JPEG, DIB) and \object groups become
//   embedded objects (RichEditObject.h). Unknown destinations are skipped.
// - 8-bit text (plain bytes and \'hh) is in the code page of the current
//   font's \fcharset, else of \ansicpg (Windows-1252 without one); East
//   Asian code pages take two bytes per character. Symbol fonts keep their
//   codes in the document (the font draws them); the plain text gets the
//   Unicode characters they show. {\*\fname ...} names the face.
// Malformed input never fails: unbalanced braces, truncated escapes, absurd
// numbers and deep nesting are tolerated, the text read so far is kept.

#include <QString>

#include <string_view>

class QTextCursor;
class QTextDocument;

struct TRtfReadOptions {
    // Add a rendered image of each picture as a document resource (for
    // display); off where only the text or the structure is needed.
    bool RenderPictures = true;
};

// Replaces the whole content of the document.
void ReadRtf(QTextDocument& document, std::string_view rtf, const TRtfReadOptions& options = {});
// Replaces the cursor's selection; the cursor ends after the inserted text.
// Paragraphs ended inside the RTF take its paragraph formats; the text after
// the last paragraph mark merges into the paragraph at the cursor.
void InsertRtf(QTextCursor& cursor, std::string_view rtf, const TRtfReadOptions& options = {});
// The text alone, as ReadRtf would give it without building a document:
// paragraphs separated by U+2029, line breaks U+2028, objects U+FFFC.
QString ReadRtfText(std::string_view rtf);
// The text of a document in the same form: paragraphs separated by U+2029,
// the cells of a table row by tabs (merged cells counting as the cells they
// cover), each row a paragraph.
QString DocumentText(const QTextDocument& document);
// True when the data starts like RTF ("{\rtf", leading white space allowed).
bool LooksLikeRtf(std::string_view data);
