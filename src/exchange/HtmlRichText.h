#pragma once
// HTML fragments and our rich text. Writing gives clean HTML: paragraphs,
// bold, italic, underline, sub- and superscript, lists, tables, links and
// pictures, no style attributes beyond alignment. Reading takes the HTML
// that platforms and their editors write (entities, inline styles for bold
// and italic, <b>/<i>/<strong>/<em>, lists, tables, links, pictures).

#include "exchange/ExchangeModel.h"

#include <string>
#include <string_view>
#include <vector>

class QTextDocument;

// The document's content as HTML. Each embedded picture becomes a file named
// `prefix` + number + extension ("bild1.png"); a metafile that holds only
// vector drawing becomes SVG, every other picture PNG. Objects that are no
// pictures are written as their picture and reported through `losses`.
// Numbers continue after the files already in `files`, so that the texts of
// one question can share the list.
std::string DocumentToHtml(const QTextDocument& document, const std::string& prefix,
                           std::vector<TExchangeFile>& files, std::vector<std::string>& losses);
// The paragraphs of the document as the rich-edit control counts them: a
// paragraph outside a table, or one row of a table.
int ParagraphCount(const QTextDocument& document);
// The HTML of `count` paragraphs from paragraph `first` (0-based, counted as
// ParagraphCount counts), written as DocumentToHtml writes the whole text.
std::string ParagraphsToHtml(const QTextDocument& document, int first, int count,
                             const std::string& prefix, std::vector<TExchangeFile>& files,
                             std::vector<std::string>& losses);
// True when the paragraph holds neither visible text nor a picture.
bool ParagraphIsEmpty(const QTextDocument& document, int paragraph);
// Replaces the document's content by the HTML; <img src="NAME"> takes the
// picture from `files` (embedded as a metafile holding the bitmap, at the
// given width and height). Pictures that are missing or unreadable are left
// out and reported through `losses` (so are pictures beyond the limits of
// ExchangeLimits.h, and SVG pictures that name other files). Nothing is read
// from anywhere but `files` and data: addresses. HTML that nests deeper than
// ExchangeLimits::MaxHtmlDepth raises ETavError.
void HtmlToDocument(QTextDocument& document, std::string_view html,
                    const std::vector<TExchangeFile>& files, std::vector<std::string>& losses);
