/*
 * Provides three dialogs: a small modal text query, the dialog that picks the catalog areas,
 * topics and filters of a session, and the session properties dialog with sheets for catalog and
 * selection, grading system, participants and protection. The properties dialog works in three
 * steps. LoadValues copies the stored TSessionSettings into controls and into the members
 * FCatalog, FSelection and the list items. Validate and StoreValues compare the edited catalog and
 * rating with FInitialCatalog and FInitialRating, then write the settings back together with the
 * result loss. The two hooks receive each modal dialog just before exec.
 */
#include "sessions/SessionProperties.h"

#include "sessions/SessionResultButtons.h"
#include "shell/Commands.h"
#include "shell/FileProtectionFrame.h"
#include "shell/TavFactory.h"
#include "store/CatalogCommands.h"
#include "store/TavCatalog.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/UserInteraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Set by SetInputQueryHook; when non-empty, InputQuery passes it the finished dialog and its line
// edit right before exec, so it can fill in or close the dialog.
std::function<void(QDialog&, QLineEdit&)> inputHook;
// Set by SetSessionSelectionHook; when non-empty, EditSelection passes it the selection dialog
// right before exec.
std::function<void(TSessionSelectionDialog&)> selectionHook;

// QString::fromStdString reads the bytes as UTF-8, which is how catalog strings and file names
// become Qt text here.
QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// Reads back the catalog node that FillSelectionTree stored as a void pointer in column 0's
// UserRole; a null item gives null.
TTavObj* ItemNode(const QTreeWidgetItem* item)
{
    return item ? static_cast<TTavObj*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// The selected areas and topics of `record` as a tree: areas with their topics.
void FillSelectionTree(QTreeWidget* tree, TTavObj* root, const TSessionSelection& record,
                       bool wanted)
{
    // Clearing first makes every call a full refill rather than an append.
    tree->clear();
    // Without a catalog root both sides stay empty.
    if (!root)
        return;
    // `wanted` chooses the selected side (true) or the not-selected side (false); each area item
    // gets its topics as children, and both carry their node so ItemNode can find it.
    for (const TSessionTreeArea& area : SessionSelectionTree(root, record, wanted)) {
        auto* areaItem = new QTreeWidgetItem(tree, {FromUtf8(ObjDescription(area.Area))});
        areaItem->setData(0, Qt::UserRole, QVariant::fromValue<void*>(area.Area));
        for (TTavObj* topic : area.Topics) {
            auto* item = new QTreeWidgetItem(areaItem, {FromUtf8(ObjDescription(topic))});
            item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(topic));
        }
        areaItem->setExpanded(true);
    }
}

// The counts depend on the whole record, filters included, so they change when either the tree
// selection or the filter sheet changes; without a root the default TCatalogCounts values are
// shown.
QString CountsText(TTavObj* root, const TSessionSelection& record)
{
    TCatalogCounts counts;
    if (root)
        counts = CountCatalogElements(TTavObjs{root}, record);
    return QStringLiteral("Fachgebiete: %1\nThemen: %2\nAufgaben: %3")
        .arg(counts.Areas)
        .arg(counts.Topics)
        .arg(counts.Questions);
}

} // namespace

// ---------------------------------------------------------------- input query

void SetInputQueryHook(std::function<void(QDialog&, QLineEdit&)> hook)
{
    // Passing an empty function turns the hook off again.
    inputHook = std::move(hook);
}

// `text` is both the prefill and the result: it is written only when the dialog is accepted, so on
// cancel it keeps its old value and the function returns false.
bool InputQuery(const QString& caption, const QString& prompt, QString& text)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("InputQuery"));
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt);
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QStringLiteral("InputEdit"));
    edit->setMinimumWidth(240);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // With the prefill selected, typing replaces it instead of appending to it.
    edit->selectAll();
    // The hook is copied into a local first, so the callable stays alive for the call even if it
    // reassigns inputHook.
    if (auto hook = inputHook)
        hook(dialog, *edit);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = edit->text();
    return true;
}

// ---------------------------------------------------------------- selection dialog

void SetSessionSelectionHook(std::function<void(TSessionSelectionDialog&)> hook)
{
    selectionHook = std::move(hook);
}

