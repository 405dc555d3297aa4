// The catalog rules without any window: levels, captions, state bits,
// domain characters, counting, expanding, renaming, walking between
// questions and the selection summary.

#include "StoreTestUtil.h"
#include "store/CatalogNodes.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

namespace {

// A catalog of `areas` areas with `topics` topics of `questions` questions
// each, titled "G1", "T1.2", "F1.2.3", without undo history.
struct TCatalog {
    // The titles encode each node's position, so a failing check names the node; the history is
    // cleared at the end.
    std::unique_ptr<TTavFile> File = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    TCatalog(int areas, int topics, int questions)
    {
        for (int g = 1; g <= areas; ++g) {
            TTavObj* area = AddChild(File->Root, MAKETYPE_NO('G', g));
            ObjSetText(area, Keys::titl, "G" + std::to_string(g));
            for (int t = 1; t <= topics; ++t) {
                TTavObj* topic = AddChild(area, MAKETYPE_NO('T', t));
                std::string name = std::to_string(g) + "." + std::to_string(t);
                ObjSetText(topic, Keys::titl, "T" + name);
                for (int f = 1; f <= questions; ++f) {
                    TTavObj* question = AddChild(topic, MAKETYPE_NO('F', f));
                    ObjSetText(question, Keys::titl, "F" + name + "." + std::to_string(f));
                }
            }
        }
        File->Undo->ClearHistory();
    }
    TTavObj* Root() const { return File->Root; }
    TTavObj* Area(int g) const { return Child(Root(), MAKETYPE_NO('G', g)); }
    TTavObj* Topic(int g, int t) const { return Child(Area(g), MAKETYPE_NO('T', t)); }
    TTavObj* Question(int g, int t, int f) const { return Child(Topic(g, t), MAKETYPE_NO('F', f)); }
};

std::vector<std::string> Titles(const TTavObjs& nodes)
{
    std::vector<std::string> titles;
    for (TTavObj* n : nodes)
        titles.push_back(ObjGetText(n, Keys::titl));
    // The titles keep the order of the given nodes.
    return titles;
}

} // namespace

TEST(CatalogNodes, Levels)
{
    TCatalog c(1, 1, 1);
    auto exams = TTavFile::CreateNew(TTavExam::ClassInfo());
    TTavObj* exam = AddChild(exams->Root, MAKETYPE_NO('A', 1));
    TTavObj* entry = AddChild(exam, MAKETYPE_NO('a', 1));
    struct TCase {
        TTavObj* Node;
        int Level;
        bool Container;
        bool Entry;
    } cases[] = {
        {c.Root(), 0, true, false},
        {c.Area(1), 1, true, false},
        {c.Topic(1, 1), 2, true, false},
        {c.Question(1, 1, 1), 3, false, false},
        {Child(c.Question(1, 1, 1), Keys::titl), -1, false, false},
        {exams->Root, -1, false, false},
        {exam, -1, false, false},
        {entry, -1, false, true},
        {nullptr, -1, false, false},
    };
    for (const TCase& t : cases) {
        std::string name = t.Node ? KeyToString(t.Node->Key) : "none";
        // Level 0 is the catalog root and 1 to 3 are area, topic and question. Property children,
        // exam documents, exams, entries and null give -1; only an 'a' entry under an exam is a
        // selection entry.
        EXPECT_EQ(CatalogLevel(t.Node), t.Level) << name;
        EXPECT_EQ(IsQuestion(t.Node), t.Level == 3) << name;
        EXPECT_EQ(IsAreaTopicOrQuestion(t.Node), t.Level > 0) << name;
        EXPECT_EQ(IsCatalogContainer(t.Node), t.Container) << name;
        EXPECT_EQ(IsSelectionEntry(t.Node), t.Entry) << name;
    }
}

