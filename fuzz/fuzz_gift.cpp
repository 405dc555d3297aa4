// Arbitrary bytes read as GIFT, written again and read back.
#include "ExchangeRoundTrip.h"
#include "exchange/GiftFormat.h"

QUORVAT_EXCHANGE_FUZZ_TARGET(ReadGift, WriteGift)
