#include "../PeerTools.h"
#include "../richtext/RichTextTestSupport.h"

#include "richedit/RichEditText.h"
#include "richedit/RtfReader.h"
#include "richtext/RichTextStorage.h"
#include "store/TavCatalog.h"
#include "store/TavOpen.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TRun {
    int Code = -1;
    QByteArray Out, Err;
};

TRun Cli(const QStringList& arguments,
         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral(QUORVAT_CLI), arguments);
    TRun run;
    if (!p.waitForFinished(120000))
        return run;
    run.Code = p.exitCode();
    run.Out = p.readAllStandardOutput();
    run.Err = p.readAllStandardError();
    return run;
}

QString Squeeze(QString text)
{
    static const QRegularExpression space("\\s+");
    return text.remove(space);
}

// A catalog whose question G001/T001/F001 has the pictures fixture as its
// question text and the formats fixture as its answer.
std::string MakeCatalog(const QTemporaryDir& dir)
{
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* question =
        AddChild(AddChild(AddChild(file->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1)),
                 MAKETYPE_NO('F', 1));
    ObjSetText(question, Keys::titl, "Größen im Bild");
    auto window = RichEditWindow();
    LoadRtf(*window, ReadFixture("rtf/re_pictures.rtf"));
    SaveFullTextFromMemo(*window, question, Keys::frag, false);
    LoadRtf(*window, ReadFixture("rtf/lo_formats.rtf"));
    SaveFullTextFromMemo(*window, question, Keys::antw, false);
    std::string name = dir.filePath("bilder.kat").toStdString();
    file->SaveToFile(name, false);
    return name;
}

} // namespace

TEST(CliText, TextAndRtfOfStoredTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString name = QString::fromStdString(MakeCatalog(dir));
    TRun text = Cli({"text", name, "G001/T001/F001/frag"});
    ASSERT_EQ(text.Code, 0) << text.Err.toStdString();
    QString expected = RtfToText(ReadFixture("rtf/re_pictures.rtf"));
    expected.replace("\r\n", "\n");
    EXPECT_EQ(QString::fromUtf8(text.Out), expected + "\n");

    TRun rtf = Cli({"rtf", name, "G001/T001/F001/antw"});
    ASSERT_EQ(rtf.Code, 0) << rtf.Err.toStdString();
    EXPECT_TRUE(LooksLikeRtf(rtf.Out.toStdString()));
    EXPECT_EQ(RtfToText(rtf.Out.toStdString()), RtfToText(ReadFixture("rtf/lo_formats.rtf")));

    struct Case {
        QStringList arguments;
        int code;
    } cases[] = {
        {{"text", name, "G001/T001/F009/frag"}, 1}, // no such question
        {{"text", name, "G001/T001/F001/titl"}, 2}, // no rich text
        {{"text", name, "G001/T001/F001/kopf"}, 1}, // no such text
        {{"rtf", name}, 2},                         // no path
        {{"text", dir.filePath("fehlt.kat"), "G001/frag"}, 1},
        {{"render", name, "G001/T001/F001"}, 2}, // no --pdf
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cli(c.arguments).Code, c.code) << c.arguments.join(' ').toStdString();
}

// The sample catalog's texts come out as text; the question renders to PDF.
TEST(CliText, SampleCatalogTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString name = dir.filePath("sample.kat");
    ASSERT_EQ(Cli({"sample", name, "--areas", "1", "--topics", "2", "--questions", "2"}).Code, 0);
    auto file = OpenTavDocument(name.toStdString(), TOpenMode::ReadOnly);
    for (const char* path : {"G001/T001/F001/frag", "G001/T002/F002/antw"}) {
        TRun run = Cli({"text", name, path});
        ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
        std::vector<std::string> parts = {"G001", std::string(path).substr(5, 4),
                                          std::string(path).substr(10, 4)};
        TTavObj* question = file->Root;
        for (const std::string& p : parts)
            question = Child(question, MakeKey({p[0], p[1], p[2], p[3], 0}));
        ASSERT_TRUE(question);
        QString plain =
            StoredTextToPlain(question, MakeKey({path[15], path[16], path[17], path[18], 0}));
        EXPECT_GT(plain.size(), 100);
        EXPECT_EQ(QString::fromUtf8(run.Out), plain.replace("\r\n", "\n") + "\n");
    }
}

