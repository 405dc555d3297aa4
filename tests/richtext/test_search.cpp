// The full-text search over a catalog whose question and answer texts are
// real stored RTF (packed data blocks), with the plain text of this layer.

#include "RichTextTestSupport.h"

#include "richtext/SearchText.h"
#include "store/CatalogNodes.h"
#include "store/DataBlock.h"
#include "store/DataErrors.h"
#include "store/TavCatalog.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::string Rtf(const std::string& body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 " + body +
           "\\par}";
}

void SetRich(TTavObj* question, TTavKey key, const std::string& body)
{
    std::string rtf = Rtf(body);
    WriteDataBlock(AddChild(question, key), rtf, int(rtf.size()));
}

// A data block with an unknown method byte: reading it fails.
void SetDamaged(TTavObj* question, TTavKey key)
{
    AddChild(question, key)->SetData("X\x01\x02\x03", 4);
}

struct TCatalog {
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* Area = AddChild(File->Root, MAKETYPE_NO('G', 1));
    TTavObj* Topic = AddChild(Area, MAKETYPE_NO('T', 1));

    TTavObj* Question(const std::string& utf8Title)
    {
        TTavObj* q = AddChild(Topic, MAKETYPE_NO('F', Topic->NewNumber('F')));
        if (!utf8Title.empty())
            ObjSetText(q, Keys::titl, utf8Title);
        return q;
    }
};

// Records what the search reports; cancels once `CancelAtDone` questions
// are done (at the next question of the cancel check).
class TProgressLog : public ITavSearchProgress {
public:
    std::vector<std::string> Log;
    int CancelAtDone = -1;
    int Done = 0;
    int Found = 0;
    int Total = -1;
    bool Finished = false;

    void Start(const std::string&) override { Log.push_back("start"); }
    void Stop() override { Log.push_back("stop"); }
    void SetStatus(const std::string& text, bool finished) override
    {
        Finished = finished;
        Log.push_back("status " + text + (finished ? " finished" : ""));
    }
    void SetTotal(int n) override
    {
        Total = n;
        Log.push_back("total " + std::to_string(n));
    }
    void SetDone(int n) override
    {
        Done = n;
        Log.push_back("done " + std::to_string(n));
    }
    bool Cancelled() override { return CancelAtDone >= 0 && Done >= CancelAtDone; }
    void WaitForClose() override { Log.push_back("wait"); }
    void SetFound(int n) override
    {
        Found = n;
        Log.push_back("found " + std::to_string(n));
    }
    void InformationBeep() override { Log.push_back("beep"); }
};

int Search(const TTavObjs& selection, const std::string& utf8Text, int options, int fields,
           int action = saSetMagnifier, ITavSearchProgress* progress = nullptr,
           TTavObj** first = nullptr, int workers = -1)
{
    TTavObj* firstFound = nullptr;
    int result = SearchTavObjects(selection, progress, TStoredText::FromUtf8(utf8Text), firstFound,
                                  action, options, fields, RichTextSearchTools(workers));
    if (first)
        *first = firstFound;
    return result;
}

int Revs(TTavObj* q)
{
    return int(ObjGetInteger(q, Keys::revs, 0));
}

} // namespace

