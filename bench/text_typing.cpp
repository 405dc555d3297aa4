// Typing at the end of a long question text with live spelling on.
//
//   bench_text_typing [--pages N] [--keys N] [--spelling 0|1]
//
// A question pane (with its ruler, as the editor shows it) holds a text of
// N pages (default 20; about 3,000 characters a page in paragraphs of
// German words with bold and italic runs and some misspelt words), live
// spelling with the German dictionary on. Each keystroke is a key event to
// the pane followed by a repaint of the pane and the ruler, as one frame of
// the screen. Goal: under 16 ms per keystroke. With --spelling 0 the same
// without live spelling, for comparison.

#include "BenchUtil.h"
#include "shell/RichEditControl.h"
#include "textedit/Ruler.h"
#include "textedit/SpellChecker.h"
#include "textedit/TextTools.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace Bench;

const char* const Words[] = {
    "Die",      "Zelle",    "ist",        "die",     "kleinste",       "Einheit",       "des",
    "Lebens",   "und",      "besteht",    "aus",     "Zellkern",       "Zellplasma",    "sowie",
    "einer",    "Membran",  "welche",     "den",     "Stoffaustausch", "regelt",        "Hauss",
    "Pflanzen", "besitzen", "zusätzlich", "eine",    "Zellwand",       "Chloroplasten", "Bauum",
    "Wasser",   "wird",     "über",       "Wurzeln", "aufgenommen",    "Fotosynthese",  "Glukose"};

QString Paragraph(int index)
{
    QString text;
    const int count = int(sizeof(Words) / sizeof(Words[0]));
    for (int i = 0; text.size() < 280; ++i) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::fromUtf8(Words[(index * 7 + i * 3) % count]);
    }
    return text + QLatin1Char('.');
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    auto options = Options(argc, argv, {{"pages", "20"}, {"keys", "300"}, {"spelling", "1"}});
    const int pages = std::stoi(options["pages"]);
    const int keys = std::stoi(options["keys"]);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* pane = new TRichEditControl;
    layout->addWidget(CreateRuler(pane, &window));
    layout->addWidget(pane);
    window.resize(800, 600);
    window.show();

    // Ten paragraphs of about 300 characters make a page.
    QTextCursor cursor(pane->document());
    QTextCharFormat plain, bold, italic;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    for (int p = 0; p < pages * 10; ++p) {
        if (p > 0)
            cursor.insertBlock();
        QString text = Paragraph(p);
        cursor.insertText(text.left(40), plain);
        cursor.insertText(text.mid(40, 30), bold);
        cursor.insertText(text.mid(70, 20), italic);
        cursor.insertText(text.mid(90), plain);
    }
    auto start = Clock::now();
    SetLiveSpelling(pane, options["spelling"] != "0");
    QCoreApplication::processEvents();
    double first = Seconds(start);
    int marked = 0;
    QStringList distinct;
    for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
            ++marked;
            QString word = b.text().mid(r.start, r.length);
            if (!distinct.contains(word))
                distinct << word;
        }
    pane->moveCursor(QTextCursor::End);
    pane->ensureCursorVisible();
    QCoreApplication::processEvents();

    std::vector<double> times;
    const QString typed = QStringLiteral("Die Zelle wächst ");
    for (int k = 0; k < keys; ++k) {
        QChar c = typed[k % typed.size()];
        auto t = Clock::now();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(pane, &press);
        QApplication::sendEvent(pane, &release);
        QCoreApplication::processEvents();
        window.repaint();
        pane->viewport()->repaint();
        times.push_back(Seconds(t) * 1000);
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    std::printf("text: %d pages, %d paragraphs, %d characters, %d misspelt words marked\n", pages,
                pane->document()->blockCount(), pane->document()->characterCount(), marked);
    std::printf("marked words: %s\n", qPrintable(distinct.join(QStringLiteral(", "))));
    std::printf("first marking of the whole text: %.1f ms\n", first * 1000);
    std::printf("keystroke (%d): mean %.2f ms, median %.2f ms, 95th percentile %.2f ms, "
                "max %.2f ms\n",
                keys, sum / double(times.size()), times[times.size() / 2],
                times[times.size() * 95 / 100], times.back());
    return 0;
}
