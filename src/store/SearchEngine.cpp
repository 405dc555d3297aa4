// The search runs in two parts. The calling thread walks the selection,
// reads the titles and comments and loads the packed texts from the file
// (the document is not shared with other threads); each question becomes a
// job. Jobs that need a rich text are unpacked and turned into plain text by
// whichever thread claims them first, the calling thread included. The
// calling thread then takes the results strictly in walk order and does all
// that a sequential search does between two questions: the cancel checks,
// the counts, the progress and the marks. An error of a text is kept with
// its job and raised only where a sequential search would have read it.

#include "store/SearchEngine.h"

#include "store/CatalogNodes.h"
#include "store/DataErrors.h"
#include "store/ObjectStreams.h"
#include "store/TavFile.h"
#include "support/Errors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace {

constexpr TTavKey FieldKeys[4] = {Keys::titl, Keys::kmnt, Keys::frag, Keys::antw};
// How far the loading of texts runs ahead of the question being taken.
constexpr size_t PrepareAhead = 32;

struct TFoldTable {
    std::array<uint8_t, 256> Fold{};
    std::array<bool, 256> Word{};
    TFoldTable()
    {
        for (int b = 0; b < 256; ++b)
            Fold[size_t(b)] = uint8_t(b);
        auto pair = [&](int upper, int lower) {
            Fold[size_t(upper)] = uint8_t(lower);
            Word[size_t(upper)] = Word[size_t(lower)] = true;
        };
        for (int b = 'A'; b <= 'Z'; ++b)
            pair(b, b + 32);
        for (int b = 0xC0; b <= 0xDE; ++b)
            if (b != 0xD7) // the multiplication sign
                pair(b, b + 32);
        pair(0x8A, 0x9A); // Š š
        pair(0x8C, 0x9C); // Œ œ
        pair(0x8E, 0x9E); // Ž ž
        pair(0x9F, 0xFF); // Ÿ ÿ
        for (int b = '0'; b <= '9'; ++b)
            Word[size_t(b)] = true;
        // Letters without a capital form: ƒ ª µ º ß
        for (int b : {0x83, 0xAA, 0xB5, 0xBA, 0xDF})
            Word[size_t(b)] = true;
    }
};

const TFoldTable& Table()
{
    static const TFoldTable table;
    return table;
}

