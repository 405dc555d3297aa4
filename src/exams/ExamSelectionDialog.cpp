/*
 * Provides the dialog that edits or adds a selection entry of an exam or template, the question
 * filter dialog, and the constraint controls both of them use. LoadValues reads the entry's record
 * into FCurrent, keeps a copy in FInitial, fills the catalog combo and builds the tree of catalog
 * nodes, filtered for exams by the record or by FFilter. Picking a tree node runs
 * SelectionChanged, which shows the question, template or informer panel, and TakeFromTree writes
 * the node's numbers into FCurrent. StoreValues and AddEntry write FCurrent into an entry.
 * FFilling keeps the handlers quiet while widgets are filled, and two settings keep the
 * restriction option and the splitter position.
 */
#include "exams/ExamSelectionDialog.h"

#include "exams/RtfLabel.h"

#include "catalog/NodeViews.h"
#include "exams/ExamDialogs.h"
#include "richedit/RichEditText.h"
#include "richedit/RtfReader.h"
#include "shell/Commands.h"
#include "shell/Settings.h"
#include "shell/TavFactory.h"
#include "store/CatalogCommands.h"
#include "store/RefNos.h"
#include "store/TavExam.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/UserInteraction.h"
#include "textedit/TextEditorFrame.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The characters that caption the domain check boxes; index j belongs to domain j.
const char DomainDigits[] = "123456789ABCDEFGH";
const QString SettingsSection = QStringLiteral("Windows");
const QString OptionsName = QStringLiteral("ExamSelectionDialog.Options");
const QString SplitName = QStringLiteral("ExamSelectionDialog.SplitPosition");

// The node's title, or its type name and its position among its kind.
std::string Desc(TTavObj* node)
{
    // Without a title, the text is the singular type name and the node's 1-based position among
    // its kind, e.g. index 2 gives "… 3".
    std::string title = ObjGetText(node, Keys::titl);
    if (!title.empty())
        return title;
    return SingularPlural(GetTypeNaming(node->Key, 1), 1) + " " +
           std::to_string(node->IndexOfKind() + 1);
}

std::string Rtf(const std::string& utf8)
{
    return StringToRtf(QString::fromStdString(utf8));
}

// Joins already escaped RTF lines with \par inside one group; {"a", "b"} gives "{\rtf1\ansi{a\par
// b}}".
std::string RtfDocument(std::initializer_list<std::string> lines)
{
    std::string rtf = "{\\rtf1\\ansi{";
    bool first = true;
    for (const std::string& line : lines) {
        if (!first)
            rtf += "\\par ";
        rtf += line;
        first = false;
    }
    return rtf + "}}";
}

// Compares the catalog and the node numbers with the NodeNumberMask applied, so a fixed pick and a
// drawn pick of the same question are equal; the constraints are not compared.
bool SameNumbers(const TExamSelection& a, const TExamSelection& b)
{
    return a.Catalog == b.Catalog && (a.Area & NodeNumberMask) == (b.Area & NodeNumberMask) &&
           (a.Topic & NodeNumberMask) == (b.Topic & NodeNumberMask) &&
           (a.Question & NodeNumberMask) == (b.Question & NodeNumberMask);
}

bool IsFixed(uint16_t field)
{
    return !IsOpenField(field);
}

// Neutral means both types allowed, no required or excluded domain, and the full difficulty range;
// the catalog and node fields are not looked at.
bool IsNeutralFilter(const TExamSelection& r)
{
    return r.Types == 3 && r.DomainsRequired == 0 && r.DomainsExcluded == 0 &&
           r.DifficultyFrom <= 1 && r.DifficultyTo >= 99;
}

// The catalog's areas, topics and questions that pass the record's tests,
// below a root item (areas and topics even without a passing child).
QTreeWidgetItem* PutCatalogSelectionIntoTreeView(TNodeView* tree, TTavFile* catalog,
                                                 const TExamSelection& record)
{
    // The guard covers the fill. Clearing the lookup table with the tree leaves no mapping to
    // items that are gone. Without a catalog or root, the tree stays empty and null is returned.
    TViewFillGuard guard(tree);
    tree->clear();
    if (TNodeLookupTable* table = GetNodeLookupTable(tree))
        table->clear();
    if (!catalog || !catalog->Root)
        return nullptr;
    TTavObj* root = catalog->Root;
    QTreeWidgetItem* rootItem = QuickNewTreeNode(tree, nullptr, root);
    // An area or topic that passes its own test is added even when none of its children pass.
    for (TTavObj* area = root->FirstChild(); area; area = area->Next) {
        if (!AreaSelected(record, area))
            continue;
        QTreeWidgetItem* areaItem = QuickNewTreeNode(tree, rootItem, area);
        for (TTavObj* topic = area->FirstChild(); topic; topic = topic->Next) {
            if (!SubjectSelected(record, topic))
                continue;
            QTreeWidgetItem* topicItem = QuickNewTreeNode(tree, areaItem, topic);
            for (TTavObj* q = topic->FirstChild(); q; q = q->Next)
                if (QuestionSelected(record, q))
                    QuickNewTreeNode(tree, topicItem, q);
        }
    }
    rootItem->setExpanded(true);
    return rootItem;
}

