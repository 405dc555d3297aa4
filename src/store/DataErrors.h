#pragma once
// Damaged parts of documents found while a command works on them: the data
// error that names the file and the part, and the names under which damaged
// questions are listed for the user.

#include "support/Errors.h"

#include <string>
#include <vector>

class TTavObj;

// Content of a document that the program cannot use (a damaged or foreign
// part): an error of the file, never an internal error. The message names
// the file and the part, in the words of the warning shown when a damaged
// file is opened.
class EDataError : public ETavError {
public:
    using ETavError::ETavError;
};

// "Die Datei ... ist beschädigt. Folgende Teile konnten nicht gelesen
// werden: ..." with the file's name and the damaged part.
std::string DataErrorMessage(const std::string& fileName, const std::string& part);
[[noreturn]] void RaiseDataError(const std::string& fileName, const std::string& part);

// Where a node sits, for messages about a damaged part: "Arbeit 1,
// Aufgabenauswahl 2", "Fachgebiet 1, Thema 2, Aufgabe 3 „Titel“".
std::string DescribeDamagedNode(TTavObj* node);
// "Aufgabe 1.2.3 „Titel“" (without a title: "Aufgabe 1.2.3").
std::string DescribeQuestion(TTavObj* question);
// Raises the data error of the node's file: the part is the node's place,
// then ": " and the problem.
[[noreturn]] void RaiseDamagedNode(TTavObj* node, const std::string& problem);

// Runs `read` (which reads data of `node`); an error of that data (an
// ETavError other than a data error already) becomes the data error that
// names the node.
template <class TRead> decltype(auto) ReadingNode(TTavObj* node, TRead&& read)
{
    try {
        return read();
    } catch (const EDataError&) {
        throw;
    } catch (const ETavError& e) {
        RaiseDamagedNode(node, e.what());
    }
}

// The summary of the questions whose texts could not be read, one line
// each ("Aufgabe 1.2.3 „Titel“: the reason"), for the end of a book, an
// export or a search; empty without lines.
std::string UnreadableQuestionsSummary(const std::vector<std::string>& lines);
// One line of that summary.
std::string UnreadableQuestionLine(TTavObj* question, const std::string& reason);
