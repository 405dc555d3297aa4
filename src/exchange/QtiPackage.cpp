#include "exchange/QtiPackage.h"

#include "support/Errors.h"

std::string WriteQtiPackage(const TExchangeSet&, TExchangeReport&)
{
    throw ETavError("Das Format ist noch nicht verfügbar.");
}

TExchangeSet ReadQti(std::string_view, TExchangeReport&)
{
    throw ETavError("Das Format ist noch nicht verfügbar.");
}
