#pragma once
// Shared pieces of the quorvat-cli commands.

#include "store/TavFile.h"

#include <memory>
#include <string>
#include <vector>

// Wrong usage: exit code 2.
struct EUsage {
    std::string Text;
};

struct TCliArgs {
    std::vector<std::string> Positional;
    std::vector<std::pair<std::string, std::string>> Options; // name, value ("" for flags)

    bool Flag(const std::string& name) const;
    std::string Option(const std::string& name, const std::string& fallback = {}) const;
    long Number(const std::string& name, long fallback) const;
};

// Options that take a value.
TCliArgs ParseArgs(int argc, char** argv, int first, const std::vector<std::string>& valued);

// Opens any document file through the store's entry point; messages,
// questions and the warning about a damaged file go through the installed
// interaction (stderr).
std::unique_ptr<TTavFile> OpenDocument(const std::string& name, TOpenMode mode);

// A PATH like G001/T002/F003/titl: its parts (EUsage when empty) and the key
// of one part (EUsage unless four characters).
std::vector<std::string> PathParts(const std::string& path);
TTavKey ParseKey(const std::string& text);

int CmdDump(const TCliArgs& args);
int CmdCopy(const TCliArgs& args);
int CmdSample(const TCliArgs& args);
int CmdSet(const TCliArgs& args);
int CmdPasswd(const TCliArgs& args);
int CmdPack(const TCliArgs& args);
int CmdUnpack(const TCliArgs& args);
int CmdText(const TCliArgs& args);
int CmdRtf(const TCliArgs& args);
int CmdRender(const TCliArgs& args);
int CmdSession(const TCliArgs& args);
int CmdStats(const TCliArgs& args);
