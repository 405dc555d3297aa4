#pragma once
// Helpers of the exam window tests: a collection on disk that refers to a
// copy of the sample catalog, with one template and three exams.
//
// The sample catalog has the areas Mathematik (G001: topics T001 to T003),
// Biologie and Erdkunde; the collection written here:
//   k001  "Beispielkatalog.kat" (relative)
//   S001  "Vorlage Mathematik": a001 area 1 fixed, a002 area 1 topic 2 fixed,
//         a003 any area
//   A001  "Erste Arbeit": a001 question 1.1.2 drawn, a002 area 1 fixed with
//         topic 2 and question 3 drawn, a003 area 9 (no such area)
//   A002  "Zweite Arbeit": a001 question 1.1.2 drawn
//   A003  "Dritte Arbeit": a001 area 1 fixed, a002 area 1 topic 2 fixed

#include "catalog/CatalogEditor.h"
#include "catalog/NodeViews.h"
#include "exams/ExamEditor.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/TavFactory.h"
#include "store/ExamSelection.h"
#include "store/TavExam.h"
#include "support/UserInteraction.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

// Points the settings store of this process at a temporary folder.
class TExamSettingsFolder {
public:
    TExamSettingsFolder()
    {
        QSettings::setPath(TSettings::Format(), QSettings::UserScope, FDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FDir.path());
    }

private:
    QTemporaryDir FDir;
};

inline TExamSelection Record(int area, int topic, int question, uint16_t flags = 0)
{
    TExamSelection r = DefaultExamSelection(1);
    r.Area = uint16_t(area ? area | (flags & 1 ? DrawnFlag : 0) : 0);
    r.Topic = uint16_t(topic ? topic | (flags & 2 ? DrawnFlag : 0) : 0);
    r.Question = uint16_t(question ? question | (flags & 4 ? DrawnFlag : 0) : 0);
    return r;
}

inline TTavObj* AddEntry(TTavObj* node, const TExamSelection& record)
{
    TTavObj* entry = AddChild(node, MAKETYPE_NO('a', node->NewNumber('a')));
    WriteExamSelection(entry, record);
    return entry;
}

inline TTavObj* AddList(TTavObj* root, char letter, const char* title)
{
    TTavObj* node = AddChild(root, MAKETYPE_NO(letter, root->NewNumber(letter)));
    ObjSetText(node, Keys::titl, title);
    return node;
}

// Writes the collection described above into `folder`; returns its path.
inline QString MakeCollection(const QString& folder)
{
    QString catalog = folder + QStringLiteral("/Beispielkatalog.kat");
    QFile::remove(catalog);
    if (!QFile::copy(QStringLiteral(QUORVAT_EXAMPLES "/Beispielkatalog.kat"), catalog))
        return {};
    QFile::setPermissions(catalog, QFile::ReadOwner | QFile::WriteOwner);
    QString path = folder + QStringLiteral("/Sammlung.arb");
    QFile::remove(path);
    auto file = TTavFile::CreateNew(TTavExam::ClassInfo());
    // The relative reference resolves against the collection's folder.
    file->SetFileName(path.toStdString());
    TTavObj* root = file->Root;
    ObjSetText(root, Keys::titl, "Klassenarbeiten");
    AddChild(root, MAKETYPE_NO('k', 1))->SetString(TStoredText::FromUtf8("Beispielkatalog.kat"));
    TTavObj* t = AddList(root, 'S', "Vorlage Mathematik");
    AddEntry(t, Record(1, 0, 0));
    AddEntry(t, Record(1, 2, 0));
    AddEntry(t, Record(0, 0, 0));
    TTavObj* a1 = AddList(root, 'A', "Erste Arbeit");
    AddEntry(a1, Record(1, 1, 2, 7));
    AddEntry(a1, Record(1, 2, 3, 6));
    AddEntry(a1, Record(9, 0, 0));
    TTavObj* a2 = AddList(root, 'A', "Zweite Arbeit");
    AddEntry(a2, Record(1, 1, 2, 7));
    TTavObj* a3 = AddList(root, 'A', "Dritte Arbeit");
    AddEntry(a3, Record(1, 0, 0));
    AddEntry(a3, Record(1, 2, 0));
    file->SaveToFile(path.toStdString(), false);
    return path;
}

// What every exam window test program does first.
inline void RegisterExamTests()
{
    qApp->setQuitOnLastWindowClosed(false);
    RegisterDocumentClasses();
    RegisterCatalogEditor();
    RegisterExamEditor();
    SetQuitHandler([] {});
}

// The n-th (0-based) child of `node` with a numbered key of `letter`.
inline TTavObj* Nth(TTavObj* node, char letter, int n)
{
    for (TTavObj* c = node ? node->FirstChild() : nullptr; c; c = c->Next)
        if (TYPE_IS_NUMBERED(c->Key, letter) && n-- == 0)
            return c;
    return nullptr;
}

inline QStringList RowCaptions(const TNodeView* list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0);
    return texts;
}
