// A synthetic catalog for tests and benchmarks: German titles with umlauts,
// difficulties, domains, state bits and RTF texts of a chosen size. The same
// arguments always give the same file.

#include "../SampleText.h"
#include "Cli.h"

#include "store/DataBlock.h"
#include "store/TavCatalog.h"

#include <cstdint>
#include <string>

namespace {

// A linear congruential generator; Next drops the low eight bits, whose short cycles are known in
// such generators, and returns 24 bits.
class TRandom {
public:
    explicit TRandom(uint32_t seed) : FState(seed) {}
    uint32_t Next()
    {
        FState = FState * 1664525u + 1013904223u;
        return FState >> 8;
    }
    // Gives 0 to n-1, and 0 for n equal to 0.
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }

private:
    uint32_t FState;
};

// Area g takes entry (g - 1) modulo 20, so area 21 starts over with the first subject.
const char* const Subjects[] = {
    "Mathematik", "Physik", "Chemie",  "Biologie",    "Erdkunde",   "Geschichte",  "Deutsch",
    "Englisch",   "Musik",  "Kunst",   "Wirtschaft",  "Informatik", "Sozialkunde", "Religion",
    "Ethik",      "Sport",  "Technik", "Französisch", "Latein",     "Astronomie"};

// Stored on the root under 16 consecutive keys from bera; each question's berx gets a random value
// below 0x10000.
const char* const Domains[16] = {"Grundwissen",  "Übung",       "Vertiefung",  "Prüfung",
                                 "Mündlich",     "Schriftlich", "Hausaufgabe", "Gruppenarbeit",
                                 "Wiederholung", "Zusatz",      "Anwendung",   "Transfer",
                                 "Begriffe",     "Größen",      "Schätzen",    "Knobelei"};

const char* const Words[] = {
    "die",      "Größe",    "Wärme",      "über",     "Lösung",     "natürlich",
    "Aufgabe",  "während",  "schön",      "Maßstab",  "Bäume",      "Flüsse",
    "größer",   "kleiner",  "rechnen",    "prüfen",   "Ergebnis",   "Strömung",
    "Körper",   "Übergang", "und",        "oder",     "weil",       "dass",
    "Fläche",   "Würfel",   "Dreieck",    "Spannung", "Energie",    "Zähler",
    "Nenner",   "Bruch",    "Gleichung",  "Schüler",  "Lehrerin",   "erklären",
    "begründe", "berechne", "vergleiche", "Messung",  "Häufigkeit", "Wahrscheinlichkeit"};

// Appends words until the text, its start included, reaches size bytes, so the result ends up
// slightly longer. About one word in 40 is bold. The paragraph limit is drawn anew for each word,
// so a paragraph holds 13 to 42 words.
std::string MakeRtf(TRandom& random, long size)
{
    std::string rtf = SampleText::RtfStart();
    int inParagraph = 0;
    while (long(rtf.size()) < size) {
        std::string word = SampleText::RtfEscape(Words[random.Below(std::size(Words))]);
        if (random.Below(40) == 0)
            rtf += "\\b " + word + "\\b0  "; // the first blank ends the control word
        else
            rtf += word + " ";
        if (++inParagraph > 12 + int(random.Below(30))) {
            rtf += "\\par\r\n";
            inParagraph = 0;
        }
    }
    // Ends the last paragraph and closes the group opened by the start.
    rtf += "\\par\r\n}\r\n";
    return rtf;
}

using SampleText::Text;

} // namespace

int CmdSample(const TCliArgs& args)
{
    if (args.Positional.size() != 1)
        throw EUsage{"sample braucht eine Ausgabedatei"};
    long areas = args.Number("areas", 3);
    long topics = args.Number("topics", 4);
    long questions = args.Number("questions", 5);
    long textBytes = args.Number("text-bytes", 1000);
    // The limit is checked for each level separately; text-bytes is not limited.
    if (areas > 12959 || topics > 12959 || questions > 12959)
        throw EUsage{"Höchstens 12959 Einträge je Ebene"};

    // The fixed seed makes the file depend only on the arguments; changing the order or number of
    // random calls changes every later value.
    TRandom random(4711);
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TTavObj* root = file->Root;
    ObjSetString(root, Keys::titl, Text("Beispielkatalog für Übungen"));
    ObjSetString(root, Keys::cprt, Text("© Quorvat-Testdaten"));
    for (int j = 0; j < 16; ++j)
        ObjSetString(root, Keys::bera + TTavKey(j), Text(Domains[j]));
    for (long g = 1; g <= areas; ++g) {
        TTavObj* area = AddChild(root, MAKETYPE_NO('G', int(g)));
        ObjSetString(
            area, Keys::titl,
            Text(std::string(Subjects[(g - 1) % std::size(Subjects)]) + " " + std::to_string(g)));
        for (long t = 1; t <= topics; ++t) {
            TTavObj* topic = AddChild(area, MAKETYPE_NO('T', int(t)));
            ObjSetString(topic, Keys::titl,
                         Text("Thema " + std::to_string(t) + ": Größen und Übungen"));
            for (long f = 1; f <= questions; ++f) {
                TTavObj* question = AddChild(topic, MAKETYPE_NO('F', int(f)));
                ObjSetString(question, Keys::titl,
                             Text("Aufgabe " + std::to_string(f) + ": Wie groß ist die Fläche?"));
                // Difficulty 1 to 5; revs 0 to 3.
                ObjSetInteger(question, Keys::grad, 1 + random.Below(5), 1);
                ObjSetInteger(question, Keys::berx, random.Below(0x10000), 0);
                ObjSetInteger(question, Keys::revs, random.Below(4), 0);
                WriteDataBlock(AddChild(question, Keys::frag), MakeRtf(random, textBytes), 200);
                // The answer text is half as long as the question text.
                WriteDataBlock(AddChild(question, Keys::antw), MakeRtf(random, textBytes / 2), 200);
            }
        }
    }
    file->SaveToFile(args.Positional[0], false);
    return 0;
}
