#pragma once
// Shared pieces of the benchmark programs: wall-clock timing, best of
// several rounds, running a shell command, and "--name value" options.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace Bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The smallest of `rounds` results of `round`, which measures itself.
template <typename F> double Best(int rounds, F round)
{
    double best = 1e30;
    for (int i = 0; i < rounds; ++i)
        best = std::min(best, double(round()));
    return best;
}

// The best wall-clock time of `rounds` calls of `work`.
template <typename F> double BestTime(int rounds, F work)
{
    return Best(rounds, [&] {
        auto start = Clock::now();
        work();
        return Seconds(start);
    });
}

// Runs a shell command; false (with the command on stderr) when it failed.
inline bool Shell(const std::string& command)
{
    if (std::system(command.c_str()) == 0)
        return true;
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return false;
}

// "--name value" pairs over `defaults` (names without the dashes); unknown
// names are kept too.
inline std::map<std::string, std::string> Options(int argc, char** argv,
                                                  std::map<std::string, std::string> defaults)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name.rfind("--", 0) == 0)
            defaults[name.substr(2)] = argv[i + 1];
    }
    return defaults;
}

} // namespace Bench
