/*
 * A paragraph format dialog with two tabs, one for indents and spacing and one for tab stops.
 * LoadFrom fills the controls from a TParaFormat, leaving a control empty wherever the mask lacks
 * the property, and Result builds a new TParaFormat whose mask holds only what has a value. Spin
 * boxes use their lowest value as empty; indents are shown in centimetres and spacing in points,
 * while the format holds twips. Tab stops live in FTabs as packed position, alignment and leader;
 * FTabMeasure parses and formats the position field, and the set, delete and delete-all buttons
 * edit FTabs and the list.
 */
#include "textedit/ParagraphDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Same order as the alignment combo's items, so a combo index is an index into this table.
const uint16_t Alignments[] = {PFA_LEFT, PFA_CENTER, PFA_RIGHT, PFA_JUSTIFY};

// A spin box whose lowest value shows as empty: "no value".
QDoubleSpinBox* Spin(double maximum, double step, int decimals, const QString& suffix)
{
    // The range starts one step below zero; that lowest value is the special value, shows as a
    // blank and is what IsEmpty reads as no value. Each box starts out empty.
    auto* spin = new QDoubleSpinBox;
    spin->setDecimals(decimals);
    spin->setRange(-step, maximum);
    spin->setSingleStep(step);
    spin->setSuffix(suffix);
    spin->setSpecialValueText(QStringLiteral(" "));
    spin->setValue(-step);
    return spin;
}

bool IsEmpty(const QDoubleSpinBox* spin)
{
    return spin->value() <= spin->minimum();
}

void Clear(QDoubleSpinBox* spin)
{
    spin->setValue(spin->minimum());
}

} // namespace

