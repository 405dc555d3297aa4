// Arbitrary bytes read as Moodle XML, written again and read back.
#include "ExchangeRoundTrip.h"
#include "exchange/MoodleXml.h"

QUORVAT_EXCHANGE_FUZZ_TARGET(ReadMoodleXml, WriteMoodleXml)
