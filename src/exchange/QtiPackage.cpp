/*
 * Writes a set of exchange questions as a zipped QTI 2.1 package and reads such packages, or a
 * single item file, back into a set. WriteQtiPackage gives each question a unique NCName
 * identifier and lets a TItemWriter produce its assessmentItem and collect the pictures its HTML
 * names. It stores those pictures under names unique in the package, then writes the optional test
 * and the manifest with LOM titles and keywords. ReadQti opens the zip through TPackage, which
 * checks the entry count and sizes and caches what it unpacks. It finds the items through the
 * manifest (ordered by the first test) or by scanning XML entries, and a TItemReader turns each
 * into a question. Losses go to the report; damaged input raises ETavError.
 */
#include "exchange/QtiPackage.h"

#include "exchange/ExchangeLimits.h"
#include "exchange/ExchangeText.h"
#include "exchange/QtiHtml.h"
#include "exchange/ZipArchive.h"
#include "support/Errors.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QString>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

// The package as written:
//   imsmanifest.xml          one resource per item (and one for the test), each
//                            listing its item file and the pictures it uses
//   items/<id>.xml           one assessmentItem per question
//   items/images/<name>      the pictures, names unique in the package, so that
//                            an item refers to them as <img src="images/<name>">
//   tests/test.xml           with AsTest: the assessmentTest
// What the items carry beyond QTI's own elements:
//   - the model answer of a text question is a <rubricBlock view="scorer">
//     at the end of the itemBody;
//   - difficulty and domains are keywords of the item resource's LOM
//     metadata in the manifest: one keyword per domain and one
//     "Schwierigkeitsgrad: N";
//   - the title of the set is the LOM title of the manifest.
// Reading accepts the same and what other platforms write (see ReadQti).

