/*
 * Supplies the shared steps of the catalog window tests: pointing the settings at a temporary
 * folder, copying the sample catalog and opening it in its editor, and comparing the editor's tree
 * views with the document. AllItems flattens a view into tree order for LookupMismatch, which
 * checks the view's node-to-item table against it. TreeMismatch walks the document and the tree
 * side by side and reports the first difference it meets. The test programs call
 * RegisterCatalogTests in their start-up before any window is opened through OpenSampleWindow.
 */
#include "CatalogTestUtil.h"

#include "catalog/CatalogEditor.h"
#include "catalog/NodeViews.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/TavFile.h"
#include "support/UserInteraction.h"

#include <QApplication>
#include <QFile>
#include <QSettings>

TSettingsFolder::TSettingsFolder()
{
    // Both the store's own format and the INI format are redirected, so either kind of settings
    // file lands in FDir; QTemporaryDir removes the folder when this object is destroyed.
    QSettings::setPath(TSettings::Format(), QSettings::UserScope, FDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FDir.path());
}

QString CopySample(const QString& folder)
{
    QString target = folder + QStringLiteral("/Beispielkatalog.kat");
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier test is
    // removed first.
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(QUORVAT_EXAMPLES "/Beispielkatalog.kat"), target))
        return {};
    // QFile::copy keeps the source's permissions, so the copy is made owner-writable in case the
    // example in the source tree is read-only.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

QList<QTreeWidgetItem*> AllItems(const TNodeView* view)
{
    QList<QTreeWidgetItem*> items;
    std::vector<QTreeWidgetItem*> work;
    // Children are pushed in reverse so that popping yields them in forward order, giving
    // depth-first preorder: top-level A (children A1, A2) and B come out as A, A1, A2, B.
    for (int i = view->topLevelItemCount(); i-- > 0;)
        work.push_back(view->topLevelItem(i));
    while (!work.empty()) {
        QTreeWidgetItem* item = work.back();
        work.pop_back();
        items.append(item);
        for (int c = item->childCount(); c-- > 0;)
            work.push_back(item->child(c));
    }
    return items;
}

QString LookupMismatch(const TNodeView* view)
{
    const TNodeLookupTable* table = view->LookupTable();
    if (!table)
        return QStringLiteral("no lookup table");
    QList<QTreeWidgetItem*> items = AllItems(view);
    // Equal sizes plus every item being found under its node means the table holds exactly the
    // view's items, with no stale entries left over.
    if (table->size() != items.size())
        return QStringLiteral("table holds %1 entries for %2 items")
            .arg(table->size())
            .arg(items.size());
    for (QTreeWidgetItem* item : items)
        if (table->value(ItemNode(item)) != item)
            return QStringLiteral("item \"%1\" is not in the table").arg(item->text(0));
    return {};
}

QString TreeMismatch(QTreeWidgetItem* item, TTavObj* node)
{
    // A missing item and an item showing another node are reported alike.
    if (!item || ItemNode(item) != node)
        return QStringLiteral("item does not show its node");
    QString caption = QString::fromStdString(ObjDescription(node));
    if (item->text(0) != caption)
        return QStringLiteral("caption \"%1\", expected \"%2\"").arg(item->text(0), caption);
    int index = 0;
    for (TTavObj* c = node->FirstChild(); c; c = c->Next) {
        // Children whose CatalogLevel is 0 or less have no item in the tree, so they are skipped
        // and `index` only counts nodes that should be shown.
        if (CatalogLevel(c) <= 0)
            continue;
        if (index >= item->childCount())
            return QStringLiteral("\"%1\" lacks a child for %2")
                .arg(item->text(0), QString::fromStdString(ObjDescription(c)));
        QString inner = TreeMismatch(item->child(index++), c);
        if (!inner.isEmpty())
            return inner;
    }
    // Reached only when every shown node matched; any child items left beyond `index` have no
    // node.
    if (index != item->childCount())
        return QStringLiteral("\"%1\" has %2 child items for %3 nodes")
            .arg(item->text(0))
            .arg(item->childCount())
            .arg(index);
    return {};
}

QStringList RowTexts(const TNodeView* list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0);
    return texts;
}

TTavObj* NthOfLetter(TTavObj* node, char letter, int n)
{
    for (TTavObj* c = node->FirstChild(); c; c = c->Next)
        if (TYPE_IS_NUMBERED(c->Key, letter) && n-- == 0)
            return c;
    return nullptr;
}

void RegisterCatalogTests()
{
    qApp->setQuitOnLastWindowClosed(false);
    RegisterDocumentClasses();
    RegisterCatalogEditor();
    SetQuitHandler([] {});
}

TCatalogEditor* OpenSampleWindow(const QString& folder, TTavFileRef& ref)
{
    QString path = CopySample(folder);
    if (path.isEmpty())
        return nullptr;
    ref = OpenTavFile(path, true);
    if (!ref)
        return nullptr;
    // Null also when the editor found for the file is not a catalog window.
    return dynamic_cast<TCatalogEditor*>(ref->GetFile()->FindEditor());
}

bool NoMessagesShown(const TScriptedInteraction& ui)
{
    // Every message is logged before the result, so a failing check shows what was displayed.
    for (const auto& message : ui.Messages)
        qWarning("shown: %s", message.Text.c_str());
    return ui.Messages.empty();
}
