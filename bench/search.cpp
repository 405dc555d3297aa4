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
    double unpack = BestTime(3, [&] {
        for (TTavObj* t : texts)
            (void)ReadDataBlock(t);
    });

    const int all = sfTitle | sfComment | sfQuestion | sfAnswer;
    auto search = [&](const char* word, int searchOptions, int workers, int& found) {
        return BestTime(3, [&] {
            TTavObj* first = nullptr;
            found =
                SearchTavObjects({file->Root}, nullptr, TStoredText::FromUtf8(word), first,
                                 saSetMagnifier, searchOptions, all, RichTextSearchTools(workers));
        });
    };
    int foundNone = 0, foundSequential = 0, foundWords = 0, foundWordsSequential = 0;
    double sequential = search("Quorvatwort", soIgnoreCase, 0, foundSequential);
    double parallel = search("Quorvatwort", soIgnoreCase, -1, foundNone);
    double wordsSequential = search("die", soIgnoreCase | soWholeWords, 0, foundWordsSequential);
    double words = search("die", soIgnoreCase | soWholeWords, -1, foundWords);

    std::printf("%zu texts of %s (%.1f MB of RTF), %u cores:\n", texts.size(), name.c_str(),
                rtfBytes / 1e6, std::thread::hardware_concurrency());
    std::printf("  unpacking alone                          %7.3f s  1\n", unpack);
    std::printf("  search, word not held, no workers        %7.3f s  %.2f x unpacking (%d found)\n",
                sequential, sequential / unpack, foundSequential);
    std::printf("  search, word not held, with workers      %7.3f s  %.2f x unpacking (%d found)\n",
                parallel, parallel / unpack, foundNone);
    std::printf(
        "  search, whole word \"die\", no workers     %7.3f s  %.2f x unpacking (%d found)\n",
        wordsSequential, wordsSequential / unpack, foundWordsSequential);
    std::printf(
        "  search, whole word \"die\", with workers   %7.3f s  %.2f x unpacking (%d found)\n",
        words, words / unpack, foundWords);
    file.reset();
    std::remove(name.c_str());
    return foundWords == foundWordsSequential ? 0 : 1;
}
