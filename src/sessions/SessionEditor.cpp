// The session window: its panels, how it shows the runner's state, the
// keys, the rating buttons and the status bar.

#include "sessions/SessionEditor.h"

#include "sessions/StatisticsWindow.h"

#include "catalog/CatalogAction.h"
#include "exams/RtfLabel.h"
#include "richedit/RichEditText.h"
#include "sessions/SessionProperties.h"
#include "sessions/SessionResultButtons.h"
#include "sessions/Sound.h"
#include "shell/Commands.h"
#include "shell/Images.h"
#include "shell/ReferencedCatalog.h"
#include "shell/Settings.h"
#include "shell/TavFactory.h"
#include "shell/Themes.h"
#include "store/RefNos.h"
#include "store/SessionResults.h"
#include "store/SessionRunner.h"
#include "store/TavSession.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "textedit/TextEditorFrame.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// A title for the top label: the node's title, or "<kind> <index>".
std::string LevelTitle(TTavObj* node, const char* kinds)
{
    // The stored title wins; without one, the singular of the kind list and the node's index are
    // used.
    std::string title = ObjGetText(node, Keys::titl);
    if (!title.empty())
        return title;
    return NewFormat("{0} {1}", {SingularPlural(kinds, 1), node->IndexOfKind()});
}

} // namespace

// Follows the catalog while the session runs.
class TLearningSession::TCatalogObserver : public ITavFileObserver {
public:
    // Holds the window by reference; the window's destructor removes it from the catalog before
    // the window goes away.
    explicit TCatalogObserver(TLearningSession& window) : FWindow(window) {}
    void TavFileNotify(int code, TTavBaseClass* object) override
    {
        // An exception from the window is reported here and goes no further into the catalog
        // file's notification.
        try {
            FWindow.CatalogNotify(code, object);
        } catch (...) {
            ReportCurrentException();
        }
    }

private:
    TLearningSession& FWindow;
};

