// quorvat-cli draw: the random draw of an exam collection, as the command
// "Arbeit generieren" does it, without asking.

#include "Cli.h"

#include "store/ExamDraw.h"
#include "store/TavExam.h"

#include <cstdio>

namespace {

// The template or exam `key` ("S001", "A001") of the collection.
TTavObj* FindExamNode(TTavFile& file, const std::string& key)
{
    if (!dynamic_cast<TTavExam*>(&file))
        throw EUsage{"Keine Arbeitensammlung: " + file.FileName};
    TTavObj* node = Child(file.Root, ParseKey(key));
    int kind = GetObjType(node);
    if (kind != 1 && kind != 2)
        throw EUsage{"Keine Vorlage oder Arbeit: " + key};
    return node;
}

} // namespace

TTavObj* FindCliExamNode(TTavFile& file, const std::string& key)
{
    return FindExamNode(file, key);
}

int CmdDraw(const TCliArgs& args)
{
    if (args.Positional.size() != 2)
        throw EUsage{"draw braucht DATEI und VORLAGE oder ARBEIT"};
    std::unique_ptr<TTavFile> file = OpenDocument(args.Positional[0], TOpenMode::ReadWrite);
    TTavObj* node = FindExamNode(*file, args.Positional[1]);
    if (!args.Option("seed").empty())
        RandomSeed(uint32_t(args.Number("seed", 0)));
    TSelection selection(static_cast<TTavExam&>(*file));
    TTavObj* exam = selection.ApplySelection(node);
    std::string out = args.Option("out", file->FileName);
    file->SaveToFile(out, out != file->FileName);
    std::printf("%s: %d Aufgaben gezogen, gespeichert in %s\n", KeyToString(exam->Key).c_str(),
                int(selection.Rows.size()), out.c_str());
    return 0;
}
