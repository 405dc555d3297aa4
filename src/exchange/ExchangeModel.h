#pragma once
// Questions on their way between a catalog and the file formats of learning
// platforms. Readers of the formats fill these records from a file, writers
// turn them into one; the catalog side (CatalogExchange.h) turns catalog
// nodes into records and records into nodes. All text is UTF-8.
//
// Rich text travels as a clean HTML fragment (what goes inside <body>):
// <p>, <br>, <strong>, <em>, <u>, <sub>, <sup>, <ul>/<ol>/<li>, <table>,
// <tr>, <td>, <a href>, <img>. A picture is <img src="NAME" width="W"
// height="H" alt="...">, where NAME is the name of one of the question's
// files (unique within the question) and W, H are CSS pixels (96 per inch).
// Readers resolve the platform's own picture references (@@PLUGINFILE@@,
// paths inside a package) to such names; writers map them back.

#include "support/Messages.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What kind of question a record holds. A catalog knows multiple choice and
// text questions; the other kinds come from platforms and are converted when
// imported.
enum class TExchangeKind {
    MultipleChoice, // choices with fractions (Answers)
    Text,           // free text; AnswerHtml is the model answer (essay)
    Description,    // only a text, no answer expected
    ShortAnswer,    // Answers: the accepted words with their fractions
    Numerical,      // Answers: numbers with Tolerance
    TrueFalse,      // Answers: exactly "Wahr" and "Falsch" with their fractions
};

// A file that the HTML of a question refers to (a picture).
struct TExchangeFile {
    std::string Name;     // as in <img src="...">; no folders
    std::string MimeType; // "image/png", "image/jpeg", "image/gif", "image/svg+xml", ...
    std::string Data;     // the bytes
};

struct TExchangeAnswer {
    std::string Html;         // the choice or accepted answer
    double Fraction = 0;      // percent of the marks, -100..100; > 0 counts as right
    double Tolerance = 0;     // numerical questions
    std::string FeedbackHtml; // shown when chosen; a catalog has no place for it
};

struct TExchangeQuestion {
    // Names of the categories from the top down (platform categories; on
    // export the catalog title, the area and the topic).
    std::vector<std::string> Category;
    std::string Title;
    TExchangeKind Kind = TExchangeKind::Text;
    std::string QuestionHtml;
    std::vector<TExchangeAnswer> Answers;
    std::string AnswerHtml;           // model answer / grader information
    std::string GeneralFeedbackHtml;  // a catalog has no place for it
    int Difficulty = 0;               // 1..99, 0 when none is given
    std::vector<std::string> Domains; // domain names (catalog) or tags (platform)
    std::vector<TExchangeFile> Files;
    // How the report names the question: "Aufgabe 1.2.3 „Titel“" on export,
    // "Frage 5 „Name“" on import.
    std::string Label;
    // The platform's identifier where the format has one (QTI); writers make
    // their own when it is empty.
    std::string Identifier;
};

// Everything one file holds or receives.
struct TExchangeSet {
    std::string Title;   // catalog title, or the exam's title for a test
    bool AsTest = false; // QTI: write an assessmentTest with the questions in order
    std::vector<TExchangeQuestion> Questions;
};

// What an import or export did, for the user.
struct TExchangeReport {
    int Questions = 0;                  // questions imported or exported
    std::vector<std::string> Converted; // what was changed to fit, and why
    std::vector<std::string> LeftOut;   // what was not taken, and why
    // Questions left out of an export because their texts could not be read
    // (a damaged document): "Aufgabe 1.2.3 „Titel“: reason".
    std::vector<std::string> Unreadable;
    // "Frage 5 „Name“: ..." lines are made by the callers; these add one.
    void Convert(const std::string& line) { Converted.push_back(line); }
    void Leave(const std::string& line) { LeftOut.push_back(line); }
    // The German report: the count, then "Umgewandelt:" and "Nicht
    // übernommen:" with their lines (sections without lines are omitted),
    // and last the list of the questions that could not be read.
    // `imported` chooses "importiert" or "exportiert".
    std::string Text(bool imported) const;
};

// Progress of long work; Cancelled() ends it (the caller then throws the
// silent abort, and nothing is changed or written).
class IExchangeProgress {
public:
    virtual ~IExchangeProgress() = default;
    virtual void SetTotal(int total) { (void)total; }
    virtual void SetDone(int done) { (void)done; }
    virtual bool Cancelled() { return false; }
};

// ----------------------------------------------------------------- HTML helpers

// HtmlEscape (support/Messages.h) escapes text for HTML.
// Plain text (paragraphs separated by "\n") as HTML paragraphs.
std::string PlainToHtml(std::string_view text);
// The text of an HTML fragment: entities decoded, block elements and <br> as
// "\n", runs of white space inside paragraphs as one blank, pictures left out
// (nothing the text names is fetched).
std::string HtmlToPlain(std::string_view html);
// True when the HTML holds an <img>.
bool HtmlHasPicture(std::string_view html);
// The file of a question by name; null when there is none.
const TExchangeFile* FindExchangeFile(const TExchangeQuestion& question, std::string_view name);
// The MIME type for a file name's extension ("image/png" for ".png", ...);
// "application/octet-stream" when unknown.
std::string MimeTypeForName(std::string_view name);
