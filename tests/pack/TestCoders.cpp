/*
 * Two reference packers for the tests, each returning a four-byte size field followed by
 * Huffman-coded bits packed root first. TReferenceZkPk keeps a 4096-byte ring with 66 bytes of
 * lookahead. It links positions into hash chains keyed on three bytes and codes either a literal
 * or a match length plus distance, so Pack must fill the lookahead before the first Step.
 * TestLzhPack searches the whole window at each position and codes match positions through the two
 * fixed tables below.
 */
#include "TestCoders.h"

#include "TestHuffman.h"

#include <algorithm>
#include <memory>

namespace {

void AppendSize(std::vector<uint8_t>& body, size_t size)
{
    for (int i = 0; i < 4; i++)
        body.push_back(uint8_t(size >> (8 * i)));
}

class TReferenceZkPk {
public:
    std::vector<uint8_t> Pack(const std::vector<uint8_t>& data)
    {
        std::fill(std::begin(head), std::end(head), Nil);
        std::fill(std::begin(inChain), std::end(inChain), false);
        size_t n = data.size();
        size_t received = 0;
        for (uint8_t b : data) {
            // The first 66 bytes only fill the lookahead. Once it is full, the hash is seeded from
            // the first two bytes so each Step can roll in the third.
            if (received < 66) {
                Store(int(received), b);
                received++;
                if (received == 66)
                    h = text[1] ^ (text[0] << 5);
            } else {
                Step(true, b, 66);
                received++;
            }
        }
        // A short input never reached the seed above. With fewer than 3 bytes h stays 0, and no
        // match can reach 3 bytes then anyway.
        if (received < 66 && received >= 3)
            h = text[1] ^ (text[0] << 5);
        // Drains the lookahead. The limit shrinks to the bytes still uncoded, so matches never run
        // past the input.
        while (coded < n)
            Step(false, 0, int(n - coded));
        std::vector<uint8_t> body;
        AppendSize(body, n);
        std::vector<uint8_t> packed = PackBits(bits);
        body.insert(body.end(), packed.begin(), packed.end());
        return body;
    }

private:
    static constexpr int Nil = -1;

    void Store(int position, uint8_t b)
    {
        text[position] = b;
        if (position < 66)
            text[position + 4096] = b;
    }

    void Remove(int p)
    {
        if (!inChain[p])
            return;
        if (prev[p] == Nil)
            head[hashOf[p]] = next[p];
        else
            next[prev[p]] = next[p];
        if (next[p] != Nil)
            prev[next[p]] = prev[p];
        inChain[p] = false;
    }

    void Insert(int p, unsigned hash)
    {
        Remove(p);
        hashOf[p] = hash;
        prev[p] = Nil;
        next[p] = head[hash];
        if (head[hash] != Nil)
            prev[head[hash]] = p;
        head[hash] = p;
        inChain[p] = true;
    }

    void Step(bool store, uint8_t b, int limit)
    {
        // The slot 66 ahead of cur leaves its chain before it is overwritten, so no chain keeps a
        // position whose bytes changed.
        int ip = (cur + 66) % 4096;
        Remove(ip);
        if (store)
            Store(ip, b);
        // Three 5-bit shifts under a 15-bit mask push older bytes out, so h depends only on the
        // bytes at cur, cur+1 and cur+2.
        h = ((h << 5) ^ text[(cur + 2) % 4096]) & 0x7FFF;
        Insert(cur, h);
        // Inside a match the remaining positions are only hashed into chains, not coded.
        if (skip > 1) {
            skip--;
        } else {
            // Starting best at 2 takes only matches of 3 or more bytes. Ties keep the candidate
            // met first, the one inserted most recently.
            int best = 2;
            int bestCandidate = 0;
            for (int p = next[cur]; p != Nil; p = next[p]) {
                int m = 0;
                while (m < limit && text[(p + m) % 4096] == text[(cur + m) % 4096])
                    m++;
                if (m > best) {
                    best = m;
                    bestCandidate = p;
                    if (m == limit)
                        break;
                }
            }
            if (best >= 3) {
                // Length symbols follow the 256 literals: length 3 is symbol 256, and the longest,
                // 66, is 319, the last of the 320 symbols.
                huffman.Encode(best + 253, bits);
                int d = (cur - bestCandidate + 4096) % 4096;
                EncodeDistance(d);
                skip = best;
            } else {
                huffman.Encode(text[cur], bits);
                skip = 1;
            }
        }
        cur = (cur + 1) % 4096;
        coded++;
    }

