#pragma once
#include <cstdint>

// a * b / c with a 64-bit intermediate, rounded half away from zero;
// -1 when c is 0 or the result does not fit into 32 bits.
inline int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    int64_t p = int64_t(a) * int64_t(b);
    bool negative = (p < 0) != (c < 0);
    uint64_t ap = uint64_t(p < 0 ? -p : p);
    uint64_t ac = uint64_t(c < 0 ? -int64_t(c) : int64_t(c));
    uint64_t q = (ap + ac / 2) / ac;
    if (q > uint64_t(INT32_MAX) + (negative ? 1 : 0))
        return -1;
    return negative ? int32_t(-int64_t(q)) : int32_t(q);
}
