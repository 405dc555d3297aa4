#pragma once
// Laying a rich text out on the pages of a device and drawing it there.
//
// The formats of the document hold lengths in units of 1/96 inch (twips / 15:
// indents, spacing, tab stops, picture sizes). The layout runs at that
// resolution, with the fonts resolved at 96 per inch as well, and the pages
// are drawn scaled to the device's resolution, so that every length comes out
// at its true size on a printer or in a PDF, whatever the device's dots per
// inch (the layout itself runs at a multiple of that resolution, the lengths
// scaled alike, so that font metrics rounded to layout pixels stay exact
// enough). The layout also follows the word processors where Qt's own does not:
// space after a paragraph and space before the next add up, and sub- and
// superscript are set at 58 % of the size, raised by 33 % or lowered by 8 %,
// and list numbers and bullets are text at the first-line indent followed by
// a tab, as the writing program showed them where the RTF says.

#include <QMarginsF>

class QPagedPaintDevice;
class QPainter;
class QRectF;
class QTextDocument;

// Draws the document on the device's pages (from the current one on),
// within the margins (millimetres); returns the number of pages.
int PrintRichText(const QTextDocument& document, QPagedPaintDevice& device,
                  const QMarginsF& marginsMm = QMarginsF(20, 20, 20, 20));

// A copy of the document prepared for a device: the rules above, lengths in
// the layout's units.
QTextDocument* CloneForDevice(const QTextDocument& document);

// Units per inch of the layout of a document from CloneForDevice.
double RichTextLayoutDpi();

// Draws the part `clip` (layout units) of a document from CloneForDevice,
// with the painter already mapping layout units to the device.
void DrawLaidOutRichText(QPainter& painter, const QTextDocument& clone, const QRectF& clip);
