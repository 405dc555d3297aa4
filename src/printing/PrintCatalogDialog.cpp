/*
 * A tabbed dialog for the stored book-print settings of a catalog: lengths appear as centimetre
 * spin boxes, fonts as a description label with a chooser button, info lines as check box and edit
 * pairs, and the contents header as two edits, each registered by object name or flag in the
 * dialog's maps. Static tables pair those names with member pointers into TPrintAsBookSettings, so
 * ShowSettings fills the controls and Settings reads them back by walking the same tables. The
 * constructor loads the settings of the catalog's root and shows them. accept saves them to that
 * root inside a transaction. A process-wide hook can reach the dialog before it runs.
 */
#include "printing/PrintCatalogDialog.h"

#include "printing/PrintAsBook.h"
#include "store/TavFile.h"
#include "store/TavObj.h"
#include "support/Errors.h"
#include "textedit/PrintContext.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using TLengthField = int32_t TPrintAsBookSettings::*;
using TFontField = TEasyFont TPrintAsBookSettings::*;
using TTextField = TStoredText TPrintAsBookSettings::*;

// The length controls with the fields they show.
const std::pair<const char*, TLengthField> LengthFields[] = {
    {"LeftBorderEdit", &TPrintAsBookSettings::MarginLeft},
    {"TopBorderEdit", &TPrintAsBookSettings::MarginTop},
    {"RightBorderEdit", &TPrintAsBookSettings::MarginRight},
    {"BottomBorderEdit", &TPrintAsBookSettings::MarginBottom},
    {"HeaderSpaceEdit", &TPrintAsBookSettings::HeaderSpace},
    {"FooterSpaceEdit", &TPrintAsBookSettings::FooterSpace},
    {"BeforeAreaEdit", &TPrintAsBookSettings::BeforeArea},
    {"AfterAreaEdit", &TPrintAsBookSettings::AfterArea},
    {"BeforeSubjectEdit", &TPrintAsBookSettings::BeforeTopic},
    {"AfterSubjectEdit", &TPrintAsBookSettings::AfterTopic},
    {"NumberingDistanceEdit", &TPrintAsBookSettings::NumberDistance},
    {"BeforeQuestionEdit", &TPrintAsBookSettings::BeforeQuestion},
    {"BetweenQuestionEdit", &TPrintAsBookSettings::BetweenQuestionAndAnswer},
    {"AfterQuestionEdit", &TPrintAsBookSettings::AfterQuestion},
    {"McBoxDistanceEdit", &TPrintAsBookSettings::BoxDistance},
    {"McBoxWidthEdit", &TPrintAsBookSettings::BoxWidth},
    {"McBoxHeightEdit", &TPrintAsBookSettings::BoxHeight},
    {"McBoxStrokeEdit", &TPrintAsBookSettings::BoxStroke},
    {"BeforeTocAreaEdit", &TPrintAsBookSettings::BeforeContentsArea},
    {"AfterTocAreaEdit", &TPrintAsBookSettings::AfterContentsArea},
    {"BetweenTocSubjectEdit", &TPrintAsBookSettings::BetweenContentsTopics},
};

// The font controls with the fields they show. Each name is also the key of the font row in
// FFonts, which holds the chosen font until Settings copies it back.
const std::pair<const char*, TFontField> FontFields[] = {
    {"HeaderFooterFontEdit", &TPrintAsBookSettings::HeaderFont},
    {"AreaFontEdit", &TPrintAsBookSettings::AreaFont},
    {"SubjectFontEdit", &TPrintAsBookSettings::TopicFont},
    {"NumberingFontEdit", &TPrintAsBookSettings::NumberFont},
    {"InfoFontEdit", &TPrintAsBookSettings::InfoFont},
    {"TocAreaFontEdit", &TPrintAsBookSettings::ContentsAreaFont},
    {"TocSubjectFontEdit", &TPrintAsBookSettings::ContentsTopicFont},
};

