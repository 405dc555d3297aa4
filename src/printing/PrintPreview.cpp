/*
 * Offers the three ways into exam printing: a modal preview, a print command that first asks for
 * the print range, and the range dialog itself. ChoosePrintMode builds a small dialog of three
 * radio buttons, each with an icon label; a double-click on either the icon or the button confirms
 * at once. A test hook kept in a function-local static can take the place of exec.
 * PrintExamDocument passes the chosen mode to a preview form that is never shown and prints from
 * it.
 */
#include "printing/PrintPreview.h"

#include "printing/PrintPreviewForm.h"
#include "shell/Images.h"
#include "store/TavObj.h"
#include "support/Errors.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace {

// The function-local static exists on first call from anywhere; while it holds an empty function
// the dialog runs through exec.
std::function<bool(QDialog&)>& ChooseModeHook()
{
    static std::function<bool(QDialog&)> hook;
    return hook;
}

// A label that checks its radio button when clicked and confirms the dialog
// when double-clicked.
class TModeIcon : public QLabel {
public:
    TModeIcon(QRadioButton* radio, QDialog* dialog) : FRadio(radio), FDialog(dialog) {}

protected:
    // A single press only selects; confirming needs the double-click below or OK.
    void mousePressEvent(QMouseEvent*) override { FRadio->setChecked(true); }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        FRadio->setChecked(true);
        FDialog->accept();
    }

private:
    QRadioButton* FRadio;
    QDialog* FDialog;
};

class TModeRadio : public QRadioButton {
public:
    TModeRadio(const QString& text, QDialog* dialog) : QRadioButton(text), FDialog(dialog) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        setChecked(true);
        FDialog->accept();
    }

private:
    QDialog* FDialog;
};

} // namespace

void SetChoosePrintModeHook(std::function<bool(QDialog&)> hook)
{
    ChooseModeHook() = std::move(hook);
}

bool ChoosePrintMode(int& mode, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ChoosePrintMode"));
    dialog.setWindowTitle(QStringLiteral("Druckbereich auswählen"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(QStringLiteral("Druckbereich"), &dialog);
    auto* grid = new QGridLayout(group);
    const char* captions[] = {"Fragen &und Antworten", "Nur &Fragen", "Nur &Antworten"};
    std::array<QRadioButton*, 3> radios{};
    for (int row = 0; row < 3; ++row) {
        radios[size_t(row)] = new TModeRadio(QString::fromUtf8(captions[row]), &dialog);
        radios[size_t(row)]->setObjectName(QStringLiteral("Radio%1").arg(row));
        auto* icon = new TModeIcon(radios[size_t(row)], &dialog);
        icon->setPixmap(Images::MenuIcon(62 + row).pixmap(16, 16));
        grid->addWidget(icon, row, 0);
        grid->addWidget(radios[size_t(row)], row, 1);
    }
    // Any mode outside 1..2 falls back to row 0, so a mode of 7 preselects "Fragen und Antworten".
    radios[size_t(mode >= 1 && mode <= 2 ? mode : 0)]->setChecked(true);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // With a hook set, its return value stands for the dialog's result and exec is never called.
    bool ok = ChooseModeHook() ? ChooseModeHook()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return false;
    // The result is read back from the radios, so row order must stay 0 both, 1 questions, 2
    // answers to match the captions.
    mode = radios[1]->isChecked() ? 1 : radios[2]->isChecked() ? 2 : 0;
    return true;
}

void ShowExamPreview(TTavExam* file, TTavObj* exam, QWidget* parent)
{
    if (!exam)
        return;
    TPrintPreviewForm form(file, exam, Keys::frgx, Keys::antx, parent);
    form.exec();
}

void PrintExamDocument(TTavExam* file, TTavObj* exam, QWidget* parent)
{
    if (!exam)
        return;
    int mode = 0;
    // Cancelling the range choice throws rather than returning, so nothing after it runs.
    if (!ChoosePrintMode(mode, parent))
        throw EAbort();
    // The form is built but never shown; its constructor already lays out the first sheet, and
    // Print lays out the rest through PageCount.
    TPrintPreviewForm form(file, exam, Keys::frgx, Keys::antx, parent);
    form.SetPrintMode(mode);
    form.Print();
}
