// The layout peer test: each RTF file of tests/data/rtf/layout/, stored as the
// question text of a question and rendered by `quorvat-cli render
// --text-only`, against the word processor's PDF of the same RTF (its text
// boxes committed as NAME.peer.html by scripts/rtf-layout-references.sh):
// the same words on each line in the same order, left edges within 1 mm,
// baselines within 1.5 mm.

#include "../PeerTools.h"
#include "../richtext/RichTextTestSupport.h"

#include "richtext/RichTextStorage.h"
#include "store/TavCatalog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double Mm = 72 / 25.4;

struct TWordBox {
    double X;
    QString Text;
};

// One line as the eye sees it: boxes of one page at one baseline.
struct TLine {
    int Page = 0;
    double Left = 0, Bottom = 0, Top = 0;
    std::vector<TWordBox> Words;

    QString Text() const
    {
        QStringList words;
        for (const TWordBox& w : Words)
            words << w.Text;
        return words.join(' ');
    }
};

// The lines of pdftotext's -bbox-layout output. Boxes that pdftotext keeps
// apart but that stand on one line (text after a tab stop, a change of font
// size) are one line: their heights overlap by more than half.
std::vector<TLine> ReadLines(const QByteArray& html)
{
    std::vector<TLine> boxes;
    QXmlStreamReader xml(html);
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        auto number = [&](const char* name) {
            return xml.attributes().value(QLatin1String(name)).toDouble();
        };
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("line")) {
            boxes.push_back(TLine{page, number("xMin"), number("yMax"), number("yMin"), {}});
        } else if (xml.name() == QLatin1String("word") && !boxes.empty()) {
            double x = number("xMin");
            // The word processor's text of a symbol-font bullet is the font's
            // code B7 (a middle dot) where it draws the bullet.
            QString text = xml.readElementText();
            text.replace(QChar(0x00B7), QChar(0x2022));
            boxes.back().Words.push_back(TWordBox{x, text});
        }
    }
    std::stable_sort(boxes.begin(), boxes.end(), [](const TLine& a, const TLine& b) {
        if (a.Page != b.Page)
            return a.Page < b.Page;
        if (std::abs(a.Bottom - b.Bottom) > 2)
            return a.Bottom < b.Bottom;
        return a.Left < b.Left;
    });
    auto sameLine = [](const TLine& a, const TLine& b) {
        double overlap = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
        return a.Page == b.Page && overlap > 0.5 * std::min(a.Bottom - a.Top, b.Bottom - b.Top);
    };
    std::vector<TLine> lines;
    for (TLine& box : boxes) {
        if (!lines.empty() && sameLine(lines.back(), box)) {
            TLine& line = lines.back();
            line.Left = std::min(line.Left, box.Left);
            line.Top = std::min(line.Top, box.Top);
            line.Bottom = std::max(line.Bottom, box.Bottom);
            line.Words.insert(line.Words.end(), box.Words.begin(), box.Words.end());
            std::stable_sort(line.Words.begin(), line.Words.end(),
                             [](const TWordBox& a, const TWordBox& b) { return a.X < b.X; });
        } else {
            lines.push_back(std::move(box));
        }
    }
    return lines;
}

// Every difference between our lines and the word processor's, one a line.
QStringList Compare(const std::vector<TLine>& ours, const std::vector<TLine>& peer)
{
    QStringList differences;
    size_t n = std::max(ours.size(), peer.size());
    for (size_t i = 0; i < n; ++i) {
        if (i >= ours.size()) {
            differences << QStringLiteral("line %1 missing: \"%2\"").arg(i + 1).arg(peer[i].Text());
            continue;
        }
        if (i >= peer.size()) {
            differences
                << QStringLiteral("line %1 too many: \"%2\"").arg(i + 1).arg(ours[i].Text());
            continue;
        }
        const TLine& a = ours[i];
        const TLine& b = peer[i];
        if (a.Text() != b.Text() || a.Page != b.Page)
            differences << QStringLiteral("line %1 words: \"%2\" (page %3), peer \"%4\" (page %5)")
                               .arg(i + 1)
                               .arg(a.Text())
                               .arg(a.Page)
                               .arg(b.Text())
                               .arg(b.Page);
        if (std::abs(a.Left - b.Left) > 1 * Mm)
            differences << QStringLiteral("line %1 left edge %2 pt, peer %3 pt (\"%4\")")
                               .arg(i + 1)
                               .arg(a.Left, 0, 'f', 1)
                               .arg(b.Left, 0, 'f', 1)
                               .arg(a.Text());
        if (std::abs(a.Bottom - b.Bottom) > 1.5 * Mm)
            differences << QStringLiteral("line %1 baseline %2 pt, peer %3 pt (\"%4\")")
                               .arg(i + 1)
                               .arg(a.Bottom, 0, 'f', 1)
                               .arg(b.Bottom, 0, 'f', 1)
                               .arg(a.Text());
    }
    return differences;
}