// FRecord is a private copy of the record; the controls edit only this copy, so a cancelled dialog
// leaves the caller's selection unchanged.
TSessionSelectionDialog::TSessionSelectionDialog(TTavObj* catalogRoot,
                                                 const TSessionSelection& record, QWidget* parent)
    : QDialog(parent), FRoot(catalogRoot), FRecord(record)
{
    setObjectName(QStringLiteral("SessionSelectionDialog"));
    setWindowTitle(QStringLiteral("Aufgabenauswahl für die Lernsitzung"));
    setSizeGripEnabled(true);
    auto* column = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    column->addWidget(tabs, 1);

    // Sheet "Katalogbereiche": the two trees and the buttons between them.
    auto* areas = new QWidget;
    auto* grid = new QGridLayout(areas);
    // Index 0 is the left tree (not selected) and index 1 the right tree (selected); FillTrees
    // relies on this order when it passes side == 1 as `wanted`.
    const char* const treeNames[2] = {"NotSelectedTreeView", "SelectedTreeView"};
    const char* const treeLabels[2] = {"&Nicht ausgewählte Bereiche:", "&Ausgewählte Bereiche:"};
    for (int side = 0; side < 2; ++side) {
        auto* tree = new QTreeWidget;
        tree->setObjectName(QString::fromLatin1(treeNames[side]));
        tree->setHeaderHidden(true);
        tree->setMinimumSize(220, 240);
        auto* label = new QLabel(QString::fromUtf8(treeLabels[side]));
        label->setBuddy(tree);
        // The trees sit in grid columns 0 and 2, leaving column 1 for the move buttons.
        grid->addWidget(label, 0, side * 2);
        grid->addWidget(tree, 1, side * 2);
        FTrees[side] = tree;
        connect(tree, &QTreeWidget::currentItemChanged, this, [this] { UpdateMoveButtons(); });
        // A double click sends the current item to the other side: from the left tree (side 0) to
        // the right, from the right tree to the left.
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this, side] { MoveItems(side == 0, false); });
    }
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addStretch();
    // The order must match MoveButton and UpdateMoveButtons: 0 moves one item right, 1 moves all
    // right, 2 moves one left, 3 moves all left.
    const char* const captions[4] = {">", ">>", "<", "<<"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]));
        button->setObjectName(QStringLiteral("MoveButton%1").arg(i));
        button->setFixedWidth(40);
        bool right = i < 2, all = i % 2 == 1;
        connect(button, &QPushButton::clicked, this, [this, right, all] { MoveItems(right, all); });
        buttonColumn->addWidget(button);
        FMoveButtons[i] = button;
    }
    buttonColumn->addStretch();
    grid->addLayout(buttonColumn, 1, 1);
    FInfo[0] = new QLabel;
    FInfo[0]->setObjectName(QStringLiteral("AreasInfo"));
    grid->addWidget(FInfo[0], 2, 0, 1, 3);
    tabs->addTab(areas, QStringLiteral("Katalogbereiche"));

    // Sheet "Filter": question types, difficulty and domains.
    auto* filter = new QWidget;
    auto* filterColumn = new QVBoxLayout(filter);
    FTextCheck = new QCheckBox(QStringLiteral("&Textaufgaben"));
    FTextCheck->setObjectName(QStringLiteral("TextQuestionsCheck"));
    FMcCheck = new QCheckBox(QStringLiteral("&Multiple-Choice"));
    FMcCheck->setObjectName(QStringLiteral("MCQuestionsCheck"));
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(FTextCheck);
    typeRow->addWidget(FMcCheck);
    typeRow->addStretch();
    filterColumn->addLayout(typeRow);
    auto* severityRow = new QHBoxLayout;
    FFromSpin = new QSpinBox;
    FFromSpin->setObjectName(QStringLiteral("SeverityStartSpin"));
    FToSpin = new QSpinBox;
    FToSpin->setObjectName(QStringLiteral("SeverityEndSpin"));
    // Both ends are limited to 1..99; the header values are clamped to the same range when loaded.
    for (QSpinBox* spin : {FFromSpin, FToSpin})
        spin->setRange(1, 99);
    severityRow->addWidget(new QLabel(QStringLiteral("Schwierigkeit von")));
    severityRow->addWidget(FFromSpin);
    severityRow->addWidget(new QLabel(QStringLiteral("bis")));
    severityRow->addWidget(FToSpin);
    severityRow->addStretch();
    filterColumn->addLayout(severityRow);
    auto* domains = new QGroupBox(QStringLiteral(" Bereiche "));
    auto* domainGrid = new QGridLayout(domains);
    // One shortcut character per domain; box j stands for bit j of DomainsRequired and
    // DomainsExcluded.
    static const char digits[] = "123456789ABCDEFG";
    for (int j = 0; j < 16; ++j) {
        // Caption is the shortcut prefix plus the domain name read from the catalog root under
        // DomainNameKey(j); without a root only the prefix shows.
        auto* box = new QCheckBox(
            QStringLiteral("&%1: ").arg(QLatin1Char(digits[j])) +
            (FRoot ? FromUtf8(ObjGetString(FRoot, DomainNameKey(j)).ToUtf8()) : QString()));
        box->setObjectName(QStringLiteral("DomainCheck%1").arg(j + 1, 2, 10, QLatin1Char('0')));
        // Three states per domain: checked means required, unchecked means excluded, partly
        // checked means neither.
        box->setTristate(true);
        // Sixteen boxes in two columns of eight: boxes 0–7 in column 0, 8–15 in column 1.
        domainGrid->addWidget(box, j % 8, j / 8);
        FDomainChecks[j] = box;
    }
    auto* allButton = new QPushButton(QStringLiteral("A&lle"));
    allButton->setObjectName(QStringLiteral("AllDomainsButton"));
    auto* noneButton = new QPushButton(QStringLiteral("&Keiner"));
    noneButton->setObjectName(QStringLiteral("NoDomainButton"));
    domainGrid->addWidget(allButton, 8, 0);
    domainGrid->addWidget(noneButton, 8, 1);
    filterColumn->addWidget(domains);
    FInfo[1] = new QLabel;
    FInfo[1]->setObjectName(QStringLiteral("FilterInfo"));
    filterColumn->addWidget(FInfo[1]);
    filterColumn->addStretch();
    tabs->addTab(filter, QStringLiteral("Filter"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    // The filter controls show the header.
    FLoading = true;
    FTextCheck->setChecked(FRecord.Flags & TSessionSelection::sfText);
    FMcCheck->setChecked(FRecord.Flags & TSessionSelection::sfMultipleChoice);
    // Out-of-range header values are clamped for display, e.g. a stored DifficultyFrom of 0 shows
    // as 1.
    FFromSpin->setValue(std::clamp<int>(FRecord.DifficultyFrom, 1, 99));
    FToSpin->setValue(std::clamp<int>(FRecord.DifficultyTo, 1, 99));
    // If a bit is set in both masks, required wins and the box shows checked; a bit set in neither
    // mask shows partly checked.
    for (int j = 0; j < 16; ++j)
        FDomainChecks[j]->setCheckState(FRecord.DomainsRequired & (1u << j) ? Qt::Checked
                                        : FRecord.DomainsExcluded & (1u << j)
                                            ? Qt::Unchecked
                                            : Qt::PartiallyChecked);
    FLoading = false;
    // The signals are connected only after loading, so filling the controls does not fire them.
    for (QCheckBox* box : {FTextCheck, FMcCheck})
        connect(box, &QCheckBox::toggled, this, [this] { ReadFilterControls(); });
    for (QSpinBox* spin : {FFromSpin, FToSpin})
        connect(spin, &QSpinBox::valueChanged, this, [this] { ReadFilterControls(); });
    for (QCheckBox* box : FDomainChecks)
        connect(box, &QCheckBox::stateChanged, this, [this] { ReadFilterControls(); });
    // "Alle" toggles: if all sixteen boxes are already checked it unchecks them all (all
    // excluded), otherwise it checks them all; FLoading turns sixteen updates into the single
    // ReadFilterControls call at the end.
    connect(allButton, &QPushButton::clicked, this, [this] {
        bool all = std::all_of(std::begin(FDomainChecks), std::end(FDomainChecks),
                               [](QCheckBox* b) { return b->checkState() == Qt::Checked; });
        FLoading = true;
        for (QCheckBox* box : FDomainChecks)
            box->setCheckState(all ? Qt::Unchecked : Qt::Checked);
        FLoading = false;
        ReadFilterControls();
    });
    // "Keiner" sets every domain to neither required nor excluded.
    connect(noneButton, &QPushButton::clicked, this, [this] {
        FLoading = true;
        for (QCheckBox* box : FDomainChecks)
            box->setCheckState(Qt::PartiallyChecked);
        FLoading = false;
        ReadFilterControls();
    });
    FillTrees();
}

// Maps the direction pair to the button index, e.g. right = false, all = true gives 2 + 1 = 3, the
// "<<" button.
QPushButton* TSessionSelectionDialog::MoveButton(bool right, bool all) const
{
    return FMoveButtons[(right ? 0 : 2) + (all ? 1 : 0)];
}

// Rebuilds the filter fields of FRecord from the controls, then refreshes the counts.
void TSessionSelectionDialog::ReadFilterControls()
{
    if (FLoading)
        return;
    // Only the text and multiple-choice bits are cleared and reset, so other flag bits such as
    // sfWholeCatalog survive a filter change.
    uint16_t flags =
        FRecord.Flags & ~uint16_t(TSessionSelection::sfText | TSessionSelection::sfMultipleChoice);
    if (FTextCheck->isChecked())
        flags |= TSessionSelection::sfText;
    if (FMcCheck->isChecked())
        flags |= TSessionSelection::sfMultipleChoice;
    FRecord.Flags = flags;
    FRecord.DifficultyFrom = uint16_t(FFromSpin->value());
    FRecord.DifficultyTo = uint16_t(FToSpin->value());
    // Both masks are rebuilt from scratch; e.g. box 5 unchecked sets bit 4 of DomainsExcluded, and
    // a partly checked box leaves its bit clear in both.
    FRecord.DomainsRequired = FRecord.DomainsExcluded = 0;
    for (int j = 0; j < 16; ++j) {
        Qt::CheckState state = FDomainChecks[j]->checkState();
        if (state == Qt::Checked)
            FRecord.DomainsRequired |= uint16_t(1u << j);
        else if (state == Qt::Unchecked)
            FRecord.DomainsExcluded |= uint16_t(1u << j);
    }
    UpdateInfo();
}

// Fills the left tree with wanted = false and the right one with wanted = true, then refreshes the
// counts and the enabled state of the move buttons.
void TSessionSelectionDialog::FillTrees()
{
    for (int side = 0; side < 2; ++side)
        FillSelectionTree(FTrees[side], FRoot, FRecord, side == 1);
    UpdateInfo();
    UpdateMoveButtons();
}

// The same counts appear on both sheets, so they stay current whichever sheet is showing.
void TSessionSelectionDialog::UpdateInfo()
{
    QString text = CountsText(FRoot, FRecord);
    FInfo[0]->setText(text);
    FInfo[1]->setText(text);
}

QString TSessionSelectionDialog::InfoText() const
{
    return FInfo[0]->text();
}

// Only the single-item buttons need a current item (0 needs one on the left, 2 on the right); the
// move-all buttons stay enabled.
void TSessionSelectionDialog::UpdateMoveButtons()
{
    FMoveButtons[0]->setEnabled(FTrees[0]->currentItem() != nullptr);
    FMoveButtons[2]->setEnabled(FTrees[1]->currentItem() != nullptr);
}

// Rebuilds the whole pair list in catalog order rather than patching it. Affected topics go to the
// target side, and all other topics keep their current side. Choosing an area moves all of its
// topics; e.g. moving area A right adds every topic under A, while a topic of area B stays on the
// right only if it was already chosen.
void TSessionSelectionDialog::MoveItems(bool right, bool all)
{
    if (!FRoot)
        return;
    // The topics on the right side after the move, in document order.
    std::vector<TSessionTreeArea> selected = SessionSelectionTree(FRoot, FRecord, true);
    // Flattens the currently chosen topics so isChosen can look each one up.
    std::vector<TTavObj*> chosen;
    for (const TSessionTreeArea& area : selected)
        chosen.insert(chosen.end(), area.Topics.begin(), area.Topics.end());
    auto isChosen = [&](TTavObj* topic) {
        return std::find(chosen.begin(), chosen.end(), topic) != chosen.end();
    };
    QTreeWidget* source = FTrees[right ? 0 : 1];
    // For a single move the current item of the source tree is moved; if nothing is current,
    // nothing happens.
    TTavObj* moved = all ? nullptr : ItemNode(source->currentItem());
    if (!all && !moved)
        return;
    std::vector<TSessionAreaTopic> pairs;
    // Walks the areas found from the root by FirstOfLetter('G') and, under each area, its topics
    // found by FirstOfLetter('T'), both continued with NextOfKind.
    for (TTavObj* area = FRoot->FirstOfLetter('G'); area; area = area->NextOfKind()) {
        for (TTavObj* topic = area->FirstOfLetter('T'); topic; topic = topic->NextOfKind()) {
            bool affected = all || topic == moved || area == moved;
            bool onRight = affected ? right : isChosen(topic);
            if (onRight)
                pairs.push_back(
                    {uint16_t(GET_TYPE_NO(area->Key)), uint16_t(GET_TYPE_NO(topic->Key))});
        }
    }
    // The dialog always stores explicit topics.
    FRecord.Pairs = std::move(pairs);
    FRecord.Flags &= ~uint16_t(TSessionSelection::sfWholeCatalog);
    // Both trees and the counts are redrawn from the new record.
    FillTrees();
}

// ---------------------------------------------------------------- properties dialog

TSessionPropertiesDialog::TSessionPropertiesDialog(QWidget* parent) : TPropertiesBaseDialog(parent)
{
    setObjectName(QStringLiteral("SessionPropertiesDialog"));
    // The sheets are created in tab order; the selection sheet reuses the base dialog's general
    // sheet as tab 0.
    CreateSelectionSheet();
    CreateRatingSheet();
    CreateUsersSheet();
    FProtectionSheet = new QWidget;
    FProtectionSheet->setObjectName(QStringLiteral("ProtectionSheet"));
    auto* protectionColumn = new QVBoxLayout(FProtectionSheet);
    FProtection = new TFileProtectionFrame;
    protectionColumn->addWidget(FProtection);
    Tabs()->addTab(FProtectionSheet, QStringLiteral("Schutz"));
}

void TSessionPropertiesDialog::CreateSelectionSheet()
{
    // Tab 0 is the base dialog's general sheet, renamed here and filled with the catalog and
    // selection controls.
    Tabs()->setTabText(0, QStringLiteral("Aufgabenauswahl"));
    auto* column = new QVBoxLayout(GeneralSheet());
    auto* label = new QLabel(QStringLiteral("&Fragenkatalog:"));
    FCatalogEdit = new QLineEdit;
    FCatalogEdit->setObjectName(QStringLiteral("CatalogEdit"));
    // The filter catches Ctrl+Return, Ctrl+Enter and Ctrl+Space in this edit to open the catalog
    // chooser (see eventFilter).
    FCatalogEdit->installEventFilter(this);
    label->setBuddy(FCatalogEdit);
    FCatalogButton = new QPushButton(QStringLiteral("..."));
    FCatalogButton->setObjectName(QStringLiteral("CatalogButton"));
    FCatalogButton->setFixedWidth(32);
    auto* row = new QHBoxLayout;
    row->addWidget(FCatalogEdit, 1);
    row->addWidget(FCatalogButton);
    column->addWidget(label);
    column->addLayout(row);
    FSelectionTree = new QTreeWidget;
    FSelectionTree->setObjectName(QStringLiteral("SelectionTreeView"));
    FSelectionTree->setHeaderHidden(true);
    FSelectionTree->setMinimumSize(320, 180);
    column->addWidget(new QLabel(QStringLiteral("Ausgewählte Bereiche:")));
    auto* treeRow = new QHBoxLayout;
    treeRow->addWidget(FSelectionTree, 1);
    auto* side = new QVBoxLayout;
    FSelectionInfo = new QLabel;
    FSelectionInfo->setObjectName(QStringLiteral("SelectionInfo"));
    FSelectionButton = new QPushButton(QStringLiteral("&Auswahl..."));
    FSelectionButton->setObjectName(QStringLiteral("SelectionButton"));
    side->addWidget(FSelectionInfo);
    side->addStretch();
    side->addWidget(FSelectionButton);
    treeRow->addLayout(side);
    column->addLayout(treeRow, 1);
    // Both buttons run their action through RunCommand.
    connect(FCatalogButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { AskCatalogFile(); }); });
    connect(FSelectionButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { EditSelection(); }); });
}