// One selectable info line: its bit in InfoFlags (also its key in FInfo), the object names of its
// check box and edit, the check box caption with its accelerator, and the settings field holding
// the printed label.
struct TInfoRow {
    int Flag;
    const char* Check;
    const char* Caption;
    const char* Edit;
    TTextField Label;
};
// The rows appear on the Info tab in this order. The constructor inserts the full-names check box
// right after the domains row.
const TInfoRow InfoRows[] = {
    {biTitle, "TitleInfoCheck", "&Titel:", "TitleInfoEdit", &TPrintAsBookSettings::TitleLabel},
    {biComment, "CommentInfoCheck", "&Kommentar:", "CommentInfoEdit",
     &TPrintAsBookSettings::CommentLabel},
    {biDifficulty, "SeverityInfoCheck", "Gra&d:", "SeverityInfoEdit",
     &TPrintAsBookSettings::DifficultyLabel},
    {biDomains, "DomainsInfoCheck", "&Bereiche:", "DomainsInfoEdit",
     &TPrintAsBookSettings::DomainsLabel},
    {biRefNo, "RefNoInfoCheck", "&Ref.-Nummer:", "RefNoInfoEdit",
     &TPrintAsBookSettings::RefNoLabel},
};

// 1440 twips to the inch and 2.54 cm to the inch, rounded to hundredths of a centimetre. For
// example, 567 twips gives 567 * 254 / 1440 = 100.01, which rounds to 100 and shows as 1.00 cm.
double TwipsToCm(int32_t twips)
{
    return std::lround(twips * 254.0 / 1440) / 100.0;
}

// Rounds to the nearest twip, so 1.00 cm gives 566.93, which becomes 567. A round trip can move a
// value: 566 twips shows as 1.00 cm and comes back as 567.
int32_t CmToTwips(double cm)
{
    return int32_t(std::lround(cm * 1440 / 2.54));
}

// Flag bits are 1 bold, 2 italic, 4 underline and 8 strike-out. The point size is raised to at
// least 1, so a zero or negative stored size still gives a usable QFont.
QFont ToQFont(const TEasyFont& font)
{
    QFont f(QString::fromStdString(font.Name));
    f.setPointSize(std::max<int>(font.Size, 1));
    f.setBold(font.Flags & 1);
    f.setItalic(font.Flags & 2);
    f.setUnderline(font.Flags & 4);
    f.setStrikeOut(font.Flags & 8);
    return f;
}

// Starts from the old font, so members other than name, size and flags are kept. When the QFont
// has no point size (pointSizeF is not positive), the old size is kept. Flags are rebuilt from the
// four style bits only, so any other bits of the old flags are cleared.
TEasyFont FromQFont(const QFont& f, const TEasyFont& old)
{
    TEasyFont font = old;
    font.Name = TStoredText::FromUtf8(f.family().toStdString()).Bytes();
    font.Size = int16_t(std::lround(f.pointSizeF() > 0 ? f.pointSizeF() : old.Size));
    font.Flags = uint8_t((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) |
                         (f.strikeOut() ? 8 : 0));
    return font;
}

QString Stored(const TStoredText& text)
{
    return QString::fromStdString(text.ToUtf8());
}

// A function-local static, so there is a single hook for the process. It stays empty until
// SetPrintCatalogDialogHook sets it.
std::function<void(TPrintCatalogDialog&)>& Hook()
{
    static std::function<void(TPrintCatalogDialog&)> hook;
    return hook;
}

} // namespace

