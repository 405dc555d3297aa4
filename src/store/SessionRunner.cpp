/*
 * Runs a learning session over a catalog. Start loads participants, filter and grading from the
 * session root, and BuildQuestionList draws the question order. Forward then alternates between
 * the question state and the answer state until the list runs out. Participants take turns, one
 * per question. Ratings are written to the session as soon as they are fixed, and each rated
 * question joins FUsed, which outlives Stop and Start so that later runs favour unrated questions.
 * A catalog deletion prunes both lists so that no kept pointer outlives its node.
 */
#include "store/SessionRunner.h"

#include "store/SessionResults.h"
#include "store/TavFile.h"
#include "store/TavRandom.h"
#include "support/Messages.h"
#include "support/UserInteraction.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Picks the k-th of the still present positions 0..n-1 and removes it, in
// logarithmic time (a Fenwick tree over presence flags).
class TRemainingPositions {
public:
    // Builds the tree in O(n). Every slot starts at 1 and adds its sum to its parent i + (i & -i),
    // so FTree[i] counts the range ending at i. For n = 6, FTree[4] = 4 and FTree[6] = 2.
    explicit TRemainingPositions(int n) : FTree(size_t(n) + 1, 0)
    {
        for (int i = 1; i <= n; ++i) {
            FTree[size_t(i)] += 1;
            int parent = i + (i & -i);
            if (parent <= n)
                FTree[size_t(parent)] += FTree[size_t(i)];
        }
        // FTop becomes the highest power of two not above n (n = 6 gives 4). It is the first step
        // of the descent in Take; for n = 0 it stays 1.
        for (FTop = 1; FTop * 2 <= n; FTop *= 2) {
        }
    }

    // Returns the 0-based position of the k-th present entry (k counted from 0) and marks it
    // absent, so k must be below the number still present. With 5 present, Take(2) rejects
    // FTree[4] = 4, takes FTree[2] = 2 (k becomes 0), rejects FTree[3] = 1, and returns 2.
    int Take(int k)
    {
        int position = 0;
        for (int step = FTop; step > 0; step /= 2) {
            int next = position + step;
            // The descent keeps each step whose range count still fits in k, so position ends just
            // before the wanted entry.
            if (next < int(FTree.size()) && FTree[size_t(next)] <= k) {
                position = next;
                k -= FTree[size_t(next)];
            }
        }
        // Removes 1-based slot position + 1 from every range that covers it.
        for (int i = position + 1; i < int(FTree.size()); i += i & -i)
            FTree[size_t(i)] -= 1;
        return position;
    }

private:
    // 1-based, slot 0 unused: FTree[i] counts the present positions in the range of length i & -i
    // ending at i.
    std::vector<int> FTree;
    int FTop = 0;
};

} // namespace

// Walks areas, topics and questions by CatalogLevel 1, 2 and 3, skipping other levels with their
// subtrees; a null root gives an empty list. While any passing question is unused, the used ones
// are left out of this round.
void BuildQuestionList(TTavObj* catalogRoot, const TSessionSelection& filter, TTavObjs& questions,
                       TTavObjs& used)
{
    questions.clear();
    std::unordered_set<TTavObj*> usedSet(used.begin(), used.end());
    TTavObjs fresh, stale;
    for (TTavObj* area = catalogRoot ? catalogRoot->FirstChild() : nullptr; area;
         area = area->Next) {
        if (CatalogLevel(area) != 1)
            continue;
        for (TTavObj* topic = area->FirstChild(); topic; topic = topic->Next) {
            if (CatalogLevel(topic) != 2)
                continue;
            for (TTavObj* q = topic->FirstChild(); q; q = q->Next)
                if (CatalogLevel(q) == 3 && QuestionSelected(filter, q))
                    (usedSet.count(q) ? stale : fresh).push_back(q);
        }
    }
    // Every passing question was used already, so a new round takes all of them and used is
    // emptied.
    if (fresh.empty()) {
        fresh.swap(stale);
        used.clear();
    }
    Randomize();
    // Drawing fresh[i] and closing the gap, with the gap kept implicit.
    TRemainingPositions remaining(int(fresh.size()));
    questions.reserve(fresh.size());
    // Each round draws one of the n remaining entries and removes it. With 3 entries, drawing 1
    // and then 1 gives fresh[1], then fresh[2], and the final Take(0) gives fresh[0].
    for (int n = int(fresh.size()); n > 1; --n)
        questions.push_back(fresh[size_t(remaining.Take(Random(n)))]);
    if (!fresh.empty())
        questions.push_back(fresh[size_t(remaining.Take(0))]);
}

