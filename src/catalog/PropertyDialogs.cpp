// The property dialogs: the shared mechanism (load the common values, mark
// mixed ones, write back what changed in one undo step) and the dialogs of
// subject areas, topics, questions and the catalog.

#include "catalog/PropertyDialogs.h"

#include "shell/Commands.h"
#include "shell/FileProtectionFrame.h"
#include "shell/Images.h"
#include "shell/Settings.h"
#include "shell/WindowPlacement.h"
#include "store/CatalogCommands.h"
#include "store/CatalogNodes.h"
#include "store/RefNos.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/MulDiv.h"
#include "support/UserInteraction.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

namespace {

// Function-local static holding an optional callback. ShowPropertiesDialog runs it on each dialog
// before exec. It is empty until SetPropertiesDialogHook sets it.
std::function<void(TPropertiesBaseDialog&)>& Hook()
{
    static std::function<void(TPropertiesBaseDialog&)> hook;
    return hook;
}

// Dynamic property names. MixedProperty marks an edit that shows values differing among the nodes.
// ChangedProperty marks user changes in plain-text and spin edits; line edits use isModified
// instead.
const char* const MixedProperty = "mixedValues";
const char* const ChangedProperty = "userChanged";

QString FromStored(const TStoredText& text)
{
    return QString::fromStdString(text.ToUtf8());
}

TStoredText ToStored(const QString& text)
{
    return TStoredText::FromUtf8(text.toStdString());
}

// Half button face, half window colour.
void SetMixedBackground(QWidget* edit, bool mixed)
{
    // Stores the state in MixedProperty and resets the palette to the application's. When mixed,
    // the Base colour becomes the channel-wise average. For example, button (240,240,240) and base
    // (255,255,255) give (247,247,247).
    edit->setProperty(MixedProperty, mixed);
    QPalette palette = QApplication::palette(edit);
    if (mixed) {
        QColor face = palette.color(QPalette::Button);
        QColor window = palette.color(QPalette::Base);
        palette.setColor(QPalette::Base, QColor((face.red() + window.red()) / 2,
                                                (face.green() + window.green()) / 2,
                                                (face.blue() + window.blue()) / 2));
    }
    edit->setPalette(palette);
}

// Stores `text` under key in every node whose value differs.
void WriteString(const TTavObjs& nodes, TTavKey key, const TStoredText& text)
{
    // Nodes that already hold the text are skipped, so only real differences are written.
    for (TTavObj* node : nodes)
        if (ObjGetString(node, key) != text)
            ObjSetString(node, key, text);
}

// Line breaks as the documents keep them.
QString ToStoredLineBreaks(QString text)
{
    // First collapses CRLF to LF, then expands every LF to CRLF, so a mix never doubles a CR. For
    // example, "a\r\nb\nc" becomes "a\r\nb\r\nc".
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QFont ToQFont(const TLogFont& font)
{
    // A negative height counts by its magnitude. Pixels become points, with at least 1. For
    // example, height -16 at 96 dpi gives 16·72/96 = 12 pt. Weights of 550 and up count as bold.
    QFont result(QString::fromStdString(font.FaceName));
    int height = font.Height < 0 ? -font.Height : font.Height;
    result.setPointSize(std::max(1, MulDiv(height, 72, ScreenPixelsPerInch())));
    result.setBold(font.Weight >= 550);
    result.setItalic(font.Italic);
    result.setUnderline(font.Underline);
    result.setStrikeOut(font.StrikeOut);
    return result;
}

TLogFont FromQFont(const QFont& font, const TLogFont& old)
{
    // Fields not set below keep the old font's values. The face name is cut to 31 characters.
    // Points become negative pixel heights, for example 12 pt at 96 dpi gives -16. A font without
    // a point size counts as 10 pt.
    TLogFont result = old;
    result.FaceName = font.family().left(31).toStdString();
    result.Height =
        -MulDiv(font.pointSize() > 0 ? font.pointSize() : 10, ScreenPixelsPerInch(), 72);
    result.Weight = font.bold() ? 700 : 400;
    result.Italic = font.italic();
    result.Underline = font.underline();
    result.StrikeOut = font.strikeOut();
    return result;
}

// Like a modal form: the active window is the parent.
template <class TDialog> std::unique_ptr<TPropertiesBaseDialog> Make()
{
    // The active window may be null, in which case the dialog has no parent.
    return std::make_unique<TDialog>(QApplication::activeWindow());
}

} // namespace

bool ShowsMixedValues(const QWidget* edit)
{
    // Reads MixedProperty; an edit that never had it set reads as not mixed.
    return edit->property(MixedProperty).toBool();
}

// ---------------------------------------------------------------- base dialog

TPropertiesBaseDialog::TPropertiesBaseDialog(QWidget* parent) : QDialog(parent)
{
    // Every dialog has the "Allgemein" sheet first. The buttons go through QDialog::accept and
    // reject, so the accept override below decides whether OK closes the dialog.
    setSizeGripEnabled(true);
    auto* column = new QVBoxLayout(this);
    FTabs = new QTabWidget;
    FTabs->setObjectName(QStringLiteral("Tabs"));
    FGeneralSheet = new QWidget;
    FGeneralSheet->setObjectName(QStringLiteral("GeneralSheet"));
    FTabs->addTab(FGeneralSheet, QStringLiteral("Allgemein"));
    column->addWidget(FTabs, 1);
    auto* buttons = new QDialogButtonBox;
    FOkButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    FOkButton->setObjectName(QStringLiteral("OkButton"));
    FOkButton->setDefault(true);
    FCancelButton = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TPropertiesBaseDialog::Init(TTavObjs nodes, TTavObj* parent, int startPage,
                                 TTavObj* insertAfter)
{
    // No nodes means add, one means edit, several means edit-many. The mode is chosen before
    // CleanSelection, so a selection that CleanSelection empties still counts as an edit and
    // aborts below.
    FMode = nodes.empty() ? pmAdd : nodes.size() == 1 ? pmEdit : pmEditMany;
    TTavFile* document = CleanSelection(nodes);
    if (FMode != pmAdd && nodes.empty())
        Abort();
    if (FMode == pmAdd && !parent)
        Abort();
    FNodes = std::move(nodes);
    // In the edit modes the parent and document come from the selection, the parent being the
    // first node's. In add mode both come from parent, and insertAfter is kept only there.
    FParent = FMode == pmAdd ? parent : FNodes.front()->Parent;
    FDocument = FMode == pmAdd ? parent->File : document;
    FInsertAfter = FMode == pmAdd ? insertAfter : nullptr;
    FStartPage = startPage;
}

bool TPropertiesBaseDialog::Prepare()
{
    // Phase 1 marks loading, so that the change handlers of plain-text and spin edits ignore the
    // values LoadValues writes. Any exception is reported, the phase is reset, and false tells the
    // caller not to show the dialog.
    UpdateCaption();
    FPhase = 1;
    try {
        LoadValues();
    } catch (...) {
        FPhase = 0;
        ReportCurrentException();
        return false;
    }
    FPhase = 0;
    // An unknown start page, or page 0, falls back to the general sheet.
    QWidget* page = FStartPage > 0 ? StartPageWidget(FStartPage) : nullptr;
    FTabs->setCurrentWidget(page ? page : FGeneralSheet);
    // Read-only dialogs hide OK and make the renamed cancel button the default, so Enter closes
    // them.
    if (IsReadOnly()) {
        FOkButton->hide();
        FCancelButton->setText(QStringLiteral("Schließen"));
        FCancelButton->setDefault(true);
    }
    if (FTabs->currentWidget() == FGeneralSheet)
        FocusFirst();
    else
        FTabs->setFocus();
    setMinimumSize(minimumSizeHint());
    return true;
}

void TPropertiesBaseDialog::accept()
{
    // In a read-only dialog OK does nothing; only the close button ends it.
    if (IsReadOnly())
        return;
    // Apply runs inside RunCommand. The dialog closes only if RunCommand reports success;
    // otherwise it stays open for corrections.
    if (RunCommand([this] { Apply(); }))
        QDialog::accept();
}

void TPropertiesBaseDialog::Apply()
{
    // Guard that sets FPhase back to 0 on every way out, exceptions included.
    struct TPhaseReset {
        int& Phase;
        ~TPhaseReset() { Phase = 0; }
    } reset{FPhase};
    FPhase = 2;
    // Runs before the transaction begins, so a throw from validation leaves the document
    // untouched.
    Validate();
    FPhase = 3;
    auto transaction = FDocument->BeginTransaction();
    if (FMode == pmAdd)
        FNodes = {CreateNode(FParent, FInsertAfter)};
    try {
        StoreValues();
    } catch (...) {
        // Removes the node of this failed attempt from FNodes, so the next attempt or the caller
        // never sees it.
        if (FMode == pmAdd)
            FNodes.clear();
        throw;
    }
    // An OK with nothing changed commits nothing and so adds no undo step.
    if (transaction->HasChanges())
        transaction->Commit(UndoName());
    else
        transaction->Rollback();
}

std::string TPropertiesBaseDialog::UndoName() const
{
    // Named after the first node's key, the node count and whether this is an add.
    return PropertiesStepName(FNodes.front()->Key, int(FNodes.size()), FMode == pmAdd);
}

char TPropertiesBaseDialog::NewNodeLetter() const
{
    return ::NewNodeLetter(FParent);
}

TTavObj* TPropertiesBaseDialog::CreateNode(TTavObj* parent, TTavObj* insertAfter)
{
    // A subclass overriding NewNodeLetter must agree with the parent's letter for the node that
    // AddCatalogNode creates.
    TAV_ASSERT(NewNodeLetter() == ::NewNodeLetter(parent));
    return AddCatalogNode(parent, insertAfter);
}

QString TPropertiesBaseDialog::CaptionForms() const
{
    // Three forms separated by '|': one object, several objects with {0} for the count, and a new
    // object.
    return QStringLiteral("Eigenschaften des Objekts|Eigenschaften der {0} Objekte|Neues Objekt");
}

int TPropertiesBaseDialog::CaptionCount() const
{
    // Add mode passes 0; the edit modes pass the node count.
    return FMode == pmAdd ? 0 : int(FNodes.size());
}

void TPropertiesBaseDialog::UpdateCaption()
{
    // NewFormat gets the count both to choose among the forms and as {0}.
    int count = CaptionCount();
    std::string forms = CaptionForms().toStdString();
    setWindowTitle(QString::fromStdString(NewFormat(count, forms, {count})));
}

void TPropertiesBaseDialog::StringsIntoEditField(QLineEdit* edit, TTavKey key)
{
    // Every state is reset first, so a repeated load starts clean. A mixed field stays empty, with
    // a placeholder and tinted background. setModified(false) makes only later typing count.
    edit->setReadOnly(IsReadOnly());
    edit->clear();
    edit->setPlaceholderText({});
    SetMixedBackground(edit, false);
    bool mixed = false;
    TStoredText text = CommonString(FNodes, key, mixed);
    if (mixed) {
        edit->setPlaceholderText(QStringLiteral("(verschiedene Texte)"));
        SetMixedBackground(edit, true);
    } else {
        edit->setText(FromStored(text));
    }
    edit->setModified(false);
    // textEdited fires only for user edits, so loading never clears the mixed state; typing does.
    connect(edit, &QLineEdit::textEdited, this, [edit] {
        if (ShowsMixedValues(edit))
            SetMixedBackground(edit, false);
    });
}

void TPropertiesBaseDialog::StringsOutOfEditField(QLineEdit* edit, TTavKey key)
{
    // Fields that are disabled, read-only or still mixed are never written, so each node keeps its
    // own value.
    if (!edit->isEnabled() || edit->isReadOnly() || ShowsMixedValues(edit))
        return;
    // In the edit modes an untouched field writes nothing. In add mode it is always written, even
    // when empty.
    if (FMode != pmAdd && !edit->isModified())
        return;
    WriteString(FNodes, key, ToStored(edit->text()));
}

void TPropertiesBaseDialog::StringsIntoEditField(QPlainTextEdit* edit, TTavKey key)
{
    edit->setReadOnly(IsReadOnly());
    edit->setPlaceholderText({});
    SetMixedBackground(edit, false);
    bool mixed = false;
    TStoredText text = CommonString(FNodes, key, mixed);
    QString shown = mixed ? QString() : FromStored(text);
    // Shown with bare LF breaks; StringsOutOfEditField turns them back into CRLF.
    edit->setPlainText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    if (mixed) {
        edit->setPlaceholderText(QStringLiteral("(verschiedene Texte)"));
        SetMixedBackground(edit, true);
    }
    edit->setProperty(ChangedProperty, false);
    // textChanged also fires for setPlainText, so the FPhase check keeps loading from counting as
    // a user change.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
        if (FPhase != 0)
            return;
        edit->setProperty(ChangedProperty, true);
        if (ShowsMixedValues(edit))
            SetMixedBackground(edit, false);
    });
}