std::string Fold(std::string_view text)
{
    const TFoldTable& t = Table();
    std::string folded(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        folded[i] = char(t.Fold[uint8_t(text[i])]);
    return folded;
}

// One question: what the calling thread read of it, and the result.
struct TJob {
    struct TRichText {
        int Field = 0;
        const uint8_t* Data = nullptr;
        int32_t Size = 0;
        std::exception_ptr LoadError; // loading the block failed
    };
    TTavObj* Question = nullptr;
    TRichText Rich[2];
    int RichCount = 0;
    int Hit = -1;     // the field that matched
    int ErrorAt = -1; // the field whose reading failed
    std::exception_ptr Error;
    std::atomic<bool> Done{false};
};

struct TSearchContext {
    ITavSearchProgress* Progress = nullptr;
    const ITavPlainText* PlainText = nullptr;
    std::string Pattern; // folded when case is ignored
    int Options = 0;
    int Fields = 0;
    int Action = 0;
    int Scanned = 0;
    int Found = 0;
    TTavObj* FirstFound = nullptr;
    std::function<void(TTavObj*)> OnFound;
    std::function<void(TTavObj*, const std::string&)> OnUnreadable;

    void CheckAbort()
    {
        if (Progress && Progress->Cancelled())
            throw EAbort();
    }
    bool Matches(std::string_view text) const { return SearchForText(text, Pattern, Options); }
    // The text is folded in place (it is not needed afterwards).
    bool MatchesFolding(std::string& text) const
    {
        if (!(Options & soIgnoreCase))
            return SearchForText(text, Pattern, Options);
        const TFoldTable& t = Table();
        for (char& ch : text)
            ch = char(t.Fold[uint8_t(ch)]);
        return SearchForText(text, Pattern, Options & ~soIgnoreCase);
    }
};

// The questions in and below `node`, in walk order.
void CollectQuestions(TTavObj* node, TTavObjs& questions)
{
    if (IsQuestion(node)) {
        questions.push_back(node);
        return;
    }
    int level = CatalogLevel(node);
    if (level < 0 || level > 2)
        return;
    node->Load(0);
    for (TTavObj* c = node->FirstChild(); c; c = c->Next)
        CollectQuestions(c, questions);
}

// On the calling thread: the titles and comments are matched at once, the
// rich texts that may still be needed are loaded for a worker.
void Prepare(TJob& job, const TSearchContext& c)
{
    for (int f = 0; f < 4; ++f) {
        if (!(c.Fields & (1 << f)))
            continue;
        try {
            TTavObj* node = Child(job.Question, FieldKeys[f]);
            if (!node)
                continue;
            switch (DATATYPE_OF_TYPE(node->Key)) {
            case dtString:
                if (c.Matches(node->GetString().Bytes())) {
                    job.Hit = f;
                    return;
                }
                break;
            case dtRichText: {
                TJob::TRichText& rich = job.Rich[job.RichCount++];
                rich.Field = f;
                try {
                    rich.Data = node->GetData();
                    rich.Size = node->GetSize();
                } catch (...) {
                    rich.LoadError = std::current_exception();
                    return; // a sequential search stops at this field
                }
                break;
            }
            default:
                break;
            }
        } catch (...) {
            job.ErrorAt = f;
            job.Error = std::current_exception();
            return;
        }
    }
}

// On any thread: the rich texts in field order, up to the first match or error.
void RunRichTexts(TJob& job, const TSearchContext& c)
{
    for (int i = 0; i < job.RichCount; ++i) {
        const TJob::TRichText& rich = job.Rich[i];
        try {
            if (rich.LoadError)
                std::rethrow_exception(rich.LoadError);
            TObjectInputStream in(rich.Data, rich.Size);
            std::string rtf(size_t(in.Size()), '\0');
            in.ReadBuffer(rtf.data(), int64_t(rtf.size()));
            std::string plain = c.PlainText->RtfToPlain(rtf);
            if (c.MatchesFolding(plain)) {
                job.Hit = rich.Field;
                return;
            }
        } catch (...) {
            job.ErrorAt = rich.Field;
            job.Error = std::current_exception();
            return;
        }
    }
}

// The jobs of one search and the threads that work on them.
class TJobQueue {
public:
    TJobQueue(std::vector<TJob>& jobs, const TSearchContext& context, int workers)
        : FJobs(jobs), FContext(context)
    {
        for (int i = 0; i < workers; ++i)
            FThreads.emplace_back([this] { WorkerLoop(); });
    }
    ~TJobQueue()
    {
        {
            std::lock_guard guard(FMutex);
            FStopping = true;
        }
        FWake.notify_all();
        for (std::thread& t : FThreads)
            t.join();
    }
    TJobQueue(const TJobQueue&) = delete;
    TJobQueue& operator=(const TJobQueue&) = delete;

    // Loads texts up to job `limit` (exclusive) and hands them to the workers.
    void PrepareUpTo(size_t limit)
    {
        limit = std::min(limit, FJobs.size());
        if (limit <= FPrepared)
            return;
        for (size_t i = FPrepared; i < limit; ++i) {
            Prepare(FJobs[i], FContext);
            if (FJobs[i].RichCount == 0)
                FJobs[i].Done.store(true, std::memory_order_release);
        }
        {
            std::lock_guard guard(FMutex);
            FPrepared = limit;
        }
        FWake.notify_all();
    }

    // Job `index`, finished; the calling thread helps while it waits.
    TJob& Take(size_t index)
    {
        PrepareUpTo(index + PrepareAhead);
        TJob& job = FJobs[index];
        while (!job.Done.load(std::memory_order_acquire)) {
            if (!RunOne(false)) {
                std::unique_lock lock(FMutex);
                FDoneSignal.wait(lock, [&] { return job.Done.load(std::memory_order_acquire); });
            }
        }
        return job;
    }

private:
    // Claims the next prepared job that needs work and runs it; false when
    // there is none (now, or with `wait` until there is one or the queue stops).
    bool RunOne(bool wait)
    {
        size_t index;
        {
            std::unique_lock lock(FMutex);
            for (;;) {
                if (FStopping)
                    return false;
                while (FNext < FPrepared && FJobs[FNext].Done.load(std::memory_order_acquire))
                    ++FNext;
                if (FNext < FPrepared)
                    break;
                if (!wait)
                    return false;
                FWake.wait(lock);
            }
            index = FNext++;
        }
        RunRichTexts(FJobs[index], FContext);
        {
            std::lock_guard guard(FMutex);
            FJobs[index].Done.store(true, std::memory_order_release);
        }
        FDoneSignal.notify_all();
        return true;
    }

    void WorkerLoop()
    {
        while (RunOne(true)) {
        }
    }

    std::vector<TJob>& FJobs;
    const TSearchContext& FContext;
    std::vector<std::thread> FThreads;
    std::mutex FMutex;
    std::condition_variable FWake;       // jobs prepared, or stopping
    std::condition_variable FDoneSignal; // a job finished
    size_t FPrepared = 0;                // guarded by FMutex
    size_t FNext = 0;                    // the next job to claim; guarded by FMutex
    bool FStopping = false;
};

void ScanThisObject(TJob& job, TSearchContext& c)
{
    TTavObj* question = job.Question;
    bool hit = false, unreadable = false;
    for (int f = 0; f < 4 && !hit && !unreadable; ++f) {
        if (!(c.Fields & (1 << f)))
            continue;
        c.CheckAbort();
        if (job.ErrorAt == f) {
            // an error of the question's data names the question; any other
            // error (and a data error without a taker) ends the search
            std::string reason;
            try {
                std::rethrow_exception(job.Error);
            } catch (const ETavError& e) {
                reason = e.what();
            }
            if (!c.OnUnreadable)
                RaiseDamagedNode(question, reason);
            c.OnUnreadable(question, reason);
            unreadable = true;
        }
        hit = job.Hit == f;
    }
    c.CheckAbort();
    if (unreadable) {
        ++c.Scanned;
        if (c.Progress)
            c.Progress->SetDone(c.Scanned);
        c.CheckAbort();
        return;
    }
    if (hit) {
        ++c.Found;
        if (c.Progress)
            c.Progress->SetFound(c.Found);
        if (!c.FirstFound)
            c.FirstFound = question;
        if (c.OnFound)
            c.OnFound(question);
    }
    ++c.Scanned;
    if (c.Progress)
        c.Progress->SetDone(c.Scanned);
    c.CheckAbort();
    if (c.Action == saAddMagnifier || c.Action == saSetMagnifier) {
        uint8_t marks = SearchNewValue(question->Marks, hit, c.Action);
        if (marks != question->Marks) {
            question->Marks = marks;
            question->File->Notify(question, tnChanged);
        }
    } else if (c.Action <= saRemoveMarker) {
        auto old = uint8_t(ObjGetInteger(question, Keys::revs, 0));
        ObjSetInteger(question, Keys::revs, SearchNewValue(old, hit, c.Action), 0);
    }
}

int WorkerCount(int requested)
{
    if (requested >= 0)
        return requested;
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? int(std::min(cores, 8u)) - 1 : 0;
}

} // namespace

