#pragma once
// The window of a long store operation: status text, "done of total" count
// and bar, and a button that cancels while it runs and closes when it is
// finished. It is shown like a modal window (the other windows are
// disabled) while the caller keeps running and asks it for cancellation.

#include "store/SearchEngine.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TProgressDialog : public QDialog, public ITavSearchProgress {
    Q_OBJECT
public:
    explicit TProgressDialog(QWidget* parent = nullptr);
    ~TProgressDialog() override;

    // ITavSearchProgress
    void Start(const std::string& caption) override;
    void Stop() override;
    void SetStatus(const std::string& text, bool finished) override;
    void SetTotal(int total) override;
    void SetDone(int done) override;
    bool Cancelled() override;
    void WaitForClose() override;
    void SetFound(int) override {}
    void InformationBeep() override;

    bool IsFinished() const { return FPending.Finished; }
    QLabel* StatusLabel() const { return FStatusLabel; }
    QLabel* SearchedInfo() const { return FSearchedInfo; }
    QLabel* SearchedCount() const { return FSearchedCount; }
    QPushButton* CancelButton() const { return FCancelButton; }
    QProgressBar* ProgressBar() const { return FProgressBar; }

signals:
    // The operation has finished; the window waits to be closed.
    void Finished();

protected:
    struct TStatus {
        int Done = 0;
        int Total = 0;
        QString Text;
        bool Finished = false;
    };
    // Shows the pending status (at the timer, and at once where asked).
    virtual void Refresh();
    // Lets pending messages run, not more often than every few milliseconds.
    void Pump(bool force);
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    QString FRunningText = QStringLiteral("Vorgang läuft...");
    QString FCountLabels[2] = {QStringLiteral("Bisher bearbeitet:"),
                               QStringLiteral("Insgesamt bearbeitet:")};
    QString FCountFormats[2] = {QStringLiteral("{0} von {1}"), QStringLiteral("{1}")};
    TStatus FPending;
    TStatus FShown;
    QLabel* FStatusLabel;
    QLabel* FSearchedInfo;
    QLabel* FSearchedCount;
    QProgressBar* FProgressBar;
    QPushButton* FCancelButton;
    QWidget* FCountsPanel;
    QTimer* FUpdateTimer;

private:
    bool FStarted = false;
    bool FCancelled = false;
    bool FClosed = false;
    bool FShownOnce = false;
    QWidget* FFocusBefore = nullptr;
    qint64 FLastPump = 0;
};

// The window of the full-text search, with the number of questions found.
class TSearchProgressForm : public TProgressDialog {
    Q_OBJECT
public:
    explicit TSearchProgressForm(QWidget* parent = nullptr);

    void SetFound(int found) override;
    QLabel* FoundInfo() const { return FFoundInfo; }
    QLabel* FoundCount() const { return FFoundCount; }

protected:
    void Refresh() override;

private:
    QLabel* FFoundInfo;
    QLabel* FFoundCount;
    int FFoundPending = 0;
    int FFoundShown = -1;
};
