#include "exchange/MoodleXml.h"

#include "exchange/ExchangeText.h"
#include "support/Errors.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Every string the writer puts into the XML passes through XmlSafe first and is then read as
// UTF-8.
QString Q(std::string_view text)
{
    std::string safe = XmlSafe(text);
    return QString::fromUtf8(safe.data(), qsizetype(safe.size()));
}

// Prefix that stands for the question's own files in HTML sources. The writer replaces a picture
// source by it plus the encoded file name, and the reader resolves sources that start with it back
// to file names.
const char* const PluginFile = "@@PLUGINFILE@@/";

// ------------------------------------------------------------------ writing

class TMoodleWriter {
public:
    // The stream writer appends to `out`, so the byte array must outlive this writer.
    TMoodleWriter(QByteArray& out, TExchangeReport& report) : FXml(&out), FReport(report)
    {
        FXml.setAutoFormatting(true);
        FXml.setAutoFormattingIndent(2);
    }

    // Questions are written in the set's order. A category reappears whenever its questions are
    // not adjacent, because only the previous question's path is compared.
    void Write(const TExchangeSet& set)
    {
        FXml.writeStartDocument();
        FXml.writeStartElement("quiz");
        bool first = true;
        std::vector<std::string> category;
        for (const TExchangeQuestion& question : set.Questions) {
            if (first || question.Category != category) {
                // One category element per level below the catalog title that
                // changes (area, then topic), so that an area is a category
                // of its own on the platform too.
                const std::vector<std::string>& path = question.Category;
                size_t common = 0;
                while (!first && common < category.size() && common < path.size() &&
                       category[common] == path[common])
                    ++common;
                // Example: the first question with {Catalog, Area, Topic} gets from = 2 and writes
                // {Catalog, Area}, then the full path. Next, {Catalog, Area, Topic2} has common 2
                // and from 3, so only the full path is written. {Catalog, Area2, T} has common 1
                // and from 2. A one-element path gives from 1 and writes the catalog itself.
                size_t from = std::min(std::max<size_t>(2, common + 1), path.size());
                for (size_t n = std::max<size_t>(from, 1); n <= path.size(); ++n)
                    WriteCategory({path.begin(), path.begin() + long(n)});
                // With an empty path, from is 0 and the loop starts at 1, so nothing is written
                // above; the empty category is written once here.
                if (path.empty())
                    WriteCategory(path);
            }
            first = false;
            // Stored after the category check, so the next question is compared with this one's
            // path.
            category = question.Category;
            WriteQuestion(question);
            ++FReport.Questions;
        }
        FXml.writeEndElement();
        FXml.writeEndDocument();
    }

private:
    // A category is a question element of type "category" whose text is CategoryPath of the given
    // levels.
    void WriteCategory(const std::vector<std::string>& category)
    {
        FXml.writeStartElement("question");
        FXml.writeAttribute("type", "category");
        FXml.writeStartElement("category");
        FXml.writeTextElement("text", Q(CategoryPath(category)));
        FXml.writeEndElement();
        FXml.writeEndElement();
    }

    // <text>HTML</text> with the pictures that the HTML shows as <file>
    // elements, and the files `extra`.
    void WriteRichTextBody(const std::string& html, const TExchangeQuestion& question,
                           const std::vector<const TExchangeFile*>& extra = {})
    {
        std::vector<const TExchangeFile*> files;
        // Without files no source can resolve, so the HTML is kept as it is.
        std::string mapped =
            question.Files.empty()
                ? html
                : MapPictureSources(
                      html, [&](const std::string& source) -> std::optional<std::string> {
                          const TExchangeFile* file = FindExchangeFile(question, source);
                          if (!file)
                              return std::nullopt;
                          if (std::find(files.begin(), files.end(), file) == files.end())
                              files.push_back(file);
                          // A source that names a file of the question becomes the prefix plus the
                          // URL-encoded name; other sources get nullopt.
                          return PluginFile + UrlEncodeName(file->Name);
                      });
        // Extra files come after the shown ones, skipping any already listed.
        for (const TExchangeFile* file : extra)
            if (std::find(files.begin(), files.end(), file) == files.end())
                files.push_back(file);
        FXml.writeStartElement("text");
        if (!mapped.empty())
            FXml.writeCDATA(Q(mapped));
        else
            FXml.writeCharacters(QString()); // <text></text> as the platform writes it
        FXml.writeEndElement();
        for (const TExchangeFile* file : files) {
            FXml.writeStartElement("file");
            FXml.writeAttribute("name", Q(file->Name));
            FXml.writeAttribute("path", "/");
            FXml.writeAttribute("encoding", "base64");
            FXml.writeCharacters(QString::fromLatin1(
                QByteArray(file->Data.data(), qsizetype(file->Data.size())).toBase64()));
            FXml.writeEndElement();
        }
    }