void TSessionPropertiesDialog::CreateRatingSheet()
{
    FRatingSheet = new QWidget;
    FRatingSheet->setObjectName(QStringLiteral("RatingSheet"));
    auto* column = new QVBoxLayout(FRatingSheet);
    // "Schulnoten" sets the rfGrades flag in RatingFromControls; "Punktesystem" leaves it clear
    // and uses the maximum point count.
    FSmallestBestRadio = new QRadioButton(QStringLiteral("&Schulnoten"));
    FSmallestBestRadio->setObjectName(QStringLiteral("SmallestBestRadio"));
    FLargestBestRadio = new QRadioButton(QStringLiteral("&Punktesystem"));
    FLargestBestRadio->setObjectName(QStringLiteral("LargestBestRadio"));
    FMaxPointsLabel = new QLabel(QStringLiteral("&Maximale Punktzahl:"));
    FMaxPointsSpin = new QSpinBox;
    FMaxPointsSpin->setObjectName(QStringLiteral("MaxPointsSpin"));
    // The maximum point count is limited to 1..10, matching the clamp in LoadValues.
    FMaxPointsSpin->setRange(1, 10);
    FMaxPointsLabel->setBuddy(FMaxPointsSpin);
    FTextOnButtonsCheck = new QCheckBox(QStringLiteral("Text&beschriftungen"));
    FTextOnButtonsCheck->setObjectName(QStringLiteral("TextOnButtonsCheck"));
    FBestOnLeftSideCheck = new QCheckBox(QStringLiteral("Beste Note &links"));
    FBestOnLeftSideCheck->setObjectName(QStringLiteral("BestOnLeftSideCheck"));
    FDirectKeyCheck = new QCheckBox(QStringLiteral("&Direkt auf Tasten reagieren"));
    FDirectKeyCheck->setObjectName(QStringLiteral("DirectKeyCheck"));
    column->addWidget(FSmallestBestRadio);
    auto* pointsRow = new QHBoxLayout;
    pointsRow->addWidget(FLargestBestRadio);
    pointsRow->addSpacing(16);
    pointsRow->addWidget(FMaxPointsLabel);
    pointsRow->addWidget(FMaxPointsSpin);
    pointsRow->addStretch();
    column->addLayout(pointsRow);
    column->addWidget(FTextOnButtonsCheck);
    column->addWidget(FBestOnLeftSideCheck);
    column->addWidget(FDirectKeyCheck);
    FPreviewGroup = new QGroupBox(QStringLiteral(" Vorschau "));
    auto* previewLayout = new QHBoxLayout(FPreviewGroup);
    FPreviewPanel = new QWidget;
    FPreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    previewLayout->addStretch();
    previewLayout->addWidget(FPreviewPanel);
    previewLayout->addStretch();
    column->addWidget(FPreviewGroup);
    column->addStretch();
    Tabs()->addTab(FRatingSheet, QStringLiteral("Notensystem"));
    // Any change to the rating controls rebuilds the preview buttons at once.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             FSmallestBestRadio, FLargestBestRadio, FTextOnButtonsCheck, FBestOnLeftSideCheck,
             FDirectKeyCheck})
        connect(b, &QAbstractButton::toggled, this, [this] { RefreshPreview(); });
    connect(FMaxPointsSpin, &QSpinBox::valueChanged, this, [this] { RefreshPreview(); });
}

