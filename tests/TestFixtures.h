#pragma once
// Fixture files below tests/data (QUORVAT_TEST_DATA, set by the build).

#include <fstream>
#include <sstream>
#include <string>

inline std::string FixturePath(const std::string& relativePath)
{
    return std::string(QUORVAT_TEST_DATA) + "/" + relativePath;
}

inline std::string ReadFixture(const std::string& relativePath)
{
    std::ifstream in(FixturePath(relativePath), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
