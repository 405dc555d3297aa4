#pragma once
// The rules of a running learning session, without a window: the random
// question order (questions not yet rated while the runner lives come
// first), the participants in turn, the states "question shown" and "answer
// shown", the rating buttons' enabled and pressed states, recording each
// rating at once, and what a deletion in the catalog does to the running
// list. The session window shows this state, plays the sounds the
// transitions name, and turns keys and clicks into the calls below.

#include "store/SessionSetup.h"
#include "store/TavObj.h"

#include <string>
#include <vector>

class TTavFile;

// Fills `questions` with the questions of the catalog that pass the filter,
// in random order: those not in `used` first; when every passing question is
// in `used`, all of them, and `used` is emptied.
void BuildQuestionList(TTavObj* catalogRoot, const TSessionSelection& filter, TTavObjs& questions,
                       TTavObjs& used);

// The session sounds, numbered as the sound settings number them.
enum TSessionSound {
    sndNone = 0,
    sndClick = 1,
    sndQuestion = 2,
    sndAnswer = 3,
    sndCorrect = 4,
    sndMedium = 5,
    sndWrong = 6,
};

class TSessionRunner {
public:
    enum TRunState { rsStopped = 0, rsQuestion = 1, rsAnswer = 2 };

    explicit TSessionRunner(TTavFile& session);

    // The catalog the window opened for the session (its root), or none.
    // Another catalog stops a running session and forgets the questions
    // rated so far.
    void SetCatalog(TTavObj* catalogRoot);
    TTavObj* Catalog() const { return FCatalog; }
    TTavFile& Session() const { return FSession; }

    // Starts: collects the active participants, loads filter and grading,
    // builds the question order and shows the first question. Messages and
    // the question for too few questions go through the user interaction;
    // then the result is sndNone and the session stays stopped. Started:
    // sndQuestion. Clears the session's undo history.
    TSessionSound Start();
    void Stop();
    int State() const { return FState; }
    bool Running() const { return FState != rsStopped; }

    const TSessionRating& Rating() const { return FRating; }
    const TTavObjs& Questions() const { return FQuestions; }
    int QuestionIndex() const { return FQuestionIndex; }
    TTavObj* CurrentQuestion() const;
    const std::vector<TSessionParticipant>& Participants() const { return FParticipants; }
    int ParticipantIndex() const { return FParticipantIndex; }
    const TSessionParticipant* CurrentParticipant() const;
    // The stored byte of the current question for the current participant
    // (r + 1, 0 = not rated), and its hint "(letzte Note: 2)".
    int LastRatingByte() const;
    std::string LastRatingHint() const;
    // Questions rated while the runner lives (kept across stop and start).
    const TTavObjs& UsedQuestions() const { return FUsed; }

    // "Weiter": whether it is enabled, and pressing it. A disabled "Weiter"
    // does nothing (sndNone, no change). In the question state it shows the
    // answer: `evaluated` is the points of the multiple-choice answer out of
    // Rating().Top(), -1 for a question without boxes; a computed rating is
    // recorded at once. In the answer state it records the chosen rating
    // (text questions) and moves to the next participant and question.
    // Returns the sound of the new state (the click is the window's).
    bool CanForward() const;
    TSessionSound Forward(int evaluated = -1);

    // Rating buttons in the answer state (r = 0..Top()).
    bool RatingPanelEnabled() const { return FState == rsAnswer; }
    bool RatingEnabled(int r) const;
    // The pressed button's rating, or -1.
    int PressedRating() const { return FPressed; }
    // A click on (or the key of) rating r: presses it when enabled, which
    // enables "Weiter". False when it is disabled (the window beeps).
    bool ChooseRating(int r);
    // The multiple-choice rating of the shown answer, or -1.
    int ComputedRating() const { return FComputed; }

    // A node of the catalog is about to be deleted: the questions at or
    // below it leave the question list and the used list. True when the
    // current question was among them; the window then shows the state
    // anew (the next question, or the end of the session).
    bool CatalogNodeDeleting(TTavObj* node);

private:
    TSessionSound ShowQuestion();
    TSessionSound ShowAnswer(int evaluated);
    void RecordRating(int v);

    TTavFile& FSession;
    TTavObj* FCatalog = nullptr;
    int FState = rsStopped;
    TSessionRating FRating;
    TSessionSelection FFilter;
    TTavObjs FQuestions;
    TTavObjs FUsed;
    int FQuestionIndex = 0;
    std::vector<TSessionParticipant> FParticipants;
    int FParticipantIndex = 0;
    int FPressed = -1;
    int FComputed = -1;
    bool FForwardEnabled = false;
};
