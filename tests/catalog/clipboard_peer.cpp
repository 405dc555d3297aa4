// One side of the clipboard between two processes (run by
// clipboard_two_processes.sh on a virtual X server):
//
//   clipboard_peer copy CATALOG   copies the first question of the first
//                                 topic, prints its title, and keeps the
//                                 clipboard until it is ended
//   clipboard_peer paste CATALOG  pastes the clipboard's questions onto the
//                                 first topic, saves, prints what it pasted

#include "catalog/NodeClipboardQt.h"
#include "store/EditActions.h"
#include "store/TavCatalog.h"
#include "store/TavOpen.h"
#include "support/Errors.h"

#include <QApplication>
#include <QClipboard>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    bool copy = std::strcmp(argv[1], "copy") == 0;
    std::string name = argv[2];
    InstallQtClipboard();
    try {
        auto doc = OpenTavDocument(name, TOpenMode::ReadWrite);
        TTavObj* topic = doc->Root->FirstOfLetter('G')->FirstOfLetter('T');
        if (copy) {
            TTavObj* question = topic->FirstOfLetter('F');
            if (!DoEditAction(eaCopy, {question}, true))
                return 1;
            std::printf("%s\n", ObjGetText(question, Keys::titl).c_str());
            std::fflush(stdout);
            return app.exec();
        }
        int before = topic->CountOfLetter('F');
        if (!DoEditAction(eaPaste, {topic}, true))
            return 1;
        doc->SaveToFile(name, false);
        std::printf("%d\n", topic->CountOfLetter('F') - before);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
