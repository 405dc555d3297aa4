#pragma once
// Running quorvat-cli as a second process.

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct TCliRun {
    int Code;
    std::string Output;
};

// Runs a shell command line: its exit code (-1 when it did not exit) and
// what it wrote to stdout (and wherever the line redirects).
inline TCliRun RunCommand(const std::string& commandLine)
{
    FILE* pipe = popen(commandLine.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The output read is stdout and stderr, unless `redirect` says otherwise.
inline TCliRun RunCli(const std::string& arguments, const std::string& redirect = "2>&1")
{
    return RunCommand(std::string(QUORVAT_CLI) + " " + arguments + " " + redirect);
}
