#pragma once
// The decoder shared by the ZKPK and LZH unpackers. `TMethod` supplies the
// symbol count and the coding of a match's distance:
//   static constexpr int Symbols;
//   static int MatchSource(TBitReader& bits, int writePosition); // ring index
//
// Decoding one byte: bytes of a match still pending (read position behind the
// write position) are returned first; otherwise a symbol is decoded by walking
// the tree from the root one bit per level and the model is updated. A literal
// is stored in the ring and returned; a match copies its bytes one at a time
// from the source position to the write position (so it may overlap its own
// output) and the copied bytes become pending.

#include "pack/PackEngine.h"
#include "pack/internal/HuffmanModel.h"

#include <cstdint>
#include <cstring>

// Reads the bit stream most significant bit first. Bits are kept left-aligned
// in a 64-bit accumulator. When the input is exhausted, zero bytes are appended
// so that the decoder can run to the end of a symbol; consuming one of these
// padding bits marks the stream as damaged.
struct TBitReader {
    TTavInputProc FInput;
    void* FUser;
    uint64_t FBits;
    int FCount;   // valid bits in FBits, padding included (negative only when damaged)
    int FPadBits; // padding bits appended after the end of the input
    bool FEnd;    // the callback delivered nothing
    int FInPos;
    int FInLen;
    int64_t FFetched; // bytes delivered by the callback
    uint8_t FIn[TavPackBufferSize];

    void Reset()
    {
        FBits = 0;
        FCount = 0;
        FPadBits = 0;
        FEnd = false;
        FInPos = 0;
        FInLen = 0;
        FFetched = 0;
    }

    bool Damaged() const { return FCount < FPadBits; }

    // Fills the accumulator to at least 57 bits.
    void Refill()
    {
        while (FCount <= 56) {
            if (FInPos < FInLen) {
                FBits |= uint64_t(FIn[FInPos++]) << (56 - FCount);
                FCount += 8;
                continue;
            }
            if (!FEnd) {
                int got = FInput ? FInput(FUser, FIn, TavPackBufferSize) : 0;
                if (got > 0) {
                    FInPos = 0;
                    FInLen = got < TavPackBufferSize ? got : TavPackBufferSize;
                    FFetched += FInLen;
                    continue;
                }
                FEnd = true;
            }
            FCount += 8;
            FPadBits += 8;
        }
    }

    // The next `n` bits (1 .. 32) without consuming them; needs Refill first.
    uint32_t Peek(int n) const { return uint32_t(FBits >> (64 - n)); }
    void Drop(int n)
    {
        FBits <<= n;
        FCount -= n;
    }

    int64_t ConsumedBytes() const
    {
        int64_t bits = FFetched * 8 - int64_t(FInLen - FInPos) * 8 - (FCount - FPadBits);
        return (bits + 7) / 8;
    }
};

template <class TMethod> struct TDecoderCore {
    static constexpr int RingSize = 4096;
    static constexpr int RingMask = RingSize - 1;
    using TModel = THuffmanModel<TMethod::Symbols>;
    static constexpr int T = TModel::T;
    static constexpr int R = TModel::R;

    TModel FModel;
    TBitReader FBitsIn;
    int FReadPos;
    int FWritePos;
    bool FError;
    int64_t FUncompressed;
    uint8_t FRing[RingSize];

    void Reset()
    {
        FModel.Start();
        FBitsIn.Reset();
        FReadPos = 0;
        FWritePos = 0;
        FError = false;
        FUncompressed = 0;
        std::memset(FRing, 0, sizeof FRing);
    }

    // Delivers `count` bytes into `out` (or drops them when `out` is null).
    int Read(uint8_t* out, int count)
    {
        if (FError || count < 0)
            return -1;
        int done = 0;
        int r = FReadPos;
        int w = FWritePos;
        while (done < count) {
            while (r != w && done < count) {
                if (out)
                    out[done] = FRing[r];
                done++;
                r = (r + 1) & RingMask;
            }
            if (done == count)
                break;

            TBitReader& in = FBitsIn;
            if (in.FCount <= 56)
                in.Refill();
            uint64_t bits = in.FBits;
            int used = 0;
            int c = FModel.FSon[R];
            while (c < T) {
                c += int(bits >> 63);
                bits <<= 1;
                used++;
                c = FModel.FSon[c];
            }
            in.FBits = bits;
            in.FCount -= used;
            c -= T;
            if (in.Damaged()) {
                FError = true;
                break;
            }
            FModel.Update(c);
            if (c < 256) {
                FRing[w] = uint8_t(c);
                w = (w + 1) & RingMask;
                r = w;
                if (out)
                    out[done] = uint8_t(c);
                done++;
            } else {
                if (in.FCount <= 56)
                    in.Refill();
                int source = TMethod::MatchSource(in, w);
                if (in.Damaged()) {
                    FError = true;
                    break;
                }
                int length = c - 253;
                for (int k = 0; k < length; k++) {
                    FRing[w] = FRing[source];
                    w = (w + 1) & RingMask;
                    source = (source + 1) & RingMask;
                }
            }
        }
        FReadPos = r;
        FWritePos = w;
        if (FError)
            return -1;
        FUncompressed += done;
        return done;
    }
};
