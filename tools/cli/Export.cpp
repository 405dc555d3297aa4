// quorvat-cli export: questions of a catalog, or an exam of an exam
// collection, written for a learning platform (Moodle XML, GIFT, Aiken,
// QTI 2.1), the same code that the windows' export command runs.

#include "Cli.h"

#include "exchange/Exchange.h"
#include "store/CatalogNodes.h"
#include "store/ExamSelection.h"
#include "store/TavExam.h"
#include "support/Errors.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Progress as a percentage on a terminal; nothing when stderr is a file or
// a pipe, so that scripts see only the report and the messages.
class TCliProgress : public IExchangeProgress {
public:
    TCliProgress() : FShow(::isatty(STDERR_FILENO) == 1) {}
    ~TCliProgress() override
    {
        if (FShown >= 0)
            std::fputs("\r      \r", stderr);
    }
    void SetTotal(int total) override { FTotal = total; }
    void SetDone(int done) override
    {
        if (!FShow || FTotal <= 0)
            return;
        int percent = int(100LL * std::min(done, FTotal) / FTotal);
        if (percent == FShown)
            return;
        FShown = percent;
        std::fprintf(stderr, "\r%3d %%", percent);
        std::fflush(stderr);
    }

private:
    bool FShow;
    int FTotal = 0;
    int FShown = -1;
};

} // namespace

TExchangeFormat CliExchangeFormat(const TCliArgs& args, bool required)
{
    std::string name = args.Option("format");
    if (name.empty()) {
        if (required)
            throw EUsage{"--format moodle|gift|aiken|qti fehlt"};
        return TExchangeFormat::MoodleXml;
    }
    std::optional<TExchangeFormat> format = ExchangeFormatFromName(name);
    if (!format)
        throw EUsage{"Unbekanntes Format: " + name + " (moodle, gift, aiken oder qti)"};
    return *format;
}

std::unique_ptr<IExchangeProgress> MakeCliProgress()
{
    return std::make_unique<TCliProgress>();
}

int CmdExport(const TCliArgs& args)
{
    if (args.Positional.empty() || args.Positional.size() > 2)
        throw EUsage{"export braucht DATEI [PFAD]"};
    TExchangeFormat format = CliExchangeFormat(args, true);
    std::string out = args.Option("out");
    if (out.empty())
        throw EUsage{"export braucht --out AUS"};
    auto file = OpenDocument(args.Positional[0], TOpenMode::ReadOnly);
    TOffscreenApplication app;
    auto progress = MakeCliProgress();
    TExchangeReport report;
    if (dynamic_cast<TTavExam*>(file.get())) {
        if (args.Positional.size() != 2)
            throw EUsage{"Bei einer Arbeitensammlung muss der Pfad eine Arbeit nennen (A001)."};
        TTavObj* exam = FindCliExamNode(*file, args.Positional[1]);
        if (GetObjType(exam) != 1)
            throw EUsage{"Keine Arbeit: " + args.Positional[1]};
        report = ExportExam(exam, format, out, progress.get());
    } else {
        if (!file->Root || file->Root->Key != Keys::KATL)
            throw ETavError("Die Datei ist weder ein Fragenkatalog noch eine Arbeitensammlung.");
        TTavObj* node = file->Root;
        if (args.Positional.size() == 2)
            node = ResolvePath(*file, args.Positional[1]).Node;
        if (!IsCatalogContainer(node) && !IsQuestion(node))
            throw EUsage{"Der Pfad muss ein Fachgebiet, ein Thema oder eine Aufgabe nennen."};
        report = ExportQuestions({node}, format, out, progress.get());
    }
    progress.reset();
    std::printf("%s\n", report.Text(false).c_str());
    // the report ends with the questions that could not be read
    return report.Unreadable.empty() ? 0 : 1;
}