    void WriteRichText(const char* name, const std::string& html, const TExchangeQuestion& question,
                       const std::vector<const TExchangeFile*>& extra = {})
    {
        FXml.writeStartElement(name);
        FXml.writeAttribute("format", "html");
        WriteRichTextBody(html, question, extra);
        FXml.writeEndElement();
    }

    void WriteText(const char* name, const std::string& text)
    {
        FXml.writeStartElement(name);
        FXml.writeTextElement("text", Q(text));
        FXml.writeEndElement();
    }

    // A rich answer (multiple choice) or a plain one (the other kinds).
    void WriteAnswer(const TExchangeAnswer& answer, double fraction, const std::string* plain,
                     const TExchangeQuestion& question)
    {
        FXml.writeStartElement("answer");
        // Plain answers use moodle_auto_format and a bare <text>; rich answers use html with their
        // pictures.
        FXml.writeAttribute("fraction", QString::fromStdString(FractionText(fraction)));
        FXml.writeAttribute("format", plain ? "moodle_auto_format" : "html");
        if (plain)
            FXml.writeTextElement("text", Q(*plain));
        else
            WriteRichTextBody(answer.Html, question);
        // Only numerical answers carry a tolerance.
        if (question.Kind == TExchangeKind::Numerical)
            FXml.writeTextElement("tolerance",
                                  QString::fromStdString(NumberText(answer.Tolerance)));
        // Every answer gets a feedback element, even when it is empty.
        WriteRichText("feedback", answer.FeedbackHtml, question);
        FXml.writeEndElement();
    }

    // The files that no text of the question shows: they travel with the
    // question text.
    static std::vector<const TExchangeFile*> UnshownFiles(const TExchangeQuestion& question)
    {
        // The mapping callback only records each source and returns nullopt, and the mapped result
        // is thrown away.
        std::vector<const TExchangeFile*> files;
        if (question.Files.empty())
            return files;
        std::vector<std::string> shown;
        auto collect = [&](const std::string& html) {
            MapPictureSources(html, [&](const std::string& source) -> std::optional<std::string> {
                shown.push_back(source);
                return std::nullopt;
            });
        };
        collect(question.QuestionHtml);
        collect(question.AnswerHtml);
        collect(question.GeneralFeedbackHtml);
        for (const TExchangeAnswer& answer : question.Answers) {
            collect(answer.Html);
            collect(answer.FeedbackHtml);
        }
        // Exact comparison of file names with raw sources, keeping the order of question.Files.
        for (const TExchangeFile& file : question.Files)
            if (std::find(shown.begin(), shown.end(), file.Name) == shown.end())
                files.push_back(&file);
        return files;
    }

