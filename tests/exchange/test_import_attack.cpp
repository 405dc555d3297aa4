// Imports of hostile files: nothing outside the file is opened (HTML tricks
// past the rewriting, SVG pictures naming other files, XML entities), every
// size and depth has its limit with a German message, files that are no
// ordinary files are refused, and the small faults of packages and texts
// are reported as what they are.

#include "exchange/Exchange.h"

#include "../store/StoreTestUtil.h"
#include "exchange/ExchangeLimits.h"
#include "exchange/HtmlRichText.h"
#include "exchange/QtiPackage.h"
#include "richedit/SealedHtml.h"
#include "store/CatalogNodes.h"
#include "store/TavCatalog.h"
#include "store/TavFile.h"
#include "support/Errors.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<TTavFile> EmptyCatalog()
{
    // Clears the undo history left by creating the file, so imports start from an empty history.
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    file->Undo->ClearHistory();
    return file;
}

// Encodes the picture as PNG bytes in memory.
QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A folder with marker files (a red picture, a style sheet) and a watch
// that sees every opening of a file in it.
class TMarkerFolder {
public:
    // Writes an 8×8 red PNG and a style sheet that is red and points at that PNG. Only then is the
    // watch set up, because writing the markers opens them too and those events must not be seen
    // as opens by the import. The watch is non-blocking, so Opened() returns once no events are
    // queued.
    TMarkerFolder()
    {
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        red.save(Path("marker.png"), "PNG");
        QFile css(Path("marker.css"));
        css.open(QIODevice::WriteOnly);
        css.write("p { color: red; background-image: url(marker.png) }");
        css.close();
        FWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(FWatch, FDir.path().toUtf8().constData(), IN_OPEN | IN_ACCESS);
    }
    ~TMarkerFolder() { ::close(FWatch); }

