// Selections of nodes in document order, and the names and numbers under
// which nodes and edit actions are shown to the user.

#include "store/TavObj.h"

#include "store/TavFile.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <algorithm>
#include <functional>
#include <vector>

// ---------------------------------------------------------------- selections

int TavObjCompare(TTavObj* a, TTavObj* b)
{
    // Gives document order: -1 when `a` comes first, 1 when `b` does, 0 for the same node. A null
    // node comes before any node. Nodes of different files follow the pointer order of their
    // files. An ancestor comes before its descendants, and otherwise the order of their two
    // ancestors that are siblings decides.
    if (!a && !b)
        return 0;
    if (!b)
        return 1;
    if (!a)
        return -1;
    if (a == b)
        return 0;
    if (a->File != b->File)
        return std::less<TTavFile*>()(a->File, b->File) ? -1 : 1;
    int da = a->Depth(), db = b->Depth();
    TTavObj* x = a;
    TTavObj* y = b;
    // The deeper node climbs to the other's depth. Example: `a` at depth 3 and `b` at depth 1
    // leave `x` at `a`'s ancestor of depth 1.
    while (x->Depth() > db)
        x = x->Parent;
    while (y->Depth() > da)
        y = y->Parent;
    // The two met, so one node is the other's ancestor; the deeper one sorts later. Example: `a`
    // at depth 3 under `b` at depth 1 gives 2.
    if (x == y)
        return da - db;
    while (x->Parent != y->Parent) {
        x = x->Parent;
        y = y->Parent;
        if (!x || !y)
            return std::less<TTavObj*>()(a, b) ? -1 : 1; // detached trees
    }
    // `x` and `y` are now siblings; finding `y` after `x` in the chain puts `a` first.
    for (TTavObj* c = x->Next; c; c = c->Next)
        if (c == y)
            return -1;
    return 1;
}

// Drops nulls and repeated nodes (the first one stays) and sorts into document order when needed.
// Returns the one file of all nodes, or null for an empty selection. `selection` is assigned only
// when something changed.
TTavFile* CleanSelection(TTavObjs& selection, TTavFile* document)
{
    TTavObjs result;
    TTavFile* file = nullptr;
    bool changed = false, unordered = false;
    for (TTavObj* n : selection) {
        if (!n || std::find(result.begin(), result.end(), n) != result.end()) {
            changed = true;
            continue;
        }
        if (file && n->File != file)
            throw ETavError("Ungültige Elementauswahl");
        file = n->File;
        // Only an adjacent pair out of order triggers the sort; a selection that is already
        // ordered is kept as it is.
        if (!result.empty() && TavObjCompare(result.back(), n) > 0)
            unordered = true;
        result.push_back(n);
    }
    // With `document` given, nodes of another file are refused; an empty selection passes with a
    // null file.
    if (document && file && document != file)
        throw ETavError("Ungültige Elementauswahl");
    if (unordered) {
        std::sort(result.begin(), result.end(),
                  [](TTavObj* a, TTavObj* b) { return TavObjCompare(a, b) < 0; });
        changed = true;
    }
    if (changed)
        selection = result;
    return file;
}

int TavObjsIndex(const TTavObjs& selection, TTavObj* node)
{
    // Searches from the end, so the last position of a repeated node is returned.
    for (int i = int(selection.size()) - 1; i >= 0; --i)
        if (selection[size_t(i)] == node)
            return i;
    return -1;
}

std::string NumberOfObject(TTavObj* node)
{
    std::string text;
    // Each numbered ancestor, up to the root, puts its 1-based position among siblings of its kind
    // in front. Example: second Fachgebiet, third Thema, first Aufgabe builds "2.3.1.", and the
    // trailing dot is cut.
    for (TTavObj* n = node; n; n = n->Parent)
        if (TYPE_IS_ANY_NUMBERED(n->Key))
            text = std::to_string(n->IndexOfKind() + 1) + "." + text;
    if (text.size() > 1)
        text.pop_back();
    return text;
}

