/*
 * Tests how rich-edit text and its embedded pictures and OLE objects are saved as child blocks of
 * a catalog node, and loaded or appended back into a control. The text is stored under a key such
 * as frag. Each picture gets a numbered block whose letter depends on the text key: f for frag, n
 * for antw, o for kopf. A real OLE object also gets a companion block with the next letter and the
 * same number (g or w). TCatalog builds a fresh in-memory file with a G/T/F node chain to save
 * into, and Blocks lists the numbered children so a test can compare the whole block set in one
 * string.
 */
#include "RichTextTestSupport.h"

#include "richedit/RichEditText.h"
#include "richedit/RtfReader.h"
#include "richtext/RichTextStorage.h"
#include "richtext/TextBlocks.h"
#include "store/DataBlock.h"
#include "store/TavCatalog.h"
#include "store/TavOpen.h"
#include "support/MulDiv.h"
#include "support/Win1252.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// GetTextRange shows each embedded picture or object as this character, so expected texts are
// built with it.
const QChar Object = QChar::ObjectReplacementCharacter;

struct TCatalog {
    // File is declared before Question and members initialize in declaration order, so Question's
    // initializer can already use File->Root.
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* Question =
        AddChild(AddChild(AddChild(File->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1)),
                 MAKETYPE_NO('F', 1));
};

// The numbered children of `node` as "f001 g001 ..." in child order.
std::string Blocks(TTavObj* node)
{
    std::string out;
    // Unnumbered children such as the text block itself are skipped, so an empty result means no
    // picture or object block is left.
    for (TTavObj* c = node->FirstChild(); c; c = c->Next)
        if (TYPE_IS_ANY_NUMBERED(c->Key))
            out += (out.empty() ? "" : " ") + KeyToString(c->Key);
    return out;
}

TPictureBlockHeader PictureHeader(TTavObj* node, char letter, int number)
{
    // On a missing or unreadable block this records a failure and returns a default header, so the
    // calling test continues instead of dereferencing an empty result.
    auto block = ReadPictureBlock(Child(node, MAKETYPE_NO(letter, number)));
    EXPECT_TRUE(block);
    return block ? block->Header : TPictureBlockHeader{};
}

} // namespace

// "A", break, "B", picture: the picture stands at control position 3; stored
// positions count the break twice.
TEST(RichTextStorage, PicturePositionsStoredAndRaw)
{
    auto window = WindowWithText("A\rB");
    InsertObjectAt(*window, -1, StaticPicture(8, 4));
    ASSERT_EQ(window->GetObject(0).Position, 3);
    TCatalog c;
    // The break is one character in the control but two when stored, so the picture at control
    // position 3 is stored at 4.
    SaveFullTextFromMemo(*window, c.Question, Keys::frag, false);
    EXPECT_EQ(PictureHeader(c.Question, 'f', 1).Position, 4);
    SaveFullTextFromMemo(*window, c.Question, Keys::frag, true);
    // A raw save keeps the control position unchanged and marks it with the flag bit instead of
    // converting it.
    EXPECT_EQ(PictureHeader(c.Question, 'f', 1).Position, 3 | 0x40000000);

    // Both stored forms must load back to control position 3, and loading must not mark the
    // control as modified.
    for (bool raw : {false, true}) {
        SaveFullTextFromMemo(*window, c.Question, Keys::frag, raw);
        auto loaded = RichEditWindow();
        LoadFullTextIntoMemo(*loaded, c.Question, Keys::frag);
        EXPECT_EQ(loaded->GetTextRange(0, -1), QString("A\rB") + Object) << raw;
        ASSERT_EQ(loaded->GetObjectCount(), 1);
        EXPECT_EQ(loaded->GetObject(0).Position, 3);
        EXPECT_FALSE(loaded->GetModify());
    }
}