    void WriteQuestion(const TExchangeQuestion& question)
    {
        // Indexed by int(question.Kind), so the order must follow TExchangeKind's values; the
        // reader's Kinds table pairs the same names with the kinds explicitly.
        static const char* const Types[] = {"multichoice", "essay",     "description",
                                            "shortanswer", "numerical", "truefalse"};
        const std::string label = ExportLabel(question);
        FXml.writeStartElement("question");
        FXml.writeAttribute("type", Types[int(question.Kind)]);
        WriteText("name", question.Title);
        // Files that no text shows travel with the question text so that they are not dropped.
        WriteRichText("questiontext", question.QuestionHtml, question, UnshownFiles(question));
        WriteRichText("generalfeedback", question.GeneralFeedbackHtml, question);
        bool description = question.Kind == TExchangeKind::Description;
        // Descriptions get grade and penalty 0; every other kind gets grade 1 and a penalty of one
        // third.
        FXml.writeTextElement("defaultgrade", description ? "0" : "1");
        FXml.writeTextElement("penalty", description ? "0" : "0.3333333");
        FXml.writeTextElement("hidden", "0");
        // Example: answers at 50, 50 and -50 give right = 2, so single is false and more than one
        // answer may be chosen.
        int right = int(std::count_if(question.Answers.begin(), question.Answers.end(),
                                      [](const TExchangeAnswer& a) { return a.Fraction > 0; }));
        switch (question.Kind) {
        case TExchangeKind::MultipleChoice:
            FXml.writeTextElement("single", right == 1 ? "true" : "false");
            FXml.writeTextElement("shuffleanswers", "true");
            FXml.writeTextElement("answernumbering", "abc");
            for (size_t i = 0; i < question.Answers.size(); ++i) {
                const TExchangeAnswer& answer = question.Answers[i];
                // RoundFraction gets the 1-based answer number and the question's label along with
                // the report.
                WriteAnswer(answer, RoundFraction(answer.Fraction, int(i + 1), label, FReport),
                            nullptr, question);
            }
            break;
        case TExchangeKind::Text:
            FXml.writeTextElement("responseformat", "editor");
            FXml.writeTextElement("responserequired", "1");
            FXml.writeTextElement("responsefieldlines", "15");
            FXml.writeTextElement("attachments", "0");
            WriteRichText("graderinfo", question.AnswerHtml, question);
            // The response template is always written empty; the reader reports a non-empty one as
            // not taken.
            WriteRichText("responsetemplate", std::string(), question);
            break;
        case TExchangeKind::Description:
            break;
        case TExchangeKind::ShortAnswer:
        case TExchangeKind::Numerical:
            if (question.Kind == TExchangeKind::ShortAnswer)
                FXml.writeTextElement("usecase", "0");
            for (size_t i = 0; i < question.Answers.size(); ++i) {
                const TExchangeAnswer& answer = question.Answers[i];
                // For these kinds only the plain text of the answer is kept, so markup is dropped.
                std::string plain = ReduceHtml(answer.Html).Plain;
                WriteAnswer(answer, RoundFraction(answer.Fraction, int(i + 1), label, FReport),
                            &plain, question);
            }
            break;
        case TExchangeKind::TrueFalse: {
            // The platform's answers are "true" and "false" in this order.
            for (bool value : {true, false}) {
                auto it =
                    std::find_if(question.Answers.begin(), question.Answers.end(),
                                 [&](const TExchangeAnswer& a) {
                                     // Matches the labels that the reader's MakeTrueFalse gives
                                     // its two answers.
                                     return ReduceHtml(a.Html).Plain == (value ? "Wahr" : "Falsch");
                                 });
                // If no answer carries the label, a default-constructed answer takes its place.
                TExchangeAnswer answer = it != question.Answers.end() ? *it : TExchangeAnswer{};
                std::string plain = value ? "true" : "false";
                // Any positive fraction becomes 100 and anything else 0, so 50 is written as 100.
                WriteAnswer(answer, answer.Fraction > 0 ? 100 : 0, &plain, question);
            }
            break;
        }
        }
        WriteTags(question);
        FXml.writeEndElement();
    }

    void WriteTags(const TExchangeQuestion& question)
    {
        // No <tags> element is written when the difficulty is not positive and there are no
        // domains.
        if (question.Difficulty <= 0 && question.Domains.empty())
            return;
        FXml.writeStartElement("tags");
        auto tag = [&](const std::string& text) {
            FXml.writeStartElement("tag");
            FXml.writeTextElement("text", Q(text));
            FXml.writeEndElement();
        };
        // These prefixes are the ones TakeTag parses back.
        if (question.Difficulty > 0)
            tag("Schwierigkeitsgrad: " + std::to_string(question.Difficulty));
        for (const std::string& domain : question.Domains)
            tag("Bereich: " + domain);
        FXml.writeEndElement();
    }

    QXmlStreamWriter FXml;
    TExchangeReport& FReport;
};

// ------------------------------------------------------------------ reading

// One element with its text and children, as far as questions need it.
struct TXmlElement {
    // Text joins all direct character data of the element, including whitespace between children;
    // ChildText trims it.
    QString Name;
    QXmlStreamAttributes Attributes;
    QString Text;
    std::vector<TXmlElement> Children;

    // Returns the first child of that name or null; any later children of the same name are
    // reached only through Children.
    const TXmlElement* Child(QStringView name) const
    {
        for (const TXmlElement& child : Children)
            if (child.Name == name)
                return &child;
        return nullptr;
    }
    std::string ChildText(QStringView name) const
    {
        const TXmlElement* child = Child(name);
        // A missing child gives an empty string, as does a missing attribute in Attribute below.
        return child ? child->Text.trimmed().toStdString() : std::string();
    }
    // The text of the <text> child of the child `name`.
    std::string TextOf(QStringView name) const
    {
        const TXmlElement* child = Child(name);
        return child ? child->ChildText(u"text") : std::string();
    }
    std::string Attribute(QStringView name) const
    {
        return Attributes.value(name.toString()).toString().toStdString();
    }
};

