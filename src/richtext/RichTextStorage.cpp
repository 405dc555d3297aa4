/*
 * Moves a text entry between the store and a rich-edit control: the text as a stored RTF block,
 * pictures as numbered picture blocks, each optionally paired with an OLE object block of the same
 * number under the object letter. Loading streams the RTF in, then reads each picture block,
 * places it at its stored position and streams it in as picture RTF, restoring the surrounding
 * character and paragraph format; unreadable blocks are counted and reported in one warning.
 * Saving writes the RTF without objects, deletes numbered blocks beyond the control's object
 * count, and writes one picture block per object from 1 upward, plus an object block only for
 * objects with OLE 1 data. TUpdateGuard keeps redrawing off even when an error leaves early.
 */
#include "richtext/RichTextStorage.h"

#include "richedit/RichEditText.h"
#include "richtext/TextBlocks.h"
#include "store/DataBlock.h"
#include "store/ObjectStreams.h"
#include "store/TavFile.h"
#include "store/TavObj.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/Stream.h"
#include "support/UserInteraction.h"

#include <algorithm>
#include <vector>

namespace {

// Redrawing stays off while the guard lives, also when an error leaves early.
class TUpdateGuard {
public:
    explicit TUpdateGuard(IRichEditWindow& window) : W(window) { W.BeginUpdate(); }
    ~TUpdateGuard() { W.EndUpdate(); }
    // Copies are forbidden so each BeginUpdate is matched by exactly one EndUpdate.
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    IRichEditWindow& W;
};

// Key 0 means the node itself holds the text; any other key names its child.
TTavObj* TextBlock(TTavObj* node, TTavKey key)
{
    return key == 0 ? node : Child(node, key);
}

// Every paragraph attribute at its default, numbering from 1.
void ResetParagraphFormat(IRichEditWindow& window)
{
    TParaFormat format;
    format.Mask = PFM_ALL;
    format.NumberingStart = 1;
    window.SetParaFormat(format);
}

// The document's standard font as a character format.
TCharFormat StandardCharFormat(TTavObj* node)
{
    // The standard font lives at the file's root under stdf, not at the node.
    TTavObj* root = node && node->File ? node->File->Root : nullptr;
    TCharFormat format;
    SetCharFormatFromLogFont(format, ObjGetFont(root, Keys::stdf));
    return format;
}

void StreamTextBlock(IRichEditWindow& window, TTavObj* node, TTavKey key, uint32_t flags)
{
    // A null node streams an empty document; stored RTF passes through RtfLoadFilter before
    // reaching the control, and SFF_SELECTION in flags sends it into the selection.
    std::string rtf = node ? RtfLoadFilter(StoredRtf(node, key)) : std::string();
    TConstMemoryStream stream(rtf.data(), false, int64_t(rtf.size()));
    StreamIntoRichEdit(window, SF_RTF | flags, stream);
}

// RTF carries an object's class id only inside OLE 1 data that holds a
// compound file; for other objects the class registry would supply it. There
// is none here, so the id of the object block is given back to the object.
void KeepStoredClassId(IRichEditWindow& window, int position, const TGuid& classId)
{
    // Only the first object not before `position` is examined. When it sits exactly there, lacks a
    // class id and has OLE data, it is inserted again with the stored id over its one-character
    // selection.
    for (int i = 0, count = window.GetObjectCount(); i < count; ++i) {
        TRichEditObject object = window.GetObject(i);
        if (object.Position < position)
            continue;
        if (object.Position == position && object.ClassId.IsNull() && !object.OleData.empty()) {
            object.ClassId = classId;
            window.SetSelection(position, position + 1);
            window.InsertObject(object);
        }
        return;
    }
}

// Loads one picture block (with its object block); a block whose data
// cannot be read is left out. Returns the number of blocks left out.
int LoadGraphic(IRichEditWindow& window, TTavObj* pictureBlock, TTavObj* objectBlock, int base);

void WarnDamagedBlocks(int count)
{
    // Zero or fewer damaged blocks show nothing; count chooses between the singular and plural
    // texts separated by '|'.
    if (count <= 0)
        return;
    UserInteraction().Message(
        TMsgKind::Warning,
        NewFormat(count,
                  "Ein Bild oder Objekt des Textes ist beschädigt und wird nicht angezeigt.|"
                  "{0} Bilder oder Objekte des Textes sind beschädigt und werden nicht angezeigt.",
                  {count}),
        TMsgButtons::Ok);
}

char PictureLetterOf(TTavKey key)
{
    // A key without a picture letter yields 0, which the assertion rejects.
    char letter = PictureTagFromObjectKey(key);
    TAV_ASSERT(letter != 0);
    return letter;
}

} // namespace

