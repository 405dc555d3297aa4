// quorvat-cli import: questions from a file of a learning platform added to
// a catalog (the root, or the area or topic PATH) in one undo step, and the
// catalog saved in place through the save protocol with its backup.

#include "Cli.h"

#include "exchange/Exchange.h"
#include "store/CatalogNodes.h"
#include "support/Errors.h"

#include <cstdio>

int CmdImport(const TCliArgs& args)
{
    if (args.Positional.size() != 2)
        throw EUsage{"import braucht DATEI und EIN"};
    std::optional<TExchangeFormat> format;
    if (!args.Option("format").empty())
        format = CliExchangeFormat(args, true);
    auto file = OpenDocument(args.Positional[0], TOpenMode::ReadWrite);
    if (!file->Root || file->Root->Key != Keys::KATL)
        throw ETavError("Die Datei ist kein Fragenkatalog.");
    TTavObj* target = file->Root;
    if (!args.Option("into").empty())
        target = ResolvePath(*file, args.Option("into")).Node;
    if (!IsCatalogContainer(target))
        throw EUsage{"--into muss ein Fachgebiet oder ein Thema nennen."};
    TOffscreenApplication app;
    auto progress = MakeCliProgress();
    TExchangeReport report = ImportQuestions(args.Positional[1], format, target, progress.get());
    file->SaveToFile(file->FileName, false);
    progress.reset();
    std::printf("%s\n", report.Text(true).c_str());
    return 0;
}
