#include "exams/ExamDialogs.h"

#include "shell/Commands.h"
#include "shell/FileProtectionFrame.h"
#include "shell/Images.h"
#include "shell/TavFactory.h"
#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/UserInteraction.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

// An edit showing the font's description with "..." beside it.
QHBoxLayout* FontRow(QLineEdit*& edit, QPushButton*& button)
{
    // The edit is read-only, so the font changes only through the button and the dialog's own font
    // value.
    edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("FontEdit"));
    edit->setReadOnly(true);
    button = new QPushButton(QStringLiteral("..."));
    button->setObjectName(QStringLiteral("FontButton"));
    button->setFixedWidth(32);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

QString Describe(const TLogFont& font)
{
    return QString::fromStdString(DescribeFont(font));
}

} // namespace

// ---------------------------------------------------------------- exams and templates

TExamPropertiesDialog::TExamPropertiesDialog(char letter, QWidget* parent)
    : TTitleCommentPropertiesBaseDialog(parent), FLetter(letter)
{
    setObjectName(QStringLiteral("ExamPropertiesDialog"));
    QHBoxLayout* row = FontRow(FFontEdit, FFontButton);
    FStandardButton = new QPushButton(QStringLiteral("Standard"));
    FStandardButton->setObjectName(QStringLiteral("StandardButton"));
    row->addWidget(FStandardButton);
    auto* label = new QLabel(QStringLiteral("&Standardschriftart:"));
    label->setBuddy(FFontButton);
    GeneralForm()->addRow(label, row);
    // The chooser works on a copy, so cancelling it leaves FFont and the edit unchanged.
    connect(FFontButton, &QPushButton::clicked, this, [this] {
        TLogFont font = FFont;
        if (ChooseLogFont(this, font))
            SetChosenFont(font);
    });
    // Standard takes the default font stored on the document root; without a document the click
    // does nothing.
    connect(FStandardButton, &QPushButton::clicked, this, [this] {
        if (Document())
            SetChosenFont(ObjGetFont(Document()->Root, Keys::stdf));
    });
}

// The three '|' forms are the captions for one node, several nodes and a new node; any letter
// other than 'A' gives the template wording.
QString TExamPropertiesDialog::CaptionForms() const
{
    return FLetter == 'A' ? QStringLiteral("Eigenschaften der Arbeit|+en|Neue Arbeit")
                          : QStringLiteral("Eigenschaften der Vorlage|+en|Neue Vorlage");
}

// Adds the next numbered child of parent with the dialog's letter. When insertAfter is a child of
// the same parent and the new node is not already right behind it, the node moves into the link
// after insertAfter; otherwise it stays where AddNumberedChild put it.
TTavObj* TExamPropertiesDialog::CreateNode(TTavObj* parent, TTavObj* insertAfter)
{
    TTavObj* node = AddNumberedChild(parent, FLetter);
    if (insertAfter && insertAfter->Parent == parent && insertAfter->Next != node)
        node->MoveTo(&insertAfter->Next, parent);
    return node;
}

void TExamPropertiesDialog::SetChosenFont(const TLogFont& font)
{
    FFont = font;
    FFontEdit->setText(Describe(FFont));
}

void TExamPropertiesDialog::LoadValues()
{
    TTitleCommentPropertiesBaseDialog::LoadValues();
    // A new node starts with the root's default font. An edited node shows the font of the first
    // node only.
    TTavObj* source = Mode() == pmAdd ? Document()->Root : Nodes().front();
    SetChosenFont(ObjGetFont(source, Keys::stdf));
    FFontButton->setEnabled(!IsReadOnly());
    FStandardButton->setEnabled(!IsReadOnly());
}

void TExamPropertiesDialog::StoreValues()
{
    TTitleCommentPropertiesBaseDialog::StoreValues();
    TTavObj* node = Nodes().front();
    // A node without a font child gets one even if the font is unchanged. An edited node whose
    // font equals the chosen one is left alone.
    if (!HasChild(node, Keys::stdf) || ObjGetFont(node, Keys::stdf) != FFont)
        ObjSetFont(node, Keys::stdf, FFont);
}

