/*
 * Draws random questions for the entries of an exam or exam template and writes the result back as
 * one undo step. LoadEntries reads the entries into rows, DrawQuestions picks one question per row
 * by weighted chance, and ApplySelection writes the rows into the node itself or into a new exam.
 * A weight starts at 1000 and drops for each exam that already uses the question; a question
 * chosen for an earlier row gets 0. Usage is found by scanning every exam or through an index
 * built once per draw.
 */
#include "store/ExamDraw.h"

#include "store/TavExam.h"
#include "support/Messages.h"
#include "support/UserInteraction.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

int FixZero(uint16_t value)
{
    // Open fields (0) become 65536, above every stored number, so rows with fixed numbers sort
    // before open ones at the same level.
    return value == 0 ? 65536 : value;
}

// The numbers of a question and its topic and area.
struct TQuestionPlace {
    int Area, Topic, Question;
};
TQuestionPlace PlaceOf(TTavObj* question)
{
    TTavObj* topic = question->Parent;
    TTavObj* area = topic ? topic->Parent : nullptr;
    return {area ? GET_TYPE_NO(area->Key) : 0, topic ? GET_TYPE_NO(topic->Key) : 0,
            GET_TYPE_NO(question->Key)};
}

// An entry field admits the number: 0 admits any, otherwise the low 14 bits
// must be equal.
bool FieldMatches(uint16_t field, int number)
{
    return field == 0 || (field & NodeNumberMask) == number;
}

// The weight after one exam that uses the question.
int Lowered(int weight, bool drawnExam)
{
    // Example: 1000 becomes 667 after another exam (1000 minus 1001/3) and 500 after the exam
    // being drawn. Another exam never lowers 1 any further, so only the drawn exam can bring a
    // weight to 0.
    return drawnExam ? weight / 2 : weight - (weight + 1) / 3;
}

} // namespace

// Which exams use which questions: for every exam entry its catalog and its
// area, topic and question numbers, each either a number or "any". A
// question is used by the exams of the eight keys that combine its numbers
// with "any". The collection does not change while a draw runs.
struct TSelection::TUsageIndex {
    // Stands for an open field in the keys; each of area, topic and question takes 16 bits of a
    // key.
    static constexpr int Any = 0xFFFF;
    struct TKeyHash {
        size_t operator()(uint64_t k) const { return std::hash<uint64_t>()(k); }
    };
    static uint64_t Key(int catalog, int area, int topic, int question)
    {
        return uint64_t(catalog) << 48 | uint64_t(area) << 32 | uint64_t(topic) << 16 |
               uint64_t(question);
    }
    // Exam positions (document order) by key, ascending and distinct.
    std::unordered_map<uint64_t, std::vector<int>, TKeyHash> Exams;
    // For each exam position: is it the node being drawn.
    std::vector<bool> IsDrawn;
    // Weight before the "chosen earlier in this draw" test, per question.
    std::unordered_map<TTavObj*, int> Weights;

    // Positions count only the exams ('A' keys), and IsDrawn is indexed by them.
    void Build(TTavObj* root, TTavObj* drawn)
    {
        int position = 0;
        for (TTavObj* exam = root->FirstChild(); exam; exam = exam->Next) {
            if (!TYPE_IS_NUMBERED(exam->Key, 'A'))
                continue;
            IsDrawn.push_back(exam == drawn);
            for (TTavObj* e = exam->FirstChild(); e; e = e->Next) {
                if (!TYPE_IS_NUMBERED(e->Key, 'a'))
                    continue;
                TExamSelection r = ReadExamSelection(e);
                auto part = [](uint16_t field) {
                    return field == 0 ? Any : field & NodeNumberMask;
                };
                // A field whose number is 0 but not open matches nothing.
                int a = part(r.Area), t = part(r.Topic), q = part(r.Question);
                if (a == 0 || t == 0 || q == 0)
                    continue;
                std::vector<int>& list = Exams[Key(r.Catalog, a, t, q)];
                // The entries of one exam come in a row, so comparing with the last position keeps
                // each exam once per key.
                if (list.empty() || list.back() != position)
                    list.push_back(position);
            }
            ++position;
        }
    }

