// What a text looks like on a device: list numbers and bullets, sub- and
// superscript, paragraph spacing and character details, as the copy that
// printing lays out shows them.

#include "RichEditTestSupport.h"

#include "richedit/RichEditPrint.h"
#include "richedit/RichTextProperties.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

const char* Header = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}"
                     "{\\f1\\froman\\fcharset2 Symbol;}}";

// A list table: list 1 numbered with levels "1.", "1.1", "a)"; list 2 with
// bullets "•" and "–"; list 3 counting from 5.
const char* ListTable =
    "{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}"
    "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'03\\'00.\\'01;}}"
    "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'02);}}\\listid1}"
    "{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}"
    "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8211 ?;}}\\listid2}"
    "{\\list{\\listlevel\\levelnfc0\\levelstartat5{\\leveltext\\'02\\'00.;}}\\listid3}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}"
    "{\\listoverride\\listid3\\ls3}}";

// A list paragraph as word processors write it, with its number as shown.
std::string Item(int ls, int level, const std::string& shown, const std::string& text)
{
    return "\\pard\\fi-360\\li" + std::to_string(720 * (level + 1)) + "\\ls" + std::to_string(ls) +
           "\\ilvl" + std::to_string(level) + " {\\listtext " + shown + "\\tab}" + text + "\\par\n";
}

// The paragraphs of the printing copy: list markers are text there.
QStringList DeviceParagraphs(const QTextDocument& document)
{
    std::unique_ptr<QTextDocument> copy(CloneForDevice(document));
    QStringList paragraphs;
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next())
        paragraphs << b.text();
    return paragraphs;
}

} // namespace

TEST(DeviceLayout, ListNumbersAndBullets)
{
    struct Case {
        const char* name;
        std::string body;
        QStringList paragraphs;
    } cases[] = {
        {"levels with the numbers of higher levels",
         Item(1, 0, "1.", "Eins") + Item(1, 1, "1.1", "Eins eins") + Item(1, 1, "1.2", "Zwei") +
             Item(1, 2, "a)", "Buchstabe") + Item(1, 0, "2.", "Zwei") +
             Item(1, 1, "2.1", "Zwei eins"),
         {"1.\tEins", "1.1\tEins eins", "1.2\tZwei", "a)\tBuchstabe", "2.\tZwei",
          "2.1\tZwei eins"}},
        {"the level's own bullet",
         Item(2, 0, "\\u8226\\'95", "Kreis") + Item(2, 1, "\\u8211\\'96", "Strich"),
         {QString::fromUtf8("•\tKreis"), QString::fromUtf8("–\tStrich")}},
        {"a symbol font bullet", Item(2, 0, "\\f1\\'b7", "Kreis"), {QString::fromUtf8("•\tKreis")}},
        {"start number",
         Item(3, 0, "5.", "F\\'fcnf") + Item(3, 0, "6.", "Sechs"),
         {QString::fromUtf8("5.\tFünf"), "6.\tSechs"}},
        {"start number without shown numbers",
         "\\pard\\ls3 F\\'fcnf\\par\n\\pard\\ls3 Sechs\\par\n",
         {QString::fromUtf8("5.\tFünf"), "6.\tSechs"}},
        {"rich-edit numbering",
         "\\pard{\\pntext\\f0 3.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart3\\pnindent0"
         "{\\pntxta.}}\\fi-360\\li720 Drei\\par\n",
         {"3.\tDrei"}},
        {"rich-edit bullets",
         "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}"
         "\\fi-360\\li720 Punkt\\par\n",
         {QString::fromUtf8("•\tPunkt")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rtf = std::string(Header) + ListTable + c.body + "}";
        QTextDocument document;
        ReadRtf(document, rtf);
        EXPECT_EQ(DeviceParagraphs(document), c.paragraphs);
        // the document itself keeps no list characters
        EXPECT_EQ(document.toPlainText().count(QLatin1Char('\t')), 0);
        // written and read again, the numbers and bullets stay
        QTextDocument again;
        ReadRtf(again, WriteRtf(document));
        EXPECT_EQ(DeviceParagraphs(again), c.paragraphs);
    }
}

// Sub- and superscript at 58 % of the size, raised by 33 % or lowered by 8 %
// of the full size, as word processors set them.
TEST(DeviceLayout, SubAndSuperscript)
{
    struct Case {
        const char* word;
        double size, offset; // points, percent of the full size
    } cases[] = {{"\\super", 12 * 0.58, 33}, {"\\sub", 12 * 0.58, -8}, {"", 12, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        QTextDocument document;
        ReadRtf(document, std::string(Header) + "\\pard\\fs24 m{" + c.word + " 2}\\par}");
        std::unique_ptr<QTextDocument> copy(CloneForDevice(document));
        QTextCursor cursor(copy.get());
        cursor.setPosition(2);
        QTextCharFormat f = cursor.charFormat();
        EXPECT_NEAR(f.fontPointSize(), c.size, 0.01);
        EXPECT_EQ(f.verticalAlignment(), QTextCharFormat::AlignNormal);
        EXPECT_NEAR(f.baselineOffset() * f.fontPointSize() / 12, c.offset, 0.01);
        // the document keeps the script for writing back
        EXPECT_NE(WriteRtf(document).find(c.word), std::string::npos);
    }
}

// Space after a paragraph and space before the next add up.
TEST(DeviceLayout, ParagraphSpacingAddsUp)
{
    QTextDocument document;
    ReadRtf(document,
            std::string(Header) + "\\pard\\sa240 A\\par\\pard\\sb480\\sa120 B\\par\\pard C\\par}");
    std::unique_ptr<QTextDocument> copy(CloneForDevice(document));
    QTextBlock b = copy->begin().next(), c = b.next();
    EXPECT_NEAR(b.blockFormat().topMargin(), (240 + 480) / 15.0, 1e-9);
    EXPECT_NEAR(c.blockFormat().topMargin(), 120 / 15.0, 1e-9);
    // the document keeps the values as written
    EXPECT_NEAR(document.begin().next().blockFormat().topMargin(), 480 / 15.0, 1e-9);
}

TEST(DeviceLayout, SmallCapitals)
{
    QTextDocument document;
    ReadRtf(document, std::string(Header) + "\\pard {\\scaps Klein}{\\caps Gross} x\\par}");
    QTextCursor cursor(&document);
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().fontCapitalization(), QFont::SmallCaps);
    cursor.setPosition(7);
    EXPECT_EQ(cursor.charFormat().fontCapitalization(), QFont::AllUppercase);
    std::string written = WriteRtf(document);
    EXPECT_NE(written.find("\\scaps"), std::string::npos);
    EXPECT_NE(written.find("\\caps"), std::string::npos);
}
