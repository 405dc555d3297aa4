/*
 * Edits a node's page layout in a modal dialog and stores it back. The constructor builds two tabs
 * of controls, loads the layout from the node's `slay` child into FLoaded and shows it through
 * ShowLayout, which turns twips into centimetres. Layout() reads the controls back into a copy of
 * FLoaded, so fields that have no control keep their loaded values. accept() is the only place
 * that writes: it stores Layout() inside one transaction and only then closes the dialog.
 */
#include "printing/DocumentSettingsDialog.h"

#include "store/CatalogCommands.h"
#include "store/TavFile.h"
#include "store/TavObj.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

// Rounds to hundredths of a centimetre: 1134 twips gives 1134 * 254 / 1440 = 200.025, rounded to
// 200, so 2.00 cm.
double TwipsToCm(int32_t twips)
{
    return std::lround(double(twips) * 254 / 1440) / 100.0;
}

// The inverse of TwipsToCm with a 1440 twips per 2.54 cm ratio: 2.00 cm gives 1133.86, rounded to
// 1134, so that value survives the round trip.
int32_t CmToTwips(double cm)
{
    return int32_t(std::lround(cm * 1440 / 2.54));
}

namespace {

// Two decimals in steps of 0.1 match the 1/100 cm precision that TwipsToCm produces; the range
// starts at 0, so negative lengths cannot be entered.
QDoubleSpinBox* CmEdit(double maximum)
{
    auto* edit = new QDoubleSpinBox;
    edit->setRange(0, maximum);
    edit->setDecimals(2);
    edit->setSingleStep(0.1);
    edit->setSuffix(QStringLiteral(" cm"));
    return edit;
}

// Texts of the layout are 8-bit; characters beyond Windows-1252 are refused.
QString ToQString(const TStoredText& text)
{
    return QString::fromUtf8(text.ToUtf8());
}

// Goes through UTF-8 on both sides, so any refusal of unsupported characters happens inside
// TStoredText::FromUtf8, which is why accept() catches ETavError around Layout().
TStoredText FromQString(const QString& text)
{
    return TStoredText::FromUtf8(text.toStdString());
}

} // namespace