namespace {

const QString QtiNamespace = QStringLiteral("http://www.imsglobal.org/xsd/imsqti_v2p1");
const QString QtiSchemaLocation =
    QStringLiteral("http://www.imsglobal.org/xsd/imsqti_v2p1 "
                   "http://www.imsglobal.org/xsd/qti/qtiv2p1/imsqti_v2p1.xsd");
const QString CpNamespace = QStringLiteral("http://www.imsglobal.org/xsd/imscp_v1p1");
const QString LomNamespace = QStringLiteral("http://ltsc.ieee.org/xsd/LOM");
const QString XsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString ManifestSchemaLocation =
    QStringLiteral("http://www.imsglobal.org/xsd/imscp_v1p1 "
                   "http://www.imsglobal.org/xsd/qti/qtiv2p1/qtiv2p1_imscpv1p2_v1p0.xsd "
                   "http://ltsc.ieee.org/xsd/LOM "
                   "http://www.imsglobal.org/xsd/imsmd_loose_v1p3p2.xsd");
// WriteTemplate appends the template name to this prefix, for example
// ".../rptemplates/match_correct".
const QString ResponsePrefix =
    QStringLiteral("http://www.imsglobal.org/question/qti_v2p1/rptemplates/");

// Written as a keyword when writing and recognised by this prefix when reading, so the two sides
// must use the same text.
const char* const DifficultyKeyword = "Schwierigkeitsgrad: ";
// These texts become the two choices of a true/false item; reading recognises a two-choice item
// with exactly these texts as true/false again.
const char* const TrueText = "Wahr";
const char* const FalseText = "Falsch";


// The explicit size passes the whole string to fromUtf8 without relying on a terminating zero.
QString Q(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string S(QStringView text)
{
    return text.toString().toStdString();
}

// Report messages put names between German quotation marks.
std::string Quoted(const std::string& text)
{
    return "„" + text + "“";
}

// Ten significant digits in the shortest of fixed and exponent notation: 0.5 gives "0.5", 100
// gives "100", 0.0000001 gives "1e-07".
std::string Number(double value)
{
    return QString::number(value, 'g', 10).toStdString();
}

// ------------------------------------------------------------------ writing

bool IsNcName(const std::string& name)
{
    // Accepts an ASCII subset of an XML NCName of at most 64 characters: a letter or '_', then
    // letters, digits, '_', '-' and '.'. A leading digit, as in "1abc", is rejected.
    if (name.empty() || name.size() > 64)
        return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(name[0]) && name[0] != '_')
        return false;
    return std::all_of(name.begin(), name.end(), [&](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}

// "A", "B", ..., "Z", "AA", "AB", ...
std::string ChoiceIdentifier(size_t index)
{
    std::string id;
    ++index;
    while (index > 0) {
        --index;
        id.insert(id.begin(), char('A' + index % 26));
        index /= 26;
    }
    return id;
}

// A file name that needs no escaping in a URI and is unique in `used`
// (compared without case, for file systems that ignore it).
std::string UniqueFileName(const std::string& name, std::set<std::string>& used)
{
    std::string safe;
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '-' || c == '_';
        // Each other byte becomes '_', so a UTF-8 letter such as "ä" turns into two underscores.
        safe += plain ? c : '_';
    }
    // Leading dots are removed, so no name starts with '.' and "..png" becomes "png".
    while (!safe.empty() && safe.front() == '.')
        safe.erase(safe.begin());
    // A name with nothing left becomes "bild".
    if (safe.empty())
        safe = "bild";
    size_t dot = safe.rfind('.');
    std::string stem = dot == std::string::npos ? safe : safe.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : safe.substr(dot);
    std::string candidate = safe;
    // The first free name wins: with "pic.png" and "pic_2.png" taken, the result is "pic_3.png".
    // Keys are lower case, so "Pic.png" collides with "pic.png".
    for (int n = 2;; ++n) {
        std::string key = QString::fromStdString(candidate).toLower().toStdString();
        if (used.insert(key).second)
            return candidate;
        candidate = stem + "_" + std::to_string(n) + extension;
    }
}

// Any positive fraction counts as right, partial credit such as 50 included.
bool IsRight(const TExchangeAnswer& answer)
{
    return answer.Fraction > 0;
}

// Writes one question as an assessmentItem into FBytes. FFileNames is shared by all items of the
// package, so picture names stay unique across them; FSrc caches each picture's src within this
// item.
class TItemWriter {
public:
    TItemWriter(const TExchangeQuestion& question, const std::string& identifier,
                const std::string& label, std::set<std::string>& fileNames, TExchangeReport& report)
        : FQuestion(question), FIdentifier(identifier), FLabel(label), FFileNames(fileNames),
          FReport(report)
    {
    }

    // The item's XML; Pictures() then holds the files it uses.
    QByteArray Write();
    const std::vector<std::pair<std::string, const TExchangeFile*>>& Pictures() const
    {
        return FPictures;
    }

private:
    void WriteChoiceDeclaration(const std::vector<TExchangeAnswer>& answers, bool& mapped);
    void WriteTextEntryDeclaration(bool numerical);
    void WriteHtml(const std::string& html, bool blockFlow);
    void WriteChoices(const std::vector<std::string>& htmls, bool single);
    void WriteTemplate(const char* name);
    void WriteNumericalProcessing();
    std::string PictureSrc(const std::string& name);

    const TExchangeQuestion& FQuestion;
    std::string FIdentifier;
    std::string FLabel;
    std::set<std::string>& FFileNames;
    TExchangeReport& FReport;
    QByteArray FBytes;
    // Declared after FBytes, so FBytes is constructed before the writer that is pointed at it.
    QXmlStreamWriter FXml{&FBytes};
    std::vector<std::pair<std::string, const TExchangeFile*>> FPictures; // package name, file
    std::map<std::string, std::string> FSrc;                             // name -> src
    // Holds at most the one right number that WriteNumericalProcessing takes its tolerance from.
    std::vector<TExchangeAnswer> FNumbers; // numerical: the answer carried
};

std::string TItemWriter::PictureSrc(const std::string& name)
{
    // Misses are cached as "" as well, so a missing picture named twice is reported once, and a
    // picture named twice is stored once.
    auto known = FSrc.find(name);
    if (known != FSrc.end())
        return known->second;
    const TExchangeFile* file = FindExchangeFile(FQuestion, name);
    // With no file found for the name, the picture is reported and left out; the empty src makes
    // WriteXhtml drop it.
    if (!file) {
        FReport.Leave(FLabel + ": Das Bild " + Quoted(name) + " fehlt und wird ausgelassen.");
        return FSrc[name] = "";
    }
    std::string packageName = UniqueFileName(file->Name, FFileNames);
    FPictures.emplace_back(packageName, file);
    // The path is relative to the item file in items/, so "images/x.png" is the zip entry
    // "items/images/x.png".
    return FSrc[name] = "images/" + packageName;
}

void TItemWriter::WriteHtml(const std::string& html, bool blockFlow)
{
    WriteXhtml(FXml, html, blockFlow, [this](const std::string& src) { return PictureSrc(src); });
}

void TItemWriter::WriteTemplate(const char* name)
{
    FXml.writeEmptyElement("responseProcessing");
    FXml.writeAttribute("template", ResponsePrefix + QString::fromLatin1(name));
}

void TItemWriter::WriteChoiceDeclaration(const std::vector<TExchangeAnswer>& answers, bool& mapped)
{
    // right counts the choices with a positive fraction.
    size_t right = size_t(std::count_if(answers.begin(), answers.end(), IsRight));
    // A mapping is needed for several right choices or any partial or negative fraction: {100, 0,
    // 0} gives match_correct, while {50, 50, 0} and {100, -25} give map_response.
    mapped = right > 1 || std::any_of(answers.begin(), answers.end(), [](const auto& a) {
                 return a.Fraction != 0 && a.Fraction != 100;
             });
    FXml.writeStartElement("responseDeclaration");
    FXml.writeAttribute("identifier", "RESPONSE");
    // Exactly one right choice gives single cardinality; none or several give multiple.
    FXml.writeAttribute("cardinality", right == 1 ? "single" : "multiple");
    FXml.writeAttribute("baseType", "identifier");
    if (right > 0) {
        FXml.writeStartElement("correctResponse");
        for (size_t i = 0; i < answers.size(); ++i)
            if (IsRight(answers[i]))
                FXml.writeTextElement("value", Q(ChoiceIdentifier(i)));
        FXml.writeEndElement();
    }
    if (mapped) {
        FXml.writeStartElement("mapping");
        FXml.writeAttribute("lowerBound", "0");
        FXml.writeAttribute("upperBound", "1");
        FXml.writeAttribute("defaultValue", "0");
        // Only nonzero fractions get a mapEntry, with percentages scaled to 0..1 (50 gives "0.5",
        // -25 gives "-0.25"). The bounds keep the summed score between 0 and 1.
        for (size_t i = 0; i < answers.size(); ++i) {
            if (answers[i].Fraction == 0)
                continue;
            FXml.writeEmptyElement("mapEntry");
            FXml.writeAttribute("mapKey", Q(ChoiceIdentifier(i)));
            FXml.writeAttribute("mappedValue", Q(Number(answers[i].Fraction / 100)));
        }
        FXml.writeEndElement();
    }
    FXml.writeEndElement();
}

void TItemWriter::WriteTextEntryDeclaration(bool numerical)
{
    FXml.writeStartElement("responseDeclaration");
    FXml.writeAttribute("identifier", "RESPONSE");
    FXml.writeAttribute("cardinality", "single");
    FXml.writeAttribute("baseType", numerical ? "float" : "string");
    std::vector<std::pair<std::string, double>> accepted;
    if (numerical) {
        for (const TExchangeAnswer& answer : FQuestion.Answers) {
            // A comma is taken as the decimal separator, so "3,5" is read as 3.5.
            QString text = Q(HtmlToPlain(answer.Html)).trimmed().replace(',', '.');
            bool ok = false;
            double value = text.toDouble(&ok);
            // Texts that are no number are reported and skipped, wrong answers included.
            if (!ok || !std::isfinite(value)) {
                FReport.Leave(FLabel + ": Die Antwort " + Quoted(text.toStdString()) +
                              " ist keine Zahl und wird ausgelassen.");
                continue;
            }
            // Wrong numbers are dropped without a report; the item carries only the right one.
            if (!IsRight(answer))
                continue;
            // Only the first right number is kept; each further right number is reported.
            if (!FNumbers.empty()) {
                FReport.Leave(FLabel + ": Das QTI-Paket trägt nur eine richtige Zahl; " +
                              Quoted(text.toStdString()) + " wird ausgelassen.");
                continue;
            }
            FNumbers.push_back(answer);
            // The number is written in normalised form, so "3.50" becomes "3.5".
            accepted.emplace_back(Number(value), 100);
        }
    } else {
        for (const TExchangeAnswer& answer : FQuestion.Answers) {
            std::string text = Q(HtmlToPlain(answer.Html)).trimmed().toStdString();
            // Every non-empty short answer with a nonzero fraction, negative ones included, goes
            // into the mapping.
            if (!text.empty() && answer.Fraction != 0)
                accepted.emplace_back(text, answer.Fraction);
        }
    }
    // The first answer with the highest fraction becomes the correct response, but only when that
    // fraction is positive.
    auto best = std::max_element(accepted.begin(), accepted.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    if (best != accepted.end() && best->second > 0) {
        FXml.writeStartElement("correctResponse");
        FXml.writeTextElement("value", Q(best->first));
        FXml.writeEndElement();
    }
    // Numerical items get no mapping; their responseProcessing compares against the correct
    // response.
    if (!numerical && !accepted.empty()) {
        FXml.writeStartElement("mapping");
        FXml.writeAttribute("defaultValue", "0");
        for (const auto& [text, fraction] : accepted) {
            FXml.writeEmptyElement("mapEntry");
            FXml.writeAttribute("mapKey", Q(text));
            FXml.writeAttribute("mappedValue", Q(Number(fraction / 100)));
            // Each entry matches without regard to case.
            FXml.writeAttribute("caseSensitive", "false");
        }
        FXml.writeEndElement();
    }
    FXml.writeEndElement();
}

void TItemWriter::WriteChoices(const std::vector<std::string>& htmls, bool single)
{
    FXml.writeStartElement("choiceInteraction");
    FXml.writeAttribute("responseIdentifier", "RESPONSE");
    FXml.writeAttribute("shuffle", "false");
    // maxChoices 0 lets the candidate pick any number of choices; one right choice limits it to 1.
    FXml.writeAttribute("maxChoices", single ? "1" : "0");
    for (size_t i = 0; i < htmls.size(); ++i) {
        FXml.writeStartElement("simpleChoice");
        FXml.writeAttribute("identifier", Q(ChoiceIdentifier(i)));
        // Choices are written without block flow, so their text sits directly in simpleChoice.
        WriteHtml(htmls[i], false);
        FXml.writeEndElement();
    }
    FXml.writeEndElement();
}

void TItemWriter::WriteNumericalProcessing()
{
    // The tolerance comes from the one right number that was kept; without one it is 0.
    double tolerance = FNumbers.empty() ? 0 : std::fabs(FNumbers.front().Tolerance);
    // Without a usable tolerance the exact-match template is enough.
    if (tolerance == 0 || !std::isfinite(tolerance)) {
        WriteTemplate("match_correct");
        return;
    }
    // The answer counts when it lies within the tolerance of the right number.
    FXml.writeStartElement("responseProcessing");
    FXml.writeStartElement("responseCondition");
    FXml.writeStartElement("responseIf");
    FXml.writeStartElement("equal");
    FXml.writeAttribute("toleranceMode", "absolute");
    // The attribute takes a lower and an upper bound; both are the same, so 0.1 gives "0.1 0.1".
    FXml.writeAttribute("tolerance", Q(Number(tolerance) + " " + Number(tolerance)));
    FXml.writeEmptyElement("variable");
    FXml.writeAttribute("identifier", "RESPONSE");
    FXml.writeEmptyElement("correct");
    FXml.writeAttribute("identifier", "RESPONSE");
    FXml.writeEndElement();
    FXml.writeStartElement("setOutcomeValue");
    FXml.writeAttribute("identifier", "SCORE");
    FXml.writeStartElement("baseValue");
    FXml.writeAttribute("baseType", "float");
    FXml.writeCharacters("1");
    // These five ends close baseValue, setOutcomeValue, responseIf, responseCondition and
    // responseProcessing, in that order.
    FXml.writeEndElement();
    FXml.writeEndElement();
    FXml.writeEndElement();
    FXml.writeEndElement();
    FXml.writeEndElement();
}

QByteArray TItemWriter::Write()
{
    const TExchangeQuestion& q = FQuestion;
    // QTI fixes the order declarations, outcome, itemBody, responseProcessing, so the kind is
    // switched on three times. choices, right and mapped carry over from the first switch to the
    // later ones.
    FXml.setAutoFormatting(true);
    FXml.writeStartDocument();
    FXml.writeStartElement("assessmentItem");
    FXml.writeDefaultNamespace(QtiNamespace);
    FXml.writeNamespace(XsiNamespace, "xsi");
    FXml.writeAttribute(XsiNamespace, "schemaLocation", QtiSchemaLocation);
    FXml.writeAttribute("identifier", Q(FIdentifier));
    FXml.writeAttribute("title", Q(q.Title));
    FXml.writeAttribute("adaptive", "false");
    FXml.writeAttribute("timeDependent", "false");

    std::vector<std::string> choices;
    size_t right = 0;
    bool mapped = false;
    switch (q.Kind) {
    case TExchangeKind::MultipleChoice:
        for (const TExchangeAnswer& answer : q.Answers)
            choices.push_back(answer.Html);
        WriteChoiceDeclaration(q.Answers, mapped);
        // The count decides below whether the interaction takes one choice, matching the single
        // cardinality of the declaration.
        right = size_t(std::count_if(q.Answers.begin(), q.Answers.end(), IsRight));
        break;
    case TExchangeKind::TrueFalse: {
        // The two choices in their own words, whatever the answers say.
        std::vector<TExchangeAnswer> answers(2);
        answers[0].Html = TrueText;
        answers[1].Html = FalseText;
        for (const TExchangeAnswer& answer : q.Answers) {
            std::string text = Q(HtmlToPlain(answer.Html)).trimmed().toStdString();
            if (text == TrueText)
                answers[0].Fraction = answer.Fraction;
            else if (text == FalseText)
                answers[1].Fraction = answer.Fraction;
        }
        for (const TExchangeAnswer& answer : answers)
            choices.push_back(answer.Html);
        WriteChoiceDeclaration(answers, mapped);
        right = size_t(std::count_if(answers.begin(), answers.end(), IsRight));
        break;
    }
    case TExchangeKind::ShortAnswer:
    case TExchangeKind::Numerical:
        WriteTextEntryDeclaration(q.Kind == TExchangeKind::Numerical);
        break;
    case TExchangeKind::Text:
        // A text question has no correct response and no responseProcessing; the scorer rubric
        // below carries the model answer.
        FXml.writeEmptyElement("responseDeclaration");
        FXml.writeAttribute("identifier", "RESPONSE");
        FXml.writeAttribute("cardinality", "single");
        FXml.writeAttribute("baseType", "string");
        break;
    case TExchangeKind::Description:
        break;
    }
    FXml.writeEmptyElement("outcomeDeclaration");
    FXml.writeAttribute("identifier", "SCORE");
    FXml.writeAttribute("cardinality", "single");
    FXml.writeAttribute("baseType", "float");

    FXml.writeStartElement("itemBody");
    WriteHtml(q.QuestionHtml, true);
    switch (q.Kind) {
    case TExchangeKind::MultipleChoice:
    case TExchangeKind::TrueFalse:
        WriteChoices(choices, right == 1);
        break;
    case TExchangeKind::ShortAnswer:
    case TExchangeKind::Numerical:
        // textEntryInteraction is an inline element, so it needs a p around it in the itemBody.
        FXml.writeStartElement("p");
        FXml.writeEmptyElement("textEntryInteraction");
        FXml.writeAttribute("responseIdentifier", "RESPONSE");
        FXml.writeAttribute("expectedLength", "20");
        FXml.writeEndElement();
        break;
    case TExchangeKind::Text:
        FXml.writeEmptyElement("extendedTextInteraction");
        FXml.writeAttribute("responseIdentifier", "RESPONSE");
        break;
    case TExchangeKind::Description:
        break;
    }
    // The model answer goes last in the itemBody as a rubric block for scorers, where ReadBody
    // looks for it.
    if (!q.AnswerHtml.empty()) {
        FXml.writeStartElement("rubricBlock");
        FXml.writeAttribute("view", "scorer");
        WriteHtml(q.AnswerHtml, true);
        FXml.writeEndElement();
    }
    FXml.writeEndElement(); // itemBody

    switch (q.Kind) {
    case TExchangeKind::MultipleChoice:
    case TExchangeKind::TrueFalse:
        WriteTemplate(mapped ? "map_response" : "match_correct");
        break;
    case TExchangeKind::ShortAnswer:
        WriteTemplate("map_response");
        break;
    case TExchangeKind::Numerical:
        WriteNumericalProcessing();
        break;
    case TExchangeKind::Text:
    case TExchangeKind::Description:
        break;
    }
    FXml.writeEndElement();
    FXml.writeEndDocument();

    // Feedback is not written; one report per item covers all of it.
    if (!q.GeneralFeedbackHtml.empty() ||
        std::any_of(q.Answers.begin(), q.Answers.end(),
                    [](const TExchangeAnswer& a) { return !a.FeedbackHtml.empty(); }))
        FReport.Leave(FLabel + ": Rückmeldungen werden in das QTI-Paket nicht übernommen.");
    // Files no text refers to.
    for (const TExchangeFile& file : q.Files)
        if (!FSrc.count(file.Name))
            FReport.Leave(FLabel + ": Die Datei " + Quoted(file.Name) +
                          " kommt im Text nicht vor und wird ausgelassen.");
    return FBytes;
}

void WriteLom(QXmlStreamWriter& xml, const std::string& title,
              const std::vector<std::string>& keywords)
{
    // Neither a title nor keywords: no lom element at all.
    if (title.empty() && keywords.empty())
        return;
    xml.writeStartElement(LomNamespace, "lom");
    xml.writeStartElement(LomNamespace, "general");
    if (!title.empty()) {
        xml.writeStartElement(LomNamespace, "title");
        xml.writeStartElement(LomNamespace, "string");
        // Every string is marked as German.
        xml.writeAttribute("language", "de");
        xml.writeCharacters(Q(title));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    for (const std::string& keyword : keywords) {
        xml.writeStartElement(LomNamespace, "keyword");
        xml.writeStartElement(LomNamespace, "string");
        xml.writeAttribute("language", "de");
        xml.writeCharacters(Q(keyword));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
}

struct TWrittenItem {
    std::string Identifier;
    std::string Resource;
    std::string Path;
    std::vector<std::string> Files; // pictures, package paths
    std::vector<std::string> Keywords;
    std::string Title;
};

// The wanted identifier is used when it is an NCName and still free; otherwise the prefix with a
// three-digit counter is used: "item001", "item002", and past 999 "item1000".
std::string UniqueIdentifier(const std::string& wanted, const char* prefix,
                             std::set<std::string>& used)
{
    if (IsNcName(wanted) && used.insert(wanted).second)
        return wanted;
    for (int n = 1;; ++n) {
        char made[32];
        std::snprintf(made, sizeof made, "%s%03d", prefix, n);
        if (used.insert(made).second)
            return made;
    }
}

} // namespace

std::string WriteQtiPackage(const TExchangeSet& set, TExchangeReport& report)
{
    TZipWriter zip;
    // The test's fixed identifiers are taken from the start, so no item can get one of them.
    std::set<std::string> itemIds = {"test", "part1", "section1"};
    // Likewise the manifest's and the test resource's identifiers.
    std::set<std::string> resourceIds = {"manifest", "res-test"};
    std::set<std::string> fileNames;
    std::vector<TWrittenItem> items;
    bool categories = false;
    int number = 0;
    for (const TExchangeQuestion& q : set.Questions) {
        ++number;
        TWrittenItem item;
        item.Identifier = UniqueIdentifier(q.Identifier, "item", itemIds);
        // The item identifier is an NCName, so "res-" plus it normally stays one; on a collision
        // the fallback is "res-item001" and so on.
        item.Resource = UniqueIdentifier("res-" + item.Identifier, "res-item", resourceIds);
        item.Path = "items/" + item.Identifier + ".xml";
        item.Title = q.Title;
        // The name used in messages, such as "Frage 3 „Titel“", unless the question brings its own
        // label.
        std::string label =
            q.Label.empty() ? "Frage " + std::to_string(number) + " " + Quoted(q.Title) : q.Label;
        TItemWriter writer(q, item.Identifier, label, fileNames, report);
        QByteArray xml = writer.Write();
        zip.Add(item.Path, xml.toStdString());
        for (const auto& [name, file] : writer.Pictures()) {
            item.Files.push_back("items/images/" + name);
            bool packed = file->MimeType == "image/png" || file->MimeType == "image/jpeg" ||
                          file->MimeType == "image/gif";
            zip.Add(item.Files.back(), file->Data, !packed);
        }
        item.Keywords = q.Domains;
        // Difficulty 0 or below is not written; for example 3 gives the keyword
        // "Schwierigkeitsgrad: 3", after the domains.
        if (q.Difficulty > 0)
            item.Keywords.push_back(DifficultyKeyword + std::to_string(q.Difficulty));
        // One report for the whole set when any question has a category.
        categories = categories || !q.Category.empty();
        items.push_back(std::move(item));
    }
    if (categories)
        report.Leave("Die Einordnung in Fachgebiete und Themen trägt das QTI-Paket nicht; "
                     "die Aufgaben stehen dort ohne Gliederung.");

    if (set.AsTest) {
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement("assessmentTest");
        xml.writeDefaultNamespace(QtiNamespace);
        xml.writeNamespace(XsiNamespace, "xsi");
        xml.writeAttribute(XsiNamespace, "schemaLocation", QtiSchemaLocation);
        xml.writeAttribute("identifier", "test");
        xml.writeAttribute("title", Q(set.Title));
        xml.writeStartElement("testPart");
        xml.writeAttribute("identifier", "part1");
        xml.writeAttribute("navigationMode", "linear");
        xml.writeAttribute("submissionMode", "individual");
        xml.writeStartElement("assessmentSection");
        xml.writeAttribute("identifier", "section1");
        xml.writeAttribute("title", Q(set.Title));
        xml.writeAttribute("visible", "true");
        for (const TWrittenItem& item : items) {
            xml.writeEmptyElement("assessmentItemRef");
            xml.writeAttribute("identifier", Q(item.Identifier));
            // The test lies in tests/, so items are named from there, as "../items/<id>.xml".
            xml.writeAttribute("href", Q("../" + item.Path));
        }
        // Closes section, test part and test, which are still open.
        xml.writeEndDocument();
        zip.Add("tests/test.xml", bytes.toStdString());
    }

    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("manifest");
    xml.writeDefaultNamespace(CpNamespace);
    xml.writeNamespace(LomNamespace, "imsmd");
    xml.writeNamespace(XsiNamespace, "xsi");
    xml.writeAttribute(XsiNamespace, "schemaLocation", ManifestSchemaLocation);
    xml.writeAttribute("identifier", "manifest");
    xml.writeStartElement("metadata");
    xml.writeTextElement("schema", "QTIv2.1 Package");
    xml.writeTextElement("schemaversion", "1.0.0");
    // The set's title goes into the manifest's own metadata; ReadManifest takes it from a lom
    // outside any resource.
    WriteLom(xml, set.Title, {});
    xml.writeEndElement();
    xml.writeEmptyElement("organizations");
    xml.writeStartElement("resources");
    for (const TWrittenItem& item : items) {
        xml.writeStartElement("resource");
        xml.writeAttribute("identifier", Q(item.Resource));
        xml.writeAttribute("type", "imsqti_item_xmlv2p1");
        xml.writeAttribute("href", Q(item.Path));
        xml.writeStartElement("metadata");
        WriteLom(xml, item.Title, item.Keywords);
        xml.writeEndElement();
        // The item file is listed first, then its pictures; a reader that finds no href on the
        // resource uses the first file.
        xml.writeEmptyElement("file");
        xml.writeAttribute("href", Q(item.Path));
        for (const std::string& file : item.Files) {
            xml.writeEmptyElement("file");
            xml.writeAttribute("href", Q(file));
        }
        xml.writeEndElement();
    }
    if (set.AsTest) {
        xml.writeStartElement("resource");
        xml.writeAttribute("identifier", "res-test");
        xml.writeAttribute("type", "imsqti_test_xmlv2p1");
        xml.writeAttribute("href", "tests/test.xml");
        xml.writeEmptyElement("file");
        xml.writeAttribute("href", "tests/test.xml");
        // The test resource depends on every item resource.
        for (const TWrittenItem& item : items) {
            xml.writeEmptyElement("dependency");
            xml.writeAttribute("identifierref", Q(item.Resource));
        }
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    zip.Add("imsmanifest.xml", bytes.toStdString());
    // Every question of the set is written; none is skipped.
    report.Questions = int(items.size());
    return zip.Finish();
}

// ------------------------------------------------------------------ reading

namespace {

const char* const NotQti = "Die Datei ist kein QTI-Paket.";

// Names are lowered for THtmlBuilder, which compares lower-case names; xml.attributes() gives
// local names without prefixes.
std::vector<THtmlAttribute> AttributesOf(const QXmlStreamReader& xml)
{
    std::vector<THtmlAttribute> attributes;
    for (const QXmlStreamAttribute& attribute : xml.attributes())
        attributes.push_back({S(attribute.name().toString().toLower()), S(attribute.value())});
    return attributes;
}

// Matches the local name exactly, with case; a missing attribute gives "".
std::string Attr(const QXmlStreamReader& xml, const char* name)
{
    for (const QXmlStreamAttribute& attribute : xml.attributes())
        if (attribute.name() == QLatin1String(name))
            return S(attribute.value());
    return {};
}

// Keeps the trailing slash, so folder + relative path joins directly: "items/a.xml" gives
// "items/", a bare name gives "".
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The package path that `href` names from a file in `folder`; nullopt for a
// URL of another scheme. Nothing leads out of the package: "/" is its root,
// ".." stops there.
std::optional<std::string> ResolvePath(const std::string& folder, const std::string& href)
{
    // Percent-decoding comes first, so "%2e%2e" is treated as "..".
    std::string path = S(QUrl::fromPercentEncoding(QByteArray::fromStdString(href)));
    size_t colon = path.find(':');
    // A colon before any slash marks a scheme such as "http:" or "data:". A colon at index 1 is
    // let through, so "C:\x.png" is read as a path.
    if (colon != std::string::npos && colon > 1 && path.find('/') > colon)
        return std::nullopt;
    // Query and fragment are cut off.
    path = path.substr(0, path.find_first_of("?#"));
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty())
        return std::nullopt;
    // A leading '/' starts at the package root; other paths join the folder of the referring file.
    std::string joined = path.front() == '/' ? path : folder + path;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        std::string part = joined.substr(start, end - start);
        // ".." at the root is dropped: folder "items/" with "../../a.png" gives "a.png", and
        // "images/p.png" gives "items/images/p.png".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const std::string& part : parts)
        resolved += (resolved.empty() ? "" : "/") + part;
    // A path that resolves to nothing, such as "." or "..", gives nullopt.
    if (resolved.empty())
        return std::nullopt;
    return resolved;
}

// The package while it is read: its entries with the limits on what is
// unpacked, or no package at all (a single item file).
class TPackage {
public:
    // No zip: Read then reports every path as missing, so a single item file cannot bring
    // pictures.
    TPackage() = default;
    explicit TPackage(std::string_view data)
        : FZip(std::make_unique<TZipReader>(data, "Das QTI-Paket ist beschädigt: "))
    {
        // The entry count is checked before any entry is looked at.
        int64_t count = FZip->Count();
        if (count > ExchangeLimits::MaxEntries)
            throw ETavError(ExchangeLimits::TooManyEntries());
        // What the entries claim to hold, before anything is unpacked; what
        // they really hold is counted again while reading.
        uint64_t declared = 0;
        for (int64_t i = 0; i < count; ++i) {
            // Each claim is capped at the limit plus one before adding, so the sum cannot wrap
            // around even for a claim near 2^64.
            declared += std::min(FZip->DeclaredSize(i), ExchangeLimits::MaxUnpackedBytes + 1);
            if (declared > ExchangeLimits::MaxUnpackedBytes)
                throw ETavError(ExchangeLimits::PackageTooLarge());
        }
        for (int64_t i = 0; i < count; ++i) {
            std::string name = FZip->Name(i);
            std::replace(name.begin(), name.end(), '\\', '/');
            // Names that resolve to nothing are not registered; they still go into FOrder, where
            // Paths drops them.
            if (std::optional<std::string> path = ResolvePath("", name)) {
                // Different names that resolve to one path, such as "a/b.xml" and "./a/b.xml",
                // make the package damaged, so a lookup by path has one answer.
                if (!FEntries.emplace(*path, i).second)
                    throw ETavError("Das QTI-Paket ist beschädigt: Es enthält die Datei „" +
                                    *path + "“ zweimal.");
            }
            FOrder.push_back(name);
        }
    }

    bool IsZip() const { return FZip != nullptr; }
    bool Has(const std::string& path) const { return FEntries.count(path) != 0; }
    // Entries in the order of the zip, as resolved paths.
    std::vector<std::string> Paths() const
    {
        // FOrder keeps the raw names, so each is resolved again here.
        std::vector<std::string> paths;
        for (const std::string& name : FOrder)
            if (std::optional<std::string> path = ResolvePath("", name); path && Has(*path))
                paths.push_back(*path);
        return paths;
    }

    // The bytes of an entry; nullopt when it is missing or too large (the
    // reason then goes to `why`).
    std::optional<std::string> Read(const std::string& path, std::string& why)
    {
        // Cached entries are returned without unpacking again or counting again against the total,
        // so a picture used by several items costs once.
        auto cached = FCache.find(path);
        if (cached != FCache.end())
            return cached->second;
        auto entry = FEntries.find(path);
        if (!FZip || entry == FEntries.end()) {
            why = "fehlt im Paket";
            return std::nullopt;
        }
        uint64_t declared = FZip->DeclaredSize(entry->second);
        // An entry over the per-entry limit only gets a reason, so the caller can skip that item
        // or picture and go on.
        if (declared > ExchangeLimits::MaxEntryBytes) {
            why = ExchangeLimits::EntryTooLarge();
            return std::nullopt;
        }
        // The declared size is handed to Read; nullopt means the entry held more than it declared,
        // which counts as damage.
        std::optional<std::string> bytes = FZip->Read(entry->second, declared);
        if (!bytes)
            throw ETavError("Das QTI-Paket ist beschädigt: Die Datei „" + path +
                            "“ enthält mehr, als das Paket angibt.");
        // The total counts the bytes actually unpacked.
        FTotal += bytes->size();
        if (FTotal > ExchangeLimits::MaxUnpackedBytes)
            throw ETavError(ExchangeLimits::PackageTooLarge());
        return FCache[path] = std::move(*bytes);
    }

private:
    std::unique_ptr<TZipReader> FZip;
    std::map<std::string, int64_t> FEntries;
    std::vector<std::string> FOrder;
    std::map<std::string, std::string> FCache;
    uint64_t FTotal = 0;
};

[[noreturn]] void XmlDamaged(const QXmlStreamReader& xml, const std::string& path)
{
    // The reader's line, column and error text locate the damage; an empty path means a single
    // item file.
    std::string where = "(Zeile " + std::to_string(xml.lineNumber()) + ", Spalte " +
                        std::to_string(xml.columnNumber()) + "): " + S(xml.errorString());
    if (path.empty())
        throw ETavError("Die QTI-Datei ist beschädigt " + where);
    throw ETavError("Die Datei " + Quoted(path) + " im QTI-Paket ist beschädigt " + where);
}

// Moves to the root element; false when there is none.
bool ReadRoot(QXmlStreamReader& xml, const std::string& path)
{
    // Skips the prolog, comments and doctype up to the first start element.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return true;
    }
    // An empty or truncated document is not treated as damage here, so the caller can report it as
    // "not a manifest/item".
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        XmlDamaged(xml, path);
    return false;
}

// Reads to the end of the document, so that damage behind what was used is
// found as well.
void ReadToEnd(QXmlStreamReader& xml, const std::string& path)
{
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        XmlDamaged(xml, path);
}

// The text of the current element and its descendants.
std::string ElementText(QXmlStreamReader& xml)
{
    // readElementText leaves the reader on the element's end, so the caller must not count that
    // end again.
    return S(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
}

struct TResource {
    std::string Path;
    std::string Title;
    std::vector<std::string> Keywords;
};

struct TManifest {
    std::string Title;
    std::vector<TResource> Items;
    std::vector<std::string> Tests;
};

// Keywords and title of a LOM block (the current element is its root).
void ReadLom(QXmlStreamReader& xml, std::string& title, std::vector<std::string>& keywords)
{
    // depth counts open elements from the lom root, so the loop stops at its end. inside holds the
    // last element that is not a string or langstring, so <keyword><string>x</string></keyword>
    // yields keyword "x"; langstring is also accepted.
    int depth = 1;
    std::string inside;
    while (depth > 0 && !xml.atEnd()) {
        QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        QStringView name = xml.name();
        if (name != QLatin1String("string") && name != QLatin1String("langstring")) {
            inside = S(name);
        } else {
            std::string text = ElementText(xml);
            // The string's end was consumed by ElementText, so depth is lowered here instead of by
            // an EndElement token.
            --depth;
            if (inside == "keyword" && !text.empty())
                keywords.push_back(text);
            else if (inside == "title" && title.empty())
                title = text;
        }
    }
}

TManifest ReadManifest(const std::string& data)
{
    const std::string path = "imsmanifest.xml";
    TManifest manifest;
    QXmlStreamReader xml(QByteArray::fromStdString(data));
    if (!ReadRoot(xml, path) || xml.name() != QLatin1String("manifest"))
        throw ETavError("Die Datei " + Quoted(path) + " ist kein Manifest eines QTI-Pakets.");
    // The item resource being read, by index (resources may nest in damaged
    // manifests, and the list grows); a plain index with a flag, as GCC warned
    // about an optional's value here.
    size_t resource = 0;
    bool inResource = false;
    bool test = false;
    while (!xml.atEnd()) {
        QXmlStreamReader::TokenType token = xml.readNext();
        // The end of any resource ends both the item and the test resource.
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("resource")) {
            inResource = false;
            test = false;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        QStringView name = xml.name();
        if (name == QLatin1String("resource")) {
            std::string type = Attr(xml, "type");
            std::string href = Attr(xml, "href");
            std::optional<std::string> resolved = ResolvePath("", href);
            // The prefix accepts each version 2 minor version, for example imsqti_item_xmlv2p1 and
            // imsqti_item_xmlv2p2.
            if (type.rfind("imsqti_item_xmlv2p", 0) == 0) {
                // Without href the first file is the item.
                manifest.Items.push_back({resolved.value_or(""), {}, {}});
                resource = manifest.Items.size() - 1;
                inResource = true;
            } else if (type.rfind("imsqti_test_xmlv2p", 0) == 0 && resolved) {
                manifest.Tests.push_back(*resolved);
                test = true;
            }
        } else if (name == QLatin1String("file") && inResource &&
                   manifest.Items[resource].Path.empty()) {
            // Only the first file of the resource is used, and only when the href gave nothing.
            manifest.Items[resource].Path = ResolvePath("", Attr(xml, "href")).value_or("");
        } else if (name == QLatin1String("lom")) {
            std::string title;
            std::vector<std::string> keywords;
            ReadLom(xml, title, keywords);
            // A lom inside an item resource belongs to it. Outside any resource, the first
            // non-empty title becomes the set's title; a lom in a test resource is ignored.
            if (inResource) {
                manifest.Items[resource].Title = title;
                manifest.Items[resource].Keywords = keywords;
            } else if (!test && manifest.Title.empty()) {
                manifest.Title = title;
            }
        }
    }
    if (xml.hasError())
        XmlDamaged(xml, path);
    // Items that found no path at all are dropped.
    std::erase_if(manifest.Items, [](const TResource& item) { return item.Path.empty(); });
    return manifest;
}

struct TTestOrder {
    std::string Title;
    std::vector<std::string> Items; // package paths
};

std::optional<TTestOrder> ReadTest(TPackage& package, const std::string& path,
                                   TExchangeReport& report)
{
    std::string why;
    std::optional<std::string> data = package.Read(path, why);
    // A test that cannot be read is reported, and the caller keeps the manifest's order.
    if (!data) {
        report.Leave("Der Test " + Quoted(path) + " " + why + ".");
        return std::nullopt;
    }
    QXmlStreamReader xml(QByteArray::fromStdString(*data));
    if (!ReadRoot(xml, path) || xml.name() != QLatin1String("assessmentTest")) {
        report.Leave("Die Datei " + Quoted(path) + " ist kein QTI-Test.");
        return std::nullopt;
    }
    TTestOrder order;
    order.Title = Attr(xml, "title");
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("assessmentItemRef"))
            if (std::optional<std::string> item = ResolvePath(FolderOf(path), Attr(xml, "href")))
                order.Items.push_back(*item);
    }
    if (xml.hasError())
        XmlDamaged(xml, path);
    return order;
}

struct TDeclaration {
    std::string Cardinality;
    std::string BaseType;
    std::vector<std::string> Correct;
    std::vector<std::pair<std::string, double>> Mapping;
};

// ReadBody keeps raw pointers to Html and Feedback while FChoices grows; holding choices by
// unique_ptr keeps those addresses valid when the vector reallocates.
struct TChoice {
    std::string Identifier;
    THtmlBuilder Html{false};
    THtmlBuilder Feedback{true};
};

double ParseNumber(const std::string& text, bool& ok)
{
    double value = QString::fromStdString(text).trimmed().toDouble(&ok);
    ok = ok && std::isfinite(value);
    return ok ? value : 0;
}

bool EndsWith(QStringView text, const char* suffix)
{
    return text.endsWith(QLatin1String(suffix));
}

// One assessmentItem.
class TItemReader {
public:
    TItemReader(TPackage& package, std::string path, int number, TExchangeReport& report)
        : FPackage(package), FPath(std::move(path)), FNumber(number), FReport(report)
    {
    }

    // nullopt when the item is skipped (the report says why); throws for a
    // damaged file.
    std::optional<TExchangeQuestion> Read(QXmlStreamReader& xml);

private:
    void ReadDeclaration(QXmlStreamReader& xml);
    void ReadBody(QXmlStreamReader& xml);
    void ReadProcessing(QXmlStreamReader& xml);
    void ReadFeedback(QXmlStreamReader& xml, THtmlBuilder& sink);
    std::string PictureHtml(const std::string& src, const std::string& width,
                            const std::string& height, const std::string& alt);
    // Each message is prefixed with the question's label.
    void Leave(const std::string& what) { FReport.Leave(FQuestion.Label + ": " + what); }

    TPackage& FPackage;
    std::string FPath;
    int FNumber;
    TExchangeReport& FReport;
    TExchangeQuestion FQuestion;
    std::map<std::string, TDeclaration> FDeclarations;
    THtmlBuilder FBody{true};
    THtmlBuilder FScorer{true};
    THtmlBuilder FGeneral{true};
    std::vector<std::unique_ptr<TChoice>> FChoices;
    std::vector<std::pair<std::string, std::string>> FInteractions; // name, response
    std::vector<std::string> FUnsupported;
    std::optional<double> FTolerance;
    // A package file used twice in one item becomes one file of the question.
    std::map<std::string, std::string> FPictureNames; // package path -> file name
};

std::string TItemReader::PictureHtml(const std::string& src, const std::string& width,
                                     const std::string& height, const std::string& alt)
{
    std::string name;
    std::string data;
    std::string mime;
    std::optional<std::string> path; // of a package file
    // Only base64 data URIs are accepted: "data:image/png;base64,..." gives head
    // "image/png;base64", mime "image/png" and name "bild.png".
    if (src.rfind("data:", 0) == 0) {
        // data:image/png;base64,....
        size_t comma = src.find(',');
        // With no comma the length is 0, so head is empty and the test below rejects the URI.
        std::string head = src.substr(5, comma == std::string::npos ? 0 : comma - 5);
        if (comma == std::string::npos || head.find(";base64") == std::string::npos) {
            Leave("Ein eingebettetes Bild ist nicht lesbar und wird ausgelassen.");
            return {};
        }
        mime = head.substr(0, head.find(';'));
        data =
            QByteArray::fromBase64(QByteArray::fromStdString(src.substr(comma + 1))).toStdString();
        std::string extension = mime.substr(mime.find('/') + 1);
        // "image/svg+xml" gives "bild.svg"; other types use the part after '/' as the extension.
        name = "bild." + (extension == "svg+xml" ? std::string("svg") : extension);
    } else {
        // Relative srcs are resolved from the item's folder in the package.
        path = ResolvePath(FolderOf(FPath), src);
        if (!path) {
            Leave("Das Bild " + Quoted(src) + " liegt außerhalb des Pakets und wird ausgelassen.");
            return {};
        }
        // A package file already imported for this item reuses its name without reading it again.
        if (auto known = FPictureNames.find(*path); known != FPictureNames.end()) {
            name = known->second;
        } else {
            std::string why;
            std::optional<std::string> bytes = FPackage.Read(*path, why);
            if (!bytes) {
                Leave("Das Bild " + Quoted(*path) + " " + why + " und wird ausgelassen.");
                return {};
            }
            data = std::move(*bytes);
            name = BaseName(*path);
            mime = MimeTypeForName(name);
        }
    }
    // Data URIs are always new files; package files only the first time.
    if (!path || !FPictureNames.count(*path)) {
        // A new file: its name unique within the question.
        std::string unique = name;
        size_t dot = name.rfind('.');
        // The name is made unique within the question: with "bild.png" taken, the next becomes
        // "bild_2.png", then "bild_3.png".
        for (int n = 2; FindExchangeFile(FQuestion, unique); ++n)
            unique = dot == std::string::npos
                         ? name + "_" + std::to_string(n)
                         : name.substr(0, dot) + "_" + std::to_string(n) + name.substr(dot);
        if (path)
            FPictureNames[*path] = unique;
        FQuestion.Files.push_back({unique, mime, std::move(data)});
        name = unique;
    }
    std::string w = width, h = height;
    // Keeps the leading digits, so "200px" gives "200" and "50%" gives "50"; 1 to 5 digits count
    // as a size.
    auto digits = [](std::string& value) {
        value = value.substr(0, value.find_first_not_of("0123456789"));
        return !value.empty() && value.size() < 6;
    };
    // Both dimensions must pass; otherwise the size is read from the image itself.
    bool sized = digits(w) && digits(h);
    if (!sized) {
        const TExchangeFile* file = FindExchangeFile(FQuestion, name);
        QByteArray bytes = QByteArray::fromStdString(file->Data);
        QBuffer buffer(&bytes);
        // Only the formats of the convention are asked for their size.
        static const std::map<std::string, const char*> formats = {{"image/png", "png"},
                                                                   {"image/jpeg", "jpeg"},
                                                                   {"image/gif", "gif"},
                                                                   {"image/bmp", "bmp"},
                                                                   {"image/svg+xml", "svg"}};
        auto format = formats.find(file->MimeType);
        // The format is set from the file's type with auto-detection off, so only the listed
        // formats are parsed. Any other type gets no size.
        QImageReader reader(&buffer, format == formats.end() ? "none" : format->second);
        reader.setAutoDetectImageFormat(false);
        QSize size = format == formats.end() ? QSize() : reader.size();
        // Sizes of 100000 or more are not written.
        sized = size.isValid() && size.width() < 100000 && size.height() < 100000;
        if (sized) {
            w = std::to_string(size.width());
            h = std::to_string(size.height());
        }
    }
    std::string html = "<img src=\"" + HtmlEscape(name) + "\"";
    // A picture whose size is unknown gets neither width nor height.
    if (sized)
        html += " width=\"" + w + "\" height=\"" + h + "\"";
    return html + " alt=\"" + HtmlEscape(alt) + "\">";
}

void TItemReader::ReadDeclaration(QXmlStreamReader& xml)
{
    // Declarations are keyed by identifier; a second one with the same identifier replaces
    // cardinality and base type but adds to Correct and Mapping.
    TDeclaration& declaration = FDeclarations[Attr(xml, "identifier")];
    declaration.Cardinality = Attr(xml, "cardinality");
    declaration.BaseType = Attr(xml, "baseType");
    bool correct = false;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("correctResponse"))
                correct = false;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        // Values count only inside correctResponse, so a defaultValue's value elements are
        // ignored.
        if (xml.name() == QLatin1String("correctResponse")) {
            correct = true;
        } else if (xml.name() == QLatin1String("value") && correct) {
            declaration.Correct.push_back(ElementText(xml));
            // ElementText consumed the value's end, so its EndElement never reaches the loop.
            --depth;
        } else if (xml.name() == QLatin1String("mapEntry")) {
            bool ok;
            double value = ParseNumber(Attr(xml, "mappedValue"), ok);
            // A mapEntry whose mappedValue is no number is skipped.
            if (ok)
                declaration.Mapping.emplace_back(Attr(xml, "mapKey"), value);
        }
    }
}

void TItemReader::ReadProcessing(QXmlStreamReader& xml)
{
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        QXmlStreamReader::TokenType token = xml.readNext();
        // An end lowers depth and then falls through to the next test, which skips it.
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        // The first equal with absolute mode sets the tolerance. Only the first of its "lower
        // upper" pair is read, so "0.1 0.2" gives 0.1, and the sign is dropped.
        if (xml.name() == QLatin1String("equal") && !FTolerance &&
            Attr(xml, "toleranceMode") == "absolute") {
            std::string tolerance = Attr(xml, "tolerance");
            bool ok;
            double value = ParseNumber(tolerance.substr(0, tolerance.find(' ')), ok);
            if (ok)
                FTolerance = std::fabs(value);
        }
    }
}