TEST(CatalogNodes, Captions)
{
    auto catalog = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    auto exams = TTavFile::CreateNew(TTavExam::ClassInfo());
    TTavObj* area = AddChild(catalog->Root, MAKETYPE_NO('G', 4));
    TTavObj* topic = AddChild(area, MAKETYPE_NO('T', 2));
    TTavObj* question = AddChild(topic, MAKETYPE_NO('F', 9));
    TTavObj* exam = AddChild(exams->Root, MAKETYPE_NO('A', 1));
    TTavObj* templ = AddChild(exams->Root, MAKETYPE_NO('S', 1));
    TTavObj* entry = nullptr;
    for (int n = 1; n <= 3; ++n)
        entry = AddChild(exam, MAKETYPE_NO('a', n));
    struct TCase {
        TTavObj* Node;
        const char* Caption;
    } cases[] = {
        {catalog->Root, "Fragenkatalog ohne Bezeichnung"},
        {area, "Fachgebiet ohne Bezeichnung"},
        {topic, "Thema ohne Bezeichnung"},
        {question, "Aufgabe ohne Bezeichnung"},
        {exam, "Arbeit ohne Bezeichnung"},
        {templ, "Vorlage ohne Bezeichnung"},
        {entry, "    3"},
    };
    for (const TCase& t : cases) {
        // Untitled nodes get a caption naming their kind; an entry shows its number instead.
        EXPECT_EQ(ObjDescription(t.Node), t.Caption);
        EXPECT_FALSE(GetNodeFacts(t.Node).Titled);
        EXPECT_EQ(GetNodeFacts(t.Node).Caption, t.Caption);
    }
    // A title replaces the caption.
    ObjSetText(question, Keys::titl, "Größen");
    EXPECT_EQ(ObjDescription(question), "Größen");
    EXPECT_TRUE(GetNodeFacts(question).Titled);
    EXPECT_EQ(ObjDescription(nullptr), "");
}

TEST(CatalogNodes, AlignedNumbers)
{
    struct TCase {
        int Number, Width;
        const char* Text;
    } cases[] = {
        {3, 3, "    3"}, {42, 3, "  42"}, {123, 3, "123"}, {12345, 3, "12345"},
        {7, 0, "7"},     {5, 2, "  5"},   {-1, 3, "  -1"},
    };
    for (const TCase& t : cases)
        EXPECT_EQ(AlignInt(t.Number, t.Width), t.Text) << t.Number << "/" << t.Width;
}

TEST(CatalogNodes, StateBits)
{
    // revs bit 0 is "marked" (state 2), bit 1 "edited" (state 1); the
    // search mark is state 4.
    struct TCase {
        int64_t Revs; // -1: no revs property
        uint8_t Marks;
        int Bits;
    } cases[] = {
        {-1, 0, 0}, {-1, 1, 4}, {1, 0, 2}, {2, 0, 1}, {3, 0, 3}, {3, 1, 7}, {4, 0, 0},
    };
    // revs 4 sets neither bit and gives 0; revs 3 with Marks 1 combines everything into 7.
    for (const TCase& t : cases) {
        TCatalog c(1, 2, 2);
        TTavObj* question = c.Question(1, 1, 2);
        if (t.Revs >= 0)
            ObjSetInteger(question, Keys::revs, t.Revs, -1);
        question->Marks = t.Marks;
        EXPECT_EQ(ObjGetStateBits(question), t.Bits) << t.Revs << "/" << int(t.Marks);
        EXPECT_EQ(GetNodeFacts(question).StateBits, t.Bits);
        // Containers combine their content; the other topic and the root show none.
        EXPECT_EQ(ObjGetStateBits(c.Topic(1, 1)), t.Bits);
        EXPECT_EQ(ObjGetStateBits(c.Area(1)), t.Bits);
        // Topic 1.2 holds none of the changed questions, and the root shows 0 even when its area
        // has bits.
        EXPECT_EQ(ObjGetStateBits(c.Topic(1, 2)), 0);
        EXPECT_EQ(ObjGetStateBits(c.Root()), 0);
    }
    TCatalog c(1, 1, 2);
    ObjSetInteger(c.Question(1, 1, 1), Keys::revs, 1, 0);
    ObjSetInteger(c.Question(1, 1, 2), Keys::revs, 2, 0);
    // A container ORs its questions: marked (2) and edited (1) give 3.
    EXPECT_EQ(ObjGetStateBits(c.Topic(1, 1)), 3);
}

