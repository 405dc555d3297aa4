/*
 * Moves questions between catalog nodes and the four exchange formats. An export builds a set with
 * CatalogToExchange or ExamToExchange. Export then has the format's writer serialise it, and
 * WriteWholeFile replaces the target file in one rename. An import reads a regular file of bounded
 * size, detects the format when none is given, and parses the data into a set. The set is cleaned
 * of control characters, checked for HTML nesting and refused when empty; only then does
 * ExchangeToCatalog add it inside a transaction, which is committed unless the run was cancelled.
 * The Formats table alone maps each format to its name, dialog caption and extension.
 */
#include "exchange/Exchange.h"

#include "exchange/AikenFormat.h"
#include "exchange/CatalogExchange.h"
#include "exchange/ExchangeLimits.h"
#include "exchange/GiftFormat.h"
#include "exchange/MoodleXml.h"
#include "exchange/QtiPackage.h"
#include "store/FileSystem.h"
#include "store/TavFile.h"
#include "support/Errors.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One row of the format table: the command-line name, the file-dialog caption with its pattern,
// and the extension given to new files.
struct TFormatInfo {
    TExchangeFormat Format;
    const char* Name;
    const char* Caption;
    const char* Extension;
};

// ExchangeFormatFromName takes the first row whose name matches, and Info falls back to the first
// row. GIFT and Aiken share the extension "txt", so the extension alone cannot tell them apart.
constexpr TFormatInfo Formats[] = {
    {TExchangeFormat::MoodleXml, "moodle", "Moodle-XML (*.xml)", "xml"},
    {TExchangeFormat::Gift, "gift", "GIFT (*.txt *.gift)", "txt"},
    {TExchangeFormat::Aiken, "aiken", "Aiken (*.txt)", "txt"},
    {TExchangeFormat::Qti, "qti", "QTI-2.1-Paket (*.zip)", "zip"},
};

// Searches the table row by row; a format value that has no row yields the Moodle XML row instead
// of failing.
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
    // The temporary name is built from the resolved target, so the temporary lies in the target's
    // own folder and the rename stays within one file system, where it replaces the name in one
    // step.
    std::string target = ResolveFileLinks(path);
    // Made anew beside the target, never through a link or another user's
    // file that lies at the name.
    std::string temporary = target + ".~tmp";
    // A negative result means the file could not be made, with errno holding the reason for the
    // message.
    int fd = CreateWorkFile(temporary);
    if (fd < 0)
        throw ETavError("Die Datei \"" + path +
                        "\" kann nicht angelegt werden: " + SystemMessage(errno));
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // An interrupted write has written nothing and is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk. The
            // temporary is removed in both cases, so a failed export leaves no stray file.
            int code = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temporary.c_str());
            throw ETavError("Die Datei \"" + path +
                            "\" kann nicht geschrieben werden: " + SystemMessage(code));
        }
        written += size_t(n);
    }
    // The content is flushed to disk before the rename, so the target name never points at data
    // still in flight. Each call runs only when the one before succeeded, so errno belongs to the
    // call that failed.
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        throw ETavError("Die Datei \"" + path +
                        "\" kann nicht geschrieben werden: " + SystemMessage(code));
    }
    SyncFolderOf(target);
}