// Deeper elements than this are skipped (no question needs them).
constexpr int MaxDepth = 16;

// Called with the reader on the element's StartElement, it consumes everything up to the matching
// EndElement. Depth counts from the question at 1, so elements nested 16 levels deep are read and
// deeper ones are dropped.
void ReadElement(QXmlStreamReader& xml, TXmlElement& element, int depth)
{
    element.Name = xml.name().toString();
    element.Attributes = xml.attributes();
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth >= MaxDepth) {
                // A skipped subtree leaves no trace in the tree.
                xml.skipCurrentElement();
            } else {
                element.Children.emplace_back();
                ReadElement(xml, element.Children.back(), depth + 1);
            }
            break;
        case QXmlStreamReader::Characters:
            // QXmlStreamReader also reports CDATA sections as Characters, so the HTML inside
            // <text> lands here.
            element.Text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            // Children consume their own end tags, so this end tag belongs to `element`. On a
            // parse error atEnd becomes true and the element stays partial; Read checks hasError.
            return;
        default:
            break;
        }
    }
}

class TMoodleReader {
public:
    explicit TMoodleReader(TExchangeReport& report) : FReport(report) {}

    TExchangeSet Read(std::string_view data)
    {
        // fromRawData does not copy, so `data` must stay valid while the local reader parses it.
        QXmlStreamReader xml(QByteArray::fromRawData(data.data(), qsizetype(data.size())));
        TExchangeSet set;
        // Without any start element the set stays empty, unless the reader has an error.
        if (xml.readNextStartElement()) {
            if (xml.name() != u"quiz")
                throw ETavError("Die Datei ist keine Moodle-XML-Datei: Sie beginnt mit dem "
                                "Element „" +
                                xml.name().toString().toStdString() + "“ statt „quiz“.");
            while (xml.readNextStartElement()) {
                // Other children of <quiz> are skipped with their whole subtree.
                if (xml.name() != u"question") {
                    xml.skipCurrentElement();
                    continue;
                }
                TXmlElement question;
                ReadElement(xml, question, 1);
                Take(question, set);
            }
        }
        // Entities are reported before the error check, so the report can hold entries even when
        // Read then throws.
        for (const std::string& name : UnresolvedEntities(data))
            FReport.Leave(EntityLeftOut(name));
        // Reads to the end so that errors after the last question are caught too.
        while (!xml.atEnd())
            xml.readNext();
        // A parse error throws even after questions were taken, so no partial set is returned.
        if (xml.hasError())
            throw ETavError("Die Moodle-XML-Datei ist beschädigt (Zeile " +
                            std::to_string(xml.lineNumber()) + ", Spalte " +
                            std::to_string(xml.columnNumber()) +
                            "): " + xml.errorString().toStdString());
        return set;
    }

private:
    void Take(const TXmlElement& element, TExchangeSet& set)
    {
        std::string type = element.Attribute(u"type");
        if (type == "category") {
            // The category applies to every later question until the next category element.
            FCategory = SplitCategoryPath(element.TextOf(u"category"));
            return;
        }
        // Every non-category question counts, including unsupported ones, so label numbers follow
        // the position among all questions.
        ++FNumber;
        // File names and rename counters apply within one question only.
        FFileIndex.clear();
        FNextNumber.clear();
        TExchangeQuestion question;
        question.Category = FCategory;
        question.Title = element.TextOf(u"name");
        struct {
            const char* Name;
            TExchangeKind Kind;
        } static const Kinds[] = {
            {"multichoice", TExchangeKind::MultipleChoice},
            {"essay", TExchangeKind::Text},
            {"description", TExchangeKind::Description},
            {"shortanswer", TExchangeKind::ShortAnswer},
            {"numerical", TExchangeKind::Numerical},
            {"truefalse", TExchangeKind::TrueFalse},
        };
        const auto* kind = std::find_if(std::begin(Kinds), std::end(Kinds),
                                        [&](const auto& k) { return type == k.Name; });
        // The question text is read before the type check because an empty title is derived from
        // it for the label.
        question.QuestionHtml = RichText(element.Child(u"questiontext"), question);
        if (question.Title.empty())
            question.Title = StartOfText(ReduceHtml(question.QuestionHtml).Plain);
        question.Label = ImportLabel(FNumber, question.Title);
        if (kind == std::end(Kinds)) {
            // The question is dropped with a report entry, together with any files its text
            // brought.
            FReport.Leave(question.Label + ": Fragetyp '" + type + "' wird nicht unterstützt.");
            return;
        }
        question.Kind = kind->Kind;
        question.GeneralFeedbackHtml = RichText(element.Child(u"generalfeedback"), question);
        for (const TXmlElement& child : element.Children)
            if (child.Name == u"answer")
                TakeAnswer(child, question);
        if (question.Kind == TExchangeKind::TrueFalse)
            MakeTrueFalse(question);
        if (question.Kind == TExchangeKind::Text) {
            question.AnswerHtml = RichText(element.Child(u"graderinfo"), question);
            // The template is read only to see whether it has text; RichText still adds its files
            // to the question.
            std::string template_ = RichText(element.Child(u"responsetemplate"), question);
            if (!ReduceHtml(template_).Plain.empty())
                FReport.Leave(question.Label + ": Die Antwortvorlage wird nicht übernommen.");
        }
        if (const TXmlElement* tags = element.Child(u"tags"))
            for (const TXmlElement& tag : tags->Children)
                if (tag.Name == u"tag")
                    TakeTag(tag.ChildText(u"text"), question);
        set.Questions.push_back(std::move(question));
    }

