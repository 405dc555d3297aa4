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
std::string DocumentToHtml(const QTextDocument& document, const std::string& prefix,
                           std::vector<TExchangeFile>& files, std::vector<std::string>& losses);
// Replaces the document's content by the HTML; <img src="NAME"> takes the
// picture from `files` (embedded as a metafile holding the bitmap, at the
// given width and height). Pictures that are missing or unreadable are left
// out and reported through `losses`.
void HtmlToDocument(QTextDocument& document, std::string_view html,
                    const std::vector<TExchangeFile>& files, std::vector<std::string>& losses);
