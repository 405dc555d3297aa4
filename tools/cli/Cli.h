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

// The node that PATH names; every part but the last must be a list.
struct TCliTarget {
    TTavObj* Owner = nullptr; // the list that holds the last part
    TTavKey Key = 0;          // the last part
    TTavObj* Node = nullptr;  // the node of the last part
};
TCliTarget ResolvePath(TTavFile& file, const std::string& path);

// Fonts, layout, painting and the hidden text controls need the application
// object; it runs without a display.
class QApplication;
class TOffscreenApplication {
public:
    TOffscreenApplication();
    ~TOffscreenApplication();

private:
    int FArgc = 3;
    char FName[12] = "quorvat-cli";
    char FPlatformOption[10] = "-platform";
    char FPlatform[10] = "offscreen";
    char* FArgv[4] = {FName, FPlatformOption, FPlatform, nullptr};
    std::unique_ptr<QApplication> FApp;
};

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
int CmdDraw(const TCliArgs& args);
int CmdEntries(const TCliArgs& args);
// The template or exam KEY ("S001", "A001") of an exam collection (EUsage
// otherwise).
TTavObj* FindCliExamNode(TTavFile& file, const std::string& key);
int CmdSession(const TCliArgs& args);
int CmdBook(const TCliArgs& args);
int CmdSheets(const TCliArgs& args);
int CmdSearch(const TCliArgs& args);
int CmdStats(const TCliArgs& args);
// The exchange format of --format (EUsage when unknown, or when missing and
// `required`; Moodle XML otherwise), and progress shown on a terminal.
enum class TExchangeFormat;
class IExchangeProgress;
TExchangeFormat CliExchangeFormat(const TCliArgs& args, bool required);
std::unique_ptr<IExchangeProgress> MakeCliProgress();
int CmdExport(const TCliArgs& args);
int CmdImport(const TCliArgs& args);
