/*
 * Holds byte-level helpers for the store tests: building raw records, joining byte blocks, saving
 * a document to memory and opening it again. It also provides a temporary folder that lives as
 * long as the test and an observer that logs every file notification for later checks.
 */
#pragma once
// Helpers of the store tests: documents in memory and on disk, records.

#include "store/TavCatalog.h"
#include "store/TavExam.h"
#include "store/TavFile.h"
#include "support/Stream.h"
#include "support/UserInteraction.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

// One record: key, size and payload.
inline TBytes Record(const char (&key)[5], const TBytes& payload)
{
    TTavKey k = MakeKey(key);
    // The key goes out least significant byte first, then the size the same way, then the payload.
    TBytes r = {uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16), uint8_t(k >> 24)};
    // A payload of 3 bytes gives the size bytes 03 00 00 00; an empty payload gives a record of
    // just 8 bytes.
    auto size = uint32_t(payload.size());
    r.insert(r.end(),
             {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)});
    r.insert(r.end(), payload.begin(), payload.end());
    return r;
}

inline TBytes Cat(std::initializer_list<TBytes> parts)
{
    TBytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline TBytes Str(const std::string& s)
{
    return TBytes(s.begin(), s.end());
}

inline TBytes SaveToBytes(TTavFile& file, bool loadAll = false)
{
    // The document is written to a memory stream, so nothing touches the disk; loadAll is passed
    // through to SaveToStream unchanged.
    TMemoryStream out;
    file.SaveToStream(out, loadAll);
    return out.Data();
}

inline std::unique_ptr<TTavFile> OpenBytes(const TBytes& bytes,
                                           const TTavFileClass& cls = TTavCatalog::ClassInfo(),
                                           TOpenMode mode = TOpenMode::ReadWrite)
{
    // The stream gets an empty file name; the class defaults to a catalog and the mode to
    // read-write.
    return TTavFile::CreateFromStream(cls, std::make_unique<TMemoryStream>(bytes), "", mode);
}

// A temporary folder removed at the end of the test.
class TTempDir {
public:
    TTempDir()
    {
        // The pattern has to be a writable array because mkdtemp replaces the trailing XXXXXX in
        // place with a unique suffix and creates the folder.
        char pattern[] = "/tmp/quorvat-test-XXXXXX";
        FPath = mkdtemp(pattern);
    }
    // remove_all deletes the folder with everything the test wrote into it.
    ~TTempDir() { std::filesystem::remove_all(FPath); }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

TBytes ReadFileBytes(const std::string& name);
void WriteFileBytes(const std::string& name, const TBytes& bytes);

// Records every notification.
class TRecordingObserver : public ITavFileObserver {
public:
    std::vector<std::pair<int, TTavBaseClass*>> Seen;
    void TavFileNotify(int code, TTavBaseClass* object) override
    {
        Seen.emplace_back(code, object);
    }
    std::vector<int> Codes(bool withBusy = false) const
    {
        std::vector<int> codes;
        for (const auto& s : Seen)
            if (withBusy || s.first < 4096)
                codes.push_back(s.first);
        return codes;
    }
};