// FRoot climbs the Parent chain to the top node. Settings are loaded from and saved to that root,
// while FNode only sets the range text and the undo caption. All controls must exist before
// ShowSettings runs, since it looks each one up by name.
TPrintCatalogDialog::TPrintCatalogDialog(TTavObj* node, QWidget* parent)
    : QDialog(parent), FNode(node), FRoot(node)
{
    while (FRoot->Parent)
        FRoot = FRoot->Parent;
    setObjectName(QStringLiteral("PrintCatalogDialog"));
    setWindowTitle(QStringLiteral("Fragenkatalog drucken"));
    FTabs = new QTabWidget(this);
    // Each tab is a widget with a vertical layout that the group boxes and forms below are added
    // to.
    auto page = [this](const QString& caption) {
        auto* w = new QWidget;
        new QVBoxLayout(w);
        FTabs->addTab(w, caption);
        return w;
    };
    // Adds a titled group box to the tab and returns the form layout that its rows go into.
    auto group = [](QWidget* page, const QString& caption) {
        auto* box = new QGroupBox(caption);
        page->layout()->addWidget(box);
        return new QFormLayout(box);
    };

    QWidget* sheet = page(QStringLiteral("Seite"));
    QFormLayout* f = group(sheet, QStringLiteral("Seitenränder"));
    // Margins are limited to 42 cm, and the other lengths on these tabs to 144 cm.
    AddLength(sheet, f, "LeftBorderEdit", QStringLiteral("&Links:"), 42);
    AddLength(sheet, f, "RightBorderEdit", QStringLiteral("&Rechts:"), 42);
    AddLength(sheet, f, "TopBorderEdit", QStringLiteral("&Oben:"), 42);
    AddLength(sheet, f, "BottomBorderEdit", QStringLiteral("&Unten:"), 42);
    f = group(sheet, QStringLiteral("Kopf- und Fußzeile"));
    AddLength(sheet, f, "HeaderSpaceEdit", QStringLiteral("&Abstand oben:"), 144);
    AddLength(sheet, f, "FooterSpaceEdit", QStringLiteral("A&bstand unten:"), 144);
    AddFont(f, "HeaderFooterFontEdit", QStringLiteral("S&chriftart:"));
    auto* bottom = new QFormLayout;
    static_cast<QVBoxLayout*>(sheet->layout())->addLayout(bottom);
    FPrinter = new QLabel;
    FPrinter->setObjectName(QStringLiteral("PrinterLabel"));
    auto* printerRow = new QHBoxLayout;
    printerRow->addWidget(FPrinter, 1);
    auto* printerButton = new QToolButton;
    printerButton->setObjectName(QStringLiteral("PrinterButton"));
    printerButton->setText(QStringLiteral("..."));
    connect(printerButton, &QToolButton::clicked, this, &TPrintCatalogDialog::SetupPrinter);
    printerRow->addWidget(printerButton);
    bottom->addRow(QStringLiteral("Drucker:"), printerRow);
    FRange = new QLabel(DescribePrintRange(node));
    FRange->setObjectName(QStringLiteral("RangeLabel"));
    FRange->setWordWrap(true);
    bottom->addRow(QStringLiteral("Bereich:"), FRange);

    sheet = page(QStringLiteral("Gliederung"));
    f = group(sheet, QStringLiteral("Fachgebiete"));
    AddFont(f, "AreaFontEdit", QStringLiteral("Schriftart:"));
    AddLength(sheet, f, "BeforeAreaEdit", QStringLiteral("davor:"), 144);
    AddLength(sheet, f, "AfterAreaEdit", QStringLiteral("danach:"), 144);
    f = group(sheet, QStringLiteral("Themen"));
    AddFont(f, "SubjectFontEdit", QStringLiteral("Schriftart:"));
    AddLength(sheet, f, "BeforeSubjectEdit", QStringLiteral("davor:"), 144);
    AddLength(sheet, f, "AfterSubjectEdit", QStringLiteral("danach:"), 144);

    sheet = page(QStringLiteral("Aufgaben"));
    f = group(sheet, QStringLiteral("Aufgaben"));
    AddLength(sheet, f, "BeforeQuestionEdit", QStringLiteral("davor:"), 144);
    AddLength(sheet, f, "AfterQuestionEdit", QStringLiteral("danach:"), 144);
    AddLength(sheet, f, "BetweenQuestionEdit", QStringLiteral("zwischen Frage und Antwort:"), 144);
    f = group(sheet, QStringLiteral("Nummerierung"));
    AddFont(f, "NumberingFontEdit", QStringLiteral("S&chriftart:"));
    AddLength(sheet, f, "NumberingDistanceEdit", QStringLiteral("Abstand zum Te&xt:"), 144);
    f = group(sheet, QStringLiteral("Multiple-Choice-Kästchen"));
    AddLength(sheet, f, "McBoxWidthEdit", QStringLiteral("&Breite:"), 144);
    AddLength(sheet, f, "McBoxHeightEdit", QStringLiteral("&Höhe:"), 144);
    // The stroke width gets a finer step than the other lengths.
    AddLength(sheet, f, "McBoxStrokeEdit", QStringLiteral("&Strichdicke:"), 144, 0.01);
    AddLength(sheet, f, "McBoxDistanceEdit", QStringLiteral("&Abstand:"), 144);

    sheet = page(QStringLiteral("Info"));
    f = new QFormLayout;
    static_cast<QVBoxLayout*>(sheet->layout())->addLayout(f);
    AddFont(f, "InfoFontEdit", QStringLiteral("Schriftart:"));
    f = group(sheet, QStringLiteral("Auswahl"));
    // Each info row is stored in FInfo under its flag. Toggling its check box calls
    // UpdateInfoChecks, which enables or disables the matching edit.
    for (const TInfoRow& row : InfoRows) {
        auto* check = new QCheckBox(QString::fromUtf8(row.Caption));
        check->setObjectName(QString::fromLatin1(row.Check));
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(row.Edit));
        f->addRow(check, edit);
        FInfo[row.Flag] = {check, edit};
        connect(check, &QCheckBox::toggled, this, &TPrintCatalogDialog::UpdateInfoChecks);
        if (row.Flag == biDomains) {
            FFullDomainNames =
                new QCheckBox(QStringLiteral("Volle Be&zeichnung der Bereiche drucken"));
            FFullDomainNames->setObjectName(QStringLiteral("FullDomainTitlesCheck"));
            f->addRow(QString(), FFullDomainNames);
        }
    }

    sheet = page(QStringLiteral("Verzeichnis"));
    f = group(sheet, QStringLiteral("Fachgebiete"));
    AddFont(f, "TocAreaFontEdit", QStringLiteral("Schriftart:"));
    AddLength(sheet, f, "BeforeTocAreaEdit", QStringLiteral("davor:"), 144);
    AddLength(sheet, f, "AfterTocAreaEdit", QStringLiteral("danach:"), 144);
    f = group(sheet, QStringLiteral("Themen"));
    AddFont(f, "TocSubjectFontEdit", QStringLiteral("Schriftart:"));
    AddLength(sheet, f, "BetweenTocSubjectEdit", QStringLiteral("dazwischen:"), 144);
    f = group(sheet, QStringLiteral("Texte in der Kopfzeile"));
    FTocLeft = new QLineEdit;
    FTocLeft->setObjectName(QStringLiteral("TocLeftHeaderEdit"));
    FTocRight = new QLineEdit;
    FTocRight->setObjectName(QStringLiteral("TocRightHeaderEdit"));
    f->addRow(QStringLiteral("&Links:"), FTocLeft);
    f->addRow(QStringLiteral("&Rechts:"), FTocRight);

    // A stretch after each tab's content keeps the groups packed at the top.
    for (int i = 0; i < FTabs->count(); ++i)
        static_cast<QVBoxLayout*>(FTabs->widget(i)->layout())->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    // With ResetRole the button does not close the dialog; it only refills the controls.
    QPushButton* standard =
        buttons->addButton(QStringLiteral("Standard"), QDialogButtonBox::ResetRole);
    standard->setObjectName(QStringLiteral("DefaultButton"));
    connect(standard, &QPushButton::clicked, this, &TPrintCatalogDialog::ResetToDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &TPrintCatalogDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TPrintCatalogDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTabs);
    layout->addWidget(buttons);

    // PDF output shows "PDF-Datei" in place of a printer name. SetupPrinter uses the same rule
    // after a change.
    QPrinter* printer = ApplicationPrinter();
    FPrinter->setText(printer->outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF-Datei")
                                                                     : printer->printerName());
    // FLoaded stays as the baseline that Settings compares against and copies its uncontrolled
    // fields from.
    LoadBookSettings(FLoaded, FRoot);
    ShowSettings(FLoaded);
}

