/*
 * Adaptive Huffman model kept in arrays sorted by frequency. Leaves are marked by son values of T
 * or more, and prnt maps nodes and leaf symbols (stored at T + symbol) to their parents. Encode
 * reads a symbol's code from its parent chain, then Update counts it and swaps nodes to keep the
 * order. Reconstruct halves every count once the root reaches 0x8000.
 */
#include "TestHuffman.h"

TTestHuffman::TTestHuffman(int symbols)
    : N(symbols), T(2 * symbols - 1), R(2 * symbols - 2), freq(size_t(T + 1)), prnt(size_t(T + N)),
      son(size_t(T))
{
    for (int i = 0; i < N; i++) {
        freq[i] = 1;
        son[i] = i + T;
        prnt[i + T] = i;
    }
    int i = 0;
    for (int j = N; j <= R; j++, i += 2) {
        freq[j] = freq[i] + freq[i + 1];
        son[j] = i;
        prnt[i] = prnt[i + 1] = j;
    }
    // A sentinel above any count stops the forward search in Update.
    freq[T] = 0xFFFFFFFF;
    prnt[R] = 0;
}

void TTestHuffman::Encode(int symbol, std::vector<bool>& bits)
{
    std::vector<bool> reversed;
    // Each node's bit is its index parity. The walk runs from leaf to root, so the bits are
    // reversed before they are appended.
    for (int k = prnt[symbol + T]; k != R; k = prnt[k])
        reversed.push_back(k & 1);
    bits.insert(bits.end(), reversed.rbegin(), reversed.rend());
    Update(symbol);
}

void TTestHuffman::Reconstruct()
{
    int j = 0;
    for (int i = 0; i < T; i++) {
        if (son[i] >= T) {
            // Leaf counts halve rounding up, so 5 becomes 3 and no count drops to 0.
            freq[j] = (freq[i] + 1) / 2;
            son[j] = son[i];
            j++;
        }
    }
    for (int i = 0, j = N; j < T; i += 2, j++) {
        uint32_t f = freq[i] + freq[i + 1];
        freq[j] = f;
        int k = j - 1;
        while (f < freq[k])
            k--;
        k++;
        for (int m = j; m > k; m--) {
            freq[m] = freq[m - 1];
            son[m] = son[m - 1];
        }
        freq[k] = f;
        son[k] = i;
    }
    for (int i = 0; i < T; i++) {
        int k = son[i];
        if (k >= T) {
            prnt[k] = i;
        } else {
            prnt[k] = i;
            prnt[k + 1] = i;
        }
    }
}

void TTestHuffman::Update(int symbol)
{
    if (freq[R] == 0x8000)
        Reconstruct();
    int c = prnt[symbol + T];
    do {
        uint32_t k = ++freq[c];
        int l = c + 1;
        // When the count now exceeds the next node's, node c swaps with the last node of lower
        // count. The parents of both subtrees are fixed, and an internal node's sons fill two
        // slots.
        if (k > freq[l]) {
            while (k > freq[++l]) {
            }
            l--;
            freq[c] = freq[l];
            freq[l] = k;
            int i = son[c];
            prnt[i] = l;
            if (i < T)
                prnt[i + 1] = l;
            int j = son[l];
            son[l] = i;
            prnt[j] = c;
            if (j < T)
                prnt[j + 1] = c;
            son[c] = j;
            c = l;
        }
        c = prnt[c];
    } while (c != 0);
}

std::vector<uint8_t> PackBits(const std::vector<bool>& bits)
{
    std::vector<uint8_t> bytes((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); i++) {
        // Bits go in most significant first: 1, 0, 1 give 0xA0.
        if (bits[i])
            bytes[i / 8] |= uint8_t(0x80 >> (i % 8));
    }
    return bytes;
}

void AppendBits(std::vector<bool>& bits, uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; i--)
        bits.push_back((value >> i) & 1);
}