    // The eight lookups combine each of the question's numbers with Any. An exam can be found
    // under several keys, so positions are sorted and made unique. Each exam then lowers the
    // weight once, in document order, as the scanning path in UsageWeight does.
    int Weight(int catalog, const TQuestionPlace& p)
    {
        std::vector<int> users;
        for (int a : {p.Area, Any})
            for (int t : {p.Topic, Any})
                for (int q : {p.Question, Any}) {
                    auto it = Exams.find(Key(catalog, a, t, q));
                    if (it != Exams.end())
                        users.insert(users.end(), it->second.begin(), it->second.end());
                }
        std::sort(users.begin(), users.end());
        users.erase(std::unique(users.begin(), users.end()), users.end());
        int weight = 1000;
        for (int exam : users) {
            weight = Lowered(weight, IsDrawn[size_t(exam)]);
            if (weight == 0)
                break;
        }
        return weight;
    }
};

TSelection::TSelection(TTavExam& exam, TTavRandom* random)
    : Exam(exam), FRandom(random ? *random : ProcessRandom())
{
}

TSelection::~TSelection() = default;

void TSelection::LoadEntries(TTavObj* node)
{
    TAV_ASSERT(node && node->File == &Exam);
    Node = node;
    Rows.clear();
    // The index depends on the node being drawn, so loading a new node discards it.
    FIndex.reset();
    int position = 0;
    for (TTavObj* e = node->FirstChild(); e; e = e->Next) {
        if (!TYPE_IS_NUMBERED(e->Key, 'a'))
            continue;
        TSelectionRow row;
        row.Position = position++;
        row.Entry = e;
        row.Record = ReadExamSelection(e);
        row.Catalog = Exam.GetCatalog(row.Record.Catalog);
        if (!row.Catalog)
            RaiseUnknownCatalog(e, row.Record.Catalog);
        // Numbers at or above 0x4000 do not fit the low 14 bits; such fields become open and are
        // drawn anew.
        for (uint16_t* field : {&row.Record.Area, &row.Record.Topic, &row.Record.Question})
            if (*field >= 0x4000)
                *field = 0;
        Rows.push_back(row);
    }
    // Sorted by catalog, then area, topic and question with open fields last, then position.
    // DrawQuestions works through the rows in this order, so rows with fixed numbers choose first,
    // and the weight 0 for earlier choices then keeps open rows off those questions.
    std::sort(Rows.begin(), Rows.end(), [](const TSelectionRow& a, const TSelectionRow& b) {
        auto key = [](const TSelectionRow& r) {
            return std::make_tuple(r.Record.Catalog, FixZero(r.Record.Area),
                                   FixZero(r.Record.Topic), FixZero(r.Record.Question), r.Position);
        };
        return key(a) < key(b);
    });
}

int TSelection::QuestionWeight(TTavObj* question, size_t processed)
{
    for (size_t i = 0; i < processed && i < Rows.size(); ++i)
        if (Rows[i].Chosen == question)
            return 0;
    return UsageWeight(question);
}

int TSelection::UsageWeight(TTavObj* question)
{
    int catalog = Exam.CatalogNumberOfNode(question);
    TQuestionPlace place = PlaceOf(question);
    // The index is built on first use and caches each question's weight; the caller applies the
    // earlier-choice test itself.
    if (UseIndex) {
        if (!FIndex) {
            FIndex = std::make_unique<TUsageIndex>();
            FIndex->Build(Exam.Root, Node);
        }
        auto [it, fresh] = FIndex->Weights.try_emplace(question, 0);
        if (fresh)
            it->second = FIndex->Weight(catalog, place);
        return it->second;
    }
    int weight = 1000;
    // Each exam lowers the weight once, at its first entry whose catalog and three fields admit
    // the question; the scan stops once the weight is 0.
    for (TTavObj* exam = Exam.Root->FirstChild(); exam && weight > 0; exam = exam->Next) {
        if (!TYPE_IS_NUMBERED(exam->Key, 'A'))
            continue;
        for (TTavObj* e = exam->FirstChild(); e; e = e->Next) {
            if (!TYPE_IS_NUMBERED(e->Key, 'a'))
                continue;
            TExamSelection r = ReadExamSelection(e);
            if (r.Catalog == catalog && FieldMatches(r.Area, place.Area) &&
                FieldMatches(r.Topic, place.Topic) && FieldMatches(r.Question, place.Question)) {
                weight = Lowered(weight, exam == Node);
                break;
            }
        }
    }
    return weight;
}

