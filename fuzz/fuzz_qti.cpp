// Arbitrary bytes read as QTI package or item, written again and read back.
#include "ExchangeRoundTrip.h"
#include "exchange/QtiPackage.h"

QUORVAT_EXCHANGE_FUZZ_TARGET(ReadQti, WriteQtiPackage)
