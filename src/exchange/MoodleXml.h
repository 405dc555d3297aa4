#pragma once
// Moodle XML question files: <quiz> with <question type="..."> elements.

#include "exchange/ExchangeModel.h"

#include <string>
#include <string_view>

// One <question type="category"> per change of category (path
// "$course$/top/Katalog/Fachgebiet/Thema"), then the questions: multichoice
// (single when exactly one answer is right), essay with grader information,
// description, truefalse, shortanswer, numerical; HTML in CDATA, pictures as
// @@PLUGINFILE@@ files in base64; difficulty and domains as tags.
std::string WriteMoodleXml(const TExchangeSet& set, TExchangeReport& report);
// Reads multichoice, truefalse, shortanswer, numerical, essay, description
// and category elements; other types are reported and left out. Malformed
// or foreign XML raises ETavError with a German message.
TExchangeSet ReadMoodleXml(std::string_view data, TExchangeReport& report);