// Depth-first and in display order: children are pushed in reverse, so the first child is popped
// first. Returns the first question item, or null.
QTreeWidgetItem* FirstQuestionItem(TNodeView* tree)
{
    std::vector<QTreeWidgetItem*> work;
    for (int i = tree->topLevelItemCount(); i-- > 0;)
        work.push_back(tree->topLevelItem(i));
    while (!work.empty()) {
        QTreeWidgetItem* item = work.back();
        work.pop_back();
        if (IsQuestion(ItemNode(item)))
            return item;
        for (int c = item->childCount(); c-- > 0;)
            work.push_back(item->child(c));
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- constraint controls

TConstraintControls::TConstraintControls(QWidget* parent) : QWidget(parent)
{
    // Every control below emits Changed on user changes only; FLoading is set while the code
    // itself sets the values.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* types = new QGroupBox(QStringLiteral("Aufgabentypen"));
    types->setObjectName(QStringLiteral("TypesGroup"));
    auto* typeRow = new QHBoxLayout(types);
    FText = new QCheckBox(QStringLiteral("&Textaufgaben"));
    FText->setObjectName(QStringLiteral("TextQuestionsCheck"));
    FMc = new QCheckBox(QStringLiteral("&Multiple-Choice-Aufgaben"));
    FMc->setObjectName(QStringLiteral("MCQuestionsCheck"));
    typeRow->addWidget(FText);
    typeRow->addWidget(FMc);
    column->addWidget(types);

    auto* severity = new QGroupBox(QStringLiteral("Schwierigkeitsgrad"));
    severity->setObjectName(QStringLiteral("SeverityGroup"));
    auto* severityRow = new QHBoxLayout(severity);
    FFrom = new QSpinBox;
    FFrom->setObjectName(QStringLiteral("SeverityStartSpin"));
    FTo = new QSpinBox;
    FTo->setObjectName(QStringLiteral("SeverityEndSpin"));
    for (QSpinBox* spin : {FFrom, FTo})
        spin->setRange(1, 99);
    severityRow->addWidget(new QLabel(QStringLiteral("&von")));
    severityRow->addWidget(FFrom);
    severityRow->addWidget(new QLabel(QStringLiteral("bis")));
    severityRow->addWidget(FTo);
    severityRow->addStretch(1);
    column->addWidget(severity);

    auto* domains = new QGroupBox(QStringLiteral("Anwendungsbereiche"));
    domains->setObjectName(QStringLiteral("DomainsGroup"));
    auto* grid = new QGridLayout(domains);
    for (int j = 0; j < 16; ++j) {
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("DomainCheck%1").arg(j + 1, 2, 10, QLatin1Char('0')));
        // Three states per domain: checked means required, unchecked means excluded, and partially
        // checked means no constraint (see Load and Store).
        box->setTristate(true);
        // Two columns of eight: domain j sits in row j % 8, column j / 8, so domain 9 starts the
        // second column; the buttons take row 8 across both columns.
        grid->addWidget(box, j % 8, j / 8);
        FDomains[j] = box;
        connect(box, &QCheckBox::stateChanged, this, [this] {
            if (!FLoading)
                emit Changed();
        });
    }
    FAll = new QPushButton(QStringLiteral("A&lle"));
    FAll->setObjectName(QStringLiteral("AllDomainsButton"));
    FNone = new QPushButton(QStringLiteral("&Keiner"));
    FNone->setObjectName(QStringLiteral("NoDomainButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FAll);
    buttons->addWidget(FNone);
    grid->addLayout(buttons, 8, 0, 1, 2);
    column->addWidget(domains);
    column->addStretch(1);
    SetDomainNames({});

    for (QCheckBox* box : {FText, FMc})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!FLoading)
                emit Changed();
        });
    for (QSpinBox* spin : {FFrom, FTo})
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            if (!FLoading)
                emit Changed();
        });
    connect(FAll, &QPushButton::clicked, this, [this] { SetAllDomains(); });
    connect(FNone, &QPushButton::clicked, this, [this] { SetNoDomains(); });
}

void TConstraintControls::SetDomainNames(const QStringList& names)
{
    for (int j = 0; j < 16; ++j) {
        // Domain j becomes "&<char>: <name>" when a name exists, else just its character;
        // DomainNames gives either 16 names or none.
        QString caption = QStringLiteral("&%1: ").arg(QLatin1Char(DomainDigits[j]));
        FDomains[j]->setText(j < names.size() ? caption + names[j]
                                              : QString(QLatin1Char(DomainDigits[j])));
    }
}

void TConstraintControls::Load(const TExamSelection& record)
{
    FLoading = true;
    FText->setChecked(record.Types & 1);
    FMc->setChecked(record.Types & 2);
    // A stored value outside 1–99 is shown at the nearer end of the range.
    FFrom->setValue(std::clamp(int(record.DifficultyFrom), 1, 99));
    FTo->setValue(std::clamp(int(record.DifficultyTo), 1, 99));
    for (int j = 0; j < 16; ++j) {
        uint16_t bit = uint16_t(1u << j);
        // A bit set in both masks shows as required.
        FDomains[j]->setCheckState((record.DomainsRequired & bit)   ? Qt::Checked
                                   : (record.DomainsExcluded & bit) ? Qt::Unchecked
                                                                    : Qt::PartiallyChecked);
    }
    FLoading = false;
}

void TConstraintControls::Store(TExamSelection& record) const
{
    // The spin range 1–99 fits uint8_t. A partially checked box leaves the domain's bit clear in
    // both masks.
    record.Types = uint8_t((FText->isChecked() ? 1 : 0) | (FMc->isChecked() ? 2 : 0));
    record.DifficultyFrom = uint8_t(FFrom->value());
    record.DifficultyTo = uint8_t(FTo->value());
    record.DomainsRequired = record.DomainsExcluded = 0;
    for (int j = 0; j < 16; ++j) {
        uint16_t bit = uint16_t(1u << j);
        if (FDomains[j]->checkState() == Qt::Checked)
            record.DomainsRequired |= bit;
        else if (FDomains[j]->checkState() == Qt::Unchecked)
            record.DomainsExcluded |= bit;
    }
}

void TConstraintControls::SetAllDomains()
{
    // Works as a toggle: when every box is already checked, all become unchecked (all excluded);
    // otherwise all become checked. A single Changed follows instead of sixteen.
    bool all = true;
    for (QCheckBox* box : FDomains)
        all = all && box->checkState() == Qt::Checked;
    FLoading = true;
    for (QCheckBox* box : FDomains)
        box->setCheckState(all ? Qt::Unchecked : Qt::Checked);
    FLoading = false;
    emit Changed();
}

void TConstraintControls::SetNoDomains()
{
    FLoading = true;
    for (QCheckBox* box : FDomains)
        box->setCheckState(Qt::PartiallyChecked);
    FLoading = false;
    emit Changed();
}

