// Picture and object blocks through repeated loading and saving, and texts
// whose blocks are damaged.

#include "RichTextTestSupport.h"

#include "richedit/RichEditText.h"
#include "richtext/RichTextStorage.h"
#include "richtext/TextBlocks.h"
#include "store/DataBlock.h"
#include "store/TavCatalog.h"
#include "store/TavOpen.h"
#include "support/MulDiv.h"
#include "support/Stream.h"
#include "support/UserInteraction.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QChar Object = QChar::ObjectReplacementCharacter;

struct TCatalog {
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* Question =
        AddChild(AddChild(AddChild(File->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1)),
                 MAKETYPE_NO('F', 1));
};

// The data of every numbered block of `node`, in child order.
std::vector<std::string> BlockData(TTavObj* node)
{
    std::vector<std::string> out;
    for (TTavObj* c = node->FirstChild(); c; c = c->Next)
        if (TYPE_IS_ANY_NUMBERED(c->Key))
            out.push_back(KeyToString(c->Key) + ":" + ReadDataBlock(c));
    return out;
}

// Loads the question text into a new control and saves it back.
void LoadAndSave(TTavObj* question, bool raw = false)
{
    auto window = RichEditWindow();
    LoadFullTextIntoMemo(*window, question, Keys::frag);
    SaveFullTextFromMemo(*window, question, Keys::frag, raw);
}

TRichEditObject PackageObject(const std::string& className)
{
    TRichEditObject object = StaticPicture(6, 3);
    object.ClassId = TGuid::FromString("{0003000C-0000-0000-C000-000000000046}");
    object.ClassName = className;
    const uint8_t ole1[] = {1,   5, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 'P', 'a', 'c',  'k',  'a',  'g',
                            'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0,   0,   0xCA, 0xFE, 0xBA, 0xBE};
    object.OleData.assign(std::begin(ole1), std::end(ole1));
    return object;
}

} // namespace

// Stored headers as other programs wrote them (goal sizes 60 to 3000 twips,
// scales 25 to 500 %): the first save keeps the displayed size within a
// twip, and from then on no save changes a byte of the blocks.
TEST(RichTextRoundTrip, PictureSizesStableOverTenSaves)
{
    const int goals[] = {60, 143, 567, 1270, 3000};
    const int scales[] = {25, 33, 67, 100, 150, 333, 500};
    TRichEditObject picture = StaticPicture(12, 9);
    for (int goal : goals) {
        for (int scale : scales) {
            SCOPED_TRACE(testing::Message() << "goal " << goal << " scale " << scale);
            TCatalog c;
            auto window = WindowWithText("Bild: ");
            InsertObjectAt(*window, -1, picture);
            SaveFullTextFromMemo(*window, c.Question, Keys::frag, false);
            TPictureBlockHeader h;
            h.PicWGoal = goal;
            h.PicHGoal = 1270;
            h.PicScaleX = scale;
            h.PicScaleY = 100 * 100 / scale;
            h.PicW = MulDiv(MulDiv(goal, 2540, 1440), scale, 100);
            h.PicH = MulDiv(MulDiv(1270, 2540, 1440), h.PicScaleY, 100);
            h.Position = 6;
            WritePictureBlock(Child(c.Question, MAKETYPE_NO('f', 1)), h, picture.Metafile);

            LoadAndSave(c.Question);
            auto first = ReadPictureBlock(Child(c.Question, MAKETYPE_NO('f', 1)));
            ASSERT_TRUE(first);
            EXPECT_EQ(first->Header.PicWGoal, goal);
            EXPECT_EQ(first->Header.PicHGoal, 1270);
            EXPECT_LE(std::abs(MulDiv(first->Header.PicW, 1440, 2540) - MulDiv(goal, scale, 100)),
                      1);
            EXPECT_LE(
                std::abs(MulDiv(first->Header.PicH, 1440, 2540) - MulDiv(1270, h.PicScaleY, 100)),
                1);
            EXPECT_EQ(first->Metafile, picture.Metafile);
            std::vector<std::string> after = BlockData(c.Question);
            for (int i = 2; i <= 10; ++i) {
                LoadAndSave(c.Question);
                ASSERT_EQ(BlockData(c.Question), after) << "save " << i;
            }
        }
    }
}

