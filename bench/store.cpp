// Opening and copying a large catalog, beside a plain file copy.
//
//   bench_store [--cli PATH] [--dir DIR] [--text-bytes N]
//
// Makes a catalog with 20 subject areas, 50 topics each and 20 questions
// each through `quorvat-cli sample`, then measures in one run: opening it
// (read-write, fixed drive) and walking every list; `quorvat-cli copy`; and
// `cp` of the file as the reference; and saving the catalog through the
// work-file protocol (flushed to disk) after changing one question title,
// beside `cp` + `sync`. The open runs in a child process so that its peak
// memory can be reported on its own.

#include "BenchUtil.h"
#include "store/FileSystem.h"
#include "store/TavCatalog.h"
#include "store/TavFile.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Bench;

// The wall-clock time of a shell command; ends the bench when it fails.
double Run(const std::string& command)
{
    auto start = Clock::now();
    if (!Shell(command))
        std::exit(1);
    return Seconds(start);
}

int CountLists(TTavObj* node)
{
    int n = 1;
    for (TTavObj* c = node->FirstChild(); c; c = c->Next)
        if (c->IsList())
            n += CountLists(c);
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    auto options = Options(
        argc, argv, {{"cli", "./tools/quorvat-cli"}, {"dir", "/tmp"}, {"text-bytes", "15000"}});
    const std::string cli = options["cli"], dir = options["dir"], textBytes = options["text-bytes"];
    std::string file = dir + "/bench-catalog.kat";
    std::string copy = dir + "/bench-copy.kat";
    std::string plain = dir + "/bench-cp.kat";
    double make = Run(cli + " sample " + file +
                      " --areas 20 --topics 50 --questions 20 --text-bytes " + textBytes);
    struct stat st {};
    stat(file.c_str(), &st);
    std::printf("catalog: %.1f MB, made in %.2f s\n", st.st_size / 1e6, make);

    // Warm the page cache so that every measurement reads from memory.
    Run("cat " + file + " > /dev/null");
    double cp = Best(3, [&] { return Run("cp " + file + " " + plain + " && sync " + plain); });
    double cpNoSync = Best(3, [&] { return Run("cp " + file + " " + plain); });
    double cliCopy =
        Best(3, [&] { return Run(cli + " copy " + file + " " + copy + " && sync " + copy); });
    double cliCopyNoSync = Best(3, [&] { return Run(cli + " copy " + file + " " + copy); });

    // Open and walk in a child, for its peak memory.
    double open = 1e30;
    long peakKb = 0;
    int lists = 0;
    for (int round = 0; round < 3; ++round) {
        int pipeFd[2];
        if (pipe(pipeFd) != 0)
            return 1;
        pid_t pid = fork();
        if (pid == 0) {
            auto start = Clock::now();
            auto doc = OpenTavDocument(file, TOpenMode::ReadWrite);
            int n = CountLists(doc->Root);
            double t = Seconds(start);
            char line[64];
            int len = std::snprintf(line, sizeof line, "%f %d\n", t, n);
            if (write(pipeFd[1], line, size_t(len)) != len)
                _exit(1);
            _exit(0);
        }
        close(pipeFd[1]);
        char line[64] = {};
        if (read(pipeFd[0], line, sizeof line - 1) <= 0)
            return 1;
        close(pipeFd[0]);
        int status;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        double t = std::atof(line);
        lists = std::atoi(std::strchr(line, ' ') + 1);
        open = std::min(open, t);
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    // Saving after one title change, three rounds in one open document.
    double save = 1e30;
    {
        Run("cp " + file + " " + copy);
        auto doc = OpenTavDocument(copy, TOpenMode::ReadWrite);
        for (int round = 0; round < 3; ++round) {
            TTavObj* question = doc->Root->FindChild(MakeKey("G00A"), false);
            question = question ? question->FindChild(MakeKey("T00A"), false) : nullptr;
            question = question ? question->FindChild(MakeKey("F00A"), false) : nullptr;
            if (!question) {
                std::fprintf(stderr, "question G00A/T00A/F00A missing\n");
                return 1;
            }
            auto t = doc->BeginTransaction();
            AddChild(question, MakeKey("titl"))
                ->SetString(TStoredText::FromBytes("Ge\xe4nderter Titel " + std::to_string(round)));
            t->Commit("Titel");
            auto start = Clock::now();
            doc->SaveToFile(copy, false);
            save = std::min(save, Seconds(start));
        }
    }
    std::printf("lists walked: %d\n", lists);
    std::printf("%-34s %8.3f s\n", "cp (page cache)", cpNoSync);
    std::printf("%-34s %8.3f s  %5.2f x cp\n", "open read-write + walk lists", open,
                open / cpNoSync);
    std::printf("%-34s %8.3f s  %5.2f x cp\n", "quorvat-cli copy (lazy)", cliCopyNoSync,
                cliCopyNoSync / cpNoSync);
    std::printf("%-34s %8.3f s\n", "cp + sync", cp);
    std::printf("%-34s %8.3f s  %5.2f x cp + sync\n", "quorvat-cli copy + sync", cliCopy,
                cliCopy / cp);
    std::printf("%-34s %8.3f s  %5.2f x cp + sync\n", "save after one title change", save,
                save / cp);
    std::printf("peak memory of the open: %.1f MB (file %.1f MB)\n", peakKb / 1024.0,
                st.st_size / 1e6);
    unlink(copy.c_str());
    unlink(CreateWorkFilename(copy, '~').c_str());
    unlink(plain.c_str());
    return 0;
}