QByteArray Output(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

} // namespace

TEST(CliLayout, CorpusLaysOutLikeTheWordProcessor)
{
    QUORVAT_GTEST_NEEDS_TOOLS("pdftotext");
    QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    QDir corpus(QStringLiteral(QUORVAT_TEST_DATA "/rtf/layout"));
    QStringList files = corpus.entryList({"*.rtf"}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 2);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QString name = QFileInfo(file).completeBaseName();
        QFile rtf(corpus.filePath(file)), reference(corpus.filePath(name + ".peer.html"));
        ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
        ASSERT_TRUE(reference.open(QIODevice::ReadOnly)) << "no reference, run the script";

        // the RTF as the question text of a question, as pasting stores it
        auto document = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        TTavObj* question =
            AddChild(AddChild(AddChild(document->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1)),
                     MAKETYPE_NO('F', 1));
        auto window = RichEditWindow();
        LoadRtf(*window, rtf.readAll().toStdString());
        SaveFullTextFromMemo(*window, question, Keys::frag, false);
        QString catalog = dir.filePath(name + ".kat"), pdf = dir.filePath(name + ".pdf");
        document->SaveToFile(catalog.toStdString(), false);

        QProcess cli;
        cli.start(QStringLiteral(QUORVAT_CLI),
                  {"render", catalog, "G001/T001/F001", "--text-only", "--pdf", pdf});
        ASSERT_TRUE(cli.waitForFinished(120000));
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        std::vector<TLine> ours = ReadLines(Output(pdftotext, {"-bbox-layout", pdf, "-"}));
        std::vector<TLine> peer = ReadLines(reference.readAll());
        ASSERT_FALSE(peer.empty());
        QStringList differences = Compare(ours, peer);
        EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
    }
    if (HasFailure()) {
        dir.setAutoRemove(false); // our PDFs for a look
        std::printf("Kept: %s\n", qPrintable(dir.path()));
    }
}

