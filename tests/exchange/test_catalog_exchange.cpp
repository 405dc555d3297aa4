// Catalog nodes to exchange records and back: the example catalog as
// records, records into an empty catalog and out again, the category rules,
// kinds a catalog lacks, reference numbers and the undo step.

#include "exchange/CatalogExchange.h"

#include "../store/StoreTestUtil.h"
#include "exchange/HtmlRichText.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "store/CatalogNodes.h"
#include "store/RefNos.h"
#include "store/TavExam.h"
#include "store/TavOpen.h"
#include "support/Errors.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The examples directory is found two levels above the test data directory that the build macro
// names.
const std::string Examples = QUORVAT_TEST_DATA "/../../examples";

// Each test opens its own instance of the example catalog, so changes made by one test are not
// seen by another.
std::unique_ptr<TTavFile> OpenExample()
{
    return OpenTavDocument(Examples + "/Beispielkatalog.kat", TOpenMode::ReadOnly);
}

std::unique_ptr<TTavFile> EmptyCatalog()
{
    // History is cleared after creation so that the undo list holds only the steps a test makes.
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    file->Undo->ClearHistory();
    return file;
}

// The import runs inside a transaction committed as "Importieren"; the undo test reads that name
// back through UndoName(0).
void Import(TTavObj* target, const TExchangeSet& set, TExchangeReport& report)
{
    auto transaction = target->File->BeginTransaction();
    ExchangeToCatalog(set, target, report);
    transaction->Commit("Importieren");
}

// Collects, in order, the titles of the direct children that are areas, topics or questions; other
// children are skipped.
std::vector<std::string> Titles(TTavObj* parent)
{
    std::vector<std::string> titles;
    for (TTavObj* child = parent->FirstChild(); child; child = child->Next)
        if (IsAreaTopicOrQuestion(child))
            titles.push_back(ObjGetText(child, Keys::titl));
    return titles;
}

std::string Plain(const std::string& html)
{
    return HtmlToPlain(html);
}

// Exporting the whole catalog gives 40 text questions. Each has question and answer text, a
// difficulty of at least 1 and only known domain names; together they hold three PNG pictures,
// each referenced by an img tag with its file name.
TEST(CatalogExchange, ExampleCatalogAsRecords)
{
    auto file = OpenExample();
    TExchangeReport report;
    TExchangeSet set = CatalogToExchange({file->Root}, report);
    ASSERT_EQ(set.Questions.size(), 40u);
    EXPECT_EQ(report.Questions, 40);
    EXPECT_TRUE(report.LeftOut.empty());
    // The set title is the catalog's title and is also the first category component; the second is
    // the title of the first area. Category therefore reads catalog, area, topic.
    EXPECT_EQ(set.Title, "Beispielkatalog: Mathematik, Biologie, Erdkunde");
    const TExchangeQuestion& first = set.Questions.front();
    ASSERT_EQ(first.Category.size(), 3u);
    EXPECT_EQ(first.Category[0], set.Title);
    TTavObj* area = file->Root->FirstChild();
    while (!IsAreaTopicOrQuestion(area))
        area = area->Next;
    EXPECT_EQ(first.Category[1], ObjGetText(area, Keys::titl));
    // rfind(prefix, 0) returns 0 only when the label starts with the prefix; the first question is
    // numbered 1.1.1.
    EXPECT_EQ(first.Label.rfind("Aufgabe 1.1.1 „", 0), 0u) << first.Label;
    int pictures = 0, domains = 0;
    for (const TExchangeQuestion& q : set.Questions) {
        EXPECT_EQ(q.Kind, TExchangeKind::Text);
        EXPECT_FALSE(Plain(q.QuestionHtml).empty());
        EXPECT_FALSE(Plain(q.AnswerHtml).empty());
        EXPECT_GE(q.Difficulty, 1);
        pictures += int(q.Files.size());
        domains += int(q.Domains.size());
        for (const std::string& d : q.Domains)
            EXPECT_TRUE(d == "Grundwissen" || d == "Anwendung" || d == "Transfer" ||
                        d == "Mündliche Prüfung")
                << d;
        for (const TExchangeFile& f : q.Files) {
            EXPECT_EQ(f.MimeType, "image/png");
            EXPECT_NE(q.QuestionHtml.find("<img src=\"" + f.Name + "\""), std::string::npos);
        }
    }
    EXPECT_EQ(pictures, 3);
    EXPECT_GT(domains, 0);

    // A selection of a topic and one of its questions gives each question once.
    TTavObj* topic = area->FirstChild();
    while (!IsAreaTopicOrQuestion(topic))
        topic = topic->Next;
    TTavObj* question = topic->FirstChild();
    while (!IsQuestion(question))
        question = question->Next;
    // The question is also inside the selected topic, so the export must skip the second
    // occurrence; the count equals the topic's own question count.
    TExchangeSet part = CatalogToExchange({question, topic}, report);
    EXPECT_EQ(part.Questions.size(), size_t(CountCatalogElements({topic}).Questions));
}