void TConstraintControls::Reset()
{
    // Loads the default-constructed TExamSelection. Load's own changes are silent, so Changed is
    // emitted here once.
    TExamSelection neutral;
    Load(neutral);
    emit Changed();
}

// ---------------------------------------------------------------- filter dialog

namespace {

QStringList DomainNames(TTavFile* catalog)
{
    QStringList names;
    if (!catalog || !catalog->Root)
        return names;
    // The 16 domain names from the catalog root; no catalog gives an empty list, and the boxes
    // then show only their characters.
    for (int j = 0; j < 16; ++j)
        names << QString::fromStdString(ObjGetString(catalog->Root, DomainNameKey(j)).ToUtf8());
    return names;
}

} // namespace

// FRecord refers to the caller's record, which changes only in accept; Reset changes only the
// controls.
TQuestionFilterDialog::TQuestionFilterDialog(TExamSelection& record, TTavFile* catalog,
                                             QWidget* parent)
    : QDialog(parent), FRecord(record)
{
    setObjectName(QStringLiteral("QuestionFilterDialog"));
    setWindowTitle(QStringLiteral("Aufgabenfilter"));
    auto* column = new QVBoxLayout(this);
    FControls = new TConstraintControls;
    FControls->SetDomainNames(DomainNames(catalog));
    FControls->Load(record);
    column->addWidget(FControls, 1);
    auto* buttons = new QDialogButtonBox;
    FReset = buttons->addButton(QStringLiteral("Zurücksetzen"), QDialogButtonBox::ResetRole);
    FReset->setObjectName(QStringLiteral("ResetButton"));
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("OkButton"));
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FReset, &QPushButton::clicked, this, [this] { FControls->Reset(); });
}

void TQuestionFilterDialog::accept()
{
    FControls->Store(FRecord);
    QDialog::accept();
}

// ---------------------------------------------------------------- selection dialog

TExamSelectionDialog::TExamSelectionDialog(QWidget* parent) : TPropertiesBaseDialog(parent)
{
    setObjectName(QStringLiteral("ExamSelectionDialog"));
    BuildUi();
}

TExamSelectionDialog::~TExamSelectionDialog()
{
    // Detaches the editor and disables the selector's handlers before the child widgets are
    // destroyed.
    FText->Detach();
    FSelector->DisableEventHandlers();
}

void TExamSelectionDialog::BuildUi()
{
    Tabs()->setTabText(0, QStringLiteral("Auswahl"));
    auto* column = new QVBoxLayout(GeneralSheet());
    auto* catalogRow = new QHBoxLayout;
    catalogRow->addWidget(new QLabel(QStringLiteral("&Katalog:")));
    FCatalogsCombo = new QComboBox;
    FCatalogsCombo->setObjectName(QStringLiteral("CatalogsCombo"));
    catalogRow->addWidget(FCatalogsCombo, 1);
    FCatalogButton = new QPushButton(QStringLiteral("..."));
    FCatalogButton->setObjectName(QStringLiteral("CatalogButton"));
    FCatalogButton->setFixedWidth(32);
    catalogRow->addWidget(FCatalogButton);
    column->addLayout(catalogRow);

    auto* optionsRow = new QHBoxLayout;
    FNoRestrictions = new QCheckBox(QStringLiteral("&Einschränkung der Vorlage aufheben"));
    FNoRestrictions->setObjectName(QStringLiteral("NoRestrictionsCheck"));
    FFilterButton = new QPushButton(QStringLiteral("Filter..."));
    FFilterButton->setObjectName(QStringLiteral("FilterButton"));
    optionsRow->addWidget(FNoRestrictions);
    optionsRow->addWidget(FFilterButton);
    optionsRow->addStretch(1);
    column->addLayout(optionsRow);

    FSplitter = new QSplitter(Qt::Horizontal);
    FSplitter->setChildrenCollapsible(false);
    auto* left = new QWidget;
    left->setMinimumWidth(160);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    auto* levelRow = new QHBoxLayout;
    for (int k = 1; k <= 3; ++k) {
        auto* button = new QPushButton(QStringLiteral("&%1").arg(k));
        button->setObjectName(QStringLiteral("Level%1Button").arg(k));
        button->setFixedWidth(32);
        connect(button, &QPushButton::clicked, this, [this, k] { ShowLevel(k); });
        levelRow->addWidget(button);
        FLevelButtons[k - 1] = button;
    }
    levelRow->addStretch(1);
    leftColumn->addLayout(levelRow);
    FSelector = new TNodeView(TNodeView::vkTree);
    FSelector->setObjectName(QStringLiteral("Selector"));
    FSelector->AttachLookupTable();
    FSelector->setDragEnabled(false);
    FSelector->setAcceptDrops(false);
    leftColumn->addWidget(FSelector, 1);
    FSplitter->addWidget(left);

    FPanels = new QStackedWidget;
    FPanels->setMinimumWidth(220);
    FEditorPanel = new QWidget;
    FEditorPanel->setObjectName(QStringLiteral("Editor"));
    auto* editorColumn = new QVBoxLayout(FEditorPanel);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    FText = new TTextEditorFrame;
    FText->SetReadOnly(true);
    FText->SetShowRuler(false);
    editorColumn->addWidget(FText, 1);
    FUsageLabel = new TRtfLabel;
    FUsageLabel->setObjectName(QStringLiteral("QuestionUsageLabel"));
    FQuestionInfo = new TRtfLabel;
    FQuestionInfo->setObjectName(QStringLiteral("QuestionInfoLabel"));
    auto* infoRow = new QHBoxLayout;
    infoRow->addWidget(FQuestionInfo, 3);
    infoRow->addWidget(FUsageLabel, 2);
    editorColumn->addLayout(infoRow);
    auto* domainRow = new QHBoxLayout;
    domainRow->setSpacing(1);
    for (int j = 0; j < 16; ++j) {
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("DomainInfo%1").arg(j + 1, 2, 10, QLatin1Char('0')));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(14);
        domainRow->addWidget(label);
        FDomainInfo[j] = label;
    }
    domainRow->addStretch(1);
    editorColumn->addLayout(domainRow);
    auto* editRow = new QHBoxLayout;
    editRow->addStretch(1);
    FEditTextButton = new QPushButton(QStringLiteral("Aufgabe &bearbeiten..."));
    FEditTextButton->setObjectName(QStringLiteral("EditTextButton"));
    editRow->addWidget(FEditTextButton);
    editorColumn->addLayout(editRow);
    FPanels->addWidget(FEditorPanel);

    FTemplatePanel = new QWidget;
    FTemplatePanel->setObjectName(QStringLiteral("Template"));
    auto* templateColumn = new QVBoxLayout(FTemplatePanel);
    templateColumn->setContentsMargins(0, 0, 0, 0);
    FConstraints = new TConstraintControls;
    templateColumn->addWidget(FConstraints, 1);
    FSelectionInfo = new TRtfLabel;
    FSelectionInfo->setObjectName(QStringLiteral("SelectionInfoLabel"));
    templateColumn->addWidget(FSelectionInfo);
    FPanels->addWidget(FTemplatePanel);

    FInformer = new QLabel(QStringLiteral("Keine Aufgabe ausgewählt."));
    FInformer->setObjectName(QStringLiteral("Informer"));
    FInformer->setAlignment(Qt::AlignCenter);
    FPanels->addWidget(FInformer);
    FSplitter->addWidget(FPanels);
    FSplitter->setStretchFactor(1, 1);
    column->addWidget(FSplitter, 1);

    auto* addRow = new QHBoxLayout;
    addRow->addStretch(1);
    FAddButton = new QPushButton(QStringLiteral("&Hinzufügen"));
    FAddButton->setObjectName(QStringLiteral("AddButton"));
    addRow->addWidget(FAddButton);
    column->addLayout(addRow);

    // Every user action runs through RunCommand.
    connect(FCatalogsCombo, &QComboBox::activated, this,
            [this](int index) { RunCommand([&] { ChooseCatalog(index); }); });
    connect(FCatalogButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { EditCatalogs(); }); });
    // Ignored while FFilling. The filter button is usable when the restrictions are lifted or the
    // check box is disabled, the same case in which FillTree uses FFilter.
    connect(FNoRestrictions, &QCheckBox::toggled, this, [this] {
        if (FFilling)
            return;
        FFilterButton->setEnabled(FNoRestrictions->isChecked() || !FNoRestrictions->isEnabled());
        RunCommand([this] { FillTree(); });
    });
    connect(FFilterButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { EditFilter(); }); });
    connect(FAddButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { AddEntry(); }); });
    connect(FEditTextButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { EditText(); }); });
    connect(FSelector, &QTreeWidget::currentItemChanged, this,
            [this] { RunCommand([this] { SelectionChanged(); }); });
    // A double-click adds the entry the same way the button does, but only when the button is
    // visible and enabled.
    connect(FSelector, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (FAddButton->isVisible() && FAddButton->isEnabled())
            FAddButton->click();
    });
    // Each constraint change goes into FCurrent at once and refreshes the counts below the
    // controls.
    connect(FConstraints, &TConstraintControls::Changed, this, [this] {
        FConstraints->Store(FCurrent);
        UpdateSelectionInfo();
    });
    resize(760, 520);
}

