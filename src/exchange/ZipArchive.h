#pragma once
// Zip archives held in memory, on top of libzip: reading the entries of a
// package that came from anywhere (with limits on what is read), and writing
// a new package into bytes. Errors raise ETavError with the reason behind
// the caller's prefix (German for what damaged or foreign packages show).

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

struct zip;
struct zip_source;

class TZipReader {
public:
    // `data` must outlive the reader. `damaged` starts the message of every
    // error ("Das QTI-Paket ist beschädigt: "). A package that names an
    // entry twice or holds encrypted entries is refused (ETavError).
    TZipReader(std::string_view data, std::string damaged);
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    int64_t Count() const;
    std::string Name(int64_t index) const;
    // The size of an entry's content as the package claims it.
    uint64_t DeclaredSize(int64_t index) const;
    // The index of an entry by its exact name.
    std::optional<int64_t> Find(const std::string& name) const;
    // The bytes of an entry; nullopt when it holds more than `limit` bytes
    // (what the entry claims is not trusted: reading stops after `limit`).
    std::optional<std::string> Read(int64_t index, uint64_t limit) const;

private:
    std::string FDamaged;
    zip_source* FSource = nullptr;
    zip* FArchive = nullptr;
};

class TZipWriter {
public:
    TZipWriter();
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // Adds an entry; `compress` false stores it (pictures that are packed
    // already).
    void Add(const std::string& name, std::string data, bool compress = true);
    // Closes the archive and returns its bytes; the writer is done then.
    std::string Finish();

private:
    zip_source* FSource = nullptr;
    zip* FArchive = nullptr;
    std::deque<std::string> FData; // alive until the archive is closed
};