TEST(RichTextStorage, ObjectsFallingFromThreeToOneLeaveBlocksOneOnly)
{
    auto window = WindowWithText("Bilder: x y z");
    // Insertions go from the back so earlier positions are not shifted: formulas end up at 9 and
    // 15, the picture at 12.
    InsertObjectAt(*window, 13, FormulaObject());
    InsertObjectAt(*window, 11, StaticPicture(5, 5));
    InsertObjectAt(*window, 9, FormulaObject());
    TCatalog c;
    // Blocks of other texts and a stray block of this one beyond the objects.
    WriteDataBlock(AddChild(c.Question, MAKETYPE_NO('f', 7)), "alt", 3);
    WriteDataBlock(AddChild(c.Question, MAKETYPE_NO('n', 2)), "Antwortbild", 11);
    WriteDataBlock(AddChild(c.Question, MAKETYPE_NO('w', 2)), "Antwortobjekt", 13);
    SaveFullTextFromMemo(*window, c.Question, Keys::frag, false);
    // The static picture f002 has no g002; only the two formulas get object blocks.
    EXPECT_EQ(Blocks(c.Question), "n002 w002 f001 g001 f002 f003 g003");

    ASSERT_EQ(window->GetTextRange(0, -1),
              QString("Bilder: x") + Object + " y" + Object + " z" + Object);
    // The text is now 16 characters long, and position 10 is just past the formula at 9.
    window->SetSelection(10, 16); // all after the first formula
    TConstMemoryStream nothing("", false, 0);
    // Streaming an empty text into the selection deletes it, which leaves only the first formula.
    window->StreamIn(nothing, SF_TEXT | SFF_SELECTION);
    ASSERT_EQ(window->GetObjectCount(), 1);
    SaveFullTextFromMemo(*window, c.Question, Keys::frag, false);
    // Saving again must delete f002, f003 and g003, not just overwrite f001 and g001.
    EXPECT_EQ(Blocks(c.Question), "n002 w002 f001 g001");
}

TEST(RichTextStorage, StaticPictureGetsNoObjectBlock)
{
    TCatalog c;
    auto window = WindowWithText("Formel ");
    InsertObjectAt(*window, -1, FormulaObject());
    SaveFullTextFromMemo(*window, c.Question, Keys::antw, false);
    EXPECT_EQ(Blocks(c.Question), "n001 w001");

    // The object replaced by a static picture: its old object block goes.
    auto picture = WindowWithText("Bild ");
    InsertObjectAt(*picture, -1, StaticPicture(16, 8));
    SaveFullTextFromMemo(*picture, c.Question, Keys::antw, false);
    // Saving the second control under the same key replaces the earlier set, so w001 must go even
    // though n001 is reused.
    EXPECT_EQ(Blocks(c.Question), "n001");

    auto loaded = RichEditWindow();
    LoadFullTextIntoMemo(*loaded, c.Question, Keys::antw);
    ASSERT_EQ(loaded->GetObjectCount(), 1);
    TRichEditObject o = loaded->GetObject(0);
    EXPECT_TRUE(o.IsStaticPicture());
    EXPECT_TRUE(o.OleData.empty());
    EXPECT_EQ(o.Position, 5);
    // Extent and metafile come back equal to a freshly built picture of the same size.
    EXPECT_EQ(o.Extent, StaticPicture(16, 8).Extent);
    EXPECT_EQ(o.Metafile, StaticPicture(16, 8).Metafile);
}

