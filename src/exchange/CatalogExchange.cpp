#include "exchange/CatalogExchange.h"

#include "support/Errors.h"

TExchangeSet CatalogToExchange(const TTavObjs&, TExchangeReport&, IExchangeProgress*)
{
    throw ETavError("Der Export ist noch nicht verfügbar.");
}

TExchangeSet ExamToExchange(TTavObj*, TExchangeReport&, IExchangeProgress*)
{
    throw ETavError("Der Export ist noch nicht verfügbar.");
}

void ExchangeToCatalog(const TExchangeSet&, TTavObj*, TExchangeReport&, IExchangeProgress*)
{
    throw ETavError("Der Import ist noch nicht verfügbar.");
}