    void EncodeDistance(int d)
    {
        struct Row {
            uint32_t prefix;
            int prefixLength, extra, base;
        };
        static const Row rows[] = {
            {0b000, 3, 6, 0},     {0b0010, 4, 6, 64},    {0b0011, 4, 6, 128},  {0b0100, 4, 6, 192},
            {0b0101, 4, 7, 256},  {0b0110, 4, 7, 384},   {0b0111, 4, 7, 512},  {0b1000, 4, 7, 640},
            {0b1001, 4, 8, 768},  {0b101, 3, 9, 1024},   {0b1100, 4, 9, 1536}, {0b1101, 4, 9, 2048},
            {0b1110, 4, 9, 2560}, {0b1111, 4, 10, 3072},
        };
        // Each row covers base .. base + 2^extra - 1. For d = 300 the row at 256 with 7 extra bits
        // matches, giving prefix 0101 and then 44 in seven bits.
        for (const Row& row : rows) {
            if (d >= row.base && d < row.base + (1 << row.extra)) {
                AppendBits(bits, row.prefix, row.prefixLength);
                AppendBits(bits, uint32_t(d - row.base), row.extra);
                return;
            }
        }
    }

    uint8_t text[4096 + 66] = {};
    int head[0x8000];
    int next[4096] = {};
    int prev[4096] = {};
    unsigned hashOf[4096] = {};
    bool inChain[4096];
    unsigned h = 0;
    int cur = 0;
    size_t coded = 0;
    int skip = 0;
    TTestHuffman huffman{320};
    std::vector<bool> bits;
};

const uint8_t PositionLength[64] = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};
const uint8_t PositionCode[64] = {
    0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88, 0x90, 0x94, 0x98, 0x9C,
    0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC2, 0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE,
    0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC, 0xDE, 0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA, 0xEC, 0xEE,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

} // namespace

std::vector<uint8_t> ReferenceZkPk(const std::vector<uint8_t>& data)
{
    // The packer is created on the heap because its arrays take well over 100 KB.
    auto packer = std::make_unique<TReferenceZkPk>();
    return packer->Pack(data);
}

std::vector<uint8_t> TestLzhPack(const std::vector<uint8_t>& data, bool useInitialZeros,
                                 bool search)
{
    std::vector<uint8_t> ring(4096, 0);
    std::vector<bool> written(4096, false);
    TTestHuffman huffman(314);
    std::vector<bool> bits;
    size_t i = 0;
    int w = 0;
    while (i < data.size()) {
        // Exhaustive search: the longest match (3 .. 60) copying from
        // (w - p - 1) for p = 0 .. 4095; the copy may run into its own output.
        int bestLength = 0;
        int bestP = 0;
        // With search off, maxLength is 0, which skips the loop and codes a literal.
        int maxLength = search ? int(std::min<size_t>(60, data.size() - i)) : 0;
        for (int p = 0; p < 4096 && maxLength >= 3; p++) {
            int src = (w - p - 1) & 4095;
            if (!useInitialZeros && !written[src])
                continue;
            // Byte k of the copy: from the ring while it lies before the write
            // position, then from the match's own output.
            int d = p + 1;
            int length = 0;
            while (length < maxLength) {
                // When d = 1, the last byte repeats: k = 0 reads the ring, and later k read input
                // bytes already matched, so one byte can yield a run of 60.
                uint8_t b = length < d ? ring[(src + length) & 4095] : data[i + size_t(length - d)];
                if (b != data[i + size_t(length)])
                    break;
                length++;
            }
            if (length > bestLength) {
                bestLength = length;
                bestP = p;
                if (length == maxLength)
                    break;
            }
        }
        if (bestLength >= 3) {
            // Lengths 3..60 become symbols 256..313 of the 314.
            huffman.Encode(bestLength + 253, bits);
            // The upper six bits of bestP pick a 3- to 8-bit prefix from the top of PositionCode.
            // For bestP = 70, the upper part 1 gives the top 4 bits of 0x20, 0010, followed by the
            // low six bits 000110.
            AppendBits(bits, PositionCode[bestP >> 6] >> (8 - PositionLength[bestP >> 6]),
                       PositionLength[bestP >> 6]);
            AppendBits(bits, uint32_t(bestP & 0x3F), 6);
            int src = (w - bestP - 1) & 4095;
            // The copy runs byte by byte from the ring, so an overlapping match reads bytes it has
            // just written.
            for (int k = 0; k < bestLength; k++) {
                ring[w] = ring[(src + k) & 4095];
                written[w] = true;
                w = (w + 1) & 4095;
            }
            i += size_t(bestLength);
        } else {
            huffman.Encode(data[i], bits);
            ring[w] = data[i];
            written[w] = true;
            w = (w + 1) & 4095;
            i++;
        }
    }
    std::vector<uint8_t> body;
    AppendSize(body, data.size());
    std::vector<uint8_t> packed = PackBits(bits);
    body.insert(body.end(), packed.begin(), packed.end());
    return body;
}
