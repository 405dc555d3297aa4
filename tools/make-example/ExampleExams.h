#pragma once
#include <string>

// Writes the sample exam collection `fileName`, which references the sample
// catalog `catalogName` (written before) relative to its own folder.
void WriteExamCollection(const std::string& fileName, const std::string& catalogName);
