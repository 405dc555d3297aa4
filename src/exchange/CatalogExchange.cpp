/*
 * Moves questions between the catalog store and the exchange model. Export gathers the questions
 * under the chosen nodes, or an exam's fixed entries. It loads each stored text into one hidden
 * rich-edit control that is never laid out and turns it into HTML, collecting pictures as files;
 * multiple-choice states become answer fractions. Import first checks that every receiving list
 * has room for all new questions, areas and topics. It then finds or makes each question's area
 * and topic and writes its title, difficulty, texts, choices and domains. Converted and dropped
 * parts go to the report, and the progress object may cancel before each question.
 */
#include "exchange/CatalogExchange.h"

#include "exchange/HtmlRichText.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/CatalogCommands.h"
#include "store/CatalogNodes.h"
#include "store/DataErrors.h"
#include "store/ExamSelection.h"
#include "store/RefNos.h"
#include "store/TavExam.h"
#include "support/Errors.h"
#include "support/Win1252.h"

#include <QAbstractTextDocumentLayout>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

// Domains are the low 16 bits of a question's berx value. Slot j pairs with the root keys bera+j.
constexpr int DomainCount = 16;
constexpr const char* DefaultDomainChars = "123456789ABCDEFGH";

std::string Quoted(const std::string& text)
{
    return "„" + text + "“";
}

void CheckCancel(IExchangeProgress* progress)
{
    if (progress && progress->Cancelled())
        throw EAbort();
}

// A layout that lays out nothing: texts on their way between the store and
// HTML are never shown, and laying them out after every change would take
// most of the time.
class TNoLayout : public QAbstractTextDocumentLayout {
public:
    explicit TNoLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {}
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    // A fixed size answers size queries without any layout work.
    QSizeF documentSize() const override { return {640, 480}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    // Ignoring changes is what keeps edits cheap: no positions or sizes are ever computed.
    void documentChanged(int, int, int) override {}
};

// A hidden control as RichEditWindow() makes it, never laid out.
std::unique_ptr<TTextDocumentRichEditWindow> UnlaidWindow()
{
    auto* document = new QTextDocument;
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextOption option = document->defaultTextOption();
    option.setTabStopDistance(48); // 720 twips
    document->setDefaultTextOption(option);
    auto window = std::make_unique<TTextDocumentRichEditWindow>(document, true);
    // Set after the window is built, so the no-op layout is the one the document keeps.
    document->setDocumentLayout(new TNoLayout(document));
    return window;
}

// ---------------------------------------------------------------- export

// The names of the catalog's domains ("Bereich N" where a domain has none).
std::vector<std::string> DomainNames(TTavObj* root)
{
    std::vector<std::string> names;
    for (int j = 0; j < DomainCount; ++j) {
        std::string name = ObjGetText(root, Keys::bera + TTavKey(j));
        // Index j matches bit j of berx. An unnamed slot 0 shows as "Bereich 1".
        names.push_back(name.empty() ? "Bereich " + std::to_string(j + 1) : name);
    }
    return names;
}

class TQuestionExporter {
public:
    TQuestionExporter() : FWindow(UnlaidWindow()) {}