TSessionRunner::TSessionRunner(TTavFile& session) : FSession(session) {}

void TSessionRunner::SetCatalog(TTavObj* catalogRoot)
{
    if (catalogRoot == FCatalog)
        return;
    // The lists refer to nodes of the old catalog, which may go away with it.
    Stop();
    FQuestions.clear();
    FUsed.clear();
    FCatalog = catalogRoot;
}

TSessionSound TSessionRunner::Start()
{
    // Stopping first means every early return below leaves the runner stopped.
    Stop();
    FParticipants = SessionParticipants(FSession.Root, true);
    if (FParticipants.empty()) {
        ShowError("Sie haben keine(n) Teilnehmer für diese Prüfung aktiviert! Rufen Sie dazu den "
                  "Menüpunkt Lernsitzung/Einstellungen auf und wählen Sie mindestens einen "
                  "Teilnehmer aus.");
        return sndNone;
    }
    LoadSessionSelection(FFilter, FSession.Root);
    FRating = LoadSessionRating(FSession.Root);
    FQuestionIndex = 0;
    FParticipantIndex = 0;
    if (!FCatalog) {
        ShowError("Kein Fragenkatalog ausgewählt!");
        return sndNone;
    }
    BuildQuestionList(FCatalog, FFilter, FQuestions, FUsed);
    if (FQuestions.empty()) {
        ShowError("Keine Fragen für die Prüfung ausgewählt! Rufen Sie dazu den Menüpunkt "
                  "Lernsitzung/Einstellungen auf und wählen Sie einen mit Aufgaben belegten "
                  "Katalogbereich aus.");
        return sndNone;
    }
    if (FQuestions.size() < FParticipants.size()) {
        std::string text = NewFormat("Sie haben {0} Prüfungsteilnehmer ausgewählt aber die "
                                     "Fragenauswahl umfasst nur {1} Fragen.\r\nMöchten Sie "
                                     "trotzdem fortfahren?",
                                     {int(FParticipants.size()), int(FQuestions.size())});
        if (UserInteraction().Message(TMsgKind::Confirmation, text, TMsgButtons::YesNo) != idYes)
            return sndNone;
    }
    FState = rsQuestion;
    FSession.Undo->ClearHistory();
    return ShowQuestion();
}

void TSessionRunner::Stop()
{
    FState = rsStopped;
    FPressed = -1;
    FComputed = -1;
    FForwardEnabled = false;
}

TTavObj* TSessionRunner::CurrentQuestion() const
{
    if (!Running() || FQuestionIndex >= int(FQuestions.size()))
        return nullptr;
    return FQuestions[size_t(FQuestionIndex)];
}

const TSessionParticipant* TSessionRunner::CurrentParticipant() const
{
    if (!Running() || FParticipantIndex >= int(FParticipants.size()))
        return nullptr;
    return &FParticipants[size_t(FParticipantIndex)];
}

int TSessionRunner::LastRatingByte() const
{
    TTavObj* question = CurrentQuestion();
    const TSessionParticipant* participant = CurrentParticipant();
    if (!question || !participant)
        return 0;
    return StoredRatingByte(participant->Node, QuestionNumbersOf(question));
}

std::string TSessionRunner::LastRatingHint() const
{
    return ::LastRatingHint(FRating, LastRatingByte());
}

bool TSessionRunner::CanForward() const
{
    return Running() && FForwardEnabled;
}

