// Catalog window timings on the offscreen platform:
//
//   bench_catalog_views [--cli PATH] [--dir DIR]
//
// Makes two catalogs with `quorvat-cli sample`: the 100 MB catalog (20 areas
// of 50 topics of 20 questions, 15,000 bytes of text per question) and one
// whose topics hold 1,000 questions each. Measures, best of three: opening
// the large catalog in its window until the tree is shown and painted;
// selecting a topic with 1,000 questions until its list is filled and
// painted; deleting all rows of that topic in one step and undoing it; and
// scrolling the fully expanded tree of the large catalog one page at a
// time, each page painted.

#include "BenchUtil.h"
#include "catalog/CatalogEditor.h"
#include "catalog/NodeViews.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "support/UserInteraction.h"

#include <QApplication>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace Bench;

TCatalogEditor* EditorOf(const TTavFileRef& ref)
{
    return dynamic_cast<TCatalogEditor*>(ref->GetFile()->FindEditor());
}

void Settle(QWidget* window)
{
    QCoreApplication::processEvents();
    window->repaint();
}

} // namespace

int main(int argc, char** argv)
{
    auto options = Options(argc, argv, {{"cli", "./tools/quorvat-cli"}, {"dir", "/tmp"}});
    const std::string cli = options["cli"], dir = options["dir"];
    const std::string large = dir + "/bench_views_large.kat";
    const std::string topics = dir + "/bench_views_topics.kat";
    if (!Shell(cli + " sample " + large +
               " --areas 20 --topics 50 --questions 20 --text-bytes 15000") ||
        !Shell(cli + " sample " + topics +
               " --areas 2 --topics 3 --questions 1000 --text-bytes 200"))
        return 1;

    QApplication app(argc, argv);
    // The program's settings (recent files, placements) go to a folder of their own.
    QTemporaryDir settings;
    QSettings::setPath(TSettings::Format(), QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    TScriptedInteraction quiet;
    SetUserInteraction(&quiet);
    RegisterDocumentClasses();
    RegisterCatalogEditor();
    StartQuorvat({});

    int items = 0;
    double open = Best(3, [&] {
        auto start = Clock::now();
        TTavFileRef ref = OpenTavFile(QString::fromStdString(large), true);
        TCatalogEditor* editor = EditorOf(ref);
        Settle(editor);
        double t = Seconds(start);
        items = int(editor->Selector()->LookupTable()->size());
        CloseTavFile(ref);
        QCoreApplication::processEvents();
        return t;
    });

    int rows = 0;
    double select = Best(3, [&] {
        TTavFileRef ref = OpenTavFile(QString::fromStdString(topics), true);
        TCatalogEditor* editor = EditorOf(ref);
        Settle(editor);
        TTavObj* topic = ref->GetFile()->Root->FirstOfLetter('G')->FirstOfLetter('T');
        auto start = Clock::now();
        editor->ShowNode(topic);
        Settle(editor);
        double t = Seconds(start);
        rows = editor->Lister()->topLevelItemCount();
        CloseTavFile(ref);
        QCoreApplication::processEvents();
        return t;
    });

    // All rows of the 1,000-question topic deleted in one step, then undone:
    // every row and item follows its own notification.
    double deleteUndo = Best(3, [&] {
        TTavFileRef ref = OpenTavFile(QString::fromStdString(topics), true);
        TCatalogEditor* editor = EditorOf(ref);
        TTavObj* topic = ref->GetFile()->Root->FirstOfLetter('G')->FirstOfLetter('T');
        editor->ShowNode(topic);
        Settle(editor);
        editor->Lister()->setFocus();
        editor->SetSelectionSource(2);
        editor->Lister()->selectAll();
        auto start = Clock::now();
        editor->ExecuteEditCommand(3, 1, 2);
        Settle(editor);
        ref->GetFile()->Undo->Undo();
        Settle(editor);
        double t = Seconds(start);
        rows = editor->Lister()->topLevelItemCount();
        ref->GetFile()->Modified = false;
        CloseTavFile(ref);
        QCoreApplication::processEvents();
        return t;
    });

    int pages = 0;
    double scroll = Best(3, [&] {
        TTavFileRef ref = OpenTavFile(QString::fromStdString(large), true);
        TCatalogEditor* editor = EditorOf(ref);
        editor->ShowLevel(3);
        Settle(editor);
        QScrollBar* bar = editor->Selector()->verticalScrollBar();
        pages = 0;
        auto start = Clock::now();
        for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
            bar->setValue(v);
            editor->Selector()->viewport()->repaint();
            ++pages;
        }
        double t = Seconds(start);
        CloseTavFile(ref);
        QCoreApplication::processEvents();
        return t / std::max(pages, 1);
    });

    EndQuorvat();
    SetUserInteraction(nullptr);
    std::printf("%-52s %8.3f s  (%d tree items)\n", "open 100 MB catalog until the tree is shown",
                open, items);
    std::printf("%-52s %8.3f s  (%d rows)\n", "select a topic until its list is filled", select,
                rows);
    std::printf("%-52s %8.3f s  (%d rows back)\n", "delete 1,000 rows in one step and undo",
                deleteUndo, rows);
    std::printf("%-52s %8.2f ms (%d pages)\n", "scroll the expanded tree, per painted page",
                scroll * 1000, pages);
    std::remove(large.c_str());
    std::remove(topics.c_str());
    return 0;
}