    TExchangeQuestion Export(TTavObj* question, TExchangeReport& report)
    {
        TTavObj* topic = question->Parent;
        TTavObj* area = topic ? topic->Parent : nullptr;
        TTavObj* root = question->File->Root;
        TExchangeQuestion q;
        // Catalog, area and topic descriptions in that order. The area is empty when the topic has
        // no parent.
        q.Category = {ObjDescription(root), area ? ObjDescription(area) : std::string(),
                      ObjDescription(topic)};
        std::string number = "Aufgabe " + NumberOfObject(question);
        std::string title = ObjGetText(question, Keys::titl);
        // An untitled question uses its number for both title and label. A titled one has the
        // label "Aufgabe N „Title“".
        q.Title = title.empty() ? number : title;
        q.Label = title.empty() ? number : number + " " + Quoted(title);
        q.Difficulty = int(ObjGetInteger(question, Keys::grad, 1));
        int64_t domains = ObjGetInteger(question, Keys::berx, 0);
        if (domains) {
            // Names are cached per catalog root and read again only when a question from another
            // catalog arrives, as exam entries may do.
            if (FDomainRoot != root) {
                FDomainNames = DomainNames(root);
                FDomainRoot = root;
            }
            for (int j = 0; j < DomainCount; ++j)
                if (domains & (int64_t(1) << j))
                    q.Domains.push_back(FDomainNames[size_t(j)]);
        }

        std::vector<std::string> losses;
        QTextDocument& document = *FWindow->Document();
        LoadFullTextIntoMemo(*FWindow, Child(question, Keys::frag) ? question : nullptr,
                             Keys::frag);
        // The one document is reused for every text, so the question HTML must be taken before the
        // answer text is loaded over it.
        q.QuestionHtml = DocumentToHtml(document, "bild", q.Files, losses);

        // A stored state list (mcls) is what makes a question multiple choice.
        TTavObj* states = Child(question, Keys::mcls);
        TTavObj* answer = Child(question, Keys::antw) ? question : nullptr;
        LoadFullTextIntoMemo(*FWindow, answer, Keys::antw);
        if (!states) {
            q.Kind = TExchangeKind::Text;
            if (answer)
                q.AnswerHtml = DocumentToHtml(document, "bild", q.Files, losses);
        } else {
            q.Kind = TExchangeKind::MultipleChoice;
            const uint8_t* data = states->GetData();
            int size = std::max(0, int(states->GetSize()));
            int paragraphs = answer ? ParagraphCount(document) : 0;
            std::vector<bool> right;
            for (int i = 0; i < paragraphs; ++i) {
                // Bytes beyond the stored list count as state 0. State 2 paragraphs join the
                // question text. Empty paragraphs are dropped, and `right` stays index-aligned
                // with Answers.
                int state = data && i < size ? data[i] : 0;
                if (state == 2) {
                    q.QuestionHtml += ParagraphsToHtml(document, i, 1, "bild", q.Files, losses);
                } else if (!ParagraphIsEmpty(document, i)) {
                    TExchangeAnswer choice;
                    choice.Html = ParagraphsToHtml(document, i, 1, "bild", q.Files, losses);
                    q.Answers.push_back(std::move(choice));
                    right.push_back(state == 1);
                }
            }
            // Two right and three wrong give 50 to each right answer and -33.33… to each wrong
            // one. With one right answer the wrong ones keep their fraction, and with none no
            // fraction is set.
            int rights = int(std::count(right.begin(), right.end(), true));
            int wrongs = int(right.size()) - rights;
            for (size_t i = 0; i < right.size(); ++i) {
                if (right[i])
                    q.Answers[i].Fraction = 100.0 / rights;
                else if (rights > 1)
                    q.Answers[i].Fraction = -100.0 / wrongs;
            }
        }
        // Conversion losses are reported under the question's label.
        for (const std::string& loss : losses)
            report.Convert(q.Label + ": " + loss);
        return q;
    }

private:
    std::unique_ptr<TTextDocumentRichEditWindow> FWindow;
    TTavObj* FDomainRoot = nullptr;
    std::vector<std::string> FDomainNames;
};

// Exports one question into the set; a question whose texts cannot be read
// is left out and listed in the report, and the export goes on.
void ExportOrList(TQuestionExporter& exporter, TTavObj* question, TExchangeSet& set,
                  TExchangeReport& report)
{
    try {
        set.Questions.push_back(exporter.Export(question, report));
    } catch (const ETavError& e) {
        report.Unreadable.push_back(UnreadableQuestionLine(question, e.what()));
    }
}

void CollectQuestions(TTavObj* node, const std::unordered_set<TTavObj*>& wanted, bool inside,
                      TTavObjs& out)
{
    // Once a node is wanted, every question below it is taken. Walking from the root keeps catalog
    // order and takes a question only once, even if both it and its topic were chosen.
    bool take = inside || wanted.count(node);
    if (IsQuestion(node)) {
        if (take)
            out.push_back(node);
        return;
    }
    if (!IsCatalogContainer(node))
        return;
    for (TTavObj* child = node->FirstChild(); child; child = child->Next)
        if (IsAreaTopicOrQuestion(child))
            CollectQuestions(child, wanted, take, out);
}

// ---------------------------------------------------------------- import

// UTF-8 as Windows-1252 bytes; characters it cannot hold become "?".
TStoredText StoredOrQuestionMark(const std::string& utf8, bool& replaced)
{
    // The fast path converts the whole string. Otherwise each code point is converted alone.
    // `replaced` is only ever set to true, so callers start it at false.
    if (auto bytes = Utf8ToWin1252(utf8))
        return TStoredText::FromBytes(*bytes);
    std::string bytes;
    for (char32_t c : QString::fromStdString(utf8).toStdU32String()) {
        auto byte = UnicodeToWin1252(c);
        if (!byte) {
            replaced = true;
            bytes += '?';
        } else {
            bytes += char(*byte);
        }
    }
    return TStoredText::FromBytes(bytes);
}

bool IsPlatformCategory(const std::string& name)
{
    // Names that stand for no real category: empty names, placeholder names and the
    // default-category names.
    if (name.empty() || name == "$course$" || name == "$system$" || name == "$module$" ||
        name == "top")
        return true;
    // Matches "$cat" + digits + "$". The size check requires at least one digit, so "$cat$" is not
    // matched.
    if (name.size() > 5 && name.rfind("$cat", 0) == 0 && name.back() == '$' &&
        std::all_of(name.begin() + 4, name.end() - 1, [](char c) { return std::isdigit(c); }))
        return true;
    return name.rfind("Standard für ", 0) == 0 || name.rfind("Default for ", 0) == 0;
}

std::string Trimmed(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

bool HasContent(const std::string& html)
{
    // A quick blank test spares parsing. A picture alone also counts as content.
    if (html.find_first_not_of(" \t\r\n") == std::string::npos)
        return false;
    return !Trimmed(HtmlToPlain(html)).empty() || HtmlHasPicture(html);
}

std::string GermanNumber(double value)
{
    char buffer[64];
    // Ten significant digits with a decimal comma: 100/3 gives "33,33333333", 0.5 gives "0,5".
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    std::string text = buffer;
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string Percent(double fraction)
{
    // Full marks add nothing. 50 adds " (50 %)".
    return fraction < 100 ? " (" + GermanNumber(fraction) + " %)" : std::string();
}

class TQuestionImporter {
public:
    TQuestionImporter(TTavObj* target, TExchangeReport& report)
        : FTarget(target), FRoot(target->File->Root), FReport(report), FWindow(UnlaidWindow())
    {
        // Domain names are read once per import. DomainSlot keeps this copy in step when it names
        // a slot.
        for (int j = 0; j < DomainCount; ++j)
            FDomains.push_back(ObjGetText(FRoot, Keys::bera + TTavKey(j)));
        // The reference-number index is built from one walk of the tree, only for catalogs that
        // keep reference numbers.
        if (target->File->HasRefNos) {
            FRefNos = std::make_unique<TRefNoIndex>();
            FRefNos->AddTree(FRoot);
            FStamp = TimeRefGetCurrent();
        }
    }

    void Import(const TExchangeQuestion& q, int number)
    {
        // With no label: "Frage 3", or "Frage 3 „Title“" when a title exists.
        std::string label = q.Label.empty()
                                ? "Frage " + std::to_string(number) +
                                      (q.Title.empty() ? std::string() : " " + Quoted(q.Title))
                                : q.Label;
        // The note lists are per question; each question reports at most one conversion line and
        // one left-out line.
        FConverted.clear();
        FLeftOut.clear();
        TTavObj* topic = TopicFor(q.Category);
        TTavObj* question = NewNode(topic);
        if (!q.Title.empty())
            ObjSetString(question, Keys::titl, Stored(q.Title, "Titel"));
        if (q.Difficulty > 0)
            ObjSetInteger(question, Keys::grad, std::clamp(q.Difficulty, 1, 99), 1);

        std::string questionHtml = q.QuestionHtml;
        switch (q.Kind) {
        case TExchangeKind::MultipleChoice:
            WriteChoices(question, q.Answers, q.Files);
            break;
        case TExchangeKind::TrueFalse: {
            FConverted.push_back("Wahr/Falsch-Frage als Mehrfachauswahl „Wahr“/„Falsch“");
            std::vector<TExchangeAnswer> choices;
            for (const TExchangeAnswer& a : q.Answers) {
                TExchangeAnswer choice = a;
                // True/false answers are reduced to plain text before they become choice
                // paragraphs.
                choice.Html = PlainToHtml(Trimmed(HtmlToPlain(a.Html)));
                choices.push_back(choice);
            }
            WriteChoices(question, choices, q.Files);
            break;
        }
        case TExchangeKind::ShortAnswer: {
            FConverted.push_back("Kurzantwort als Textaufgabe mit den richtigen Antworten");
            std::string list;
            for (const TExchangeAnswer& a : q.Answers)
                if (a.Fraction > 0)
                    list += (list.empty() ? "" : ", ") + Trimmed(HtmlToPlain(a.Html)) +
                            Percent(a.Fraction);
            WriteText(question, Keys::antw, PlainToHtml("Richtige Antworten: " + list), q.Files);
            break;
        }
        case TExchangeKind::Numerical: {
            FConverted.push_back("numerische Frage als Textaufgabe mit der richtigen Antwort");
            std::string list;
            for (const TExchangeAnswer& a : q.Answers) {
                if (a.Fraction <= 0)
                    continue;
                std::string value = Trimmed(HtmlToPlain(a.Html));
                // Only purely numeric values get a decimal comma: "3.5" with tolerance 0.1 gives
                // "3,5 (± 0,1)". "3.5 m" stays as it is.
                if (value.find_first_not_of("+-0123456789.eE") == std::string::npos)
                    std::replace(value.begin(), value.end(), '.', ',');
                list += (list.empty() ? "" : "; ") + value;
                if (a.Tolerance != 0)
                    list += " (± " + GermanNumber(std::fabs(a.Tolerance)) + ")";
                list += Percent(a.Fraction);
            }
            WriteText(question, Keys::antw, PlainToHtml("Richtige Antwort: " + list), q.Files);
            break;
        }
        case TExchangeKind::Description:
            FConverted.push_back("Beschreibung als Aufgabe ohne Antwort");
            break;
        case TExchangeKind::Text:
            WriteText(question, Keys::antw, q.AnswerHtml, q.Files);
            break;
        }
        WriteText(question, Keys::frag, questionHtml, q.Files);
        int64_t domains = 0;
        for (const std::string& name : q.Domains)
            if (int j = DomainSlot(name); j >= 0)
                domains |= int64_t(1) << j;
        if (domains)
            ObjSetInteger(question, Keys::berx, domains, 0);

        bool feedback = std::any_of(q.Answers.begin(), q.Answers.end(),
                                    [](const auto& a) { return HasContent(a.FeedbackHtml); });
        if (feedback)
            FLeftOut.push_back("Rückmeldungen zu den Antworten");
        if (HasContent(q.GeneralFeedbackHtml))
            FLeftOut.push_back("allgemeine Rückmeldung");
        // Builds "Label: note; note".
        auto line = [&](const std::vector<std::string>& notes) {
            std::string text = label + ": ";
            for (size_t i = 0; i < notes.size(); ++i)
                text += (i ? "; " : "") + notes[i];
            return text;
        };
        if (!FConverted.empty())
            FReport.Convert(line(FConverted));
        if (!FLeftOut.empty())
            FReport.Leave(line(FLeftOut));
    }

private:
    TTavObj* FTarget;
    TTavObj* FRoot;
    TExchangeReport& FReport;
    std::unique_ptr<TTextDocumentRichEditWindow> FWindow;
    std::vector<std::string> FDomains;
    std::vector<std::string> FConverted, FLeftOut;
    // Free reference numbers found in one pass (catalogs that keep them).
    std::unique_ptr<TRefNoIndex> FRefNos;
    TTimeRef FStamp;
    // Areas and topics by stored title, per list, and the end and the free
    // numbers of every list that receives children: one walk of each list
    // per import instead of one per question.
    std::unordered_map<TTavObj*, std::unordered_map<std::string, TTavObj*>> FContainers;
    std::unordered_map<TTavObj*, std::unique_ptr<TChildAppender>> FAppenders;

    // A new area, topic or question, with its reference number where the
    // catalog keeps them. Given before anything else is stored in the node,
    // it spares the store the search of the whole tree for a free number
    // that each first change of a question would start.
    TTavObj* NewNode(TTavObj* parent)
    {
        // One appender per parent, made on first use, so each list's end and free numbers are
        // found once per import.
        auto [it, fresh] = FAppenders.try_emplace(parent);
        if (fresh)
            it->second = std::make_unique<TChildAppender>(parent);
        TTavObj* node = it->second->AppendNumbered(NewNodeLetter(parent));
        if (!FRefNos)
            return node;
        // Advances the stamp to a value that is still free, so successive nodes get distinct
        // numbers.
        FStamp = FRefNos->MakeFree(FStamp, true);
        uint8_t bytes[8];
        // Eight bytes: the Ticks value as four low-to-high bytes, Years as two bytes, then two
        // zero bytes.
        for (int i = 0; i < 4; ++i)
            bytes[i] = uint8_t(FStamp.Ticks >> (8 * i));
        bytes[4] = uint8_t(FStamp.Years);
        bytes[5] = uint8_t(FStamp.Years >> 8);
        bytes[6] = bytes[7] = 0;
        AddChild(node, Keys::refn)->SetData(bytes, 8);
        return node;
    }

    TStoredText Stored(const std::string& text, const char* what)
    {
        bool replaced = false;
        TStoredText stored = StoredOrQuestionMark(text, replaced);
        if (replaced)
            FConverted.push_back(std::string(what) +
                                 ": Zeichen, die der Katalog nicht darstellen kann, durch „?“ "
                                 "ersetzt");
        return stored;
    }

    // The area or topic titled `stored` among the children of `parent` (the
    // first one), or none. Each list is walked once per import.
    TTavObj* FindContainer(TTavObj* parent, const TStoredText& stored)
    {
        auto [it, fresh] = FContainers.try_emplace(parent);
        // The first lookup in a list caches all its areas and topics. try_emplace keeps the first
        // of duplicate titles.
        if (fresh)
            for (TTavObj* child = parent->FirstChild(); child; child = child->Next)
                if (IsAreaTopicOrQuestion(child) && !IsQuestion(child))
                    it->second.try_emplace(ObjGetString(child, Keys::titl).Bytes(), child);
        // Compares stored bytes, so titles that differ only in characters turned into "?" match
        // the same node.
        auto found = it->second.find(stored.Bytes());
        return found == it->second.end() ? nullptr : found->second;
    }

    // The child of `parent` titled `title`, or a new one.
    TTavObj* Container(TTavObj* parent, const std::string& title)
    {
        bool replaced = false;
        TStoredText stored = StoredOrQuestionMark(title, replaced);
        if (TTavObj* found = FindContainer(parent, stored))
            return found;
        // A replaced character is reported only when a new node is made.
        if (replaced)
            FConverted.push_back("Bezeichnung " + Quoted(title) +
                                 ": Zeichen, die der Katalog nicht darstellen kann, durch „?“ "
                                 "ersetzt");
        TTavObj* node = NewNode(parent);
        ObjSetString(node, Keys::titl, stored);
        // Registers the new node, so later questions of the same category reuse it.
        FContainers[parent].try_emplace(stored.Bytes(), node);
        return node;
    }

    // Where a question of the category goes: a topic (`Base` alone), or the
    // titles of the area and topic (or the topic) below `Base`, each an
    // existing one of that title or a new one.
    struct TPlace {
        TTavObj* Base;
        std::vector<std::string> Titles;
    };

    TPlace PlaceFor(const std::vector<std::string>& category) const
    {
        // A level 2 target takes the questions directly. A level 3 target passes them to its
        // parent. Otherwise titles come from the category with placeholder parts removed.
        int level = CatalogLevel(FTarget);
        if (level == 2)
            return {FTarget, {}};
        if (level == 3)
            return {FTarget->Parent, {}};
        std::vector<std::string> parts;
        for (const std::string& part : category) {
            std::string name = Trimmed(part);
            if (!IsPlatformCategory(name))
                parts.push_back(name);
        }
        const std::string imported = "Importiert";
        if (level == 1)
            return {FTarget, {parts.empty() ? imported : parts.back()}};
        // {"$course$","Math","Algebra","Linear"} at the root gives area "Algebra" and topic
        // "Linear". {"Math"} gives "Math" and "Importiert". An empty category gives "Importiert"
        // twice.
        std::string area = parts.size() >= 2   ? parts[parts.size() - 2]
                           : parts.size() == 1 ? parts[0]
                                               : imported;
        std::string topic = parts.size() >= 2 ? parts.back() : imported;
        return {FRoot, {area, topic}};
    }

    TTavObj* TopicFor(const std::vector<std::string>& category)
    {
        TPlace place = PlaceFor(category);
        TTavObj* node = place.Base;
        for (const std::string& title : place.Titles)
            node = Container(node, title);
        return node;
    }

public:
    // Raises the full-level message, before anything changes, when the
    // questions (or the areas and topics they need) would not all fit into
    // their lists: an import either fits as a whole or adds nothing.
    void RequireRoom(const std::vector<TExchangeQuestion>& questions)
    {
        // The lists that receive children: existing ones (Node) and those
        // the import would make, with what it would add to each.
        struct TList {
            TTavObj* Node;
            int Level;
            int64_t Added = 0;
            std::unordered_map<std::string, size_t> Made; // new children by title
        };
        std::vector<TList> lists;
        std::unordered_map<TTavObj*, size_t> existing;
        auto listOf = [&](TTavObj* node) {
            // Each node gets one entry; a repeated node returns its existing index.
            auto [it, fresh] = existing.try_emplace(node, lists.size());
            if (fresh)
                lists.push_back({node, CatalogLevel(node), 0, {}});
            return it->second;
        };
        // Each category is placed once; later questions of the same category only add to its
        // count.
        std::map<std::vector<std::string>, size_t> topics; // by category
        for (const TExchangeQuestion& q : questions) {
            auto known = topics.find(q.Category);
            if (known == topics.end()) {
                TPlace place = PlaceFor(q.Category);
                size_t list = listOf(place.Base);
                for (const std::string& title : place.Titles) {
                    bool replaced = false;
                    TStoredText stored = StoredOrQuestionMark(title, replaced);
                    TTavObj* parent = lists[list].Node;
                    // A list that would be new has no node, so there are no existing children to
                    // search.
                    if (TTavObj* found = parent ? FindContainer(parent, stored) : nullptr) {
                        list = listOf(found);
                        continue;
                    }
                    // A title already planned in this list reuses that planned child, so it is
                    // counted once.
                    auto made = lists[list].Made.find(stored.Bytes());
                    if (made != lists[list].Made.end()) {
                        list = made->second;
                        continue;
                    }
                    size_t child = lists.size();
                    lists[list].Made.emplace(stored.Bytes(), child);
                    ++lists[list].Added;
                    int level = lists[list].Level + 1;
                    lists.push_back({nullptr, level, 0, {}});
                    list = child;
                }
                known = topics.emplace(q.Category, list).first;
            }
            // Each question adds one child to its topic list.
            ++lists[known->second].Added;
        }
        for (const TList& list : lists) {
            if (list.Added == 0)
                continue;
            char letter = "GTF"[std::clamp(list.Level, 0, 2)];
            // A list the import would make starts with the full MaxNumberedChildren free.
            int64_t free =
                list.Node ? TFreeNumbers(list.Node, letter).Available() : MaxNumberedChildren;
            // Thrown before any node is written, so a failing import changes nothing.
            if (list.Added > free)
                throw ETavError(FullLevelMessage(letter) + " Es wurde nichts importiert.");
        }
    }

private:
    int DomainSlot(const std::string& name)
    {
        // A named slot matching case-insensitively is used first. Otherwise the first unnamed slot
        // gets the name.
        QString wanted = QString::fromStdString(Trimmed(name));
        if (wanted.isEmpty())
            return -1;
        for (int j = 0; j < DomainCount; ++j)
            if (!FDomains[size_t(j)].empty() &&
                QString::fromStdString(FDomains[size_t(j)]).compare(wanted, Qt::CaseInsensitive) ==
                    0)
                return j;
        for (int j = 0; j < DomainCount; ++j) {
            if (!FDomains[size_t(j)].empty())
                continue;
            bool replaced = false;
            TStoredText stored = StoredOrQuestionMark(wanted.toStdString(), replaced);
            ObjSetString(FRoot, Keys::bera + TTavKey(j), stored);
            // The stored form, which may contain "?", becomes the slot's name for later questions.
            FDomains[size_t(j)] = stored.ToUtf8();
            std::string chars = ObjGetString(FRoot, Keys::berz).Bytes();
            // berz is extended with default characters up to slot j. With length 3 and j = 5, the
            // characters at indices 3, 4 and 5 are appended.
            if (chars.size() <= size_t(j)) {
                for (size_t k = chars.size(); k <= size_t(j); ++k)
                    chars += DefaultDomainChars[k];
                ObjSetString(FRoot, Keys::berz, TStoredText::FromBytes(chars));
            }
            FConverted.push_back("Bereich " + Quoted(name) + " neu angelegt");
            return j;
        }
        // All 16 slots are named, so the domain is dropped and reported.
        FLeftOut.push_back("Bereich " + Quoted(name) + " (kein freier Bereich)");
        return -1;
    }

    void WriteText(TTavObj* question, TTavKey key, const std::string& html,
                   const std::vector<TExchangeFile>& files)
    {
        std::vector<std::string> losses;
        // Losses reported while reading the HTML go to the left-out notes.
        HtmlToDocument(*FWindow->Document(), html, files, losses);
        for (const std::string& loss : losses)
            FLeftOut.push_back(loss);
        // A text of nothing but blanks is no text (a picture is no blank).
        if (FWindow->Document()->toPlainText().trimmed().isEmpty())
            return;
        // Only non-blank texts are stored.
        SaveFullTextFromMemo(*FWindow, question, key, false);
    }

    // One paragraph per choice (its own paragraphs joined by line breaks),
    // its state 1 when it earns marks.
    void WriteChoices(TTavObj* question, const std::vector<TExchangeAnswer>& answers,
                      const std::vector<TExchangeFile>& files)
    {
        QTextDocument& document = *FWindow->Document();
        // Clears any text left in the shared document by earlier questions.
        document.clear();
        QTextDocument choice;
        std::vector<uint8_t> states;
        QTextCursor cursor(&document);
        for (const TExchangeAnswer& answer : answers) {
            std::vector<std::string> losses;
            HtmlToDocument(choice, answer.Html, files, losses);
            for (const std::string& loss : losses)
                FLeftOut.push_back(loss);
            // Paragraph breaks inside the choice become line breaks.
            for (QTextBlock block = choice.lastBlock();
                 block.isValid() && block != choice.firstBlock(); block = block.previous()) {
                QTextCursor join(&choice);
                join.setPosition(block.position());
                join.deletePreviousChar();
                join.insertText(QString(QChar(0x2028)));
            }
            // A new paragraph starts before every choice but the first, so the choices map
            // one-to-one onto paragraphs.
            if (!states.empty())
                cursor.insertBlock();
            cursor.insertFragment(QTextDocumentFragment(&choice));
            states.push_back(answer.Fraction > 0 ? 1 : 0);
        }
        EnsurePictureResources(document);
        // A question with no answers stores neither an answer text nor states.
        if (states.empty())
            return;
        SaveFullTextFromMemo(*FWindow, question, Keys::antw, false);
        // The paragraphs as the stored text counts them decide the bytes.
        int paragraphs = ParagraphCount(document);
        // Pads to the stored paragraph count, and to at least one byte. For example, three choices
        // stored as four paragraphs get a trailing 0.
        states.resize(size_t(std::max(1, paragraphs)), 0);
        AddChild(question, Keys::mcls)->SetData(states.data(), int32_t(states.size()));
    }
};

} // namespace

TExchangeSet CatalogToExchange(const TTavObjs& nodes, TExchangeReport& report,
                               IExchangeProgress* progress)
{
    TExchangeSet set;
    if (nodes.empty())
        return set;
    // All nodes belong to one catalog. The walk starts at its root and marks the wanted nodes.
    TTavObj* root = nodes.front()->File->Root;
    set.Title = ObjDescription(root);
    std::unordered_set<TTavObj*> wanted(nodes.begin(), nodes.end());
    TTavObjs questions;
    CollectQuestions(root, wanted, false, questions);
    if (progress)
        progress->SetTotal(int(questions.size()));
    TQuestionExporter exporter;
    for (size_t i = 0; i < questions.size(); ++i) {
        CheckCancel(progress);
        ExportOrList(exporter, questions[i], set, report);
        if (progress)
            progress->SetDone(int(i + 1));
    }
    // Questions listed as unreadable are not counted.
    report.Questions = int(set.Questions.size());
    return set;
}

TExchangeSet ExamToExchange(TTavObj* exam, TExchangeReport& report, IExchangeProgress* progress)
{
    TExchangeSet set;
    set.AsTest = true;
    set.Title = ObjGetText(exam, Keys::titl);
    if (set.Title.empty())
        set.Title = ObjDescription(exam);
    // The title is read before this check. A non-exam still throws before anything is exported.
    TTavExam* collection = ExamOf(exam);
    if (!collection)
        throw ETavError("Das gewählte Element ist keine Arbeit.");
    TTavObjs entries;
    for (TTavObj* e = exam->FirstChild(); e; e = e->Next)
        if (IsSelectionEntry(e))
            entries.push_back(e);
    if (progress)
        progress->SetTotal(int(entries.size()));
    TQuestionExporter exporter;
    int position = 0;
    for (TTavObj* entry : entries) {
        CheckCancel(progress);
        ++position;
        std::string name = "Eintrag " + std::to_string(position);
        TExamSelection record = ReadExamSelection(entry);
        if (!collection->GetCatalog(record.Catalog)) {
            report.Leave(name + ": Der Katalog ist nicht verfügbar.");
        } else if ((record.Question & NodeNumberMask) == 0) {
            report.Leave(name + ": Keine feste Aufgabe (offene Auswahl).");
        } else {
            TTavObj* question = collection->ResolveSelection(record);
            if (!question || !IsQuestion(question))
                report.Leave(name + ": Die Aufgabe fehlt im Katalog.");
            else
                ExportOrList(exporter, question, set, report);
        }
        // Progress counts every entry, skipped ones included.
        if (progress)
            progress->SetDone(position);
    }
    report.Questions = int(set.Questions.size());
    return set;
}

void ExchangeToCatalog(const TExchangeSet& set, TTavObj* target, TExchangeReport& report,
                       IExchangeProgress* progress)
{
    // A negative level means the target is not a catalog, area or topic.
    if (!target || CatalogLevel(target) < 0)
        throw ETavError("Die Aufgaben lassen sich nur in einen Katalog, ein Fachgebiet oder "
                        "ein Thema importieren.");
    if (progress)
        progress->SetTotal(int(set.Questions.size()));
    TQuestionImporter importer(target, report);
    // The room check comes before any question is written.
    importer.RequireRoom(set.Questions);
    for (size_t i = 0; i < set.Questions.size(); ++i) {
        CheckCancel(progress);
        importer.Import(set.Questions[i], int(i + 1));
        if (progress)
            progress->SetDone(int(i + 1));
    }
    // Adds to the count, so one report can collect several imports.
    report.Questions += int(set.Questions.size());
}
