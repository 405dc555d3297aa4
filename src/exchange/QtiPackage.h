#pragma once
// QTI 2.1 content packages: a zip with imsmanifest.xml and one
// assessmentItem file per question (choiceInteraction for multiple choice,
// extendedTextInteraction for text questions), pictures as files of the
// package; with AsTest also an assessmentTest that holds the items in order.

#include "exchange/ExchangeModel.h"

#include <string>
#include <string_view>

// The bytes of the zip file.
std::string WriteQtiPackage(const TExchangeSet& set, TExchangeReport& report);
// A package (zip bytes) or a single assessmentItem XML file. Damaged or
// foreign data raises ETavError with a German message.
TExchangeSet ReadQti(std::string_view data, TExchangeReport& report);