// Loading and saving again leaves picture and object blocks byte for byte,
// also after the document went through its file.
TEST(RichTextStorage, BlocksSurviveLoadAndSaveUnchanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string name = dir.filePath("bilder.kat").toStdString();
    std::string rtfBefore;
    std::vector<std::string> before;
    {
        TCatalog c;
        auto window = RichEditWindow();
        LoadRtf(*window, ReadFixture("rtf/re_pictures.rtf"));
        ASSERT_EQ(window->GetObjectCount(), 3);
        SaveFullTextFromMemo(*window, c.Question, Keys::frag, false);
        // In the fixture the object at index 1 is the only real OLE object, so only it has a g
        // block.
        EXPECT_EQ(Blocks(c.Question), "f001 f002 g002 f003");
        for (TTavObj* b = c.Question->FirstChild(); b; b = b->Next)
            if (TYPE_IS_ANY_NUMBERED(b->Key))
                before.push_back(ReadDataBlock(b));
        rtfBefore = StoredRtf(c.Question, Keys::frag);
        // The catalog is saved inside the scope and destroyed at its end, so the checks below see
        // only what went through the file.
        c.File->SaveToFile(name, false);
    }
    auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
    TTavObj* question = Child(Child(Child(file->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1)),
                              MAKETYPE_NO('F', 1));
    ASSERT_TRUE(question);
    auto window = RichEditWindow();
    LoadFullTextIntoMemo(*window, question, Keys::frag);
    ASSERT_EQ(window->GetObjectCount(), 3);
    // Index 1 is the formula whose blocks are f002 and g002.
    TRichEditObject formula = window->GetObject(1);
    EXPECT_EQ(formula.ClassName, "Equation.3");
    EXPECT_EQ(formula.OleData, FormulaObject().OleData);
    SaveFullTextFromMemo(*window, question, Keys::frag, false);
    std::vector<std::string> after;
    for (TTavObj* b = question->FirstChild(); b; b = b->Next)
        if (TYPE_IS_ANY_NUMBERED(b->Key))
            after.push_back(ReadDataBlock(b));
    // Every numbered block must come back byte for byte after reopening, loading and saving.
    EXPECT_EQ(after, before);
    // The text comes back with the tab stop that the load filter adds at the
    // hanging indent of its list paragraph, and stays so.
    EXPECT_EQ(StoredRtf(question, Keys::frag), RtfLoadFilter(rtfBefore));
    // Asserts that the fixture really triggers the filter, so the equality above is not trivially
    // true.
    EXPECT_NE(RtfLoadFilter(rtfBefore), rtfBefore);
    EXPECT_EQ(StoredTextToPlain(question, Keys::frag),
              RtfToText(ReadFixture("rtf/re_pictures.rtf")));
}

TEST(RichTextStorage, EmptyControlStoresEmptyDocument)
{
    TCatalog c;
    auto window = WindowWithText("Text ");
    InsertObjectAt(*window, -1, FormulaObject());
    SaveFullTextFromMemo(*window, c.Question, Keys::frag, false);
    ASSERT_EQ(Blocks(c.Question), "f001 g001");

    auto empty = RichEditWindow();
    SaveFullTextFromMemo(*empty, c.Question, Keys::frag, false);
    EXPECT_EQ(Blocks(c.Question), "");
    TTavObj* text = Child(c.Question, Keys::frag);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetData()[0], 'P'); // rich text is always packed
    std::string rtf = StoredRtf(c.Question, Keys::frag);
    EXPECT_TRUE(LooksLikeRtf(rtf));
    EXPECT_EQ(RtfToText(rtf), QString());

    auto loaded = WindowWithText("vorher");
    LoadFullTextIntoMemo(*loaded, c.Question, Keys::frag);
    EXPECT_EQ(loaded->GetTextLength(), 0);
    // Without a node the control is only emptied.
    auto cleared = WindowWithText("vorher");
    LoadFullTextIntoMemo(*cleared, nullptr, Keys::frag);
    EXPECT_EQ(cleared->GetTextLength(), 0);
    EXPECT_FALSE(cleared->GetModify());
}

// A question without text loads empty in the document's standard font, the
// font new typing takes.
TEST(RichTextStorage, LoadingTakesTheStandardFont)
{
    TCatalog c;
    TLogFont font = DefaultLogFont();
    font.FaceName = "Times New Roman";
    // A negative height means character height in pixels: 14 points at the screen's pixels per
    // inch.
    font.Height = -MulDiv(14, ScreenPixelsPerInch(), 72);
    font.Weight = 700;
    // The standard font is set on the root, not on the question, and loading picks it up from
    // there.
    ObjSetFont(c.File->Root, Keys::stdf, font);
    auto window = WindowWithText("vorher");
    LoadFullTextIntoMemo(*window, c.Question, Keys::frag);
    TCharFormat typing = window->GetSelectionCharFormat();
    EXPECT_EQ(typing.FaceName, "Times New Roman");
    // The character format reports height in twips: 14 points × 20 = 280.
    EXPECT_EQ(typing.Height, 280);
    EXPECT_TRUE(typing.Effects & CFE_BOLD);
    EXPECT_EQ(window->GetTextLength(), 0);
}

