/*
 * Builds seeded test inputs and runs the production coders over whole bodies. A given size and
 * seed always yield the same bytes. Each body is a four-byte little-endian size field followed by
 * the coded bits. The unpack helpers read a body back through a decoder stream class chosen by
 * template, and Hex renders bytes for readable expectations.
 */
#include "PackTestData.h"

#include "pack/PackEngine.h"
#include "pack/PackStream.h"
#include "pack/UnpackStream.h"
#include "support/Stream.h"

#include <algorithm>
#include <cstdio>
#include <random>

TBytes Bytes(const std::string& text)
{
    return TBytes(text.begin(), text.end());
}

TBytes RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    TBytes data(size);
    for (auto& b : data)
        b = uint8_t(random());
    return data;
}

TBytes GermanText(size_t size, uint32_t seed)
{
    static const char* words[] = {
        "der",      "die",       "das",     "und",      "ist",        "nicht",     "Aufgabe",
        "Frage",    "Antwort",   "Schüler", "Lehrerin", "Prüfung",    "richtig",   "falsch",
        "Punkte",   "Lösung",    "Katalog", "Klasse",   "Mathematik", "Größe",     "über",
        "für",      "mit",       "eine",    "einen",    "werden",     "Übung",     "schreibe",
        "berechne", "Gleichung", "Fläche",  "Dreieck",  "Kreis",      "Zeichnung", "Text",
    };
    std::mt19937 random(seed);
    // The text opens with a fixed rich-text header; a size shorter than the header gives just a
    // cut header.
    std::string text = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\plain\\fs20 ";
    while (text.size() < size) {
        // Sentences have 4 to 13 words, and about one in four is followed by a plain or a
        // bold-numbered paragraph break.
        int sentence = 4 + int(random() % 10);
        for (int i = 0; i < sentence; i++) {
            text += words[random() % (sizeof words / sizeof *words)];
            text += i + 1 < sentence ? " " : ". ";
        }
        if (random() % 4 == 0)
            text +=
                random() % 2 ? "\\par\r\n" : "{\\b " + std::to_string(random() % 100) + "}\\par ";
    }
    // The last sentence usually overshoots, so the text is cut to exactly size bytes, possibly
    // inside a word.
    text.resize(size);
    return Bytes(text);
}

TBytes Runs(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    TBytes data;
    while (data.size() < size) {
        // One run in four draws its length from 1..700, the rest from 1..40. The byte is one of 0,
        // 60, 120, 180 or 240, and min clips the final run so the result is exactly size bytes.
        size_t length = 1 + random() % (random() % 4 == 0 ? 700 : 40);
        data.insert(data.end(), std::min(length, size - data.size()), uint8_t(random() % 5 * 60));
    }
    return data;
}

TBytes PackStream(const TBytes& data)
{
    TMemoryStream target;
    {
        TPackStream pack(&target);
        pack.WriteBuffer(data.data(), int64_t(data.size()));
        pack.Finish();
    }
    return target.Data();
}

namespace {

int Collect(void* user, const void* buffer, int count)
{
    auto* out = static_cast<TBytes*>(user);
    auto* bytes = static_cast<const uint8_t*>(buffer);
    out->insert(out->end(), bytes, bytes + count);
    // Returning count reports every byte as taken by the encoder.
    return count;
}

} // namespace

TBytes PackEngine(const TBytes& data, int chunk)
{
    TBytes bits;
    TavEnZkPk* encoder = tavEnZkPkCreate(&Collect, &bits);
    // A write that takes fewer bytes than offered stops the loop, but the flush and destroy still
    // run.
    for (size_t i = 0; i < data.size(); i += size_t(chunk)) {
        int n = int(std::min(data.size() - i, size_t(chunk)));
        if (tavEnZkPkWrite(encoder, data.data() + i, n) != n)
            break;
    }
    tavEnZkPkFlush(encoder);
    tavEnZkPkDestroy(encoder);
    TBytes body;
    // Little-endian size field: 5000 gives 88 13 00 00.
    for (int i = 0; i < 4; i++)
        body.push_back(uint8_t(data.size() >> (8 * i)));
    body.insert(body.end(), bits.begin(), bits.end());
    return body;
}

template <class TDecoderStream> TBytes UnpackWith(const TBytes& body)
{
    TConstMemoryStream source(body.data(), false, int64_t(body.size()));
    TDecoderStream stream(&source);
    TBytes data(size_t(stream.Size()));
    stream.ReadBuffer(data.data(), int64_t(data.size()));
    return data;
}

TBytes UnpackStream(const TBytes& body)
{
    return UnpackWith<TUnpackStream>(body);
}

TBytes UnLzhStream(const TBytes& body)
{
    return UnpackWith<TUnLzhStream>(body);
}

std::string Hex(const TBytes& bytes)
{
    std::string text;
    // Room for a separating space, two hex digits and the terminating NUL; {0x01, 0xF6} gives "01
    // F6".
    char digits[4];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%s%02X", text.empty() ? "" : " ", b);
        text += digits;
    }
    return text;
}