// Export, import into an empty catalog, export again, then compare question by question.
TEST(CatalogExchange, RecordsIntoAnEmptyCatalogAndBack)
{
    auto file = OpenExample();
    TExchangeReport report;
    TExchangeSet set = CatalogToExchange({file->Root}, report);
    auto target = EmptyCatalog();
    TExchangeReport in;
    Import(target->Root, set, in);
    EXPECT_EQ(in.Questions, 40);
    EXPECT_TRUE(in.LeftOut.empty());
    TExchangeSet back = CatalogToExchange({target->Root}, report);
    ASSERT_EQ(back.Questions.size(), set.Questions.size());
    // The areas created from the categories carry the example's area titles in the same order.
    EXPECT_EQ(Titles(target->Root), Titles(file->Root)); // the areas
    for (size_t i = 0; i < set.Questions.size(); ++i) {
        const TExchangeQuestion &a = set.Questions[i], &b = back.Questions[i];
        EXPECT_EQ(b.Title, a.Title);
        // The first component is the catalog title, which differs in the new catalog, so
        // comparison starts at begin() + 1.
        EXPECT_EQ(std::vector(b.Category.begin() + 1, b.Category.end()),
                  std::vector(a.Category.begin() + 1, a.Category.end()));
        EXPECT_EQ(Plain(b.QuestionHtml), Plain(a.QuestionHtml)) << a.Title;
        EXPECT_EQ(Plain(b.AnswerHtml), Plain(a.AnswerHtml)) << a.Title;
        EXPECT_EQ(b.Difficulty, a.Difficulty);
        EXPECT_EQ(b.Domains, a.Domains);
        ASSERT_EQ(b.Files.size(), a.Files.size());
        // Pictures are compared as decoded images, not as bytes, so a different encoding of the
        // same pixels still passes.
        for (size_t f = 0; f < a.Files.size(); ++f)
            EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(b.Files[f].Data)),
                      QImage::fromData(QByteArray::fromStdString(a.Files[f].Data)));
    }
    // The domains found their names in the new catalog.
    for (const std::string& line : in.Converted)
        EXPECT_NE(line.find("neu angelegt"), std::string::npos) << line;
}

// A multiple-choice question from HTML paragraphs and their states.
TTavObj* AddChoiceQuestion(TTavObj* topic, const std::string& answerHtml,
                           const std::vector<uint8_t>& states)
{
    // NewNumber('F') gives the next free question number under the topic.
    TTavObj* q = AddChild(topic, MAKETYPE_NO('F', topic->NewNumber('F')));
    ObjSetText(q, Keys::titl, "Farben");
    auto window = RichEditWindow();
    std::vector<std::string> losses;
    // One rich edit window converts both texts in turn: the question into frag, then the answer
    // into antw.
    HtmlToDocument(*window->Document(), "<p>Welche Farben?</p>", {}, losses);
    SaveFullTextFromMemo(*window, q, Keys::frag, false);
    HtmlToDocument(*window->Document(), answerHtml, {}, losses);
    SaveFullTextFromMemo(*window, q, Keys::antw, false);
    // The mcls child stores one state byte per answer paragraph, in order; the test writes the
    // states raw.
    AddChild(q, Keys::mcls)->SetData(states.data(), int32_t(states.size()));
    return q;
}

