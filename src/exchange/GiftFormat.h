#pragma once
// GIFT text files: questions with their answers in braces, categories as
// "$CATEGORY:" lines, "//" comments, "::title::" names, special characters
// escaped with a backslash.

#include "exchange/ExchangeModel.h"

#include <string>
#include <string_view>

std::string WriteGift(const TExchangeSet& set, TExchangeReport& report);
TExchangeSet ReadGift(std::string_view data, TExchangeReport& report);