// Resetting the formats first makes the standard font apply to text without its own formatting.
// The modify flag, undo buffer, caret and scroll are reset last, so the load itself is neither a
// change nor an undoable step; with a null node the control is left empty.
void LoadFullTextIntoMemo(IRichEditWindow& window, TTavObj* node, TTavKey key)
{
    TUpdateGuard update(window);
    window.Clear();
    if (node) {
        ResetParagraphFormat(window);
        TCharFormat standard = StandardCharFormat(node);
        window.SetDefaultCharFormat(standard);
        window.SetAllCharFormat(standard);
        LoadTextIntoMemo(window, node, key);
        LoadGraphicsIntoMemo(window, node, PictureLetterOf(key), 0);
    }
    window.SetModify(false);
    window.EmptyUndoBuffer();
    window.SetSelection(0, 0);
    window.SetScrollPos(QPoint(0, 0));
}

void AppendFullTextToMemo(IRichEditWindow& window, TTavObj* node, TTavKey key)
{
    if (!node)
        return;
    TUpdateGuard update(window);
    // (-1, -1) puts the caret at the end, so base becomes the length of the existing text and
    // offsets the positions of the appended pictures.
    window.SetSelection(-1, -1);
    int base = 0, end = 0;
    window.GetSelection(base, end);
    ResetParagraphFormat(window);
    window.SetSelectionCharFormat(StandardCharFormat(node));
    AddTextToMemo(window, node, key);
    LoadGraphicsIntoMemo(window, node, PictureLetterOf(key), base);
    window.SetSelection(-1, -1);
    // A paragraph break goes at the very end, so the next appended entry starts a new paragraph.
    static const char paragraphBreak[] = "\r";
    TConstMemoryStream text(paragraphBreak, false, 1);
    window.StreamIn(text, SF_TEXT | SFF_SELECTION);
    window.SetSelection(-1, -1);
}

void LoadTextIntoMemo(IRichEditWindow& window, TTavObj* node, TTavKey key)
{
    StreamTextBlock(window, node, key, 0);
}

void AddTextToMemo(IRichEditWindow& window, TTavObj* node, TTavKey key)
{
    StreamTextBlock(window, node, key, SFF_SELECTION);
}

// Picture blocks of one letter are walked in order; each number finds its object block under the
// matching object letter, and letter 0 means there are none. The control is reformatted from base
// before any position is converted.
void LoadGraphicsIntoMemo(IRichEditWindow& window, TTavObj* node, char pictureLetter, int base)
{
    TTavObj* picture = node ? node->FirstOfLetter(pictureLetter) : nullptr;
    if (!picture)
        return;
    char objectLetter = OleObjectForPictureTag(pictureLetter);
    TUpdateGuard update(window);
    window.Reformat(base);
    int damaged = 0;
    for (; picture; picture = picture->NextOfKind()) {
        int number = GET_TYPE_NO(picture->Key);
        TTavObj* object = objectLetter ? Child(node, MAKETYPE_NO(objectLetter, number)) : nullptr;
        damaged += LoadGraphic(window, picture, object, base);
    }
    WarnDamagedBlocks(damaged);
}

void LoadGraphicIntoMemo(IRichEditWindow& window, TTavObj* pictureBlock, TTavObj* objectBlock,
                         int base)
{
    WarnDamagedBlocks(LoadGraphic(window, pictureBlock, objectBlock, base));
}

namespace {

// A picture block that fails to read counts as one damaged block; one that yields nothing counts
// none.
int LoadGraphic(IRichEditWindow& window, TTavObj* pictureBlock, TTavObj* objectBlock, int base)
{
    int damaged = 0;
    std::optional<TPictureBlock> picture;
    try {
        picture = ReadPictureBlock(pictureBlock);
    } catch (const ETavError&) {
        return 1;
    }
    if (!picture)
        return 0;
    int32_t stored = picture->Header.Position;
    // With RawPositionFlag set, the low 30 bits are the character position itself; otherwise the
    // stored position is converted from the old counting from base.
    int position = (stored & TPictureBlockHeader::RawPositionFlag)
                       ? (stored & 0x3FFFFFFF)
                       : AdjustOldToNewCP(window, base, stored);
    // Capped below INT32_MAX so start + 1 still fits an int.
    int start = int(std::min<int64_t>(int64_t(base) + position, INT32_MAX - 1));
    window.SetSelection(start, start + 1);
    // A raw position past the end of the text puts the picture at the end.
    int end = start;
    window.GetSelection(start, end);
    // The format of the character the picture replaces is kept and reapplied afterwards, so
    // inserting the picture RTF does not change the text around it.
    TCharFormat charFormat = window.GetSelectionCharFormat();
    TParaFormat paraFormat = window.GetParaFormat();
    std::optional<TOleObjectBlock> object;
    try {
        if (objectBlock)
            object = ReadOleObjectBlock(objectBlock);
    } catch (const ETavError&) {
        // An unreadable object block still lets the picture load, but counts as damaged.
        ++damaged; // the picture alone
    }
    std::string rtf = ComposePictureRtf(picture->Header, picture->Metafile,
                                        object ? &*object : nullptr, charFormat, paraFormat);
    TConstMemoryStream stream(rtf.data(), false, int64_t(rtf.size()));
    StreamIntoRichEdit(window, SF_RTF | SFF_SELECTION, stream);
    if (object && !object->ClassId.IsNull())
        KeepStoredClassId(window, start, object->ClassId);
    // The inserted picture is selected again so the kept formats land on its character.
    window.SetSelection(start, start + 1);
    window.SetSelectionCharFormat(charFormat);
    window.SetParaFormat(paraFormat);
    return damaged;
}

} // namespace