void TSessionPropertiesDialog::CreateUsersSheet()
{
    FUsersSheet = new QWidget;
    FUsersSheet->setObjectName(QStringLiteral("UsersSheet"));
    auto* row = new QHBoxLayout(FUsersSheet);
    FUserList = new QListWidget;
    FUserList->setObjectName(QStringLiteral("UserList"));
    row->addWidget(FUserList, 1);
    auto* buttons = new QVBoxLayout;
    FNewUserButton = new QPushButton(QStringLiteral("&Neu..."));
    FNewUserButton->setObjectName(QStringLiteral("NewUserButton"));
    FChangeUserButton = new QPushButton(QStringLiteral("Ä&ndern..."));
    FChangeUserButton->setObjectName(QStringLiteral("ChangeUserButton"));
    FDeleteUserButton = new QPushButton(QStringLiteral("&Löschen"));
    FDeleteUserButton->setObjectName(QStringLiteral("DeleteUserButton"));
    FMoveUserUpButton = new QPushButton(QStringLiteral("▲"));
    FMoveUserUpButton->setObjectName(QStringLiteral("MoveUserUpButton"));
    FMoveUserUpButton->setToolTip(QStringLiteral("Nach oben schieben"));
    FMoveUserDownButton = new QPushButton(QStringLiteral("▼"));
    FMoveUserDownButton->setObjectName(QStringLiteral("MoveUserDownButton"));
    FMoveUserDownButton->setToolTip(QStringLiteral("Nach unten schieben"));
    for (QPushButton* b : {FNewUserButton, FChangeUserButton, FDeleteUserButton, FMoveUserUpButton,
                           FMoveUserDownButton})
        buttons->addWidget(b);
    buttons->addStretch();
    row->addLayout(buttons);
    Tabs()->addTab(FUsersSheet, QStringLiteral("Teilnehmer"));
    // Helper that connects a button so its action runs through RunCommand.
    auto command = [this](QPushButton* b, std::function<void()> run) {
        connect(b, &QPushButton::clicked, this, [run] { RunCommand(run); });
    };
    command(FNewUserButton, [this] { NewUser(); });
    command(FChangeUserButton, [this] { ChangeUser(); });
    command(FDeleteUserButton, [this] { DeleteUser(); });
    // -1 moves the current participant one row up, +1 one row down.
    command(FMoveUserUpButton, [this] { MoveUser(-1); });
    command(FMoveUserDownButton, [this] { MoveUser(1); });
    connect(FUserList, &QListWidget::itemDoubleClicked, this,
            [this] { RunCommand([this] { ChangeUser(); }); });
    // The enabled state of the user buttons follows the current row.
    connect(FUserList, &QListWidget::currentRowChanged, this, [this] { UpdateUserButtons(); });
}