void TItemReader::ReadFeedback(QXmlStreamReader& xml, THtmlBuilder& sink)
{
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            sink.Open(xml.name(), AttributesOf(xml));
        } else if (token == QXmlStreamReader::EndElement) {
            // The end of the feedback element itself brings depth to 0 and is not passed on,
            // because its start was never opened on the sink.
            if (--depth > 0)
                sink.Close();
        } else if (token == QXmlStreamReader::Characters) {
            sink.Text(xml.text());
        }
    }
}

void TItemReader::ReadBody(QXmlStreamReader& xml)
{
    // Where the content of each open element goes; null inside an
    // interaction outside its prompt and choices.
    struct TFrame {
        THtmlBuilder* Sink;
        bool Opened; // Open was called on Sink
    };
    std::vector<TFrame> stack;
    // Direct children of itemBody go to FBody; a null sink drops content.
    auto sink = [&]() -> THtmlBuilder* { return stack.empty() ? &FBody : stack.back().Sink; };
    while (!xml.atEnd()) {
        QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // The itemBody's own end arrives with an empty stack, which ends the body.
            if (stack.empty())
                return;
            TFrame frame = stack.back();
            stack.pop_back();
            if (frame.Opened)
                frame.Sink->Close();
            continue;
        }
        if (token == QXmlStreamReader::Characters) {
            if (THtmlBuilder* target = sink())
                target->Text(xml.text());
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        QStringView name = xml.name();
        THtmlBuilder* target = sink();
        // Any element ending in "Interaction" counts. The three supported ones record their
        // response and push a null frame, so their content is dropped apart from prompt and
        // choices. Any other kind is recorded, its whole element skipped, and the item is left out
        // later.
        if (EndsWith(name, "Interaction")) {
            std::string interaction = S(name);
            if (interaction == "choiceInteraction" || interaction == "extendedTextInteraction" ||
                interaction == "textEntryInteraction") {
                FInteractions.emplace_back(interaction, Attr(xml, "responseIdentifier"));
                stack.push_back({nullptr, false});
            } else {
                FUnsupported.push_back(interaction);
                xml.skipCurrentElement();
            }
        } else if (name == QLatin1String("prompt")) {
            // A prompt becomes a paragraph of the question text, wherever it stands.
            FBody.Open(u"p", {});
            stack.push_back({&FBody, true});
        } else if (name == QLatin1String("simpleChoice")) {
            auto& choice = FChoices.emplace_back(std::make_unique<TChoice>());
            choice->Identifier = Attr(xml, "identifier");
            // simpleChoice opens nothing itself; its content goes to the choice's own builder.
            stack.push_back({&choice->Html, false});
        } else if (name == QLatin1String("rubricBlock")) {
            std::string view = Attr(xml, "view");
            // Scorer rubrics become the model answer. Rubrics for candidates, or with no view,
            // stay with the current content; other views are skipped.
            if (view.find("scorer") != std::string::npos) {
                stack.push_back({&FScorer, false});
            } else if (view.empty() || view.find("candidate") != std::string::npos) {
                stack.push_back({target, false});
            } else {
                xml.skipCurrentElement();
            }
        } else if (name == QLatin1String("feedbackInline") ||
                   name == QLatin1String("feedbackBlock")) {
            // Feedback inside the current choice belongs to that choice; elsewhere it becomes
            // general feedback. The div makes each feedback its own block.
            bool inChoice = !FChoices.empty() && target == &FChoices.back()->Html;
            THtmlBuilder* feedback = inChoice ? &FChoices.back()->Feedback : &FGeneral;
            feedback->Open(u"div", {});
            stack.push_back({feedback, true});
        } else if (name == QLatin1String("img") && target) {
            target->Picture(PictureHtml(Attr(xml, "src"), Attr(xml, "width"), Attr(xml, "height"),
                                        Attr(xml, "alt")));
            // skipCurrentElement consumes the element's end, so no frame is pushed for it.
            xml.skipCurrentElement();
        } else if (name == QLatin1String("object") && target &&
                   (Attr(xml, "type").rfind("image/", 0) == 0 ||
                    MimeTypeForName(Attr(xml, "data")).rfind("image/", 0) == 0)) {
            target->Picture(
                PictureHtml(Attr(xml, "data"), Attr(xml, "width"), Attr(xml, "height"), ""));
            xml.skipCurrentElement();
        } else if (name == QLatin1String("printedVariable") ||
                   name == QLatin1String("stylesheet")) {
            xml.skipCurrentElement();
        } else if (target) {
            // Other elements are passed on with their attributes, and a frame remembers to close
            // them.
            target->Open(name, AttributesOf(xml));
            stack.push_back({target, true});
        } else {
            // A frame is pushed even for dropped content, so its end pops the right frame.
            stack.push_back({nullptr, false});
        }
    }
}

