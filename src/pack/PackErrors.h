#pragma once
// The errors of the packing streams.

#include "support/Errors.h"

class EZKPackError : public ETavError {
public:
    using ETavError::ETavError;
};

class EZKLzhError : public ETavError {
public:
    using ETavError::ETavError;
};

// A packed body whose declared size it cannot hold, or whose bit stream ends
// before the declared number of bytes has been decoded.
inline constexpr const char* PackDamagedMessage = "Die gepackten Daten sind beschädigt.";
// More than 4294967295 bytes written to one packing stream (the limit of the
// 32-bit size field).
inline constexpr const char* PackTooLargeMessage =
    "Die Daten sind zu umfangreich, um gepackt zu werden (höchstens 4 GB).";