uint8_t SearchFoldByte(uint8_t byte)
{
    return Table().Fold[byte];
}

bool SearchIsWordByte(uint8_t byte)
{
    return Table().Word[byte];
}

bool SearchForText(std::string_view text, std::string_view pattern, int options)
{
    if (pattern.empty())
        return false;
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    std::string folded;
    if (options & soIgnoreCase) {
        folded = Fold(text);
        text = folded;
    }
    const bool whole = options & soWholeWords;
    for (size_t at = text.find(pattern); at != std::string_view::npos;
         at = text.find(pattern, at + 1)) {
        if (!whole)
            return true;
        size_t end = at + pattern.size();
        bool before = at > 0 && SearchIsWordByte(uint8_t(text[at - 1]));
        bool after = end < text.size() && SearchIsWordByte(uint8_t(text[end]));
        if (!before && !after)
            return true;
    }
    return false;
}

uint8_t SearchNewValue(uint8_t old, bool found, int action)
{
    switch (action) {
    case saAddMagnifier:
    case saAddMarker:
        return old | uint8_t(found);
    case saSetMagnifier:
    case saSetMarker:
        return uint8_t(old & ~1u) | uint8_t(found);
    case saRemoveMarker:
        return found ? uint8_t(old & ~1u) : old;
    default:
        return old;
    }
}

