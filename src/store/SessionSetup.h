#pragma once
// The settings of a learning session, kept on its root: the catalog it asks
// from (`katr`), the question filter (`spez` header and `sasw` area/topic
// pairs), the grading system (`nsys`) and the participants (`P###` lists with
// `titl` and `revs`). Short or missing records read as their defaults. The
// setup dialog edits copies of these and stores them back in one undo step;
// results are deleted there when the catalog or the top rating changes.

#include "store/CatalogNodes.h"
#include "store/TavObj.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TTavFile;

// ---------------------------------------------------------------- grading

constexpr uint8_t MaxPointsLimit = 10;

// The grading system, 4 bytes in `nsys`.
struct TSessionRating {
    enum : uint8_t { rfGrades = 1, rfDirectKeys = 2 };
    uint8_t Flags = rfGrades; // bit 0 school grades (else points), bit 1 react directly to keys
    uint8_t MaxPoints = 10;   // 1..10
    uint8_t TextCaptions = 0; // non-zero: text captions on the rating buttons
    uint8_t BestOnLeft = 1;   // non-zero: best rating on the left

    bool Grades() const { return Flags & rfGrades; }
    bool DirectKeys() const { return Flags & rfDirectKeys; }
    // The best rating: 5 for grades, the maximum points for points.
    int Top() const { return Grades() ? 5 : MaxPoints; }
    // Number of rating buttons (and of rating values 0..Top()).
    int ButtonCount() const { return Top() + 1; }
    std::array<uint8_t, 4> ToBytes() const { return {Flags, MaxPoints, TextCaptions, BestOnLeft}; }
    bool operator==(const TSessionRating&) const = default;
};

void InitSessionRating(TSessionRating& rating);
// Copies at most 4 bytes of the root's `nsys` over the defaults. A maximum
// outside 1..10 (a damaged record) reads as the nearest allowed value, so
// that no rating can exceed what a day record counts.
TSessionRating LoadSessionRating(TTavObj* root);
void StoreSessionRating(TTavObj* root, const TSessionRating& rating);

// The caption of the button for rating value r (0..Top()), with "&" before
// the accelerator: grades "&Sehr gut" .. "&Ungenügend" or " &1 " .. " &6 ";
// points " &7 ", "10", with text captions "&Richtig" (top) and "&Falsch" (0).
std::string RatingCaption(const TSessionRating& rating, int r);
// " &%d " below 10, the plain number from 10 on.
std::string NumberCaption(int x);
// The accelerator character of a caption (upper case), or 0.
char CaptionAccelerator(const std::string& caption);
// The rating value of the button at position k from the left (0..n-1).
int RatingAtPosition(const TSessionRating& rating, int k);

// ---------------------------------------------------------------- question filter

struct TSessionAreaTopic {
    uint16_t Area = 0;
    uint16_t Topic = 0; // 0: the whole area
    bool operator==(const TSessionAreaTopic&) const = default;
};

// The question filter: the 10-byte header of `spez` and the pairs of `sasw`.
struct TSessionSelection {
    enum : uint16_t { sfText = 1, sfMultipleChoice = 2, sfWholeCatalog = 0x80 };
    uint16_t Flags = sfText | sfMultipleChoice;
    uint16_t DifficultyFrom = 0;
    uint16_t DifficultyTo = 99;
    uint16_t DomainsRequired = 0; // bit j: domain j + 1
    uint16_t DomainsExcluded = 0;
    std::vector<TSessionAreaTopic> Pairs;

    std::array<uint8_t, 10> HeaderBytes() const;
    bool operator==(const TSessionSelection&) const = default;
};

void InitSessionSelection(TSessionSelection& record);
// Copies at most 10 bytes of `spez` over the defaults and reads the whole
// 4-byte entries of `sasw`.
void LoadSessionSelection(TSessionSelection& record, TTavObj* root);
// Writes `spez`, and `sasw` (removed when there are no pairs).
void StoreSessionSelection(TTavObj* root, const TSessionSelection& record);

bool AreaSelected(const TSessionSelection& record, TTavObj* node);
bool SubjectSelected(const TSessionSelection& record, TTavObj* node);
bool QuestionSelected(const TSessionSelection& record, TTavObj* node);

