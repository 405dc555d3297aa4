/*
 * Shared plumbing for the quorvat-cli commands. ParseArgs splits argv into positional arguments
 * and "--name" options, and TCliArgs answers lookups on that list. ResolvePath walks a PATH
 * through the lists of an opened document. TOffscreenApplication supplies the Qt application that
 * painting commands need. Wrong usage throws EUsage, and a missing entry throws ETavError.
 */
#include "Cli.h"

#include "store/TavObj.h"
#include "store/TavOpen.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>

bool TCliArgs::Flag(const std::string& name) const
{
    // Any option with that name counts, valued or not, so "--pdf x" also makes Flag("pdf") true.
    return std::any_of(Options.begin(), Options.end(),
                       [&](const auto& o) { return o.first == name; });
}

std::string TCliArgs::Option(const std::string& name, const std::string& fallback) const
{
    // The first occurrence wins: "--seed 1 --seed 2" gives "1".
    for (const auto& o : Options)
        if (o.first == name)
            return o.second;
    return fallback;
}

long TCliArgs::Number(const std::string& name, long fallback) const
{
    std::string text = Option(name);
    // An empty value is treated like a missing option, so "--seed ''" returns the fallback.
    if (text.empty())
        return fallback;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // "12x" leaves end on 'x' and "-3" is negative; both throw EUsage instead of being truncated
    // or accepted.
    if (!end || *end || value < 0)
        throw EUsage{"Ungültige Zahl für --" + name + ": " + text};
    return value;
}

TCliArgs ParseArgs(int argc, char** argv, int first, const std::vector<std::string>& valued)
{
    TCliArgs args;
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        // A bare "--" or a single-dash word fails this test and becomes a positional argument.
        if (a.rfind("--", 0) == 0 && a.size() > 2) {
            std::string name = a.substr(2);
            if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
                if (i + 1 >= argc)
                    throw EUsage{"Option --" + name + " braucht einen Wert"};
                // The next word is taken as the value even when it starts with "--".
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

std::unique_ptr<TTavFile> OpenDocument(const std::string& name, TOpenMode mode)
{
    return OpenTavDocument(name, mode);
}

TCliTarget ResolvePath(TTavFile& file, const std::string& path)
{
    std::vector<std::string> parts = PathParts(path);
    TCliTarget target;
    target.Owner = file.Root;
    for (size_t i = 0; i < parts.size(); ++i) {
        TTavKey key = ParseKey(parts[i]);
        // Every part but the last must be a list key; the last may name a property such as titl.
        if (i + 1 < parts.size() && !IsListKey(key))
            throw EUsage{"Kein Listenschlüssel im Pfad: " + parts[i]};
        // When the current owner is not a list, there is nothing to search, and this ends in the
        // "nicht vorhanden" error.
        TTavObj* node = target.Owner->IsList() ? target.Owner->FindChild(key, false) : nullptr;
        if (!node)
            throw ETavError(NewFormat("Der Eintrag {0} ist nicht vorhanden.", {parts[i]}));
        // Owner is not advanced on the last part, so it stays the list that holds Key and Node.
        if (i + 1 < parts.size())
            target.Owner = node;
        target.Key = key;
        target.Node = node;
    }
    return target;
}

TOffscreenApplication::TOffscreenApplication()
{
    // The application is created only when none exists yet; otherwise FApp stays empty and the
    // running instance is used.
    if (!QCoreApplication::instance())
        FApp = std::make_unique<QApplication>(FArgc, FArgv);
}

TOffscreenApplication::~TOffscreenApplication() = default;
