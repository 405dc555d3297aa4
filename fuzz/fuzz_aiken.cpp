// Arbitrary bytes read as Aiken, written again and read back.
#include "ExchangeRoundTrip.h"
#include "exchange/AikenFormat.h"

QUORVAT_EXCHANGE_FUZZ_TARGET(ReadAiken, WriteAiken)