QString TSessionPropertiesDialog::CaptionForms() const
{
    // Three caption forms in one string, separated by '|', the last worded for a new session.
    return QStringLiteral(
        "Eigenschaften der Lernsitzung|Eigenschaften der Lernsitzung|Neue Lernsitzung");
}

std::string TSessionPropertiesDialog::UndoName() const
{
    return "Lernsitzung bearbeiten (Eigenschaften)";
}

void TSessionPropertiesDialog::LoadValues()
{
    // Reads the settings for the logged-on user and fills every sheet; in read-only mode the edits
    // stay visible but are disabled.
    TTavFile& session = *Document();
    TSessionSettings settings = LoadSessionSettings(session, LoggedOnUserName());
    bool writable = !IsReadOnly();

    // The catalog and the selection.
    FCatalogEdit->setText(FromUtf8(settings.CatalogFileName));
    FCatalogEdit->setReadOnly(!writable);
    // Reset before the attempt, so a failed open leaves the dialog without a catalog.
    FCatalog.reset();
    if (!settings.CatalogFileName.empty()) {
        try {
            // An EAbort from opening is swallowed: the dialog still opens, with an empty selection
            // tree and the selection button disabled, and the file name stays in the edit.
            FCatalog = OpenTavFile(FromUtf8(settings.CatalogFileName), false, true,
                                   &TTavCatalog::ClassInfo());
        } catch (const EAbort&) {
            // Shown already (or given up): the session has no catalog for now.
        }
    }
    // Kept so Validate and StoreValues can tell whether the user changed the catalog.
    FInitialCatalog = FCatalog;
    FCatalogButton->setEnabled(writable);
    FSelection = settings.Selection;
    RefreshSelection();

    // The grading system.
    FInitialRating = settings.Rating;
    const TSessionRating& r = settings.Rating;
    (r.Grades() ? FSmallestBestRadio : FLargestBestRadio)->setChecked(true);
    // A stored MaxPoints outside 1..10 is clamped for display, e.g. 0 shows as 1.
    FMaxPointsSpin->setValue(std::clamp<int>(r.MaxPoints, 1, 10));
    FTextOnButtonsCheck->setChecked(r.TextCaptions != 0);
    FBestOnLeftSideCheck->setChecked(r.BestOnLeft != 0);
    FDirectKeyCheck->setChecked(r.DirectKeys());
    for (QWidget* w : std::initializer_list<QWidget*>{FSmallestBestRadio, FLargestBestRadio,
                                                      FMaxPointsSpin, FTextOnButtonsCheck,
                                                      FBestOnLeftSideCheck, FDirectKeyCheck})
        w->setEnabled(writable);
    // Also sets the enabled state of the max-points controls, which depends on the chosen radio
    // button.
    RefreshPreview();

    // The participants.
    FUserList->clear();
    for (const TParticipantEdit& row : settings.Participants)
        AddUserItem(row);
    // Makes the first participant current, so the change and delete buttons start enabled.
    if (FUserList->count() > 0)
        FUserList->setCurrentRow(0);
    UpdateUserButtons();

    FProtection->SetNode(session.Root);
    FProtection->LoadPasswords();
}

