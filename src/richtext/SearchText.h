#pragma once
// The plain text of stored rich texts for the full-text search.

#include "store/SearchEngine.h"

// The visible text of an RTF text as Windows-1252 bytes; usable from
// several threads at once.
const ITavPlainText& RichTextPlainText();
// The tools of a search over rich texts (plain text from this layer).
TSearchTools RichTextSearchTools(int workers = -1);