// The filter as the catalog walks take it; `everything` forces the
// whole-catalog flag (counting all questions).
class TSessionFilter : public ITavObjFilter {
public:
    explicit TSessionFilter(const TSessionSelection& record, bool everything = false);
    bool AreaSelected(TTavObj* area) override;
    bool SubjectSelected(TTavObj* topic) override;
    bool QuestionSelected(TTavObj* question) override;

private:
    TSessionSelection FRecord;
};

TCatalogCounts CountCatalogElements(const TTavObjs& nodes, const TSessionSelection& record,
                                    bool everything = false);

// What the selection trees show: per area in document order, the topics
// whose SubjectSelected equals `wanted`; areas without such topics are left out.
struct TSessionTreeArea {
    TTavObj* Area = nullptr;
    TTavObjs Topics;
};
std::vector<TSessionTreeArea> SessionSelectionTree(TTavObj* catalogRoot,
                                                   const TSessionSelection& record, bool wanted);
// The pairs of a selection tree: one (area, topic) per topic, in tree order.
std::vector<TSessionAreaTopic> PairsOfTree(const std::vector<TSessionTreeArea>& tree);

// ---------------------------------------------------------------- catalog reference

// The catalog's full path (UTF-8), resolved against the session's folder;
// "\"-paths and relative paths are understood. Empty without `katr`.
std::string SessionCatalogFileName(TTavFile& session);
// Stores the path relative to the session's folder where possible; an empty
// path removes `katr`.
void SetSessionCatalogFileName(TTavFile& session, const std::string& fullPath);

// ---------------------------------------------------------------- participants

// A participant's name: its `titl` (UTF-8), or "[%d]" with `index`.
std::string ParticipantName(TTavObj* participant, int index);
bool ParticipantActive(TTavObj* participant);

struct TSessionParticipant {
    TTavObj* Node = nullptr;
    std::string Name; // UTF-8
    bool Active = false;
};
// The `P###` children of the root in document order; with `activeOnly`
// only those whose `revs` bit 0 is set. Unnamed ones are called "[i]" with
// their index among all participants counted from 0.
std::vector<TSessionParticipant> SessionParticipants(TTavObj* root, bool activeOnly);

// One row of the setup's participant list: the node it stands for (none
// for a new participant), its name and whether it takes part.
struct TParticipantEdit {
    TTavObj* Node = nullptr;
    std::string Name; // UTF-8
    bool Active = true;
};
// The rows of the setup dialog; with no participant yet, one new row with
// `defaultName` (the logged-on user), checked.
std::vector<TParticipantEdit> LoadParticipantEdits(TTavObj* root, const std::string& defaultName);
// Stores the rows: new rows get `P###` nodes (NewNumber), every node gets
// `titl` and `revs` bit 0 (other bits kept), the nodes take the order of
// the rows, and participants without a row are deleted. Runs inside the
// caller's transaction.
void StoreParticipantEdits(TTavObj* root, const std::vector<TParticipantEdit>& rows);
// The name of the logged-on user of the operating system (UTF-8).
std::string LoggedOnUserName();

// ---------------------------------------------------------------- results

// True when a participant has a day record or an `E###` list with an
// `e###` child.
bool SessionHasResults(TTavObj* root);
// Every participant loses its `E###` lists and its day records.
void DeleteSessionResults(TTavObj* root);

// Why storing the settings deletes the results: none, the catalog changed,
// or the top rating changed. Only a session that has results loses them.
enum class TResultsLoss { None, CatalogChanged, GradingChanged };
TResultsLoss SessionResultsLoss(TTavObj* root, bool catalogChanged,
                                const TSessionRating& initialRating,
                                const TSessionRating& newRating);
// Asks (Yes/No through the user interaction) before results are lost;
// false when the user says No (the dialog stays open).
bool ValidateSessionSettings(TTavObj* root, bool catalogChanged,
                             const TSessionRating& initialRating, const TSessionRating& newRating);

// Everything the setup dialog stores (the password settings apart).
struct TSessionSettings {
    std::string CatalogFileName; // full path, UTF-8
    TSessionSelection Selection;
    TSessionRating Rating;
    std::vector<TParticipantEdit> Participants;
};
TSessionSettings LoadSessionSettings(TTavFile& session, const std::string& defaultUserName);
// Writes the settings into the session, inside the caller's transaction;
// when `loss` is not None all results are deleted too.
void StoreSessionSettings(TTavFile& session, const TSessionSettings& settings, TResultsLoss loss);
