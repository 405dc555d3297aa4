// Packing and unpacking throughput of the ZKPK engines beside zlib (level 6)
// on three 2 MB inputs: German RTF-like text, random bytes and long runs.
//
// Usage: bench_pack [repetitions]   (default 5; the best CPU time counts)

#include "pack/PackStream.h"
#include "pack/UnpackStream.h"
#include "support/Stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <time.h>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;
// 2 MiB, 2,097,152 bytes; each generator returns exactly this many.
constexpr size_t InputSize = 2 * 1024 * 1024;

// A fixed seed gives the same text on every run. Sentences have 4 to 15 words from the list,
// capitalising the first byte of the first word. Four in five end with ". " and the rest with "?
// ".
TBytes GermanRtf()
{
    static const char* words[] = {
        "der",        "die",        "das",        "und",         "ist",       "nicht",
        "Aufgabe",    "Frage",      "Antwort",    "Schüler",     "Lehrerin",  "Prüfung",
        "richtig",    "falsch",     "Punkte",     "Lösung",      "Katalog",   "Klasse",
        "Mathematik", "Größe",      "über",       "für",         "mit",       "eine",
        "einen",      "werden",     "Übung",      "schreibe",    "berechne",  "Gleichung",
        "Fläche",     "Dreieck",    "Kreis",      "Zeichnung",   "Text",      "Erdkunde",
        "Hauptstadt", "Bundesland", "Geschichte", "Jahrhundert", "Kaiser",    "Rechnung",
        "Bruch",      "Nenner",     "Zähler",     "Vokabel",     "Grammatik", "Verb",
    };
    std::mt19937 random(2024);
    std::string text =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}"
        "{\\f1\\froman Times New Roman;}}\\viewkind4\\uc1\\pard\\lang1031\\f0\\fs20 ";
    while (text.size() < InputSize) {
        int sentence = 4 + int(random() % 12);
        for (int i = 0; i < sentence; i++) {
            std::string word = words[random() % (sizeof words / sizeof *words)];
            if (i == 0)
                word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
            text += word;
            text += i + 1 < sentence ? " " : (random() % 5 ? ". " : "? ");
        }
        // Cases 0 to 2 add a paragraph break, a bold points line or a numbered indent with a tab;
        // cases 3 to 5 add nothing, so half the sentences run straight into the next.
        switch (random() % 6) {
        case 0:
            text += "\\par\r\n";
            break;
        case 1:
            text += "{\\b " + std::to_string(random() % 100) + " Punkte}\\par\r\n";
            break;
        case 2:
            text += "\\pard\\fi-284\\li284\\tx284 " + std::to_string(random() % 20) + ".\\tab ";
            break;
        default:
            break;
        }
    }
    // The last sentence usually overshoots, so the text is cut to exactly InputSize, possibly in
    // the middle of a word or control word.
    text.resize(InputSize);
    return TBytes(text.begin(), text.end());
}

TBytes RandomBytes()
{
    std::mt19937 random(7);
    TBytes data(InputSize);
    // Each byte is the low 8 bits of a Mersenne Twister output, giving data that cannot be
    // expected to shrink.
    for (auto& b : data)
        b = uint8_t(random());
    return data;
}

// Runs of one value (as in bitmaps with large plain areas), lengths 1 to
// about 2000, a few values.
TBytes LongRuns()
{
    std::mt19937 random(11);
    TBytes data;
    while (data.size() < InputSize) {
        size_t length = 1 + random() % (random() % 3 == 0 ? 2000 : 100);
        // The last run is clipped so the total ends at InputSize. Values are multiples of 51 from
        // 0 to 5, giving the six values 0, 51, 102, 153, 204 and 255.
        data.insert(data.end(), std::min(length, InputSize - data.size()),
                    uint8_t(random() % 6 * 51));
    }
    return data;
}

// CPU time of this thread: the machine is shared, and wall-clock time there
// measures the neighbours as much as the code.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Keeps the smallest thread CPU time of all rounds. With at least one repetition the result is a
// real time, not the starting value.
double BestSeconds(int repetitions, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < repetitions; i++) {
        double start = ThreadSeconds();
        work();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

double MBps(size_t bytes, double seconds)
{
    // Divides by 1,048,576, so 2 MiB packed in 0.5 s gives 4.0.
    return double(bytes) / (1024.0 * 1024.0) / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // A missing argument gives 5; a non-numeric or negative one gives at most 0 from atoi and is
    // raised to 1.
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    struct TInput {
        const char* name;
        TBytes data;
    } inputs[] = {
        {"German RTF text", GermanRtf()},
        {"random bytes", RandomBytes()},
        {"long runs", LongRuns()},
    };
    std::printf("| input | ZKPK size | ZKPK pack MB/s | ZKPK unpack MB/s | zlib-6 size | "
                "zlib-6 deflate MB/s | inflate MB/s | pack / deflate | unpack / inflate |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    int failures = 0;
    for (const TInput& input : inputs) {
        const TBytes& data = input.data;

        TMemoryStream packed;
        double pack = BestSeconds(repetitions, [&] {
            // Each round empties and rewinds the shared stream, so after the loop it holds only
            // the last round's output, which the unpack timing reads.
            packed.SetSize(0);
            packed.Seek(0, TSeekOrigin::Beginning);
            TPackStream stream(&packed);
            stream.WriteBuffer(data.data(), int64_t(data.size()));
            stream.Finish();
        });
        // Allocated outside the timed work so allocation is not counted; after all rounds it holds
        // the last unpack, which is compared with the input.
        TBytes unpacked(data.size());
        double unpack = BestSeconds(repetitions, [&] {
            packed.Seek(0, TSeekOrigin::Beginning);
            TUnpackStream stream(&packed);
            stream.ReadBuffer(unpacked.data(), int64_t(unpacked.size()));
        });
        if (unpacked != data) {
            std::printf("ZKPK round trip failed for %s\n", input.name);
            failures++;
        }

        // compressBound is the worst-case deflate size, so compress2 has room even for random
        // bytes.
        TBytes deflated(compressBound(uLong(data.size())));
        uLongf deflatedSize = 0;
        double deflate = BestSeconds(repetitions, [&] {
            // Reset each round because compress2 reads it as the buffer capacity and overwrites it
            // with the length written.
            deflatedSize = uLongf(deflated.size());
            compress2(deflated.data(), &deflatedSize, data.data(), uLong(data.size()), 6);
        });
        TBytes inflated(data.size());
        double inflate = BestSeconds(repetitions, [&] {
            uLongf size = uLongf(inflated.size());
            // Only the deflatedSize bytes from the last round are inflated. Return codes are not
            // checked; correctness rests on comparing inflated with data below.
            uncompress(inflated.data(), &size, deflated.data(), deflatedSize);
        });
        if (inflated != data) {
            std::printf("zlib round trip failed for %s\n", input.name);
            failures++;
        }

        // The last two columns are zlib time over ZKPK time, so values above 1 mean ZKPK is
        // faster. For example, deflate 0.04 s against pack 0.02 s prints 2.00.
        std::printf("| %s | %lld | %.1f | %.1f | %lu | %.1f | %.1f | %.2f | %.2f |\n", input.name,
                    static_cast<long long>(packed.Size()), MBps(data.size(), pack),
                    MBps(data.size(), unpack), static_cast<unsigned long>(deflatedSize),
                    MBps(data.size(), deflate), MBps(data.size(), inflate), deflate / pack,
                    inflate / unpack);
    }
    // A failed round trip for any input makes the exit status 1 after all rows are printed.
    return failures ? 1 : 0;
}