// The file to import, read only when it is an ordinary file within the
// size limit: a FIFO, a device or a folder would block the import, never end
// or fill the memory.
std::string ReadImportFile(const std::string& path)
{
    // EISDIR and ENXIO are taken to mean the path is not an ordinary file and get their own
    // message. ENOENT and EACCES add a reason, and any other error gives the bare message.
    int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) {
        int code = errno;
        if (code == EISDIR || code == ENXIO)
            throw ETavError("Die Datei \"" + path +
                            "\" kann nicht gelesen werden: Sie ist keine gewöhnliche Datei.");
        std::string why = code == ENOENT   ? " Sie ist nicht vorhanden."
                          : code == EACCES ? " Der Zugriff ist nicht erlaubt."
                                           : "";
        throw ETavError("Die Datei \"" + path + "\" kann nicht geöffnet werden." + why);
    }
    // Closes the descriptor on every way out of the function, including each throw below.
    struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw ETavError("Die Datei \"" + path + "\" kann nicht gelesen werden.");
    // The reported size is checked before anything is allocated, so a 300 MB file is refused
    // without reading a byte.
    if (uint64_t(status.st_size) > ExchangeLimits::MaxInputBytes)
        throw ETavError(ExchangeLimits::InputTooLarge(path));
    std::string bytes;
    // The buffer starts at the reported size and grows by 64 KiB, never beyond MaxInputBytes + 1.
    // For a file of exactly 256 MB, the first read fills the buffer. The buffer then grows to one
    // byte more, the next read returns 0 and the file is accepted. If the file grew meanwhile,
    // that extra byte is read, and the next pass throws.
    bytes.resize(size_t(status.st_size));
    size_t done = 0;
    for (;;) {
        // One byte more than the file had, to see whether it grew meanwhile.
        if (done == bytes.size()) {
            if (bytes.size() >= ExchangeLimits::MaxInputBytes + 1)
                throw ETavError(ExchangeLimits::InputTooLarge(path));
            bytes.resize(std::min<uint64_t>(bytes.size() + 65536,
                                            ExchangeLimits::MaxInputBytes + 1));
        }
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ETavError("Die Datei \"" + path + "\" kann nicht gelesen werden.");
        if (n == 0)
            break;
        done += size_t(n);
    }
    // Trims the buffer to what was actually read, which also covers a file that shrank after
    // fstat.
    bytes.resize(done);
    if (bytes.size() > ExchangeLimits::MaxInputBytes)
        throw ETavError(ExchangeLimits::InputTooLarge(path));
    return bytes;
}

// Control characters other than tab and line ends have no place in texts;
// a NUL would also end the text wherever it is passed on as a C string.
void StripControls(std::string& text)
{
    // Only bytes below 0x20 and 0x7F are removed. Bytes from 0x80 up remain, so UTF-8 sequences,
    // whose bytes all lie there, stay whole.
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) {
                                  auto u = static_cast<unsigned char>(c);
                                  return (u < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
                                         u == 0x7F;
                              }),
               text.end());
}

// Runs on every text field of every question and on the report lines, after reading and before the
// nesting check and the catalog write.
void StripControls(TExchangeSet& set, TExchangeReport& report)
{
    StripControls(set.Title);
    for (TExchangeQuestion& question : set.Questions) {
        for (std::string& category : question.Category)
            StripControls(category);
        for (std::string& domain : question.Domains)
            StripControls(domain);
        for (TExchangeAnswer& answer : question.Answers) {
            StripControls(answer.Html);
            StripControls(answer.FeedbackHtml);
        }
        for (TExchangeFile& file : question.Files)
            StripControls(file.Name);
        for (std::string* text : {&question.Title, &question.QuestionHtml, &question.AnswerHtml,
                                  &question.GeneralFeedbackHtml, &question.Label,
                                  &question.Identifier})
            StripControls(*text);
    }
    for (auto* lines : {&report.Converted, &report.LeftOut})
        for (std::string& line : *lines)
            StripControls(line);
}

// Texts nested too deeply for the HTML reader refuse the whole file before
// anything is parsed.
void CheckNesting(const TExchangeSet& set, const std::string& name)
{
    // Checks the question text, the answer text and each answer's Html. The first text that is too
    // deep throws, and the question's label names it in the message.
    for (const TExchangeQuestion& question : set.Questions) {
        std::vector<const std::string*> texts = {&question.QuestionHtml, &question.AnswerHtml};
        for (const TExchangeAnswer& answer : question.Answers)
            texts.push_back(&answer.Html);
        for (const std::string* text : texts)
            if (HtmlNestingDepth(*text) > ExchangeLimits::MaxHtmlDepth)
                throw ETavError("Die Datei \"" + name + "\" lässt sich nicht importieren. " +
                                ExchangeLimits::HtmlTooDeep(question.Label));
    }
}

