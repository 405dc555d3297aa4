#pragma once
// Data blocks: the payload of rich-text, picture and object properties is a
// method byte ("S"/"s" stored, "P" packed, "H" old packed form) and a body.

#include <string>

class TTavObj;

// The content of a data block (unpacked). Raises ETavError for damaged data.
std::string ReadDataBlock(TTavObj* node);
// Stores `content` in `node` as one change: stored below 89 expected bytes,
// packed otherwise.
void WriteDataBlock(TTavObj* node, const std::string& content, int expectedSize);
