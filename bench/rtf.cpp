// Rich text: reading and writing RTF, and turning stored texts into plain
// text beside unpacking them alone.
//
//   bench_rtf [--cli PATH] [--dir DIR] [--areas N] [--topics N] [--questions N]
//             [--text-bytes N]
//
// 1. A 1 MB RTF text with character and paragraph formats (bold, italic,
//    colours, sizes, indents, tab stops, lists): ReadRtf and WriteRtf, MB/s
//    of RTF.
// 2. A catalog made by `quorvat-cli sample` (by default the 100 MB catalog:
//    20 areas, 50 topics, 20 questions, 15000 text bytes): every question and
//    answer text unpacked alone (ReadDataBlock), and unpacked and turned into
//    plain text (RtfToText). Goal: plain text costs at most three times the
//    unpacking.

#include "BenchUtil.h"
#include "richedit/RichEditText.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"
#include "store/DataBlock.h"
#include "store/TavCatalog.h"
#include "store/TavFile.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Bench;

// Starts from a header with two fonts and a colour table, then appends whole paragraphs until size
// is reached. The result overshoots by up to one paragraph plus the closing brace. Umlauts appear
// as \' hex escapes.
std::string FormattedRtf(size_t size)
{
    static const char* const words[] = {"Gr\\'f6\\'dfe", "W\\'e4rme", "\\'fcber",   "L\\'f6sung",
                                        "Aufgabe",       "Ergebnis",  "Fl\\'e4che", "Dreieck",
                                        "Spannung",      "Energie",   "Z\\'e4hler", "Nenner"};
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                      "Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}}\r\n{\\colortbl "
                      ";\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n\\viewkind4\\uc1";
    unsigned n = 0;
    while (rtf.size() < size) {
        switch (n % 4) {
        case 0:
            rtf += "\\pard\\li567\\fi-567\\tx567\\sa120 ";
            break;
        case 1:
            rtf += "\\pard\\qc\\sb60 ";
            break;
        case 2:
            rtf += "\\pard{\\pntext\\f0 \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb "
                   "\\'b7}}\\li360\\fi-360\\tx360 ";
            break;
        default:
            rtf += "\\pard\\tqr\\tldot\\tx5000 ";
            break;
        }
        // n keeps counting across paragraphs, and 40 words per paragraph is not a multiple of 9,
        // so the word formats shift from one paragraph to the next.
        for (int w = 0; w < 40; ++w, ++n) {
            const char* word = words[n % std::size(words)];
            switch (n % 9) {
            case 0:
                // \fs20 is 10 point in half points; \plain resets the run before and after the
                // bold word.
                rtf += "\\plain\\f0\\fs20\\b " + std::string(word) + "\\plain\\f0\\fs20  ";
                break;
            case 3:
                // \cf1 picks the first colour after the empty default entry in the colour table,
                // the red one.
                rtf += "{\\i\\cf1 " + std::string(word) + "} ";
                break;
            case 5:
                rtf += "\\f1\\fs24 " + std::string(word) + "\\f0\\fs20  ";
                break;
            case 7:
                rtf += std::string(word) + "\\tab ";
                break;
            default:
                rtf += std::string(word) + " ";
                break;
            }
        }
        // The size is checked only after each whole paragraph.
        rtf += "\\par\r\n";
    }
    return rtf + "}\r\n";
}

// Walks depth first, descending into every list child. It collects leaves whose key is frag or
// antw and ignores all other leaves.
void Collect(TTavObj* node, std::vector<TTavObj*>& texts)
{
    for (TTavObj* c = node->FirstChild(); c; c = c->Next) {
        if (c->IsList())
            Collect(c, texts);
        else if (c->Key == Keys::frag || c->Key == Keys::antw)
            texts.push_back(c);
    }
}

} // namespace