QString TExamSelectionDialog::CaptionForms() const
{
    return QStringLiteral("Aufgabenauswahl bearbeiten|+|Neue Aufgabenauswahl");
}

TTavExam* TExamSelectionDialog::Exam() const
{
    return dynamic_cast<TTavExam*>(Document());
}

QWidget* TExamSelectionDialog::CurrentPanel() const
{
    return FPanels->currentWidget();
}

TTavObj* TExamSelectionDialog::CreateNode(TTavObj* parent, TTavObj* insertAfter)
{
    // The new 'a' entry is moved right after the last added entry, else after insertAfter, when
    // that is a sibling not already placed before it.
    TTavObj* after = FLastAdded ? FLastAdded : insertAfter;
    TTavObj* node = AddNumberedChild(parent, 'a');
    if (after && after->Parent == parent && after->Next != node)
        node->MoveTo(&after->Next, parent);
    return node;
}

void TExamSelectionDialog::LoadValues()
{
    TTavExam* exam = Exam();
    if (!exam || exam->Catalogs.empty())
        RaiseAssertion("a selection entry needs a collection with catalogs", __FILE__, __LINE__);
    TTavObj* node = ParentNode();
    // The parent's key numbered 'A' marks an exam; any other parent is treated as a template.
    FIsExam = node && TYPE_IS_NUMBERED(node->Key, 'A');
    // Editing reads the entry itself. Adding copies the record of FAfter when it is an entry long
    // enough to hold one, else takes the default for the exam's default catalog.
    if (Mode() != pmAdd)
        FCurrent = ReadExamSelection(Nodes().front());
    else if (FAfter && IsSelectionEntry(FAfter) && FAfter->GetSize() >= ExamSelectionSize)
        FCurrent = ReadExamSelection(FAfter);
    else
        FCurrent = DefaultExamSelection(exam->DefaultCatalog());
    FInitial = FCurrent;
    // The filter starts as a default record with catalog 0.
    FFilter = TExamSelection{};
    FFilter.Catalog = 0;

    FFilling = true;
    // Bit 2 of the options keeps "lift the template's restriction" for exams; the default 1 leaves
    // it clear. FFilling keeps the toggled handler from filling the tree before the catalogs are
    // loaded.
    int options = AppSettings().ReadInteger(SettingsSection, OptionsName, 1);
    FNoRestrictions->setChecked(FIsExam && (options & 2));
    FFilling = false;
    FillCatalogs();
    // A negative index means FillCatalogs found no row for the record's catalog.
    if (FCatalogsCombo->currentIndex() < 0)
        RaiseAssertion("the entry names a catalog the collection does not reference", __FILE__,
                       __LINE__);
    FFilterButton->setVisible(FIsExam);
    UpdateRestrictionCheck();
    FCatalog = exam->GetCatalog(FCurrent.Catalog);
    if (!FCatalog)
        RaiseAssertion("the entry's catalog is not open", __FILE__, __LINE__);
    FConstraints->SetDomainNames(DomainNames(FCatalog));
    FConstraints->Load(FCurrent);
    CollectUsedNodes();
    FillTree();
    bool readOnly = IsReadOnly();
    FCatalogsCombo->setEnabled(!readOnly);
    FCatalogButton->setEnabled(!readOnly);
    FSelector->setEnabled(!readOnly);
    for (QGroupBox* group : FConstraints->findChildren<QGroupBox*>())
        group->setEnabled(!readOnly);
    FAddButton->setVisible(!readOnly);
    // The split is stored as a share of 32768; the default 16384 is half, e.g. width 800 → total
    // 760 → 380 and 380. int64_t keeps split × total from overflowing.
    int split = AppSettings().ReadInteger(SettingsSection, SplitName, 16384);
    int total = std::max(400, width() - 40);
    FSplitter->setSizes(
        {int(int64_t(split) * total / 32768), total - int(int64_t(split) * total / 32768)});
}