TDocumentSettingsDialog::TDocumentSettingsDialog(TTavObj* node, QWidget* parent)
    : QDialog(parent), FNode(node)
{
    setWindowTitle(QStringLiteral("Seitenlayout"));
    auto* tabs = new QTabWidget;

    auto* layoutPage = new QWidget;
    auto* layoutColumn = new QVBoxLayout(layoutPage);
    auto* margins = new QGroupBox(QStringLiteral("Seitenränder"));
    auto* marginForm = new QFormLayout(margins);
    LeftBorderEdit = CmEdit(42);
    RightBorderEdit = CmEdit(42);
    TopBorderEdit = CmEdit(42);
    BottomBorderEdit = CmEdit(42);
    marginForm->addRow(QStringLiteral("&Links:"), LeftBorderEdit);
    marginForm->addRow(QStringLiteral("&Rechts:"), RightBorderEdit);
    marginForm->addRow(QStringLiteral("&Oben:"), TopBorderEdit);
    marginForm->addRow(QStringLiteral("&Unten:"), BottomBorderEdit);
    layoutColumn->addWidget(margins);
    auto* indents = new QGroupBox(QStringLiteral("Abstände und Einzüge"));
    auto* indentForm = new QFormLayout(indents);
    NumberingsCheck = new QCheckBox(QStringLiteral("&Aufgaben nummerieren"));
    NumberIndentEdit = CmEdit(5);
    indentForm->addRow(NumberingsCheck);
    indentForm->addRow(QStringLiteral("Ei&nzug:"), NumberIndentEdit);
    layoutColumn->addWidget(indents);
    auto* boxes = new QGroupBox(QStringLiteral("Multiple-Choice-Kästchen"));
    auto* boxForm = new QFormLayout(boxes);
    McBoxLeftEdit = CmEdit(5);
    McBoxIndentEdit = CmEdit(5);
    boxForm->addRow(QStringLiteral("A&bstand links:"), McBoxLeftEdit);
    boxForm->addRow(QStringLiteral("Ein&zug:"), McBoxIndentEdit);
    layoutColumn->addWidget(boxes);
    auto* spacingForm = new QFormLayout;
    SpacingEdit = new QSpinBox;
    SpacingEdit->setRange(0, 10);
    spacingForm->addRow(QStringLiteral("Anzahl &Leerzeilen zwischen den Aufgaben:"), SpacingEdit);
    layoutColumn->addLayout(spacingForm);
    tabs->addTab(layoutPage, QStringLiteral("Layout"));

    auto* optionsPage = new QWidget;
    auto* optionsColumn = new QVBoxLayout(optionsPage);
    auto group = [&](const QString& title, QCheckBox*& question, QCheckBox*& answer,
                     QLineEdit*& prefix, QLineEdit*& suffix) {
        auto* box = new QGroupBox(title);
        auto* form = new QFormLayout(box);
        question = new QCheckBox(QStringLiteral("In der Frage drucken"));
        answer = new QCheckBox(QStringLiteral("In der Antwort drucken"));
        prefix = new QLineEdit;
        suffix = new QLineEdit;
        form->addRow(question);
        form->addRow(answer);
        form->addRow(QStringLiteral("Text da&vor:"), prefix);
        form->addRow(QStringLiteral("Text da&nach:"), suffix);
        optionsColumn->addWidget(box);
    };
    group(QStringLiteral("Schwierigkeitsgrad"), DifficultyQuestionCheck, DifficultyAnswerCheck,
          DifficultyPrefixEdit, DifficultySuffixEdit);
    group(QStringLiteral("Referenznummer"), ReferenceQuestionCheck, ReferenceAnswerCheck,
          ReferencePrefixEdit, ReferenceSuffixEdit);
    optionsColumn->addStretch();
    tabs->addTab(optionsPage, QStringLiteral("Optionen"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* standard =
        buttons->addButton(QStringLiteral("Standard"), QDialogButtonBox::ResetRole);
    // The button only shows a default-constructed layout in the controls; nothing is stored unless
    // OK follows.
    connect(standard, &QPushButton::clicked, this, [this] { ShowLayout(TPageLayout()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The indent is editable only while numbering is ticked; a zero indent stands for numbering
    // switched off.
    connect(NumberingsCheck, &QCheckBox::toggled, NumberIndentEdit, &QWidget::setEnabled);
    // With no node, no file or a read-only file, OK is disabled; accept() checks the same three
    // conditions again.
    bool readOnly = !node || !node->File || node->File->IsReadOnly();
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!readOnly);

    auto* column = new QVBoxLayout(this);
    column->addWidget(tabs);
    column->addWidget(buttons);

    FLoaded.LoadLayout(Child(node, Keys::slay));
    ShowLayout(FLoaded);
}

void TDocumentSettingsDialog::ShowLayout(const TPageLayout& layout)
{
    LeftBorderEdit->setValue(TwipsToCm(layout.Margins.Left));
    RightBorderEdit->setValue(TwipsToCm(layout.Margins.Right));
    TopBorderEdit->setValue(TwipsToCm(layout.Margins.Top));
    BottomBorderEdit->setValue(TwipsToCm(layout.Margins.Bottom));
    NumberingsCheck->setChecked(layout.NumberIndent != 0);
    // When numbering is off there is no stored indent to show, so 0.75 cm is offered in case the
    // user ticks the box.
    NumberIndentEdit->setValue(layout.NumberIndent != 0 ? TwipsToCm(layout.NumberIndent) : 0.75);
    // Needed because setChecked emits toggled only when the state changes, so the connection above
    // would leave the edit enabled when a layout with numbering off loads into an unchecked box.
    NumberIndentEdit->setEnabled(layout.NumberIndent != 0);
    McBoxLeftEdit->setValue(TwipsToCm(layout.BoxLeft));
    McBoxIndentEdit->setValue(TwipsToCm(layout.BoxIndent));
    SpacingEdit->setValue(layout.Spacing);
    // Bit value 2 is the question flag and bit value 1 the answer flag; Layout() packs them back
    // the same way.
    DifficultyQuestionCheck->setChecked(layout.DifficultyFlags & 2);
    DifficultyAnswerCheck->setChecked(layout.DifficultyFlags & 1);
    DifficultyPrefixEdit->setText(ToQString(layout.DifficultyPrefix));
    DifficultySuffixEdit->setText(ToQString(layout.DifficultySuffix));
    ReferenceQuestionCheck->setChecked(layout.ReferenceFlags & 2);
    ReferenceAnswerCheck->setChecked(layout.ReferenceFlags & 1);
    ReferencePrefixEdit->setText(ToQString(layout.ReferencePrefix));
    ReferenceSuffixEdit->setText(ToQString(layout.ReferenceSuffix));
}

TPageLayout TDocumentSettingsDialog::Layout() const
{
    TPageLayout layout = FLoaded;
    // The aggregate order here is left, top, right, bottom, unlike the order of the controls on
    // screen.
    layout.Margins = {CmToTwips(LeftBorderEdit->value()), CmToTwips(TopBorderEdit->value()),
                      CmToTwips(RightBorderEdit->value()), CmToTwips(BottomBorderEdit->value())};
    layout.NumberIndent = NumberingsCheck->isChecked() ? CmToTwips(NumberIndentEdit->value()) : 0;
    layout.BoxLeft = CmToTwips(McBoxLeftEdit->value());
    layout.BoxIndent = CmToTwips(McBoxIndentEdit->value());
    layout.Spacing = SpacingEdit->value();
    // Packs the two boxes as 2 * question + answer, so both ticked gives 3 and answer alone gives
    // 1.
    layout.DifficultyFlags =
        2 * DifficultyQuestionCheck->isChecked() + DifficultyAnswerCheck->isChecked();
    layout.DifficultyPrefix = FromQString(DifficultyPrefixEdit->text());
    layout.DifficultySuffix = FromQString(DifficultySuffixEdit->text());
    layout.ReferenceFlags =
        2 * ReferenceQuestionCheck->isChecked() + ReferenceAnswerCheck->isChecked();
    layout.ReferencePrefix = FromQString(ReferencePrefixEdit->text());
    layout.ReferenceSuffix = FromQString(ReferenceSuffixEdit->text());
    return layout;
}

void TDocumentSettingsDialog::accept()
{
    // Returning without calling QDialog::accept keeps the dialog open and stores nothing.
    if (!FNode || !FNode->File || FNode->File->IsReadOnly())
        return;
    TPageLayout layout;
    try {
        // Converting the texts can throw; the error is shown and the dialog stays open with the
        // user's input intact.
        layout = Layout();
    } catch (const ETavError& error) {
        ShowErrorText(error.what());
        return;
    }
    auto transaction = FNode->File->BeginTransaction();
    layout.SaveLayout(FNode, Keys::slay);
    // Saving and committing inside one transaction makes the change a single undo step.
    transaction->Commit(PropertiesStepName(FNode->Key, 1, false));
    QDialog::accept();
}

bool ShowDocumentSettingsDialog(TTavObj* node, QWidget* parent)
{
    if (!node)
        return false;
    TDocumentSettingsDialog dialog(node, parent);
    // True only when accept() reached QDialog::accept, that is, after the commit.
    return dialog.exec() == QDialog::Accepted;
}