// The check box holds the active flag, and in-place editing is turned off so renaming goes through
// ChangeUser. The participant node stays in UserRole (null for a new participant) so StoreValues
// can match each row to its stored node; read-only mode also removes the check box's checkability.
QListWidgetItem* TSessionPropertiesDialog::AddUserItem(const TParticipantEdit& row)
{
    auto* item = new QListWidgetItem(FromUtf8(row.Name), FUserList);
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    if (IsReadOnly())
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    item->setCheckState(row.Active ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, QVariant::fromValue<void*>(row.Node));
    return item;
}

void TSessionPropertiesDialog::RefreshSelection()
{
    // With no open catalog, the tree, counts and selection button are all built from a null root.
    TTavObj* root = FCatalog ? FCatalog->GetFile()->Root : nullptr;
    FillSelectionTree(FSelectionTree, root, FSelection, true);
    FSelectionInfo->setText(CountsText(root, FSelection));
    // Editing the selection needs a writable document and an open catalog.
    FSelectionButton->setEnabled(!IsReadOnly() && root);
}

QString TSessionPropertiesDialog::SelectionInfo() const
{
    return FSelectionInfo->text();
}

// Builds a rating purely from the controls; the preview, Validate and StoreValues all use it, so
// all three see the same values.
TSessionRating TSessionPropertiesDialog::RatingFromControls() const
{
    TSessionRating r;
    r.Flags = (FSmallestBestRadio->isChecked() ? TSessionRating::rfGrades : 0) |
              (FDirectKeyCheck->isChecked() ? TSessionRating::rfDirectKeys : 0);
    r.MaxPoints = uint8_t(FMaxPointsSpin->value());
    r.TextCaptions = FTextOnButtonsCheck->isChecked() ? 1 : 0;
    r.BestOnLeft = FBestOnLeftSideCheck->isChecked() ? 1 : 0;
    return r;
}

