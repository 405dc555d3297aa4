// Starting a learning session over a large catalog, and recording ratings.
//
//   bench_session [--cli PATH] [--dir DIR]
//
// Makes a catalog of 20,000 questions (20 subject areas, 50 topics each, 20
// questions each) through `quorvat-cli sample`, and a session on it with 30
// participants, each with a year of day records (one a day, three areas a
// day) and 2,000 rated questions. Then measures, best of three: opening
// catalog and session and starting the session over the whole catalog
// (participants, filter, question order); building the question order again
// while 10,000 questions count as rated in this window; and recording one
// rating (rating byte and day record, with an observer that receives every
// notification), the worst of 200 ratings on the day that already has a record.

#include "BenchUtil.h"
#include "store/SessionResults.h"
#include "store/SessionRunner.h"
#include "store/TavOpen.h"
#include "store/TavSession.h"
#include "support/UserInteraction.h"

#include <cstdio>

namespace {

using namespace Bench;

class TCountingObserver : public ITavFileObserver {
public:
    long Count = 0;
    void TavFileNotify(int, TTavBaseClass*) override { ++Count; }
};

TTavObjs AllQuestions(TTavObj* root)
{
    TTavObjs list;
    for (TTavObj* q = NextQuestion(root); q; q = NextQuestion(q))
        list.push_back(q);
    return list;
}

void MakeSession(const std::string& catalogName, const std::string& sessionName)
{
    auto catalog = OpenTavDocument(catalogName, TOpenMode::ReadOnly);
    TTavObjs questions = AllQuestions(catalog->Root);
    auto session = TTavFile::CreateNew(TTavSession::ClassInfo());
    session->SetFileName(sessionName);
    TSessionSettings settings;
    settings.CatalogFileName = catalogName;
    settings.Selection.Flags |= TSessionSelection::sfWholeCatalog;
    for (int p = 1; p <= 30; ++p)
        settings.Participants.push_back({nullptr, "Teilnehmer " + std::to_string(p), true});
    StoreSessionSettings(*session, settings, TResultsLoss::None);
    auto participants = SessionParticipants(session->Root, false);
    size_t next = 0;
    for (size_t p = 0; p < participants.size(); ++p) {
        // A year of school days: one record a day with three areas.
        for (int day = 0; day < 365; ++day) {
            uint32_t date = PackDate(2025, 1 + day / 31 % 12, 1 + day % 28);
            if (FindDayRecord(participants[p].Node, date))
                continue;
            for (int k = 0; k < 3; ++k) {
                TTavObj* q = questions[(next += 7919) % questions.size()];
                WriteRating(participants[p].Node, QuestionNumbersOf(q), int(next % 6), date);
            }
        }
        for (int k = 0; k < 2000; ++k) {
            TTavObj* q = questions[(next += 7919) % questions.size()];
            WriteRating(participants[p].Node, QuestionNumbersOf(q), int(next % 6),
                        PackDate(2025, 12, 31));
        }
    }
    session->Undo->ClearHistory();
    session->SaveToFile(sessionName, false);
}

} // namespace

int main(int argc, char** argv)
{
    auto options = Options(argc, argv, {{"cli", "./tools/quorvat-cli"}, {"dir", "/tmp"}});
    std::string catalogName = options["dir"] + "/bench-session.kat";
    std::string sessionName = options["dir"] + "/bench-session.sit";
    if (!Shell(options["cli"] + " sample " + catalogName +
               " --areas 20 --topics 50 --questions 20 --text-bytes 2000"))
        return 1;
    MakeSession(catalogName, sessionName);
    Shell("cat " + catalogName + " " + sessionName + " > /dev/null");
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);

    size_t count = 0;
    double start = BestTime(3, [&] {
        auto catalog = OpenTavDocument(catalogName, TOpenMode::ReadOnly);
        auto session = OpenTavDocument(sessionName, TOpenMode::ReadWrite);
        TSessionRunner runner(*session);
        runner.SetCatalog(catalog->Root);
        if (runner.Start() != sndQuestion)
            std::fprintf(stderr, "session did not start\n");
        count = runner.Questions().size();
    });
    std::printf("open catalog and session, start over %zu questions: %.3f s\n", count, start);

    auto catalog = OpenTavDocument(catalogName, TOpenMode::ReadOnly);
    auto session = OpenTavDocument(sessionName, TOpenMode::ReadWrite);
    TTavObjs all = AllQuestions(catalog->Root);
    TSessionSelection filter;
    filter.Flags |= TSessionSelection::sfWholeCatalog;
    double order = BestTime(3, [&] {
        TTavObjs questions, used(all.begin(), all.begin() + 10000);
        BuildQuestionList(catalog->Root, filter, questions, used);
        count = questions.size();
    });
    std::printf("question order with 10,000 rated in this window: %zu questions, %.3f s\n", count,
                order);

    TCountingObserver observer;
    session->AddObserver(&observer);
    TTavObj* participant = session->Root->FirstOfLetter('P');
    double worst = 0, total = 0;
    for (int k = 0; k < 200; ++k) {
        TTavObj* q = all[size_t(k * 97) % all.size()];
        auto begin = Clock::now();
        RecordSessionResult(*session, participant, q, k % 6, PackDate(2025, 12, 31));
        double t = Seconds(begin);
        worst = std::max(worst, t);
        total += t;
    }
    std::printf("record one rating: mean %.3f ms, worst %.3f ms (%ld notifications)\n",
                total / 200 * 1e3, worst * 1e3, observer.Count);
    session->RemoveObserver(&observer);
    return 0;
}