// Builds two alternative panes in one content widget. The session pane holds the top label, the
// read-only text frame and a bottom bar with rating buttons, hint and forward button. The other is
// the stopped pane. Only the stopped pane shows until a session starts.
TLearningSession::TLearningSession(QWidget* parent) : TEmptyEditor(parent)
{
    setObjectName(QStringLiteral("LearningSession"));
    FCatalogObserver = std::make_unique<TCatalogObserver>(*this);

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);

    FSessionPanel = new QWidget;
    FSessionPanel->setObjectName(QStringLiteral("SessionPanel"));
    auto* sessionLayout = new QVBoxLayout(FSessionPanel);
    sessionLayout->setContentsMargins(0, 0, 0, 0);
    sessionLayout->setSpacing(0);

    FTopPanel = new QWidget;
    FTopPanel->setObjectName(QStringLiteral("TopPanel"));
    FTopPanel->setAutoFillBackground(true);
    auto* topLayout = new QHBoxLayout(FTopPanel);
    topLayout->setContentsMargins(8, 6, 8, 6);
    FTopLabel = new TRtfLabel;
    FTopLabel->setObjectName(QStringLiteral("TopLabel"));
    topLayout->addWidget(FTopLabel);

    FTextEditor = new TTextEditorFrame;
    FTextEditor->setObjectName(QStringLiteral("TextEditor"));
    FTextEditor->SetShowRuler(false);
    FTextEditor->SetReadOnly(true);

    FBottomPanel = new QWidget;
    FBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    FBottomPanel->setAutoFillBackground(true);
    auto* bottomLayout = new QHBoxLayout(FBottomPanel);
    bottomLayout->setContentsMargins(8, 6, 8, 6);
    FResultPanel = new QWidget;
    FResultPanel->setObjectName(QStringLiteral("ResultPanel"));
    FBottomLabel = new TRtfLabel;
    FBottomLabel->setObjectName(QStringLiteral("BottomLabel"));
    FForwardButton = new QPushButton(QStringLiteral("  &Weiter >"));
    FForwardButton->setObjectName(QStringLiteral("ForwardButton"));
    // The button never takes keyboard focus; keys stay with the text frame and the window's key
    // filter.
    FForwardButton->setFocusPolicy(Qt::NoFocus);
    bottomLayout->addWidget(FResultPanel, 0, Qt::AlignVCenter);
    bottomLayout->addSpacing(8);
    bottomLayout->addWidget(FBottomLabel, 1);
    bottomLayout->addSpacing(8);
    bottomLayout->addWidget(FForwardButton, 0, Qt::AlignVCenter);

    // Applied now and again whenever the theme changes.
    ApplyPanelColors();
    connect(&ThemeNotifier(), &TThemeNotifier::ThemeChanged, this, [this] { ApplyPanelColors(); });

    sessionLayout->addWidget(FTopPanel);
    sessionLayout->addWidget(FTextEditor, 1);
    sessionLayout->addWidget(FBottomPanel);

    FStoppedPanel = new QLabel;
    FStoppedPanel->setObjectName(QStringLiteral("StoppedPanel"));
    static_cast<QLabel*>(FStoppedPanel)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel*>(FStoppedPanel)->setWordWrap(true);

    contentLayout->addWidget(FSessionPanel, 1);
    contentLayout->addWidget(FStoppedPanel, 1);
    FSessionPanel->hide();
    SetContent(content);

    // Panel 0 stretches and carries the question. Panels 1 and 2 stay on the right as permanent
    // panels, at least 72 and 112 pixels wide and centred.
    static const struct {
        const char* Name;
        const char* Hint;
        int Width;
    } panels[3] = {
        {"StatusQuestion", nullptr, -1},
        {"StatusRefNo", "Referenznummer", 72},
        {"StatusDate", "Bearbeitungsdatum und -uhrzeit", 112},
    };
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel;
        label->setObjectName(QString::fromLatin1(panels[i].Name));
        if (panels[i].Hint)
            label->setToolTip(QString::fromUtf8(panels[i].Hint));
        if (panels[i].Width > 0) {
            label->setMinimumWidth(panels[i].Width);
            label->setAlignment(Qt::AlignCenter);
        }
        FStatusPanels[i] = label;
    }
    statusBar()->addWidget(FStatusPanels[0], 1);
    statusBar()->addPermanentWidget(FStatusPanels[1]);
    statusBar()->addPermanentWidget(FStatusPanels[2]);

    // Every user command goes through RunCommand.
    connect(FForwardButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { Forward(); }); });
    // Actions come first, then the buttons and the status bar, which read the runner and file
    // state.
    CreateActions();
    RebuildButtons();
    UpdateStatusBar();
    // An application-wide filter sees the key presses of every child widget of this window,
    // including the text frame's; eventFilter narrows them to this window.
    qApp->installEventFilter(this);
}

TLearningSession::~TLearningSession()
{
    // The filter and the catalog observer are removed before the members they reach go away.
    qApp->removeEventFilter(this);
    FTextEditor->Detach();
    ObserveCatalog(nullptr);
    FRunner.reset();
}

void TLearningSession::ApplyPanelColors()
{
    // Themed layouts give the panels a gradient from the panel colour to the
    // window's; the classic layout keeps the desktop's plain face.
    bool themed = EffectiveLayout() != lsClassic;
    for (QWidget* panel : {FTopPanel, FBottomPanel}) {
        QPalette p = panel->palette();
        if (themed) {
            // In object mode 0 is the panel's top edge and 1 its bottom. The top panel fades from
            // the lighter panel colour down to the window colour, and the bottom panel the other
            // way, so both fade toward the text.
            QLinearGradient gradient(0, 0, 0, 1);
            gradient.setCoordinateMode(QGradient::ObjectMode);
            // lighter(108) is 8 % brighter.
            QColor light = PanelColor().lighter(108);
            gradient.setColorAt(panel == FTopPanel ? 0 : 1, light);
            gradient.setColorAt(panel == FTopPanel ? 1 : 0, FormColor());
            p.setBrush(QPalette::Window, QBrush(gradient));
        } else {
            p.setBrush(QPalette::Window, FormColor());
        }
        panel->setPalette(p);
    }
}

