// RTF as word processors write it: tables, and the last paragraph of a text.

#include "RichEditTestSupport.h"

#include "richedit/RtfReader.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

// A last paragraph without \par keeps the format given to it.
TEST(RtfFidelity, LastParagraphWithoutParKeepsItsFormat)
{
    struct Case {
        const char* rtf;
        Qt::Alignment align;
    } cases[] = {
        {R"({\rtf1\ansi \pard\qc\li720 Mitte})", Qt::AlignHCenter},
        {R"({\rtf1\ansi \pard\qr Erste\par \pard\qc\li1440 Zweite})", Qt::AlignHCenter},
        {R"({\rtf1\ansi {\pard\qr Gruppe\par}\pard\qj\li360 Ende})", Qt::AlignJustify},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        QTextDocument document;
        ReadRtf(document, c.rtf);
        QTextBlockFormat last = document.lastBlock().blockFormat();
        EXPECT_EQ(last.alignment() & Qt::AlignHorizontal_Mask, c.align);
        EXPECT_GT(last.leftMargin(), 0);
    }
}