void TSessionPropertiesDialog::RefreshPreview()
{
    // Max points only matter for the points system; the label also greys out in read-only mode
    // only through this choice.
    FMaxPointsSpin->setEnabled(!IsReadOnly() && FLargestBestRadio->isChecked());
    FMaxPointsLabel->setEnabled(FLargestBestRadio->isChecked());
    // Button height is the font height plus 14, but at least 28, e.g. a font height of 16 gives
    // 30.
    int height = std::max(28, fontMetrics().height() + 14);
    // Rebuilds the preview buttons into FPreviewPanel and keeps them in FPreviewButtons.
    CreateSessionResultButtons(FPreviewPanel, RatingFromControls(), height, FPreviewButtons);
}

bool TSessionPropertiesDialog::eventFilter(QObject* watched, QEvent* event)
{
    // These Ctrl keys open the catalog chooser. They are consumed even when the button is
    // disabled, so they never reach the line edit.
    if (watched == FCatalogEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
             key->key() == Qt::Key_Space)) {
            if (FCatalogButton->isEnabled())
                RunCommand([this] { AskCatalogFile(); });
            return true;
        }
    }
    return TPropertiesBaseDialog::eventFilter(watched, event);
}

// The chooser starts from the name in the edit; cancelling leaves everything unchanged.
void TSessionPropertiesDialog::AskCatalogFile()
{
    QString name = FCatalogEdit->text();
    if (!GetTavOpenFileName(name, &TTavCatalog::ClassInfo()))
        return;
    ChooseCatalog(name);
}

// Choosing the file that is already open does nothing, so the current selection is kept. A
// different catalog resets the selection with InitSessionSelection and opens the selection dialog
// at once.
void TSessionPropertiesDialog::ChooseCatalog(const QString& fileName)
{
    TTavFileRef catalog = OpenTavFile(fileName, false, true, &TTavCatalog::ClassInfo());
    if (!catalog)
        return;
    if (FCatalog && catalog->GetFile() == FCatalog->GetFile())
        return;
    FCatalog = catalog;
    FCatalogEdit->setText(FromUtf8(catalog->GetFile()->FileName));
    InitSessionSelection(FSelection);
    RefreshSelection();
    EditSelection();
}