void TSelection::DrawQuestions()
{
    FRandom.Randomize();
    std::vector<std::pair<TTavObj*, int>> possible;
    std::unordered_set<TTavObj*> chosen;
    for (size_t i = 0; i < Rows.size(); ++i) {
        TSelectionRow& row = Rows[i];
        const TExamSelection& record = row.Record;
        possible.clear();
        int64_t total = 0;
        // Only records with one of the two low type bits set gather questions; any other record
        // leaves the row without candidates and raises the first error below.
        if (record.Types & 3) {
            for (TTavObj* area = row.Catalog->Root->FirstChild(); area; area = area->Next) {
                if (!TYPE_IS_NUMBERED(area->Key, 'G') || !AreaSelected(record, area))
                    continue;
                for (TTavObj* topic = area->FirstChild(); topic; topic = topic->Next) {
                    if (!TYPE_IS_NUMBERED(topic->Key, 'T') || !SubjectSelected(record, topic))
                        continue;
                    for (TTavObj* q = topic->FirstChild(); q; q = q->Next) {
                        if (!TYPE_IS_NUMBERED(q->Key, 'F') || !QuestionSelected(record, q))
                            continue;
                        // Both paths give 0 to a question chosen by an earlier row: the scan
                        // checks those rows, and the index path checks the set `chosen`.
                        int weight = !UseIndex         ? QuestionWeight(q, i)
                                     : chosen.count(q) ? 0
                                                       : UsageWeight(q);
                        possible.emplace_back(q, weight);
                        total += weight;
                    }
                }
            }
        }
        std::string position = std::to_string(row.Position + 1);
        if (possible.empty())
            throw ESelectionError("Die Anzahl der verwendbaren Fragen für die Auswahl " + position +
                                  " ist 0!");
        if (total == 0)
            throw ESelectionError("Die Auswahl " + position +
                                  " ließe sich nur mit einer bereits vorhandenen Frage "
                                  "belegen! (Sie haben zu viele Fragen aus dem gleichen "
                                  "Bereich ausgewählt)");
        TAV_ASSERT(total <= INT32_MAX);
        // Walks the candidates subtracting weights until r goes below 0. Example: weights 3, 0, 5
        // and r 4 give 1, 1, then -4, so the third is picked; a weight of 0 can never make r
        // negative.
        int64_t r = FRandom.Random(int(total));
        TTavObj* pick = nullptr;
        for (const auto& [question, weight] : possible) {
            r -= weight;
            if (r < 0) {
                pick = question;
                break;
            }
        }
        TAV_ASSERT(pick);
        row.Chosen = pick;
        chosen.insert(pick);
        TExamSelection& out = row.Record;
        // Only open fields are filled, from the question upward while they stay open: area 2 with
        // topic and question 0 gets topic and question from the pick, each marked with DrawnFlag,
        // and keeps area 2.
        if (out.Question == 0) {
            out.Question = uint16_t(GET_TYPE_NO(pick->Key) | DrawnFlag);
            if (out.Topic == 0) {
                out.Topic = uint16_t(GET_TYPE_NO(pick->Parent->Key) | DrawnFlag);
                if (out.Area == 0)
                    out.Area = uint16_t(GET_TYPE_NO(pick->Parent->Parent->Key) | DrawnFlag);
            }
        }
    }
    std::sort(Rows.begin(), Rows.end(), [](const TSelectionRow& a, const TSelectionRow& b) {
        return a.Position < b.Position;
    });
}