void TLearningSession::CreateActions()
{
    TSessionActions& a = FSessionActions;
    a.StartSession = MakeAction(this, "StartSessionAction", QStringLiteral("&Start"),
                                QKeySequence(Qt::CTRL | Qt::Key_P));
    a.StopSession = MakeAction(this, "StopSessionAction", QStringLiteral("St&op"),
                               QKeySequence(Qt::CTRL | Qt::Key_B));
    a.SessionProperties =
        MakeAction(this, "SessionPropertiesAction", QStringLiteral("&Eigenschaften..."),
                   QKeySequence(Qt::CTRL | Qt::Key_E), Images::miProperties);
    a.SessionStatistics =
        MakeAction(this, "SessionStatisticsAction", QStringLiteral("St&atistik..."));
    a.SoundSetup = MakeAction(this, "SoundSetupAction", QStringLiteral("Klänge einrichten..."));
    a.EditQuestion = MakeAction(this, "EditQuestionAction", QStringLiteral("Aufgabe &bearbeiten"));
    a.StartSession->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    a.StopSession->setIcon(style()->standardIcon(QStyle::SP_MediaStop));

    // Each action runs its handler through RunCommand and then schedules an update of the window.
    auto run = [this](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this, [this, handler] {
            RunCommand(handler);
            ScheduleUpdate();
        });
    };
    run(a.StartSession, [this] { StartSession(); });
    run(a.StopSession, [this] { StopSession(); });
    run(a.SessionProperties, [this] { EditProperties(); });
    // Statistics need both the session file and its catalog; a missing catalog shows an error.
    run(a.SessionStatistics, [this] {
        if (!File() || !RequireCatalog())
            return;
        ShowSessionStatistics(*File(), FCatalog->GetFile(), this);
    });
    run(a.SoundSetup, [this] { ShowSoundSetup(this); });
    run(a.EditQuestion, [this] { EditCurrentQuestion(); });

    auto* menu = new QMenu(QStringLiteral("&Lernsitzung"), this);
    menu->setObjectName(QStringLiteral("SessionMenu"));
    menu->addActions({a.StartSession, a.StopSession});
    menu->addSeparator();
    menu->addActions({a.SessionProperties, a.SessionStatistics});
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    InsertMenu(menu);
    QMenu* file = FileMenu();
    QList<QAction*> fileActions = file->actions();
    // The sound setup goes before the file menu's last entry, followed by a separator; in an empty
    // menu both are appended.
    QAction* before = fileActions.isEmpty() ? nullptr : fileActions.last();
    file->insertAction(before, a.SoundSetup);
    file->insertSeparator(before);
    EditMenu()->addSeparator();
    EditMenu()->addAction(a.EditQuestion);
    connect(EditMenu(), &QMenu::aboutToShow, this, [this] { UpdateActions(); });

    FSessionBar = addToolBar(QStringLiteral("Lernsitzung"));
    FSessionBar->setObjectName(QStringLiteral("SessionBar"));
    FSessionBar->setIconSize(QSize(16, 16));
    FSessionBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FSessionBar->addActions({a.StartSession, a.StopSession});
    FSessionBar->addSeparator();
    FSessionBar->addActions({a.SessionProperties, a.SessionStatistics});
}

// Start, stop, properties and statistics exclude one another by the running state; question
// editing needs a running session.
void TLearningSession::UpdateActions()
{
    TEmptyEditor::UpdateActions();
    const TSessionActions& a = FSessionActions;
    bool shown = File() != nullptr;
    bool running = Running();
    EnableAction(a.StartSession, shown && !running);
    EnableAction(a.StopSession, running);
    EnableAction(a.SessionProperties, shown && !running);
    EnableAction(a.SessionStatistics, shown && !running);
    EnableAction(a.SoundSetup, true);
    EnableAction(a.EditQuestion, running && shown);
}

