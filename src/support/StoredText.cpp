/*
 * Converts stored Windows-1252 bytes to and from UTF-8 through the code-page helpers.
 */
#include "support/StoredText.h"

#include "support/Win1252.h"

TStoredText TStoredText::FromUtf8(std::string_view utf8)
{
    return TStoredText(Utf8ToWin1252OrRaise(utf8));
}

std::string TStoredText::ToUtf8() const
{
    return Win1252ToUtf8(FBytes);
}