// The dialog edits its own copy; only an accepted result replaces FSelection, so cancelling keeps
// the old selection.
void TSessionPropertiesDialog::EditSelection()
{
    if (!FCatalog || IsReadOnly())
        return;
    TSessionSelectionDialog dialog(FCatalog->GetFile()->Root, FSelection, this);
    if (auto hook = selectionHook)
        hook(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    FSelection = dialog.Record();
    RefreshSelection();
}

void TSessionPropertiesDialog::UpdateUserButtons()
{
    bool writable = !IsReadOnly();
    // currentRow is -1 when no row is current, which disables the row-dependent buttons.
    int row = FUserList->currentRow();
    bool selected = row >= 0;
    FNewUserButton->setEnabled(writable);
    FChangeUserButton->setEnabled(writable && selected);
    FDeleteUserButton->setEnabled(writable && selected);
    // Up is disabled on the first row and down on the last, matching the bounds check in MoveUser.
    FMoveUserUpButton->setEnabled(writable && selected && row > 0);
    FMoveUserDownButton->setEnabled(writable && selected && row < FUserList->count() - 1);
}

void TSessionPropertiesDialog::NewUser()
{
    if (IsReadOnly())
        return;
    QString name;
    if (!InputQuery(QStringLiteral("Neuer Teilnehmer"), QStringLiteral("Name"), name))
        return;
    // A null node marks the participant as new for StoreValues; the new row starts active and
    // becomes current.
    QListWidgetItem* item = AddUserItem({nullptr, name.toStdString(), true});
    FUserList->setCurrentItem(item);
    UpdateUserButtons();
}

void TSessionPropertiesDialog::ChangeUser()
{
    QListWidgetItem* item = FUserList->currentItem();
    if (IsReadOnly() || !item)
        return;
    QString name = item->text();
    // Cancelling or confirming an empty name keeps the old name.
    if (!InputQuery(QStringLiteral("Teilnehmernamen ändern"), QStringLiteral("Name"), name) ||
        name.isEmpty())
        return;
    item->setText(name);
}

void TSessionPropertiesDialog::DeleteUser()
{
    QListWidgetItem* item = FUserList->currentItem();
    if (IsReadOnly() || !item)
        return;
    // NewFormat puts the participant's name into {0} of the question.
    std::string question = NewFormat("Möchten Sie den Teilnehmer\r\n\"{0}\"\r\nwirklich löschen?",
                                     {item->text().toStdString()});
    if (UserInteraction().Message(TMsgKind::Confirmation, question, TMsgButtons::YesNo) != idYes)
        return;
    // Deleting the item removes it from the list, so StoreValues no longer passes this participant
    // on.
    delete item;
    UpdateUserButtons();
}

void TSessionPropertiesDialog::MoveUser(int delta)
{
    int row = FUserList->currentRow();
    int target = row + delta;
    // Out-of-range moves are ignored, e.g. row 0 with delta -1 gives target -1 and returns.
    if (IsReadOnly() || row < 0 || target < 0 || target >= FUserList->count())
        return;
    QListWidgetItem* item = FUserList->takeItem(row);
    FUserList->insertItem(target, item);
    FUserList->setCurrentRow(target);
    UpdateUserButtons();
}

void TSessionPropertiesDialog::Validate()
{
    // Changed means the references differ and do not point to the same file; e.g. a reference to
    // the file that was already open counts as unchanged.
    bool catalogChanged =
        FCatalog.get() != FInitialCatalog.get() &&
        (!FCatalog || !FInitialCatalog || FCatalog->GetFile() != FInitialCatalog->GetFile());
    // The check gets the session root, the catalog change and both the old and the new rating; a
    // false result calls Abort().
    if (!ValidateSessionSettings(Document()->Root, catalogChanged, FInitialRating,
                                 RatingFromControls()))
        Abort();
}

void TSessionPropertiesDialog::StoreValues()
{
    TTavFile& session = *Document();
    bool catalogChanged =
        FCatalog.get() != FInitialCatalog.get() &&
        (!FCatalog || !FInitialCatalog || FCatalog->GetFile() != FInitialCatalog->GetFile());
    TSessionSettings settings;
    // The name comes from the open catalog; if no catalog is open, the text typed in the edit is
    // stored instead.
    settings.CatalogFileName = FCatalog ? FCatalog->GetFile()->FileName : std::string();
    if (!FCatalog && !FCatalogEdit->text().isEmpty())
        settings.CatalogFileName = FCatalogEdit->text().toStdString();
    settings.Selection = FSelection;
    settings.Rating = RatingFromControls();
    // Participants are stored in list order, each with its node (null for new ones), name and
    // active state.
    for (int i = 0; i < FUserList->count(); ++i) {
        QListWidgetItem* item = FUserList->item(i);
        settings.Participants.push_back(
            {static_cast<TTavObj*>(item->data(Qt::UserRole).value<void*>()),
             item->text().toStdString(), item->checkState() == Qt::Checked});
    }
    // The loss is computed from the same catalog change and ratings that Validate checked, and is
    // passed to StoreSessionSettings.
    TResultsLoss loss =
        SessionResultsLoss(session.Root, catalogChanged, FInitialRating, settings.Rating);
    StoreSessionSettings(session, settings, loss);
    FProtection->StorePasswords();
}

// ---------------------------------------------------------------- entry

bool EditSessionProperties(TTavFile& session, bool newSession)
{
    // The dialog is parented to the active window; the result is true when ShowPropertiesDialog
    // returns a non-null value.
    auto dialog = std::make_unique<TSessionPropertiesDialog>(QApplication::activeWindow());
    dialog->SetNewSession(newSession);
    return ShowPropertiesDialog(std::move(dialog), TTavObjs{session.Root}, nullptr, 0, nullptr) !=
           nullptr;
}
