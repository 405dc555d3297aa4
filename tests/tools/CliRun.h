#pragma once
// Runs quorvat-cli as a second process and collects its exit code and
// output (stdout and stderr together).

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct TCliRun {
    int Code;
    std::string Output;
};

inline TCliRun RunQuorvatCli(const std::string& arguments)
{
    std::string command = std::string(QUORVAT_CLI) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = pipe ? pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