// A header whose sizes do not agree with each other shows at goal × scale,
// and that size stays from the first save on.
TEST(RichTextRoundTrip, DisagreeingHeaderSettlesAtFirstSave)
{
    TRichEditObject picture = StaticPicture(12, 9);
    TCatalog c;
    auto window = WindowWithText("x");
    InsertObjectAt(*window, 0, picture);
    SaveFullTextFromMemo(*window, c.Question, Keys::frag, false);
    TPictureBlockHeader h{1000, 500, 50, 200, 2000, 400, 0};
    WritePictureBlock(Child(c.Question, MAKETYPE_NO('f', 1)), h, picture.Metafile);
    LoadAndSave(c.Question);
    TPictureBlockHeader first = ReadPictureBlock(Child(c.Question, MAKETYPE_NO('f', 1)))->Header;
    EXPECT_EQ(first.PicW, MulDiv(1000, 2540, 1440));
    EXPECT_EQ(first.PicH, MulDiv(800, 2540, 1440));
    std::vector<std::string> after = BlockData(c.Question);
    for (int i = 0; i < 3; ++i) {
        LoadAndSave(c.Question);
        EXPECT_EQ(BlockData(c.Question), after);
    }
}

// Texts composed with raw positions may place an object past the end of the
// text; it goes to the end and keeps the class id of its object block.
TEST(RichTextRoundTrip, ObjectAtRawPositionPastTheEndKeepsClassId)
{
    TRichEditObject object = PackageObject("Package");
    TCatalog c;
    auto window = WindowWithText("abc");
    InsertObjectAt(*window, -1, object);
    SaveFullTextFromMemo(*window, c.Question, Keys::frag, true);
    TTavObj* block = Child(c.Question, MAKETYPE_NO('f', 1));
    auto picture = ReadPictureBlock(block);
    ASSERT_TRUE(picture);
    picture->Header.Position = 1000 | TPictureBlockHeader::RawPositionFlag;
    WritePictureBlock(block, picture->Header, picture->Metafile);
    std::string objectBlock = ReadDataBlock(Child(c.Question, MAKETYPE_NO('g', 1)));

    auto loaded = RichEditWindow();
    LoadFullTextIntoMemo(*loaded, c.Question, Keys::frag);
    // the blank the object stood on stays, the object goes to the end
    EXPECT_EQ(loaded->GetTextRange(0, -1), QString("abc ") + Object);
    ASSERT_EQ(loaded->GetObjectCount(), 1);
    EXPECT_EQ(loaded->GetObject(0).ClassId, object.ClassId);
    SaveFullTextFromMemo(*loaded, c.Question, Keys::frag, true);
    EXPECT_EQ(ReadDataBlock(Child(c.Question, MAKETYPE_NO('g', 1))), objectBlock);
}

// Class names are 8-bit bytes: bytes 80 to 9F and outer blanks stay as stored.
TEST(RichTextRoundTrip, ObjectNamesKeepTheirBytes)
{
    const std::string names[] = {"\x80\x9F Paket", " Paket.1 ", "Paket\x81\x8D\x8F\x90\x9D",
                                 "\xA0"
                                 "Ein Name\xFF",
                                 "Word.Document.8"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TCatalog c;
        auto window = WindowWithText("Objekt: ");
        InsertObjectAt(*window, -1, PackageObject(name));
        SaveFullTextFromMemo(*window, c.Question, Keys::frag, false);
        std::vector<std::string> before = BlockData(c.Question);
        auto stored = ReadOleObjectBlock(Child(c.Question, MAKETYPE_NO('g', 1)));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->ClassName, name);

        auto loaded = RichEditWindow();
        LoadFullTextIntoMemo(*loaded, c.Question, Keys::frag);
        ASSERT_EQ(loaded->GetObjectCount(), 1);
        EXPECT_EQ(loaded->GetObject(0).ClassName, name);
        SaveFullTextFromMemo(*loaded, c.Question, Keys::frag, false);
        EXPECT_EQ(BlockData(c.Question), before);
    }
}

