// The full-text search of the catalog window on the command line: the
// questions found with their path, number and title, then the counts;
// --mark adds the marker to them as the window's "Marker hinzufügen" does
// (one undo step) and saves.

#include "Cli.h"

#include "richtext/SearchText.h"
#include "store/CatalogNodes.h"
#include "store/DataErrors.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <cstdio>

namespace {

// The list that PATH (G001/T002, G001/T002/F003) names.
TTavObj* ResolveList(TTavFile& file, const std::string& path)
{
    // Walks from the root, one existing list per piece; unlike set it never creates a list.
    TTavObj* node = file.Root;
    for (const std::string& part : PathParts(path)) {
        TTavKey key = ParseKey(part);
        if (!IsListKey(key))
            throw EUsage{"Kein Listenschlüssel im Pfad: " + part};
        node = node->FindChild(key, false);
        if (!node)
            throw ETavError(NewFormat("Der Eintrag {0} ist nicht vorhanden.", {part}));
    }
    return node;
}

// Turns a comma-separated list of names into a bit mask. An unknown name is a usage error, and a
// repeated name sets its bit again without harm.
int ParseFields(const std::string& list)
{
    static const std::pair<const char*, int> names[] = {
        {"title", sfTitle}, {"comment", sfComment}, {"question", sfQuestion}, {"answer", sfAnswer}};
    int fields = 0;
    for (const std::string& name : Split(list, ',')) {
        int bit = 0;
        for (const auto& [text, value] : names)
            if (name == text)
                bit = value;
        if (!bit)
            throw EUsage{"Unbekanntes Feld für --fields: " + name};
        fields |= bit;
    }
    return fields;
}

std::string NodePath(TTavObj* node)
{
    std::string path;
    // Collects keys upward and stops at the root, which has no parent, so the root's key is left
    // out: question F003 in T002 in G001 gives "G001/T002/F003".
    for (; node && node->Parent; node = node->Parent)
        path = KeyToString(node->Key) + (path.empty() ? "" : "/") + path;
    return path;
}

} // namespace

int CmdSearch(const TCliArgs& args)
{
    if (args.Positional.size() != 2)
        throw EUsage{"search braucht DATEI TEXT"};
    int fields = ParseFields(args.Option("fields", "title,comment,question,answer"));
    // Case is ignored unless --case is given; --whole-word matches whole words only.
    int options =
        (args.Flag("case") ? 0 : soIgnoreCase) | (args.Flag("whole-word") ? soWholeWords : 0);
    bool mark = args.Flag("mark");
    // The file is opened for writing only when --mark may change it.
    auto file = OpenDocument(args.Positional[0], mark ? TOpenMode::ReadWrite : TOpenMode::ReadOnly);
    if (file->RootKey() != Keys::KATL)
        throw ETavError("Die Datei ist kein Fragenkatalog.");
    TTavObj* start = args.Flag("in") ? ResolveList(*file, args.Option("in")) : file->Root;
    if (!IsCatalogContainer(start) && !IsQuestion(start))
        throw EUsage{"--in muss ein Fachgebiet, ein Thema oder eine Aufgabe nennen"};
    TStoredText text = TStoredText::FromUtf8(args.Positional[1]);

    TSearchTools tools = RichTextSearchTools();
    // Each found question is printed at once as path, number and title, separated by tabs.
    tools.OnFound = [](TTavObj* question) {
        std::printf("%s\t%s\t%s\n", NodePath(question).c_str(), NumberOfObject(question).c_str(),
                    ObjDescription(question).c_str());
    };
    // A question whose text cannot be read is named and the search goes on.
    std::vector<std::string> unreadable;
    tools.OnUnreadable = [&](TTavObj* question, const std::string& reason) {
        unreadable.push_back(DescribeQuestion(question) + " (" + NodePath(question) +
                             "): " + reason);
    };
    TTavObj* first = nullptr;
    int found = SearchTavObjects({start}, nullptr, text, first, mark ? saAddMarker : 5, options,
                                 fields, tools);
    // The searched total is the number of questions below the starting node.
    std::printf("Insgesamt durchsucht: %d\nInsgesamt gefunden: %d\n",
                CountCatalogElements({start}).Questions, found);
    // Flushed before the summary goes to stderr, so the report comes first when both streams reach
    // the same terminal.
    std::fflush(stdout);
    // Saved only when marking really changed the document.
    if (mark && file->Modified)
        file->SaveToFile(file->FileName, false);
    // The exit code is 1 as soon as one question could not be read, even though the search itself
    // finished.
    if (unreadable.empty())
        return 0;
    std::fprintf(stderr, "%s\n", UnreadableQuestionsSummary(unreadable).c_str());
    return 1;
}