void TPropertiesBaseDialog::StringsOutOfEditField(QPlainTextEdit* edit, TTavKey key)
{
    if (!edit->isEnabled() || edit->isReadOnly() || ShowsMixedValues(edit))
        return;
    if (FMode != pmAdd && !edit->property(ChangedProperty).toBool())
        return;
    WriteString(FNodes, key, ToStored(ToStoredLineBreaks(edit->toPlainText())));
}

void TPropertiesBaseDialog::NumberIntoSpinField(QSpinBox* spin, TTavKey key, int fallback)
{
    // In add mode FNodes is still empty while loading, so the spin box is disabled, and
    // NumberOutOfSpinField then writes nothing for it.
    spin->setEnabled(!FNodes.empty());
    spin->setReadOnly(IsReadOnly());
    bool mixed = false;
    spin->setValue(int(CommonInteger(FNodes, key, fallback, mixed)));
    SetMixedBackground(spin, mixed);
    spin->setProperty(ChangedProperty, false);
    // Fires on programmatic changes too, so, as with the plain-text edit, changes during a phase
    // other than 0 are not counted.
    connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
        if (FPhase != 0)
            return;
        spin->setProperty(ChangedProperty, true);
        if (ShowsMixedValues(spin))
            SetMixedBackground(spin, false);
    });
}

