#pragma once
// Helpers of the rich-text storage tests: the application object (fonts and
// painting need it), fixtures, and controls filled by hand.

#include "../TestFixtures.h"
#include "richedit/RichEditWindow.h"

#include <QString>

#include <memory>
#include <ostream>
#include <string>

// A hidden control holding `text` (CR for paragraph breaks).
std::unique_ptr<TTextDocumentRichEditWindow> WindowWithText(const QString& text);
// Streams RTF into the control, replacing everything.
void LoadRtf(IRichEditWindow& window, const std::string& rtf);
// A static picture of w x h pixels (a metafile with one bitmap), and a real
// object (the formula of the pictures fixture, with its OLE 1 data).
TRichEditObject StaticPicture(int w, int h);
TRichEditObject FormulaObject();
// Inserts the object at `position` (-1: at the end).
void InsertObjectAt(IRichEditWindow& window, int position, const TRichEditObject& object);

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}