std::string GetTypeNaming(TTavKey key, int count)
{
    // Each text holds the singular and plural forms, separated by "|", for SingularPlural to
    // choose by `count`. Keys not listed get the generic name.
    const char* text = "Objekt|+e";
    if (key == Keys::KATL)
        text = "Fragenkatalog|+e";
    else if (TYPE_IS_NUMBERED(key, 'F'))
        text = "Aufgabe|+n";
    else if (TYPE_IS_NUMBERED(key, 'T'))
        text = "Thema|Themen";
    else if (TYPE_IS_NUMBERED(key, 'G'))
        text = "Fachgebiet|+e";
    else if (TYPE_IS_NUMBERED(key, 'S'))
        text = "Vorlage|+n";
    else if (TYPE_IS_NUMBERED(key, 'A'))
        text = "Arbeit|+en";
    else if (TYPE_IS_NUMBERED(key, 'a'))
        text = "Aufgabenauswahl|+en";
    return SingularPlural(text, count);
}

std::string GetActionNaming(int action, int count)
{
    static const char* const names[] = {
        "{0} ausschneiden",
        "{0} kopieren",
        "Einfügen",
        "{0} löschen",
        "{0} an den Anfang verschieben",
        "{0} nach oben verschieben",
        "{0} nach unten verschieben",
        "{0} an das Ende verschieben",
    };
    // Only the remainder modulo 128 names the action, and a negative remainder is moved into
    // 0..127. Example: 130 gives 2, and -1 gives 127, which has no name and shows "?".
    int a = action % 128;
    if (a < 0)
        a += 128;
    return SingularPlural(a < 8 ? names[a] : "?", count);
}

std::string DescribeObject(TTavObj* node, bool withFile)
{
    if (!node)
        return {};
    std::string display = node->File ? node->File->DisplayName() : std::string();
    // A root shows only the file's name.
    if (!node->Parent)
        return display;
    std::string text = GetTypeNaming(node->Key, 1);
    std::string number = NumberOfObject(node);
    // The number is appended only when longer than one character: "2.3" is, a lone "3" or an empty
    // number is not.
    if (number.size() > 1)
        text = NewFormat("{0} {1}", {text, number});
    if (withFile && !display.empty())
        text = NewFormat("{0} in {1}", {text, display});
    return text;
}

namespace {

// The levels that have a name a user knows from the tree.
bool IsNamedLevel(TTavKey key)
{
    for (char letter : {'G', 'T', 'F', 'A', 'S'})
        if (TYPE_IS_NUMBERED(key, letter))
            return true;
    return false;
}

// The key as text; bytes that are not printable ASCII show as "?".
std::string PrintableKey(TTavKey key)
{
    std::string text = KeyToString(key);
    // Where char is signed, bytes from 0x80 up are negative and caught by the first test.
    for (char& c : text)
        if (c < 0x20 || c > 0x7E)
            c = '?';
    return text;
}

} // namespace

std::string DescribeListPath(TTavObj* list)
{
    if (!list || !list->Parent)
        return "oberste Ebene der Datei";
    std::vector<TTavObj*> path;
    // Inserting at the front orders the path from below the root down to `list`. The root itself
    // has no key shown.
    for (TTavObj* n = list; n->Parent; n = n->Parent)
        path.insert(path.begin(), n);
    std::string names, keys;
    bool named = true;
    for (TTavObj* n : path) {
        if (!keys.empty())
            keys += "/";
        keys += PrintableKey(n->Key);
        // Once a level has no known name, the names are given up. The keys are still collected for
        // every level, since they become the result.
        if (!named || !IsNamedLevel(n->Key)) {
            named = false;
            continue;
        }
        if (!names.empty())
            names += ", ";
        names += GetTypeNaming(n->Key, 1) + " " + std::to_string(n->IndexOfKind() + 1);
    }
    return named ? names : keys;
}
