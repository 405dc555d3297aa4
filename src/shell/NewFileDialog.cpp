/*
 * Shows one radio button per document kind and returns the kind the user clicks. The constructor
 * keeps its own copy of the class list and gives each button its vector index as id. The idClicked
 * handler maps a click back to its pair, stores the class and accepts the dialog. Choose runs the
 * dialog modally and reads Chosen afterwards.
 */
#include "shell/NewFileDialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

TNewFileDialog::TNewFileDialog(const std::vector<std::pair<const TTavFileClass*, QString>>& classes,
                               QWidget* parent)
    : QDialog(parent), FClasses(classes)
{
    setWindowTitle(QStringLiteral("Neue Datei anlegen"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral(" Dateityp "));
    auto* boxLayout = new QVBoxLayout(box);
    FGroup = new QButtonGroup(this);
    for (size_t i = 0; i < classes.size(); ++i) {
        auto* radio = new QRadioButton(classes[i].second);
        boxLayout->addWidget(radio);
        FGroup->addButton(radio, int(i));
    }
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    FOk = buttons->button(QDialogButtonBox::Ok);
    // OK stays disabled until a kind is clicked, so the dialog cannot be accepted through it while
    // FChosen is still null.
    FOk->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FGroup, &QButtonGroup::idClicked, this, [this](int id) {
        FChosen = FClasses[size_t(id)].first;
        FOk->setEnabled(true);
        accept();
    });
}

const TTavFileClass*
TNewFileDialog::Choose(const std::vector<std::pair<const TTavFileClass*, QString>>& classes)
{
    TNewFileDialog dialog(classes, QApplication::activeWindow());
    // Cancel, Escape and closing the window all reject, which gives nullptr.
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return dialog.Chosen();
}