void TPropertiesBaseDialog::NumberOutOfSpinField(QSpinBox* spin, TTavKey key, int fallback)
{
    // No ChangedProperty check here. A field that is not mixed loaded a value shared by all nodes,
    // and only nodes that now differ from the box are written.
    if (!spin->isEnabled() || spin->isReadOnly() || ShowsMixedValues(spin))
        return;
    for (TTavObj* node : FNodes)
        if (ObjGetInteger(node, key, fallback) != spin->value())
            ObjSetInteger(node, key, spin->value(), fallback);
}

void TPropertiesBaseDialog::BitsIntoCheckBoxes(const std::vector<std::pair<QCheckBox*, int>>& boxes,
                                               TTavKey key)
{
    // ObjsGetBits fills any and all for the key across the nodes, and BitState derives each box's
    // state from them and its bit.
    uint32_t any = 0, all = 0;
    ObjsGetBits(FNodes, key, any, all);
    for (auto [box, bit] : boxes) {
        TTriState state = BitState(any, all, bit);
        // Only a mixed bit enables the third state, so the user can cycle back to "leave as is" on
        // that box alone.
        box->setTristate(state == TTriState::Mixed);
        box->setCheckState(state == TTriState::Mixed     ? Qt::PartiallyChecked
                           : state == TTriState::Checked ? Qt::Checked
                                                         : Qt::Unchecked);
        box->setEnabled(!IsReadOnly());
    }
}

