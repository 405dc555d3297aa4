// Adding many children to one list: questions into one topic.
//
//   bench_children [--questions N] [--small N]
//
// Times (best of three, wall clock) adding N questions (default 12,959, as
// many as a topic holds) to an empty topic:
//   - one by one as single commands do it (NewNumber, then AddChild: each
//     walks the whole list, so the total grows with N squared);
//   - through TChildAppender (one walk, then constant time per child);
//   - pasting N copied questions into the topic (one command);
//   - importing N one-line GIFT questions into the topic, and --small of
//     them (default N / 10), to show that the time per question stays.
// Goal: adding children takes linear time; the import of N questions takes
// at most 1.3 times N / small times the small import.

#include "BenchUtil.h"
#include "exchange/Exchange.h"
#include "store/EditActions.h"
#include "store/NodeClipboard.h"
#include "store/TavCatalog.h"
#include "store/TavFile.h"
#include "support/UserInteraction.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace Bench;

struct TCatalog {
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* Topic = AddChild(AddChild(File->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1));
};

std::string Gift(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "::F" + std::to_string(i) + "::Frage " + std::to_string(i) + " {=ja ~nein}\n\n";
    return text;
}

double ImportTime(int count)
{
    std::string gift = Gift(count);
    return BestTime(3, [&] {
        TCatalog cat;
        ImportQuestionData(gift, "bench.txt", TExchangeFormat::Gift, cat.Topic);
        if (cat.Topic->CountOfLetter('F') != count)
            std::fprintf(stderr, "import lost questions\n");
    });
}

} // namespace

int main(int argc, char** argv)
{
    auto options = Options(argc, argv, {{"questions", "12959"}, {"small", "0"}});
    const int n = std::stoi(options["questions"]);
    const int small = std::stoi(options["small"]) > 0 ? std::stoi(options["small"]) : n / 10;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);

    double oneByOne = BestTime(3, [&] {
        TCatalog cat;
        for (int i = 0; i < n; ++i)
            AddChild(cat.Topic, MAKETYPE_NO('F', cat.Topic->NewNumber('F')));
    });
    double appender = BestTime(3, [&] {
        TCatalog cat;
        TChildAppender children(cat.Topic);
        for (int i = 0; i < n; ++i)
            children.AppendNumbered('F');
    });
    // The pasting alone, without making and copying the source.
    double paste = Best(3, [&] {
        TCatalog source;
        TChildAppender children(source.Topic);
        TTavObjs questions;
        for (int i = 0; i < n; ++i)
            questions.push_back(children.AppendNumbered('F'));
        DoEditAction(eaCopy, questions, true);
        TCatalog target;
        auto start = Clock::now();
        DoEditAction(eaPaste, {target.Topic}, true);
        return Seconds(start);
    });
    double importSmall = ImportTime(small);
    double importAll = ImportTime(n);

    std::printf("%d questions into one topic (best of 3):\n", n);
    std::printf("  one by one (NewNumber + AddChild)   %8.3f s\n", oneByOne);
    std::printf("  TChildAppender                      %8.3f s\n", appender);
    std::printf("  paste of %d copied questions        %8.3f s\n", n, paste);
    std::printf("  GIFT import of %5d questions       %8.3f s  (%.1f us each)\n", small,
                importSmall, 1e6 * importSmall / small);
    std::printf("  GIFT import of %5d questions       %8.3f s  (%.1f us each)\n", n, importAll,
                1e6 * importAll / n);
    std::printf("  ratio per question (all / small)    %8.2f   (goal: at most 1.3)\n",
                (importAll / n) / (importSmall / small));
    return 0;
}