// The rendered question shows its title, question and answer text in order
// and its pictures.
TEST(CliText, RenderQuestionToPdf)
{
    QUORVAT_GTEST_NEEDS_TOOLS("pdftotext", "pdftoppm");
    QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString name = QString::fromStdString(MakeCatalog(dir));
    QString pdf = dir.filePath("frage.pdf");
    TRun run = Cli({"render", name, "G001/T001/F001", "--pdf", pdf});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();

    QProcess text;
    text.start(pdftotext, {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    QString peer = Squeeze(QString::fromUtf8(text.readAllStandardOutput()));
    // List numbers and right-aligned tab stops move words in pdftotext's
    // reading, so landmarks of each part are compared by their order.
    qsizetype title = peer.indexOf(QString::fromUtf8("GrößenimBild"));
    // The metafiles print their text as text, so it stands among the words.
    qsizetype question = peer.indexOf("FragemitBild:");
    qsizetype formula = peer.indexOf("Formel:");
    qsizetype pictureText = peer.indexOf(QString::fromUtf8("HalloWeltä"));
    qsizetype questionEnd = peer.indexOf(QString::fromUtf8("grünkursiv,€Euro,αβGriechisch"));
    qsizetype answer = peer.indexOf("AntwortNormalerTextmitfett");
    qsizetype answerEnd = peer.indexOf(QString::fromUtf8("außerhalbderCodepage"));
    // The words of the metafile stand in the picture beside the first lines,
    // so pdftotext may read them before the title; they only have to be there.
    EXPECT_GE(title, 0) << peer.toStdString();
    EXPECT_LE(title, peer.indexOf(QString::fromUtf8("Weltä"))) << peer.toStdString();
    EXPECT_GT(question, title);
    EXPECT_GT(formula, question);
    EXPECT_GE(pictureText, 0) << peer.toStdString();
    EXPECT_GT(questionEnd, formula);
    EXPECT_GT(answer, questionEnd);
    EXPECT_GT(answerEnd, answer);

    QProcess raster;
    raster.start(pdftoppm, {"-r", "50", "-png", "-f", "1", "-l", "1", pdf, dir.filePath("seite")});
    ASSERT_TRUE(raster.waitForFinished(60000));
    QImage page(dir.filePath("seite-1.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(double(page.width()) / page.height(), 210.0 / 297.0, 0.01); // A4
    // The metafile's blue rectangle and green ellipse and the PNG's colours.
    int blue = 0, green = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            QColor c = page.pixelColor(x, y);
            blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            green += c.green() > 200 && c.red() < 60 && c.blue() < 60;
        }
    }
    EXPECT_GT(blue, 20);
    EXPECT_GT(green, 20);
}

// Rendering loads libraries with thread-local storage. The sanitizer runtime
// of this compiler misreads such a block at some heap layouts (which depend on
// things like the length of $HOME), and its leak check then crashes at exit.
// Sanitizer builds switch that reading off in every program, whatever
// ASAN_OPTIONS the caller has set.
TEST(CliText, SanitizerBuildLeavesThreadLocalStorageAlone)
{
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "not a sanitizer build";
#else
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1:help=1"));
    TRun run = Cli({"--help"}, environment);
    EXPECT_EQ(run.Code, 0);
    QString flags = QString::fromUtf8(run.Out + run.Err);
    static const QRegularExpression flag(
        QStringLiteral("intercept_tls_get_addr\\s+- [^\\n]*\\(Current Value: (\\w+)\\)"));
    QRegularExpressionMatch match = flag.match(flags);
    ASSERT_TRUE(match.hasMatch()) << flags.toStdString();
    EXPECT_EQ(match.captured(1), QStringLiteral("false"));
#endif
}