void TPropertiesBaseDialog::BitsOutOfCheckBoxes(
    const std::vector<std::pair<QCheckBox*, int>>& boxes, TTavKey key)
{
    TBitCollector bits;
    // A partially checked box is passed on as Mixed, a checked one as Checked, anything else as
    // Unchecked. TBitCollector then applies the collected bits to every node.
    for (auto [box, bit] : boxes)
        bits.Collect(bit, box->checkState() == Qt::PartiallyChecked ? TTriState::Mixed
                          : box->checkState() == Qt::Checked        ? TTriState::Checked
                                                                    : TTriState::Unchecked);
    bits.Apply(FNodes, key);
}

// ---------------------------------------------------------------- title and comment

TTitleCommentPropertiesBaseDialog::TTitleCommentPropertiesBaseDialog(QWidget* parent)
    : TPropertiesBaseDialog(parent)
{
    // Tab in the comment edit moves the focus on instead of inserting a tab character.
    FForm = new QFormLayout(GeneralSheet());
    FTitleEdit = new QLineEdit;
    FTitleEdit->setObjectName(QStringLiteral("TitleEdit"));
    FCommentEdit = new QPlainTextEdit;
    FCommentEdit->setObjectName(QStringLiteral("CommentEdit"));
    FCommentEdit->setTabChangesFocus(true);
    FCommentEdit->setMinimumHeight(60);
    FForm->addRow(QStringLiteral("&Titel:"), FTitleEdit);
    FForm->addRow(QStringLiteral("&Kommentar:"), FCommentEdit);
    resize(440, 320);
}