// A picture or object block whose data cannot be read is left out with one
// warning; the text and the other pictures load.
TEST(RichTextRoundTrip, DamagedBlockIsSkippedWithWarning)
{
    struct Damage {
        const char* name;
        char letter;
        std::string (*damage)(const std::string& raw);
    } damages[] = {
        {"unknown method", 'f', [](const std::string& raw) { return "X" + raw.substr(1); }},
        {"packed data cut short", 'f',
         [](const std::string& raw) { return raw.substr(0, raw.size() / 2); }},
        {"object block cut short", 'g',
         [](const std::string& raw) { return raw.substr(0, raw.size() / 2); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        TCatalog c;
        auto window = WindowWithText("a b c");
        InsertObjectAt(*window, 4, StaticPicture(40, 30));
        InsertObjectAt(*window, 2, PackageObject("Package"));
        InsertObjectAt(*window, 0, StaticPicture(30, 20));
        SaveFullTextFromMemo(*window, c.Question, Keys::frag, false);
        TTavObj* victim = Child(c.Question, MAKETYPE_NO(d.letter, 2));
        ASSERT_TRUE(victim);
        std::string raw(reinterpret_cast<const char*>(victim->GetData()), victim->GetSize());
        if (d.letter == 'g') // packed, so that cutting it damages the packed data
            WriteDataBlock(victim, ReadDataBlock(victim) + std::string(200, 'x'), 300);
        raw.assign(reinterpret_cast<const char*>(victim->GetData()), victim->GetSize());
        ASSERT_EQ(raw[0], 'P');
        std::string broken = d.damage(raw);
        victim->SetData(broken.data(), int32_t(broken.size()));

        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        auto loaded = RichEditWindow();
        ASSERT_NO_THROW(LoadFullTextIntoMemo(*loaded, c.Question, Keys::frag));
        ASSERT_EQ(ui.Messages.size(), 1u);
        EXPECT_EQ(ui.Messages[0].Kind, TMsgKind::Warning);
        EXPECT_EQ(ui.Messages[0].Text,
                  "Ein Bild oder Objekt des Textes ist beschädigt und wird nicht angezeigt.");
        if (d.letter == 'f') {
            // the left-out picture's blank stays
            EXPECT_EQ(loaded->GetTextRange(0, -1), QString(Object) + "a  b " + Object + "c");
            EXPECT_EQ(loaded->GetObjectCount(), 2);
        } else {
            // the picture of the object is still shown
            EXPECT_EQ(loaded->GetObjectCount(), 3);
            EXPECT_TRUE(loaded->GetObject(1).OleData.empty());
        }
    }
}

// An EMF picture pasted as RTF is stored as metafile records that draw it,
// and comes back from the file drawing the same.
TEST(RichTextRoundTrip, PastedEmfSurvivesSaveAndReopen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string name = dir.filePath("emf.kat").toStdString();
    std::string rtf = ReadFixture("rtf/emf-picture.rtf");
    {
        TCatalog c;
        auto window = WindowWithText("Bild: ");
        window->SetSelection(-1, -1);
        TConstMemoryStream in(rtf.data(), false, int64_t(rtf.size()));
        StreamIntoRichEdit(*window, SF_RTF | SFF_SELECTION, in);
        ASSERT_EQ(window->GetObjectCount(), 1);
        SaveFullTextFromMemo(*window, c.Question, Keys::frag, false);
        c.File->SaveToFile(name, false);
    }
    auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
    TTavObj* question = Child(Child(Child(file->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1)),
                              MAKETYPE_NO('F', 1));
    ASSERT_TRUE(question);
    auto block = ReadPictureBlock(Child(question, MAKETYPE_NO('f', 1)));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Header.PicW, 5080);
    EXPECT_EQ(block->Header.PicWGoal, 2880);
    auto window = RichEditWindow();
    LoadFullTextIntoMemo(*window, question, Keys::frag);
    ASSERT_EQ(window->GetObjectCount(), 1);
    QImage image = WmfRender(window->GetObject(0).Metafile, QSize(200, 100));
    auto color = [&](int x, int y) { return QColor(image.pixel(x, y)); };
    EXPECT_GT(color(50, 20).red(), 200);
    EXPECT_LT(color(50, 20).blue(), 60);
    EXPECT_GT(color(150, 50).blue(), 200);
    EXPECT_LT(color(150, 50).red(), 60);
    EXPECT_GT(color(190, 20).green(), 200);
    EXPECT_GT(color(190, 20).red(), 200);
}