    void TakeAnswer(const TXmlElement& element, TExchangeQuestion& question)
    {
        TExchangeAnswer answer;
        // A missing or unparseable fraction becomes 0, and the clamp turns 150 into 100 and -120
        // into -100.
        answer.Fraction = ParseNumber(element.Attribute(u"fraction")).value_or(0);
        answer.Fraction = std::clamp(answer.Fraction, -100.0, 100.0);
        // Multiple-choice answers are rich text read from the answer element itself (its format,
        // text and files); the other kinds escape the plain text to HTML.
        if (question.Kind == TExchangeKind::MultipleChoice)
            answer.Html = RichText(&element, question);
        else
            answer.Html = HtmlEscape(element.ChildText(u"text"));
        if (question.Kind == TExchangeKind::Numerical)
            answer.Tolerance = ParseNumber(element.ChildText(u"tolerance")).value_or(0);
        answer.FeedbackHtml = RichText(element.Child(u"feedback"), question);
        question.Answers.push_back(std::move(answer));
    }

    // The result always holds two answers, Wahr then Falsch. A source answer matches after entity
    // decoding, trimming and case-insensitive comparison. A later match overwrites an earlier one,
    // other answers are ignored, and a missing side keeps a default fraction and empty feedback.
    static void MakeTrueFalse(TExchangeQuestion& question)
    {
        TExchangeAnswer yes, no;
        yes.Html = "Wahr";
        no.Html = "Falsch";
        for (const TExchangeAnswer& answer : question.Answers) {
            QString text = QString::fromStdString(DecodeHtmlEntities(answer.Html)).trimmed();
            TExchangeAnswer* target = text.compare(u"true", Qt::CaseInsensitive) == 0    ? &yes
                                      : text.compare(u"false", Qt::CaseInsensitive) == 0 ? &no
                                                                                         : nullptr;
            if (target) {
                target->Fraction = answer.Fraction;
                target->FeedbackHtml = answer.FeedbackHtml;
            }
        }
        question.Answers = {yes, no};
    }

    void TakeTag(const std::string& text, TExchangeQuestion& question)
    {
        static const std::string Difficulty = "Schwierigkeitsgrad:";
        static const std::string Domain = "Bereich:";
        auto rest = [&](const std::string& prefix) {
            QString value = QString::fromStdString(text.substr(prefix.size())).trimmed();
            return value.toStdString();
        };
        if (text.compare(0, Difficulty.size(), Difficulty) == 0) {
            bool ok = false;
            int value = QString::fromStdString(rest(Difficulty)).toInt(&ok);
            // Only 1 to 99 is taken; "Schwierigkeitsgrad: 0" or a non-number falls through and is
            // reported.
            if (ok && value >= 1 && value <= 99) {
                question.Difficulty = value;
                return;
            }
        } else if (text.compare(0, Domain.size(), Domain) == 0 && !rest(Domain).empty()) {
            question.Domains.push_back(rest(Domain));
            return;
        }
        // Empty tag texts are dropped without a report entry.
        if (!text.empty())
            FReport.Leave(question.Label + ": Das Schlagwort „" + text +
                          "“ wird nicht übernommen.");
    }