// ---------------------------------------------------------------- the collection

TExamsPropertiesDialog::TExamsPropertiesDialog(QWidget* parent)
    : TTitleCommentPropertiesBaseDialog(parent)
{
    setObjectName(QStringLiteral("ExamsPropertiesDialog"));
    FCopyrightEdit = new QLineEdit;
    FCopyrightEdit->setObjectName(QStringLiteral("CopyrightEdit"));
    GeneralForm()->addRow(QStringLiteral("&Copyright:"), FCopyrightEdit);
    QHBoxLayout* row = FontRow(FFontEdit, FFontButton);
    auto* label = new QLabel(QStringLiteral("&Standardschriftart:"));
    label->setBuddy(FFontButton);
    GeneralForm()->addRow(label, row);
    connect(FFontButton, &QPushButton::clicked, this, [this] {
        TLogFont font = FFont;
        if (ChooseLogFont(this, font))
            SetChosenFont(font);
    });
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("ProtectionSheet"));
    auto* column = new QVBoxLayout(sheet);
    FProtection = new TFileProtectionFrame;
    column->addWidget(FProtection);
    Tabs()->addTab(sheet, QStringLiteral("Schutz"));
}

QString TExamsPropertiesDialog::CaptionForms() const
{
    return QStringLiteral("Eigenschaften der Arbeitensammlung|+en|Neue Arbeitensammlung");
}

void TExamsPropertiesDialog::SetChosenFont(const TLogFont& font)
{
    FFont = font;
    // Unlike the exam dialog, only a font chosen here counts as a change, so StoreValues leaves
    // the root's font as it is unless the user picked one.
    FFontChanged = true;
    FFontEdit->setText(Describe(FFont));
}

void TExamsPropertiesDialog::LoadValues()
{
    TTitleCommentPropertiesBaseDialog::LoadValues();
    StringsIntoEditField(FCopyrightEdit, Keys::cprt);
    TTavObj* root = Nodes().front();
    // The font is assigned directly and the flag reset, so loading does not count as a user
    // change.
    FFont = ObjGetFont(root, Keys::stdf);
    FFontChanged = false;
    FFontEdit->setText(Describe(FFont));
    FFontButton->setEnabled(!IsReadOnly());
    // The frame needs its node before it can load the passwords.
    FProtection->SetNode(root);
    FProtection->LoadPasswords();
}

void TExamsPropertiesDialog::StoreValues()
{
    TTitleCommentPropertiesBaseDialog::StoreValues();
    StringsOutOfEditField(FCopyrightEdit, Keys::cprt);
    TTavObj* root = Nodes().front();
    // Both conditions must hold, so a chosen font equal to the stored one writes nothing.
    if (FFontChanged && (!HasChild(root, Keys::stdf) || ObjGetFont(root, Keys::stdf) != FFont))
        ObjSetFont(root, Keys::stdf, FFont);
    FProtection->StorePasswords();
}

// ---------------------------------------------------------------- catalogs

TExamCatalogsDialog::TExamCatalogsDialog(QWidget* parent) : TPropertiesBaseDialog(parent)
{
    setObjectName(QStringLiteral("ExamCatalogsDialog"));
    // The list uses the base's general page, whose tab is renamed.
    Tabs()->setTabText(0, QStringLiteral("Kataloge"));
    auto* column = new QVBoxLayout(GeneralSheet());
    FList = new QListWidget;
    FList->setObjectName(QStringLiteral("CatalogList"));
    column->addWidget(FList, 1);
    auto* row = new QHBoxLayout;
    FAddButton = new QPushButton(QStringLiteral("&Hinzufügen..."));
    FAddButton->setObjectName(QStringLiteral("AddButton"));
    FRemoveButton = new QPushButton(QStringLiteral("&Entfernen"));
    FRemoveButton->setObjectName(QStringLiteral("RemoveButton"));
    row->addStretch(1);
    row->addWidget(FAddButton);
    row->addWidget(FRemoveButton);
    column->addLayout(row);
    connect(FAddButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { AddCatalog(); }); });
    connect(FRemoveButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { RemoveSelected(); }); });
    // A current row enables Remove; with no current row Remove stays disabled.
    connect(FList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    resize(480, 360);
}

