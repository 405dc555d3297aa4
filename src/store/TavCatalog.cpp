/*
 * Gives the catalog file type (root key KATL) its registration, change stamps and clipboard
 * behaviour. Copying offers one record format per selection level, plus text references that name
 * the catalog's file. Pasting looks for an available record format, and PasteData places the
 * loaded tree inside the single selected node or in front of the first selected node, depending on
 * how the pasted level compares with the selection's level.
 */
#include "store/TavCatalog.h"

#include "store/CatalogNodes.h"
#include "store/NodeClipboard.h"
#include "store/RefNos.h"
#include "support/Win1252.h"

const TTavFileClass& TTavCatalog::ClassInfo()
{
    // A function-local static, built once on first use; its factory creates the empty catalog that
    // loading or a new file fills.
    static const TTavFileClass info{Keys::KATL,
                                    [] { return std::unique_ptr<TTavFile>(new TTavCatalog); }};
    return info;
}

void TTavCatalog::SetChangeStamp(TTavObj* question)
{
    ::SetChangeStamp(question, TTimeRef{});
}

void TTavCatalog::Notify(TTavBaseClass* object, int code)
{
    // Undo and redo of switching reference numbers on or off bring the
    // root's number back or take it away; the flag follows it.
    if (Root && !RefNosSwitching() && code < tnBusy) {
        auto* node = static_cast<TTavObj*>(object);
        // The file itself can be the notified object, so its key is read only for other objects.
        // HasRefNos becomes true when the stamp read from the root's refn child differs from a
        // default TTimeRef.
        if (object == Root || (object != this && node->Key == Keys::refn && node->Parent == Root))
            HasRefNos = ReadStamp(Child(Root, Keys::refn)) != TTimeRef{};
    }
    TTavFile::Notify(object, code);
}

const std::vector<std::string>& TTavCatalog::ClipboardFormatNames() const
{
    static const std::vector<std::string> names{"TAV3 Fragenkatalog", "TAV3 FK Fachgebiet",
                                                "TAV3 FK Thema", "TAV3 FK Aufgabe",
                                                "TAV3 FK Referenz"};
    return names;
}

int TTavCatalog::ClipboardFormat(const TTavObjs& selection) const
{
    // The format index equals the selection level, so topics (level 2) copy as cfTopics; a
    // negative level offers nothing.
    return SelectionLevel(selection);
}

std::string CatalogTextReference(TTavObj* node)
{
    int level = CatalogLevel(node);
    if (level < 0)
        return {};
    std::string name = node->File->FileName;
    // The name goes into the text in Windows-1252 when it converts, else it stays UTF-8.
    if (auto ansi = Utf8ToWin1252(name))
        name = *ansi;
    static const char letters[] = "KGTF";
    std::string numbers;
    // Prepends each number while walking up; question 3 of topic 2 of area 1 gives "1.2.3", and
    // the root gives no numbers.
    for (TTavObj* n = node; CatalogLevel(n) > 0; n = n->Parent)
        numbers = std::to_string(GET_TYPE_NO(n->Key)) + (numbers.empty() ? "" : ".") + numbers;
    return std::string(1, letters[level]) + "<" + name + ">" + numbers;
}

bool TTavCatalog::TextClipboardData(const TTavObjs& selection, int purpose, std::string& format,
                                    std::vector<uint8_t>& data)
{
    if (purpose != 1 || SelectionLevel(selection) < 0)
        return false;
    std::string text;
    for (TTavObj* node : selection) {
        if (!text.empty())
            text += '|';
        text += CatalogTextReference(node);
    }
    if (text.empty())
        return false;
    format = ClipboardFormatNames()[cfReference];
    data.assign(text.begin(), text.end());
    data.push_back(0);
    return true;
}

bool TTavCatalog::Paste(const TTavObjs& selection, bool doIt)
{
    if (selection.empty())
        return false;
    // Only the four record formats are looked for; text references are never pasted into a
    // catalog.
    int format = AvailableFormat(*this, {cfQuestions, cfTopics, cfAreas, cfCatalog});
    return format >= 0 && PasteClipboardFormat(*this, selection, format, doIt);
}

bool TTavCatalog::PasteData(const TTavObjs& selection, const std::vector<uint8_t>* data, int format)
{
    if (format < cfCatalog || format > cfQuestions || selection.empty())
        return false;
    // A whole catalog is pasted as its areas, at level 1.
    int pasted = format == cfCatalog ? cfAreas : format;
    TTavObj* first = selection.front();
    int b = CatalogLevel(first);
    if (b < 0 || first->File != this)
        return false;
    TTavObj* parent;
    TTavObj* before = nullptr;
    if (pasted == b + 1) {
        if (selection.size() != 1)
            return false;
        parent = first;
    } else if (pasted == b) {
        parent = first->Parent;
        before = first;
    } else {
        return false;
    }
    // Without data the call only reports that the paste fits.
    if (data)
        DoPaste(parent, LoadFromBytes(*this, *data), before, pasted);
    return true;
}