// Traced from the expectations: state 1 marks a right paragraph and 0 a wrong one. The state-2
// remark moves into the question text, and the empty paragraph is dropped. gelb has no state and
// counts as wrong. With two right answers, each right one gets 50 and each wrong one -50.
TEST(CatalogExchange, MultipleChoiceStatesAndFractions)
{
    auto file = EmptyCatalog();
    TTavObj* topic = AddChild(AddChild(file->Root, MAKETYPE_NO('G', 1)), MAKETYPE_NO('T', 1));
    // rot right, grün wrong, a remark without a box, an empty paragraph, blau
    // right, gelb beyond the stored states (wrong).
    AddChoiceQuestion(topic,
                      "<p>rot</p><p>grün</p><p>Hinweis: mehrere richtig</p><p>&nbsp;</p><p>blau</p>"
                      "<p>gelb</p>",
                      {1, 0, 2, 0, 1});
    // Two paragraphs with the states 0 and 1: the surplus states are ignored and "nein" is the
    // single right answer.
    AddChoiceQuestion(topic, "<p>ja</p><p>nein</p>", {0, 1, 1, 1});
    TExchangeReport report;
    TExchangeSet set = CatalogToExchange({file->Root}, report);
    ASSERT_EQ(set.Questions.size(), 2u);
    const TExchangeQuestion& q = set.Questions[0];
    EXPECT_EQ(q.Kind, TExchangeKind::MultipleChoice);
    EXPECT_EQ(q.QuestionHtml, "<p>Welche Farben?</p><p>Hinweis: mehrere richtig</p>");
    struct {
        const char* Html;
        double Fraction;
    } expected[] = {
        {"<p>rot</p>", 50}, {"<p>grün</p>", -50}, {"<p>blau</p>", 50}, {"<p>gelb</p>", -50}};
    ASSERT_EQ(q.Answers.size(), std::size(expected));
    for (size_t i = 0; i < q.Answers.size(); ++i) {
        EXPECT_EQ(q.Answers[i].Html, expected[i].Html);
        EXPECT_DOUBLE_EQ(q.Answers[i].Fraction, expected[i].Fraction);
    }
    // One right answer: the wrong ones give nothing.
    ASSERT_EQ(set.Questions[1].Answers.size(), 2u);
    EXPECT_DOUBLE_EQ(set.Questions[1].Answers[0].Fraction, 0);
    EXPECT_DOUBLE_EQ(set.Questions[1].Answers[1].Fraction, 100);

    // Back into a catalog: one paragraph per choice, a choice of two
    // paragraphs on one with a line break.
    set.Questions[1].Answers[0].Html = "<p>ja</p><p>doch</p>";
    auto target = EmptyCatalog();
    Import(target->Root, set, report);
    TExchangeSet back = CatalogToExchange({target->Root}, report);
    ASSERT_EQ(back.Questions.size(), 2u);
    EXPECT_EQ(back.Questions[0].QuestionHtml, q.QuestionHtml);
    ASSERT_EQ(back.Questions[0].Answers.size(), 4u);
    // After import and export the fractions 50, -50, 50, -50 come back unchanged.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(back.Questions[0].Answers[i].Fraction, expected[i].Fraction);
    EXPECT_EQ(back.Questions[1].Answers[0].Html, "<p>ja<br>doch</p>");
    TTavObj* question = target->Root->FirstChild();
    while (!IsQuestion(question))
        question = NextQuestion(question);
    // The stored states are 1, 0, 1, 0: one per choice, since the remark is question text again
    // and the empty paragraph is not restored.
    TTavObj* states = Child(question, Keys::mcls);
    ASSERT_TRUE(states);
    EXPECT_EQ(std::vector<uint8_t>(states->GetData(), states->GetData() + states->GetSize()),
              (std::vector<uint8_t>{1, 0, 1, 0}));
}

