/*
 * Reads and writes the settings of a learning session as records on its root, and answers the
 * filter questions that the catalog walks ask. Fixed-size records are decoded by copying whatever
 * bytes are stored over the bytes of the defaults and parsing the result, so each field missing
 * from a short record keeps its default. The area/topic pairs, the difficulty range, the domain
 * bits and the question kind decide QuestionSelected together, and the whole-catalog flag bypasses
 * all of them. Participant rows from the setup dialog are written back by creating, updating,
 * deleting and reordering `P` children. Results are deleted when the caller reports a loss.
 */
#include "store/SessionSetup.h"

#include "store/ExamSelection.h"
#include "store/TavFile.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/UserInteraction.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Little-endian: the bytes 0x34, 0x12 read as 0x1234.
uint16_t ReadLE16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void WriteLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Copies at most `size` bytes of the root's data child `key` over `bytes`.
void ReadRecordOver(TTavObj* root, TTavKey key, uint8_t* bytes, int32_t size)
{
    TTavObj* node = Child(root, key);
    // A missing node, or one holding a list, leaves all bytes unchanged. A 2-byte `nsys`, for
    // example, replaces Flags and MaxPoints and keeps the other two defaults.
    if (!node || node->IsList())
        return;
    int32_t n = std::min(node->GetSize(), size);
    if (n > 0)
        std::memcpy(bytes, node->GetData(), size_t(n));
}

