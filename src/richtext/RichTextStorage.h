#pragma once
// Moving rich texts between the nodes of a document and a rich-text control.
//
// A text of the owner node `node` under the text key `key` (frag, antw, frgx,
// antx, kopf, fuss, eblg) is stored as three kinds of child:
// - the text block (key itself): the RTF with one blank where each embedded
//   picture or object stands;
// - picture block N (picture letter of the key, number N = 1..K, in text
//   order): its display sizes, its position and its metafile (TextBlocks.h);
// - object block N (object letter, same N) for real objects only: the class
//   and the OLE 1 data, kept byte for byte.
// Positions in picture blocks are stored positions (a paragraph break
// counted as two characters), or raw control positions with bit 30 set.
// These functions are the only readers and writers of the three blocks.

#include "richedit/IRichEditWindow.h"
#include "store/TavDefs.h"

#include <QString>

class TTavObj;

// Replaces the control's content by the stored text with its pictures; with
// no node the control is left empty. Clears the modified flag and the undo
// buffer and puts the caret at the start.
void LoadFullTextIntoMemo(IRichEditWindow& window, TTavObj* node, TTavKey key);
// Appends the stored text with its pictures and a paragraph break at the end.
void AppendFullTextToMemo(IRichEditWindow& window, TTavObj* node, TTavKey key);

// The RTF of the text block alone (through the load filter), replacing all
// content or the selection. Key 0 takes `node` as the text block; no node
// loads nothing.
void LoadTextIntoMemo(IRichEditWindow& window, TTavObj* node, TTavKey key);
void AddTextToMemo(IRichEditWindow& window, TTavObj* node, TTavKey key);

// Puts every picture block of `pictureLetter` (with its object block) in
// place of its blank; positions count from `base`.
void LoadGraphicsIntoMemo(IRichEditWindow& window, TTavObj* node, char pictureLetter, int base);
// One picture block; a block shorter than its head is skipped, an object
// block whose head does not check out loads as the picture alone.
void LoadGraphicIntoMemo(IRichEditWindow& window, TTavObj* pictureBlock, TTavObj* objectBlock,
                         int base);

// Stores the control's text: the text block, then picture blocks 1..K and
// object blocks for the real objects among them; blocks of the text's
// letters numbered outside 1..K are deleted. With `keepRawPositions` the
// picture positions are stored as raw control positions.
void SaveFullTextFromMemo(IRichEditWindow& window, TTavObj* node, TTavKey key,
                          bool keepRawPositions);
void SaveTextFromMemo(IRichEditWindow& window, TTavObj* node, TTavKey key);
void SaveGraphicsFromMemo(IRichEditWindow& window, TTavObj* node, char pictureLetter,
                          bool keepRawPositions);

// Mode 0 closes every object without saving, 1 and 2 save changed ones.
void CloseRichEditObjects(IRichEditWindow& window, int mode);

// Plain text (CR LF between paragraphs, a blank per object) of the text
// block `key` of `node` (key 0: `node` is the text block); empty without one.
QString StoredTextToPlain(TTavObj* node, TTavKey key);
// The RTF of a text block, unpacked.
std::string StoredRtf(TTavObj* node, TTavKey key);
