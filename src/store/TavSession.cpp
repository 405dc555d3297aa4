/*
 * Registers the session file class under the root key SITL, with a factory that creates empty
 * sessions.
 */
#include "store/TavSession.h"

const TTavFileClass& TTavSession::ClassInfo()
{
    static const TTavFileClass info{Keys::SITL,
                                    [] { return std::unique_ptr<TTavFile>(new TTavSession); }};
    return info;
}