std::optional<TExchangeQuestion> TItemReader::Read(QXmlStreamReader& xml)
{
    TExchangeQuestion& q = FQuestion;
    q.Identifier = Attr(xml, "identifier");
    q.Title = Attr(xml, "title");
    // The label that messages start with, such as "Frage 2 „Titel“".
    q.Label = "Frage " + std::to_string(FNumber) + " " + Quoted(q.Title);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        QStringView name = xml.name();
        // Each handler reads to the end of its element, so the next start element is always a
        // child of assessmentItem; other children are skipped whole.
        if (name == QLatin1String("responseDeclaration"))
            ReadDeclaration(xml);
        else if (name == QLatin1String("itemBody"))
            ReadBody(xml);
        else if (name == QLatin1String("responseProcessing"))
            ReadProcessing(xml);
        else if (name == QLatin1String("modalFeedback"))
            ReadFeedback(xml, FGeneral);
        else
            xml.skipCurrentElement();
    }
    if (xml.hasError())
        XmlDamaged(xml, FPackage.IsZip() ? FPath : "");

    q.QuestionHtml = FBody.Finish();
    q.AnswerHtml = FScorer.Finish();
    q.GeneralFeedbackHtml = FGeneral.Finish();
    // An unsupported interaction leaves out the whole item; the message names the first one found.
    if (!FUnsupported.empty()) {
        FReport.Leave(q.Label + ": Interaktion '" + FUnsupported.front() +
                      "' wird nicht unterstützt.");
        return std::nullopt;
    }
    if (FInteractions.empty()) {
        q.Kind = TExchangeKind::Description;
        return q;
    }
    if (FInteractions.size() > 1)
        Leave("Nur die erste von " + std::to_string(FInteractions.size()) +
              " Interaktionen wird übernommen.");
    const auto& [interaction, response] = FInteractions.front();
    TDeclaration declaration;
    // The declaration belongs to the first interaction's response; when none is found, an empty
    // one gives no answers.
    if (auto found = FDeclarations.find(response); found != FDeclarations.end())
        declaration = found->second;

    if (interaction == "extendedTextInteraction") {
        q.Kind = TExchangeKind::Text;
    } else if (interaction == "textEntryInteraction") {
        // Each correct value of a float or integer response becomes a right answer with the
        // tolerance read from responseProcessing.
        bool numerical = declaration.BaseType == "float" || declaration.BaseType == "integer";
        q.Kind = numerical ? TExchangeKind::Numerical : TExchangeKind::ShortAnswer;
        if (numerical) {
            for (const std::string& value : declaration.Correct) {
                TExchangeAnswer answer;
                answer.Html = HtmlEscape(value);
                answer.Fraction = 100;
                answer.Tolerance = FTolerance.value_or(0);
                q.Answers.push_back(answer);
            }
        } else if (!declaration.Mapping.empty()) {
            // Mapped values are scaled to the best one and clamped: values 1, 0.5 and -0.5 give
            // 100, 50 and -50, while 2 and 1 give 100 and 50. With no positive value all fractions
            // are 0.
            double best = 0;
            for (const auto& entry : declaration.Mapping)
                best = std::max(best, entry.second);
            for (const auto& [key, value] : declaration.Mapping) {
                TExchangeAnswer answer;
                answer.Html = HtmlEscape(key);
                answer.Fraction = best > 0 ? std::clamp(value / best * 100, -100.0, 100.0) : 0;
                q.Answers.push_back(answer);
            }
        } else {
            // Without a mapping, each correct value counts fully.
            for (const std::string& value : declaration.Correct)
                q.Answers.push_back({HtmlEscape(value), 100, 0, {}});
        }
        if (q.Answers.empty())
            Leave("Die Aufgabe nennt keine richtige Antwort.");
    } else {
        q.Kind = TExchangeKind::MultipleChoice;
        // With a mapping, fractions are shares of the positive sum: A 1, B 1, C -0.5 give 50, 50
        // and -25. Without one, the right choices split 100 evenly, so two right ones get 50 each.
        double positive = 0;
        for (const auto& entry : declaration.Mapping)
            positive += std::max(0.0, entry.second);
        size_t correct = 0;
        for (const auto& choice : FChoices)
            correct += std::count(declaration.Correct.begin(), declaration.Correct.end(),
                                  choice->Identifier);
        for (auto& choice : FChoices) {
            TExchangeAnswer answer;
            answer.Html = choice->Html.Finish();
            answer.FeedbackHtml = choice->Feedback.Finish();
            bool right = std::count(declaration.Correct.begin(), declaration.Correct.end(),
                                    choice->Identifier) > 0;
            if (positive > 0) {
                for (const auto& [key, value] : declaration.Mapping)
                    if (key == choice->Identifier)
                        answer.Fraction = std::clamp(value / positive * 100, -100.0, 100.0);
            } else if (right) {
                // correct is at least 1 here, since this choice itself is in Correct.
                answer.Fraction = 100.0 / double(correct);
            }
            q.Answers.push_back(std::move(answer));
        }
        // With no choices the item is kept as a description, and the report records the
        // conversion.
        if (q.Answers.empty()) {
            q.Kind = TExchangeKind::Description;
            FReport.Convert(q.Label + ": Die Auswahl hat keine Antworten; die Aufgabe wird ohne "
                                      "Antwort übernommen.");
        }
        if (q.Answers.size() == 2) {
            std::string first = HtmlToPlain(q.Answers[0].Html);
            std::string second = HtmlToPlain(q.Answers[1].Html);
            // Two choices that read exactly "Wahr" and "Falsch", in either order, make a
            // true/false question, with the plain texts as its answers.
            if ((first == TrueText && second == FalseText) ||
                (first == FalseText && second == TrueText)) {
                q.Kind = TExchangeKind::TrueFalse;
                q.Answers[0].Html = first;
                q.Answers[1].Html = second;
            }
        }
    }
    return q;
}