// The first parameter is unused. The spin box shows two decimals in cm within 0 to maximum, and is
// registered under name for ShowSettings, Settings and LengthEdit.
QDoubleSpinBox* TPrintCatalogDialog::AddLength(QWidget*, QFormLayout* form, const char* name,
                                               const QString& caption, double maximum, double step)
{
    auto* spin = new QDoubleSpinBox;
    spin->setObjectName(QString::fromLatin1(name));
    spin->setDecimals(2);
    spin->setRange(0, maximum);
    spin->setSingleStep(step);
    spin->setSuffix(QStringLiteral(" cm"));
    form->addRow(caption, spin);
    FLengths[name] = spin;
    return spin;
}

// The label shows the font description and the button opens ChooseFont. The caption's buddy is the
// button, so its accelerator focuses the button. The lambda keeps name, so callers pass string
// literals. The font itself stays empty until ShowSettings fills it.
void TPrintCatalogDialog::AddFont(QFormLayout* form, const char* name, const QString& caption)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    auto* button = new QToolButton;
    button->setText(QStringLiteral("..."));
    connect(button, &QToolButton::clicked, this, [this, name] { ChooseFont(name); });
    auto* row = new QHBoxLayout;
    row->addWidget(label, 1);
    row->addWidget(button);
    auto* title = new QLabel(caption);
    title->setBuddy(button);
    form->addRow(title, row);
    FFonts[name] = {label, {}};
}

