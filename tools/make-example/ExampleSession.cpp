/*
 * Builds a sample learning session that comes out the same on every run. It collects every
 * question of the catalog, stores settings that name the catalog, each of its areas and three
 * participants, then adds ratings drawn from a generator with a fixed seed. The settings must be
 * stored before SessionParticipants reads the participant nodes back from the root.
 */
#include "ExampleSession.h"

#include "store/SessionResults.h"
#include "store/SessionSetup.h"
#include "store/TavOpen.h"
#include "store/TavRandom.h"
#include "store/TavSession.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

struct TPupil {
    const char* Name;
    int Skill; // 0..4: how far above grade 6 the answers usually are
};
const TPupil Pupils[] = {{"Lena", 4}, {"Jonas", 2}, {"Mia", 3}};

// Six school days in January 2026, seven ratings for each pupil a day.
const int Days[] = {12, 13, 15, 19, 20, 22};
constexpr int RatingsPerDay = 7;

} // namespace

void WriteExampleSession(const std::string& catalogName, const std::string& sessionName)
{
    auto catalog = OpenTavDocument(catalogName, TOpenMode::ReadOnly);
    TTavObjs questions;
    for (TTavObj* q = NextQuestion(catalog->Root); q; q = NextQuestion(q))
        questions.push_back(q);

    auto file = TTavFile::CreateNew(TTavSession::ClassInfo());
    file->SetFileName(std::filesystem::absolute(sessionName).string());
    TSessionSettings settings;
    settings.CatalogFileName = std::filesystem::absolute(catalogName).string();
    // One selection pair per 'G' area of the catalog, with 0 as the second value.
    for (TTavObj* area = catalog->Root->FirstOfLetter('G'); area; area = area->NextOfKind())
        settings.Selection.Pairs.push_back({uint16_t(GET_TYPE_NO(area->Key)), 0});
    settings.Rating.TextCaptions = 1;
    for (const TPupil& pupil : Pupils)
        settings.Participants.push_back({nullptr, pupil.Name, true});
    StoreSessionSettings(*file, settings, TResultsLoss::None);

    // The same generator run every time, so the same file results.
    TTavRandom random;
    random.Seed(20260112);
    auto participants = SessionParticipants(file->Root, true);
    for (int day : Days) {
        // Participant p is paired with Pupils[p], so the loop relies on there being no more
        // participants than the three pupils.
        for (size_t p = 0; p < participants.size(); ++p) {
            for (int k = 0; k < RatingsPerDay; ++k) {
                // Questions are picked with replacement, so one question can be rated several
                // times on the same day.
                TTavObj* q = questions[size_t(random.Random(int(questions.size())))];
                int difficulty = int(ObjGetInteger(q, Keys::grad, 1));
                // With d the draw from Random(3), the rating is Skill + d minus 1, or minus 2 when
                // grad exceeds 50, then clamped to 0..5. For example skill 4 with d = 2 and grad 1
                // gives 5.
                int r = Pupils[p].Skill + random.Random(3) - (difficulty > 50 ? 2 : 1);
                r = std::clamp(r, 0, 5);
                WriteRating(participants[p].Node, QuestionNumbersOf(q), r, PackDate(2026, 1, day));
            }
        }
    }
    file->Undo->ClearHistory();
    // Any earlier file is removed before saving, as the catalog writer also does.
    std::filesystem::remove(sessionName);
    file->SaveToFile(sessionName, false);
}
