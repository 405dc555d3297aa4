/*
 * Implements the raising helpers declared with the error classes; each builds its exception and
 * throws it, so none of them returns.
 */
#include "support/Errors.h"

#include "support/Messages.h"

#include <string>

void RaiseAssertion(const char* expression, const char* file, int line)
{
    throw EAssertionFailed(std::string("Interner Fehler: ") + expression + " (" + file + ":" +
                           std::to_string(line) + ")");
}

void Abort()
{
    throw EAbort();
}

void RaiseLastOSError(int code)
{
    throw EOSError(UseSysErrorMessage(code), code);
}