// Cancel leaves the row untouched. On OK, the chosen font is merged into the stored one through
// FromQFont, and the label is refreshed.
void TPrintCatalogDialog::ChooseFont(const char* name)
{
    TFontRow& row = FFonts[name];
    bool ok = false;
    QFont font = QFontDialog::getFont(&ok, ToQFont(row.Font), this, QString(),
                                      QFontDialog::DontUseNativeDialog);
    if (!ok)
        return;
    row.Font = FromQFont(font, row.Font);
    row.Label->setText(QString::fromStdString(DescribeFont(row.Font)));
}

// An edit is usable only while its check box is on. The full-names check box follows the domains
// check box. This runs on every toggle and at the end of ShowSettings.
void TPrintCatalogDialog::UpdateInfoChecks()
{
    for (auto& [flag, controls] : FInfo)
        controls.second->setEnabled(controls.first->isChecked());
    FFullDomainNames->setEnabled(FInfo[biDomains].first->isChecked());
}

// The printer label changes only when the setup dialog was accepted.
void TPrintCatalogDialog::SetupPrinter()
{
    if (!ExecutePrinterSetup(this))
        return;
    QPrinter* printer = ApplicationPrinter();
    FPrinter->setText(printer->outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF-Datei")
                                                                     : printer->printerName());
}

// Lengths go from twips to cm; fonts go into the FFonts rows, which also keep them for Settings;
// each info check box follows its bit in InfoFlags.
void TPrintCatalogDialog::ShowSettings(const TPrintAsBookSettings& s)
{
    for (auto& [name, field] : LengthFields)
        FLengths[name]->setValue(TwipsToCm(s.*field));
    for (auto& [name, field] : FontFields) {
        TFontRow& row = FFonts[name];
        row.Font = s.*field;
        row.Label->setText(QString::fromStdString(DescribeFont(row.Font)));
    }
    for (const TInfoRow& row : InfoRows) {
        FInfo[row.Flag].first->setChecked(s.InfoFlags & row.Flag);
        FInfo[row.Flag].second->setText(Stored(s.*row.Label));
    }
    FFullDomainNames->setChecked(s.InfoFlags & biFullDomainNames);
    FTocLeft->setText(Stored(s.ContentsHeaderLeft));
    FTocRight->setText(Stored(s.ContentsHeaderRight));
    UpdateInfoChecks();
}