void TTitleCommentPropertiesBaseDialog::LoadValues()
{
    StringsIntoEditField(FTitleEdit, Keys::titl);
    StringsIntoEditField(FCommentEdit, Keys::kmnt);
}

void TTitleCommentPropertiesBaseDialog::StoreValues()
{
    StringsOutOfEditField(FTitleEdit, Keys::titl);
    StringsOutOfEditField(FCommentEdit, Keys::kmnt);
}

void TTitleCommentPropertiesBaseDialog::FocusFirst()
{
    // When the title shows mixed values, the focus goes to the tab bar instead of the title edit.
    if (ShowsMixedValues(FTitleEdit))
        Tabs()->setFocus();
    else
        FTitleEdit->setFocus();
}

QString TAreaPropertiesDialog::CaptionForms() const
{
    return QStringLiteral(
        "Eigenschaften des Fachgebiets|Eigenschaften der {0} Fachgebiete|Neues Fachgebiet");
}

QString TSubjectPropertiesDialog::CaptionForms() const
{
    return QStringLiteral("Eigenschaften des Themas|Eigenschaften der {0} Themen|Neues Thema");
}

// ---------------------------------------------------------------- questions

TQuestionPropertiesDialog::TQuestionPropertiesDialog(QWidget* parent)
    : TTitleCommentPropertiesBaseDialog(parent)
{
    // Severity is limited to 1..99 by the spin box. The check boxes use the revs bits set in
    // RevisionBoxes.
    setObjectName(QStringLiteral("QuestionPropertiesDialog"));
    FSeverityEdit = new QSpinBox;
    FSeverityEdit->setObjectName(QStringLiteral("SeverityEdit"));
    FSeverityEdit->setRange(1, 99);
    GeneralForm()->addRow(QStringLiteral("&Schwierigkeitsgrad:"), FSeverityEdit);
    FMarkedCheck = new QCheckBox(QStringLiteral("&Markiert"));
    FMarkedCheck->setObjectName(QStringLiteral("MarkedCheck"));
    FMarkedCheck->setIcon(Images::MenuIcon(Images::miSetMarker));
    FEditedCheck = new QCheckBox(QStringLiteral("&Bearbeitet"));
    FEditedCheck->setObjectName(QStringLiteral("EditedCheck"));
    FEditedCheck->setIcon(Images::MenuIcon(38)); // "Set revision"
    GeneralForm()->addRow(FMarkedCheck);
    GeneralForm()->addRow(FEditedCheck);

    FDomainsSheet = new QWidget;
    FDomainsSheet->setObjectName(QStringLiteral("DomainsSheet"));
    auto* grid = new QGridLayout(FDomainsSheet);
    // Sixteen boxes in two columns of eight: box j goes to row j % 8, column j / 8. For example, j
    // = 9 lands in row 1, column 1. They are named DomainCheck01 to DomainCheck16.
    for (int j = 0; j < 16; ++j) {
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("DomainCheck%1").arg(j + 1, 2, 10, QLatin1Char('0')));
        grid->addWidget(box, j % 8, j / 8);
        FDomainChecks[j] = box;
    }
    auto* all = new QPushButton(QStringLiteral("A&lle"));
    all->setObjectName(QStringLiteral("AllDomainsButton"));
    auto* none = new QPushButton(QStringLiteral("&Keiner"));
    none->setObjectName(QStringLiteral("NoDomainButton"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(all);
    row->addWidget(none);
    grid->addLayout(row, 8, 0, 1, 2);
    // Sets only enabled boxes, and drops the third state first, so a partial box becomes a
    // definite value.
    auto setAll = [this](bool checked) {
        for (QCheckBox* box : FDomainChecks)
            if (box->isEnabled()) {
                box->setTristate(false);
                box->setChecked(checked);
            }
    };
    connect(all, &QPushButton::clicked, this, [setAll] { setAll(true); });
    connect(none, &QPushButton::clicked, this, [setAll] { setAll(false); });
    Tabs()->addTab(FDomainsSheet, QStringLiteral("Bereiche"));
}

QString TQuestionPropertiesDialog::CaptionForms() const
{
    return QStringLiteral("Eigenschaften der Aufgabe|Eigenschaften der {0} Aufgaben|Neue Aufgabe");
}

std::vector<std::pair<QCheckBox*, int>> TQuestionPropertiesDialog::RevisionBoxes() const
{
    // Bit 0 of revs is the marked flag, bit 1 the edited flag.
    return {{FMarkedCheck, 0}, {FEditedCheck, 1}};
}

std::vector<std::pair<QCheckBox*, int>> TQuestionPropertiesDialog::DomainBoxes() const
{
    std::vector<std::pair<QCheckBox*, int>> boxes;
    // Box j stands for bit j of berx.
    for (int j = 0; j < 16; ++j)
        boxes.emplace_back(FDomainChecks[j], j);
    return boxes;
}

void TQuestionPropertiesDialog::LoadValues()
{
    TTitleCommentPropertiesBaseDialog::LoadValues();
    NumberIntoSpinField(FSeverityEdit, Keys::grad, 1);
    BitsIntoCheckBoxes(RevisionBoxes(), Keys::revs);
    BitsIntoCheckBoxes(DomainBoxes(), Keys::berx);
    TTavObj* root = Document()->Root;
    // Each box label gets a mnemonic from this table followed by the catalog root's domain name.
    // For example, j = 10 gives "&B: " plus that name.
    static const char digits[] = "123456789ABCDEFG";
    for (int j = 0; j < 16; ++j)
        FDomainChecks[j]->setText(QStringLiteral("&%1: ").arg(QLatin1Char(digits[j])) +
                                  FromStored(ObjGetString(root, DomainNameKey(j))));
}

void TQuestionPropertiesDialog::StoreValues()
{
    TTitleCommentPropertiesBaseDialog::StoreValues();
    NumberOutOfSpinField(FSeverityEdit, Keys::grad, 1);
    BitsOutOfCheckBoxes(RevisionBoxes(), Keys::revs);
    BitsOutOfCheckBoxes(DomainBoxes(), Keys::berx);
}

QWidget* TQuestionPropertiesDialog::StartPageWidget(int page) const
{
    // Page 1 is the domains sheet; any other page falls back to the general sheet in Prepare.
    return page == 1 ? FDomainsSheet : nullptr;
}

// ---------------------------------------------------------------- the catalog

TCatalogPropertiesDialog::TCatalogPropertiesDialog(QWidget* parent)
    : TTitleCommentPropertiesBaseDialog(parent)
{
    setObjectName(QStringLiteral("CatalogPropertiesDialog"));
    FCopyrightEdit = new QLineEdit;
    FCopyrightEdit->setObjectName(QStringLiteral("CopyrightEdit"));
    GeneralForm()->addRow(QStringLiteral("&Copyright:"), FCopyrightEdit);
    FFontEdit = new QLineEdit;
    FFontEdit->setObjectName(QStringLiteral("FontEdit"));
    // The font edit only shows a description of the font; the "..." button changes it, and the
    // label's mnemonic goes to that button.
    FFontEdit->setReadOnly(true);
    FFontButton = new QPushButton(QStringLiteral("..."));
    FFontButton->setObjectName(QStringLiteral("FontButton"));
    FFontButton->setFixedWidth(32);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(FFontEdit, 1);
    fontRow->addWidget(FFontButton);
    auto* fontLabel = new QLabel(QStringLiteral("&Standardschriftart:"));
    fontLabel->setBuddy(FFontButton);
    GeneralForm()->addRow(fontLabel, fontRow);
    connect(FFontButton, &QPushButton::clicked, this, [this] { ChooseFont(); });

    FDomainsSheet = new QWidget;
    FDomainsSheet->setObjectName(QStringLiteral("DomainsSheet"));
    auto* grid = new QGridLayout(FDomainsSheet);
    static const char digits[] = "123456789ABCDEFG";
    // One row per domain: a mnemonic label bound to a one-character tag edit, and a name edit of
    // up to 32 characters.
    for (int j = 0; j < 16; ++j) {
        QString number = QStringLiteral("%1").arg(j + 1, 2, 10, QLatin1Char('0'));
        auto* tag = new QLineEdit;
        tag->setObjectName(QStringLiteral("Domain%1TagEdit").arg(number));
        tag->setMaxLength(1);
        tag->setFixedWidth(28);
        auto* name = new QLineEdit;
        name->setObjectName(QStringLiteral("Domain%1Edit").arg(number));
        name->setMaxLength(32);
        auto* label = new QLabel(QStringLiteral("&%1:").arg(QLatin1Char(digits[j])));
        label->setBuddy(tag);
        grid->addWidget(label, j, 0);
        grid->addWidget(tag, j, 1);
        grid->addWidget(name, j, 2);
        FTagEdits[j] = tag;
        FNameEdits[j] = name;
    }
    Tabs()->addTab(FDomainsSheet, QStringLiteral("Bereiche"));

    FProtectionSheet = new QWidget;
    FProtectionSheet->setObjectName(QStringLiteral("ProtectionSheet"));
    auto* protectionColumn = new QVBoxLayout(FProtectionSheet);
    FProtection = new TFileProtectionFrame;
    protectionColumn->addWidget(FProtection);
    Tabs()->addTab(FProtectionSheet, QStringLiteral("Schutz"));
    resize(480, 560);
}

QString TCatalogPropertiesDialog::CaptionForms() const
{
    // Callers in this document pass only the root, so only the one-object and new forms appear.
    return QStringLiteral("Eigenschaften des Fragenkataloges|+|Neuer Fragenkatalog");
}

void TCatalogPropertiesDialog::LoadValues()
{
    TTitleCommentPropertiesBaseDialog::LoadValues();
    StringsIntoEditField(FCopyrightEdit, Keys::cprt);
    TTavObj* root = Nodes().front();
    // Uses the stdf child when the root has one, and the default font otherwise. FFontChanged is
    // cleared so that only a choice made in this dialog is stored.
    FFont = HasChild(root, Keys::stdf) ? ObjGetFont(root, Keys::stdf) : DefaultLogFont();
    FFontChanged = false;
    FFontEdit->setText(QString::fromStdString(DescribeFont(FFont)));
    FFontButton->setEnabled(!IsReadOnly());
    TStoredText chars = ObjGetString(root, Keys::berz);
    for (int j = 0; j < 16; ++j) {
        FTagEdits[j]->setText(FromStored(DomainTag(chars, j)));
        FTagEdits[j]->setReadOnly(IsReadOnly());
        FTagEdits[j]->setModified(false);
        // Names go through the shared text loader, so their mixed and modified handling matches
        // the other line edits.
        StringsIntoEditField(FNameEdits[j], DomainNameKey(j));
    }
    // The protection frame works on the root as well; its passwords are stored by StorePasswords
    // inside the same transaction as the other values.
    FProtection->SetNode(root);
    FProtection->LoadPasswords();
}

void TCatalogPropertiesDialog::StoreValues()
{
    TTitleCommentPropertiesBaseDialog::StoreValues();
    StringsOutOfEditField(FCopyrightEdit, Keys::cprt);
    TTavObj* root = Nodes().front();
    // The font is written only after a choice, and only when the root has no stdf yet or a
    // different one.
    if (FFontChanged && (!HasChild(root, Keys::stdf) || ObjGetFont(root, Keys::stdf) != FFont))
        ObjSetFont(root, Keys::stdf, FFont);
    std::array<TStoredText, 16> tags;
    bool tagsChanged = false;
    for (int j = 0; j < 16; ++j) {
        // Each tag is the first character of the trimmed edit text, possibly empty. Any tag edit
        // the user touched marks the set as changed.
        tags[size_t(j)] = ToStored(FTagEdits[j]->text().trimmed().left(1));
        tagsChanged = tagsChanged || FTagEdits[j]->isModified();
    }
    // A catalog without domain characters keeps the default ones (1 to G)
    // unless a tag was typed; stored ones are always written with 16.
    if (tagsChanged || HasChild(root, Keys::berz))
        WriteString({root}, Keys::berz, MakeDomainChars(tags));
    for (int j = 0; j < 16; ++j)
        StringsOutOfEditField(FNameEdits[j], DomainNameKey(j));
    FProtection->StorePasswords();
}

QWidget* TCatalogPropertiesDialog::StartPageWidget(int page) const
{
    return page == 1 ? FDomainsSheet : page == 2 ? FProtectionSheet : nullptr;
}

void TCatalogPropertiesDialog::SetChosenFont(const TLogFont& font)
{
    // Marks the font as changed even when the same font was chosen again; StoreValues compares
    // before it writes.
    FFont = font;
    FFontChanged = true;
    FFontEdit->setText(QString::fromStdString(DescribeFont(FFont)));
}

void TCatalogPropertiesDialog::ChooseFont()
{
    TLogFont font = FFont;
    if (ChooseLogFont(this, font))
        SetChosenFont(font);
}

// Opens the non-native Qt font dialog on font's current values. On cancel, font is left as it was
// and false is returned.
bool ChooseLogFont(QWidget* parent, TLogFont& font)
{
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, ToQFont(font), parent, QString(),
                                        QFontDialog::DontUseNativeDialog);
    if (ok)
        font = FromQFont(chosen, font);
    return ok;
}