TEST(RichTextStorage, AppendPutsTextsAndPicturesOneAfterAnother)
{
    TCatalog c;
    // F002 is a sibling question under the same T node. Its text is saved raw below, so the append
    // handles both position forms.
    TTavObj* second = AddChild(c.Question->Parent, MAKETYPE_NO('F', 2));
    auto a = WindowWithText("Erste\rFrage ");
    InsertObjectAt(*a, -1, StaticPicture(4, 4));
    SaveFullTextFromMemo(*a, c.Question, Keys::frag, false);
    auto b = WindowWithText("Zweite ");
    InsertObjectAt(*b, -1, FormulaObject());
    SaveFullTextFromMemo(*b, second, Keys::frag, true);

    auto sheet = RichEditWindow();
    AppendFullTextToMemo(*sheet, c.Question, Keys::frag);
    AppendFullTextToMemo(*sheet, second, Keys::frag);
    AppendFullTextToMemo(*sheet, nullptr, Keys::frag);
    EXPECT_EQ(sheet->GetTextRange(0, -1),
              QString("Erste\rFrage ") + Object + "\rZweite " + Object + "\r");
    ASSERT_EQ(sheet->GetObjectCount(), 2);
    // "Erste\rFrage " is 12 characters, so the picture sits at 12. It is followed by the break at
    // 13 and "Zweite " at 14 to 20, which puts the formula at 21.
    EXPECT_EQ(sheet->GetObject(0).Position, 12);
    EXPECT_EQ(sheet->GetObject(1).Position, 21);
    EXPECT_EQ(sheet->GetObject(1).ClassName, "Equation.3");
}

TEST(RichTextStorage, LoadFilterAddsTabStopAtHangingIndent)
{
    struct Case {
        const char* stored;
        const char* loaded;
    } cases[] = {
        {"\\pard\\li567\\fi-567 A", "\\pard\\li567\\fi-567\\tx567 A"},
        {"\\pard\\li567\\fi-567\\tx283\\tx1134 A", "\\pard\\li567\\fi-567\\tx283\\tx567\\tx1134 A"},
        {"\\pard\\li567\\fi-567\\tx100\\tx283 A", "\\pard\\li567\\fi-567\\tx100\\tx283\\tx567 A"},
        {"\\pard\\li567\\fi-567\\tx567\\tx1134 A", "\\pard\\li567\\fi-567\\tx567\\tx1134 A"},
        {"\\pard\\li567 A", "\\pard\\li567 A"},
        {"\\pard\\li567\\fi200 A", "\\pard\\li567\\fi200 A"},
        {"\\pard\\li0\\fi-200 A", "\\pard\\li0\\fi-200 A"},
        {"\\pard\\lin567\\fi-567 A", "\\pard\\lin567\\fi-567 A"},
        {"\\li", "\\li"},
        {"\\li-", "\\li-"},
        {"\\li300\\fi-300\\par\\li400\\fi-100\\tx400 B",
         "\\li300\\fi-300\\tx300\\par\\li400\\fi-100\\tx400 B"},
    };
    // The stop is added at the \li value only when \fi is negative and \li is positive, and it is
    // put into ascending order among existing stops. It is not added when one is already there, or
    // for \lin or an incomplete \li. Each paragraph is handled on its own, as the last case shows.
    for (const Case& c : cases)
        EXPECT_EQ(RtfLoadFilter(c.stored), c.loaded) << c.stored;

    // Through the storage: the paragraph shows the tab stop.
    TCatalog c;
    WriteDataBlock(AddChild(c.Question, Keys::frag),
                   "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\li567\\fi-567\\tx283\\tx1134 "
                   "1.\\tab Punkt\\par}",
                   200);
    auto window = RichEditWindow();
    LoadFullTextIntoMemo(*window, c.Question, Keys::frag);
    window->SetSelection(0, 0);
    TParaFormat p = window->GetParaFormat();
    // The added 567 lands between 283 and 1134, and the indents come back as start 0 with hanging
    // offset 567.
    EXPECT_EQ(p.Tabs, (std::vector<int32_t>{283, 567, 1134}));
    EXPECT_EQ(p.StartIndent, 0);
    EXPECT_EQ(p.Offset, 567);
}