// Built on a copy of FLoaded, so fields with no control keep their loaded values. For example, a
// loaded 566 twips shows as 1.00 cm and reads back as 567; since that equals
// CmToTwips(TwipsToCm(566)), the 566 is kept.
TPrintAsBookSettings TPrintCatalogDialog::Settings() const
{
    // the space between answers has no control and stays as loaded
    TPrintAsBookSettings s = FLoaded;
    for (auto& [name, field] : LengthFields) {
        int32_t shown = CmToTwips(FLengths.at(name)->value());
        // a value the user left alone keeps its exact twips
        if (shown != CmToTwips(TwipsToCm(FLoaded.*field)))
            s.*field = shown;
    }
    for (auto& [name, field] : FontFields)
        s.*field = FFonts.at(name).Font;
    // Only the bits this dialog controls are cleared and rebuilt. Any other bits in InfoFlags are
    // kept from FLoaded.
    s.InfoFlags = FLoaded.InfoFlags &
                  ~(biTitle | biComment | biDifficulty | biDomains | biFullDomainNames | biRefNo);
    for (const TInfoRow& row : InfoRows) {
        const auto& controls = FInfo.at(row.Flag);
        if (controls.first->isChecked())
            s.InfoFlags |= row.Flag;
        s.*row.Label = TStoredText::FromUtf8(controls.second->text().toStdString());
    }
    if (FFullDomainNames->isChecked())
        s.InfoFlags |= biFullDomainNames;
    s.ContentsHeaderLeft = TStoredText::FromUtf8(FTocLeft->text().toStdString());
    s.ContentsHeaderRight = TStoredText::FromUtf8(FTocRight->text().toStdString());
    return s;
}

// Defaults are computed for the root. BetweenAnswers has no control and keeps its loaded value.
// FLoaded is replaced, so Settings then compares against the defaults and keeps their exact twips
// for values left alone.
void TPrintCatalogDialog::ResetToDefaults()
{
    TPrintAsBookSettings defaults;
    SetBookDefaults(defaults, FRoot);
    defaults.BetweenAnswers = FLoaded.BetweenAnswers;
    FLoaded = defaults;
    ShowSettings(defaults);
}

// Looks the name up without inserting it, and returns null for a name with no length control.
QDoubleSpinBox* TPrintCatalogDialog::LengthEdit(const char* name) const
{
    auto it = FLengths.find(name);
    return it == FLengths.end() ? nullptr : it->second;
}

// If Settings raises ETavError, the message is shown and the dialog stays open. When the root has
// no file or the file is read-only, the dialog still closes but nothing is stored. The transaction
// is committed only when saving changed something, so unchanged settings add no undo step; its
// caption is named after the type of FNode.
void TPrintCatalogDialog::accept()
{
    TPrintAsBookSettings settings;
    try {
        settings = Settings();
    } catch (const ETavError& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
        return;
    }
    TTavFile* file = FRoot->File;
    if (file && !file->IsReadOnly()) {
        auto step = file->BeginTransaction();
        SaveBookSettings(settings, FRoot);
        if (step->HasChanges())
            step->Commit(GetTypeNaming(FNode->Key, 1) + " bearbeiten (Eigenschaften)");
    }
    QDialog::accept();
}

// Replaces the single hook; passing an empty function clears it.
void SetPrintCatalogDialogHook(std::function<void(TPrintCatalogDialog&)> hook)
{
    Hook() = std::move(hook);
}

// The hook, if set, is copied and called after the dialog is built and before it runs, so it sees
// the loaded settings. Returns true when the user accepted.
bool ShowPrintAsBookDialog(TTavObj* node, QWidget* parent)
{
    TPrintCatalogDialog dialog(node, parent);
    if (auto hook = Hook())
        hook(dialog);
    return dialog.exec() == QDialog::Accepted;
}

// PrintToFile is enabled so a file can be chosen as output. CheckPrinterChange runs whether the
// dialog was accepted or cancelled.
bool ExecutePrinterSetup(QWidget* parent)
{
    QPrintDialog dialog(ApplicationPrinter(), parent);
    dialog.setWindowTitle(QStringLiteral("Drucker einrichten"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    bool ok = dialog.exec() == QDialog::Accepted;
    CheckPrinterChange();
    return ok;
}