// ---------------------------------------------------------------- entry points

void SetPropertiesDialogHook(std::function<void(TPropertiesBaseDialog&)> hook)
{
    // Passing an empty function removes the hook.
    Hook() = std::move(hook);
}

TTavObj* ShowPropertiesDialog(std::unique_ptr<TPropertiesBaseDialog> dialog, TTavObjs nodes,
                              TTavObj* parent, int startPage, TTavObj* insertAfter)
{
    // The order matters: Init fixes the mode and nodes, Prepare loads the values, and placement
    // and hook run before exec. A failed Prepare returns null without showing anything.
    dialog->Init(std::move(nodes), parent, startPage, insertAfter);
    if (!dialog->Prepare())
        return nullptr;
    // Each dialog class keeps its own position and size.
    QString name = FormRegistryClassName(QString::fromLatin1(dialog->metaObject()->className()));
    LoadWindowPlacement(AppSettings(), QStringLiteral("Windows"), name, dialog.get());
    // A copy: the hook may replace itself.
    if (auto hook = Hook())
        hook(*dialog);
    // Tracks whether exec's nested event loop deletes the dialog.
    QPointer<TPropertiesBaseDialog> alive(dialog.get());
    bool accepted = dialog->exec() == QDialog::Accepted;
    if (!alive) {
        // The window it belonged to went while it showed, and took it along.
        (void)dialog.release();
        Abort();
    }
    // Placement is saved after a cancel too.
    SaveWindowPlacement(AppSettings(), QStringLiteral("Windows"), name, dialog.get());
    if (!accepted || dialog->Nodes().empty())
        return nullptr;
    // In add mode this is the new node; in the edit modes it is the last edited node.
    return dialog->Nodes().back();
}

