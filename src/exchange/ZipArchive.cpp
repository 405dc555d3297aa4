/*
 * Wraps libzip so that a package held in memory can be read entry by entry and a new package can
 * be built into a byte string. TZipReader opens the caller's bytes through a buffer source and
 * refuses duplicate names and encrypted entries while it is being constructed. It then answers
 * Count, Name, Find, DeclaredSize and Read by entry index. TZipWriter opens an empty buffer source
 * and keeps each added entry's bytes alive in FData until Finish closes the archive, then reads
 * the written bytes back out of that source. Every failure becomes an ETavError: reader messages
 * start with the caller's prefix, writer messages with a fixed German one.
 */
#include "exchange/ZipArchive.h"

#include "support/Errors.h"

#include <zip.h>

#include <cstdio>
#include <set>

namespace {

// libzip's reason in German where it is one a damaged or foreign package
// gives; libzip's own text otherwise.
std::string Reason(int code, const char* libzipText)
{
    // Codes that damaged, foreign or encrypted packages give are put into German; for example
    // ZIP_ER_CRC gives the checksum sentence. Any other code falls back to libzip's text, or to an
    // empty string when that text is null.
    switch (code) {
    case ZIP_ER_NOZIP:
        return "Es ist kein Zip-Archiv.";
    case ZIP_ER_INCONS:
    case ZIP_ER_ZLIB:
        return "Das Zip-Archiv ist in sich nicht stimmig.";
    case ZIP_ER_CRC:
        return "Eine Prüfsumme stimmt nicht.";
    case ZIP_ER_COMPNOTSUPP:
        return "Eine Datei ist mit einem nicht unterstützten Verfahren gepackt.";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return "Es ist verschlüsselt; verschlüsselte Pakete lassen sich nicht importieren.";
    case ZIP_ER_MEMORY:
        return "Der Speicher reicht nicht aus.";
    default:
        return libzipText ? libzipText : "";
    }
}

std::string ErrorText(zip_error_t* error)
{
    // The reason is copied into a std::string before zip_error_fini releases the error and the
    // text it owns.
    std::string text = Reason(zip_error_code_zip(error), zip_error_strerror(error));
    zip_error_fini(error);
    return text;
}

std::string ArchiveError(zip_t* archive)
{
    return Reason(zip_error_code_zip(zip_get_error(archive)), zip_strerror(archive));
}

[[noreturn]] void WriteFailed(const std::string& detail)
{
    throw ETavError("Das Paket kann nicht geschrieben werden: " + detail);
}

} // namespace

