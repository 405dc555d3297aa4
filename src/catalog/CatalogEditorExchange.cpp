// The catalog window's exchange with learning platforms: "Importieren..."
// and "Exportieren..." in the file menu, the export of the catalog or the
// selection, and the import into the topic or area chosen.

#include "catalog/CatalogEditor.h"

#include "catalog/CatalogAction.h"
#include "catalog/ExchangeDialogs.h"
#include "catalog/NodeViews.h"
#include "shell/Commands.h"
#include "store/CatalogNodes.h"
#include "store/TavFile.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidgetItem>

#include <algorithm>
#include <unordered_set>

namespace {

// True when a question lies in or below the node.
bool HoldsQuestion(TTavObj* node)
{
    // A question node counts by itself, without looking further.
    if (IsQuestion(node))
        return true;
    // For a container, the question NextQuestion gives counts only if it lies in or below the
    // container, so a question found after the container's subtree does not count. A node that is
    // neither question nor container gives nullptr and so false.
    TTavObj* next = IsCatalogContainer(node) ? NextQuestion(node) : nullptr;
    return next && IsSameOrBelow(next, node);
}

// "das Thema „Bruchrechnung“", "das Fachgebiet „…“", "den Fragenkatalog „…“".
std::string TargetPhrase(TTavObj* target)
{
    // Indexed by CatalogLevel: level 0 takes the catalog phrase, 1 the area phrase, 2 the topic
    // phrase. The clamp sends any deeper level to the topic phrase (e.g. 3 becomes 2) and any
    // negative level to the catalog phrase.
    static const char* const forms[] = {"den Fragenkatalog „{0}“", "das Fachgebiet „{0}“",
                                        "das Thema „{0}“"};
    int level = std::clamp(CatalogLevel(target), 0, 2);
    return NewFormat(forms[level], {TMsgArg::UserText(ObjDescription(target))});
}

} // namespace

void TCatalogEditor::CreateExchangeCommands()
{
    TExchangeActions& x = FExchangeActions;
    x.Import = MakeAction(this, "actFileImport", QStringLiteral("&Importieren..."));
    x.Export = MakeAction(this, "actFileExport", QStringLiteral("E&xportieren..."));
    // Each action runs its handler through RunCommand and then calls ScheduleUpdate, so the action
    // states are refreshed after the command returns.
    auto command = [this](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this, [this, handler] {
            RunCommand(handler);
            ScheduleUpdate();
        });
    };
    command(x.Import, [this] { ImportWithDialog(); });
    command(x.Export, [this] { ExportWithDialog(); });
    InsertExchangeActions(this, {x.Import, x.Export});
}

void TCatalogEditor::UpdateExchangeActions()
{
    TTavFile* file = File();
    // Import needs a writable file. Export needs at least one question somewhere under the root.
    FExchangeActions.Import->setEnabled(file && !file->IsReadOnly());
    FExchangeActions.Export->setEnabled(file && file->Root && HoldsQuestion(file->Root));
}

TTavObj* TCatalogEditor::ImportTarget()
{
    TTavFile* file = File();
    if (!file)
        return nullptr;
    // A single selected node is used; with none or several, the current node is used instead.
    TTavObjs selection = GetSelection(efFallBackToCurrent, ssFocused);
    TTavObj* node = selection.size() == 1 ? selection.front() : FCurrentNode;
    // A question is replaced by its parent, so selecting a question in topic X imports into X.
    // Anything that is still not a container falls back to the root.
    if (IsQuestion(node))
        node = node->Parent;
    if (!IsCatalogContainer(node))
        node = file->Root;
    return node;
}