TFormatParagraphDialog::TFormatParagraphDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Absatzformat"));
    auto* tabs = new QTabWidget;

    auto* page1 = new QWidget;
    auto* form = new QFormLayout(page1);
    AlignmentCombo = new QComboBox;
    AlignmentCombo->setObjectName(QStringLiteral("AlignmentCombo"));
    AlignmentCombo->addItems({QStringLiteral("Links"), QStringLiteral("Zentriert"),
                              QStringLiteral("Rechts"), QStringLiteral("Blocksatz")});
    form->addRow(QStringLiteral("&Ausrichtung:"), AlignmentCombo);
    // Indents in centimetres up to 42 in steps of 0,25; spacing before and after in points up to
    // 144 in steps of 3.
    LeftIndentEdit = Spin(42, 0.25, 2, QStringLiteral(" cm"));
    LeftIndentEdit->setObjectName(QStringLiteral("LeftIndentEdit"));
    form->addRow(QStringLiteral("&Links:"), LeftIndentEdit);
    RightIndentEdit = Spin(42, 0.25, 2, QStringLiteral(" cm"));
    RightIndentEdit->setObjectName(QStringLiteral("RightIndentEdit"));
    form->addRow(QStringLiteral("&Rechts:"), RightIndentEdit);
    FirstIndentKindCombo = new QComboBox;
    FirstIndentKindCombo->setObjectName(QStringLiteral("FirstIndentKindCombo"));
    FirstIndentKindCombo->addItems(
        {QStringLiteral("(ohne)"), QStringLiteral("Erste Zeile"), QStringLiteral("Hängend")});
    form->addRow(QStringLiteral("&Sondereinzug:"), FirstIndentKindCombo);
    FirstIndentAmountEdit = Spin(42, 0.25, 2, QStringLiteral(" cm"));
    FirstIndentAmountEdit->setObjectName(QStringLiteral("FirstIndentAmountEdit"));
    form->addRow(QStringLiteral("&um:"), FirstIndentAmountEdit);
    SpaceBeforeEdit = Spin(144, 3, 1, QStringLiteral(" pt"));
    form->addRow(QStringLiteral("&Vor:"), SpaceBeforeEdit);
    SpaceAfterEdit = Spin(144, 3, 1, QStringLiteral(" pt"));
    form->addRow(QStringLiteral("&Nach:"), SpaceAfterEdit);
    LineSpacingKindCombo = new QComboBox;
    LineSpacingKindCombo->addItems({QStringLiteral("Einfach"), QStringLiteral("1,5 Zeilen"),
                                    QStringLiteral("Doppelt"), QStringLiteral("Mindestens"),
                                    QStringLiteral("Genau"), QStringLiteral("Mehrfach")});
    form->addRow(QStringLiteral("&Zeilenabstand:"), LineSpacingKindCombo);
    // No suffix yet: LineSpacingKindChanged sets " pt" or none according to the chosen rule.
    LineSpacingAmountEdit = Spin(1584, 0.5, 1, {});
    form->addRow(QStringLiteral("&Maß:"), LineSpacingAmountEdit);
    tabs->addTab(page1, QStringLiteral("Einzüge und Abstände"));

    auto* page2 = new QWidget;
    auto* tabLayout = new QVBoxLayout(page2);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("&Tabstopp-Position:")));
    TabsEdit = new QLineEdit;
    TabsEdit->setObjectName(QStringLiteral("TabsEdit"));
    left->addWidget(TabsEdit);
    TabsList = new QListWidget;
    left->addWidget(TabsList);
    row->addLayout(left);
    auto* right = new QVBoxLayout;
    auto* alignBox = new QGroupBox(QStringLiteral(" Ausrichtung "));
    auto* alignLayout = new QVBoxLayout(alignBox);
    // The alignment buttons' ids 0..4 are the value kept in bits 24-27 of a tab; the leader
    // group's ids 0..3 go to bits 28-31.
    TabAlignRadioGroup = new QButtonGroup(this);
    int id = 0;
    for (const char* caption :
         {"&Links", "&Zentriert", "&Rechts", "&Dezimal", "&Vertikale Linie"}) {
        auto* button = new QRadioButton(QString::fromUtf8(caption));
        TabAlignRadioGroup->addButton(button, id++);
        alignLayout->addWidget(button);
    }
    right->addWidget(alignBox);
    auto* leaderBox = new QGroupBox(QStringLiteral(" Füllzeichen "));
    auto* leaderLayout = new QVBoxLayout(leaderBox);
    TabLeaderRadioGroup = new QButtonGroup(this);
    id = 0;
    for (const char* caption : {"&1 Ohne", "&2 .......", "&3 -------", "&4 ____"}) {
        auto* button = new QRadioButton(QString::fromUtf8(caption));
        TabLeaderRadioGroup->addButton(button, id++);
        leaderLayout->addWidget(button);
    }
    right->addWidget(leaderBox);
    row->addLayout(right);
    tabLayout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    SetTabButton = new QPushButton(QStringLiteral("Festlegen"));
    DeleteTabButton = new QPushButton(QStringLiteral("Löschen"));
    DeleteAllTabsButton = new QPushButton(QStringLiteral("Alle löschen"));
    for (QPushButton* b : {SetTabButton, DeleteTabButton, DeleteAllTabsButton}) {
        // Not auto-default, so these buttons never become the dialog's default button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    tabLayout->addLayout(buttons);
    TabsToDeleteLabel = new QLabel(QStringLiteral("Zu löschende Tabstopps: "));
    tabLayout->addWidget(TabsToDeleteLabel);
    tabs->addTab(page2, QStringLiteral("Tabstopps"));

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* main = new QVBoxLayout(this);
    main->addWidget(tabs);
    main->addWidget(box);

    // The position field is parsed and reformatted by FTabMeasure whenever its editing finishes.
    FTabMeasure.Attach(TabsEdit);
    connect(FirstIndentKindCombo, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
    connect(LineSpacingKindCombo, &QComboBox::currentIndexChanged, this,
            [this] { LineSpacingKindChanged(); });
    // Typing a left indent while no first-line kind is chosen picks kind 0, since Result writes
    // the indent only together with a kind.
    connect(LeftIndentEdit, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!IsEmpty(LeftIndentEdit) && FirstIndentKindCombo->currentIndex() < 0)
            FirstIndentKindCombo->setCurrentIndex(0);
    });
    // Every change of the text re-checks the field and enables or disables the tab buttons.
    connect(TabsEdit, &QLineEdit::textChanged, this, [this] { UpdateTabButtons(); });
    connect(SetTabButton, &QPushButton::clicked, this, [this] { SetTab(); });
    connect(DeleteTabButton, &QPushButton::clicked, this, [this] { DeleteTab(); });
    connect(DeleteAllTabsButton, &QPushButton::clicked, this, [this] { DeleteAllTabs(); });
    // Picking a stop in the list loads it back: the low 24 bits into the field (SetValue rewrites
    // the text, which also updates the buttons), then alignment and leader into the radio groups.
    connect(TabsList, &QListWidget::currentRowChanged, this, [this](int rowIndex) {
        if (rowIndex < 0 || rowIndex >= int(FTabs.size()))
            return;
        int32_t tab = FTabs[size_t(rowIndex)];
        FTabMeasure.SetValue(tab & 0xFFFFFF);
        if (auto* b = TabAlignRadioGroup->button((tab >> 24) & 0xF))
            b->setChecked(true);
        if (auto* b = TabLeaderRadioGroup->button((tab >> 28) & 0xF))
            b->setChecked(true);
    });
    UpdateTabButtons();
}

