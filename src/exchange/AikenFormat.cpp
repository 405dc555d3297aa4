#include "exchange/AikenFormat.h"

#include "support/Errors.h"

std::string WriteAiken(const TExchangeSet&, TExchangeReport&)
{
    throw ETavError("Das Format ist noch nicht verfügbar.");
}

TExchangeSet ReadAiken(std::string_view, TExchangeReport&)
{
    throw ETavError("Das Format ist noch nicht verfügbar.");
}
