#pragma once
// Running quorvat-cli as a second process.

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct TCliRun {
    int Code;
    std::string Output;
};

// The output read is stdout and stderr, unless `redirect` says otherwise.
inline TCliRun RunCli(const std::string& arguments, const std::string& redirect = "2>&1")
{
    std::string command = std::string(QUORVAT_CLI) + " " + arguments + " " + redirect;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