// The item in `data` (of the package file `path`, or of a single file when
// path is empty); nullopt when it is skipped.
std::optional<TExchangeQuestion> ReadItem(TPackage& package, const std::string& path,
                                          const std::string& data, int number,
                                          TExchangeReport& report)
{
    QXmlStreamReader xml(QByteArray::fromStdString(data));
    // A single file that is no item makes the whole input invalid; inside a package the file is
    // only reported and skipped.
    if (!ReadRoot(xml, path) || xml.name() != QLatin1String("assessmentItem")) {
        if (path.empty())
            throw ETavError(NotQti);
        report.Leave("Die Datei " + Quoted(path) + " enthält keine QTI-Aufgabe.");
        return std::nullopt;
    }
    std::optional<TExchangeQuestion> question =
        TItemReader(package, path, number, report).Read(xml);
    // Reads past the item, so damage after its end also raises an error.
    ReadToEnd(xml, path);
    return question;
}

bool LooksLikeXml(std::string_view data)
{
    // A UTF-8 byte order mark is skipped before looking for the first '<'.
    if (data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);
    size_t first = data.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && data[first] == '<';
}

} // namespace

TExchangeSet ReadQti(std::string_view data, TExchangeReport& report)
{
    TExchangeSet set;
    // Input that does not start with the zip signature "PK" is read as one XML item, numbered 1.
    if (data.substr(0, 2) != "PK") {
        if (!LooksLikeXml(data))
            throw ETavError(NotQti);
        TPackage none;
        if (std::optional<TExchangeQuestion> q = ReadItem(none, "", std::string(data), 1, report))
            set.Questions.push_back(std::move(*q));
        return set;
    }

    TPackage package(data);
    std::vector<TResource> items;
    std::string why;
    if (package.Has("imsmanifest.xml")) {
        std::optional<std::string> manifestData = package.Read("imsmanifest.xml", why);
        // A manifest that is listed but cannot be read stops the import.
        if (!manifestData)
            throw ETavError("Das Manifest des QTI-Pakets " + why + ".");
        TManifest manifest = ReadManifest(*manifestData);
        set.Title = manifest.Title;
        items = std::move(manifest.Items);
        // Only the first test is used.
        if (!manifest.Tests.empty()) {
            if (std::optional<TTestOrder> test =
                    ReadTest(package, manifest.Tests.front(), report)) {
                // The test's order first, then whatever else the manifest names.
                std::vector<TResource> ordered;
                // Items named by the test come first, in its order, then the manifest's remaining
                // items; a test entry the manifest lacks is added without title or keywords.
                // Example: manifest a, b, c with test c, a gives c, a, b.
                for (const std::string& path : test->Items) {
                    auto found = std::find_if(items.begin(), items.end(),
                                              [&](const TResource& r) { return r.Path == path; });
                    if (found != items.end()) {
                        ordered.push_back(std::move(*found));
                        items.erase(found);
                    } else {
                        ordered.push_back({path, {}, {}});
                    }
                }
                for (TResource& rest : items)
                    ordered.push_back(std::move(rest));
                items = std::move(ordered);
                // The set counts as a test only when its test file was read; a non-empty test
                // title replaces the manifest's.
                set.AsTest = true;
                if (!test->Title.empty())
                    set.Title = test->Title;
            }
        }
    } else {
        // Without a manifest, each ".xml" entry, with the extension in any case, is taken in zip
        // order when its root element is assessmentItem. Entries that cannot be read, and XML that
        // breaks before its root, are passed over without a report.
        for (const std::string& path : package.Paths()) {
            QString lower = Q(path).toLower();
            if (!lower.endsWith(QLatin1String(".xml")))
                continue;
            std::optional<std::string> bytes = package.Read(path, why);
            if (!bytes)
                continue;
            // Only files whose root element is an item.
            // Other XML, or no XML at all, is passed over.
            QXmlStreamReader xml(QByteArray::fromStdString(*bytes));
            while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
            }
            if (xml.isStartElement() && xml.name() == QLatin1String("assessmentItem"))
                items.push_back({path, {}, {}});
        }
    }

    int number = 0;
    std::set<std::string> seen;
    for (const TResource& resource : items) {
        // A path named twice is read once.
        if (!seen.insert(resource.Path).second)
            continue;
        // The number grows before reading, so a file that fails still uses up its number and the
        // messages match the later questions.
        ++number;
        std::optional<std::string> bytes = package.Read(resource.Path, why);
        if (!bytes) {
            report.Leave("Frage " + std::to_string(number) + ": Die Datei " +
                         Quoted(resource.Path) + " " + why + ".");
            continue;
        }
        for (const std::string& name : UnresolvedEntities(*bytes))
            report.Leave("Frage " + std::to_string(number) + ": " + EntityLeftOut(name));
        std::optional<TExchangeQuestion> q =
            ReadItem(package, resource.Path, *bytes, number, report);
        if (!q)
            continue;
        // An item without its own title takes the title from its manifest resource.
        if (q->Title.empty())
            q->Title = resource.Title;
        for (const std::string& keyword : resource.Keywords) {
            // A difficulty keyword with a number from 1 to 99 sets the difficulty, truncated to an
            // integer ("Schwierigkeitsgrad: 2.7" gives 2). Any other keyword, including an
            // out-of-range difficulty, becomes a domain.
            if (keyword.rfind(DifficultyKeyword, 0) == 0) {
                bool ok;
                double value = ParseNumber(keyword.substr(std::strlen(DifficultyKeyword)), ok);
                if (ok && value >= 1 && value <= 99) {
                    q->Difficulty = int(value);
                    continue;
                }
            }
            q->Domains.push_back(keyword);
        }
        set.Questions.push_back(std::move(*q));
    }
    return set;
}