void TCatalogEditor::ExportWithDialog()
{
    TTavFile* file = File();
    if (!file || !file->Root)
        Abort();
    // Pending edits are committed before the selection is read, so the export sees them.
    CommitEdits();
    TTavObjs selection = GetSelection(efFallBackToCurrent, ssFocused);
    if (selection.empty())
        selection.push_back(FCurrentNode ? FCurrentNode : file->Root);
    // Exporting only the selection is offered just when the selection does not start at the root
    // and at least one selected node holds a question.
    bool below = selection.front() != file->Root &&
                 std::any_of(selection.begin(), selection.end(), HoldsQuestion);
    QFileInfo info(QString::fromStdString(file->FileName));
    // An unsaved file takes a name derived from the root's description, with "Fragenkatalog" as
    // the fallback. Otherwise completeBaseName drops only the last suffix, e.g. "Mathe.v2.tav"
    // gives "Mathe.v2".
    QString base = file->FileName.empty()
                       ? ExchangeFileBaseName(QString::fromStdString(ObjDescription(file->Root)),
                                              QStringLiteral("Fragenkatalog"))
                       : info.completeBaseName();
    QString folder = file->FileName.empty() ? QDir::homePath() : info.absolutePath();
    TExportDialog dialog(this, base, folder, TExchangeFormat::MoodleXml, false,
                         QString::fromStdString(DescribeCatalogSelection(selection)), below);
    if (!dialog.Execute())
        return;
    // The dialog decides between the selection and the whole catalog under the root.
    TTavObjs nodes = dialog.SelectionChosen() ? selection : TTavObjs{file->Root};
    ExportWithProgress(
        this, dialog,
        [&nodes](TExchangeFormat format, const std::string& path, IExchangeProgress& progress) {
            return ExportQuestions(nodes, format, path, &progress);
        });
}

void TCatalogEditor::ImportWithDialog()
{
    TTavFile* file = File();
    if (!file)
        Abort();
    // the message the other changes of a read-only document give
    file->RequireAccess(2);
    CommitEdits();
    // The target is taken after the commit, so it reflects the current selection and node.
    TTavObj* target = ImportTarget();
    std::optional<TExchangeFormat> format;
    QString path = AskImportFile(
        this, QString::fromStdString(NewFormat("Importieren in {0}", {TargetPhrase(target)})),
        format);
    // An empty path means no file was chosen, and nothing is imported.
    if (path.isEmpty())
        return;
    TTavObjs inserted;
    TExchangeReport report;
    {
        // While FInsertLog points at the local list, the nodes inserted are collected there.
        // TLogEnd's destructor sets FInsertLog back to null at the end of the block, also when
        // ImportQuestions throws, so the pointer never outlives the list.
        FInsertLog = &inserted;
        struct TLogEnd {
            TTavObjs*& Log;
            ~TLogEnd() { Log = nullptr; }
        } logEnd{FInsertLog};
        // The progress object lives only in this block, so it is gone before the imported nodes
        // and the report are shown.
        TExchangeProgress progress(this, QStringLiteral("Importieren"));
        report = ImportQuestions(path.toStdString(), format, target, &progress);
    }
    ShowImportedNodes(inserted);
    ShowExchangeReport(this, QStringLiteral("Importieren"), report.Text(true));
}

void TCatalogEditor::ShowImportedNodes(const TTavObjs& inserted)
{
    // Top nodes are those whose parent was not itself inserted. Importing topic T with questions
    // Q1 and Q2 leaves top = {T}.
    std::unordered_set<TTavObj*> all(inserted.begin(), inserted.end());
    TTavObjs top;
    for (TTavObj* node : inserted)
        if (!all.count(node->Parent))
            top.push_back(node);
    if (top.empty())
        return;
    // A single top node is shown, and the focus goes to the tree.
    if (top.size() == 1) {
        ShowNode(top.front());
        FSelector->setFocus();
    } else {
        // With several top nodes, only those sharing the first one's parent are kept. For A and B
        // under P and C under R, P is shown expanded and A and B are selected in the list.
        TTavObj* parent = top.front()->Parent;
        std::erase_if(top, [parent](TTavObj* node) { return node->Parent != parent; });
        ShowNode(parent);
        if (QTreeWidgetItem* item = FindNodeItem(FSelector, parent))
            item->setExpanded(true);
        SelectNodes(top, ssList);
        FLister->setFocus();
    }
    // The tree scrolls to the first top node if it has an item there.
    if (QTreeWidgetItem* item = FindNodeItem(FSelector, top.front()))
        FSelector->scrollToItem(item);
    MarkStatusDirty();
}
