// Pictures (\pict: metafile, EMF, PNG, JPEG, DIB), \object groups (kept as
// opaque bytes, shown through their result picture) and \bin data.

#include "richedit/RtfReaderCore.h"

#include "richedit/Emf.h"
#include "richedit/RichTextProperties.h"
#include "richedit/Wmf.h"

#include <QTextDocument>

using namespace RichText;

namespace RtfRead {

// Picture kinds carry TPictureKind as Arg. \wbitmap, \macpict and \pmmetafile give pkNone, so
// PictureEnded shows nothing for them. Size words go to Pict.Sizes through PictWord.
const TKeywordList& TRtfReader::PictureWords()
{
    static const TKeywordList words = {
        {"pict", Opens(&TRtfReader::OpenPict)},
        {"object", Opens(&TRtfReader::OpenObject)},
        {"objclass", Opens(&TRtfReader::OpenObjClass, true)},
        {"objdata", Opens(&TRtfReader::OpenObjData, true)},
        {"result", Opens(&TRtfReader::OpenResult)},
        {"shp", Opens(&TRtfReader::OpenShape)},
        {"shpinst", Opens(&TRtfReader::OpenShapeInst, true)},
        {"sp", Opens(&TRtfReader::OpenShapeProp)},
        {"sn", Opens(&TRtfReader::OpenShapeName)},
        {"sv", Opens(&TRtfReader::OpenShapeValue)},
        {"shprslt", Opens(&TRtfReader::OpenShapeResult)},
        {"shppict", Opens(&TRtfReader::OpenShpPict, true)},
        {"nonshppict", Opens(&TRtfReader::OpenNonShpPict)},
        {"wmetafile", Word(kwPictKind, nullptr, pkWmf)},
        {"emfblip", Word(kwPictKind, nullptr, pkEmf)},
        {"pngblip", Word(kwPictKind, nullptr, pkPng)},
        {"jpegblip", Word(kwPictKind, nullptr, pkJpeg)},
        {"dibitmap", Word(kwPictKind, nullptr, pkDib)},
        {"wbitmap", Word(kwPictKind, nullptr, pkNone)},
        {"macpict", Word(kwPictKind, nullptr, pkNone)},
        {"pmmetafile", Word(kwPictKind, nullptr, pkNone)},
        {"picw", Word(kwPicw)},
        {"pich", Word(kwPich)},
        {"picwgoal", Word(kwPicwgoal)},
        {"pichgoal", Word(kwPichgoal)},
        {"picscalex", Word(kwPicscalex)},
        {"picscaley", Word(kwPicscaley)},
        {"objw", Word(kwObjw)},
        {"objh", Word(kwObjh)},
    };
    return words;
}

void TRtfReader::OpenPict(const TWord&)
{
    // A \pict inside a \pict is skipped; the outer picture's data stays.
    if (S().Dest == TDest::Pict) {
        SetDest(TDest::Skip);
        return;
    }
    SetDest(TDest::Pict);
    Pict = TPict{};
}

void TRtfReader::OpenObject(const TWord&)
{
    // Objects are read only in text and never nested. The stack depth is kept so that ObjectEnded
    // can tell when the object's own group has closed.
    if (!IsTextDest(S().Dest) || InObject) {
        SetDest(TDest::Skip);
        return;
    }
    SetDest(TDest::Object);
    InObject = true;
    ObjectGroup = TObjectGroup{};
    // -1 means no high hex digit is waiting (see Nibble).
    ObjDataNibble = -1;
    ObjectGroup.Depth = Stack.size();
}

void TRtfReader::OpenObjClass(const TWord&)
{
    SetDest(S().Dest == TDest::Object ? TDest::ObjClass : TDest::Skip);
}

void TRtfReader::OpenObjData(const TWord&)
{
    SetDest(S().Dest == TDest::Object ? TDest::ObjData : TDest::Skip);
}

void TRtfReader::OpenResult(const TWord&)
{
    // \result is read as ordinary text, so the object's result picture or text is shown.
    SetDest(S().Dest == TDest::Object ? TDest::Text : TDest::Skip);
}

// A floating shape: the control has none, so its picture (the "pib"
// property) is shown inline where the shape is anchored, and the shape's
// result (a copy for readers without shapes) is then left out.
void TRtfReader::OpenShape(const TWord&)
{
    if (!IsTextDest(S().Dest)) {
        SetDest(TDest::Skip);
        return;
    }
    // The shape group keeps its destination; only the flag for its \shprslt is reset.
    ShapePictureShown = false;
}

void TRtfReader::OpenShapeInst(const TWord&)
{
    SetDest(IsTextDest(S().Dest) ? TDest::ShapeInst : TDest::Skip);
}

void TRtfReader::OpenShapeProp(const TWord&)
{
    SetDest(S().Dest == TDest::ShapeInst ? TDest::ShapeProp : TDest::Skip);
}

void TRtfReader::OpenShapeName(const TWord&)
{
    SetDest(S().Dest == TDest::ShapeProp ? TDest::ShapeName : TDest::Skip);
    // The property name is collected afresh for each \sn.
    ShapeProperty.clear();
}

void TRtfReader::OpenShapeValue(const TWord&)
{
    SetDest(S().Dest == TDest::ShapeProp ? TDest::ShapeValue : TDest::Skip);
}

void TRtfReader::OpenShapeResult(const TWord&)
{
    // The result is skipped once the shape's "pib" picture has been shown.
    if (!IsTextDest(S().Dest) || ShapePictureShown)
        SetDest(TDest::Skip);
}

// Word processors write a picture twice: \shppict for readers with shapes,
// \nonshppict (a metafile) for the others. The second is read only when
// the first is missing.
void TRtfReader::OpenShpPict(const TWord&)
{
    // Marks that the \shppict copy was read, so the following \nonshppict is skipped.
    if (IsTextDest(S().Dest))
        ShpPictRead = true;
    else
        SetDest(TDest::Skip);
}

void TRtfReader::OpenNonShpPict(const TWord&)
{
    if (!IsTextDest(S().Dest) || ShpPictRead)
        SetDest(TDest::Skip);
    // The flag is cleared here, so it governs only the \nonshppict that follows.
    ShpPictRead = false;
}

bool TRtfReader::ShowsPicture(const TState& parent) const
{
    // A picture is shown in text, or as the value of the shape property named "pib".
    return IsTextDest(parent.Dest) ||
           (parent.Dest == TDest::ShapeValue && ShapeProperty.trimmed() == QLatin1String("pib"));
}

void TRtfReader::PictWord(const TWord& w)
{
    TPictureSizes& z = Pict.Sizes;
    switch (w.Kw) {
    case kwPictKind:
        Pict.Kind = TPictureKind(w.Arg);
        break;
    case kwPicw:
        // Sizes are clamped to 0..1,000,000 and scales to 0..10,000.
        z.PicW = std::clamp(w.Param, 0, 1'000'000);
        break;
    case kwPich:
        z.PicH = std::clamp(w.Param, 0, 1'000'000);
        break;
    case kwPicwgoal:
        z.GoalW = std::clamp(w.Param, 0, 1'000'000);
        break;
    case kwPichgoal:
        z.GoalH = std::clamp(w.Param, 0, 1'000'000);
        break;
    case kwPicscalex:
        z.ScaleX = std::clamp(w.Param, 0, 10'000);
        break;
    case kwPicscaley:
        z.ScaleY = std::clamp(w.Param, 0, 10'000);
        break;
    default:
        break;
    }
}

void TRtfReader::ObjectWord(const TWord& w)
{
    if (w.Kw == kwObjw)
        ObjectGroup.ObjW = std::max(0, w.Param);
    else if (w.Kw == kwObjh)
        ObjectGroup.ObjH = std::max(0, w.Param);
}

void TRtfReader::Binary(int count)
{
    // The count is clamped to the bytes left, and the data is always skipped over; it is kept only
    // in a picture or object data and only while Overflow is not set.
    size_t n = std::min<size_t>(size_t(std::max(0, count)), In.size() - Pos);
    if (!Overflow) {
        TDest d = S().Dest;
        if (d == TDest::Pict)
            Pict.Data.append(In.data() + Pos, qsizetype(n));
        else if (d == TDest::ObjData)
            ObjectGroup.Data.append(In.data() + Pos, qsizetype(n));
    }
    Pos += n;
}

void TRtfReader::Nibble(QByteArray& data, int& high, uint8_t b)
{
    // Bytes that are not hex digits, such as line breaks, are ignored. Digits pair up: '4' then
    // '1' append 0x41.
    if (!IsHex(char(b)))
        return;
    int v = HexValue(char(b));
    if (high < 0) {
        high = v;
    } else {
        data.append(char(high * 16 + v));
        high = -1;
    }
}

void TRtfReader::PictureEnded(const TState& parent)
{
    // Unknown kinds and pictures outside text or "pib" are dropped.
    if (Pict.Kind == pkNone || !ShowsPicture(parent))
        return;
    if (parent.Dest == TDest::ShapeValue)
        ShapePictureShown = true;
    if (Plain) {
        // Plain text gets one empty image object for the picture.
        ObjectGroup.Emitted = ObjectGroup.Emitted || InObject;
        InsertObject(QTextImageFormat());
        return;
    }
    QByteArray data = Pict.Data;
    if (Pict.Kind == pkWmf) {
        auto span =
            TByteSpan(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
        // A placeable header is removed before the metafile records.
        if (WmfHasPlaceableHeader(span))
            data = data.mid(TWmfPlaceableHeader::Size);
    }
    TPictureKind kind = Pict.Kind;
    if (kind == pkEmf) {
        // stored as metafile records that draw the same picture
        TBytes wmf = WmfFromEmf(
            TByteSpan(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())));
        // When the conversion yields nothing, the EMF bytes stay as they are with kind pkEmf.
        if (!wmf.empty()) {
            data = QByteArray(reinterpret_cast<const char*>(wmf.data()), qsizetype(wmf.size()));
            kind = pkWmf;
        }
    }
    QTextImageFormat format = MakePictureFormat(
        kind, data, Pict.Sizes, Options.RenderPictures ? Cursor.document() : nullptr);
    // Only the first picture of an object gets the object's properties.
    if (InObject && !ObjectGroup.Emitted) {
        AddObjectProperties(format);
        ObjectGroup.Emitted = true;
    }
    InsertObject(format);
}

// An \object group that closes without a picture still becomes an object.
void TRtfReader::ObjectEnded(const TState& parent)
{
    // The stack having dropped below the depth recorded at \object means the object's group has
    // just closed. An object with data but no shown picture then gets a picture of its own.
    if (InObject && Stack.size() < ObjectGroup.Depth) {
        InObject = false;
        if (!ObjectGroup.Emitted && !ObjectGroup.Data.isEmpty() && IsTextDest(parent.Dest))
            ObjectWithoutPicture();
    }
}

void TRtfReader::AddObjectProperties(QTextImageFormat& format)
{
    auto span = TByteSpan(reinterpret_cast<const uint8_t*>(ObjectGroup.Data.constData()),
                          size_t(ObjectGroup.Data.size()));
    QByteArray name = ObjectGroup.ClassName;
    // The \objclass name wins; otherwise the class name is read from the OLE1 data.
    if (name.isEmpty())
        name = QByteArray::fromStdString(ClassNameFromOle1Data(span));
    format.setProperty(ObjectClassId, ClassIdFromOle1Data(span).ToBytes());
    format.setProperty(ObjectClassName, name);
    format.setProperty(ObjectData, ObjectGroup.Data);
    format.setProperty(ObjectW, ObjectGroup.ObjW);
    format.setProperty(ObjectH, ObjectGroup.ObjH);
}

void TRtfReader::ObjectWithoutPicture()
{
    if (Plain) {
        ObjectGroup.Emitted = true;
        InsertObject(QTextImageFormat());
        return;
    }
    // \objw and \objh serve as the goal size of the empty metafile picture.
    TPictureSizes sizes;
    sizes.GoalW = ObjectGroup.ObjW;
    sizes.GoalH = ObjectGroup.ObjH;
    QTextImageFormat format = MakePictureFormat(
        pkWmf, QByteArray(), sizes, Options.RenderPictures ? Cursor.document() : nullptr);
    AddObjectProperties(format);
    ObjectGroup.Emitted = true;
    InsertObject(format);
}

} // namespace RtfRead
