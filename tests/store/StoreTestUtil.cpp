/*
 * Reads and writes whole files as raw bytes in binary mode, so no newline translation happens;
 * writing truncates an existing file first.
 */
#include "StoreTestUtil.h"

#include <fstream>
#include <iterator>

TBytes ReadFileBytes(const std::string& name)
{
    std::ifstream f(name, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(f), {});
}

void WriteFileBytes(const std::string& name, const TBytes& bytes)
{
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
