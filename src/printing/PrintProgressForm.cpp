/*
 * Modal progress window that the book printer drives through its progress interface. The job sets
 * the phase, the total, the position and the current area and topic, and it polls CancelRequested
 * between steps. Pressing cancel only sets a flag, through the overridden reject. The job sees
 * that flag at its next poll, and the poll runs pending events first so the click can arrive.
 */
#include "printing/PrintProgressForm.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TPrintProgressForm::TPrintProgressForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintProgressForm"));
    setWindowTitle(QStringLiteral("Druck läuft..."));
    // Window-modal, so the parent window takes no input while the job runs on the same thread as
    // this window.
    setWindowModality(Qt::WindowModal);
    FPhase = new QLabel;
    FQuestion = new QLabel;
    FArea = new QLabel;
    FTopic = new QLabel;
    FBar = new QProgressBar;
    FCancel = new QPushButton(QStringLiteral("Abbrechen"));
    FCancel->setObjectName(QStringLiteral("CancelButton"));
    // The click goes to the overridden reject, which only records the wish; the dialog stays open
    // until its owner destroys it.
    connect(FCancel, &QPushButton::clicked, this, &TPrintProgressForm::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Aufgabe:"), FQuestion);
    form->addRow(QStringLiteral("Fachgebiet:"), FArea);
    form->addRow(QStringLiteral("Thema:"), FTopic);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FPhase);
    layout->addLayout(form);
    layout->addWidget(FBar);
    layout->addWidget(FCancel, 0, Qt::AlignCenter);
    setMinimumWidth(360);
}

void TPrintProgressForm::SetPhase(const QString& text, bool final)
{
    FPhase->setText(text);
    // Once a phase is marked final, the cancel button is disabled and can no longer be pressed.
    FCancel->setEnabled(!final);
    // The job keeps the event loop busy between calls, so the new phase text is only painted if
    // events are run here.
    QCoreApplication::processEvents();
}

void TPrintProgressForm::SetTotal(int total)
{
    FTotal = total;
    // The range is at least 1: with a total of 0 the bar gets 0..1 and not 0..0, which
    // QProgressBar would show as a busy indicator.
    FBar->setRange(0, std::max(total, 1));
}

void TPrintProgressForm::SetPosition(int position)
{
    FBar->setValue(position);
    // For example, position 3 of a total of 10 shows "3 von 10".
    FQuestion->setText(QStringLiteral("%1 von %2").arg(position).arg(FTotal));
}

void TPrintProgressForm::SetAreaTitle(const QString& title)
{
    FArea->setText(title);
}

void TPrintProgressForm::SetTopicTitle(const QString& title)
{
    FTopic->setText(title);
}

bool TPrintProgressForm::CancelRequested()
{
    // A click on cancel is only delivered to reject while events run, so they are processed before
    // the flag is read.
    QCoreApplication::processEvents();
    return FCancelled;
}

void TPrintProgressForm::reject()
{
    // the job ends at its next step; the window closes with it
    FCancelled = true;
}

void PrintBookWithProgress(TTavObj* node, QPrinter& printer, QWidget* parent)
{
    // The window lives on the stack for the length of the call, and the book only holds its
    // address. If PrintCatalog throws, the window is destroyed as the exception leaves this
    // function.
    TPrintProgressForm progress(parent);
    progress.show();
    TPrintAsBook book(printer, &progress);
    book.PrintCatalog(node);
}
