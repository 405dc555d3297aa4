/*
 * Test helpers that fill rich-edit controls and make objects to insert into them. Plain text is
 * streamed in as UTF-16 and RTF as bytes, both through the same streaming call. Pictures are
 * generated from a gradient, and the formula object is taken from a fixture loaded into a
 * temporary control. Insertion places an empty selection first, so the object goes exactly there.
 */
#include "RichTextTestSupport.h"

#include "richedit/RichEditText.h"
#include "support/Stream.h"

#include <QGuiApplication>
#include <QImage>

#include "../QtGuiEnvironment.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* const Environment =
    ::testing::AddGlobalTestEnvironment(new TQtGuiEnvironment("test_richtext"));

} // namespace

std::unique_ptr<TTextDocumentRichEditWindow> WindowWithText(const QString& text)
{
    auto window = RichEditWindow();
    TMemoryStream in;
    // Each UTF-16 unit is two bytes. The write leaves the position at the end, so it is reset to 0
    // before the control reads the stream.
    in.WriteBuffer(text.utf16(), int64_t(text.size()) * 2);
    in.SetPosition(0);
    StreamIntoRichEdit(*window, SF_TEXT | SF_UNICODE, in);
    return window;
}

void LoadRtf(IRichEditWindow& window, const std::string& rtf)
{
    TConstMemoryStream in(rtf.data(), false, int64_t(rtf.size()));
    StreamIntoRichEdit(window, SF_RTF, in);
}

TRichEditObject StaticPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    // 3780 dots per metre is about 96 per inch.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return StaticPictureObject(image);
}

TRichEditObject FormulaObject()
{
    auto window = RichEditWindow();
    LoadRtf(*window, ReadFixture("rtf/re_pictures.rtf"));
    TRichEditObject formula = window->GetObject(1);
    // The position it had in the fixture is reset to 0 before the object is returned.
    formula.Position = 0;
    return formula;
}

void InsertObjectAt(IRichEditWindow& window, int position, const TRichEditObject& object)
{
    // An empty selection makes the insertion happen at the position without replacing any text.
    window.SetSelection(position, position);
    window.InsertObject(object);
}