// Tab leaders fill the space before the tab stop: dots, hyphens and equal
// signs as characters, from the text before the tab to the text at the stop.
TEST(CliLayout, TabLeadersFillTheTab)
{
    QUORVAT_GTEST_NEEDS_TOOLS("pdftotext");
    QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24"
                      "\\pard\\tqr\\tldot\\tx8000 Einleitung\\tab 7\\par"
                      "\\pard\\tqr\\tlhyph\\tx8000 Aufgaben\\tab 12\\par"
                      "\\pard\\tleq\\tx5000 Summe\\tab 99\\par"
                      "\\pard\\tx5000 Ohne\\tab 1\\par}";
    auto document = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* question =
        AddChild(AddChild(AddChild(document->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1)),
                 MAKETYPE_NO('F', 1));
    auto window = RichEditWindow();
    LoadRtf(*window, rtf);
    SaveFullTextFromMemo(*window, question, Keys::frag, false);
    QString catalog = dir.filePath("leader.kat"), pdf = dir.filePath("leader.pdf");
    document->SaveToFile(catalog.toStdString(), false);
    QProcess cli;
    cli.start(QStringLiteral(QUORVAT_CLI),
              {"render", catalog, "G001/T001/F001", "--text-only", "--pdf", pdf});
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    std::vector<TLine> lines = ReadLines(Output(pdftotext, {"-bbox-layout", pdf, "-"}));
    ASSERT_EQ(lines.size(), 4u);
    struct Case {
        QString first, leader, last;
        double stop; // twips from the left margin
    } cases[] = {
        {"Einleitung", ".", "7", 8000}, {"Aufgaben", "-", "12", 8000}, {"Summe", "=", "99", 5000}};
    const double margin = 20 * Mm, twip = 1 / 20.0;
    for (size_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.first.toStdString());
        const std::vector<TWordBox>& words = lines[i].Words;
        ASSERT_EQ(words.size(), 3u) << lines[i].Text().toStdString();
        EXPECT_EQ(words[0].Text, c.first);
        EXPECT_EQ(words[2].Text, c.last);
        // a run of leader characters between the two words
        EXPECT_GE(words[1].Text.size(), 10);
        EXPECT_EQ(words[1].Text, QString(words[1].Text.size(), c.leader[0]));
        EXPECT_GT(words[1].X, words[0].X);
        EXPECT_LT(words[1].X, words[2].X);
    }
    // right tab: the number ends at the stop; left tab: the number starts there
    EXPECT_NEAR(lines[2].Words[2].X, margin + 5000 * twip, 1 * Mm);
    EXPECT_EQ(lines[3].Words.size(), 2u); // no leader without one
}

// Double underlines have two lines, thick ones a wider line than single
// ones: dark runs in a column below each word of the rendered page.
TEST(CliLayout, UnderlineKindsOnPaper)
{
    QUORVAT_GTEST_NEEDS_TOOLS("pdftoppm");
    QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs48"
        "\\pard{\\ul MMMMMM}\\par\\pard{\\uldb MMMMMM}\\par\\pard{\\ulth MMMMMM}\\par}";
    auto document = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* question =
        AddChild(AddChild(AddChild(document->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1)),
                 MAKETYPE_NO('F', 1));
    auto window = RichEditWindow();
    LoadRtf(*window, rtf);
    SaveFullTextFromMemo(*window, question, Keys::frag, false);
    QString catalog = dir.filePath("ul.kat"), pdf = dir.filePath("ul.pdf");
    document->SaveToFile(catalog.toStdString(), false);
    QProcess cli;
    cli.start(QStringLiteral(QUORVAT_CLI),
              {"render", catalog, "G001/T001/F001", "--text-only", "--pdf", pdf});
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    QProcess raster;
    raster.start(pdftoppm,
                 {"-r", "300", "-gray", "-png", "-f", "1", "-l", "1", pdf, dir.filePath("seite")});
    ASSERT_TRUE(raster.waitForFinished(60000));
    QImage page(dir.filePath("seite-1.png"));
    ASSERT_FALSE(page.isNull());
    // a column through the words (2 cm margin, 300 per inch: x = 236 + 40)
    int x = 276;
    struct TRun {
        int Top, Length;
    };
    std::vector<TRun> runs;
    for (int y = 0; y < page.height() / 3; ++y) {
        bool dark = qGray(page.pixel(x, y)) < 128;
        if (dark && (runs.empty() || runs.back().Top + runs.back().Length != y))
            runs.push_back({y, 1});
        else if (dark)
            ++runs.back().Length;
    }
    // per line: the letter's stem, then its underline(s)
    std::string seen;
    for (const TRun& r : runs)
        seen += std::to_string(r.Top) + "+" + std::to_string(r.Length) + " ";
    // the thick line may touch the letter's stem
    ASSERT_TRUE(runs.size() == 6u || runs.size() == 7u) << seen;
    int stem = runs[0].Length, single = runs[1].Length;
    EXPECT_EQ(runs[2].Length, stem) << seen;
    EXPECT_GE(runs[4].Top - (runs[3].Top + runs[3].Length), 1) << seen; // two lines
    EXPECT_LE(runs[4].Length, single + 1) << seen;
    int thick = runs.size() == 7u ? runs[6].Length : runs[5].Length - stem;
    EXPECT_GE(thick, single * 2 - 1) << seen;
}