bool TLearningSession::Running() const
{
    return FRunner && FRunner->Running();
}

const TSessionRating& TLearningSession::CurrentRating() const
{
    // Without a runner a default-constructed rating is returned, kept static so the returned
    // reference stays valid.
    static const TSessionRating defaults;
    return FRunner ? FRunner->Rating() : defaults;
}

// ---------------------------------------------------------------- document

void TLearningSession::CommitEdits()
{
    // A running session ends before the base class commits edits.
    StopSession();
    TEmptyEditor::CommitEdits();
}

// Each refresh ends the session and builds a new runner for the current file. It then looks up the
// referenced catalog under the root's katr key. Giving up on the catalog leaves the runner with
// none.
void TLearningSession::RefreshView()
{
    StopSession();
    TEmptyEditor::RefreshView();
    ObserveCatalog(nullptr);
    FRunner.reset();
    TTavFile* file = File();
    if (file) {
        FRunner = std::make_unique<TSessionRunner>(*file);
        TTavFileRef catalog;
        try {
            catalog = OpenReferencedCatalog(file->Root, Keys::katr);
        } catch (const EAbort&) {
            // The user gave up locating the catalog: the session shows
            // without one.
        }
        // Observed before it reaches the runner, so deletions in the catalog are seen from then
        // on.
        ObserveCatalog(catalog);
        FRunner->SetCatalog(catalog ? catalog->GetFile()->Root : nullptr);
    }
    RebuildButtons();
    UpdateStatusBar();
    ScheduleUpdate();
}

void TLearningSession::ObserveCatalog(const TTavFileRef& catalog)
{
    // An equal reference changes nothing; otherwise the observer moves from the old catalog to the
    // new one.
    if (FCatalog == catalog)
        return;
    if (FCatalog)
        FCatalog->GetFile()->RemoveObserver(FCatalogObserver.get());
    FCatalog = catalog;
    if (FCatalog)
        FCatalog->GetFile()->AddObserver(FCatalogObserver.get());
}

void TLearningSession::Notify(int code, TTavBaseClass* object)
{
    TEmptyEditor::Notify(code, object);
    TTavFile* file = File();
    // Only notifications about nodes directly under this file's root count; codes from tnBusy on,
    // the file itself and nodes of other files are ignored.
    if (!file || !object || code >= tnBusy || object == static_cast<TTavBaseClass*>(file))
        return;
    auto* node = static_cast<TTavObj*>(object);
    if (node->File != file || node->Parent != file->Root)
        return;
    if (node->Key == Keys::katr &&
        (code == tnChanged || code == tnInserted || code == tnLostChild)) {
        // A new catalog: shown once the change is complete.
        if (!FRefreshPending) {
            // FRefreshPending folds a burst of notifications into a single deferred refresh.
            FRefreshPending = true;
            QTimer::singleShot(0, this, [this] {
                FRefreshPending = false;
                RunCommand([this] { RefreshView(); });
            });
        }
    } else if (node->Key == Keys::nsys && !Running()) {
        // A changed rating setting rebuilds the buttons only outside a session; a running session
        // keeps its rating.
        RebuildButtons();
    }
}

void TLearningSession::CatalogNotify(int code, TTavBaseClass* object)
{
    // Only deletions of catalog nodes during a session matter, and the runner says whether they
    // touch the current question.
    if (code != tnDeleting || !Running() || !FCatalog || !object ||
        object == static_cast<TTavBaseClass*>(FCatalog->GetFile()))
        return;
    auto* node = static_cast<TTavObj*>(object);
    if (!FRunner->CatalogNodeDeleting(node))
        return;
    // The current question goes: the text frame lets go of it now, and the
    // next one shows once the deletion is complete.
    FTextEditor->ShowObject(nullptr);
    FShownQuestion = nullptr;
    // The next state shows from the event loop, after the deletion has finished.
    QTimer::singleShot(0, this, [this] { RunCommand([this] { ShowState(); }); });
}

