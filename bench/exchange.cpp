// Export of the 100 MB catalog to Moodle XML and import of that file into an
// empty catalog:
//
//   bench_exchange [--cli PATH] [--dir DIR] [--areas N] [--topics N] [--questions N]
//                  [--text-bytes N]
//
// Makes the catalog with `quorvat-cli sample` (by default 20 areas, 50
// topics, 20 questions, 15000 text bytes: 20,000 questions), opens it, and
// times (wall and process CPU, one run each, cold as a user meets it) the
// export of the whole catalog, then the import of the written file into a
// new empty catalog and saving that catalog. A progress that counts its
// calls shows that both report progress. Goal: under 10 s each.

#include "exchange/Exchange.h"
#include "BenchUtil.h"
#include "store/TavCatalog.h"
#include "store/TavFile.h"
#include "store/TavOpen.h"
#include "support/UserInteraction.h"

#include <QGuiApplication>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

using namespace Bench;

double ProcessCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct TTimes {
    double Wall = 0;
    double Cpu = 0;
};

template <typename F> TTimes Measure(F work)
{
    double cpu = ProcessCpu();
    auto start = Clock::now();
    work();
    return {Seconds(start), ProcessCpu() - cpu};
}

class TCountingProgress : public IExchangeProgress {
public:
    int Total = 0;
    int Calls = 0;
    int LastDone = 0;
    void SetTotal(int total) override { Total = total; }
    void SetDone(int done) override
    {
        ++Calls;
        LastDone = done;
    }
};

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
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);

    std::string name = dir + "/bench_exchange_sample.kat";
    std::string xml = dir + "/bench_exchange.xml";
    std::string imported = dir + "/bench_exchange_import.kat";
    if (!Shell(cli + " sample " + name + " --areas " + options["areas"] + " --topics " +
               options["topics"] + " --questions " + options["questions"] + " --text-bytes " +
               options["text-bytes"]))
        return 1;
    auto file = OpenTavDocument(name, TOpenMode::ReadOnly);

    TCountingProgress exportProgress;
    TExchangeReport exported;
    TTimes exportTimes = Measure([&] {
        exported = ExportQuestions({file->Root}, TExchangeFormat::MoodleXml, xml, &exportProgress);
    });

    TCountingProgress importProgress;
    TExchangeReport report;
    std::unique_ptr<TTavFile> target = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTimes importTimes = Measure([&] {
        report = ImportQuestions(xml, TExchangeFormat::MoodleXml, target->Root, &importProgress);
        target->SaveToFile(imported, false);
    });

    std::printf("%d questions of %s (%.1f MB), Moodle XML of %.1f MB:\n", exported.Questions,
                name.c_str(), std::filesystem::file_size(name) / 1e6,
                std::filesystem::file_size(xml) / 1e6);
    std::printf("  %-32s %8s %8s %16s\n", "", "wall", "CPU", "progress calls");
    auto row = [](const char* what, const TTimes& t, const TCountingProgress& p) {
        std::printf("  %-32s %7.3fs %7.3fs %8d (of %d)\n", what, t.Wall, t.Cpu, p.Calls, p.Total);
    };
    row("export to Moodle XML", exportTimes, exportProgress);
    row("import into an empty catalog", importTimes, importProgress);
    std::printf("  %d questions imported, %.1f MB saved\n", report.Questions,
                std::filesystem::file_size(imported) / 1e6);
    file.reset();
    target.reset();
    for (const std::string& f : {name, xml, imported})
        std::remove(f.c_str());
    bool ok = report.Questions == exported.Questions && exportProgress.Calls > 0 &&
              importProgress.Calls > 0;
    return ok ? 0 : 1;
}