TTavObjs SearchRoots(const TTavObjs& selection)
{
    std::unordered_set<TTavObj*> selected(selection.begin(), selection.end());
    std::unordered_set<TTavObj*> taken;
    TTavObjs roots;
    for (TTavObj* node : selection) {
        if (!node || !taken.insert(node).second)
            continue;
        bool below = false;
        for (TTavObj* up = node->Parent; up && !below; up = up->Parent)
            below = selected.count(up) != 0;
        if (!below)
            roots.push_back(node);
    }
    return roots;
}

int SearchTavObjects(const TTavObjs& selection, ITavSearchProgress* progress,
                     const TStoredText& text, TTavObj*& firstFound, int action, int options,
                     int fields, const TSearchTools& tools)
{
    firstFound = nullptr;
    TSearchContext c;
    c.Progress = progress;
    c.PlainText = tools.PlainText;
    c.Options = options;
    c.Fields = fields & 15;
    c.Action = action;
    c.OnFound = tools.OnFound;
    c.OnUnreadable = tools.OnUnreadable;
    c.Pattern = options & soIgnoreCase ? Fold(text.Bytes()) : text.Bytes();
    TAV_ASSERT(c.PlainText || !(c.Fields & (sfQuestion | sfAnswer)));

    TTavObjs questions;
    for (TTavObj* root : SearchRoots(selection))
        CollectQuestions(root, questions);

    std::unique_ptr<ITavTransaction> transaction;
    TTavObj* first = selection.empty() ? nullptr : selection.front();
    if (action >= saAddMarker && action <= saRemoveMarker && first && first->File)
        transaction = first->File->BeginTransaction();

    bool cancelled = false;
    if (progress) {
        progress->Start({});
        progress->SetTotal(int(questions.size()));
    }
    try {
        std::vector<TJob> jobs(questions.size());
        for (size_t i = 0; i < questions.size(); ++i)
            jobs[i].Question = questions[i];
        bool needsWorkers = c.Fields & (sfQuestion | sfAnswer);
        TJobQueue queue(jobs, c, needsWorkers ? WorkerCount(tools.Workers) : 0);
        try {
            for (size_t i = 0; i < jobs.size(); ++i)
                ScanThisObject(queue.Take(i), c);
            if (progress) {
                progress->SetStatus({}, true);
                progress->SetDone(int(questions.size()));
                progress->InformationBeep();
                progress->WaitForClose();
            }
        } catch (const EAbort&) {
            cancelled = true;
        }
    } catch (...) {
        if (progress)
            progress->Stop();
        throw; // the transaction rolls back
    }
    if (progress)
        progress->Stop();
    if (transaction)
        transaction->Commit(SearchStepName);
    firstFound = c.FirstFound;
    return c.Found | (cancelled ? SearchCancelled : 0);
}