// ---------------------------------------------------------------- commands

bool TLearningSession::RequireCatalog()
{
    if (FCatalog)
        return true;
    ShowError("Kein Fragenkatalog ausgewählt!");
    return false;
}

void TLearningSession::StartSession()
{
    if (!File() || !FRunner || Running())
        return;
    // The shown question is forgotten, so ShowState reloads the text frame even for the same node.
    FShownQuestion = nullptr;
    FTopLabel->Clear();
    int sound = FRunner->Start();
    RebuildButtons();
    ShowState();
    // The runner's start sound plays after the first question is on screen.
    PlaySound(sound);
}

void TLearningSession::StopSession()
{
    if (FRunner && FRunner->Running())
        FRunner->Stop();
    // Callable at any time: the panes switch back only when a session was shown, while the status
    // bar and actions are refreshed in every case.
    if (FShownState != 0 || FSessionPanel->isVisible()) {
        FTextEditor->SetSessionMode(0);
        FTextEditor->ShowObject(nullptr);
        FSessionPanel->hide();
        FStoppedPanel->show();
        FShownQuestion = nullptr;
        FShownState = 0;
    }
    UpdateStatusBar();
    ScheduleUpdate();
}

void TLearningSession::EditProperties()
{
    if (!File() || Running())
        return;
    EditSessionProperties(*File(), false);
}

void TLearningSession::EditCurrentQuestion()
{
    if (!Running() || !RequireCatalog())
        return;
    TTavObj* question = FRunner->CurrentQuestion();
    ITavEditor* editor = OpenTavEditor(FCatalog);
    if (!editor || !question || !editor->SelectNode(question))
        ShowError("Aufgabe nicht gefunden (?)");
}

void TLearningSession::Forward()
{
    // FForwarding blocks a second Forward while the pause below runs its event loop.
    if (!Running() || FForwarding)
        return;
    // A disabled "Weiter" does nothing: Enter must not pass a text question
    // without a rating.
    if (!FForwardButton->isEnabled() || !FRunner->CanForward()) {
        Beep();
        return;
    }
    FForwarding = true;
    // The guard clears the flag on every way out, early returns and exceptions included.
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FForwarding};
    PlaySound(scClick);
    // A short pause that keeps the window responsive, so that the click is heard.
    QEventLoop pause;
    QTimer::singleShot(150, &pause, &QEventLoop::quit);
    // User input is held back during the pause, but timers and other events still run, so the
    // session can end meanwhile; the check below covers that.
    pause.exec(QEventLoop::ExcludeUserInputEvents);
    if (!Running())
        return;
    // Only a question state has boxes to score, against the rating's top value; otherwise -1 goes
    // to the runner.
    int evaluated = -1;
    if (FRunner->State() == TSessionRunner::rsQuestion)
        evaluated = FTextEditor->McBox()->Evaluate(FRunner->Rating().Top());
    int sound = FRunner->Forward(evaluated);
    ShowState();
    PlaySound(sound);
}

void TLearningSession::ChooseRating(int r)
{
    // Ratings count only while the answer is shown.
    if (!Running() || FRunner->State() != TSessionRunner::rsAnswer)
        return;
    // A refused rating beeps; the buttons are refreshed either way, so their checked state matches
    // the runner.
    if (!FRunner->ChooseRating(r)) {
        Beep();
        UpdateButtons();
        return;
    }
    UpdateButtons();
}

// ---------------------------------------------------------------- showing the state