// In these cases the last two usable components become area and topic. "$course$", "$cat1$",
// "$system$", "top", default-category names and a leading catalog name are not used. With one
// usable component, {"$cat1$", "Default for System", "Algebra"} gives area "Algebra" and topic
// "Importiert"; with none, both are "Importiert".
TEST(CatalogExchange, CategoriesBecomeAreasAndTopics)
{
    struct {
        std::vector<std::string> Category;
        const char* Area;
        const char* Topic;
    } cases[] = {
        {{"$course$", "top", "Standard für Mathe 5a", "Geometrie", "Dreiecke"},
         "Geometrie",
         "Dreiecke"},
        {{"$cat1$", "Default for System", "Algebra"}, "Algebra", "Importiert"},
        {{"Katalog", "Biologie", "Zellen"}, "Biologie", "Zellen"},
        {{"$system$", "top"}, "Importiert", "Importiert"},
        {{}, "Importiert", "Importiert"},
    };
    for (const auto& c : cases) {
        auto file = EmptyCatalog();
        TExchangeSet set;
        // Two questions share each category, so a second area or topic with the same title would
        // show up in Titles.
        set.Questions.resize(2);
        for (TExchangeQuestion& q : set.Questions) {
            q.Category = c.Category;
            q.Title = "F";
            q.QuestionHtml = "<p>Text</p>";
        }
        TExchangeReport report;
        Import(file->Root, set, report);
        // Both questions land in one area and topic.
        EXPECT_EQ(Titles(file->Root), std::vector<std::string>{c.Area});
        TTavObj* area = file->Root->FirstChild();
        while (!IsAreaTopicOrQuestion(area))
            area = area->Next;
        EXPECT_EQ(Titles(area), std::vector<std::string>{c.Topic});
    }

    // Into an existing area: the last component is the topic, reused when present.
    auto file = OpenExample();
    auto copy = EmptyCatalog();
    TExchangeReport report;
    Import(copy->Root, CatalogToExchange({file->Root}, report), report);
    TTavObj* area = copy->Root->FirstChild();
    while (!IsAreaTopicOrQuestion(area))
        area = area->Next;
    std::vector<std::string> topics = Titles(area);
    TExchangeSet set;
    set.Questions.resize(2);
    // When importing into an area, only the last component counts. topics[0] already exists and is
    // reused, "X" and "Y" are ignored, and "Neu" becomes a new topic at the end.
    set.Questions[0].Category = {"X", "Y", topics[0]};
    set.Questions[1].Category = {"Neu"};
    Import(area, set, report);
    topics.push_back("Neu");
    EXPECT_EQ(Titles(area), topics);
    // Into a topic: everything goes there.
    TTavObj* topic = area->FirstChild();
    while (!IsAreaTopicOrQuestion(topic))
        topic = topic->Next;
    // When importing into a topic, categories are ignored and both questions are added to it.
    size_t before = Titles(topic).size();
    Import(topic, set, report);
    EXPECT_EQ(Titles(topic).size(), before + 2);
}