TEST(CatalogNodes, Facts)
{
    TCatalog c(1, 1, 2);
    TTavObj* choice = c.Question(1, 1, 2);
    AddChild(choice, Keys::mcls);
    TNodeFacts facts = GetNodeFacts(choice);
    EXPECT_EQ(facts.Level, 3);
    EXPECT_TRUE(facts.Titled);
    // The mcls child alone makes a question multiple choice, whatever it holds.
    EXPECT_TRUE(facts.MultipleChoice);
    EXPECT_EQ(facts.Caption, "F1.1.2");
    EXPECT_FALSE(GetNodeFacts(c.Question(1, 1, 1)).MultipleChoice);
    // Only questions carry multiple-choice boxes.
    AddChild(c.Topic(1, 1), Keys::mcls);
    EXPECT_FALSE(GetNodeFacts(c.Topic(1, 1)).MultipleChoice);
    EXPECT_EQ(GetNodeFacts(nullptr).Level, -1);
}

TEST(CatalogNodes, DomainCharacters)
{
    struct TCase {
        const char* Berz; // UTF-8; nullptr: none stored
        int Flags;
        uint32_t Mask;
        std::string Utf8;
    } cases[] = {
        {nullptr, 1, 0xFFFF, "123456789ABCDEFG"},
        {nullptr, 0, 0xFFFF, ""},
        {"AB", 0, 0xFFFF, "AB"},
        {"AB", 1, 0xFFFF, "AB3456789ABCDEFG"},
        {"AB", 1, 2, " B" + std::string(14, ' ')},
        {"AB", 1, 0x8001, "A" + std::string(14, ' ') + "G"},
        {"A C", 3, 0xFFFF, "A?C456789ABCDEFG"},
        {"A C", 1, 0xFFFF, "A C456789ABCDEFG"},
        {"ÄÖÜß", 1, 1 | 8, "Ä  ß" + std::string(12, ' ')},
        {"ÄÖ", 0, 0xFFFF, "ÄÖ"},
    };
    for (const TCase& t : cases) {
        TCatalog c(1, 1, 1);
        if (t.Berz)
            ObjSetText(c.Root(), Keys::berz, t.Berz);
        TStoredText chars = GetDomainChars(c.Question(1, 1, 1), t.Flags, t.Mask);
        // Flags bit 0 fills positions without a stored character from "123456789ABCDEFG", and bit
        // 1 turns a stored space into "?". Mask bits pick the positions; the others become spaces.
        // Mask 2 keeps only position 1, giving " B" and 14 spaces.
        EXPECT_EQ(chars.ToUtf8(), t.Utf8) << (t.Berz ? t.Berz : "none") << " " << t.Flags;
        // One stored byte per domain.
        EXPECT_EQ(chars, TStoredText::FromUtf8(t.Utf8));
    }
    EXPECT_TRUE(GetDomainChars(nullptr, 1, 0xFFFF).empty());
}

