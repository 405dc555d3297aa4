// The shared pieces of the exchange formats: the report, the HTML helpers
// and recognising a format from the first bytes of a file.

#include "exchange/Exchange.h"

#include "../QtGuiEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Checks the parts every exchange format shares: how a report words its counts and the items it
// left out, the conversions between plain text and HTML, and recognising a format by its name or
// by the first bytes of its data. A Qt GUI environment is registered once for the whole test
// program before any test runs, and gtest takes ownership of it.
[[maybe_unused]] auto* const Environment =
    ::testing::AddGlobalTestEnvironment(new TQtGuiEnvironment("test_exchange"));

TEST(ExchangeModel, ReportNamesCountAndSections)
{
    TExchangeReport report;
    report.Questions = 1;
    // The count decides between singular and plural. The flag passed to Text picks the wording:
    // true gives the import text, false the export text.
    EXPECT_EQ(report.Text(true), "1 Aufgabe importiert.");
    report.Questions = 3;
    // Left-out items follow after a blank line under their own heading, each on its own line and
    // starting with a dash.
    report.Leave("Frage 2 „Lücke“: Lückentexte gibt es im Katalog nicht.");
    EXPECT_EQ(report.Text(false), "3 Aufgaben exportiert.\n\nNicht übernommen:\n"
                                  "- Frage 2 „Lücke“: Lückentexte gibt es im Katalog nicht.");
}

TEST(ExchangeModel, PlainAndHtml)
{
    EXPECT_EQ(PlainToHtml("a < b & c\nzweite"), "<p>a &lt; b &amp; c</p><p>zweite</p>");
    EXPECT_EQ(HtmlToPlain("<p>Gr&ouml;&szlig;e &amp; <b>Gewicht</b></p><p>x<br>y</p>"),
              "Größe & Gewicht\nx\ny");
    EXPECT_TRUE(HtmlHasPicture("<p><IMG src=\"a.png\"></p>"));
    EXPECT_FALSE(HtmlHasPicture("<p>Bild</p>"));
}

TEST(ExchangeModel, FormatNamesAndDetection)
{
    for (TExchangeFormat format : {TExchangeFormat::MoodleXml, TExchangeFormat::Gift,
                                   TExchangeFormat::Aiken, TExchangeFormat::Qti})
        EXPECT_EQ(ExchangeFormatFromName(ExchangeFormatName(format)), format);
    // An unknown name gives a value that tests false instead of a format.
    EXPECT_FALSE(ExchangeFormatFromName("docx"));

    struct {
        const char* Data;
        std::optional<TExchangeFormat> Format;
    } cases[] = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<quiz>", TExchangeFormat::MoodleXml},
        {"<?xml version=\"1.0\"?><assessmentItem xmlns=\"x\">", TExchangeFormat::Qti},
        {"PK\x03\x04rest", TExchangeFormat::Qti},
        {"Welche Farbe?\nA) rot\nB) blau\nANSWER: B\n", TExchangeFormat::Aiken},
        {"::Farbe:: Welche Farbe hat der Himmel? {=blau ~rot}", TExchangeFormat::Gift},
        {"<html><body>Hallo</body></html>", std::nullopt},
        {"nur Text", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectExchangeFormat(c.Data), c.Format) << c.Data;
}

} // namespace