// Twips to hundredths of a centimetre, rounded: 1417 * 254 / 1440 = 249,9 gives 250, shown as 2,50
// cm.
double TFormatParagraphDialog::TwipsToCm(int twips)
{
    return std::lround(twips * 254.0 / 1440.0) / 100.0;
}

int TFormatParagraphDialog::CmToTwips(double cm)
{
    // And back: 2,5 * 1440 / 2,54 = 1417,3 gives 1417 twips.
    return int(std::lround(cm * 1440.0 / 2.54));
}

void TFormatParagraphDialog::LoadFrom(const TParaFormat& f)
{
    // -1 leaves the combo blank; it gets an index only when the mask has an alignment found in the
    // table.
    AlignmentCombo->setCurrentIndex(-1);
    if (f.Mask & PFM_ALIGNMENT)
        for (int i = 0; i < 4; ++i)
            if (Alignments[i] == f.Alignment)
                AlignmentCombo->setCurrentIndex(i);
    // Kind and both amounts are cleared first, so a format without both indent bits shows all
    // three empty.
    FirstIndentKindCombo->setCurrentIndex(-1);
    Clear(LeftIndentEdit);
    Clear(FirstIndentAmountEdit);
    if ((f.Mask & PFM_STARTINDENT) && (f.Mask & PFM_OFFSET)) {
        // Offset 0 means no special indent. A negative offset shows as first line, with the left
        // edge at StartIndent + Offset and the amount -Offset; a positive one is hanging, with the
        // left edge at StartIndent. Example: StartIndent 1134 and Offset -567 show as left 1,00 cm
        // and amount 1,00 cm, and Result turns that back into 1134 and -567.
        if (f.Offset == 0) {
            FirstIndentKindCombo->setCurrentIndex(0);
            LeftIndentEdit->setValue(TwipsToCm(f.StartIndent));
        } else if (f.Offset < 0) {
            FirstIndentKindCombo->setCurrentIndex(1);
            LeftIndentEdit->setValue(TwipsToCm(f.StartIndent + f.Offset));
            FirstIndentAmountEdit->setValue(TwipsToCm(-f.Offset));
        } else {
            FirstIndentKindCombo->setCurrentIndex(2);
            LeftIndentEdit->setValue(TwipsToCm(f.StartIndent));
            FirstIndentAmountEdit->setValue(TwipsToCm(f.Offset));
        }
    }
    // Called directly because setCurrentIndex emits a signal only when the index changes.
    KindChanged();
    if (f.Mask & PFM_RIGHTINDENT)
        RightIndentEdit->setValue(TwipsToCm(f.RightIndent));
    if (f.Mask & PFM_SPACEBEFORE)
        SpaceBeforeEdit->setValue(f.SpaceBefore / 20.0);
    if (f.Mask & PFM_SPACEAFTER)
        SpaceAfterEdit->setValue(f.SpaceAfter / 20.0);
    // Rules 0..5 match the combo items; any other rule, or a missing mask bit, leaves the combo
    // blank.
    LineSpacingKindCombo->setCurrentIndex(
        (f.Mask & PFM_LINESPACING) && f.LineSpacingRule <= 5 ? f.LineSpacingRule : -1);
    LineSpacingKindChanged();
    // Only rules 3 and up carry an amount, held in twentieths: points for the at-least and exact
    // rules, a plain number for the multiple rule.
    if ((f.Mask & PFM_LINESPACING) && f.LineSpacingRule >= 3)
        LineSpacingAmountEdit->setValue(f.LineSpacing / 20.0);
    FTabs.clear();
    // Tabs are taken only with their mask bit; FillTabsList shows them in the field's current
    // unit.
    if (f.Mask & PFM_TABSTOPS)
        FTabs = f.Tabs;
    FillTabsList();
}

