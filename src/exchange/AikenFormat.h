#pragma once
// Aiken text files: a question line, choices "A) ..." or "A. ...", and
// "ANSWER: B". Only multiple-choice questions with exactly one right answer.

#include "exchange/ExchangeModel.h"

#include <string>
#include <string_view>

std::string WriteAiken(const TExchangeSet& set, TExchangeReport& report);
TExchangeSet ReadAiken(std::string_view data, TExchangeReport& report);
