#include "exchange/GiftFormat.h"

#include "support/Errors.h"

std::string WriteGift(const TExchangeSet&, TExchangeReport&)
{
    throw ETavError("Das Format ist noch nicht verfügbar.");
}

TExchangeSet ReadGift(std::string_view, TExchangeReport&)
{
    throw ETavError("Das Format ist noch nicht verfügbar.");
}