TEST(CatalogNodes, CountAndExpand)
{
    TCatalog c(2, 2, 2);
    TTavObj* area = c.Area(2);
    TTavObj* topic = c.Topic(1, 2);
    TTavObj* single = c.Question(1, 2, 1);
    struct TCase {
        TTavObjs Nodes;
        int Areas, Topics, Questions;
    } cases[] = {
        {{c.Root()}, 2, 4, 8}, {{topic, area, single}, 0, 2, 7}, {{single}, 0, 0, 1}, {{}, 0, 0, 0},
        {{nullptr}, 0, 0, 0},
    };
    for (const TCase& t : cases) {
        // Counting does not remove overlaps: topic 1.2 gives 2 questions, area 2 gives 2 topics
        // and 4 questions, and the single question inside topic 1.2 counts again, so the total is
        // 7. The given topic itself is not counted as a topic.
        TCatalogCounts counts = CountCatalogElements(t.Nodes);
        EXPECT_EQ(counts.Areas, t.Areas);
        EXPECT_EQ(counts.Topics, t.Topics);
        EXPECT_EQ(counts.Questions, t.Questions);
    }

    // Given matches first, then breadth-first below the containers.
    EXPECT_EQ(
        Titles(ExpandSelection({topic, area}, 'F')),
        (std::vector<std::string>{"F1.2.1", "F1.2.2", "F2.1.1", "F2.1.2", "F2.2.1", "F2.2.2"}));
    // The given question comes first, then the contents of the topic.
    EXPECT_EQ(Titles(ExpandSelection({topic, c.Question(1, 1, 2)}, 'F')),
              (std::vector<std::string>{"F1.1.2", "F1.2.1", "F1.2.2"}));
    // Unlike counting, expanding drops the question already covered by the given topic.
    EXPECT_EQ(Titles(ExpandSelection({single, topic}, 'F')),
              (std::vector<std::string>{"F1.2.1", "F1.2.2"}));
    EXPECT_EQ(Titles(ExpandSelection({c.Root()}, 'T')),
              (std::vector<std::string>{"T1.1", "T1.2", "T2.1", "T2.2"}));
}

TEST(CatalogNodes, CountWithFilter)
{
    class TOddOnly : public ITavObjFilter {
    public:
        bool AreaSelected(TTavObj* area) override { return GET_TYPE_NO(area->Key) % 2; }
        bool QuestionSelected(TTavObj* question) override { return GET_TYPE_NO(question->Key) % 2; }
    } filter;
    TCatalog c(2, 2, 4);
    // Only area 1 passes, with its 2 topics; each topic keeps questions 1 and 3 of 4, so 4 in all.
    TCatalogCounts counts = CountCatalogElements({c.Root()}, &filter);
    EXPECT_EQ(counts.Areas, 1);
    EXPECT_EQ(counts.Topics, 2);
    EXPECT_EQ(counts.Questions, 4);
    // A given question counts when the filter takes it.
    EXPECT_EQ(CountCatalogElements({c.Question(2, 1, 2)}, &filter).Questions, 0);
    EXPECT_EQ(CountCatalogElements({c.Question(2, 1, 3)}, &filter).Questions, 1);
}

TEST(CatalogNodes, Renaming)
{
    TCatalog c(1, 1, 1);
    TTavObj* question = c.Question(1, 1, 1);
    RenameElement(question, "Wärmelehre");
    EXPECT_EQ(ObjGetText(question, Keys::titl), "Wärmelehre");
    // The title is stored in the code page, so ä takes a single byte.
    EXPECT_EQ(Child(question, Keys::titl)->GetString().Bytes(), "W\xE4rmelehre");
    EXPECT_EQ(c.File->Undo->UndoName(0), "Bezeichnung ändern");
    // An empty name removes the title, and the third argument names the step.
    RenameElement(question, "", "Titel");
    EXPECT_FALSE(HasChild(question, Keys::titl));
    EXPECT_EQ(c.File->Undo->UndoName(0), "Titel entfernen");
    c.File->Undo->Undo();
    EXPECT_EQ(ObjGetText(question, Keys::titl), "Wärmelehre");

    // A character outside the code page: the error, and no step.
    std::vector<std::string> names;
    int steps = c.File->Undo->UndoNames(names, 0);
    // The rejected name leaves the title as it was and adds no step to the history.
    EXPECT_THROW(RenameElement(question, "Kraft \u2192 Weg"), ETavError);
    EXPECT_EQ(ObjGetText(question, Keys::titl), "Wärmelehre");
    EXPECT_EQ(c.File->Undo->UndoNames(names, 0), steps);
    EXPECT_THROW(RenameElement(nullptr, "x"), EAbort);
}

