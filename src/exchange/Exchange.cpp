#include "exchange/Exchange.h"

#include "exchange/AikenFormat.h"
#include "exchange/CatalogExchange.h"
#include "exchange/GiftFormat.h"
#include "exchange/MoodleXml.h"
#include "exchange/QtiPackage.h"
#include "store/FileSystem.h"
#include "store/TavFile.h"
#include "support/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace {

struct TFormatInfo {
    TExchangeFormat Format;
    const char* Name;
    const char* Caption;
    const char* Extension;
};

constexpr TFormatInfo Formats[] = {
    {TExchangeFormat::MoodleXml, "moodle", "Moodle-XML (*.xml)", "xml"},
    {TExchangeFormat::Gift, "gift", "GIFT (*.txt *.gift)", "txt"},
    {TExchangeFormat::Aiken, "aiken", "Aiken (*.txt)", "txt"},
    {TExchangeFormat::Qti, "qti", "QTI-2.1-Paket (*.zip)", "zip"},
};

const TFormatInfo& Info(TExchangeFormat format)
{
    for (const TFormatInfo& info : Formats)
        if (info.Format == format)
            return info;
    return Formats[0];
}

std::string SystemMessage(int code)
{
    return std::strerror(code);
}

// Writes the whole file beside the target and renames it into place, so
// that the target is either the old file or the complete new one.
void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::string target = ResolveFileLinks(path);
    // Made anew beside the target, never through a link or another user's
    // file that lies at the name.
    std::string temporary = target + ".~tmp";
    int fd = CreateWorkFile(temporary);
    if (fd < 0)
        throw ETavError("Die Datei \"" + path +
                        "\" kann nicht angelegt werden: " + SystemMessage(errno));
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int code = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temporary.c_str());
            throw ETavError("Die Datei \"" + path +
                            "\" kann nicht geschrieben werden: " + SystemMessage(code));
        }
        written += size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        throw ETavError("Die Datei \"" + path +
                        "\" kann nicht geschrieben werden: " + SystemMessage(code));
    }
    SyncFolderOf(target);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ETavError("Die Datei \"" + path + "\" kann nicht geöffnet werden.");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        throw ETavError("Die Datei \"" + path + "\" kann nicht gelesen werden.");
    return std::move(bytes).str();
}

std::string WriteSet(const TExchangeSet& set, TExchangeFormat format, TExchangeReport& report)
{
    switch (format) {
    case TExchangeFormat::MoodleXml:
        return WriteMoodleXml(set, report);
    case TExchangeFormat::Gift:
        return WriteGift(set, report);
    case TExchangeFormat::Aiken:
        return WriteAiken(set, report);
    case TExchangeFormat::Qti:
        return WriteQtiPackage(set, report);
    }
    return {};
}

TExchangeSet ReadSet(std::string_view data, TExchangeFormat format, TExchangeReport& report)
{
    switch (format) {
    case TExchangeFormat::MoodleXml:
        return ReadMoodleXml(data, report);
    case TExchangeFormat::Gift:
        return ReadGift(data, report);
    case TExchangeFormat::Aiken:
        return ReadAiken(data, report);
    case TExchangeFormat::Qti:
        return ReadQti(data, report);
    }
    return {};
}

TExchangeReport Export(TExchangeSet set, TExchangeReport report, TExchangeFormat format,
                       const std::string& path, IExchangeProgress* progress)
{
    if (progress && progress->Cancelled())
        throw EAbort();
    // The writer counts what it wrote: a format may leave questions out.
    report.Questions = 0;
    std::string bytes = WriteSet(set, format, report);
    if (progress && progress->Cancelled())
        throw EAbort();
    WriteWholeFile(path, bytes);
    return report;
}

} // namespace

std::string ExchangeFormatName(TExchangeFormat format)
{
    return Info(format).Name;
}

std::optional<TExchangeFormat> ExchangeFormatFromName(std::string_view name)
{
    for (const TFormatInfo& info : Formats)
        if (name == info.Name)
            return info.Format;
    return std::nullopt;
}

std::string ExchangeFormatCaption(TExchangeFormat format)
{
    return Info(format).Caption;
}

std::string ExchangeFormatExtension(TExchangeFormat format)
{
    return Info(format).Extension;
}

std::optional<TExchangeFormat> DetectExchangeFormat(std::string_view data)
{
    if (data.substr(0, 4) == std::string_view("PK\x03\x04", 4))
        return TExchangeFormat::Qti;
    // Skip a byte-order mark and white space.
    if (data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);
    size_t first = data.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return std::nullopt;
    std::string_view head = data.substr(first, 4096);
    if (head.front() == '<') {
        if (head.find("<quiz") != std::string_view::npos)
            return TExchangeFormat::MoodleXml;
        if (head.find("assessmentItem") != std::string_view::npos ||
            head.find("imsqti") != std::string_view::npos)
            return TExchangeFormat::Qti;
        return std::nullopt;
    }
    // Aiken: a line that starts with "ANSWER:"; GIFT: braces.
    if (data.find("\nANSWER:") != std::string_view::npos ||
        data.find("\nANSWER :") != std::string_view::npos)
        return TExchangeFormat::Aiken;
    if (data.find('{') != std::string_view::npos)
        return TExchangeFormat::Gift;
    return std::nullopt;
}

TExchangeReport ExportQuestions(const TTavObjs& nodes, TExchangeFormat format,
                                const std::string& path, IExchangeProgress* progress)
{
    TExchangeReport report;
    TExchangeSet set = CatalogToExchange(nodes, report, progress);
    return Export(std::move(set), std::move(report), format, path, progress);
}

TExchangeReport ExportExam(TTavObj* exam, TExchangeFormat format, const std::string& path,
                           IExchangeProgress* progress)
{
    TExchangeReport report;
    TExchangeSet set = ExamToExchange(exam, report, progress);
    return Export(std::move(set), std::move(report), format, path, progress);
}

TExchangeReport ImportQuestions(const std::string& path, std::optional<TExchangeFormat> format,
                                TTavObj* target, IExchangeProgress* progress)
{
    return ImportQuestionData(ReadWholeFile(path), path, format, target, progress);
}

TExchangeReport ImportQuestionData(std::string_view data, const std::string& name,
                                   std::optional<TExchangeFormat> format, TTavObj* target,
                                   IExchangeProgress* progress)
{
    if (!format)
        format = DetectExchangeFormat(data);
    if (!format)
        throw ETavError("Die Datei \"" + name +
                        "\" ist keine Datei in einem der Formate Moodle-XML, GIFT, Aiken "
                        "oder QTI 2.1.");
    TExchangeReport report;
    TExchangeSet set = ReadSet(data, *format, report);
    if (set.Questions.empty())
        throw ETavError("Die Datei \"" + name + "\" enthält keine Aufgaben, die sich " +
                        "importieren lassen.");
    auto transaction = target->File->BeginTransaction();
    ExchangeToCatalog(set, target, report, progress);
    if (progress && progress->Cancelled())
        throw EAbort();
    transaction->Commit("Importieren");
    return report;
}
