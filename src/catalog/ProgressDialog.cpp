/*
 * Shows the progress of a long operation that runs on the caller's stack, not in the event loop.
 * The operation calls SetTotal, SetDone and Cancelled. These record values in FPending and let
 * pending events run at most every 15 ms. A 250 ms timer, SetStatus and SetFound copy FPending
 * onto the widgets through Refresh, which only rewrites what differs from FShown. Start must come
 * first: it makes the window application-modal, and Stop hides it and hands the focus back. The
 * button, the close box and Escape only set FCancelled, which the operation reads.
 * TSearchProgressForm adds a row with the found count to the same grid.
 */
#include "catalog/ProgressDialog.h"

#include "shell/Images.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Pending messages run at most this often while the operation asks.
constexpr qint64 PumpInterval = 15;

// Hands the plural count, the format and the done and total values to NewFormat, converting
// between QString and std::string on each side.
QString Format(int count, const QString& format, int done, int total)
{
    return QString::fromStdString(NewFormat(count, format.toStdString(), {done, total}));
}

} // namespace

// Labels start with the base texts. FCountLabels is already initialised at this point, since
// member initialisers run before the body. A subclass that replaces the texts must also write them
// into the labels again.
TProgressDialog::TProgressDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(QStringLiteral("Vorgang läuft"));
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget;
    auto* page = new QWidget;
    pages->addTab(page, QStringLiteral("Fortschritt"));
    auto* pageLayout = new QHBoxLayout(page);
    auto* picture = new QLabel;
    picture->setPixmap(Images::MenuIcon(Images::miSearch).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop);
    pageLayout->addWidget(picture);
    auto* right = new QVBoxLayout;
    FStatusLabel = new QLabel(FRunningText);
    FStatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    right->addWidget(FStatusLabel);
    FCountsPanel = new QWidget;
    auto* counts = new QGridLayout(FCountsPanel);
    counts->setContentsMargins(0, 0, 0, 0);
    FSearchedInfo = new QLabel(FCountLabels[0]);
    FSearchedInfo->setObjectName(QStringLiteral("SearchedInfo"));
    FSearchedCount = new QLabel(QStringLiteral("0 von 0"));
    FSearchedCount->setObjectName(QStringLiteral("SearchedCount"));
    counts->addWidget(FSearchedInfo, 0, 0);
    counts->addWidget(FSearchedCount, 0, 1);
    counts->setColumnStretch(1, 1);
    right->addWidget(FCountsPanel);
    FProgressBar = new QProgressBar;
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setRange(0, 1000);
    FProgressBar->setTextVisible(false);
    right->addWidget(FProgressBar);
    right->addStretch();
    pageLayout->addLayout(right, 1);
    layout->addWidget(pages);
    FCancelButton = new QPushButton(QStringLiteral("Abbrechen"));
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FCancelButton);
    layout->addLayout(buttons);
    // Clicking only records the request; the operation notices it at its next Cancelled call.
    connect(FCancelButton, &QPushButton::clicked, this, [this] { FCancelled = true; });
    FUpdateTimer = new QTimer(this);
    // The widgets show new counts at most about four times a second, however often SetDone is
    // called.
    FUpdateTimer->setInterval(250);
    connect(FUpdateTimer, &QTimer::timeout, this, [this] { Refresh(); });
    setMinimumWidth(360);
}

TProgressDialog::~TProgressDialog()
{
    // Stopping here ends modality and restores the focus even when the caller never called Stop.
    if (FStarted)
        Stop();
}

void TProgressDialog::Start(const std::string& caption)
{
    // Calling Start a second time without a Stop in between breaks this assertion.
    TAV_ASSERT(!FStarted);
    FStarted = true;
    if (!caption.empty())
        setWindowTitle(QString::fromStdString(caption));
    FPending = TStatus{};
    FShown = TStatus{0, 0, FRunningText, true}; // differs: the first refresh shows all
    // FShown.Text was given the same text, so the status label is only rewritten once the text
    // really changes.
    FPending.Text = FRunningText;
    FCancelled = false;
    // Remembered so that Stop can give the focus back to the widget that had it before.
    FFocusBefore = QApplication::focusWidget();
    setWindowModality(Qt::ApplicationModal);
    Refresh();
    show();
    raise();
    activateWindow();
    FCancelButton->setFocus();
    FUpdateTimer->start();
    // Forced, so the window gets painted before the operation carries on, whatever the time since
    // the last pump.
    Pump(true);
}

void TProgressDialog::Stop()
{
    // Returns early when not started, so the caller and the destructor may both call it.
    if (!FStarted)
        return;
    FStarted = false;
    FUpdateTimer->stop();
    hide();
    setWindowModality(Qt::NonModal);
    if (FFocusBefore) {
        if (QWidget* window = FFocusBefore->window())
            window->activateWindow();
        FFocusBefore->setFocus();
    }
}

// An empty text with finished set shows the default completion text. Refresh and a synchronous
// repaint follow at once, because the caller may not return to the event loop soon.
void TProgressDialog::SetStatus(const std::string& text, bool finished)
{
    FPending.Finished = finished;
    FPending.Text = text.empty() && finished ? QStringLiteral("Die Suche ist abgeschlossen")
                                             : QString::fromStdString(text);
    Refresh();
    repaint();
}

