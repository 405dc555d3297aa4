#pragma once
// The window of a learning session: it runs the session over the session's
// catalog. A question is shown to the participant whose turn it is, then
// the answer; the participant's rating (chosen with the rating buttons or
// their keys, or computed from the multiple-choice boxes) is stored in the
// session document at once. The rules live in TSessionRunner; the window
// shows its state, plays the sounds and turns keys and clicks into calls.

#include "shell/EmptyEditor.h"

#include <memory>
#include <vector>

class QPushButton;
class TRtfLabel;
class TSessionRunner;
class TTextEditorFrame;
struct TSessionRating;

class TLearningSession : public TEmptyEditor {
    Q_OBJECT
public:
    explicit TLearningSession(QWidget* parent = nullptr);
    ~TLearningSession() override;

    // TEmptyEditor
    void CommitEdits() override;
    void RefreshView() override;
    void LoadPlacement() override;
    void SavePlacement() override;
    void DefaultBounds() override;
    void UpdateActions() override;

    // The commands.
    void StartSession();
    void StopSession();
    void EditProperties();
    void EditCurrentQuestion();
    // "Weiter": does nothing but the error beep while it is disabled.
    void Forward();
    // A click on (or the key of) the rating button for r.
    void ChooseRating(int r);

    TSessionRunner* Runner() const { return FRunner.get(); }
    bool Running() const;
    TTavFileRef CatalogRef() const { return FCatalog; }
    TTextEditorFrame* TextEditor() const { return FTextEditor; }
    TRtfLabel* TopLabel() const { return FTopLabel; }
    TRtfLabel* BottomLabel() const { return FBottomLabel; }
    QPushButton* ForwardButton() const { return FForwardButton; }
    QWidget* ResultPanel() const { return FResultPanel; }
    QWidget* SessionPanel() const { return FSessionPanel; }
    // The rating buttons by rating value.
    const std::vector<QPushButton*>& RatingButtons() const { return FButtons; }
    QString StatusText(int panel) const;
    // The error beeps so far (tests count them).
    int BeepCount() const { return FBeepCount; }

    struct TSessionActions {
        QAction* StartSession;
        QAction* StopSession;
        QAction* SessionProperties;
        QAction* SessionStatistics;
        QAction* SoundSetup;
        QAction* EditQuestion;
    };
    const TSessionActions& SessionActions() const { return FSessionActions; }

protected:
    void Notify(int code, TTavBaseClass* object) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TCatalogObserver;

    void CreateActions();
    void ApplyPanelColors();
    void RebuildButtons();
    // Shows the runner's state: question, answer or stopped.
    void ShowState();
    void ShowQuestionTexts();
    void ShowAnswerState();
    void UpdateButtons();
    void UpdateStatusBar();
    void PlaySound(int sound);
    void Beep();
    bool HandleKey(QKeyEvent* event);
    void CatalogNotify(int code, TTavBaseClass* object);
    void ObserveCatalog(const TTavFileRef& catalog);
    // Statistics, editing and properties need the catalog.
    bool RequireCatalog();
    const TSessionRating& CurrentRating() const;

    std::unique_ptr<TSessionRunner> FRunner;
    std::unique_ptr<TCatalogObserver> FCatalogObserver;
    TTavFileRef FCatalog;
    TTavObj* FShownQuestion = nullptr;
    int FShownState = 0;
    bool FForwarding = false;
    bool FRefreshPending = false;
    int FBeepCount = 0;

    QWidget* FSessionPanel;
    QWidget* FTopPanel;
    TRtfLabel* FTopLabel;
    TTextEditorFrame* FTextEditor;
    QWidget* FBottomPanel;
    TRtfLabel* FBottomLabel;
    QWidget* FResultPanel;
    QPushButton* FForwardButton;
    QWidget* FStoppedPanel;
    std::vector<QPushButton*> FButtons;
    class QLabel* FStatusPanels[3];
    class QToolBar* FSessionBar = nullptr;
    TSessionActions FSessionActions{};
};

// Registers the session window and the properties dialog of new sessions.
void RegisterSessionEditor();
