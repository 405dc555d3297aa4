#pragma once
// "Neue Datei anlegen": the choice of the kind of a new document. Clicking a
// kind chooses it and closes the dialog at once.

#include "store/TavFile.h"

#include <QDialog>

#include <utility>
#include <vector>

class QButtonGroup;
class QPushButton;

class TNewFileDialog : public QDialog {
    Q_OBJECT
public:
    TNewFileDialog(const std::vector<std::pair<const TTavFileClass*, QString>>& classes,
                   QWidget* parent = nullptr);
    const TTavFileClass* Chosen() const { return FChosen; }
    QButtonGroup* Group() const { return FGroup; }

    // Runs the dialog; none when cancelled.
    static const TTavFileClass*
    Choose(const std::vector<std::pair<const TTavFileClass*, QString>>& classes);

private:
    std::vector<std::pair<const TTavFileClass*, QString>> FClasses;
    QButtonGroup* FGroup;
    QPushButton* FOk;
    const TTavFileClass* FChosen = nullptr;
};