TEST(CatalogExchange, KindsTitlesAndDomainsAreConvertedAndReported)
{
    auto file = EmptyCatalog();
    // The root already names "Grundwissen" in its first domain slot. tf's "grundwissen" matches it
    // and comes back in the stored spelling, while "Neues Thema" is created and reported as
    // created.
    ObjSetText(file->Root, Keys::bera, "Grundwissen");
    TExchangeSet set;
    TExchangeQuestion tf;
    tf.Title = "Erde";
    tf.Kind = TExchangeKind::TrueFalse;
    tf.QuestionHtml = "<p>Die Erde ist rund.</p>";
    tf.Answers = {{"Wahr", 100, 0, "<p>Genau.</p>"}, {"Falsch", 0, 0, ""}};
    tf.Domains = {"grundwissen", "Neues Thema"};
    TExchangeQuestion shortAnswer;
    // "✓" cannot be stored in the catalog title and comes back as "?"; the label, which names the
    // question in the report, keeps it.
    shortAnswer.Title = "Hauptstadt ✓";
    shortAnswer.Kind = TExchangeKind::ShortAnswer;
    shortAnswer.QuestionHtml = "<p>Hauptstadt von Frankreich?</p>";
    shortAnswer.Answers = {{"Paris", 100, 0, ""}, {"paris.", 50, 0, ""}, {"Lyon", 0, 0, ""}};
    shortAnswer.Label = "Frage 2 „Hauptstadt ✓“";
    TExchangeQuestion numerical;
    numerical.Title = "Rechnen";
    numerical.Kind = TExchangeKind::Numerical;
    numerical.QuestionHtml = "<p>6 · 7?</p>";
    numerical.Answers = {{"42", 100, 0.5, ""}};
    numerical.GeneralFeedbackHtml = "<p>Einmaleins</p>";
    TExchangeQuestion description;
    description.Title = "Hinweis";
    description.Kind = TExchangeKind::Description;
    description.QuestionHtml = "<p>Lies genau.</p>";
    set.Questions = {tf, shortAnswer, numerical, description};
    TExchangeReport report;
    Import(file->Root, set, report);
    EXPECT_EQ(report.Questions, 4);

    TExchangeSet back = CatalogToExchange({file->Root}, report);
    ASSERT_EQ(back.Questions.size(), 4u);
    // True/false becomes multiple choice with Wahr/Falsch. Short answer and numerical become text
    // questions whose answer lists the right values, e.g. "paris. (50 %)" and "42 (± 0,5)"; the
    // wrong "Lyon" is not listed. A description becomes a text question without an answer.
    EXPECT_EQ(back.Questions[0].Kind, TExchangeKind::MultipleChoice);
    ASSERT_EQ(back.Questions[0].Answers.size(), 2u);
    EXPECT_EQ(back.Questions[0].Answers[0].Html, "<p>Wahr</p>");
    EXPECT_DOUBLE_EQ(back.Questions[0].Answers[0].Fraction, 100);
    EXPECT_EQ(back.Questions[0].Domains, (std::vector<std::string>{"Grundwissen", "Neues Thema"}));
    EXPECT_EQ(back.Questions[1].Title, "Hauptstadt ?");
    EXPECT_EQ(Plain(back.Questions[1].AnswerHtml), "Richtige Antworten: Paris, paris. (50 %)");
    EXPECT_EQ(Plain(back.Questions[2].AnswerHtml), "Richtige Antwort: 42 (± 0,5)");
    EXPECT_EQ(back.Questions[3].Kind, TExchangeKind::Text);
    EXPECT_EQ(back.Questions[3].AnswerHtml, "");
    EXPECT_EQ(ObjGetString(file->Root, Keys::berz).Bytes(), "12");

    // One converted line per question; several notes for the same question are joined with "; ".
    std::vector<std::string> converted = {
        "Frage 1 „Erde“: Wahr/Falsch-Frage als Mehrfachauswahl „Wahr“/„Falsch“; Bereich „Neues "
        "Thema“ neu angelegt",
        "Frage 2 „Hauptstadt ✓“: Titel: Zeichen, die der Katalog nicht darstellen kann, durch "
        "„?“ ersetzt; Kurzantwort als Textaufgabe mit den richtigen Antworten",
        "Frage 3 „Rechnen“: numerische Frage als Textaufgabe mit der richtigen Antwort",
        "Frage 4 „Hinweis“: Beschreibung als Aufgabe ohne Antwort",
    };
    // Answer feedback and general feedback have no place in the catalog and are reported as left
    // out.
    std::vector<std::string> leftOut = {
        "Frage 1 „Erde“: Rückmeldungen zu den Antworten",
        "Frage 3 „Rechnen“: allgemeine Rückmeldung",
    };
    EXPECT_EQ(report.Converted, converted);
    EXPECT_EQ(report.LeftOut, leftOut);

    // Without a free domain the name is left out.
    for (int j = 0; j < 16; ++j)
        ObjSetText(file->Root, Keys::bera + TTavKey(j), "B" + std::to_string(j));
    TExchangeSet one;
    one.Questions = {tf};
    // Clearing the feedback leaves the domains as the only loss; both go into a single line.
    one.Questions[0].Answers[0].FeedbackHtml.clear();
    TExchangeReport full;
    Import(file->Root, one, full);
    EXPECT_EQ(full.LeftOut,
              std::vector<std::string>{"Frage 1 „Erde“: Bereich „grundwissen“ (kein freier "
                                       "Bereich); Bereich „Neues Thema“ (kein freier Bereich)"});
}

