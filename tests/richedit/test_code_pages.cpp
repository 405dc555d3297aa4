/*
 * Tests that RTF text written in a font with a character set is decoded through that set, both
 * into the QTextDocument that ReadRtf fills and into the plain text that RtfToText gives for
 * search. The InCharSet helper wraps each sample in a minimal RTF document.
 * CharacterSetsDecideTheLetters and CharacterSetFollowsTheFont check the decoded letters,
 * FaceNamesInTheirCharacterSet checks font names, and DecodingTable calls CodePages directly with
 * no RTF around it.
 */
#include "RichEditTestSupport.h"

#include "richedit/CodePages.h"
#include "richedit/RichEditText.h"
#include "richedit/RtfReader.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// A text in one font of the given character set, as a word processor writes
// it: 8-bit bytes in \'hh escapes and plain bytes.
std::string InCharSet(int charSet, const std::string& text, const std::string& ansicpg = "1252")
{
    // Font f0 has character set 0 and f1 has the given set; the paragraph switches to f1 so the
    // text is read through f1's set. When that set is 0, the \ansicpg code page decides instead,
    // as the "document code page" case shows.
    return "{\\rtf1\\ansi\\ansicpg" + ansicpg +
           "\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
           "{\\f1\\fswiss\\fcharset" +
           std::to_string(charSet) + " Arial;}}\\pard\\f1\\fs20 " + text + "\\par}";
}

} // namespace

TEST(CodePages, CharacterSetsDecideTheLetters)
{
    // A null document means the document text must equal text; only the symbol-font cases set it.
    struct Case {
        const char* name;
        std::string rtf;
        const char* text;
        // a symbol font keeps its own codes in the document (the font draws
        // them); the plain text has the characters they show
        const char* document = nullptr;
    } cases[] = {
        {"Polish", InCharSet(238, "Dzi\\'eakuj\\'ea, \\'a3\\'f3d\\'9f"), "Dziękuję, Łódź"},
        {"Czech", InCharSet(238, "P\\'f8\\'edli\\'9a \\'9elu\\'9dou\\'e8k\\'fd k\\'f9\\'f2"),
         "Příliš žluťoučký kůň"},
        {"Greek", InCharSet(161, "\\'c1\\'e8\\'de\\'ed\\'e1 \\'e1\\'e2\\'e3"), "Αθήνα αβγ"},
        {"Russian", InCharSet(204, "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2"), "Привет"},
        {"Turkish", InCharSet(162, "\\'dd\\'fe\\'f0\\'fd \\'de"), "İşğı Ş"},
        {"Baltic", InCharSet(186, "\\'e0\\'e8"), "ąč"},
        {"Hebrew", InCharSet(177, "\\'f9\\'ec\\'e5\\'ed"), "שלום"},
        {"plain bytes", InCharSet(204, "\xcf\xf0\xe8\xe2\xe5\xf2"), "Привет"},
        {"document code page", InCharSet(0, "\\'a3\\'f3d\\'9f", "1250"), "Łódź"},
        {"Japanese two-byte", InCharSet(128, "\\'93\\'fa\\'96\\'7b"), "日本"},
        {"two-byte with plain trail", InCharSet(128, "\\'83e\\'83X\\'83g"), "テスト"},
        {"Symbol font", InCharSet(2, "abg \\'b3 \\'a5"), "αβγ ≥ ∞", "abg ³ ¥"},
        {"Symbol as \\u", InCharSet(2, "\\u61537\\'61"), "α", "\uf061"},
        {"ANSI font stays Windows-1252", InCharSet(0, "\\'e4\\'80"), "ä€"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString expected = QString::fromUtf8(c.text);
        QTextDocument document;
        ReadRtf(document, c.rtf);
        // For symbol fonts the document keeps the font's own codes, while RtfToText still yields
        // the shown characters.
        EXPECT_EQ(document.toPlainText(), c.document ? QString::fromUtf8(c.document) : expected);
        // the plain text that search uses sees the same letters
        EXPECT_EQ(RtfToText(c.rtf).trimmed(), expected);
    }
}

// Greek only in the font that says so; the text after it is Latin again.
TEST(CodePages, CharacterSetFollowsTheFont)
{
    // The same escape occurs three times; only the one inside the group with \f1 uses the Greek
    // set, and closing the group returns to f0.
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                      "{\\f1\\fnil\\fcharset161 Arial Greek;}}"
                      "\\pard\\f0 \\'e1{\\f1 \\'e1}\\'e1\\par}";
    EXPECT_EQ(ReadRtfText(rtf), QString::fromUtf8("áαá"));
}

TEST(CodePages, FaceNamesInTheirCharacterSet)
{
    // The first face name is itself escaped bytes decoded by its font's set; the second font
    // carries an \fname alternative.
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 "
                      "\\'c0\\'f0\\'e8\\'e0\\'eb;}{\\f1\\fswiss\\fcharset238 Arial CE"
                      "{\\*\\fname Arial;};}}\\pard\\f0 x\\f1 y\\par}";
    QTextDocument document;
    ReadRtf(document, rtf);
    QTextCursor cursor(&document);
    // QTextCursor::charFormat gives the format of the character before the cursor, so position 1
    // reads "x" in f0 and position 2 reads "y" in f1.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().fontFamilies().toStringList().value(0),
              QString::fromUtf8("Ариал"));
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().fontFamilies().toStringList().value(0), QString("Arial"));
}

TEST(CodePages, DecodingTable)
{
    struct Case {
        int charSet;
        const char* bytes;
        const char* text;
    } cases[] = {
        {238, "\xb9\xe6", "ąć"}, {161, "\xd9", "Ω"}, {204, "\xdf", "Я"},
        {162, "\xd0", "Ğ"},      {2, "\x70", "π"},   {0, "\x80", "€"},
        {222, "\xa1", "ก"},      {178, "\xc7", "ا"}, {163, "\xc3", "Ă"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charSet);
        int codePage = CodePages::CodePageOfCharSet(c.charSet);
        EXPECT_EQ(CodePages::Decode(codePage, c.bytes), QString::fromUtf8(c.text));
    }
    // The second argument is the code page used when the character set is 0.
    EXPECT_EQ(CodePages::CodePageOfCharSet(0, 1251), 1251);
    EXPECT_EQ(CodePages::CodePageOfCharSet(134), 936);
}