void TFormatParagraphDialog::KindChanged()
{
    int kind = FirstIndentKindCombo->currentIndex();
    // Only first line and hanging have an amount; choosing one fills an empty amount and an empty
    // left indent with 0, so Result has numbers to write.
    bool amount = kind == 1 || kind == 2;
    FirstIndentAmountEdit->setEnabled(amount);
    if (amount) {
        if (IsEmpty(FirstIndentAmountEdit))
            FirstIndentAmountEdit->setValue(0);
        if (IsEmpty(LeftIndentEdit))
            LeftIndentEdit->setValue(0);
    }
}

void TFormatParagraphDialog::LineSpacingKindChanged()
{
    int kind = LineSpacingKindCombo->currentIndex();
    LineSpacingAmountEdit->setEnabled(kind >= 3);
    LineSpacingAmountEdit->setSuffix(kind == 3 || kind == 4 ? QStringLiteral(" pt") : QString());
}

TParaFormat TFormatParagraphDialog::Result() const
{
    TParaFormat f;
    f.Mask = 0;
    // Each property enters the mask only when its control holds a value.
    if (int a = AlignmentCombo->currentIndex(); a >= 0) {
        f.Mask |= PFM_ALIGNMENT;
        f.Alignment = Alignments[a];
    }
    int kind = FirstIndentKindCombo->currentIndex();
    // The indent needs both a left value and a kind, and an empty amount counts as 0; this is
    // LoadFrom's mapping in reverse.
    if (!IsEmpty(LeftIndentEdit) && kind >= 0) {
        int left = CmToTwips(LeftIndentEdit->value());
        int amount = IsEmpty(FirstIndentAmountEdit) ? 0 : CmToTwips(FirstIndentAmountEdit->value());
        f.Mask |= PFM_STARTINDENT | PFM_OFFSET;
        if (kind == 0) {
            f.StartIndent = left;
            f.Offset = 0;
        } else if (kind == 1) {
            f.StartIndent = left + amount;
            f.Offset = -amount;
        } else {
            f.StartIndent = left;
            f.Offset = amount;
        }
    }
    if (RightIndentEdit->isEnabled() && !IsEmpty(RightIndentEdit)) {
        f.Mask |= PFM_RIGHTINDENT;
        f.RightIndent = CmToTwips(RightIndentEdit->value());
    }
    if (SpaceBeforeEdit->isEnabled() && !IsEmpty(SpaceBeforeEdit)) {
        f.Mask |= PFM_SPACEBEFORE;
        f.SpaceBefore = int(std::lround(SpaceBeforeEdit->value() * 20));
    }
    if (SpaceAfterEdit->isEnabled() && !IsEmpty(SpaceAfterEdit)) {
        f.Mask |= PFM_SPACEAFTER;
        f.SpaceAfter = int(std::lround(SpaceAfterEdit->value() * 20));
    }
    // The amount stays 0 for single, 1,5 lines and double, and whenever the amount field is empty.
    if (int rule = LineSpacingKindCombo->currentIndex(); rule >= 0) {
        f.Mask |= PFM_LINESPACING;
        f.LineSpacingRule = uint8_t(rule);
        f.LineSpacing = 0;
        if (rule >= 3 && !IsEmpty(LineSpacingAmountEdit))
            f.LineSpacing = int(std::lround(LineSpacingAmountEdit->value() * 20));
    }
    // Tabs are written when there are any or when the list was edited, so deleting every stop
    // writes an empty list instead of leaving the stops out of the mask. Only the first 32 stops
    // are written.
    if (!FTabs.empty() || FTabsTouched) {
        f.Mask |= PFM_TABSTOPS;
        f.Tabs.assign(FTabs.begin(), FTabs.begin() + std::min<size_t>(FTabs.size(), 32));
    }
    return f;
}