void TExamSelectionDialog::done(int result)
{
    if (FIsExam) {
        int options = AppSettings().ReadInteger(SettingsSection, OptionsName, 1);
        // Only exams write bit 2; the other option bits are kept.
        options = (options & ~2) | (FNoRestrictions->isChecked() ? 2 : 0);
        AppSettings().WriteInteger(SettingsSection, OptionsName, options);
    }
    QList<int> sizes = FSplitter->sizes();
    int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    // Stores the left pane's share of 32768, e.g. sizes 300 and 500 give 12288; nothing is written
    // when the total is 0.
    if (total > 0)
        AppSettings().WriteInteger(SettingsSection, SplitName,
                                   int(int64_t(32768) * sizes[0] / total));
    TPropertiesBaseDialog::done(result);
}

void TExamSelectionDialog::FillCatalogs()
{
    std::vector<TCatalogListItem> items;
    // index goes in as the current catalog's key and comes back as the combo row to select.
    int64_t index = MAKETYPE_NO('k', FCurrent.Catalog);
    Exam()->FillCatalogList(items, index);
    FCatalogsCombo->clear();
    FCatalogNumbers.clear();
    for (const TCatalogListItem& item : items) {
        FCatalogsCombo->addItem(QString::fromStdString(item.Text));
        // FCatalogNumbers runs parallel to the combo rows and maps a row to its catalog number in
        // ChooseCatalog.
        FCatalogNumbers.push_back(item.Number);
    }
    FCatalogsCombo->setCurrentIndex(int(index));
}

void TExamSelectionDialog::UpdateRestrictionCheck()
{
    const TExamSelection& r = FCurrent;
    // The record restricts when its area is fixed, it allows only one type, it has any domain
    // constraint, or its range is narrower than 1–99. For a template the check box is always
    // enabled. For an exam whose record restricts nothing, it is disabled and the filter tree is
    // used.
    bool restricts = IsFixed(r.Area) || r.Types != 3 || r.DomainsRequired != 0 ||
                     r.DomainsExcluded != 0 || r.DifficultyFrom >= 2 || r.DifficultyTo <= 98;
    FFilling = true;
    FNoRestrictions->setEnabled(!FIsExam || restricts);
    FFilling = false;
    // The filter button is usable in the same case in which FillTree filters by FFilter.
    FFilterButton->setEnabled(FNoRestrictions->isChecked() || !FNoRestrictions->isEnabled());
}

void TExamSelectionDialog::CollectUsedNodes()
{
    // Only for exams: maps the catalog node picked by each sibling entry of the same catalog, the
    // edited one included, to that entry; FillTree underlines these nodes.
    FUsed.clear();
    if (!FIsExam || !FCatalog)
        return;
    for (TTavObj* c = ParentNode()->FirstChild(); c; c = c->Next) {
        if (!IsSelectionEntry(c) || c->GetSize() < ExamSelectionSize)
            continue;
        TExamSelection record = ReadExamSelection(c);
        if (record.Catalog != FCurrent.Catalog)
            continue;
        if (TTavObj* used = SelectedObject(record, FCatalog->Root))
            FUsed.emplace(used, c);
    }
}

void TExamSelectionDialog::FillTree()
{
    // The current node is kept so that it can be selected again after the refill.
    TTavObj* previous = ItemNode(FSelector->currentItem());
    FFilling = true;
    // Resets FFilling on every way out of the method, exceptions included.
    struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end{FFilling};
    // A template shows the whole catalog. An exam shows it filtered by FFilter when restrictions
    // are lifted or nothing can be lifted, else by its own record.
    if (!FIsExam)
        PutCatalogIntoTreeView(FSelector, FCatalog);
    else if (FNoRestrictions->isChecked() || !FNoRestrictions->isEnabled())
        PutCatalogSelectionIntoTreeView(FSelector, FCatalog, FFilter);
    else
        PutCatalogSelectionIntoTreeView(FSelector, FCatalog, FCurrent);
    // Containers bold, untitled nodes italic, questions of this exam underlined.
    std::vector<QTreeWidgetItem*> work;
    for (int i = 0; i < FSelector->topLevelItemCount(); ++i)
        work.push_back(FSelector->topLevelItem(i));
    while (!work.empty()) {
        QTreeWidgetItem* item = work.back();
        work.pop_back();
        TTavObj* node = ItemNode(item);
        QFont font = FSelector->font();
        font.setBold(!IsQuestion(node));
        font.setItalic(!HasChild(node, Keys::titl));
        font.setUnderline(FUsed.count(node) > 0);
        item->setFont(0, font);
        for (int c = 0; c < item->childCount(); ++c)
            work.push_back(item->child(c));
    }
    // Falls back from the previous node to the record's node, then to the catalog root. In an
    // exam, a non-question is replaced by the first question, if there is one.
    QTreeWidgetItem* item = previous ? FindNodeItem(FSelector, previous) : nullptr;
    if (!item && FCatalog)
        item = FindNodeItem(FSelector, SelectedObject(FCurrent, FCatalog->Root));
    if (!item && FCatalog)
        item = FindNodeItem(FSelector, FCatalog->Root);
    if (FIsExam && !IsQuestion(ItemNode(item)))
        if (QTreeWidgetItem* first = FirstQuestionItem(FSelector))
            item = first;
    FSelector->setCurrentItem(item);
    if (item && ItemNode(item) == (FCatalog ? FCatalog->Root : nullptr))
        item->setExpanded(true);
    if (item)
        FSelector->scrollToItem(item);
    // FFilling is cleared first, because the selection change during the fill was skipped;
    // SelectionChanged is therefore called here directly.
    end.Flag = false;
    SelectionChanged();
}

