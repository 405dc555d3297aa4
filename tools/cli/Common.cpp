#include "Cli.h"

#include "store/FileSystem.h"
#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "store/TavSession.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

bool TCliArgs::Flag(const std::string& name) const
{
    return std::any_of(Options.begin(), Options.end(),
                       [&](const auto& o) { return o.first == name; });
}

std::string TCliArgs::Option(const std::string& name, const std::string& fallback) const
{
    for (const auto& o : Options)
        if (o.first == name)
            return o.second;
    return fallback;
}

long TCliArgs::Number(const std::string& name, long fallback) const
{
    std::string text = Option(name);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (!end || *end || value < 0)
        throw EUsage{"Ungültige Zahl für --" + name + ": " + text};
    return value;
}

TCliArgs ParseArgs(int argc, char** argv, int first, const std::vector<std::string>& valued)
{
    TCliArgs args;
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) == 0 && a.size() > 2) {
            std::string name = a.substr(2);
            if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
                if (i + 1 >= argc)
                    throw EUsage{"Option --" + name + " braucht einen Wert"};
                args.Options.emplace_back(name, argv[++i]);
            } else {
                args.Options.emplace_back(name, "");
            }
        } else {
            args.Positional.push_back(a);
        }
    }
    return args;
}

const TTavFileClass* ClassForRootKey(TTavKey key)
{
    for (const TTavFileClass* cls :
         {&TTavCatalog::ClassInfo(), &TTavExam::ClassInfo(), &TTavSession::ClassInfo()})
        if (cls->RootKey == key)
            return cls;
    return nullptr;
}

std::unique_ptr<TTavFile> OpenDocument(const std::string& name, TOpenMode mode)
{
    std::string path = FullyExpandFilename(name);
    int fd = OpenHandleReadOnly(path);
    if (fd < 0) {
        int code = errno;
        throw ETavError(NewFormat("Beim Öffnen der Datei\r\n\r\n{0}\r\n\r\nist der folgende "
                                  "Fehler aufgetreten:\r\n\r\n{1}",
                                  {path, UseSysErrorMessage(code)}));
    }
    auto stream = std::make_unique<TBufferedInputStream>(new TClosingHandleStream(fd), -1, true);
    uint8_t header[8];
    const char* invalid = "Die Datei\r\n\r\n{0}\r\n\r\nist keine gültige Quorvat-Datei.";
    if (stream->Read(header, 8) != 8)
        throw ETavError(NewFormat(invalid, {path}));
    TTavKey key = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 |
                  uint32_t(header[3]) << 24;
    const TTavFileClass* cls = ClassForRootKey(key);
    if (!cls)
        throw ETavError(NewFormat(invalid, {path}));
    return TTavFile::CreateFromStream(*cls, std::move(stream), path, mode);
}