void TLearningSession::ShowState()
{
    if (!FRunner || !FRunner->Running()) {
        StopSession();
        return;
    }
    if (!FSessionPanel->isVisible()) {
        FStoppedPanel->hide();
        FSessionPanel->show();
    }
    TTavObj* question = FRunner->CurrentQuestion();
    int state = FRunner->State();
    if (state == TSessionRunner::rsQuestion) {
        // The text frame reloads only for a new question or on coming from another state. Emptying
        // it first makes it drop the old node before the mode changes.
        if (question != FShownQuestion || FShownState != state) {
            FTextEditor->ShowObject(nullptr);
            FTextEditor->SetSessionMode(1);
            FTextEditor->ShowObject(question);
            FShownQuestion = question;
        }
        ShowQuestionTexts();
    } else {
        // In the answer state the same question stays loaded and only the mode switches to 2. A
        // new question is first loaded in mode 1, as in the question state.
        if (question != FShownQuestion) {
            FTextEditor->ShowObject(nullptr);
            FTextEditor->SetSessionMode(1);
            FTextEditor->ShowObject(question);
            FShownQuestion = question;
        }
        if (FTextEditor->SessionMode() != 2)
            FTextEditor->SetSessionMode(2);
        ShowAnswerState();
    }
    FShownState = state;
    UpdateButtons();
    UpdateStatusBar();
    ScheduleUpdate();
}

void TLearningSession::ShowQuestionTexts()
{
    TTavObj* q = FRunner->CurrentQuestion();
    const TSessionParticipant* participant = FRunner->CurrentParticipant();
    if (!q || !participant)
        return;
    TTavObj* topic = q->Parent;
    TTavObj* area = topic ? topic->Parent : nullptr;
    // The one-based position of area, topic and question: indices 0, 2 and 4 give "1.3.5"; a
    // missing level shows 0.
    std::string position =
        NewFormat("{0}.{1}.{2}", {area ? area->IndexOfKind() + 1 : 0,
                                  topic ? topic->IndexOfKind() + 1 : 0, q->IndexOfKind() + 1});
    // Text from the catalog and from the participant is escaped before it goes into the RTF.
    auto rtf = [](const std::string& text) { return StringToRtf(QString::fromStdString(text)); };
    std::string text = "Aufgabe " + std::to_string(FRunner->QuestionIndex() + 1) + " von " +
                       std::to_string(FRunner->Questions().size()) + " aus dem Bereich {\\b " +
                       rtf(area ? LevelTitle(area, "Fachgebiet|+e") : std::string()) + "} / {\\b " +
                       rtf(topic ? LevelTitle(topic, "Thema|Themen") : std::string()) + "} (" +
                       position + ")\\par\r\ngeht an {\\b " + rtf(participant->Name) + "} " +
                       rtf(FRunner->LastRatingHint());
    FTopLabel->SetRtfBody(text);
    // The box hint shows only when the question has a mcls child and the frame shows at least one
    // box.
    bool boxes = HasChild(q, Keys::mcls) && FTextEditor->McBox()->Count() > 0;
    FBottomLabel->SetRtfBody(
        boxes ? "Kreuzen Sie die richtige(n) Antwort(en) an und drücken Sie dann den Knopf "
                "{\\b Weiter}."
              : "Überlegen Sie sich Ihre Antwort und drücken Sie dann den Knopf {\\b Weiter}.");
}

void TLearningSession::ShowAnswerState()
{
    int c = FRunner->ComputedRating();
    // With no computed rating the user rates the answer, by grade or by points depending on the
    // rating.
    if (c < 0) {
        FBottomLabel->SetRtfBody(
            FRunner->Rating().Grades()
                ? "Beurteilen Sie Ihre Antwort und stellen Sie die Note ein. Drücken Sie dann "
                  "den Knopf {\\b Weiter}."
                : "Beurteilen Sie Ihre Antwort und stellen Sie die Punktzahl ein. Drücken Sie "
                  "dann den Knopf {\\b Weiter}.");
    } else if (c >= FRunner->Rating().Top()) {
        // A computed rating at or above the top value counts as correct and anything lower as not
        // correct; \cf2 and \cf1 pick the label's colours.
        FBottomLabel->SetRtfBody("Diese Antwort war {\\cf2\\b korrekt}. Drücken Sie den Knopf "
                                 "{\\b Weiter} für die nächste Frage.");
    } else {
        FBottomLabel->SetRtfBody("Diese Antwort war {\\cf1\\b nicht korrekt}. Drücken Sie den "
                                 "Knopf {\\b Weiter} für die nächste Frage.");
    }
}