QString TExamCatalogsDialog::CaptionForms() const
{
    return QStringLiteral("Benutzte Fragenkataloge|+|Benutzte Fragenkataloge");
}

void TExamCatalogsDialog::LoadValues()
{
    FItems.clear();
    // The dialog works only on exam documents; any other document aborts the load.
    auto* exam = dynamic_cast<TTavExam*>(Document());
    if (!exam)
        Abort();
    // Each numbered 'k' child of the root names a catalog by its number. Children are skipped when
    // their catalog is not loaded, when their file is already listed, or when IsTavFileOpened
    // gives no reference. Each file therefore appears once, with the first number that refers to
    // it.
    for (TTavObj* c = exam->Root->FirstChild(); c; c = c->Next) {
        if (!TYPE_IS_NUMBERED(c->Key, 'k'))
            continue;
        TTavFile* catalog = exam->GetCatalog(GET_TYPE_NO(c->Key));
        if (!catalog)
            continue;
        bool listed = false;
        for (const TItem& item : FItems)
            listed = listed || item.Ref->GetFile() == catalog;
        TTavFileRef ref = IsTavFileOpened(QString::fromStdString(catalog->FileName));
        if (listed || !ref)
            continue;
        // The path is shown relative to the exam's file.
        FItems.push_back({QString::fromStdString(exam->MakeRelativePath(catalog->FileName)),
                          GET_TYPE_NO(c->Key), ref});
    }
    FillList();
}

void TExamCatalogsDialog::FillList()
{
    FList->clear();
    for (const TItem& item : FItems)
        FList->addItem(new QListWidgetItem(Images::ObjectIcon(Images::CatalogClosed), item.Path));
    UpdateButtons();
}

void TExamCatalogsDialog::UpdateButtons()
{
    // Read-only documents disable both buttons, whatever the selection.
    FAddButton->setEnabled(!IsReadOnly());
    FRemoveButton->setEnabled(!IsReadOnly() && FList->currentRow() >= 0);
}

bool TExamCatalogsDialog::AddCatalog()
{
    QString name;
    if (!GetTavOpenFileName(name, &TTavCatalog::ClassInfo()))
        return false;
    return AddCatalogFile(name);
}

// A file already in the list is only selected, and false is returned. A new file gets a temporary
// number from FNextTemporary, which StoreValues replaces with a real reference, and it becomes the
// current row.
bool TExamCatalogsDialog::AddCatalogFile(const QString& fileName)
{
    TTavFileRef ref = OpenTavFile(fileName, false, true, &TTavCatalog::ClassInfo());
    if (!ref)
        return false;
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Ref->GetFile() == ref->GetFile()) {
            FList->setCurrentRow(int(i));
            return false;
        }
    FItems.push_back(
        {QString::fromStdString(Document()->MakeRelativePath(ref->GetFile()->FileName)),
         FNextTemporary++, ref});
    FillList();
    FList->setCurrentRow(int(FItems.size()) - 1);
    return true;
}

void TExamCatalogsDialog::RemoveSelected()
{
    int row = FList->currentRow();
    if (row < 0 || size_t(row) >= FItems.size())
        return;
    const TItem& item = FItems[size_t(row)];
    // Numbers below 1000000 come from the document and may be removed only when CountCatalogUses
    // reports 0. Numbers of 1000000 or more belong to files added in this dialog and are removed
    // without that check.
    if (item.Number < 1000000) {
        auto* exam = static_cast<TTavExam*>(Document());
        int uses = exam->CountCatalogUses(item.Number);
        if (uses > 0) {
            // The message gives the use count, and the list stays unchanged.
            ShowError("Sie können den Fragenkatalog nicht aus der \r\nListe löschen, da er noch "
                      "%d mal benutzt wird.",
                      {uses});
            return;
        }
    }
    FItems.erase(FItems.begin() + row);
    FillList();
}

