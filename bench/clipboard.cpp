// Copying, pasting and reference numbers in a large catalog.
//
//   bench_clipboard [--cli PATH] [--dir DIR] [--text-bytes N]
//
// Makes the catalog of bench_store (20 subject areas, 50 topics each, 20
// questions each, about 100 MB) through `quorvat-cli sample`, opens it
// read-write and measures, best of three: copying one subject area (1,000
// questions) to the clipboard; pasting it onto the catalog (a new area)
// with the undo step; undoing the paste; and creating reference numbers for
// the whole catalog (about 21,000 lists) as one undo step.

#include "BenchUtil.h"
#include "store/EditActions.h"
#include "store/NodeClipboard.h"
#include "store/RefNos.h"
#include "store/TavCatalog.h"
#include "store/TavFile.h"
#include "store/TavOpen.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

using namespace Bench;

int CountQuestions(TTavObj* node)
{
    int n = TYPE_IS_NUMBERED(node->Key, 'F') ? 1 : 0;
    for (TTavObj* c = node->FirstChild(); c; c = c->Next)
        if (c->IsList())
            n += CountQuestions(c);
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    auto options = Options(
        argc, argv, {{"cli", "./tools/quorvat-cli"}, {"dir", "/tmp"}, {"text-bytes", "15000"}});
    std::string file = options["dir"] + "/bench-clipboard.kat";
    if (!Shell(options["cli"] + " sample " + file +
               " --areas 20 --topics 50 --questions 20 --text-bytes " + options["text-bytes"]))
        return 1;
    struct stat st {};
    stat(file.c_str(), &st);
    Shell("cat " + file + " > /dev/null");
    auto doc = OpenTavDocument(file, TOpenMode::ReadWrite);
    TTavObj* area = doc->Root->FirstOfLetter('G');
    std::printf("catalog: %.1f MB; area G%03d with %d questions\n", st.st_size / 1e6,
                GET_TYPE_NO(area->Key), CountQuestions(area));

    TMemoryClipboard clipboard;
    SetClipboard(&clipboard);
    double copy = BestTime(3, [&] { DoEditAction(eaCopy, {area}, true); });
    std::printf("clipboard data: %.1f MB\n", clipboard.Items.front().Data.size() / 1e6);
    double paste = 1e30, undo = 1e30;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        DoEditAction(eaPaste, {doc->Root}, true);
        paste = std::min(paste, Seconds(start));
        start = Clock::now();
        doc->Undo->Undo();
        undo = std::min(undo, Seconds(start));
    }
    double refNos = 1e30;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        SetHasRefNos(doc.get(), true);
        refNos = std::min(refNos, Seconds(start));
        doc->Undo->Undo();
    }
    SetClipboard(nullptr);
    std::printf("copy of the area: %.3f s\n", copy);
    std::printf("paste of the area (one undo step): %.3f s\n", paste);
    std::printf("undo of the paste: %.3f s\n", undo);
    std::printf("creating reference numbers (%d questions): %.3f s\n", CountQuestions(doc->Root),
                refNos);
    return 0;
}