void TLearningSession::RebuildButtons()
{
    // At least 28 pixels, or the font height plus 14 for larger fonts.
    int height = std::max(28, fontMetrics().height() + 14);
    TSessionRating rating = FRunner ? FRunner->Rating() : TSessionRating{};
    // Outside a session the rating is read from the file root, so the buttons follow edits of the
    // settings.
    if (File() && !Running())
        rating = LoadSessionRating(File()->Root);
    // The buttons are created anew on every call, and each is connected to the rating it stands
    // for.
    CreateSessionResultButtons(FResultPanel, rating, height, FButtons);
    for (QPushButton* button : FButtons) {
        int r = ResultButtonRating(button);
        connect(button, &QPushButton::clicked, this,
                [this, r] { RunCommand([this, r] { ChooseRating(r); }); });
    }
    FForwardButton->setFixedHeight(height);
    UpdateButtons();
}

void TLearningSession::UpdateButtons()
{
    // Outside the answer state the button panel is disabled as a whole and no button is checked.
    bool answer = Running() && FRunner->State() == TSessionRunner::rsAnswer;
    FResultPanel->setEnabled(answer);
    int pressed = answer ? FRunner->PressedRating() : -1;
    for (size_t r = 0; r < FButtons.size(); ++r) {
        QPushButton* button = FButtons[r];
        button->setChecked(int(r) == pressed);
        button->setEnabled(!answer || FRunner->RatingEnabled(int(r)));
    }
    FForwardButton->setEnabled(Running() && FRunner->CanForward());
}

QString TLearningSession::StatusText(int panel) const
{
    // An index outside 0 to 2 gives an empty string.
    return panel >= 0 && panel < 3 ? FStatusPanels[panel]->text() : QString();
}

void TLearningSession::UpdateStatusBar()
{
    // Every call starts from empty panels and sets only what the current case knows.
    for (QLabel* label : FStatusPanels)
        label->clear();
    QLabel* stopped = static_cast<QLabel*>(FStoppedPanel);
    if (!File()) {
        FStatusPanels[0]->setText(QStringLiteral("Keine Datei geöffnet"));
        stopped->setText(QStringLiteral("Keine Datei geladen."));
        return;
    }
    TTavObj* q = Running() ? FRunner->CurrentQuestion() : nullptr;
    // With no question shown, the stopped pane names the session file and the catalog and tells
    // how to start.
    if (!q) {
        FStatusPanels[0]->setText(QStringLiteral("Keine Aufgabe gestellt"));
        QString catalog = FCatalog ? FromUtf8(FCatalog->GetFile()->DisplayName())
                                   : QStringLiteral("Kein Fragenkatalog ausgewählt!");
        stopped->setText(QStringLiteral("<p><b>%1</b></p><p>%2</p><p>%3</p>")
                             .arg(FromUtf8(File()->DisplayName()).toHtmlEscaped(),
                                  catalog.toHtmlEscaped(),
                                  QStringLiteral("Starten Sie die Lernsitzung mit "
                                                 "<b>Lernsitzung / Start</b> (Strg+P).")));
        return;
    }
    FStatusPanels[0]->setText(FromUtf8(DescribeObject(q, false) + ": " + ObjDescription(q)));
    TTimeRef refNo = GetRefNo(q);
    // A zero reference number or stamp leaves its panel empty.
    if (!refNo.IsZero())
        FStatusPanels[1]->setText(FromUtf8(TimeRefMakeDisplay(refNo)));
    // The change stamp is read from the question's refe child and shown in the local short format.
    TTimeRef changed = ReadStamp(Child(q, Keys::refe));
    if (!changed.IsZero()) {
        TSystemTime t = TimeRefToLocal(changed);
        QDateTime when(QDate(t.Year, t.Month, t.Day), QTime(t.Hour, t.Minute, t.Second));
        QLocale locale;
        FStatusPanels[2]->setText(locale.toString(when, QLocale::ShortFormat));
    }
}