TEST(CatalogExchange, ReferenceNumbersStayUnique)
{
    auto file = EmptyCatalog();
    // Reference numbers must be on before the import so that each imported node gets one.
    SetHasRefNos(file.get(), true);
    auto source = OpenExample();
    TExchangeReport report;
    TExchangeSet set = CatalogToExchange({source->Root}, report);
    Import(file->Root, set, report);
    Import(file->Root, set, report); // the same titles again: areas and topics are reused
    // A pair that insert() has already seen makes .second false, which flags a duplicate number.
    std::set<std::pair<uint32_t, uint16_t>> stamps;
    int questions = 0;
    std::function<void(TTavObj*)> walk = [&](TTavObj* node) {
        for (TTavObj* c = node->FirstChild(); c; c = c->Next) {
            if (!IsAreaTopicOrQuestion(c))
                continue;
            TTimeRef stamp = GetRefNo(c);
            EXPECT_FALSE(stamp.IsZero());
            EXPECT_TRUE(stamps.insert({stamp.Ticks, stamp.Years}).second);
            questions += IsQuestion(c);
            walk(c);
        }
    };
    walk(file->Root);
    // 80 is the 40 example questions imported twice: areas and topics are reused, but the
    // questions are added again.
    EXPECT_EQ(questions, 80);
}

TEST(CatalogExchange, UndoRestoresTheFileByteForByte)
{
    auto file = OpenTavDocument(Examples + "/Beispielkatalog.kat", TOpenMode::ReadOnly);
    // The file saved to bytes before the import is the baseline that undo must restore exactly.
    TBytes before = SaveToBytes(*file, true);
    TExchangeReport report;
    TExchangeSet set = CatalogToExchange({file->Root}, report);
    // Five questions are kept; the new category and the new domain make the import also create an
    // area, a topic and a domain, all of which undo must remove.
    set.Questions.resize(5);
    set.Questions[0].Category = {"Neues Gebiet", "Neues Thema"};
    set.Questions[1].Domains = {"Ganz neu"};
    // Clearing history makes undo index 0 the import's own step.
    file->Undo->ClearHistory();
    Import(file->Root, set, report);
    EXPECT_NE(SaveToBytes(*file, true), before);
    EXPECT_EQ(file->Undo->UndoName(0), "Importieren");
    file->Undo->Undo();
    EXPECT_EQ(SaveToBytes(*file, true), before);
}

TEST(CatalogExchange, CancelThrowsTheSilentAbort)
{
    // Reports cancellation once three questions are done. Done stays at 3, so the export asks
    // Cancelled after each progress step and stops before reporting any more.
    struct TCancel : IExchangeProgress {
        int Done = 0;
        void SetDone(int done) override { Done = done; }
        bool Cancelled() override { return Done >= 3; }
    } progress;
    auto file = OpenExample();
    TExchangeReport report;
    EXPECT_THROW(CatalogToExchange({file->Root}, report, &progress), EAbort);
    EXPECT_EQ(progress.Done, 3);
}

TEST(CatalogExchange, ExamQuestionsInTheirOrder)
{
    auto file = OpenTavDocument(Examples + "/Beispielarbeiten.arb", TOpenMode::ReadOnly);
    auto& collection = static_cast<TTavExam&>(*file);
    // The exam is the first root child with an 'A' number; the loop ends at null if there is none,
    // which the ASSERT catches.
    TTavObj* exam = collection.Root->FirstChild();
    while (exam && !TYPE_IS_NUMBERED(exam->Key, 'A'))
        exam = exam->Next;
    ASSERT_TRUE(exam);
    TExchangeReport report;
    TExchangeSet set = ExamToExchange(exam, report);
    // An exam exports as a test whose title is the exam's title.
    EXPECT_TRUE(set.AsTest);
    EXPECT_EQ(set.Title, ObjGetText(exam, Keys::titl));
    std::vector<std::string> expected;
    // The expected order is that of the exam's selection entries, each resolved through the
    // collection to its question.
    for (TTavObj* e = exam->FirstChild(); e; e = e->Next)
        if (IsSelectionEntry(e))
            expected.push_back(
                ObjGetText(collection.ResolveSelection(ReadExamSelection(e)), Keys::titl));
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> titles;
    for (const TExchangeQuestion& q : set.Questions)
        titles.push_back(q.Title);
    EXPECT_EQ(titles, expected);
    EXPECT_TRUE(report.LeftOut.empty());
}

} // namespace