// The start of a text in UTF-16 (with its byte-order mark) as UTF-8, for
// recognising the format.
std::string Utf16Head(std::string_view data)
{
    // The byte-order mark decides the byte order of each pair, and the loop starts behind it. At
    // most 4096 units are taken, and an odd last byte is dropped. For example, "\xFF\xFE<\0" gives
    // the unit 0x003C, that is "<".
    bool little = data.substr(0, 2) == "\xFF\xFE";
    std::u16string units;
    for (size_t i = 2; i + 1 < data.size() && units.size() < 4096; i += 2) {
        auto a = static_cast<unsigned char>(data[i]), b = static_cast<unsigned char>(data[i + 1]);
        units.push_back(char16_t(little ? a | b << 8 : b | a << 8));
    }
    return QString::fromUtf16(units.data(), qsizetype(units.size())).toStdString();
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
    // Reached only for a value outside the enumeration; the empty string is then what gets
    // written.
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
    // Cancels are checked only before and after serialising, so the file is either written whole
    // or not touched.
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
    // Any zip archive, judged by its local-header signature, is taken as a QTI package, whatever
    // it holds.
    if (data.substr(0, 4) == std::string_view("PK\x03\x04", 4))
        return TExchangeFormat::Qti;
    // Skip a byte-order mark and white space.
    if (data.substr(0, 2) == "\xFF\xFE" || data.substr(0, 2) == "\xFE\xFF") {
        // XML in UTF-16; the XML readers take it as it is.
        std::string head = Utf16Head(data);
        // The UTF-8 head goes through the same checks again, but only an XML result is accepted.
        // GIFT or Aiken text in UTF-16 counts as unknown.
        std::optional<TExchangeFormat> format = DetectExchangeFormat(head);
        if (format == TExchangeFormat::MoodleXml || format == TExchangeFormat::Qti)
            return format;
        return std::nullopt;
    }
    if (data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);
    size_t first = data.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return std::nullopt;
    // Only the first 4096 bytes after leading white space are searched for the root-element
    // markers.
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
    // The report collects the losses of the conversion and then goes on to Export, where the
    // writer adds its own.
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
    // The path also serves as the name in messages.
    return ImportQuestionData(ReadImportFile(path), path, format, target, progress);
}

TExchangeReport ImportQuestionData(std::string_view data, const std::string& name,
                                   std::optional<TExchangeFormat> format, TTavObj* target,
                                   IExchangeProgress* progress)
{
    // Checked here as well because data may come from a caller other than ReadImportFile.
    if (data.size() > ExchangeLimits::MaxInputBytes)
        throw ETavError(ExchangeLimits::InputTooLarge(name));
    if (!format)
        format = DetectExchangeFormat(data);
    if (!format)
        throw ETavError("Die Datei \"" + name +
                        "\" ist keine Datei in einem der Formate Moodle-XML, GIFT, Aiken "
                        "oder QTI 2.1.");
    TExchangeReport report;
    TExchangeSet set = ReadSet(data, *format, report);
    StripControls(set, report);
    CheckNesting(set, name);
    // Every refusal so far comes before the transaction, so a refused file leaves the catalog
    // untouched.
    if (set.Questions.empty())
        throw ETavError("Die Datei \"" + name + "\" enthält keine Aufgaben, die sich " +
                        "importieren lassen.");
    // Only a run that neither throws nor is cancelled reaches Commit, which records the additions
    // as the undo step "Importieren".
    auto transaction = target->File->BeginTransaction();
    ExchangeToCatalog(set, target, report, progress);
    if (progress && progress->Cancelled())
        throw EAbort();
    transaction->Commit("Importieren");
    return report;
}
