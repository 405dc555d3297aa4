// The results of a learning session as they are stored: per participant and
// subject area the number of rated questions and their average (the latest
// rating of each question), and the days with ratings.

#include "Cli.h"

#include "store/SessionResults.h"
#include "store/SessionSetup.h"
#include "store/TavSession.h"
#include "support/Errors.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The catalog for the area titles, when its file is there.
std::unique_ptr<TTavFile> OpenCatalogQuietly(const std::string& name)
{
    std::error_code error;
    // An empty name or a path that is not a regular file gives no catalog; the error code keeps
    // is_regular_file from throwing.
    if (name.empty() || !std::filesystem::is_regular_file(name, error))
        return nullptr;
    try {
        // Open failures that raise ETavError or EAbort also give no catalog; other exceptions
        // still propagate.
        return OpenDocument(name, TOpenMode::ReadOnly);
    } catch (const ETavError&) {
    } catch (const EAbort&) {
    }
    return nullptr;
}

std::string AreaCaption(TTavFile* catalog, int area)
{
    std::string caption = "Fachgebiet " + std::to_string(area);
    TTavObj* node = catalog ? Child(catalog->Root, MAKETYPE_NO('G', area)) : nullptr;
    std::string title = ObjGetText(node, Keys::titl);
    // Without a title the caption stays "Fachgebiet 3"; with one it becomes "Fachgebiet 3
    // \"Physik\"".
    return title.empty() ? caption : caption + " \"" + title + "\"";
}

} // namespace

int CmdSession(const TCliArgs& args)
{
    if (args.Positional.size() != 1)
        throw EUsage{"session erwartet eine Lernsitzung (.sit)."};
    auto session = OpenDocument(args.Positional[0], TOpenMode::ReadOnly);
    // Any document whose root key is not a session's is refused before anything is read.
    if (session->RootKey() != TTavSession::ClassInfo().RootKey)
        throw ETavError("Die Datei ist keine Lernsitzung.");
    std::string catalogName = SessionCatalogFileName(*session);
    auto catalog = OpenCatalogQuietly(catalogName);
    TSessionRating rating = LoadSessionRating(session->Root);

    std::string out = "Fragenkatalog: " + (catalogName.empty() ? "(keiner)" : catalogName);
    // A named catalog that could not be opened is marked, and area captions then show numbers
    // only.
    if (!catalogName.empty() && !catalog)
        out += " (nicht geöffnet)";
    out += "\nNotensystem: ";
    out += rating.Grades() ? "Schulnoten"
                           : "Punktesystem, höchstens " + std::to_string(rating.Top()) + " Punkte";
    const char* unit = rating.Grades() ? "Note" : "Punkte";
    auto participants = SessionParticipants(session->Root, false);
    out += "\nTeilnehmer: " + std::to_string(participants.size()) + "\n";
    for (const TSessionParticipant& p : participants) {
        out += "\n" + p.Name + (p.Active ? "" : " (nimmt nicht teil)") + "\n";
        int64_t count = 0, sum = 0;
        auto areas = ParticipantAreaResults(p.Node);
        // Sorted by area number so the lines come in a fixed order.
        std::sort(areas.begin(), areas.end(),
                  [](const TAreaResult& a, const TAreaResult& b) { return a.Area < b.Area; });
        for (const TAreaResult& area : areas) {
            // Areas without ratings are left out and add nothing to the totals.
            if (area.Count == 0)
                continue;
            out += "  " + AreaCaption(catalog.get(), area.Area) + ": " +
                   std::to_string(area.Count) + " Bewertungen, Durchschnitt " +
                   AverageText(area.Sum, area.Count, rating.Grades()) + " " + unit + "\n";
            // Counts and sums are added before averaging, so each rating weighs the same: 2
            // ratings summing to 4 and 1 rating of 6 give 3 ratings summing to 10, not the mean of
            // the two area averages.
            count += area.Count;
            sum += area.Sum;
        }
        // A participant without ratings gets no total and no day line.
        if (count == 0) {
            out += "  keine Bewertungen\n";
            continue;
        }
        out += "  Gesamt: " + std::to_string(count) + " Bewertungen, Durchschnitt " +
               AverageText(sum, count, rating.Grades()) + " " + unit + "\n";
        size_t days = 0;
        int64_t given = 0;
        // Each day record counts as one day, and the ratings given are summed from the records'
        // counts.
        for (TTavObj* node : DayRecordNodes(p.Node)) {
            TDayRecord record;
            ReadDayRecord(node, record);
            ++days;
            given += record.Count;
        }
        out += "  Tage: " + std::to_string(days) +
               ", alle Bewertungen dieser Tage: " + std::to_string(given) + "\n";
    }
    // The whole text is written at once and a failed write or flush is an error, so a broken pipe
    // does not end with exit code 0.
    if (std::fputs(out.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        throw ETavError("Die Ausgabe konnte nicht geschrieben werden.");
    return 0;
}