void TProgressDialog::SetTotal(int total)
{
    // Only recorded here; the timer, run from inside Pump, shows it within 250 ms.
    FPending.Total = total;
    Pump(false);
}

void TProgressDialog::SetDone(int done)
{
    FPending.Done = done;
    Pump(false);
}

bool TProgressDialog::Cancelled()
{
    // Pumping here lets a click on the button be processed while the operation runs.
    Pump(false);
    return FCancelled;
}

// After the work, shows the final state and emits Finished. It then spins a nested loop until the
// user cancels or closes (the button now reads "Schließen"), the application shuts down, or the
// window is hidden.
void TProgressDialog::WaitForClose()
{
    Refresh();
    emit Finished();
    while (!FCancelled && !QCoreApplication::closingDown() && isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TProgressDialog::InformationBeep()
{
    QApplication::beep();
}

// Rate-limits event processing. For calls at 100, 110 and 120 ms, events run at 100, the 110 call
// returns early (10 < 15), and they run again at 120. A forced call always runs and resets the
// clock.
void TProgressDialog::Pump(bool force)
{
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!force && now - FLastPump < PumpInterval)
        return;
    FLastPump = now;
    QCoreApplication::processEvents();
}

// Compares FPending with FShown field by field, so most timer ticks touch no widget. State 0 or 1
// picks the running or finished label and format. The bar is full when finished, 0 when total is
// 0, and otherwise done × maximum / total in 64 bits. For example, done 5,000,000 of total
// 10,000,000 gives an intermediate 5e9, which would overflow an int, and the result is 500 of
// 1000.
void TProgressDialog::Refresh()
{
    if (FPending.Text != FShown.Text)
        FStatusLabel->setText(FPending.Text);
    if (FPending.Finished != FShown.Finished)
        FCancelButton->setText(FPending.Finished ? QStringLiteral("Schließen")
                                                 : QStringLiteral("Abbrechen"));
    if (FPending.Done != FShown.Done || FPending.Total != FShown.Total ||
        FPending.Finished != FShown.Finished) {
        int state = FPending.Finished ? 1 : 0;
        FSearchedInfo->setText(FCountLabels[state]);
        FSearchedCount->setText(
            Format(FPending.Done, FCountFormats[state], FPending.Done, FPending.Total));
        int maximum = FProgressBar->maximum();
        FProgressBar->setValue(FPending.Finished ? maximum
                               : FPending.Total > 0
                                   ? int(int64_t(FPending.Done) * maximum / FPending.Total)
                                   : 0);
    }
    FShown = FPending;
}

void TProgressDialog::closeEvent(QCloseEvent* event)
{
    // The close box never closes the window: it counts as a cancel, and the caller decides when to
    // stop.
    FCancelled = true;
    event->ignore(); // Stop hides the window
}

void TProgressDialog::reject()
{
    // Escape would normally hide the dialog. Here it only flags the cancel, like the button.
    FCancelled = true;
}

// ---------------------------------------------------------------- the search

TSearchProgressForm::TSearchProgressForm(QWidget* parent) : TProgressDialog(parent)
{
    // The base constructor already put its own texts into the status and count labels, so each
    // replaced text is written into its label again here.
    setObjectName(QStringLiteral("SearchProgressForm"));
    setWindowTitle(QStringLiteral("Suche läuft"));
    FRunningText = QStringLiteral("Die Suche läuft...");
    FStatusLabel->setText(FRunningText);
    FCountLabels[0] = QStringLiteral("Bisher durchsucht:");
    FCountLabels[1] = QStringLiteral("Insgesamt durchsucht:");
    FSearchedInfo->setText(FCountLabels[0]);
    FFoundInfo = new QLabel(QStringLiteral("Bisher gefunden:"));
    FFoundInfo->setObjectName(QStringLiteral("FoundInfo"));
    FFoundCount = new QLabel(QStringLiteral("0"));
    FFoundCount->setObjectName(QStringLiteral("FoundCount"));
    // The base constructor gave FCountsPanel a QGridLayout, so the cast holds. The found row goes
    // in grid row 1, below the searched row.
    auto* counts = static_cast<QGridLayout*>(FCountsPanel->layout());
    counts->addWidget(FFoundInfo, 1, 0);
    counts->addWidget(FFoundCount, 1, 1);
}

void TSearchProgressForm::SetFound(int found)
{
    // Refreshes at once rather than waiting for the timer, and does not pump.
    FFoundPending = found;
    Refresh();
}

void TSearchProgressForm::Refresh()
{
    // Must be read before the base Refresh, which sets FShown to FPending. FFoundShown starts at
    // -1, so the first refresh always writes the found row.
    bool stateChanged = FPending.Finished != FShown.Finished;
    TProgressDialog::Refresh();
    if (FFoundPending == FFoundShown && !stateChanged)
        return;
    FFoundShown = FFoundPending;
    FFoundInfo->setText(FShown.Finished ? QStringLiteral("Insgesamt gefunden:")
                                        : QStringLiteral("Bisher gefunden:"));
    FFoundCount->setText(Format(FFoundShown, QStringLiteral("{0}"), FFoundShown, FShown.Total));
}