bool EditAreaProperties(const TTavObjs& nodes)
{
    // The pointer becomes a bool, so true means accepted with at least one node.
    return ShowPropertiesDialog(Make<TAreaPropertiesDialog>(), nodes, nullptr, 0, nullptr);
}

bool EditSubjectProperties(const TTavObjs& nodes)
{
    return ShowPropertiesDialog(Make<TSubjectPropertiesDialog>(), nodes, nullptr, 0, nullptr);
}

bool EditQuestionProperties(const TTavObjs& nodes, int startPage)
{
    return ShowPropertiesDialog(Make<TQuestionPropertiesDialog>(), nodes, nullptr, startPage,
                                nullptr);
}

TTavObj* AddNewArea(TTavObj* parent, TTavObj* insertAfter)
{
    return ShowPropertiesDialog(Make<TAreaPropertiesDialog>(), {}, parent, 0, insertAfter);
}

TTavObj* AddNewSubject(TTavObj* parent, TTavObj* insertAfter)
{
    return ShowPropertiesDialog(Make<TSubjectPropertiesDialog>(), {}, parent, 0, insertAfter);
}

bool ShowCatalogProperties(TTavFile* document, bool newCatalog)
{
    // Aborts when there is no document or root.
    if (!document || !document->Root)
        Abort();
    auto dialog = std::make_unique<TCatalogPropertiesDialog>(QApplication::activeWindow());
    // The new-catalog flag is set before ShowPropertiesDialog runs Init and Prepare.
    dialog->SetNewCatalog(newCatalog);
    return ShowPropertiesDialog(std::move(dialog), {document->Root}, nullptr, 0, nullptr);
}

bool EditCatalogProperties(TTavFile* document)
{
    return ShowCatalogProperties(document, false);
}

void NewCatalogProperties(TTavFile& document)
{
    // A cancelled properties dialog aborts the whole new-catalog step before the question is
    // asked.
    if (!ShowCatalogProperties(&document, true))
        Abort();
    int answer = UserInteraction().Message(
        TMsgKind::Confirmation,
        "Sollen in dem neuen Fragenkatalog\r\nReferenznummern verwaltet werden?",
        TMsgButtons::YesNoCancel);
    // Cancel aborts. No leaves reference numbers untouched. Yes turns them on for the document.
    if (answer == idCancel)
        Abort();
    if (answer == idYes)
        SetHasRefNos(&document, true);
}
