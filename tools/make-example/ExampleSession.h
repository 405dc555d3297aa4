#pragma once
#include <string>

// Writes the sample learning session on the sample catalog `catalogName`:
// three participants and ratings of a few school days, always the same.
void WriteExampleSession(const std::string& catalogName, const std::string& sessionName);