// A negative topic only asks whether any pair names the area. Otherwise a pair with Topic 0
// selects the whole area, and any other value must match exactly.
bool NamesPair(const TSessionSelection& record, int area, int topic)
{
    for (const TSessionAreaTopic& pair : record.Pairs)
        if (pair.Area == area && (topic < 0 || pair.Topic == 0 || pair.Topic == topic))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- grading

void InitSessionRating(TSessionRating& rating)
{
    rating = TSessionRating{};
}

TSessionRating LoadSessionRating(TTavObj* root)
{
    TSessionRating rating;
    std::array<uint8_t, 4> bytes = rating.ToBytes();
    ReadRecordOver(root, Keys::nsys, bytes.data(), 4);
    rating.Flags = bytes[0];
    // The clamp also applies with grades, where MaxPoints is not used: a stored 0 reads as 1 and
    // 200 reads as 10.
    rating.MaxPoints = std::clamp<uint8_t>(bytes[1], 1, MaxPointsLimit);
    rating.TextCaptions = bytes[2];
    rating.BestOnLeft = bytes[3];
    return rating;
}

void StoreSessionRating(TTavObj* root, const TSessionRating& rating)
{
    std::array<uint8_t, 4> bytes = rating.ToBytes();
    AddChild(root, Keys::nsys)->SetData(bytes.data(), 4);
}

std::string NumberCaption(int x)
{
    return x < 10 ? " &" + std::to_string(x) + " " : std::to_string(x);
}

std::string RatingCaption(const TSessionRating& rating, int r)
{
    // For grades, r runs from 0 (worst) to 5 (best). The texts are indexed by r directly and the
    // numbers are inverted, so r = 5 shows "&Sehr gut" or " &1 " and r = 0 shows " &6 ". r must
    // stay within 0..5 here.
    if (rating.Grades()) {
        static const char* const texts[6] = {"&Ungenügend",   "&Mangelhaft", "&Ausreichend",
                                             "&Befriedigend", "&Gut",        "&Sehr gut"};
        return rating.TextCaptions ? texts[r] : NumberCaption(6 - r);
    }
    // For points with text captions, only the top value and zero get words; the values between
    // keep numbers.
    if (rating.TextCaptions && r == rating.Top())
        return "&Richtig";
    if (rating.TextCaptions && r == 0)
        return "&Falsch";
    return NumberCaption(r);
}

char CaptionAccelerator(const std::string& caption)
{
    size_t amp = caption.find('&');
    // An ampersand at the very end has no following character, so it yields 0.
    if (amp == std::string::npos || amp + 1 >= caption.size())
        return 0;
    char c = caption[amp + 1];
    // Only ASCII lower-case letters are raised: "&gut" gives 'G' and " &1 " gives '1'.
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

int RatingAtPosition(const TSessionRating& rating, int k)
{
    int n = rating.ButtonCount();
    // Best on the left mirrors the positions: with six buttons, position 0 holds rating 5 and
    // position 5 holds rating 0.
    return rating.BestOnLeft ? n - 1 - k : k;
}

// ---------------------------------------------------------------- question filter

std::array<uint8_t, 10> TSessionSelection::HeaderBytes() const
{
    std::array<uint8_t, 10> bytes{};
    WriteLE16(&bytes[0], Flags);
    WriteLE16(&bytes[2], DifficultyFrom);
    WriteLE16(&bytes[4], DifficultyTo);
    WriteLE16(&bytes[6], DomainsRequired);
    WriteLE16(&bytes[8], DomainsExcluded);
    return bytes;
}

void InitSessionSelection(TSessionSelection& record)
{
    record = TSessionSelection{};
}

void LoadSessionSelection(TSessionSelection& record, TTavObj* root)
{
    InitSessionSelection(record);
    std::array<uint8_t, 10> bytes = record.HeaderBytes();
    ReadRecordOver(root, Keys::spez, bytes.data(), 10);
    record.Flags = ReadLE16(&bytes[0]);
    record.DifficultyFrom = ReadLE16(&bytes[2]);
    record.DifficultyTo = ReadLE16(&bytes[4]);
    record.DomainsRequired = ReadLE16(&bytes[6]);
    record.DomainsExcluded = ReadLE16(&bytes[8]);
    TTavObj* pairs = Child(root, Keys::sasw);
    if (pairs && !pairs->IsList()) {
        const uint8_t* data = pairs->GetData();
        // Only whole 4-byte entries are read, so 10 stored bytes give two pairs and the last 2
        // bytes are ignored.
        for (int32_t i = 0; i + 4 <= pairs->GetSize(); i += 4)
            record.Pairs.push_back({ReadLE16(data + i), ReadLE16(data + i + 2)});
    }
}

void StoreSessionSelection(TTavObj* root, const TSessionSelection& record)
{
    std::array<uint8_t, 10> header = record.HeaderBytes();
    AddChild(root, Keys::spez)->SetData(header.data(), 10);
    if (record.Pairs.empty()) {
        if (TTavObj* pairs = Child(root, Keys::sasw))
            pairs->Delete();
        return;
    }
    std::vector<uint8_t> bytes(record.Pairs.size() * 4);
    for (size_t i = 0; i < record.Pairs.size(); ++i) {
        WriteLE16(&bytes[i * 4], record.Pairs[i].Area);
        WriteLE16(&bytes[i * 4 + 2], record.Pairs[i].Topic);
    }
    AddChild(root, Keys::sasw)->SetData(bytes.data(), int32_t(bytes.size()));
}

bool AreaSelected(const TSessionSelection& record, TTavObj* node)
{
    if (CatalogLevel(node) != 1)
        return false;
    // Any pair for the area selects it, whether that pair names the whole area or one topic.
    return (record.Flags & TSessionSelection::sfWholeCatalog) ||
           NamesPair(record, GET_TYPE_NO(node->Key), -1);
}

bool SubjectSelected(const TSessionSelection& record, TTavObj* node)
{
    if (CatalogLevel(node) != 2)
        return false;
    if (record.Flags & TSessionSelection::sfWholeCatalog)
        return true;
    if (CatalogLevel(node->Parent) != 1)
        return false;
    return NamesPair(record, GET_TYPE_NO(node->Parent->Key), GET_TYPE_NO(node->Key));
}

bool QuestionSelected(const TSessionSelection& record, TTavObj* node)
{
    if (!IsQuestion(node))
        return false;
    // The whole-catalog flag skips every other test, including difficulty, domains, kind and the
    // pairs.
    if (record.Flags & TSessionSelection::sfWholeCatalog)
        return true;
    // The range is tested only when it is narrower than 1..99, so the default 0..99 skips the
    // test. A question without `grad` counts as difficulty 1, so the range 3..5 excludes it.
    if (record.DifficultyFrom > 1 || record.DifficultyTo < 99) {
        int64_t difficulty = ObjGetInteger(node, Keys::grad, 1);
        if (difficulty < record.DifficultyFrom || difficulty > record.DifficultyTo)
            return false;
    }
    if (record.DomainsRequired || record.DomainsExcluded) {
        // Every required bit must be set and no excluded bit may be: with required 0b101, domains
        // 0b111 pass and 0b100 fail.
        auto domains = uint32_t(ObjGetInteger(node, Keys::berx, 0));
        if ((domains & record.DomainsRequired) != record.DomainsRequired ||
            (domains & record.DomainsExcluded))
            return false;
    }
    constexpr uint16_t both = TSessionSelection::sfText | TSessionSelection::sfMultipleChoice;
    // With both kinds allowed, CheckMcBox is not consulted. Otherwise kind 1 passes only with
    // sfText and kind 2 only with sfMultipleChoice, any other kind fails, and with neither flag
    // set no question passes.
    if ((record.Flags & both) != both) {
        int kind = CheckMcBox(node);
        bool passes = (kind == 1 && (record.Flags & TSessionSelection::sfText)) ||
                      (kind == 2 && (record.Flags & TSessionSelection::sfMultipleChoice));
        if (!passes)
            return false;
    }
    return SubjectSelected(record, node->Parent);
}

TSessionFilter::TSessionFilter(const TSessionSelection& record, bool everything) : FRecord(record)
{
    // The flag is set on the filter's own copy of the record, not on the caller's.
    if (everything)
        FRecord.Flags |= TSessionSelection::sfWholeCatalog;
}

bool TSessionFilter::AreaSelected(TTavObj* area)
{
    return ::AreaSelected(FRecord, area);
}

bool TSessionFilter::SubjectSelected(TTavObj* topic)
{
    return ::SubjectSelected(FRecord, topic);
}

bool TSessionFilter::QuestionSelected(TTavObj* question)
{
    return ::QuestionSelected(FRecord, question);
}

TCatalogCounts CountCatalogElements(const TTavObjs& nodes, const TSessionSelection& record,
                                    bool everything)
{
    TSessionFilter filter(record, everything);
    return CountCatalogElements(nodes, &filter);
}

std::vector<TSessionTreeArea> SessionSelectionTree(TTavObj* catalogRoot,
                                                   const TSessionSelection& record, bool wanted)
{
    std::vector<TSessionTreeArea> tree;
    if (!catalogRoot)
        return tree;
    // Walks the `G` children and their `T` children. With wanted false the tree lists the topics
    // the selection leaves out.
    for (TTavObj* area = catalogRoot->FirstOfLetter('G'); area; area = area->NextOfKind()) {
        TSessionTreeArea item{area, {}};
        for (TTavObj* topic = area->FirstOfLetter('T'); topic; topic = topic->NextOfKind())
            if (SubjectSelected(record, topic) == wanted)
                item.Topics.push_back(topic);
        if (!item.Topics.empty())
            tree.push_back(std::move(item));
    }
    return tree;
}

std::vector<TSessionAreaTopic> PairsOfTree(const std::vector<TSessionTreeArea>& tree)
{
    std::vector<TSessionAreaTopic> pairs;
    // Every pair names a single topic, so Topic 0 for a whole area is never produced.
    for (const TSessionTreeArea& area : tree)
        for (TTavObj* topic : area.Topics)
            pairs.push_back(
                {uint16_t(GET_TYPE_NO(area.Area->Key)), uint16_t(GET_TYPE_NO(topic->Key))});
    return pairs;
}

// ---------------------------------------------------------------- catalog reference

std::string SessionCatalogFileName(TTavFile& session)
{
    std::string stored = ObjGetString(session.Root, Keys::katr).ToUtf8();
    return session.MakeAbsolutePath(stored);
}

void SetSessionCatalogFileName(TTavFile& session, const std::string& fullPath)
{
    if (fullPath.empty()) {
        if (TTavObj* node = Child(session.Root, Keys::katr))
            node->Delete();
        return;
    }
    ObjSetString(session.Root, Keys::katr,
                 TStoredText::FromUtf8(session.MakeRelativePath(fullPath)));
}

// ---------------------------------------------------------------- participants

std::string ParticipantName(TTavObj* participant, int index)
{
    std::string name = ObjGetText(participant, Keys::titl);
    if (!name.empty())
        return name;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about the
    // concatenated temporaries of "[" + ... + "]".
    std::string shown(1, '[');
    shown += std::to_string(index);
    shown += ']';
    return shown;
}

bool ParticipantActive(TTavObj* participant)
{
    return ObjGetInteger(participant, Keys::revs, 0) & 1;
}

std::vector<TSessionParticipant> SessionParticipants(TTavObj* root, bool activeOnly)
{
    std::vector<TSessionParticipant> list;
    if (!root)
        return list;
    int index = 0;
    for (TTavObj* p = root->FirstOfLetter('P'); p; p = p->NextOfKind(), ++index) {
        bool active = ParticipantActive(p);
        if (active || !activeOnly)
            list.push_back({p, ParticipantName(p, index), active});
    }
    return list;
}

std::vector<TParticipantEdit> LoadParticipantEdits(TTavObj* root, const std::string& defaultName)
{
    std::vector<TParticipantEdit> rows;
    for (TTavObj* p = root ? root->FirstOfLetter('P') : nullptr; p; p = p->NextOfKind())
        rows.push_back({p, ObjGetText(p, Keys::titl), ParticipantActive(p)});
    if (rows.empty())
        rows.push_back({nullptr, defaultName, true});
    return rows;
}

void StoreParticipantEdits(TTavObj* root, const std::vector<TParticipantEdit>& rows)
{
    // New rows need free numbers; a full list refuses before anything changes.
    TChildAppender appender(root);
    appender.Numbers('P').Require(
        std::count_if(rows.begin(), rows.end(), [](const auto& row) { return !row.Node; }));
    TTavObjs nodes;
    for (const TParticipantEdit& row : rows) {
        TTavObj* node = row.Node;
        if (!node)
            node = appender.AppendNumbered('P');
        ObjSetText(node, Keys::titl, row.Name);
        int64_t state = ObjGetInteger(node, Keys::revs, 0);
        state = row.Active ? state | 1 : state & ~int64_t(1);
        ObjSetInteger(node, Keys::revs, state, -1);
        nodes.push_back(node);
    }
    // Participants without a row go.
    TTavObjs gone;
    // Unlisted participants are only collected here and deleted after the walk, so the walk never
    // steps on from a deleted node.
    for (TTavObj* p = root->FirstOfLetter('P'); p; p = p->NextOfKind())
        if (std::find(nodes.begin(), nodes.end(), p) == nodes.end())
            gone.push_back(p);
    for (TTavObj* p : gone)
        p->Delete();
    // The nodes take the order of the rows, where the first one stood.
    TTavObj* previous = nullptr;
    // The first row's node takes the place of the first `P` child, and each later node moves right
    // behind its predecessor unless it is already there. With P1, P2, P3 and rows P3, P1, P2 is
    // deleted, P3 moves to P1's place ahead of it, and P1 already follows.
    for (TTavObj* node : nodes) {
        if (!previous) {
            TTavObj* first = root->FirstOfLetter('P');
            if (first != node)
                node->MoveTo(first->LinkOf(), root);
        } else if (previous->Next != node) {
            node->MoveTo(&previous->Next, root);
        }
        previous = node;
    }
}

std::string LoggedOnUserName()
{
    // The password entry is tried first and then USER, skipping empty names; "Teilnehmer" is the
    // last resort.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name && *entry->pw_name)
        return entry->pw_name;
    if (const char* user = std::getenv("USER"); user && *user)
        return user;
    return "Teilnehmer";
}

// ---------------------------------------------------------------- results

bool SessionHasResults(TTavObj* root)
{
    for (TTavObj* p = root ? root->FirstOfLetter('P') : nullptr; p; p = p->NextOfKind()) {
        if (p->FirstOfLetter('s'))
            return true;
        for (TTavObj* e = p->FirstOfLetter('E'); e; e = e->NextOfKind())
            if (e->IsList() && e->FirstOfLetter('e'))
                return true;
    }
    return false;
}

void DeleteSessionResults(TTavObj* root)
{
    for (TTavObj* p = root ? root->FirstOfLetter('P') : nullptr; p; p = p->NextOfKind()) {
        TTavObjs results;
        // Children are collected before deleting so the walk over Next never steps from a deleted
        // node. Every numbered `E` or `s` child goes, whether it is a list or not.
        for (TTavObj* c = p->FirstChild(); c; c = c->Next)
            if (TYPE_IS_NUMBERED(c->Key, 'E') || TYPE_IS_NUMBERED(c->Key, 's'))
                results.push_back(c);
        for (TTavObj* c : results)
            c->Delete();
    }
}

TResultsLoss SessionResultsLoss(TTavObj* root, bool catalogChanged,
                                const TSessionRating& initialRating,
                                const TSessionRating& newRating)
{
    // For grading only the top rating matters. Switching from grades (top 5) to points with
    // maximum 5 keeps the results, and so do caption or order changes.
    if (!catalogChanged && initialRating.Top() == newRating.Top())
        return TResultsLoss::None;
    if (!SessionHasResults(root))
        return TResultsLoss::None;
    return catalogChanged ? TResultsLoss::CatalogChanged : TResultsLoss::GradingChanged;
}

bool ValidateSessionSettings(TTavObj* root, bool catalogChanged,
                             const TSessionRating& initialRating, const TSessionRating& newRating)
{
    const char* text = nullptr;
    switch (SessionResultsLoss(root, catalogChanged, initialRating, newRating)) {
    case TResultsLoss::None:
        return true;
    case TResultsLoss::CatalogChanged:
        text = "Durch den Wechsel des Fragenkataloges verlieren Sie alle bisher erzielten "
               "Ergebnisse.\r\n\r\nDennoch fortfahren?";
        break;
    case TResultsLoss::GradingChanged:
        text = "Durch den Wechsel des Notensystems verlieren Sie alle bisher erzielten "
               "Ergebnisse.\r\n\r\nDennoch fortfahren?";
        break;
    }
    return UserInteraction().Message(TMsgKind::Confirmation, text, TMsgButtons::YesNo) == idYes;
}

TSessionSettings LoadSessionSettings(TTavFile& session, const std::string& defaultUserName)
{
    TSessionSettings settings;
    settings.CatalogFileName = SessionCatalogFileName(session);
    LoadSessionSelection(settings.Selection, session.Root);
    settings.Rating = LoadSessionRating(session.Root);
    settings.Participants = LoadParticipantEdits(session.Root, defaultUserName);
    return settings;
}

void StoreSessionSettings(TTavFile& session, const TSessionSettings& settings, TResultsLoss loss)
{
    // Results are deleted only after every setting is written, within the caller's transaction.
    SetSessionCatalogFileName(session, settings.CatalogFileName);
    StoreSessionSelection(session.Root, settings.Selection);
    StoreSessionRating(session.Root, settings.Rating);
    StoreParticipantEdits(session.Root, settings.Participants);
    if (loss != TResultsLoss::None)
        DeleteSessionResults(session.Root);
}