    QString Path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }
    std::string Abs(const char* name) const { return Path(name).toStdString(); }
    std::string Url(const char* name) const
    {
        return QUrl::fromLocalFile(Path(name)).toString().toStdString();
    }
    std::string Folder() const { return FDir.path().toStdString(); }

    // The names of the files opened since the last call.
    std::vector<std::string> Opened()
    {
        // Reads until read stops returning data (with IN_NONBLOCK it fails with EAGAIN once
        // empty). Each record is the event header followed by len bytes of name. Events about the
        // directory itself carry len 0 and are skipped. One file that is opened and then read
        // shows up once per event. The buffer is aligned so the cast to inotify_event is valid.
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[8192];
        ssize_t n;
        while ((n = ::read(FWatch, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                if (event->len)
                    names.push_back(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        return names;
    }

private:
    // The folder is removed when the object is destroyed. FWatch stays -1 until the constructor
    // sets it.
    QTemporaryDir FDir;
    int FWatch = -1;
};

// Runs in the marker folder, so that relative names would find the markers.
class TInFolder {
public:
    // Remembers the working directory and switches to the folder, then switches back in the
    // destructor. Relative names such as marker.png would therefore resolve to the markers if any
    // code under test opened them. Declared after the folder in the tests, it is destroyed first,
    // before the folder goes away.
    explicit TInFolder(const std::string& folder) : FOld(QDir::currentPath())
    {
        QDir::setCurrent(QString::fromStdString(folder));
    }
    ~TInFolder() { QDir::setCurrent(FOld); }

private:
    QString FOld;
};

// True when any pixel of any file is strongly red, as the marker is. Data that does not decode
// gives an empty image, and its loops do nothing.
bool HasRed(const std::vector<TExchangeFile>& files)
{
    for (const TExchangeFile& file : files) {
        QImage image = QImage::fromData(QByteArray::fromStdString(file.Data));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    return true;
            }
    }
    return false;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // Searching on after the inserted text means a replacement that contains the pattern is not
    // replaced again: Replace("aXa", "a", "ba") gives "baXba".
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

TEST(ImportAttack, HtmlAndSvgOpenNothingOutsideTheFile)
{
    TMarkerFolder markers;
    TInFolder inFolder(markers.Folder());
    std::vector<std::string> asked;
    // Records every resource address the sealed renderer is asked for. The end of the test checks
    // that some were asked for.
    SetSealedResourceWatcher([&](const QUrl& url) { asked.push_back(url.toString().toStdString()); });
    // URL, ABS and REL stand for the marker as address, absolute and relative path.
    const char* htmlCases[] = {
        "<!x \"><link rel=stylesheet href=URL/marker.css>\"><p>a</p>",
        "<!x \"><link rel=stylesheet href=REL.css>\"><p>a</p>",
        "<style><link rel=stylesheet href=URL/marker.css></style><p>a</p>",
        "<p style=\"background-image:u&#114;l(URL/marker.png)\">a</p>",
        "<style>@&#105;mport url(URL/marker.css);</style><p>a</p>",
        "<style>@\\69mport \"URL/marker.css\";</style><p>a</p>",
        "<p st&#121;le=\"background-image:url(URL/marker.png)\">a</p>",
        "<!x \"><table background=ABS.png><tr><td>a</td></tr></table>\">",
        "<!x \"><img src=ABS.png><img src=REL.png><img src=URL/marker.png>\"><p>a</p>",
    };
    for (std::string html : htmlCases) {
        // The placeholders are filled from the live folder. ABS.png becomes the absolute path of
        // marker.png, and REL.css becomes the bare marker.css, found through the working
        // directory.
        html = Replace(Replace(Replace(html, "URL/marker", markers.Url("marker")), "ABS",
                               markers.Abs("marker")),
                       "REL", "marker");
        QTextDocument document;
        std::vector<std::string> losses;
        HtmlToDocument(document, html, {}, losses);
        std::vector<TExchangeFile> files;
        DocumentToHtml(document, "bild", files, losses);
        // Opened() drains the queued events, so each case is judged only by the opens it caused
        // itself.
        EXPECT_EQ(markers.Opened(), std::vector<std::string>()) << html;
        EXPECT_FALSE(HasRed(files)) << html;
        // None of the hidden markup may leak into the text, while the visible "a" must remain.
        EXPECT_EQ(document.toPlainText().contains(QStringLiteral("marker")), false) << html;
        // and the text around the trick is kept, as a browser shows it
        EXPECT_TRUE(document.toPlainText().contains(QLatin1Char('a'))) << html;
    }
    EXPECT_FALSE(asked.empty()); // the style sheets were asked for, and refused

    // SVG pictures of a question that name other files are not rendered.
    std::string png = PngBytes(QImage(4, 4, QImage::Format_RGB32)).toBase64().toStdString();
    // An SVG that points at the marker, base64-encoded so it can sit inside a data address of
    // another SVG. The reference is then only one level removed.
    std::string svgInSvg =
        QByteArray::fromStdString("<svg xmlns='http://www.w3.org/2000/svg' "
                                  "xmlns:xlink='http://www.w3.org/1999/xlink'><image "
                                  "xlink:href='" + markers.Abs("marker.png") +
                                  "' width='8' height='8'/></svg>")
            .toBase64()
            .toStdString();
    const std::string head = "<svg xmlns='http://www.w3.org/2000/svg' "
                             "xmlns:xlink='http://www.w3.org/1999/xlink' width='8' height='8'>";
    struct {
        std::string Svg;
        bool Rendered;
    } svgCases[] = {
        {head + "<image xlink:href='" + markers.Abs("marker.png") +
             "' width='8' height='8'/></svg>",
         false},
        {head + "<image xlink:href='marker.png' width='8' height='8'/></svg>", false},
        {head + "<image href='" + markers.Url("marker.png") + "' width='8' height='8'/></svg>",
         false},
        {"<?xml-stylesheet type=\"text/css\" href=\"" + markers.Abs("marker.css") + "\"?>" +
             head + "<rect width='8' height='8'/></svg>",
         false},
        {head + "<image xlink:href='data:image/svg+xml;base64," + svgInSvg +
             "' width='8' height='8'/></svg>",
         false},
        // Self-contained pictures are rendered as before.
        {head + "<rect width='8' height='8' fill='blue'/></svg>", true},
        {head + "<image xlink:href='data:image/png;base64," + png +
             "' width='8' height='8'/></svg>",
         true},
    };
    for (const auto& c : svgCases) {
        // Each case is supplied under both MIME types, so the refusal does not depend on the
        // declared type matching the content.
        for (const char* mime : {"image/svg+xml", "image/png"}) {
            std::vector<TExchangeFile> given = {{"bild.svg", mime, c.Svg}};
            QTextDocument document;
            std::vector<std::string> losses;
            HtmlToDocument(document, "<p><img src=\"bild.svg\" width=\"8\" height=\"8\"></p>",
                           given, losses);
            std::vector<TExchangeFile> files;
            DocumentToHtml(document, "bild", files, losses);
            EXPECT_EQ(markers.Opened(), std::vector<std::string>()) << c.Svg;
            EXPECT_FALSE(HasRed(files)) << c.Svg;
            // A rendered case yields one output file. A refused one yields none and exactly one
            // loss with that message.
            EXPECT_EQ(files.size(), c.Rendered ? 1u : 0u) << c.Svg;
            if (!c.Rendered) {
                ASSERT_EQ(losses.size(), 1u) << c.Svg;
                EXPECT_EQ(losses[0], "Bild „bild.svg“ verweist auf Dateien außerhalb der "
                                     "importierten Datei und wird nicht übernommen");
            }
        }
    }
    // Clears the watcher, since its lambda refers to asked, which dies with this test.
    SetSealedResourceWatcher({});
}

TEST(ImportAttack, MoodleImportOpensNothingAndReportsEntities)
{
    TMarkerFolder markers;
    TInFolder inFolder(markers.Folder());
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' "
                      "xmlns:xlink='http://www.w3.org/1999/xlink' width='8' height='8'><image "
                      "xlink:href='marker.png' width='8' height='8'/></svg>";
    // An external entity in the question name points at the style sheet. The question text holds
    // an SVG picture that names marker.png relatively, which the working directory would resolve,
    // plus a link hidden in a bogus declaration.
    std::string xml =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY xxe SYSTEM \"" +
        markers.Url("marker.css") +
        "\">]>\n<quiz><question type=\"essay\"><name><text>Fra&xxe;ge</text></name>"
        "<questiontext format=\"html\"><text><![CDATA[<p>Text <img "
        "src=\"@@PLUGINFILE@@/b.svg\"></p><!x \"><link rel=stylesheet href=" +
        markers.Url("marker.css") + ">\">]]></text><file name=\"b.svg\" "
        "encoding=\"base64\">" +
        QByteArray::fromStdString(svg).toBase64().toStdString() +
        "</file></questiontext></question></quiz>";
    auto file = EmptyCatalog();
    // No format is given, so the format is detected from the data.
    TExchangeReport report = ImportQuestionData(xml, "x.xml", std::nullopt, file->Root);
    EXPECT_EQ(markers.Opened(), std::vector<std::string>());
    EXPECT_EQ(report.Questions, 1);
    std::string text = report.Text(true);
    // The report names the entity by its reference and the refused picture.
    EXPECT_NE(text.find("„&xxe;“"), std::string::npos) << text;
    EXPECT_NE(text.find("verweist auf Dateien außerhalb"), std::string::npos) << text;
}

// ------------------------------------------------------------------ limits

// A zip written by hand, so that it may hold what a writer refuses: one
// name twice, encrypted entries, sizes far beyond the bytes.
struct TRawEntry {
    std::string Name;
    std::string Data;      // as stored
    uint16_t Method = 0;   // 0 stored, 8 deflated
    uint32_t Size = 0;     // unpacked size (stored: the data's)
    uint16_t Flags = 0;    // bit 0: encrypted
};

void Put16(std::string& out, uint32_t v)
{
    // Little-endian, low byte first: 0x1234 becomes 0x34, 0x12.
    out += char(v & 0xFF);
    out += char(v >> 8 & 0xFF);
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint32_t Crc32(const std::string& data)
{
    // Bitwise CRC-32 with the reflected polynomial 0xEDB88320, starting value all ones and a final
    // inversion, as ZIP uses it.
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

std::string RawZip(const std::vector<TRawEntry>& entries)
{
    // For each entry it writes a local header, the name and the data, and collects a central
    // directory record that points back at that header. The central directory and the end record
    // follow. Names are not checked, so duplicates and flags pass through. A deflated entry takes
    // its unpacked size from Size, and so can claim anything, with a CRC of 0. The compressed size
    // is always the real data length. 20 is the version needed (2.0). The remaining zeros are
    // time, date, extra and comment lengths, disk and attributes.
    std::string out, central;
    for (const TRawEntry& e : entries) {
        uint32_t offset = uint32_t(out.size());
        uint32_t size = e.Method == 0 ? uint32_t(e.Data.size()) : e.Size;
        uint32_t crc = e.Method == 0 ? Crc32(e.Data) : 0;
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, e.Flags);
        Put16(out, e.Method);
        Put32(out, 0); // time, date
        Put32(out, crc);
        Put32(out, uint32_t(e.Data.size()));
        Put32(out, size);
        Put16(out, uint16_t(e.Name.size()));
        Put16(out, 0);
        out += e.Name + e.Data;
        Put32(central, 0x02014b50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, e.Flags);
        Put16(central, e.Method);
        Put32(central, 0);
        Put32(central, crc);
        Put32(central, uint32_t(e.Data.size()));
        Put32(central, size);
        Put16(central, uint16_t(e.Name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, offset);
        central += e.Name;
    }
    // Offset of the central directory, as the end record must give it.
    uint32_t start = uint32_t(out.size());
    out += central;
    // End record: disk numbers 0, the entry count twice (this disk and in all), then the central
    // directory's size and offset, and comment length 0.
    Put32(out, 0x06054b50);
    Put32(out, 0);
    Put16(out, uint16_t(entries.size()));
    Put16(out, uint16_t(entries.size()));
    Put32(out, uint32_t(central.size()));
    Put32(out, start);
    Put16(out, 0);
    return out;
}

// `size` zeros as raw deflate data.
std::string DeflatedZeros(uint32_t size)
{
    QByteArray zlib = qCompress(QByteArray(qsizetype(size), '\0'), 9);
    // qCompress: 4 bytes of length, 2 of zlib header, the data, 4 of checksum.
    return zlib.mid(6, zlib.size() - 10).toStdString();
}

std::string ErrorOfImport(const std::string& data, std::optional<TExchangeFormat> format)
{
    auto file = EmptyCatalog();
    try {
        ImportQuestionData(data, "x", format, file->Root);
    } catch (const ETavError& error) {
        return error.what();
    }
    return "";
}

TEST(ImportAttack, LimitsRefuseWithTheirMessages)
{
    // A minimal QTI 2.1 item with a title and one paragraph, so each package has one readable
    // question beside the entries under test.
    const std::string item =
        "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" identifier=\"i\" "
        "title=\"T\"><itemBody><p>Text</p></itemBody></assessmentItem>";
    // 45 MiB of zeros deflated once and reused by every entry that needs it.
    const std::string zeros45 = DeflatedZeros(45u << 20);
    std::vector<TRawEntry> twelve;
    // Twelve entries that each honestly claim 45 MiB: 12 × 45 = 540 MiB. Only the sum goes beyond
    // the 256 MB limit.
    for (int i = 0; i < 12; ++i)
        twelve.push_back({"z" + std::to_string(i) + ".png", zeros45, 8, 45u << 20});
    twelve.push_back({"i.xml", item});
    std::string deepDiv, deepTable, deepBold;
    // 2000 levels each, well past the 256 the message names.
    for (int i = 0; i < 2000; ++i) {
        deepDiv += "<div>";
        deepTable += "<table><tr><td>";
        deepBold += "<b>";
    }
    const std::string tooDeep = "zu tief verschachtelt (mehr als 256 Ebenen ineinander)";
    struct {
        std::string Data;
        std::optional<TExchangeFormat> Format;
        std::string Message; // a part of it
    } cases[] = {
        // A package of 540 MB unpacked is refused before anything is unpacked.
        {RawZip(twelve), std::nullopt,
         "Das QTI-Paket ist zu groß: Seine Dateien ergeben ausgepackt mehr als 256 MB."},
        // So is one entry of 300 MB (a zip bomb), naming why.
        {RawZip({{"i.xml", item}, {"bomb.png", zeros45, 8, 300u << 20}}),
         std::nullopt, "Das QTI-Paket ist zu groß"},
        // An entry holding more than it claims is damage.
        {RawZip({{"i.xml", item}, {"a.xml", zeros45, 8, 100}}), std::nullopt,
         "Die Datei „a.xml“ enthält mehr, als das Paket angibt."},
        {RawZip({{"i.xml", item}, {"i.xml", "<quiz/>"}}), std::nullopt,
         "Das QTI-Paket ist beschädigt: Es enthält die Datei „i.xml“ zweimal."},
        {RawZip({{"i.xml", item}, {"./i.xml", "<quiz/>"}}), std::nullopt, "zweimal"},
        {RawZip({{"i.xml", item, 0, 0, 1}}), std::nullopt,
         "Das QTI-Paket ist beschädigt: Die Datei „i.xml“ ist verschlüsselt; verschlüsselte "
         "Pakete lassen sich nicht importieren."},
        {"<quiz><question type=\"essay\"><name><text>Tief</text></name><questiontext "
         "format=\"html\"><text><![CDATA[" +
             deepDiv + "]]></text></questiontext></question></quiz>",
         std::nullopt, "Frage 1 „Tief“: Der Text ist " + tooDeep},
        {"<quiz><question type=\"essay\"><name><text>Fett</text></name><questiontext "
         "format=\"html\"><text><![CDATA[" +
             deepBold + "]]></text></questiontext></question></quiz>",
         std::nullopt, tooDeep},
        {"::Tabellen::[html]" + deepTable + "{}\n", TExchangeFormat::Gift, tooDeep},
    };
    for (const auto& c : cases) {
        std::string message = ErrorOfImport(c.Data, c.Format);
        EXPECT_NE(message.find(c.Message), std::string::npos)
            << message << "\n  expected: " << c.Message;
    }
    // Data beyond the input limit (pages that are never touched).
    size_t size = ExchangeLimits::MaxInputBytes + 1;
    // An anonymous read-only mapping one byte over the limit. The string_view spares a copy of
    // more than 256 MB. The size must be checked before any byte is read.
    void* pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    auto file = EmptyCatalog();
    try {
        ImportQuestionData(std::string_view(static_cast<const char*>(pages), size), "gross.txt",
                           TExchangeFormat::Aiken, file->Root);
        ADD_FAILURE();
    } catch (const ETavError& error) {
        // The message names the file as passed and the limit.
        EXPECT_EQ(std::string(error.what()), "Die Datei \"gross.txt\" ist zu groß zum "
                                             "Importieren: Sie darf höchstens 256 MB groß sein.");
    }
    ::munmap(pages, size);
}

TEST(ImportAttack, PicturesBeyondTheLimitsAreLeftOutNamingThem)
{
    // 20000 pixels wide is above 16384 per side. 7000 × 6000 is above 40 million pixels. One-bit
    // pixels keep both PNGs small. The third case is over the byte limit and is not a picture at
    // all, so size is checked before decoding. All three give the same message.
    QImage wide(20000, 1, QImage::Format_Mono);
    wide.fill(1);
    QImage many(7000, 6000, QImage::Format_Mono); // 42 million pixels
    many.fill(1);
    QImage fine(100, 100, QImage::Format_RGB32);
    fine.fill(Qt::green);
    struct {
        std::string Data;
        bool Taken;
    } cases[] = {
        {PngBytes(wide).toStdString(), false},
        {PngBytes(many).toStdString(), false},
        {std::string(ExchangeLimits::MaxPictureBytes + 1, 'x'), false},
        {PngBytes(fine).toStdString(), true},
    };
    for (const auto& c : cases) {
        QTextDocument document;
        std::vector<std::string> losses;
        HtmlToDocument(document, "<p><img src=\"b.png\"></p>", {{"b.png", "image/png", c.Data}},
                       losses);
        if (c.Taken) {
            EXPECT_TRUE(losses.empty());
            continue;
        }
        ASSERT_EQ(losses.size(), 1u);
        EXPECT_EQ(losses[0], "Bild „b.png“ ist zu groß (höchstens 50 MB, 16384 Pixel je Seite "
                             "und 40 Millionen Pixel)");
    }
}

TEST(ImportAttack, OnlyOrdinaryFilesAreRead)
{
    QTemporaryDir dir;
    // A FIFO with no writer, which a plain open for reading would wait on.
    std::string fifo = dir.filePath(QStringLiteral("fifo")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string big = dir.filePath(QStringLiteral("gross.xml")).toStdString();
    {
        // A file one byte over the limit. ftruncate makes it sparse, so it takes no disk space and
        // its size shows in its metadata.
        int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(ExchangeLimits::MaxInputBytes) + 1), 0);
        ::close(fd);
    }
    struct {
        std::string Path;
        std::string Message;
    } cases[] = {
        {fifo, "Die Datei \"" + fifo +
                   "\" kann nicht gelesen werden: Sie ist keine gewöhnliche Datei."},
        {"/dev/zero", "Die Datei \"/dev/zero\" kann nicht gelesen werden: Sie ist keine "
                      "gewöhnliche Datei."},
        {dir.path().toStdString(), "Sie ist keine gewöhnliche Datei."},
        {big, "ist zu groß zum Importieren: Sie darf höchstens 256 MB groß sein."},
        {dir.filePath(QStringLiteral("fehlt.xml")).toStdString(),
         "kann nicht geöffnet werden. Sie ist nicht vorhanden."},
    };
    for (const auto& c : cases) {
        auto file = EmptyCatalog();
        try {
            ImportQuestions(c.Path, TExchangeFormat::MoodleXml, file->Root);
            ADD_FAILURE() << c.Path;
        } catch (const ETavError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos)
                << error.what();
        }
    }
}

// Writes the byte-order mark, then each UTF-16 code unit in the chosen order. ö (U+00F6) becomes
// F6 00 little-endian and 00 F6 big-endian. Characters outside the BMP are written as their two
// surrogate units.
std::string Utf16(const std::string& utf8, bool little)
{
    QString text = QString::fromStdString(utf8);
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (QChar c : text) {
        char16_t u = c.unicode();
        out += little ? char(u & 0xFF) : char(u >> 8);
        out += little ? char(u >> 8) : char(u & 0xFF);
    }
    return out;
}

TEST(ImportAttack, SmallFaultsOfTextsAndFiles)
{
    // A NUL neither cuts the report nor stays in the title.
    for (auto [data, format] :
         {std::pair{std::string("::Ti\0tel::Frage\0 eins {=ja ~nein}\n", 34),
                    TExchangeFormat::Gift},
          std::pair{std::string("Frage\0 eins?\nA. ja\nB. nein\nANSWER: A\n", 37),
                    TExchangeFormat::Aiken}}) {
        auto file = EmptyCatalog();
        TExchangeReport report = ImportQuestionData(data, "x", format, file->Root);
        EXPECT_EQ(report.Questions, 1);
        EXPECT_EQ(report.Text(true).find('\0'), std::string::npos);
        int titles = 0;
        // Walks the tree and counts area, topic and question nodes, checking that no title holds a
        // NUL. It descends only into matching nodes that are lists.
        std::function<void(TTavObj*)> visit = [&](TTavObj* parent) {
            for (TTavObj* node = parent->FirstChild(); node; node = node->Next)
                if (IsAreaTopicOrQuestion(node)) {
                    ++titles;
                    EXPECT_EQ(ObjGetText(node, Keys::titl).find('\0'), std::string::npos);
                    if (node->IsList())
                        visit(node);
                }
        };
        visit(file->Root);
        EXPECT_GE(titles, 1);
    }
    // UTF-16 Moodle files are recognised by their byte-order mark.
    std::string moodle = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><quiz><question "
                         "type=\"essay\"><name><text>Größe</text></name><questiontext "
                         "format=\"html\"><text>Wie groß?</text></questiontext></question></quiz>";
    // Both byte orders must be detected as the XML format and must then yield the one question.
    for (bool little : {true, false}) {
        std::string data = Utf16(moodle, little);
        EXPECT_EQ(DetectExchangeFormat(data), TExchangeFormat::MoodleXml);
        auto file = EmptyCatalog();
        TExchangeReport report = ImportQuestionData(data, "x", std::nullopt, file->Root);
        EXPECT_EQ(report.Questions, 1);
    }
    // Entities that name other files are reported as not taken, in QTI too.
    std::string item = "<?xml version=\"1.0\"?><!DOCTYPE assessmentItem [<!ENTITY xxe SYSTEM "
                       "\"file:///etc/hostname\">]><assessmentItem "
                       "xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" identifier=\"i\" "
                       "title=\"T\"><itemBody><p>Text &xxe;</p></itemBody></assessmentItem>";
    TExchangeReport report;
    // Reads a one-entry package directly into the report. Exactly one left-out line is expected,
    // naming the entity by its reference.
    ReadQti(RawZip({{"i.xml", item}}), report);
    EXPECT_EQ(report.LeftOut, std::vector<std::string>{"Frage 1: Der Verweis „&xxe;“ auf eine "
                                                       "Entität außerhalb der Datei wird nicht "
                                                       "gelesen."});
}

} // namespace