// Whole words and case, over titles: each row is one question searched alone.
TEST(Search, WholeWordsAndCase)
{
    struct TCase {
        const char* Title;
        const char* Text;
        int Options;
        bool Found;
    } cases[] = {
        {"Bar-Code", "bar", soIgnoreCase | soWholeWords, true},
        {"Barcode", "bar", soIgnoreCase | soWholeWords, false},
        {"Rhabarber", "bar", soIgnoreCase | soWholeWords, false},
        {"Bar-Code", "bar", soIgnoreCase, true},
        {"Barcode", "bar", soIgnoreCase, true},
        {"Rhabarber", "bar", soIgnoreCase, true},
        {"Barcode", "bar", 0, false},
        {"Rhabarber", "bar", 0, true},
        // Every letter of the code page folds when case is ignored.
        {"MÜLLER", "müller", soIgnoreCase, true},
        {"Müller", "müller", soIgnoreCase, true},
        {"ÜBUNG macht den Meister", "übung", soIgnoreCase | soWholeWords, true},
        {"ÉTÉ À PARIS", "été à", soIgnoreCase, true},
        {"ŒUVRE", "œuvre", soIgnoreCase, true},
        {"MÜLLER", "müller", 0, false},
        {"Müller", "müller", 0, false},
        // Umlauts and digits are part of words; punctuation is not.
        {"Eisbär", "bär", soWholeWords, false},
        {"Bär1", "Bär", soWholeWords, false},
        {"(Bär)", "Bär", soWholeWords, true},
        {"ärger", "rger", soWholeWords, false},
        // A later occurrence can be a whole word when the first is not.
        {"Barcode und Bar", "Bar", soWholeWords, true},
        {"Titel", "", soIgnoreCase, false},
        {"", "x", soIgnoreCase, false},
    };
    for (const TCase& c : cases) {
        TCatalog cat;
        TTavObj* q = cat.Question(c.Title);
        TTavObj* first = nullptr;
        int found = Search({q}, c.Text, c.Options, sfTitle, saSetMagnifier, nullptr, &first);
        EXPECT_EQ(found, c.Found ? 1 : 0) << c.Title << " / " << c.Text;
        EXPECT_EQ(first, c.Found ? q : nullptr) << c.Title;
        EXPECT_EQ(q->Marks & 1, c.Found ? 1 : 0) << c.Title;
    }
}

