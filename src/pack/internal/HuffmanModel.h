#pragma once
// The adaptive Huffman model shared by the ZKPK encoder and both decoders.
//
// The tree lives in three arrays over node indexes 0 .. T - 1 (root R = T - 1):
// FFreq is non-decreasing over the node index at all times (FFreq[T] is a
// sentinel above every real frequency), FSon[n] is the first of the two
// children (n's children are FSon[n] and FSon[n] + 1) or, for a leaf, the
// symbol + T, and FPrnt maps a node (or a symbol + T) to its parent.
//
// Frequencies are 32-bit and codes may be longer than 16 bits; the model makes
// no assumption about the code length beyond what a Huffman tree over weights
// of at most 32768 allows (about 22 levels).

#include <algorithm>
#include <cstdint>

template <int NSymbols> struct THuffmanModel {
    static constexpr int N = NSymbols;
    static constexpr int T = 2 * N - 1;
    static constexpr int R = T - 1;
    static constexpr uint32_t MaxFreq = 0x8000;

    uint32_t FFreq[T + 1];
    int32_t FPrnt[T + N];
    int32_t FSon[T];

    void Start()
    {
        for (int i = 0; i < N; i++) {
            FFreq[i] = 1;
            FSon[i] = i + T;
            FPrnt[i + T] = i;
        }
        for (int i = 0, j = N; j <= R; i += 2, j++) {
            FFreq[j] = FFreq[i] + FFreq[i + 1];
            FSon[j] = i;
            FPrnt[i] = FPrnt[i + 1] = j;
        }
        FFreq[T] = 0xFFFFFFFFu;
        FPrnt[R] = 0;
    }

    // Halves the leaf frequencies and builds the tree anew; a new internal
    // node goes after the existing nodes of equal frequency.
    void Reconstruct()
    {
        int j = 0;
        for (int i = 0; i < T; i++) {
            if (FSon[i] >= T) {
                FFreq[j] = (FFreq[i] + 1) / 2;
                FSon[j] = FSon[i];
                j++;
            }
        }
        for (int i = 0, j = N; j < T; i += 2, j++) {
            uint32_t f = FFreq[i] + FFreq[i + 1];
            FFreq[j] = f;
            int k = j - 1;
            while (f < FFreq[k])
                k--;
            k++;
            std::copy_backward(FFreq + k, FFreq + j, FFreq + j + 1);
            FFreq[k] = f;
            std::copy_backward(FSon + k, FSon + j, FSon + j + 1);
            FSon[k] = i;
        }
        for (int i = 0; i < T; i++) {
            int k = FSon[i];
            if (k >= T)
                FPrnt[k] = i;
            else
                FPrnt[k] = FPrnt[k + 1] = i;
        }
    }

    // Counts one occurrence of `symbol`, keeping the frequencies in order.
    void Update(int symbol)
    {
        if (FFreq[R] == MaxFreq)
            Reconstruct();
        int c = FPrnt[symbol + T];
        do {
            uint32_t k = ++FFreq[c];
            if (k > FFreq[c + 1]) {
                // Exchange with the last node of smaller frequency. The array
                // is sorted, so search it (galloping, then bisecting) instead
                // of walking a possibly long run of equal frequencies.
                int lo = c + 1; // FFreq[lo] < k
                int hi = lo + 1;
                int step = 1;
                while (FFreq[hi] < k) {
                    lo = hi;
                    step <<= 1;
                    hi = std::min(lo + step, T);
                }
                while (hi - lo > 1) {
                    int mid = (lo + hi) / 2;
                    if (FFreq[mid] < k)
                        lo = mid;
                    else
                        hi = mid;
                }
                int l = lo;
                FFreq[c] = FFreq[l];
                FFreq[l] = k;
                int i = FSon[c];
                FPrnt[i] = l;
                if (i < T)
                    FPrnt[i + 1] = l;
                int j = FSon[l];
                FSon[l] = i;
                FPrnt[j] = c;
                if (j < T)
                    FPrnt[j + 1] = c;
                FSon[c] = j;
                c = l;
            }
        } while ((c = FPrnt[c]) != 0);
    }

    // The code of `symbol`, right-aligned (the root's bit is the most
    // significant of `length` bits).
    uint64_t Code(int symbol, int& length) const
    {
        uint64_t code = 0;
        int len = 0;
        int k = FPrnt[symbol + T];
        do {
            code |= uint64_t(k & 1) << len;
            len++;
            k = FPrnt[k];
        } while (k != R);
        length = len;
        return code;
    }
};