TEST(CatalogNodes, WalkingBetweenQuestions)
{
    // Area 1: topic 1 with two questions, topic 2 empty; area 2: topic 1
    // with one question. Properties between them are passed.
    TCatalog c(2, 2, 2);
    // Emptying topic 1.2 and removing topic 2.2 check that the walk passes over an empty topic and
    // over property children.
    Child(c.Topic(1, 2), MAKETYPE_NO('F', 1))->Delete();
    Child(c.Topic(1, 2), MAKETYPE_NO('F', 2))->Delete();
    c.Topic(2, 2)->Delete();
    std::vector<std::string> forward, backward;
    for (TTavObj* q = NextQuestion(c.Root()); q; q = NextQuestion(q))
        forward.push_back(ObjGetText(q, Keys::titl));
    // Starting from the root, backward begins at the last question.
    for (TTavObj* q = PreviousQuestion(c.Root()); q; q = PreviousQuestion(q))
        backward.push_back(ObjGetText(q, Keys::titl));
    EXPECT_EQ(forward, (std::vector<std::string>{"F1.1.1", "F1.1.2", "F2.1.1", "F2.1.2"}));
    EXPECT_EQ(backward, (std::vector<std::string>{"F2.1.2", "F2.1.1", "F1.1.2", "F1.1.1"}));
    // From a container: forward enters it, backward enters it from its end.
    EXPECT_EQ(ObjGetText(NextQuestion(c.Topic(1, 2)), Keys::titl), "F2.1.1");
    EXPECT_EQ(ObjGetText(PreviousQuestion(c.Area(2)), Keys::titl), "F2.1.2");
    EXPECT_EQ(ObjGetText(PreviousQuestion(c.Topic(1, 2)), Keys::titl), "F1.1.2");
}

TEST(CatalogNodes, Paths)
{
    TCatalog c(1, 2, 2);
    TTavObj* question = c.Question(1, 2, 1);
    TTavObj* title = Child(question, Keys::titl);
    // ChildOnPath gives the direct child of the first node on the way to the second: the node
    // itself if it is that child, null if it is not below.
    EXPECT_EQ(ChildOnPath(c.Area(1), title), c.Topic(1, 2));
    EXPECT_EQ(ChildOnPath(c.Topic(1, 2), question), question);
    EXPECT_EQ(ChildOnPath(c.Topic(1, 1), question), nullptr);
    EXPECT_EQ(ChildOnPath(nullptr, question), nullptr);
    // A node counts as below itself.
    EXPECT_TRUE(IsSameOrBelow(title, c.Root()));
    EXPECT_TRUE(IsSameOrBelow(question, question));
    EXPECT_FALSE(IsSameOrBelow(c.Topic(1, 2), question));
}

TEST(CatalogNodes, SelectionSummary)
{
    TCatalog c(2, 3, 2);
    struct TCase {
        TTavObjs Selection;
        const char* Text;
    } cases[] = {
        {{c.Root()}, "Fragenkatalog: 2 Fachgebiete, 6 Themen, 12 Aufgaben"},
        {{c.Area(1)}, "Fachgebiet: 3 Themen, 6 Aufgaben"},
        {{c.Area(1), c.Area(2)}, "2 Fachgebiete: 6 Themen, 12 Aufgaben"},
        {{c.Topic(2, 3)}, "Thema 2.3: 2 Aufgaben"},
        {{c.Topic(1, 1), c.Topic(1, 2)}, "2 Themen: 4 Aufgaben"},
        {{c.Question(1, 2, 2)}, "Aufgabe 1.2.2"},
        {{c.Question(1, 1, 1), c.Question(1, 1, 2)}, "2 Aufgaben"},
        {{Child(c.Question(1, 1, 1), Keys::titl)}, "Kein Element ausgewählt"},
        {{}, "Kein Element ausgewählt"},
    };
    // Counts use singular and plural forms, a single topic or question is named by its numbers,
    // and a property child or an empty selection counts as no element.
    for (const TCase& t : cases)
        EXPECT_EQ(DescribeCatalogSelection(t.Selection), t.Text);
    TCatalog one(1, 1, 1);
    EXPECT_EQ(DescribeCatalogSelection({one.Root()}),
              "Fragenkatalog: 1 Fachgebiet, 1 Thema, 1 Aufgabe");
}
