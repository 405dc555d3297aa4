/*
 * Builds the texts of data errors: where a damaged node sits in its document, how a question is
 * named, the error raised for a damaged part, and the list of questions that could not be read. A
 * title is appended in quotation marks only when the node has one.
 */
#include "store/DataErrors.h"

#include "store/CatalogNodes.h"
#include "store/TavFile.h"
#include "store/TavObj.h"
#include "support/Errors.h"
#include "support/Messages.h"

namespace {

std::string Quoted(const std::string& text)
{
    // Wraps the text in a low opening and a high closing quotation mark, written as UTF-8 bytes.
    return "\xE2\x80\x9E" + text + "\xE2\x80\x9C";
}

std::string TitleSuffix(TTavObj* node)
{
    std::string title = ObjGetText(node, Keys::titl);
    if (title.empty())
        return {};
    // Appended: GCC 12 warns falsely (-Wrestrict) about " " + temporary.
    std::string suffix = " ";
    suffix += Quoted(title);
    return suffix;
}

} // namespace

std::string DescribeDamagedNode(TTavObj* node)
{
    if (!node || !node->Parent)
        return DescribeListPath(node);
    if (node->IsList())
        return DescribeListPath(node) + TitleSuffix(node);
    // a property or entry: the list it belongs to, then its kind and position
    std::string where = DescribeListPath(node->Parent);
    std::string what = KeyToString(node->Key);
    // Numbered 'a' entries are named by their type and their one-based position among their kind,
    // so an entry with IndexOfKind 1 reads as its type name followed by 2.
    if (TYPE_IS_NUMBERED(node->Key, 'a'))
        what = GetTypeNaming(node->Key, 1) + " " + std::to_string(node->IndexOfKind() + 1);
    // Directly below the root, the root's path is left out and only the kind is named.
    return node->Parent->Parent ? where + ", " + what : what;
}

std::string DescribeQuestion(TTavObj* question)
{
    return GetTypeNaming(question->Key, 1) + " " + NumberOfObject(question) + TitleSuffix(question);
}

std::string DataErrorMessage(const std::string& fileName, const std::string& part)
{
    return NewFormat("Die Datei\r\n\r\n{0}\r\n\r\nist beschädigt. Folgende Teile konnten nicht "
                     "gelesen werden:\r\n\r\n{1}",
                     {fileName, part});
}

void RaiseDataError(const std::string& fileName, const std::string& part)
{
    throw EDataError(DataErrorMessage(fileName, part));
}

void RaiseDamagedNode(TTavObj* node, const std::string& problem)
{
    std::string name;
    if (node && node->File)
        name = node->File->FileName.empty() ? node->File->DisplayName() : node->File->FileName;
    RaiseDataError(name, DescribeDamagedNode(node) + ": " + problem);
}

std::string UnreadableQuestionLine(TTavObj* question, const std::string& reason)
{
    return DescribeQuestion(question) + ": " + reason;
}

std::string UnreadableQuestionsSummary(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return {};
    std::string text = lines.size() == 1 ? "Folgende Aufgabe konnte nicht gelesen werden:"
                                         : "Folgende Aufgaben konnten nicht gelesen werden:";
    for (const std::string& line : lines)
        text += "\n- " + line;
    return text;
}
