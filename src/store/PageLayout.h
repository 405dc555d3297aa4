#pragma once
// The page layout of an exam or template, stored as the text of its `slay`
// child: margins, spacing, numbering, box placement and the optional
// difficulty and reference-number lines. The question editor breaks its
// lines like this page; the sheet builder composes the exam sheets with it.
//
// The text is 8-bit: "(L,T,R,B),spacing,(number indent),(box left,box
// indent),(f9,f10,f11),difficulty flags,(n,prefix),(n,suffix),reference
// flags,(n,prefix),(n,suffix)", each text with its length in front so that
// it may hold any character. Texts written by older versions end after the
// third group or after any complete later field; the missing fields keep
// their defaults. A text that does not parse loads as the defaults.

#include "store/TavDefs.h"
#include "support/StoredText.h"

#include <cstdint>
#include <string>

class TTavObj;

struct TLayoutMargins {
    int32_t Left, Top, Right, Bottom;
};

struct TPageLayout {
    // Lengths in twips.
    TLayoutMargins Margins{1134, 1134, 1134, 1134};
    int32_t Spacing = 1;        // empty paragraphs before every question but the first
    int32_t NumberIndent = 425; // 0: questions are not numbered
    int32_t BoxLeft = 425;
    int32_t BoxIndent = 425;
    int32_t Reserved[3] = {198, 198, 18}; // kept as read, used by nothing else
    int32_t DifficultyFlags = 0;          // bit 1 question sheet, bit 0 solution sheet
    TStoredText DifficultyPrefix = TStoredText::FromBytes("[");
    TStoredText DifficultySuffix = TStoredText::FromBytes("]");
    int32_t ReferenceFlags = 0;
    TStoredText ReferencePrefix = TStoredText::FromBytes("\xAB");
    TStoredText ReferenceSuffix = TStoredText::FromBytes("\xBB");

    void SetDefaults() { *this = TPageLayout(); }
    TLayoutMargins GetMargins() const { return Margins; }

    // The stored text of the layout.
    std::string Format() const;
    // Defaults first; an empty text keeps them. False (with the defaults)
    // when the text does not parse.
    bool Parse(const std::string& text);

    // From the `slay` node (none: the defaults, success).
    bool LoadLayout(TTavObj* layoutNode);
    // Stores the text as the string child `key` of `node` (created if needed).
    void SaveLayout(TTavObj* node, TTavKey key) const;
};