TSessionSound TSessionRunner::Forward(int evaluated)
{
    if (!CanForward())
        return sndNone;
    if (FState == rsQuestion)
        return ShowAnswer(evaluated);
    // A computed rating was already recorded in ShowAnswer, so only a pressed rating of a question
    // without boxes is written here.
    if (FComputed < 0 && FPressed >= 0)
        RecordRating(FPressed);
    // Both indexes advance together and ShowQuestion wraps the participant index. With 2
    // participants, questions 0, 1 and 2 go to participants 0, 1 and 0.
    ++FParticipantIndex;
    ++FQuestionIndex;
    return ShowQuestion();
}

bool TSessionRunner::RatingEnabled(int r) const
{
    if (FState != rsAnswer || r < 0 || r > FRating.Top())
        return false;
    // With a computed multiple-choice rating only that button is enabled; otherwise all of
    // 0..Top() are.
    return FComputed < 0 || r == FComputed;
}

bool TSessionRunner::ChooseRating(int r)
{
    if (!RatingEnabled(r))
        return false;
    FPressed = r;
    FForwardEnabled = true;
    return true;
}

bool TSessionRunner::CatalogNodeDeleting(TTavObj* node)
{
    // A null entry counts as gone, so the nulled slots of asked questions pass through. FUsed is
    // pruned even while stopped, since it outlives runs.
    auto gone = [node](TTavObj* q) { return q && IsSameOrBelow(q, node); };
    FUsed.erase(std::remove_if(FUsed.begin(), FUsed.end(), gone), FUsed.end());
    if (!Running())
        return false;
    bool current = gone(CurrentQuestion());
    // Questions already asked keep their places (the counts shown stay) but
    // no longer refer to the node.
    for (int i = 0; i < FQuestionIndex && i < int(FQuestions.size()); ++i)
        if (gone(FQuestions[size_t(i)]))
            FQuestions[size_t(i)] = nullptr;
    // From the current index on, gone questions are erased. If the current one goes, the next
    // remaining question slides into FQuestionIndex.
    FQuestions.erase(std::remove_if(FQuestions.begin() + FQuestionIndex, FQuestions.end(), gone),
                     FQuestions.end());
    if (current)
        ShowQuestion();
    return current;
}

TSessionSound TSessionRunner::ShowQuestion()
{
    if (FParticipantIndex >= int(FParticipants.size()))
        FParticipantIndex = 0;
    if (FQuestionIndex >= int(FQuestions.size())) {
        Stop();
        ShowInfo("Alle Fragen sind durchgearbeitet!");
        return sndNone;
    }
    FState = rsQuestion;
    FPressed = -1;
    FComputed = -1;
    FForwardEnabled = true;
    LastRatingByte(); // a damaged rating node is reported when the question is shown
    return sndQuestion;
}

TSessionSound TSessionRunner::ShowAnswer(int evaluated)
{
    FState = rsAnswer;
    FPressed = -1;
    FForwardEnabled = false;
    if (evaluated < 0) {
        FComputed = -1;
        return sndAnswer;
    }
    int top = FRating.Top();
    // Points above the top are capped. With Top 5, evaluated 7 records 5 and sounds correct, 3
    // sounds medium and 0 sounds wrong.
    int c = std::min(evaluated, top);
    FComputed = c;
    FPressed = c;
    FForwardEnabled = true;
    RecordRating(c);
    return c == top ? sndCorrect : c > 0 ? sndMedium : sndWrong;
}

void TSessionRunner::RecordRating(int v)
{
    // A read-only session records nothing, and the question then does not join FUsed either.
    if (FSession.IsReadOnly())
        return;
    TTavObj* question = CurrentQuestion();
    const TSessionParticipant* participant = CurrentParticipant();
    if (!question || !participant)
        return;
    if (std::find(FUsed.begin(), FUsed.end(), question) == FUsed.end())
        FUsed.push_back(question);
    RecordSessionResult(FSession, participant->Node, question, v, SessionToday());
}