void TFormatParagraphDialog::UpdateTabButtons()
{
    // A copy is parsed, so typing leaves FTabMeasure's value, unit and error as they were; all
    // three buttons need a valid, non-empty position.
    TMeasures probe = FTabMeasure;
    bool valid = probe.Parse(TabsEdit->text()) && !probe.IsEmpty;
    for (QPushButton* b : {SetTabButton, DeleteTabButton, DeleteAllTabsButton})
        b->setEnabled(valid);
    TabsEdit->setToolTip(valid ? QString() : probe.ErrorText);
}

void TFormatParagraphDialog::FillTabsList()
{
    TabsList->clear();
    // Only the low 24 bits, the position, are formatted, in the unit last parsed or the default
    // one.
    for (int32_t tab : FTabs)
        TabsList->addItem(FTabMeasure.Format(tab & 0xFFFFFF, FTabMeasure.Unit));
}

void TFormatParagraphDialog::ShowDeleted()
{
    QStringList positions;
    // FDeleted holds bare positions, so no mask is applied; after delete-all the label says "Alle"
    // instead of the list.
    for (int32_t tab : FDeleted)
        positions << FTabMeasure.Format(tab, FTabMeasure.Unit);
    TabsToDeleteLabel->setText(QStringLiteral("Zu löschende Tabstopps: ") +
                               (FDeleteAll ? QStringLiteral("Alle") : positions.join(u", ")));
}

void TFormatParagraphDialog::SetTab()
{
    // ParseField also rewrites or tints the field; on an error or an empty field nothing is added.
    if (!FTabMeasure.ParseField() || FTabMeasure.IsEmpty)
        return;
    int32_t position = FTabMeasure.Value;
    // With no radio button checked, checkedId is -1 and 0 is used instead.
    int align = std::max(0, TabAlignRadioGroup->checkedId());
    int leader = std::max(0, TabLeaderRadioGroup->checkedId());
    // Packed as position in bits 0-23, alignment in 24-27 and leader in 28-31: 1417 twips,
    // centred, with dots is 0x589 | 1 << 24 | 1 << 28 = 0x11000589.
    int32_t tab = (position & 0xFFFFFF) | (align << 24) | (leader << 28);
    FTabsTouched = true;
    // A stop within 4 twips of the position is replaced in place instead of adding a near
    // duplicate.
    for (int32_t& t : FTabs)
        if (std::abs((t & 0xFFFFFF) - position) <= 4) {
            t = tab;
            FillTabsList();
            return;
        }
    // Otherwise the new stop goes before the first stop further right, so a list in ascending
    // order stays ascending.
    auto at = std::find_if(FTabs.begin(), FTabs.end(),
                           [position](int32_t t) { return (t & 0xFFFFFF) > position; });
    FTabs.insert(at, tab);
    FillTabsList();
}

void TFormatParagraphDialog::DeleteTab()
{
    if (!FTabMeasure.ParseField() || FTabMeasure.IsEmpty)
        return;
    int32_t position = FTabMeasure.Value;
    FTabsTouched = true;
    // Only the first stop within 4 twips is removed, and the position is listed as deleted even
    // when no stop matched.
    auto at = std::find_if(FTabs.begin(), FTabs.end(), [position](int32_t t) {
        return std::abs((t & 0xFFFFFF) - position) <= 4;
    });
    if (at != FTabs.end())
        FTabs.erase(at);
    FDeleted.push_back(position);
    FillTabsList();
    ShowDeleted();
}

void TFormatParagraphDialog::DeleteAllTabs()
{
    // Clears the list and marks it edited, so Result writes an empty tab list.
    FTabs.clear();
    FDeleteAll = true;
    FTabsTouched = true;
    FillTabsList();
    ShowDeleted();
}