TEST(RichTextStorage, StringToRtfEscapes)
{
    // Braces and backslashes get a backslash. Bytes from 0x80 up, control bytes and 0x7F become \'
    // with two uppercase hex digits.
    EXPECT_EQ(StringToRtf(std::string_view("{a}\\b")), "\\{a\\}\\\\b");
    EXPECT_EQ(StringToRtf(std::string_view("\xE4")), "\\'E4");
    EXPECT_EQ(StringToRtf(std::string_view("\t\x7F\x80 z", 5)), "\\'09\\'7F\\'80 z");
    // QString input goes through Windows-1252, so ö, ß and € become single 8-bit bytes.
    EXPECT_EQ(StringToRtf(QString::fromUtf8("Größe €")), "Gr\\'F6\\'DFe \\'80");
    EXPECT_EQ(StringToRtf(QString::fromUtf8("α")), "\\u945?");
}

TEST(RichTextStorage, PositionConversions)
{
    // Stored positions count each \r twice. For example, stored 9 is A, B and \r (4), then C (5),
    // \r (7), \r (9), which gives control position 6.
    auto window = WindowWithText("AB\rC\r\rD");
    struct Case {
        int base, stored, control;
    } cases[] = {
        {0, 0, 0}, {0, 2, 2}, {0, 4, 3}, {0, 5, 4}, {0, 7, 5},
        {0, 9, 6}, {3, 1, 1}, {3, 3, 2}, {3, 5, 3}, {0, 100, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdjustOldToNewCP(*window, c.base, c.stored), c.control)
            << c.base << "/" << c.stored;
        if (c.stored < 100) {
            EXPECT_EQ(AdjustNewToOldCP(*window, c.base, c.control), c.stored)
                << c.base << "/" << c.control;
        }
    }
    // A negative stored position clamps to 0.
    EXPECT_EQ(AdjustOldToNewCP(*window, 0, -5), 0);
}

// Damaged blocks: a picture block without its head is skipped, an object
// block whose head does not check out loads as its picture.
TEST(RichTextStorage, DamagedBlocksLoadWhatTheyCan)
{
    TCatalog c;
    auto window = WindowWithText("a b c");
    InsertObjectAt(*window, 4, FormulaObject());
    InsertObjectAt(*window, 2, FormulaObject());
    SaveFullTextFromMemo(*window, c.Question, Keys::frag, false);
    // The first formula's picture block is overwritten with zero bytes. Its picture and object are
    // then left out, and its character is replaced by the second blank in "a  b".
    WriteDataBlock(Child(c.Question, MAKETYPE_NO('f', 1)), std::string(27, '\0'), 27);
    // name length reaching past the data offset
    std::string object = ReadDataBlock(Child(c.Question, MAKETYPE_NO('g', 2)));
    object[20] = char(0x7F);
    WriteDataBlock(Child(c.Question, MAKETYPE_NO('g', 2)), object, int(object.size()));

    auto loaded = RichEditWindow();
    LoadFullTextIntoMemo(*loaded, c.Question, Keys::frag);
    // The second formula's intact picture still loads at its position, even though its object
    // block is damaged.
    EXPECT_EQ(loaded->GetTextRange(0, -1), QString("a  b ") + Object + "c");
    ASSERT_EQ(loaded->GetObjectCount(), 1);
    EXPECT_TRUE(loaded->GetObject(0).OleData.empty());
    EXPECT_TRUE(loaded->GetObject(0).IsStaticPicture());
}