TZipReader::TZipReader(std::string_view data, std::string damaged) : FDamaged(std::move(damaged))
{
    zip_error_t error;
    zip_error_init(&error);
    // Free flag 0 means libzip does not own the bytes, which is why `data` must outlive the
    // reader.
    FSource = zip_source_buffer_create(data.data(), data.size(), 0, &error);
    if (!FSource)
        throw ETavError(FDamaged + ErrorText(&error));
    FArchive = zip_open_from_source(FSource, ZIP_RDONLY, &error);
    if (!FArchive) {
        // The archive did not open, so the source is still owned here and must be freed.
        zip_source_free(FSource);
        throw ETavError(FDamaged + ErrorText(&error));
    }
    zip_error_fini(&error);
    // Two entries of one name would make what is read depend on which one
    // a reader takes; an encrypted entry cannot be read at all.
    std::set<std::string> names;
    for (int64_t i = 0, count = Count(); i < count; ++i) {
        std::string name = Name(i);
        if (!names.insert(name).second) {
            // The destructor does not run when the constructor throws, so the archive and its
            // source are released here.
            zip_discard(FArchive);
            throw ETavError(FDamaged + "Es enthält die Datei „" + name + "“ zweimal.");
        }
        zip_stat_t stat;
        // An entry whose stat fails or lacks the encryption field passes this check.
        if (zip_stat_index(FArchive, zip_uint64_t(i), 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
            stat.encryption_method != ZIP_EM_NONE) {
            zip_discard(FArchive);
            throw ETavError(FDamaged + "Die Datei „" + name + "“ ist verschlüsselt; " +
                            "verschlüsselte Pakete lassen sich nicht importieren.");
        }
    }
}

TZipReader::~TZipReader()
{
    // Closing a read-only archive frees its source.
    zip_discard(FArchive);
}

int64_t TZipReader::Count() const
{
    return zip_get_num_entries(FArchive, 0);
}

std::string TZipReader::Name(int64_t index) const
{
    const char* name = zip_get_name(FArchive, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    return name ? name : "";
}

// Returns 0 both when the stat fails and when the package claims an empty entry.
uint64_t TZipReader::DeclaredSize(int64_t index) const
{
    zip_stat_t stat;
    if (zip_stat_index(FArchive, zip_uint64_t(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return stat.size;
}

std::optional<int64_t> TZipReader::Find(const std::string& name) const
{
    // A negative index means the name is not in the archive.
    int64_t index = zip_name_locate(FArchive, name.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        return std::nullopt;
    return index;
}

std::optional<std::string> TZipReader::Read(int64_t index, uint64_t limit) const
{
    zip_file_t* file = zip_fopen_index(FArchive, zip_uint64_t(index), 0);
    if (!file)
        throw ETavError(FDamaged + ArchiveError(FArchive));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            std::string text = Reason(zip_error_code_zip(zip_file_get_error(file)),
                                      zip_file_strerror(file));
            zip_fclose(file);
            throw ETavError(FDamaged + text);
        }
        if (n == 0)
            break;
        // The check comes before appending, so at most `limit` bytes are ever held. With limit
        // 100000, the first 65536-byte chunk is kept and the second would make 131072, so the
        // result is nullopt. An entry of exactly `limit` bytes is returned.
        if (bytes.size() + uint64_t(n) > limit) {
            zip_fclose(file);
            return std::nullopt;
        }
        bytes.append(buffer, size_t(n));
    }
    zip_fclose(file);
    return bytes;
}

TZipWriter::TZipWriter()
{
    zip_error_t error;
    zip_error_init(&error);
    FSource = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!FSource)
        WriteFailed(ErrorText(&error));
    // The archive frees its source on close; the bytes are read after that.
    zip_source_keep(FSource);
    // ZIP_TRUNCATE starts an empty archive on the empty source.
    FArchive = zip_open_from_source(FSource, ZIP_TRUNCATE, &error);
    if (!FArchive) {
        zip_source_free(FSource);
        WriteFailed(ErrorText(&error));
    }
    zip_error_fini(&error);
}

TZipWriter::~TZipWriter()
{
    // FArchive is null after Finish, so at that point only the kept source is freed.
    if (FArchive)
        zip_discard(FArchive);
    if (FSource)
        zip_source_free(FSource);
}

void TZipWriter::Add(const std::string& name, std::string data, bool compress)
{
    // A deque keeps the addresses of earlier elements stable on emplace_back, so buffers libzip
    // already points at stay valid until zip_close reads them.
    const std::string& kept = FData.emplace_back(std::move(data));
    zip_source_t* source = zip_source_buffer(FArchive, kept.data(), kept.size(), 0);
    if (!source)
        WriteFailed(zip_strerror(FArchive));
    zip_int64_t index = zip_file_add(FArchive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // zip_file_add failed, so it did not take the source, and the source is freed here.
        zip_source_free(source);
        WriteFailed(zip_strerror(FArchive));
    }
    if (!compress)
        zip_set_file_compression(FArchive, zip_uint64_t(index), ZIP_CM_STORE, 0);
}

std::string TZipWriter::Finish()
{
    if (zip_close(FArchive) != 0)
        WriteFailed(zip_strerror(FArchive));
    // Nulled so that the destructor does not discard an archive that is already closed.
    FArchive = nullptr;
    // The entry bytes are needed only until zip_close has written them.
    FData.clear();
    if (zip_source_open(FSource) != 0)
        WriteFailed(zip_error_strerror(zip_source_error(FSource)));
    std::string bytes;
    char buffer[65536];
    zip_int64_t n;
    while ((n = zip_source_read(FSource, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size_t(n));
    zip_source_close(FSource);
    // A negative n means the loop ended on a read error rather than at the end of the data.
    if (n < 0)
        WriteFailed(zip_error_strerror(zip_source_error(FSource)));
    return bytes;
}