// Each field is searched only when asked for; rich texts are searched in
// their visible text (escapes decoded, control words and pictures not).
TEST(Search, Fields)
{
    TCatalog cat;
    TTavObj* q = cat.Question("Titel");
    ObjSetText(q, Keys::kmnt, "Kommentar zur Wärme");
    SetRich(q, Keys::frag, "Was ist {\\b Energie}? Lange Frage " + std::string(200, 'x'));
    SetRich(q, Keys::antw, "Die L\\'f6sung hei\\'dft \\'c4quivalenz.");
    TTavObj* empty = cat.Question("Leer");
    struct TCase {
        const char* Text;
        int Fields;
        bool Found;
    } cases[] = {
        {"titel", sfTitle, true},       {"titel", sfComment | sfQuestion | sfAnswer, false},
        {"wärme", sfComment, true},     {"wärme", sfTitle, false},
        {"energie", sfQuestion, true},  {"energie", sfAnswer, false},
        {"äquivalenz", sfAnswer, true}, {"lösung heißt", sfAnswer, true},
        {"fs20", sfQuestion, false},    {"rtf1", sfAnswer | sfQuestion, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Search({q}, c.Text, soIgnoreCase, c.Fields), c.Found ? 1 : 0) << c.Text;
    // An empty answer finds nothing, whatever is searched for.
    SetRich(empty, Keys::antw, "");
    EXPECT_EQ(Search({empty}, " ", 0, sfAnswer), 0);
    EXPECT_EQ(Search({empty}, "par", 0, sfAnswer), 0);
}

// The new value of the mark for each action, on real questions.
TEST(Search, ActionsOnMarks)
{
    struct TCase {
        int Action;
        int Before;
        bool Matches;
        int After;
    } cases[] = {
        {saAddMarker, 0, true, 1},    {saAddMarker, 2, false, 2},    {saAddMarker, 1, false, 1},
        {saSetMarker, 3, false, 2},   {saSetMarker, 2, true, 3},     {saRemoveMarker, 3, true, 2},
        {saRemoveMarker, 1, true, 0}, {saRemoveMarker, 1, false, 1}, {5, 1, true, 1},
    };
    for (const TCase& c : cases) {
        TCatalog cat;
        TTavObj* q = cat.Question(c.Matches ? "Treffer" : "Anderes");
        if (c.Before)
            ObjSetInteger(q, Keys::revs, c.Before, 0);
        Search({q}, "treffer", soIgnoreCase, sfTitle, c.Action);
        EXPECT_EQ(Revs(q), c.After) << c.Action << " " << c.Before;
        // A value of 0 removes the property.
        EXPECT_EQ(HasChild(q, Keys::revs), c.After != 0) << c.Action << " " << c.Before;
    }
}

// Setting the magnifier clears it on every question searched that does not
// match; questions outside the selection keep theirs; adding keeps old marks.
TEST(Search, MagnifierSetAndAdd)
{
    TCatalog cat;
    TTavObj* hit = cat.Question("Apfel");
    TTavObj* miss = cat.Question("Birne");
    TTavObj* outside = cat.Question("Kirsche");
    for (TTavObj* q : {hit, miss, outside})
        q->Marks = 1;
    cat.File->SetModified(false);
    EXPECT_EQ(Search({hit, miss}, "apfel", soIgnoreCase, sfTitle, saSetMagnifier), 1);
    EXPECT_EQ(hit->Marks & 1, 1);
    EXPECT_EQ(miss->Marks & 1, 0);
    EXPECT_EQ(outside->Marks & 1, 1);
    EXPECT_FALSE(cat.File->Modified); // the magnifier is not stored
    std::vector<std::string> names;
    EXPECT_EQ(cat.File->Undo->UndoNames(names, 9), 0);
    EXPECT_EQ(Search({hit, miss}, "birne", soIgnoreCase, sfTitle, saAddMagnifier), 1);
    EXPECT_EQ(hit->Marks & 1, 1);
    EXPECT_EQ(miss->Marks & 1, 1);
}

// The marker actions are one undo step, and undoing it restores every mark.
TEST(Search, MarkerActionIsOneUndoStep)
{
    TCatalog cat;
    std::vector<TTavObj*> qs;
    for (int i = 0; i < 6; ++i)
        qs.push_back(cat.Question(i % 2 ? "Wasser" : "Feuer"));
    ObjSetInteger(qs[1], Keys::revs, 2, 0);
    ObjSetInteger(qs[2], Keys::revs, 1, 0);
    cat.File->Undo->ClearHistory();
    EXPECT_EQ(Search({cat.File->Root}, "wasser", soIgnoreCase, sfTitle, saSetMarker), 3);
    std::vector<std::string> names;
    EXPECT_EQ(cat.File->Undo->UndoNames(names, 9), 1);
    EXPECT_EQ(names.front(), "Suchergebnis markieren");
    EXPECT_EQ(Revs(qs[1]), 3);
    EXPECT_EQ(Revs(qs[2]), 0);
    cat.File->Undo->Undo(1);
    EXPECT_EQ(Revs(qs[1]), 2);
    EXPECT_EQ(Revs(qs[2]), 1);
    EXPECT_EQ(Revs(qs[3]), 0);
}

// Cancelling after 10 of 50 questions: the number found so far with the
// cancelled bit, no waiting for the window, and the markers set so far are
// one undo step.
TEST(Search, CancelKeepsMarksAsOneStep)
{
    TCatalog cat;
    for (int i = 0; i < 50; ++i)
        cat.Question(i % 3 == 0 ? "Gesucht" : "Nicht");
    cat.File->Undo->ClearHistory();
    TProgressLog progress;
    progress.CancelAtDone = 10;
    int result = Search({cat.File->Root}, "gesucht", soIgnoreCase, sfTitle, saAddMarker, &progress);
    EXPECT_EQ(result, 4 | SearchCancelled); // questions 0, 3, 6 and 9
    EXPECT_EQ(progress.Total, 50);
    EXPECT_EQ(progress.Done, 10);
    EXPECT_EQ(std::count(progress.Log.begin(), progress.Log.end(), "wait"), 0);
    EXPECT_EQ(progress.Log.back(), "stop");
    int marked = 0;
    for (TTavObj* q = cat.Topic->FirstChild(); q; q = q->Next)
        marked += IsQuestion(q) && (Revs(q) & 1);
    // The tenth question was counted, but the cancel check before its mark stopped the search.
    EXPECT_EQ(marked, 3);
    std::vector<std::string> names;
    EXPECT_EQ(cat.File->Undo->UndoNames(names, 9), 1);
    EXPECT_EQ(names.front(), "Suchergebnis markieren");
    cat.File->Undo->Undo(1);
    for (TTavObj* q = cat.Topic->FirstChild(); q; q = q->Next)
        EXPECT_EQ(Revs(q), 0);
}

// A finished search reports its counts, the finished status, beeps and
// waits for the window, in this order.
TEST(Search, ProgressOfAFinishedSearch)
{
    TCatalog cat;
    cat.Question("eins");
    cat.Question("zwei");
    TProgressLog progress;
    EXPECT_EQ(Search({cat.File->Root}, "zwei", 0, sfTitle, saSetMagnifier, &progress), 1);
    std::vector<std::string> expected = {
        "start",  "total 2", "done 1", "found 1", "done 2", "status  finished",
        "done 2", "beep",    "wait",   "stop"};
    EXPECT_EQ(progress.Log, expected);
}

// A question selected itself and through its topic and area is searched
// and counted once.
TEST(Search, NestedSelectionCountsOnce)
{
    TCatalog cat;
    TTavObj* a = cat.Question("Ziel");
    cat.Question("Andere");
    TTavObj* otherTopic = AddChild(cat.Area, MAKETYPE_NO('T', 2));
    TTavObj* b = AddChild(otherTopic, MAKETYPE_NO('F', 1));
    ObjSetText(b, Keys::titl, "Ziel");
    TProgressLog progress;
    TTavObj* first = nullptr;
    int found = Search({a, cat.Topic, a, otherTopic, cat.Area}, "ziel", soIgnoreCase, sfTitle,
                       saSetMagnifier, &progress, &first);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(progress.Total, 3);
    EXPECT_EQ(progress.Done, 3);
    EXPECT_EQ(progress.Found, 2);
    EXPECT_EQ(first, a);
    EXPECT_EQ(SearchRoots({a, cat.Topic, a, otherTopic, cat.Area}), TTavObjs{cat.Area});
    EXPECT_EQ(SearchRoots({b, a, cat.Topic}), (TTavObjs{b, cat.Topic}));
}

// A damaged text raises its error, stops the window and rolls the marker
// changes back; a sequential search never reads a text after a match, so
// a damaged answer of a question whose title matches raises nothing.
TEST(Search, DamagedText)
{
    TCatalog cat;
    TTavObj* first = cat.Question("Suche");
    TTavObj* damaged = cat.Question("Kaputt");
    SetDamaged(damaged, Keys::antw);
    SetDamaged(first, Keys::antw);
    cat.File->Undo->ClearHistory();
    TProgressLog progress;
    EXPECT_THROW(
        Search({cat.File->Root}, "suche", soIgnoreCase, sfTitle | sfAnswer, saSetMarker, &progress),
        ETavError);
    EXPECT_EQ(progress.Log.back(), "stop");
    EXPECT_EQ(Revs(first), 0); // rolled back
    std::vector<std::string> names;
    EXPECT_EQ(cat.File->Undo->UndoNames(names, 9), 0);
    EXPECT_EQ(Search({first}, "suche", soIgnoreCase, sfTitle | sfAnswer), 1);
}

// Without a taker the error of a damaged text names the question; with one
// the question is reported, keeps its marks, and the search finds the rest,
// with and without workers.
TEST(Search, DamagedTextIsNamedAndTheSearchGoesOn)
{
    TCatalog cat;
    TTavObj* before = cat.Question("Vorher");
    SetRich(before, Keys::frag, "Suche hier");
    TTavObj* damaged = cat.Question("Kaputt");
    SetDamaged(damaged, Keys::frag);
    ObjSetInteger(damaged, Keys::revs, 1, 0);
    TTavObj* after = cat.Question("Nachher");
    SetRich(after, Keys::antw, "auch hier: suche");
    cat.File->Undo->ClearHistory();
    try {
        Search({cat.File->Root}, "suche", soIgnoreCase, sfQuestion | sfAnswer);
        ADD_FAILURE() << "no error";
    } catch (const EDataError& e) {
        EXPECT_NE(std::string(e.what()).find("Aufgabe 2 \xE2\x80\x9EKaputt\xE2\x80\x9C: Die Daten "
                                             "sind in einem unbekannten Format gespeichert."),
                  std::string::npos)
            << e.what();
    }
    for (int workers : {0, 2}) {
        SCOPED_TRACE(workers);
        TSearchTools tools = RichTextSearchTools(workers);
        std::vector<TTavObj*> found, unreadable;
        std::vector<std::string> reasons;
        tools.OnFound = [&](TTavObj* q) { found.push_back(q); };
        tools.OnUnreadable = [&](TTavObj* q, const std::string& reason) {
            unreadable.push_back(q);
            reasons.push_back(reason);
        };
        TTavObj* first = nullptr;
        TProgressLog progress;
        int result =
            SearchTavObjects({cat.File->Root}, &progress, TStoredText::FromUtf8("suche"), first,
                             saSetMarker, soIgnoreCase, sfQuestion | sfAnswer, tools);
        EXPECT_EQ(result, 2);
        EXPECT_EQ(found, (std::vector<TTavObj*>{before, after}));
        EXPECT_EQ(unreadable, std::vector<TTavObj*>{damaged});
        EXPECT_EQ(reasons, std::vector<std::string>{
                               "Die Daten sind in einem unbekannten Format gespeichert."});
        EXPECT_EQ(progress.Done, 3);
        EXPECT_EQ(Revs(before), 1);
        EXPECT_EQ(Revs(damaged), 1); // "set marker" would have cleared it
        EXPECT_EQ(Revs(after), 1);
    }
}

// The workers change nothing: on a catalog of varied texts, with damaged
// blocks and cancellations at many points, a search with workers gives the
// result, the first hit, the marks, the stored markers, the progress
// reports and the errors of a search without them.
TEST(Search, WorkersGiveTheSequentialResult)
{
    const char* words[] = {"Wärme", "Energie", "Bar", "Barcode", "ÜBUNG", "übung", "Kraft"};
    std::mt19937 random(12345);
    auto word = [&] { return std::string(words[random() % 7]); };
    auto build = [&](unsigned seed) {
        random.seed(seed);
        auto cat = std::make_unique<TCatalog>();
        for (int i = 0; i < 80; ++i) {
            TTavObj* q = cat->Question(random() % 4 ? word() : "");
            if (random() % 3)
                SetRich(q, Keys::frag, word() + " " + std::string(random() % 300, 'a') + word());
            if (random() % 2)
                SetRich(q, Keys::antw, "{\\i " + word() + "} " + word());
            if (random() % 25 == 0)
                SetDamaged(q, random() % 2 ? Keys::frag : Keys::antw);
            if (random() % 4 == 0)
                ObjSetInteger(q, Keys::revs, random() % 4, 0);
            q->Marks = uint8_t(random() % 2);
        }
        return cat;
    };
    struct TOutcome {
        int Result = 0;
        std::string Error;
        int FirstIndex = -1;
        std::vector<int> Marks, Revs;
        std::vector<std::string> Log;
        bool operator==(const TOutcome&) const = default;
    };
    auto run = [&](unsigned seed, int workers) {
        auto cat = build(seed);
        random.seed(seed * 7 + 1);
        const std::string text = word();
        int options = int(random() % 4), fields = int(random() % 15) + 1;
        int action = int(random() % 6);
        TProgressLog progress;
        progress.CancelAtDone = random() % 3 ? -1 : int(random() % 80);
        TOutcome out;
        TTavObj* first = nullptr;
        try {
            out.Result = Search({cat->File->Root}, text, options, fields, action, &progress, &first,
                                workers);
        } catch (const ETavError& e) {
            out.Error = e.what();
        }
        int index = 0;
        for (TTavObj* q = cat->Topic->FirstChild(); q; q = q->Next, ++index) {
            if (q == first)
                out.FirstIndex = index;
            out.Marks.push_back(q->Marks);
            out.Revs.push_back(Revs(q));
        }
        out.Log = progress.Log;
        return out;
    };
    int errors = 0, cancels = 0, hits = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        TOutcome sequential = run(seed, 0);
        errors += !sequential.Error.empty();
        cancels += (sequential.Result & SearchCancelled) != 0;
        hits += (sequential.Result & ~SearchCancelled) > 0;
        for (int workers : {1, 3})
            EXPECT_TRUE(run(seed, workers) == sequential) << "seed " << seed << " " << workers;
    }
    // The runs cover errors, cancellations and hits.
    EXPECT_GT(errors, 0);
    EXPECT_GT(cancels, 0);
    EXPECT_GT(hits, 5);
}
