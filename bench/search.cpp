// Full-text search over the 100 MB catalog beside unpacking its texts alone:
//
//   bench_search [--cli PATH] [--dir DIR] [--areas N] [--topics N] [--questions N]
//                [--text-bytes N]
//
// Makes the catalog with `quorvat-cli sample` (by default 20 areas, 50
// topics, 20 questions, 15000 text bytes: 20,000 questions), opens it and
// loads every text once (warm). Then, best of three: every question and
// answer text unpacked alone (ReadDataBlock); a search for a word that no
// text holds (so every field of every question is read) in all four fields,
// ignoring case, without worker threads and with them; and the same with
// whole words and a word that many texts hold. Goal: the search takes at
// most twice the unpacking.

#include "BenchUtil.h"
#include "richtext/SearchText.h"
#include "store/DataBlock.h"
#include "store/TavFile.h"
#include "store/TavOpen.h"

#include <QGuiApplication>

#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Bench;

void Collect(TTavObj* node, std::vector<TTavObj*>& texts)
{
    node->Load(0);
    for (TTavObj* c = node->FirstChild(); c; c = c->Next) {
        if (c->IsList())
            Collect(c, texts);
        else if (c->Key == Keys::frag || c->Key == Keys::antw)
            texts.push_back(c);
    }
}

double ProcessCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Wall-clock and process CPU time of the run with the best wall-clock time
// of three (on a busy machine the CPU time shows the work itself).
struct TTimes {
    double Wall = 1e30;
    double Cpu = 0;
};
template <typename F> TTimes Measure(F work)
{
    TTimes best;
    for (int i = 0; i < 3; ++i) {
        double cpu = ProcessCpu();
        auto start = Clock::now();
        work();
        double wall = Seconds(start);
        if (wall < best.Wall)
            best = {wall, ProcessCpu() - cpu};
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    auto options = Options(argc, argv,
                           {{"cli", "./tools/quorvat-cli"},
                            {"dir", "/tmp"},
                            {"areas", "20"},
                            {"topics", "50"},
                            {"questions", "20"},
                            {"text-bytes", "15000"}});
    const std::string cli = options["cli"], dir = options["dir"];
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::string name = dir + "/bench_search_sample.kat";
    if (!Shell(cli + " sample " + name + " --areas " + options["areas"] + " --topics " +
               options["topics"] + " --questions " + options["questions"] + " --text-bytes " +
               options["text-bytes"]))
        return 1;
    auto file = OpenTavDocument(name, TOpenMode::ReadOnly);
    std::vector<TTavObj*> texts;
    Collect(file->Root, texts);
    size_t rtfBytes = 0;
    for (TTavObj* t : texts)
        rtfBytes += ReadDataBlock(t).size(); // loads the blocks and warms the cache
    TTimes unpack = Measure([&] {
        for (TTavObj* t : texts)
            (void)ReadDataBlock(t);
    });

    const int all = sfTitle | sfComment | sfQuestion | sfAnswer;
    auto search = [&](const char* word, int searchOptions, int workers, int& found) {
        return Measure([&] {
            TTavObj* first = nullptr;
            found =
                SearchTavObjects({file->Root}, nullptr, TStoredText::FromUtf8(word), first,
                                 saSetMagnifier, searchOptions, all, RichTextSearchTools(workers));
        });
    };
    int foundNone = 0, foundSequential = 0, foundWords = 0, foundWordsSequential = 0;
    TTimes sequential = search("Quorvatwort", soIgnoreCase, 0, foundSequential);
    TTimes parallel = search("Quorvatwort", soIgnoreCase, -1, foundNone);
    TTimes wordsSequential = search("Wärme", soIgnoreCase | soWholeWords, 0, foundWordsSequential);
    TTimes words = search("Wärme", soIgnoreCase | soWholeWords, -1, foundWords);

    std::printf("%zu texts of %s (%.1f MB of RTF), %u cores:\n", texts.size(), name.c_str(),
                rtfBytes / 1e6, std::thread::hardware_concurrency());
    std::printf("  %-42s %8s %6s %8s %6s\n", "", "wall", "ratio", "CPU", "ratio");
    auto row = [&](const char* what, const TTimes& t, int found) {
        std::printf("  %-42s %7.3fs %6.2f %7.3fs %6.2f", what, t.Wall, t.Wall / unpack.Wall, t.Cpu,
                    t.Cpu / unpack.Cpu);
        if (found >= 0)
            std::printf("  (%d found)", found);
        std::printf("\n");
    };
    row("unpacking alone", unpack, -1);
    row("search, word not held, no workers", sequential, foundSequential);
    row("search, word not held, with workers", parallel, foundNone);
    row("search, whole word \"Wärme\", no workers", wordsSequential, foundWordsSequential);
    row("search, whole word \"Wärme\", with workers", words, foundWords);
    file.reset();
    std::remove(name.c_str());
    return foundWords == foundWordsSequential ? 0 : 1;
}