// The natural size comes from the placeable header only when it has a unit
// and a box; otherwise from the records, never a division by zero.
TEST(RichTextStorage, NaturalSizeOfStoredPictures)
{
    std::string plain = ReadFixture("wmf/shapes_plain.wmf");
    std::string zero = ReadFixture("wmf/zero_extent.wmf");
    // records holds the fixture's drawing records, and empty holds the fixture whose records yield
    // no size.
    TBytes records(plain.begin(), plain.end()), empty(zero.begin(), zero.end());
    struct Case {
        const char* name;
        TWmfPlaceableHeader header;
        const TBytes& records;
        QSize himetric;
    } cases[] = {
        {"twips", TWmfPlaceableHeader::Make(0, 0, 2000, 1000, 1440), records, QSize(3528, 1764)},
        {"shifted box", TWmfPlaceableHeader::Make(-100, 50, 900, 550, 1000), records,
         QSize(2540, 1270)},
        {"no header", TWmfPlaceableHeader{}, records, QSize(52917, 26458)},
        {"no unit", TWmfPlaceableHeader::Make(0, 0, 2000, 1000, 0), records, QSize(52917, 26458)},
        {"empty box", TWmfPlaceableHeader::Make(7, 7, 7, 900, 1440), records, QSize(52917, 26458)},
        {"nothing at all", TWmfPlaceableHeader{}, empty, QSize(2540, 2540)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureNaturalSize(c.header, c.records), c.himetric) << c.name;

    // An object whose metafile tells no size is stored as one inch square.
    TRichEditObject object;
    object.ClassId = CLSID_StaticMetafile;
    object.Metafile = empty;
    object.Extent = QSize(1270, 635);
    auto window = WindowWithText("x");
    InsertObjectAt(*window, 1, object);
    TCatalog c;
    SaveFullTextFromMemo(*window, c.Question, Keys::kopf, false);
    TPictureBlockHeader h = PictureHeader(c.Question, 'o', 1);
    // PicW and PicH come from the object's Extent. The scales are Extent over the one-inch natural
    // size: 1270/2540 = 50 % and 635/2540 = 25 %.
    EXPECT_EQ(h.PicW, 1270);
    EXPECT_EQ(h.PicH, 635);
    EXPECT_EQ(h.PicScaleX, 50);
    EXPECT_EQ(h.PicScaleY, 25);
    // The goal is the natural size in twips, one inch = 1440.
    EXPECT_EQ(h.PicWGoal, 1440);
    EXPECT_EQ(h.PicHGoal, 1440);
    EXPECT_EQ(Blocks(c.Question), "o001");
    // 28 + 48 bytes are stored unpacked, larger pictures packed.
    EXPECT_EQ(Child(c.Question, MAKETYPE_NO('o', 1))->GetData()[0], 'S');
    // A control without objects deletes the old o001.
    SaveFullTextFromMemo(*WindowWithText("x"), c.Question, Keys::kopf, false);
    EXPECT_EQ(Blocks(c.Question), "");
}

// An object whose OLE 1 data holds no compound file keeps the class id of its
// object block through loading and saving.
TEST(RichTextStorage, ObjectKeepsStoredClassId)
{
    TRichEditObject object = StaticPicture(6, 3);
    // A class id and name that differ from the static picture's must survive, because the OLE 1
    // data holds no compound file to take them from.
    object.ClassId = TGuid::FromString("{0003000A-0000-0000-C000-000000000046}");
    object.ClassName = "PBrush";
    const uint8_t ole1[] = {1, 5, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 'P', 'B',  'r',  'u',  's', 'h',
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0,   0xDE, 0xAD, 0xBE, 0xEF};
    object.OleData.assign(std::begin(ole1), std::end(ole1));
    auto window = WindowWithText("Bild: ");
    InsertObjectAt(*window, -1, object);
    TCatalog c;
    SaveFullTextFromMemo(*window, c.Question, Keys::frag, false);
    std::string block = ReadDataBlock(Child(c.Question, MAKETYPE_NO('g', 1)));

    auto loaded = RichEditWindow();
    LoadFullTextIntoMemo(*loaded, c.Question, Keys::frag);
    ASSERT_EQ(loaded->GetObjectCount(), 1);
    TRichEditObject back = loaded->GetObject(0);
    EXPECT_EQ(back.ClassId, object.ClassId);
    EXPECT_EQ(back.ClassName, "PBrush");
    EXPECT_EQ(back.OleData, object.OleData);
    EXPECT_EQ(back.Extent, object.Extent);
    EXPECT_EQ(back.Position, 6);
    SaveFullTextFromMemo(*loaded, c.Question, Keys::frag, false);
    // The second save must reproduce the object block byte for byte.
    EXPECT_EQ(ReadDataBlock(Child(c.Question, MAKETYPE_NO('g', 1))), block);
    EXPECT_EQ(Blocks(c.Question), "f001 g001");
}