int main(int argc, char** argv)
{
    auto options = Options(argc, argv,
                           {{"cli", "./tools/quorvat-cli"},
                            {"dir", "/tmp"},
                            {"areas", "20"},
                            {"topics", "50"},
                            {"questions", "20"},
                            {"text-bytes", "15000"}});
    const std::string cli = options["cli"], dir = options["dir"];
    const std::string areas = options["areas"], topics = options["topics"],
                      questions = options["questions"], textBytes = options["text-bytes"];
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // 1,048,576 bytes of RTF.
    std::string rtf = FormattedRtf(1 << 20);
    double mb = rtf.size() / 1e6;
    QTextDocument document;
    // Each of the three rounds reads into the same document, so WriteRtf writes what the last read
    // left, and blockCount reports that.
    double read = BestTime(3, [&] { ReadRtf(document, rtf); });
    std::string written;
    double write = BestTime(3, [&] { written = WriteRtf(document); });
    // RtfToText works on the RTF string alone, without a document; its result is discarded.
    double plain = BestTime(3, [&] { (void)RtfToText(rtf); });
    std::printf("1 MB RTF with formats (%.2f MB, %d paragraphs):\n", mb, document.blockCount());
    std::printf("  ReadRtf    %7.3f s  %6.1f MB/s\n", read, mb / read);
    std::printf("  WriteRtf   %7.3f s  %6.1f MB/s (%.2f MB written)\n", write,
                written.size() / 1e6 / write, written.size() / 1e6);
    std::printf("  RtfToText  %7.3f s  %6.1f MB/s\n", plain, mb / plain);

    std::string name = dir + "/bench_rtf_sample.kat";
    std::string make = cli + " sample " + name + " --areas " + areas + " --topics " + topics +
                       " --questions " + questions + " --text-bytes " + textBytes;
    if (!Shell(make))
        return 1;
    auto file = OpenTavDocument(name, TOpenMode::ReadOnly);
    std::vector<TTavObj*> texts;
    Collect(file->Root, texts);
    // rtfBytes is the total unpacked RTF size of all texts and is the divisor for every MB/s
    // figure in the second part.
    size_t rtfBytes = 0;
    for (TTavObj* t : texts)
        rtfBytes += ReadDataBlock(t).size(); // loads the blocks and warms the cache
    double unpack = BestTime(3, [&] {
        for (TTavObj* t : texts)
            (void)ReadDataBlock(t);
    });
    // Unpacked once and kept in memory, so the next timing measures RtfToText without any
    // unpacking.
    std::vector<std::string> contents;
    for (TTavObj* t : texts)
        contents.push_back(ReadDataBlock(t));
    size_t chars = 0;
    double textAlone = BestTime(3, [&] {
        // Reset each round so chars holds one round's total, not three rounds added up.
        chars = 0;
        for (const std::string& rtf : contents)
            chars += size_t(RtfToText(rtf).size());
    });
    // Unpacks and converts each text in turn. Its time over the unpacking time is the printed
    // ratio checked against the goal of three; for example, unpack 0.5 s and both 1.2 s prints
    // 2.40 x unpacking.
    double both = BestTime(3, [&] {
        for (TTavObj* t : texts)
            (void)RtfToText(ReadDataBlock(t));
    });
    std::printf("%zu texts of %s (%.1f MB of RTF, %zu characters of text):\n", texts.size(),
                name.c_str(), rtfBytes / 1e6, chars);
    std::printf("  unpacking alone          %7.3f s  %6.1f MB/s\n", unpack,
                rtfBytes / 1e6 / unpack);
    std::printf("  RtfToText alone          %7.3f s  %6.1f MB/s\n", textAlone,
                rtfBytes / 1e6 / textAlone);
    std::printf("  unpacking and RtfToText  %7.3f s  %6.1f MB/s  %.2f x unpacking\n", both,
                rtfBytes / 1e6 / both, both / unpack);
    // The document is closed before its file is deleted.
    file.reset();
    std::remove(name.c_str());
    // The exit status is 0 whatever the ratio; the goal is only printed, not enforced.
    return 0;
}