bool TExamSelectionDialog::SelectCatalogNode(TTavObj* node)
{
    QTreeWidgetItem* item = FindNodeItem(FSelector, node);
    // False when the node is not in the tree, e.g. filtered out.
    if (!item)
        return false;
    FSelector->setCurrentItem(item);
    SelectionChanged();
    return true;
}

void TExamSelectionDialog::SelectionChanged()
{
    if (FFilling)
        return;
    TTavObj* node = ItemNode(FSelector->currentItem());
    // A question shows the editor panel. In a template, any other node shows the constraints
    // panel. Otherwise the informer is shown, and OK and "Hinzufügen" are disabled; FCurrent is
    // updated only on the first two paths.
    if (IsQuestion(node)) {
        FPanels->setCurrentWidget(FEditorPanel);
        FText->ShowObject(node);
        FEditTextButton->setEnabled(!IsReadOnly());
        TakeFromTree(node);
    } else if (node && !FIsExam) {
        FPanels->setCurrentWidget(FTemplatePanel);
        FText->ShowObject(nullptr);
        TakeFromTree(node);
    } else {
        FPanels->setCurrentWidget(FInformer);
        FText->ShowObject(nullptr);
    }
    bool usable = CurrentPanel() != FInformer;
    OkButton()->setEnabled(usable);
    FAddButton->setEnabled(usable);
    UpdateTexts();
}

void TExamSelectionDialog::TakeFromTree(TTavObj* node)
{
    // Climbs from the node and collects the question, topic and area numbers by level; the root
    // leaves all three 0, and a topic leaves the question 0.
    uint16_t question = 0, topic = 0, area = 0;
    TTavObj* n = node;
    if (IsQuestion(n)) {
        question = uint16_t(GET_TYPE_NO(n->Key));
        n = n->Parent;
    }
    if (CatalogLevel(n) == 2) {
        topic = uint16_t(GET_TYPE_NO(n->Key));
        n = n->Parent;
    }
    if (CatalogLevel(n) == 1)
        area = uint16_t(GET_TYPE_NO(n->Key));
    if (FIsExam) {
        // Values inside the template's fixed constraints stay constraints;
        // everything picked below them is marked as drawn.
        const TExamSelection& initial = FInitial;
        // level counts the picked levels that lie below the template's fixed part. For example,
        // with the initial area 2 fixed and the topic open, picking question 5 in topic 4 of area
        // 2 gives level 2. The area is then kept as plain 2, while the topic and the question get
        // DrawnFlag.
        int level = 3;
        if (FCurrent.Catalog == initial.Catalog && area != 0 &&
            area == (initial.Area & NodeNumberMask) && IsFixed(initial.Area)) {
            level = 2;
            if (topic != 0 && topic == (initial.Topic & NodeNumberMask) && IsFixed(initial.Topic)) {
                level = 1;
                if (question != 0 && question == (initial.Question & NodeNumberMask) &&
                    IsFixed(initial.Question))
                    level = 0;
            }
        }
        if (area != 0 && level >= 3)
            area |= DrawnFlag;
        if (topic != 0 && level >= 2)
            topic |= DrawnFlag;
        if (question != 0 && level >= 1)
            question |= DrawnFlag;
    }
    // In a template the numbers are stored without flags.
    FCurrent.Area = area;
    FCurrent.Topic = topic;
    FCurrent.Question = question;
}

void TExamSelectionDialog::UpdateTexts()
{
    TTavObj* node = ItemNode(FSelector->currentItem());
    // The informer panel has no texts to update.
    if (CurrentPanel() == FEditorPanel) {
        FUsageLabel->SetRtf(UsageRtf());
        UpdateQuestionInfo(node);
    } else if (CurrentPanel() == FTemplatePanel) {
        UpdateSelectionInfo();
    }
}

void TExamSelectionDialog::UpdateQuestionInfo(TTavObj* question)
{
    // Three lines: the area, the topic, and the question with its number. The grade is added only
    // when the question has a grad child, and the reference only when it is not zero.
    TTavObj* topic = question->Parent;
    TTavObj* area = topic ? topic->Parent : nullptr;
    std::string third = "Aufgabe {\\b " + Rtf(NumberOfObject(question)) + "}";
    if (HasChild(question, Keys::grad))
        third += ", Grad: {\\b " + std::to_string(ObjGetInteger(question, Keys::grad, 1)) + "}";
    TTimeRef stamp = GetRefNo(question);
    if (!stamp.IsZero())
        third += ", Ref.-Nr. {\\b " + Rtf(TimeRefMakeDisplay(stamp)) + "}";
    FQuestionInfo->SetRtf(
        RtfDocument({"Fachgebiet: {\\b " + Rtf(area ? Desc(area) : "") + "}",
                     "Thema: {\\b " + Rtf(topic ? Desc(topic) : "") + "}", third}));
    // Label j shows byte j of the question's domain characters, and its tooltip shows the
    // catalog's name for domain j. A domain whose bit is set in berx is bold and in button text
    // colour, and any other is dark.
    TStoredText chars = GetDomainChars(question, 1, 0xFFFF);
    uint32_t set = uint32_t(ObjGetInteger(question, Keys::berx, 0));
    QPalette base = palette();
    for (int j = 0; j < 16; ++j) {
        QLabel* label = FDomainInfo[j];
        std::string c = j < int(chars.size())
                            ? TStoredText::FromBytes(chars.Bytes().substr(size_t(j), 1)).ToUtf8()
                            : std::string();
        label->setText(QString::fromStdString(c));
        label->setToolTip(
            QString::fromStdString(ObjGetString(FCatalog->Root, DomainNameKey(j)).ToUtf8()));
        QFont font = label->font();
        bool on = set & (1u << j);
        font.setBold(on);
        label->setFont(font);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText,
                   on ? base.color(QPalette::ButtonText) : base.color(QPalette::Dark));
        label->setPalette(p);
    }
}