void SaveFullTextFromMemo(IRichEditWindow& window, TTavObj* node, TTavKey key,
                          bool keepRawPositions)
{
    // Text first, then pictures numbered from the control's objects.
    SaveTextFromMemo(window, node, key);
    SaveGraphicsFromMemo(window, node, PictureLetterOf(key), keepRawPositions);
}

void SaveTextFromMemo(IRichEditWindow& window, TTavObj* node, TTavKey key)
{
    TAV_ASSERT(node && node->IsList());
    // An empty control first removes the old block; the RTF is written in any case.
    if (window.GetTextLength() == 0) {
        if (TTavObj* old = Child(node, key))
            old->Delete();
    }
    // The whole RTF first: a failing control leaves the stored text as it was.
    TMemoryStream rtf;
    StreamOutOfRichEdit(window, SF_RTFNOOBJS, rtf);
    // The stream writes into the child under key, added through AddChild.
    TObjectOutputStream out(AddChild(node, key), 200);
    out.WriteBuffer(rtf.Memory(), rtf.Size());
    out.Flush();
}

void SaveGraphicsFromMemo(IRichEditWindow& window, TTavObj* node, char pictureLetter,
                          bool keepRawPositions)
{
    // Both the node and a picture letter are required.
    TAV_ASSERT(node && node->IsList() && pictureLetter);
    char objectLetter = OleObjectForPictureTag(pictureLetter);
    CloseRichEditObjects(window, 2);
    int count = window.GetObjectCount();

    // Stale blocks are collected first and deleted afterwards, so the sibling list is not changed
    // while it is walked. Picture and object blocks numbered outside 1..count are removed; those
    // in range are written again below.
    std::vector<TTavObj*> stale;
    for (TTavObj* c = node->FirstChild(); c; c = c->Next) {
        bool ours = TYPE_IS_NUMBERED(c->Key, pictureLetter) ||
                    (objectLetter && TYPE_IS_NUMBERED(c->Key, objectLetter));
        int number = GET_TYPE_NO(c->Key);
        if (ours && (number < 1 || number > count))
            stale.push_back(c);
    }
    for (TTavObj* c : stale)
        c->Delete();

    for (int i = 0; i < count; ++i) {
        int number = i + 1;
        TRichEditObject object = window.GetObject(i);
        TMemoryStream records;
        TWmfPlaceableHeader placeable;
        GetRichEditObjectMetafile(object, records, placeable);
        // The natural size comes from the object's placeable header together with its records.
        QSize natural = PictureNaturalSize(placeable, records.Data());

        // keepRawPositions stores the low 30 bits with RawPositionFlag, matching the load branch:
        // position 1234 becomes 1234 | flag. Otherwise the position is converted to the old
        // counting from 0.
        TPictureBlockHeader header = MakePictureBlockHeader(
            object.Extent, natural,
            keepRawPositions ? (object.Position & 0x3FFFFFFF) | TPictureBlockHeader::RawPositionFlag
                             : AdjustNewToOldCP(window, 0, object.Position));
        WritePictureBlock(AddChild(node, MAKETYPE_NO(pictureLetter, number)), header,
                          records.Data());

        if (!objectLetter)
            continue;
        TTavKey objectKey = MAKETYPE_NO(objectLetter, number);
        // Static pictures have no object of their own; objects here carry
        // their OLE 1 form as it came, so "converted" means there is one.
        bool converted = !object.IsStaticPicture() && !object.OleData.empty();
        // Static pictures and objects without OLE data lose any object block under this number.
        if (!converted) {
            if (TTavObj* old = Child(node, objectKey))
                old->Delete();
            continue;
        }
        TOleObjectBlock block;
        block.ClassId = object.ClassId;
        // Without a class registry the name the object came with is kept.
        block.ClassName = ClassNameFromGUID(object.ClassId);
        if (block.ClassName.empty())
            block.ClassName = object.ClassName;
        block.Data = object.OleData;
        WriteOleObjectBlock(AddChild(node, objectKey), block);
    }
}

void CloseRichEditObjects(IRichEditWindow& window, int mode)
{
    window.CloseObjects(mode);
}

std::string StoredRtf(TTavObj* node, TTavKey key)
{
    // A missing block reads as an empty string.
    TTavObj* block = TextBlock(node, key);
    return block ? ReadDataBlock(block) : std::string();
}

QString StoredTextToPlain(TTavObj* node, TTavKey key)
{
    // Plain text comes from the same stored RTF through RtfToText.
    return RtfToText(StoredRtf(node, key));
}
