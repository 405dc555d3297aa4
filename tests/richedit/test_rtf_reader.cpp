/*
 * Checks the RTF reader against RTF shaped like rich-edit control output: plain text, character
 * and paragraph formats, pn numbering, hyperlink fields, insertion into a selection, and malformed
 * input that must still yield text. Most tests build their input with RichEdit, which supplies the
 * font and colour tables that the \f, \cf and \highlight indices refer to. They inspect the result
 * through FormatAt or PlainText. The last test requires ReadRtfText, which reads without a
 * document, to give exactly the text that ReadRtf puts into one. Each ReadRtf call takes an
 * options aggregate: {false} in most tests, {true} for the malformed cases.
 */
#include "RichEditTestSupport.h"

#include "richedit/RichEditText.h"
#include "richedit/RichTextProperties.h"
#include "richedit/RtfReader.h"

#include <QDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

using namespace RichText;

namespace {

// RTF as the Windows rich-edit control writes it.
const char* RichEditHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\froman\\fcharset0 Times New Roman;}{\\f2\\fnil\\fcharset2 Symbol;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs20 ";

// The header leaves the outer group open, so the added closing brace ends it. The body follows
// "\pard\f0\fs20 ", which makes unformatted body text Arial at 10 pt (20 half-points), as
// CharacterFormats expects for position 0.
std::string RichEdit(const std::string& body)
{
    return RichEditHeader + body + "\r\n}\r\n";
}

// QTextCursor::charFormat gives the format of the character before the cursor, so placing the
// cursor one past position reads the character at position. For example, FormatAt(d, 0) sets the
// cursor to 1 and returns the first character's format.
QTextCharFormat FormatAt(QTextDocument& d, int position)
{
    QTextCursor c(&d);
    c.setPosition(position + 1);
    return c.charFormat();
}

// Paragraphs joined by \n, line breaks as |, the cells of a table row by
// tabs, every other character as it stands.
QString PlainText(QTextDocument& d)
{
    // Both replacements act in place on the returned string. An expected text with a literal '|'
    // therefore cannot be told apart from a \line.
    return DocumentText(d)
        .replace(QChar::LineSeparator, QLatin1Char('|'))
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

TEST(RtfReader, TextOfRichEditStyleRtf)
{
    struct Case {
        const char* name;
        std::string rtf;
        const char* text; // paragraphs joined by \n, \line as |
    } cases[] = {
        {"plain", RichEdit("Hallo Welt\\par"), "Hallo Welt"},
        {"two paragraphs", RichEdit("A\\par\r\nB\\par"), "A\nB"},
        {"trailing empty paragraph", RichEdit("A\\par\r\n\\par"), "A\n"},
        {"no final mark", RichEdit("A\\par B"), "A\nB"},
        {"hex escapes", RichEdit("\\'e4\\'f6\\'fc\\'df \\'80"), "äöüß €"},
        {"unicode with fallback", RichEdit("\\u945?\\u946?x"), "αβx"},
        {"uc2 skips two", RichEdit("\\uc2\\u8364\\'80\\'80y"), "€y"},
        {"uc0", RichEdit("\\uc0\\u8364 z"), "€z"},
        {"negative unicode", RichEdit("\\u-3913?"), "\xEF\x82\xB7"},
        {"surrogate pair", RichEdit("\\u-10179?\\u-8704?"), "\xF0\x9F\x98\x80"},
        {"escaped specials", RichEdit("\\{a\\}\\\\b"), "{a}\\b"},
        {"line and tab", RichEdit("a\\line b\\tab c"), "a|b\tc"},
        {"symbols", RichEdit("\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote"),
         "—–•‘’“”"},
        {"nonbreaking", RichEdit("a\\~b\\_c"),
         "a\xC2\xA0"
         "b\xE2\x80\x91"
         "c"},
        {"unknown destination", RichEdit("{\\*\\unknownthing skipped}kept"), "kept"},
        {"field result kept", RichEdit("{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} Seiten"),
         "7 Seiten"},
        {"pntext skipped",
         RichEdit("{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf2{\\pntxtb\\'B7}}Punkt\\par"),
         "Punkt"},
        {"header skipped", RichEdit("{\\header Kopf}Text"), "Text"},
        {"table row",
         RichEdit("\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row "
                  "\\pard nach\\par"),
         "a\tb\nnach"},
        {"empty cells",
         RichEdit("\\trowd\\cellx1\\cellx2\\cellx3\\pard\\intbl\\cell\\cell c\\cell"
                  "\\row"),
         "\t\tc"},
        {"page break in paragraph", RichEdit("A\\page B\\par"), "A\nB"},
        {"page break at start", RichEdit("A\\par\\page B\\par"), "A\nB"},
        {"upr takes unicode part", RichEdit("{\\upr{x}{\\*\\ud{\\u945?}}}"), "α"},
        {"binary in picture", RichEdit("{\\pict\\wmetafile8\\bin4 {}}}}after"), "￼after"},
        {"control characters dropped", RichEdit("a\\'00\\'0a\\u10?\\u8233?\\u65532?b"), "ab"},
    };
    for (const Case& c : cases) {
        QTextDocument d;
        ReadRtf(d, c.rtf, {false});
        // The case name is streamed into the failure message because a plain loop has no
        // SCOPED_TRACE.
        EXPECT_EQ(PlainText(d), QString::fromUtf8(c.text)) << c.name;
    }
}

TEST(RtfReader, CharacterFormats)
{
    QTextDocument d;
    ReadRtf(d,
            RichEdit("n\\b b\\b0\\i i\\i0\\ul u\\ulnone\\uldb d\\ulnone\\strike s\\strike0"
                     "\\cf1 r\\cf0\\highlight2 h\\highlight0\\super p\\nosupersub\\sub q"
                     "\\nosupersub\\v v\\v0\\f1\\fs28 t\\plain x\\up6 o"),
            {false});
    // The hidden 'v' still appears in the plain text, so \v only marks its character with the
    // Hidden property (checked at position 10) and does not remove it. Each letter is its own run,
    // so positions 0 to 13 map one to one onto the control words.
    EXPECT_EQ(d.toPlainText(), "nbiudsrhpqvtxo");
    QTextCharFormat f = FormatAt(d, 0);
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), "Arial");
    EXPECT_EQ(f.fontPointSize(), 10);
    EXPECT_FALSE(f.hasProperty(QTextFormat::FontWeight));
    EXPECT_EQ(FormatAt(d, 1).fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatAt(d, 2).fontItalic());
    EXPECT_EQ(FormatAt(d, 3).underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_EQ(FormatAt(d, 4).intProperty(UnderlineKind), ulDouble);
    EXPECT_TRUE(FormatAt(d, 5).fontStrikeOut());
    // \cf1 is red because the colour table begins with an empty entry (";"). Index 1 is therefore
    // 255,0,0, and \highlight2 selects the blue entry.
    EXPECT_EQ(FormatAt(d, 6).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(FormatAt(d, 7).background().color(), QColor(0, 0, 255));
    EXPECT_EQ(FormatAt(d, 8).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(FormatAt(d, 9).verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_TRUE(FormatAt(d, 10).boolProperty(Hidden));
    EXPECT_EQ(FormatAt(d, 11).fontFamilies().toStringList().value(0), "Times New Roman");
    // \fs28 counts half-points, so the expected size is 14 pt.
    EXPECT_EQ(FormatAt(d, 11).fontPointSize(), 14);
    EXPECT_EQ(FormatAt(d, 12).fontPointSize(), 12); // \plain: the default 12 pt
    EXPECT_EQ(FormatAt(d, 12).fontFamilies().toStringList().value(0), "Arial");
    EXPECT_EQ(FormatAt(d, 13).intProperty(Offset), 60);
}

TEST(RtfReader, GroupsRestoreCharacterFormat)
{
    QTextDocument d;
    ReadRtf(d, RichEdit("a{\\b b{\\i c}d}e"), {false});
    // 'a' comes before any group, so no weight property is set at all; it is not explicitly
    // normal.
    EXPECT_FALSE(FormatAt(d, 0).hasProperty(QTextFormat::FontWeight));
    EXPECT_EQ(FormatAt(d, 1).fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatAt(d, 2).fontItalic());
    // 'd' follows the inner group's close. Italic is undone, but the bold of the enclosing group
    // remains.
    EXPECT_FALSE(FormatAt(d, 3).fontItalic());
    EXPECT_EQ(FormatAt(d, 3).fontWeight(), QFont::Bold);
    EXPECT_FALSE(FormatAt(d, 4).hasProperty(QTextFormat::FontWeight));
}

TEST(RtfReader, ParagraphFormats)
{
    QTextDocument d;
    ReadRtf(d,
            RichEdit("\\pard\\qc c\\par\\pard\\qr\\li567\\ri283\\fi-284\\sb120\\sa240 r\\par"
                     "\\pard\\qj\\sl360\\slmult1\\tqr\\tldot\\tx5000\\tqc\\tx3000\\tx1000 j\\par"
                     "\\pard\\sl-300\\slmult0 x\\par"),
            {false});
    ASSERT_EQ(d.blockCount(), 4);
    QTextBlockFormat c = d.findBlockByNumber(0).blockFormat();
    EXPECT_EQ(c.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTextBlockFormat r = d.findBlockByNumber(1).blockFormat();
    EXPECT_EQ(r.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Margins are stored in pixels at 96 per inch, so multiplying by 15 recovers twips (1440 /
    // 96). For example, \li567 gives 37.8 and 37.8 * 15 = 567.
    EXPECT_EQ(qRound(r.leftMargin() * 15), 567);
    EXPECT_EQ(qRound(r.rightMargin() * 15), 283);
    EXPECT_EQ(qRound(r.textIndent() * 15), -284);
    EXPECT_EQ(qRound(r.topMargin() * 15), 120);
    EXPECT_EQ(qRound(r.bottomMargin() * 15), 240);
    QTextBlockFormat j = d.findBlockByNumber(2).blockFormat();
    EXPECT_EQ(j.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_EQ(j.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    // \sl360\slmult1 is 360 / 240 = 1.5 lines, expected as a proportional height of 150.
    EXPECT_EQ(j.lineHeight(), 150);
    // Entries keep the order of the \tx words, not positional order. The second and third fields
    // are the codes the reader assigns to \tqr/\tqc and \tldot: 5000 is right-aligned with dots,
    // 3000 centred, 1000 plain.
    EXPECT_EQ(j.stringProperty(TabStops), "5000,1,1;3000,2,0;1000,0,0;");
    ASSERT_EQ(j.tabPositions().size(), 3);
    EXPECT_EQ(j.tabPositions()[0].type, QTextOption::RightTab);
    QTextBlockFormat x = d.findBlockByNumber(3).blockFormat();
    EXPECT_EQ(x.lineHeightType(), QTextBlockFormat::FixedHeight);
    // A negative \sl with \slmult0 becomes a fixed height, and the raw -300 is also kept in
    // LineSpacing.
    EXPECT_EQ(x.intProperty(LineSpacing), -300);
}

TEST(RtfReader, NumberingFromPnGroups)
{
    QTextDocument d;
    std::string item = "{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec"
                       "{\\pntxta.}}\\fi-360\\li360 ";
    ReadRtf(
        d,
        RichEdit("\\pard" + item + "eins\\par" + item +
                 "zwei\\par\\pard kein\\par"
                 "\\pard{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'B7}}"
                 "punkt\\par"),
        {false});
    // Four blocks means the \pntext group ("1.\tab") adds no text of its own. The number shown
    // comes from the list.
    ASSERT_EQ(d.blockCount(), 4);
    QTextList* list = d.findBlockByNumber(0).textList();
    ASSERT_NE(list, nullptr);
    // Two items with the same pn settings must share one QTextList, otherwise the second would not
    // be numbered "2.".
    EXPECT_EQ(list, d.findBlockByNumber(1).textList());
    EXPECT_EQ(list->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(list->format().numberSuffix(), ".");
    EXPECT_EQ(list->itemText(d.findBlockByNumber(1)), "2.");
    // "\pard kein" has no pn group, so the list ends before that block.
    EXPECT_EQ(d.findBlockByNumber(2).textList(), nullptr);
    ASSERT_NE(d.findBlockByNumber(3).textList(), nullptr);
    EXPECT_EQ(d.findBlockByNumber(3).textList()->format().style(), QTextListFormat::ListDisc);
}

TEST(RtfReader, HyperlinkFieldBecomesAnchor)
{
    QTextDocument d;
    ReadRtf(d,
            RichEdit("{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a\"}}"
                     "{\\fldrslt{\\ul\\cf2 Seite}}} danach"),
            {false});
    EXPECT_EQ(d.toPlainText(), "Seite danach");
    // The HYPERLINK instruction becomes the anchor of the field result "Seite". Position 6 is the
    // 'd' of " danach", outside the field, and must carry no anchor.
    EXPECT_TRUE(FormatAt(d, 0).isAnchor());
    EXPECT_EQ(FormatAt(d, 0).anchorHref(), "https://example.org/a");
    EXPECT_FALSE(FormatAt(d, 6).isAnchor());
}

TEST(RtfReader, InsertIntoSelectionMergesLastParagraph)
{
    QTextDocument d;
    ReadRtf(d, RichEdit("vorher XX nachher\\par"), {false});
    QTextCursor c(&d);
    // The selection 7 to 9 covers "XX" in "vorher XX nachher".
    c.setPosition(7);
    c.setPosition(9, QTextCursor::KeepAnchor);
    InsertRtf(c, RichEdit("\\b neu\\b0\\par zwei"), {false});
    // The inserted text's last paragraph "zwei" has no \par, so it joins the text after the
    // selection instead of ending its own block.
    EXPECT_EQ(d.toPlainText(), "vorher neu\nzwei nachher");
    // The cursor ends after the inserted text: "vorher " (7) + "neu" (3) + break (1) + "zwei" (4)
    // = 15.
    EXPECT_EQ(c.position(), 15);
}

TEST(RtfReader, MalformedInputNeverFails)
{
    // 100000 nested groups test that deep nesting is handled. The expected text for this case is
    // empty.
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 100000; ++i)
        deep += '{';
    deep += "tief";
    // Excess closing braces end the document, so " b" after them is not expected in the text.
    std::string manyClose = "{\\rtf1 a}}}}}}}}}}}}}}}}}}}}}}}} b";
    struct Case {
        const char* name;
        std::string rtf;
        const char* text;
    } cases[] = {
        {"empty", "", ""},
        {"not rtf at all", "hello", "hello"},
        {"unclosed", "{\\rtf1 abc", "abc"},
        {"truncated control word", "{\\rtf1 abc\\", "abc"},
        {"truncated hex", "{\\rtf1 a\\'e", "a"},
        {"invalid hex", "{\\rtf1 a\\'zzb}", "azzb"},
        {"absurd number", "{\\rtf1\\fs99999999999999999999 a\\li-99999999999999 b}", "ab"},
        {"absurd bin", "{\\rtf1 a{\\pict\\bin999999999999 xyz}}", "a"},
        {"negative uc counts as none", "{\\rtf1\\uc-5\\u65?x}", "A?x"},
        {"too many closing braces", manyClose, "a"},
        {"deep nesting", deep, ""},
        {"colour index out of range", "{\\rtf1{\\colortbl;}\\cf99 a\\highlight-3 b}", "ab"},
        {"font index unknown", "{\\rtf1\\f77 a}", "a"},
        {"list without table", "{\\rtf1\\ls5\\ilvl12 a\\par}", "a"},
        {"unterminated field", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x", ""},
        {"cell without row", "{\\rtf1\\intbl a\\cell b}", "a\tb"},
        {"object without result", "{\\rtf1{\\object\\objemb{\\*\\objdata 0102}}x}",
         "\xEF\xBF\xBCx"},
    };
    for (const Case& c : cases) {
        QTextDocument d;
        ReadRtf(d, c.rtf, {true});
        EXPECT_EQ(PlainText(d), QString::fromUtf8(c.text)) << c.name;
    }
}

// The plain text read without a document is the text of the document read
// from the same RTF, for every fixture and seed and for malformed input.
TEST(RtfReader, PlainTextMatchesTheDocument)
{
    std::vector<std::string> inputs = {
        "",
        "hello",
        "{\\rtf1 abc",
        "{\\rtf1 a\\'e",
        "{\\rtf1 a\\par\\par}",
        "{\\rtf1 a\\par}}b",
        "{\\rtf1\\uc-5\\u65?x\\u-10179?\\u-9216?\\u-10179?}",
        "{\\rtf1{\\object\\objemb{\\*\\objdata 0102}}x{\\pict\\pngblip 00}\\line y\\page z}",
        "{\\rtf1\\intbl a\\cell b\\cell\\row c\\cell\\par\\intbl\\cell\\row}",
        // a merge over a cell that has text of its own (found by fuzzing)
        "{\\rtf1\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\pard\\intbl a\\cell b\\cell\\row}",
        "{\\rtf1\\trowd\\clvmgf\\cellx1000\\pard\\intbl a\\cell\\row"
        "\\trowd\\clvmrg\\cellx1000\\pard\\intbl b\\cell\\row}",
        "{\\rtf1{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec}a\\par{\\field{\\*\\fldinst X}"
        "{\\fldrslt b}}\\par}",
        RichEdit("a{\\object{\\*\\objdata 01}{\\result{\\pict\\wmetafile8 00}}}b\\par\\par"),
    };
    // Every file in the fixture folder and in the fuzz corpus is added. Names are made relative to
    // QUORVAT_TEST_DATA because ReadFixture takes paths relative to it.
    for (const char* folder : {"/rtf", "/../../fuzz/corpus/rtf"}) {
        QDir dir(QString::fromStdString(std::string(QUORVAT_TEST_DATA) + folder));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
            inputs.push_back(ReadFixture(
                QDir(QUORVAT_TEST_DATA).relativeFilePath(dir.filePath(name)).toStdString()));
    }
    // There are 13 literal inputs, so this check fails unless at least three files were found in
    // the folders.
    ASSERT_GT(inputs.size(), 15u);
    for (const std::string& rtf : inputs) {
        QTextDocument d;
        ReadRtf(d, rtf, {false});
        // The failure message shows at most the first 200 bytes, because corpus inputs can be
        // large or binary.
        EXPECT_EQ(ReadRtfText(rtf), DocumentText(d)) << rtf.substr(0, 200);
    }
}
