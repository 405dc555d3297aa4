// quorvat-cli entries: the selection entries of a template or exam with the
// catalog nodes they name.

#include "Cli.h"

#include "store/CatalogNodes.h"
#include "store/TavExam.h"

#include <cstdio>

namespace {

// "2", "2*" (drawn) or "-" (any).
std::string FieldText(uint16_t field)
{
    // Zero stands for any entry. Otherwise the number is taken from the bits under NodeNumberMask,
    // and DrawnFlag adds a star: number 2 with the flag prints "2*".
    if (field == 0)
        return "-";
    return std::to_string(field & NodeNumberMask) + (field & DrawnFlag ? "*" : "");
}

} // namespace

int CmdEntries(const TCliArgs& args)
{
    if (args.Positional.size() != 2)
        throw EUsage{"entries braucht DATEI und VORLAGE oder ARBEIT"};
    std::unique_ptr<TTavFile> file = OpenDocument(args.Positional[0], TOpenMode::ReadOnly);
    TTavObj* node = FindCliExamNode(*file, args.Positional[1]);
    // The document is used as an exam collection to reach the catalogs that its selections name.
    auto& exam = static_cast<TTavExam&>(*file);
    int position = 0;
    for (TTavObj* entry = node->FirstChild(); entry; entry = entry->Next) {
        // Only children with numbered 'a' keys are selection entries; all other children are
        // skipped and not counted.
        if (!TYPE_IS_NUMBERED(entry->Key, 'a'))
            continue;
        TExamSelection r = ReadExamSelection(entry);
        std::string resolved;
        TTavFile* catalog = exam.GetCatalog(r.Catalog);
        TTavObj* target = exam.ResolveSelection(r);
        // A missing catalog is reported first, then a deleted target; a target that is not a
        // question is a free selection, shown as the catalog when it is the root or else by its
        // number.
        if (!catalog)
            resolved = std::string("[Katalog ") + std::to_string(r.Catalog) + " fehlt]";
        else if (!target)
            resolved =
                std::string("[") + GetTypeNaming(MAKETYPE_NO('F', 1), 1) + " wurde gelöscht]";
        else if (IsQuestion(target))
            resolved = NumberOfObject(target) + " " + ObjDescription(target);
        else
            resolved = "<frei> in " +
                       (target == catalog->Root ? std::string("Katalog") : NumberOfObject(target));
        // The position counts printed entries only, starting at 1.
        std::printf("%3d %s k%03d %s.%s.%s Typen %d Schwierigkeit %d-%d Bereiche +%04X -%04X: "
                    "%s\n",
                    ++position, KeyToString(entry->Key).c_str(), r.Catalog,
                    FieldText(r.Area).c_str(), FieldText(r.Topic).c_str(),
                    FieldText(r.Question).c_str(), r.Types, r.DifficultyFrom, r.DifficultyTo,
                    r.DomainsRequired, r.DomainsExcluded, resolved.c_str());
    }
    return 0;
}