void TExamSelectionDialog::UpdateSelectionInfo()
{
    if (!FCatalog)
        return;
    // Counts the catalog elements that match FCurrent; an area or topic fixed to an existing node
    // is shown by name instead of by count.
    TCatalogCounts counts = CountCatalogElements({FCatalog->Root}, FCurrent);
    TTavObj* root = FCatalog->Root;
    TTavObj* area = (FCurrent.Area & NodeNumberMask)
                        ? Child(root, MAKETYPE_NO('G', FCurrent.Area & NodeNumberMask))
                        : nullptr;
    TTavObj* topic = area && (FCurrent.Topic & NodeNumberMask)
                         ? Child(area, MAKETYPE_NO('T', FCurrent.Topic & NodeNumberMask))
                         : nullptr;
    std::string first = area ? "Fachgebiet: {\\b " + Rtf(Desc(area)) + "}"
                             : "Fachgebiete: {\\b " + std::to_string(counts.Areas) + "}";
    std::string second = topic ? "Thema: {\\b " + Rtf(Desc(topic)) + "}"
                               : "Themen: {\\b " + std::to_string(counts.Topics) + "}";
    FSelectionInfo->SetRtf(
        RtfDocument({first, second, "Aufgaben: {\\b " + std::to_string(counts.Questions) + "}"}));
}

std::string TExamSelectionDialog::UsageRtf() const
{
    // The order of tests: unchanged numbers first, then another entry of this exam or template
    // with the same pick, then its uses in the other exams beside it.
    if (SameNumbers(FCurrent, FInitial))
        return RtfDocument({"Bisherige Auswahl."});
    TTavObj* node = ParentNode();
    for (TTavObj* c = node->FirstChild(); c; c = c->Next)
        if (IsSelectionEntry(c) && c->GetSize() >= ExamSelectionSize &&
            SameNumbers(ReadExamSelection(c), FCurrent))
            return RtfDocument(
                {"Wird als {\\b Aufgabe " + std::to_string(c->IndexOfKind() + 1) + "}",
                 "dieser Arbeit benutzt."});
    int count = 0;
    TTavObj* lastExam = nullptr;
    int64_t lastDate = 0;
    for (TTavObj* exam = node->Parent->FirstChild(); exam; exam = exam->Next) {
        if (exam == node || !TYPE_IS_NUMBERED(exam->Key, 'A'))
            continue;
        bool used = false;
        for (TTavObj* c = exam->FirstChild(); c; c = c->Next)
            if (IsSelectionEntry(c) && c->GetSize() >= ExamSelectionSize &&
                SameNumbers(ReadExamSelection(c), FCurrent)) {
                ++count;
                used = true;
            }
        if (used) {
            lastExam = exam;
            // lastExam is the last exam in sibling order with a use, and lastDate the latest ddat
            // among all such exams, so the two need not belong to the same exam.
            lastDate = std::max(lastDate, ObjGetInteger(exam, Keys::ddat, 0));
        }
    }
    if (count == 0)
        return RtfDocument({"Noch nicht benutzt."});
    std::string first = "{\\b " + std::to_string(count) + "} mal benutzt,";
    // The date is packed as the year above bit 16, the month in bits 8–15 and the day in the low
    // byte. Without a valid date, the text names the last exam instead.
    QDate date(int(lastDate >> 16), int((lastDate >> 8) & 0xFF), int(lastDate & 0xFF));
    if (lastDate != 0 && date.isValid())
        return RtfDocument(
            {first, "zuletzt am {\\b " +
                        Rtf(QLocale().toString(date, QLocale::ShortFormat).toStdString()) + "}."});
    return RtfDocument({first, "zuletzt in {\\b Arbeit " + Rtf(Desc(lastExam)) + "}."});
}

void TExamSelectionDialog::ChooseCatalog(int index)
{
    if (index < 0 || size_t(index) >= FCatalogNumbers.size())
        return;
    int number = FCatalogNumbers[size_t(index)];
    FCurrent.Catalog = uint16_t(number);
    // Editing and coming back to the original catalog restores the original area, topic and
    // question; any other catalog starts with all three open.
    bool back = Mode() != pmAdd && number == FInitial.Catalog;
    FCurrent.Area = back ? FInitial.Area : 0;
    FCurrent.Topic = back ? FInitial.Topic : 0;
    FCurrent.Question = back ? FInitial.Question : 0;
    FCatalog = Exam()->GetCatalog(number);
    UpdateRestrictionCheck();
    FConstraints->SetDomainNames(DomainNames(FCatalog));
    FConstraints->Load(FCurrent);
    CollectUsedNodes();
    // The old tree is cleared with its handlers off, so clearing does not run SelectionChanged on
    // the old catalog's nodes.
    FSelector->DisableEventHandlers();
    FSelector->clear();
    FSelector->LookupTable()->clear();
    FSelector->EnableEventHandlers();
    FillTree();
}

void TExamSelectionDialog::EditCatalogs()
{
    EditExamCatalogs(Document());
    FillCatalogs();
    // When the current catalog is no longer referenced, the first catalog in the list is chosen.
    if (FCatalogsCombo->currentIndex() < 0 && FCatalogsCombo->count() > 0) {
        FCatalogsCombo->setCurrentIndex(0);
        ChooseCatalog(0);
    }
}

