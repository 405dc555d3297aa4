// Question text editor timings on the offscreen platform:
//
//   bench_text_frame [--cli PATH] [--dir DIR] [--reuse 1]
//
// Makes the 100 MB catalog with `quorvat-cli sample` (20 areas of 50 topics
// of 20 questions, 15,000 bytes of text per question), gives two of its
// questions 50 KB of formatted question text and two pictures each, saves,
// and reopens it. Then measures, best of three rounds of 20 switches each:
// switching the frame between the two questions, once with a character
// typed before each switch (store + load) and once without (load only).
// With --reuse 1 the catalog of an earlier run is taken as it is.

#include "BenchUtil.h"
#include "richedit/RichEditObject.h"
#include "shell/RichEditControl.h"
#include "store/TavOpen.h"
#include "support/UserInteraction.h"
#include "textedit/TextEditorFrame.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextCursor>

#include <cstdio>
#include <ctime>

namespace {

using namespace Bench;

TTavObj* Nth(TTavObj* node, char letter, int n)
{
    TTavObj* c = node->FirstOfLetter(letter);
    while (c && n-- > 0)
        c = c->NextOfKind();
    return c;
}

QImage Picture(int seed)
{
    QImage image(320, 200, QImage::Format_RGB32);
    QPainter p(&image);
    for (int y = 0; y < 200; y += 10)
        for (int x = 0; x < 320; x += 10)
            p.fillRect(x, y, 10, 10, QColor((x * 7 + seed) % 256, (y * 5) % 256, (x + y) % 256));
    return image;
}

// About 50 KB of text in paragraphs with bold, italic and larger words.
void FillFormatted(TRichEditControl& pane, int seed)
{
    pane.clear();
    QTextCursor c(pane.document());
    QTextCharFormat plain, bold, italic, large;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    large.setFontPointSize(14);
    int written = 0, word = 0;
    while (written < 50000) {
        const QTextCharFormat& f = word % 7 == 0    ? bold
                                   : word % 11 == 0 ? italic
                                   : word % 13 == 0 ? large
                                                    : plain;
        QString text = QStringLiteral("Wort%1 ").arg((word * 31 + seed) % 1000);
        c.insertText(text, f);
        written += int(text.size());
        if (++word % 40 == 0)
            c.insertBlock();
    }
    for (int i = 0; i < 2; ++i) {
        pane.SetSelection(i * 20000, i * 20000);
        pane.InsertObject(StaticPictureObject(Picture(seed + i)));
    }
    pane.document()->setModified(true);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto options = Options(argc, argv, {{"cli", "./tools/quorvat-cli"}, {"dir", "/tmp"}});
    const std::string cli = options["cli"], dir = options["dir"];
    const std::string path = dir + "/bench_text_frame.kat";
    bool reuse = options.count("reuse") && options["reuse"] == "1";
    if (!reuse && !Shell(cli + " sample " + path +
                         " --areas 20 --topics 50 --questions 20 --text-bytes 15000"))
        return 1;
    TScriptedInteraction ui;
    SetUserInteraction(&ui);
    if (!reuse) {
        auto file = OpenTavDocument(path);
        TTextEditorFrame frame;
        frame.resize(800, 600);
        for (int q = 0; q < 2; ++q) {
            frame.ShowObject(Nth(Nth(Nth(file->Root, 'G', 10), 'T', 25), 'F', q));
            FillFormatted(*frame.QuestionText(), q);
            frame.StoreText();
        }
        frame.ShowObject(nullptr);
        file->SaveToFile(path, false);
    }
    auto file = OpenTavDocument(path);
    TTavObj* questions[2] = {Nth(Nth(Nth(file->Root, 'G', 10), 'T', 25), 'F', 0),
                             Nth(Nth(Nth(file->Root, 'G', 10), 'T', 25), 'F', 1)};
    TTextEditorFrame frame;
    frame.resize(800, 600);
    frame.show();
    QApplication::processEvents();
    constexpr int Switches = 20;
    // Wall-clock and processor time (the latter is what a shared machine
    // cannot inflate), each the best of three rounds.
    auto run = [&](bool type, double& cpu) {
        cpu = 1e30;
        double wall = 1e30;
        for (int round = 0; round < 3; ++round) {
            auto start = Clock::now();
            std::clock_t cpuStart = std::clock();
            for (int i = 0; i < Switches; ++i) {
                if (type) {
                    TRichEditControl* pane = frame.QuestionText();
                    pane->moveCursor(QTextCursor::End);
                    pane->insertPlainText(QStringLiteral("x"));
                }
                frame.ShowObject(questions[i % 2]);
                QApplication::processEvents();
                frame.repaint();
            }
            wall = std::min(wall, Seconds(start) / Switches);
            cpu = std::min(cpu, double(std::clock() - cpuStart) / CLOCKS_PER_SEC / Switches);
        }
        return wall;
    };
    frame.ShowObject(questions[1]);
    double loadCpu = 0, storeCpu = 0;
    double loadOnly = run(false, loadCpu);
    double storeAndLoad = run(true, storeCpu);
    std::printf("switch between two questions with 50 KB text and two pictures\n");
    std::printf("  load only:        %.1f ms per switch (processor %.1f ms)\n", loadOnly * 1000,
                loadCpu * 1000);
    std::printf("  store and load:   %.1f ms per switch (processor %.1f ms)\n", storeAndLoad * 1000,
                storeCpu * 1000);
    frame.ShowObject(nullptr);
    SetUserInteraction(nullptr);
    return 0;
}