void TLearningSession::PlaySound(int sound)
{
    // Values of 0 or below mean no sound.
    if (sound > 0)
        TavPlaySound(sound);
}

void TLearningSession::Beep()
{
    // FBeepCount counts every beep.
    ++FBeepCount;
    QApplication::beep();
}

// ---------------------------------------------------------------- keys

bool TLearningSession::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses for widgets of this window during a session, and none while a modal dialog
    // is open; unhandled keys go on to the base class.
    if (event->type() == QEvent::KeyPress && Running() && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && !QApplication::activeModalWidget()) {
        bool handled = false;
        RunCommand([&] { handled = HandleKey(static_cast<QKeyEvent*>(event)); });
        if (handled)
            return true;
    }
    return TEmptyEditor::eventFilter(watched, event);
}

bool TLearningSession::HandleKey(QKeyEvent* event)
{
    // Shift and the keypad flag do not count, so Shift+letter and keypad Enter work; any other
    // modifier leaves the key to the shortcuts.
    Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier)
        return false;
    int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Forward();
        return true;
    }
    // Upper-casing makes 'a' and 'A' the same key; a key without exactly one character is not
    // handled.
    QString text = event->text().toUpper();
    if (text.size() != 1)
        return false;
    QChar c = text.at(0);
    if (FRunner->State() == TSessionRunner::rsQuestion) {
        int box = -1;
        // In the question state '1' to '9' give boxes 1 to 9 and '0' gives 10; ToggleAnswer takes
        // the zero-based index, and a refusal beeps.
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            box = c.unicode() - '1' + 1;
        else if (c == QLatin1Char('0'))
            box = 10;
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            box = c.unicode() - 'A' + 10;
        if (box < 0)
            return false;
        if (!FTextEditor->McBox()->ToggleAnswer(box - 1))
            Beep();
        return true;
    }
    // In the answer state a key picks the button whose caption accelerator it matches; with direct
    // keys on, the same key also moves forward.
    for (QPushButton* button : FButtons) {
        std::string caption = button->text().toStdString();
        char accelerator = CaptionAccelerator(caption);
        if (!accelerator || QChar::fromLatin1(accelerator) != c)
            continue;
        int r = ResultButtonRating(button);
        if (!FRunner->ChooseRating(r)) {
            Beep();
            return true;
        }
        UpdateButtons();
        if (FRunner->Rating().DirectKeys())
            Forward();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- placement

void TLearningSession::DefaultBounds()
{
    TEmptyEditor::DefaultBounds();
}

void TLearningSession::LoadPlacement()
{
    TEmptyEditor::LoadPlacement();
    // The text frame keeps its settings under the window's settings name plus ".TextEditor".
    FTextEditor->LoadSettings(SettingsName() + QStringLiteral(".TextEditor"));
}

void TLearningSession::SavePlacement()
{
    TEmptyEditor::SavePlacement();
    FTextEditor->SaveSettings(SettingsName() + QStringLiteral(".TextEditor"));
}

// ---------------------------------------------------------------- registration

void RegisterSessionEditor()
{
    // A new session file opens the properties dialog first; cancelling the dialog aborts.
    RegisterTavEditor(
        TTavSession::ClassInfo(), [] { return new TLearningSession; },
        [](TTavFile& session) {
            if (!EditSessionProperties(session, true))
                Abort();
        });
}
