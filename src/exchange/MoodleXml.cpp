#include "exchange/MoodleXml.h"

#include "support/Errors.h"

std::string WriteMoodleXml(const TExchangeSet&, TExchangeReport&)
{
    throw ETavError("Das Format ist noch nicht verfügbar.");
}

TExchangeSet ReadMoodleXml(std::string_view, TExchangeReport&)
{
    throw ETavError("Das Format ist noch nicht verfügbar.");
}