TTavObj* TSelection::ApplySelection(TTavObj* node)
{
    int kind = GetObjType(node);
    TAV_ASSERT(kind == 1 || kind == 2);
    LoadEntries(node);
    DrawQuestions();
    TTavObj* root = node->Parent;
    int number = 0;
    // Kind 1 rewrites the node's own entries; kind 2 adds a new exam below the root.
    if (kind == 2) {
        // A full collection refuses the new exam before anything changes.
        number = root->NewNumber('A');
        if (number >= NumberedKeyCount)
            RaiseFullLevel('A');
    }
    // The draw above runs before the transaction, so a selection error leaves the document
    // unchanged.
    auto transaction = Exam.BeginTransaction();
    TTavObj* target = node;
    std::string name = "Aufgabenauswahl ändern";
    if (kind == 2) {
        name = "Neue Arbeit";
        target = AddChild(root, MAKETYPE_NO('A', number));
        // The new exam gets copies of every child that is not an 'a' entry; its entries come from
        // the rows.
        for (TTavObj* c = node->FirstChild(); c; c = c->Next)
            if (!TYPE_IS_NUMBERED(c->Key, 'a'))
                c->CopyTo(target->LinkTo(nullptr), target);
    }
    // Each row's entry by its key, the first of a key as FindChild finds it,
    // in one walk of the exam instead of one per row.
    std::unordered_map<TTavKey, TTavObj*> entries;
    for (TTavObj* c = target->FirstChild(); c; c = c->Next)
        entries.try_emplace(c->Key, c);
    TChildAppender appender(target);
    for (const TSelectionRow& row : Rows) {
        // Existing entries are overwritten; a key not present yet, as in every new exam, is
        // appended.
        auto [it, fresh] = entries.try_emplace(row.Entry->Key, nullptr);
        if (fresh)
            it->second = appender.Append(row.Entry->Key);
        WriteExamSelection(it->second, row.Record);
    }
    transaction->Commit(name);
    return target;
}

bool CanGenerateExam(TTavObj* node)
{
    int kind = GetObjType(node);
    return (kind == 1 || kind == 2) && !node->File->IsReadOnly() && node->FirstOfLetter('a');
}

TTavObj* GenerateExam(TTavObj* node)
{
    TTavExam* exam = ExamOf(node);
    if (!exam || !CanGenerateExam(node))
        return nullptr;
    if (GetObjType(node) == 1 &&
        UserInteraction().Message(TMsgKind::Confirmation,
                                  "Diese Aktion ersetzt die aktuelle Aufgabenauswahl \r\ndurch "
                                  "eine neue, zufällige Auswahl.\r\n\r\nMöchten Sie dennoch "
                                  "fortfahren?",
                                  TMsgButtons::YesNo) != idYes)
        return nullptr;
    try {
        TSelection selection(*exam);
        return selection.ApplySelection(node);
    } catch (const ESelectionError& e) {
        ShowErrorText(e.what());
        return nullptr;
    }
}

void ShuffleEntries(TTavObj* node, TTavRandom* random)
{
    if (!node || !node->IsList())
        return;
    TTavObjs entries;
    for (TTavObj* e = node->FirstChild(); e; e = e->Next)
        if (TYPE_IS_NUMBERED(e->Key, 'a'))
            entries.push_back(e);
    if (entries.size() < 2)
        return;
    TTavRandom& generator = random ? *random : ProcessRandom();
    generator.Randomize();
    auto transaction = node->File->BeginTransaction();
    // Each round takes a random remaining entry and moves it, one place at a time, to index n - 1
    // of its kind; places from n on hold earlier picks and stay untouched. Example: picking x from
    // x y z for n = 3 gives y z x.
    for (int n = int(entries.size()); n > 1; --n) {
        int i = generator.Random(n);
        TTavObj* entry = entries[size_t(i)];
        entries.erase(entries.begin() + i);
        for (int at = entry->IndexOfKind(); at != n - 1; at = entry->IndexOfKind())
            entry->MoveAmongKind(at > n - 1);
    }
    transaction->Commit("Zufällig mischen");
}
