// Opening the statistics of a learning session: 30 participants with a year
// of day records (every school day of 2025, eight ratings each) on the
// 20,000-question catalog. Measures, from documents just opened, the time
// to the first tab of the statistics window (the overall table computed,
// laid out and painted), and the table alone.
//
//   bench_statistics --cli ./tools/quorvat-cli --dir /tmp [--rounds 3]

#include "BenchUtil.h"

#include "sessions/StatisticsGrid.h"
#include "sessions/StatisticsWindow.h"
#include "store/CatalogNodes.h"
#include "store/SessionResults.h"
#include "store/SessionSetup.h"
#include "store/SessionStatistics.h"
#include "store/TavOpen.h"
#include "store/TavRandom.h"
#include "store/TavSession.h"

#include <QApplication>
#include <QPixmap>
#include <ctime>

namespace {

constexpr int Participants = 30;

// CPU seconds of this process (all threads): on a machine shared with other
// work the fairer figure beside the wall-clock time.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
// With 2025 having 261 weekdays, the session holds 261 × 30 × 8 = 62,640 ratings, the figure
// WriteSession prints.
constexpr int RatingsPerDay = 8;

void WriteSession(const std::string& catalogName, const std::string& sessionName)
{
    auto catalog = OpenTavDocument(catalogName, TOpenMode::ReadOnly);
    TTavObjs questions;
    for (TTavObj* q = NextQuestion(catalog->Root); q; q = NextQuestion(q))
        questions.push_back(q);
    auto session = TTavFile::CreateNew(TTavSession::ClassInfo());
    session->SetFileName(sessionName);
    TSessionSettings settings;
    settings.CatalogFileName = catalogName;
    for (int p = 1; p <= Participants; ++p)
        settings.Participants.push_back({nullptr, "Teilnehmer " + std::to_string(p), true});
    StoreSessionSettings(*session, settings, TResultsLoss::None);
    auto participants = SessionParticipants(session->Root, true);
    // A fixed seed makes every run write the same questions and ratings, so timings of separate
    // runs compare.
    TTavRandom random;
    random.Seed(2025);
    int days = 0;
    for (int yday = 0; yday < 365; ++yday) {
        // tm_year counts from 1900, so 125 is 2025; tm_mday runs past the month's end, and mktime
        // normalises it, e.g. yday 31 gives January 32, which becomes February 1 with tm_wday
        // filled in.
        std::tm date{};
        date.tm_year = 125;
        date.tm_mday = 1 + yday;
        std::mktime(&date);
        // Sundays (0) and Saturdays (6) get no day record.
        if (date.tm_wday == 0 || date.tm_wday == 6)
            continue;
        ++days;
        uint32_t packed = PackDate(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
        for (const TSessionParticipant& p : participants)
            for (int k = 0; k < RatingsPerDay; ++k) {
                TTavObj* q = questions[size_t(random.Random(int(questions.size())))];
                WriteRating(p.Node, QuestionNumbersOf(q), random.Random(6), packed);
            }
    }
    // Drops the undo steps of the setup writes before the session is saved.
    session->Undo->ClearHistory();
    // A session file from an earlier run is deleted first, so the save starts without an old file
    // at that path.
    std::remove(sessionName.c_str());
    session->SaveToFile(sessionName, false);
    std::printf("session: %d participants, %d days, %d ratings\n", Participants, days,
                days * Participants * RatingsPerDay);
}

} // namespace

int main(int argc, char** argv)
{
    // Runs without a display unless the caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto options = Bench::Options(
        argc, argv, {{"cli", "./tools/quorvat-cli"}, {"dir", "/tmp"}, {"rounds", "3"}});
    std::string catalogName = options["dir"] + "/bench-statistics.kat";
    std::string sessionName = options["dir"] + "/bench-statistics.sit";
    if (!Bench::Shell(options["cli"] + " sample " + catalogName +
                      " --areas 20 --topics 50 --questions 20 --text-bytes 2000 >/dev/null"))
        return 1;
    WriteSession(catalogName, sessionName);
    // std::stoi throws on a value that is not a number.
    int rounds = std::stoi(options["rounds"]);

    // The clock starts after both documents are open, so only the overall table computation is
    // timed.
    double table = Bench::Best(rounds, [&] {
        auto catalog = OpenTavDocument(catalogName, TOpenMode::ReadOnly);
        auto session = OpenTavDocument(sessionName, TOpenMode::ReadOnly);
        auto start = Bench::Clock::now();
        TStatisticsTable total;
        ComputeTotalCatalogStatistics(session->Root, *catalog, total);
        return Bench::Seconds(start);
    });
    // Opening alone, measured apart so it can be set beside the two timings that exclude it.
    double opening = Bench::BestTime(rounds, [&] {
        auto catalog = OpenTavDocument(catalogName, TOpenMode::ReadOnly);
        auto session = OpenTavDocument(sessionName, TOpenMode::ReadOnly);
    });
    int rows = 0;
    // Starting at 1e30 lets the first round's std::min take its own value; each part keeps its own
    // best round, so the three parts need not add up to the first-tab time.
    double parts[3] = {1e30, 1e30, 1e30};
    double cpu = 1e30;
    double firstTab = Bench::Best(rounds, [&] {
        auto catalog = OpenTavDocument(catalogName, TOpenMode::ReadOnly);
        auto session = OpenTavDocument(sessionName, TOpenMode::ReadOnly);
        auto start = Bench::Clock::now();
        double cpuStart = CpuSeconds();
        TStatisticsForm form(*session, *catalog);
        double made = Bench::Seconds(start);
        form.OpenStatistics(skTotalCatalog, nullptr);
        double opened = Bench::Seconds(start);
        form.show();
        // Grabbing the widget forces layout and painting on the offscreen platform, so the paint
        // cost falls inside the timing.
        QPixmap shown = form.grab(); // laid out and painted
        double seconds = Bench::Seconds(start);
        cpu = std::min(cpu, CpuSeconds() - cpuStart);
        // Rows come from the last round; with no current page they stay 0.
        rows = form.CurrentPage() ? form.CurrentPage()->Grid()->Table().Entries.Rows() : 0;
        parts[0] = std::min(parts[0], made);
        parts[1] = std::min(parts[1], opened - made);
        parts[2] = std::min(parts[2], seconds - opened);
        return seconds;
    });
    std::printf("opening catalog and session: %.3f s\n", opening);
    std::printf("overall table alone (from open documents): %.3f s\n", table);
    std::printf("first tab of the window (from open documents): %.3f s (CPU %.3f s), %d rows\n",
                firstTab, cpu, rows);
    std::printf("  window made %.3f s, table computed and laid out %.3f s, shown and painted "
                "%.3f s\n",
                parts[0], parts[1], parts[2]);
    return 0;
}