void TExamSelectionDialog::UpdateFilterCaption()
{
    QFont font = FFilterButton->font();
    // The caption is bold while the filter restricts anything.
    font.setBold(!IsNeutralFilter(FFilter));
    FFilterButton->setFont(font);
}

void TExamSelectionDialog::EditFilter()
{
    // FFilter is changed only when the filter dialog is accepted, and only then is the tree filled
    // again.
    TQuestionFilterDialog dialog(FFilter, FCatalog, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    UpdateFilterCaption();
    FillTree();
}

void TExamSelectionDialog::ShowLevel(int level)
{
    std::vector<QTreeWidgetItem*> work;
    for (int i = 0; i < FSelector->topLevelItemCount(); ++i)
        work.push_back(FSelector->topLevelItem(i));
    while (!work.empty()) {
        QTreeWidgetItem* item = work.back();
        work.pop_back();
        // Levels above the chosen one are expanded, the chosen level is collapsed, and deeper
        // levels are left as they are; e.g. 2 opens the root and the areas and closes the topics.
        int nodeLevel = CatalogLevel(ItemNode(item));
        if (nodeLevel < level)
            item->setExpanded(true);
        else if (nodeLevel == level)
            item->setExpanded(false);
        for (int c = 0; c < item->childCount(); ++c)
            work.push_back(item->child(c));
    }
}

void TExamSelectionDialog::StoreRecord(TTavObj* entry)
{
    // On the template panel, the controls are read once more. The catalog also becomes the exam's
    // default, which LoadValues uses for new entries.
    if (CurrentPanel() == FTemplatePanel)
        FConstraints->Store(FCurrent);
    WriteExamSelection(entry, FCurrent);
    Exam()->SetDefaultCatalog(FCurrent.Catalog);
}

void TExamSelectionDialog::StoreValues()
{
    StoreRecord(Nodes().front());
}

void TExamSelectionDialog::AddEntry()
{
    if (IsReadOnly() || CurrentPanel() == FInformer)
        return;
    TTavObj* parent = ParentNode();
    // The new entry goes after the last added entry, else after the edited entry, else after
    // FAfter. Each entry is added in its own undo step.
    TTavObj* after = FLastAdded ? FLastAdded : Mode() != pmAdd ? Nodes().front() : FAfter;
    auto transaction = Document()->BeginTransaction();
    TTavObj* entry = AddNumberedChild(parent, 'a');
    if (after && after->Parent == parent && after->Next != entry)
        entry->MoveTo(&after->Next, parent);
    StoreRecord(entry);
    transaction->Commit(PropertiesStepName(entry->Key, 1, true));
    FLastAdded = entry;
    FAdded.push_back(entry);
    if (OnEntryAdded)
        OnEntryAdded(entry);
    // Refreshes FUsed and the tree so the new pick is underlined. "&&" shows a literal ampersand
    // in the button text.
    CollectUsedNodes();
    FillTree();
    OkButton()->setText(QStringLiteral("Hinzu && OK"));
    CancelButton()->setText(QStringLiteral("Schließen"));
}

void TExamSelectionDialog::EditText()
{
    TTavObj* question = ItemNode(FSelector->currentItem());
    if (!IsQuestion(question) || !FCatalog)
        return;
    // The dialog must close before the catalog editor opens. With no changes it is rejected.
    // Otherwise the user chooses: Yes saves (accept), No discards (reject), and Cancel keeps the
    // dialog open.
    if (!(FCurrent == FInitial)) {
        int answer = UserInteraction().Message(
            TMsgKind::Confirmation,
            "Zum Bearbeiten der Aufgabe muss das \r\naktuelle Fenster geschlossen werden.\r\n\r\n"
            "Möchten Sie die vorgenommenen Änderungen speichern?",
            TMsgButtons::YesNoCancel);
        if (answer == idCancel)
            return;
        if (answer == idYes)
            accept();
        else
            reject();
    } else {
        reject();
    }
    // The catalog editor is opened only when the catalog file is already open, and it then selects
    // the question.
    TTavFileRef ref = IsTavFileOpened(QString::fromStdString(FCatalog->FileName));
    if (!ref)
        return;
    if (ITavEditor* editor = OpenTavEditor(ref))
        editor->SelectNode(question);
}

// ---------------------------------------------------------------- entry points

bool EditExamSelection(TTavObj* entry)
{
    if (!entry)
        Abort();
    auto dialog = std::make_unique<TExamSelectionDialog>(QApplication::activeWindow());
    // True when the properties dialog returns a node, i.e. it was accepted.
    return ShowPropertiesDialog(std::move(dialog), {entry}, nullptr, 0, nullptr) != nullptr;
}

TTavObj* AddNewExamSelection(TTavObj* node, TTavObj* after)
{
    TTavExam* exam = ExamOf(node);
    if (!exam)
        Abort();
    // A collection without catalogs first asks the user to choose some, and gives null when that
    // is cancelled or still chooses none.
    if (exam->Catalogs.empty()) {
        ShowInfo("Bitte wählen zunächst mindestens einen Fragenkatalog aus dem die Aufgaben "
                 "stammen sollen.");
        if (!EditExamCatalogs(exam))
            return nullptr;
        if (exam->Catalogs.empty()) {
            ShowError("Sie müssen mindestens einen Fragenkatalog auswählen!");
            return nullptr;
        }
    }
    auto dialog = std::make_unique<TExamSelectionDialog>(QApplication::activeWindow());
    dialog->SetAfter(after);
    // Entries that "Hinzufügen" made stay when the dialog is closed.
    TTavObj* added = nullptr;
    dialog->OnEntryAdded = [&added](TTavObj* entry) { added = entry; };
    TTavObj* result = ShowPropertiesDialog(std::move(dialog), {}, node, 0, after);
    // The node made by OK, else the last entry "Hinzufügen" made, else null.
    return result ? result : added;
}