    // The HTML of a text element (<questiontext>, <answer>, <feedback>, ...)
    // with its files added to the question and their references resolved.
    std::string RichText(const TXmlElement* element, TExchangeQuestion& question)
    {
        if (!element)
            return {};
        std::string text = element->ChildText(u"text");
        std::string format = element->Attribute(u"format");
        std::string html;
        // Plain text, markdown, and auto format that does not look like HTML are converted to
        // HTML. The html format, unknown formats and a missing format are used verbatim.
        if (format == "plain_text" || format == "markdown" ||
            (format == "moodle_auto_format" && !LooksLikeHtml(text)))
            html = text.empty() ? std::string() : PlainToHtml(text);
        else
            html = text;
        // Files of this element; a name already taken by another file of the
        // question gets a number.
        std::unordered_map<std::string, std::string> renamed;
        for (const TXmlElement& child : element->Children) {
            if (child.Name != u"file")
                continue;
            TExchangeFile file;
            file.Name = child.Attribute(u"name");
            if (file.Name.empty())
                continue;
            file.MimeType = MimeTypeForName(file.Name);
            file.Data = QByteArray::fromBase64(child.Text.toLatin1()).toStdString();
            std::string original = file.Name;
            // The same name with identical data is not added again, and references keep that name.
            auto same = FFileIndex.find(file.Name);
            if (same != FFileIndex.end() && question.Files[same->second].Data == file.Data) {
                file.Name.clear(); // the same file again
            } else if (same != FFileIndex.end()) {
                size_t dot = original.rfind('.');
                if (dot == std::string::npos)
                    dot = original.size();
                // Counters start at 0 per original name, so the first clash of "bild.png" gets
                // "bild-2.png" and the next "bild-3.png". A name without a dot, "bild", gets
                // "bild-2". The loop skips names already taken.
                int& next = FNextNumber[original];
                do
                    file.Name = original.substr(0, dot) + "-" + std::to_string(next++ + 2) +
                                original.substr(dot);
                while (FFileIndex.count(file.Name));
            }
            std::string name = file.Name.empty() ? original : file.Name;
            // The renaming is kept only for this element, so only this element's references follow
            // the new name.
            if (name != original)
                renamed.emplace(original, name);
            if (!file.Name.empty()) {
                // Maps the new name to its index in question.Files, which RichText uses to detect
                // duplicates.
                FFileIndex.emplace(file.Name, question.Files.size());
                question.Files.push_back(std::move(file));
            }
        }
        // Without the prefix there is no reference to resolve.
        if (html.find(PluginFile) == std::string::npos)
            return html;
        return MapPictureSources(
            html, [&](const std::string& source) -> std::optional<std::string> {
                // Sources without the prefix get nullopt.
                if (source.compare(0, std::strlen(PluginFile), PluginFile) != 0)
                    return std::nullopt;
                // Directories are dropped, so "@@PLUGINFILE@@/sub/bild.png" resolves to
                // "bild.png", or to its new name if this element renamed it.
                std::string name = UrlDecodeName(source.substr(std::strlen(PluginFile)));
                size_t slash = name.rfind('/');
                if (slash != std::string::npos)
                    name = name.substr(slash + 1);
                if (auto it = renamed.find(name); it != renamed.end())
                    return it->second;
                return name;
            });
    }

    TExchangeReport& FReport;
    // The files of the question being read by name, and the next number for
    // a name taken twice.
    std::unordered_map<std::string, size_t> FFileIndex;
    std::unordered_map<std::string, int> FNextNumber;
    // The path of the last category element, empty before the first one.
    std::vector<std::string> FCategory;
    // The number of the current question, counted from 1 by Take.
    int FNumber = 0;
};

} // namespace

// A fresh writer for each call; the report collects question counts and rounding notes.
std::string WriteMoodleXml(const TExchangeSet& set, TExchangeReport& report)
{
    QByteArray out;
    TMoodleWriter(out, report).Write(set);
    return out.toStdString();
}

// A fresh reader for each call, so categories, numbering and file names start over for every file.
TExchangeSet ReadMoodleXml(std::string_view data, TExchangeReport& report)
{
    return TMoodleReader(report).Read(data);
}
