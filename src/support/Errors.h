#pragma once
// The error classes of the whole program.
//
// ETavError carries a German message for the user (UTF-8). EAbort ends a user
// operation silently: whoever shows errors swallows it. EAssertionFailed is a
// defect of the calling code and is reported by the main loop, never abort().

#include <stdexcept>
#include <string>

class ETavError : public std::runtime_error {
public:
    explicit ETavError(const std::string& message) : std::runtime_error(message) {}
};

// Stream errors ("Stream-Lesefehler", "Stream-Schreibfehler").
class EStreamError : public ETavError {
public:
    using ETavError::ETavError;
};

// An operating-system error: the message is already formatted for the user,
// the code is the errno value behind it.
class EOSError : public ETavError {
public:
    EOSError(const std::string& message, int code) : ETavError(message), Code(code) {}
    int Code;
};

// "Format error" of NewFormat.
class EFormatError : public ETavError {
public:
    EFormatError() : ETavError("Format error") {}
};

// The silent abort: the operation ends without a message (the user cancelled,
// or the message has been shown already).
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation abgebrochen"; }
};

class EAssertionFailed : public std::logic_error {
public:
    explicit EAssertionFailed(const std::string& what) : std::logic_error(what) {}
};

[[noreturn]] void RaiseAssertion(const char* expression, const char* file, int line);
[[noreturn]] void Abort();
// Raises EOSError with the system's message for `code` (errno).
[[noreturn]] void RaiseLastOSError(int code);

#define TAV_ASSERT(cond)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            RaiseAssertion(#cond, __FILE__, __LINE__);                                             \
    } while (0)