void TExamCatalogsDialog::StoreValues()
{
    auto* exam = static_cast<TTavExam*>(Document());
    TTavObj* root = exam->Root;
    // Every temporary number is first replaced by the number AddCatalogReference returns, so the
    // comparison below finds the new references and keeps them.
    for (TItem& item : FItems)
        if (item.Number >= 1000000)
            item.Number = exam->AddCatalogReference(item.Ref->GetFile()->FileName);
    // Unlisted references are collected first and deleted after the walk, because deleting a child
    // inside the loop would leave c invalid before c->Next is read.
    std::vector<TTavObj*> gone;
    for (TTavObj* c = root->FirstChild(); c; c = c->Next) {
        if (!TYPE_IS_NUMBERED(c->Key, 'k'))
            continue;
        bool kept = false;
        for (const TItem& item : FItems)
            kept = kept || item.Number == GET_TYPE_NO(c->Key);
        if (!kept)
            gone.push_back(c);
    }
    for (TTavObj* node : gone)
        node->Delete();
}

// ---------------------------------------------------------------- entry points

namespace {

// Passes the given arguments followed by the active window as the parent, and returns the dialog
// as its base type for ShowPropertiesDialog.
template <class TDialog, class... TArgs> std::unique_ptr<TPropertiesBaseDialog> Make(TArgs... args)
{
    return std::make_unique<TDialog>(args..., QApplication::activeWindow());
}

} // namespace

bool EditExamProperties(TTavObj* exam)
{
    // The returned node converts to true only when the dialog ended with OK.
    return ShowPropertiesDialog(Make<TExamPropertiesDialog>('A'), {exam}, nullptr, 0, nullptr);
}

bool EditTemplateProperties(TTavObj* examTemplate)
{
    return ShowPropertiesDialog(Make<TExamPropertiesDialog>('S'), {examTemplate}, nullptr, 0,
                                nullptr);
}

// Adding passes no nodes but the parent, and returns the new node or null.
TTavObj* AddNewExam(TTavObj* parent, TTavObj* after)
{
    return ShowPropertiesDialog(Make<TExamPropertiesDialog>('A'), {}, parent, 0, after);
}

TTavObj* AddNewTemplate(TTavObj* parent, TTavObj* after)
{
    return ShowPropertiesDialog(Make<TExamPropertiesDialog>('S'), {}, parent, 0, after);
}

namespace {

// A missing collection or root aborts before any dialog is made.
bool ShowExamsProperties(TTavFile* collection, bool isNew)
{
    if (!collection || !collection->Root)
        Abort();
    auto dialog = std::make_unique<TExamsPropertiesDialog>(QApplication::activeWindow());
    // The flag is set before ShowPropertiesDialog runs the dialog.
    dialog->SetNewCollection(isNew);
    return ShowPropertiesDialog(std::move(dialog), {collection->Root}, nullptr, 0, nullptr);
}

} // namespace

bool EditExamsProperties(TTavFile* collection)
{
    return ShowExamsProperties(collection, false);
}

void NewExamsProperties(TTavFile& collection)
{
    // Cancelling the properties of a new collection aborts its creation.
    if (!ShowExamsProperties(&collection, true))
        Abort();
}

bool EditExamCatalogs(TTavFile* collection)
{
    // A collection without a root aborts before any dialog is made.
    if (!collection || !collection->Root)
        Abort();
    return ShowPropertiesDialog(Make<TExamCatalogsDialog>(), {collection->Root}, nullptr, 0,
                                nullptr);
}
