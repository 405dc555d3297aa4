#pragma once
// The window "Druck läuft..." while a book prints: the phase, the question,
// area and topic being printed, a progress bar and a cancel button. Asking
// whether cancel was pressed lets the user interface run pending events.

#include "printing/PrintAsBook.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TPrintProgressForm : public QDialog, public IBookProgress {
    Q_OBJECT
public:
    explicit TPrintProgressForm(QWidget* parent = nullptr);

    void SetPhase(const QString& text, bool final) override;
    void SetTotal(int total) override;
    void SetPosition(int position) override;
    void SetAreaTitle(const QString& title) override;
    void SetTopicTitle(const QString& title) override;
    bool CancelRequested() override;

    QPushButton* CancelButton() const { return FCancel; }

protected:
    void reject() override;

private:
    QLabel* FPhase;
    QLabel* FQuestion;
    QLabel* FArea;
    QLabel* FTopic;
    QProgressBar* FBar;
    QPushButton* FCancel;
    bool FCancelled = false;
    int FTotal = 0;
};

class QPrinter;
class TTavObj;

// Prints the node's questions as a book on the printer with the progress
// window open; errors and cancellation are passed on.
void PrintBookWithProgress(TTavObj* node, QPrinter& printer, QWidget* parent);
