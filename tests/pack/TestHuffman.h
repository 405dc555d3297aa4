#pragma once
// A plain adaptive Huffman model for the test-only coders, written the way the
// classic construction reads (linear searches, no shortcuts), so that the
// production model can be checked against it.

#include <cstddef>
#include <cstdint>
#include <vector>

class TTestHuffman {
public:
    explicit TTestHuffman(int symbols);

    // Appends the code of `symbol` to `bits` (one entry per bit, root first)
    // and counts the symbol.
    void Encode(int symbol, std::vector<bool>& bits);

private:
    void Update(int symbol);
    void Reconstruct();

    int N, T, R;
    std::vector<uint32_t> freq;
    std::vector<int> prnt;
    std::vector<int> son;
};

// Packs bits (root first, most significant bit first) into bytes, padding the
// last byte with 0 bits.
std::vector<uint8_t> PackBits(const std::vector<bool>& bits);
void AppendBits(std::vector<bool>& bits, uint32_t value, int count);
