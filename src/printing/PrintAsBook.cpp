/*
 * Prints the questions under a catalog node as a book: each question in TavObjCompare order, with
 * area and topic headings where they change, its number, info lines, question text, a dotted
 * separator and its answer or answer boxes. The pages carry a header, footer and page number, and
 * a contents section numbered in Roman numerals follows. PrintCatalog resets the results and runs
 * a TJob, which owns the painter and the layout state: the current y, the body rectangle and the
 * last area and topic printed. TRichTextBands cuts rich texts into strips, and PrintBands places
 * them and breaks pages. Cancelling throws EAbort from CheckCancel, and any exception aborts the
 * printer job.
 */
#include "printing/PrintAsBook.h"

#include "printing/RichTextBands.h"
#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "shell/RichEditControl.h"
#include "store/CatalogNodes.h"
#include "store/DataErrors.h"
#include "store/RefNos.h"
#include "store/TavFile.h"
#include "store/TavObj.h"
#include "support/Errors.h"
#include "support/UserInteraction.h"
#include "textedit/McBox.h"
#include "textedit/PrintContext.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QString FromStored(const TStoredText& text)
{
    return QString::fromStdString(text.ToUtf8());
}

// A node's title as the book prints it: its title, else its description.
QString NodeTitle(TTavObj* node)
{
    return QString::fromStdString(ObjDescription(node));
}

// A font of the settings for the printer, with the height of "X" in it.
struct TPrintFont {
    QFont Font;
    int Height = 0;

    TPrintFont() = default;
    // Size is at least 1 point; flag bits 1, 2, 4 and 8 set bold, italic, underline and
    // strike-out. Rebuilding the font for the printer gives it the device's metrics, and Height is
    // QFontMetrics::height there, the advance DrawLines uses per line.
    TPrintFont(const TEasyFont& easy, QPaintDevice* device)
        : Font(QString::fromStdString(easy.Name), -1, -1, false)
    {
        Font.setPointSizeF(std::max<int>(easy.Size, 1));
        Font.setBold(easy.Flags & 1);
        Font.setItalic(easy.Flags & 2);
        Font.setUnderline(easy.Flags & 4);
        Font.setStrikeOut(easy.Flags & 8);
        Font = QFont(Font, device);
        Height = QFontMetrics(Font, device).height();
    }
};

} // namespace

std::vector<TTavObj*> BookQuestions(TTavObj* node)
{
    // The print and the count in DescribePrintRange use this same list of the questions
    // ExpandSelection finds for kind 'F', sorted by TavObjCompare.
    TTavObjs questions = ExpandSelection({node}, 'F');
    std::sort(questions.begin(), questions.end(),
              [](TTavObj* a, TTavObj* b) { return TavObjCompare(a, b) < 0; });
    return questions;
}

QString DescribePrintRange(TTavObj* node)
{
    if (!node)
        return {};
    // A root node is named by its type naming; any title follows after a colon, and a single
    // question gets no count.
    std::string text = node->Parent ? DescribeObject(node, false) : GetTypeNaming(node->Key, 1);
    TStoredText title = ObjGetString(node, Keys::titl);
    if (!title.empty())
        text += ": " + title.ToUtf8();
    if (!IsQuestion(node))
        text += ", " + std::to_string(BookQuestions(node).size()) + " Aufgaben";
    return QString::fromStdString(text);
}

struct TPrintAsBook::TJob {
    TPrintAsBook& Owner;
    QPrinter& Printer;
    TPrintAsBookSettings Settings;
    TTavObj* Root = nullptr;
    TPrintContext Context;
    QPainter Painter;
    TPrintFont HeaderFont, NumberFont, AreaFont, TopicFont, InfoFont;
    // LabelWidth is the widest info label; LabelColumn adds the ": " after it, where the info text
    // starts.
    int LabelWidth = 0, LabelColumn = 0;
    int AreaSpacing = 0, TopicSpacing = 0;
    // Body lies between the header and footer rules; TextColumn is Body without the number column
    // at its left.
    QRect Page, Body, TextColumn;
    int Y = 0;
    int BoxLeftShift = 0; // the text moves right of the boxes in answers
    // The painter's begin opens the first page, so NewPage calls newPage only once this is set.
    bool PageBegun = false;
    bool ContentsPage = false;
    // The area and topic whose headings were printed last; a question under another one prints new
    // headings.
    TTavObj* CurrentArea = nullptr;
    TTavObj* CurrentTopic = nullptr;
    TTavObj* Question = nullptr; // the question being printed
    int QuestionCounter = 0;
    // the hidden control of the texts; multiple-choice answers load into a
    // text edit, whose paragraph heights the boxes are built from
    std::unique_ptr<TTextDocumentRichEditWindow> Hidden = RichEditWindow();
    std::unique_ptr<TRichEditControl> BoxText;
    TMcBoxEntries Boxes;

    TJob(TPrintAsBook& owner, QPrinter& printer) : Owner(owner), Printer(printer) {}

    int Tx(int twips) const { return Context.TwipsToDeviceX(twips); }
    int Ty(int twips) const { return Context.TwipsToDeviceY(twips); }
    // Tx and Ty turn twips into device pixels; AtTop means nothing is drawn on the page yet, and
    // then spacing is skipped and no page break is forced.
    bool AtTop() const { return Y == Body.top(); }

    void SetUp(TTavObj* node);
    void Run(const std::vector<TTavObj*>& questions);
    void CheckCancel();
    void NewPage(TTavObj* question);
    QStringList WrapLines(const TPrintFont& font, const QString& text, int width) const;
    int TextHeight(const TPrintFont& font, const QString& text, int width) const;
    int DrawLines(const TPrintFont& font, int x, int width, const QString& text, int y);
    void DrawHeading(const TPrintFont& font, const QString& number, const QString& title);
    int InfoHeight(const QString& text) const;
    bool DrawInfo(const QString& label, const QString& text);
    void DrawDottedLine(int y, int x1, int x2);
    void DrawContentsLine(const TPrintFont& font, const QString& number, int page,
                          const QString& title, int pageColumn);
    void PrintQuestion(TTavObj* q);
    // The text in the hidden control, or in the text edit for boxes; an
    // empty text is replaced by `emptyText`.
    QTextDocument* LoadText(TTavObj* q, TTavKey key, const char* emptyText, bool boxes);
    // Prints strips [first, last) of the laid-out text from the current y on,
    // continuing on new pages; returns the bottom of the last band and tells
    // `firstDrawn` the top of the first.
    int PrintBands(TRichTextBands& bands, int first, int last,
                   const std::function<void(int)>& firstDrawn);
    void Separator();
    void PrintMultipleChoice(TTavObj* q);
    void PrintContents();
    QString InfoText(TTavObj* q, int flag) const;
};

void TPrintAsBook::TJob::CheckCancel()
{
    // With a progress object a cancel request throws EAbort, which PrintCatalog's handler turns
    // into an aborted job; without one, pending events are processed.
    if (Owner.FProgress) {
        if (Owner.FProgress->CancelRequested())
            throw EAbort();
    } else {
        QCoreApplication::processEvents();
    }
}

void TPrintAsBook::TJob::SetUp(TTavObj* node)
{
    Root = node;
    while (Root->Parent)
        Root = Root->Parent;
    LoadBookSettings(Settings, Root);
    Context.SetOutputDevice(&Printer);
    Context.SetReferenceDevice(&Printer);
    Context.SetMargins(QRect(QPoint(Tx(Settings.MarginLeft), Ty(Settings.MarginTop)),
                             QPoint(Tx(Settings.MarginRight), Ty(Settings.MarginBottom))));
    const TPrintAsBookSettings& s = Settings;
    HeaderFont = TPrintFont(s.HeaderFont, &Printer);
    NumberFont = TPrintFont(s.NumberFont, &Printer);
    AreaFont = TPrintFont(s.AreaFont, &Printer);
    TopicFont = TPrintFont(s.TopicFont, &Printer);
    InfoFont = TPrintFont(s.InfoFont, &Printer);
    QFontMetrics info(InfoFont.Font, &Printer);
    for (const TStoredText* label :
         {&s.TitleLabel, &s.CommentLabel, &s.DifficultyLabel, &s.DomainsLabel, &s.RefNoLabel})
        LabelWidth = std::max(LabelWidth, info.horizontalAdvance(FromStored(*label)));
    LabelColumn = LabelWidth + info.horizontalAdvance(QStringLiteral(": "));
    AreaSpacing = Ty(s.BeforeArea + s.AfterArea);
    TopicSpacing = Ty(s.BeforeTopic + s.AfterTopic);
    Page = Context.PageArea();
    Body = Page;
    // The body starts HeaderSpace plus 40 twips below the header text and ends FooterSpace plus 40
    // twips above the footer text.
    Body.setTop(Page.top() + Ty(s.HeaderSpace + 40) + HeaderFont.Height);
    Body.setBottom(Page.bottom() - Ty(s.FooterSpace + 40) - HeaderFont.Height);
    TextColumn = Body;
    TextColumn.setLeft(Body.left() + Tx(s.NumberDistance));
    // Margins that leave no body height or no text width stop the print here, before the painter
    // begins.
    if (Body.height() <= 0 || TextColumn.width() <= 0)
        throw ETavError("Die Seitenränder lassen keinen Platz für den Text.");
    Y = Body.top();
}

void TPrintAsBook::TJob::NewPage(TTavObj* question)
{
    // Only pages after the first need newPage; question pages and contents pages count in separate
    // counters.
    if (PageBegun && !Printer.newPage())
        throw ETavError("Die Seite konnte nicht begonnen werden.");
    PageBegun = true;
    ContentsPage = !question;
    int number = ContentsPage ? ++Owner.FContentsPages : ++Owner.FBookPages;
    Painter.setBackgroundMode(Qt::TransparentMode);
    Painter.setFont(HeaderFont.Font);
    Painter.setPen(Qt::black);
    QRect header(Page.left(), Page.top(), Page.width(), HeaderFont.Height);
    QString left, right;
    // A question page shows its area's title on the left and its topic's on the right; a contents
    // page shows the configured headers.
    if (question) {
        TTavObj* topic = question->Parent;
        left = NodeTitle(topic ? topic->Parent : nullptr);
        right = NodeTitle(topic);
    } else {
        left = FromStored(Settings.ContentsHeaderLeft);
        right = FromStored(Settings.ContentsHeaderRight);
    }
    Painter.drawText(header, Qt::AlignLeft | Qt::AlignTop, left);
    Painter.drawText(header, Qt::AlignRight | Qt::AlignTop, right);
    QRect footer(Page.left(), Page.bottom() + 1 - HeaderFont.Height, Page.width(),
                 HeaderFont.Height);
    Painter.drawText(footer, Qt::AlignLeft | Qt::AlignTop, NodeTitle(Root));
    // Contents pages are numbered in Roman numerals, book pages in digits.
    Painter.drawText(footer, Qt::AlignRight | Qt::AlignTop,
                     ContentsPage ? QString::fromStdString(RomanNumber(number, true))
                                  : QString::number(number));
    // Both rules are 15 twips thick but at least one pixel: one 25 twips below the header text,
    // one 40 twips above the footer text.
    int thickness = std::max(1, Ty(15));
    Painter.fillRect(
        QRect(Page.left(), Page.top() + HeaderFont.Height + Ty(25), Page.width(), thickness),
        Qt::black);
    Painter.fillRect(
        QRect(Page.left(), Page.bottom() + 1 - Ty(40) - HeaderFont.Height, Page.width(), thickness),
        Qt::black);
    Y = Body.top();
}

QStringList TPrintAsBook::TJob::WrapLines(const TPrintFont& font, const QString& text,
                                          int width) const
{
    QFontMetrics fm(font.Font, &Printer);
    QStringList lines;
    QString rest = text.trimmed();
    // Greedy wrapping at blanks only: each line is the longest prefix that ends before a blank or
    // at the end and fits. "aa bb cc" fitting only up to "aa bb" gives "aa bb", then "cc". A first
    // word wider than `width` becomes a line of its own; empty or blank text gives no lines.
    while (!rest.isEmpty()) {
        // the longest prefix that ends before a blank or at the end and fits
        int take = -1;
        for (int i = 0; i <= rest.size(); ++i) {
            if (i < rest.size() && rest[i] != QLatin1Char(' '))
                continue;
            if (take >= 0 && fm.horizontalAdvance(rest.left(i)) > width)
                break;
            take = i;
            if (fm.horizontalAdvance(rest.left(i)) > width)
                break; // the first word alone is wider
        }
        if (take <= 0)
            take = int(rest.size());
        QString line = rest.left(take);
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        lines << line;
        rest = rest.mid(take).trimmed();
    }
    return lines;
}

int TPrintAsBook::TJob::TextHeight(const TPrintFont& font, const QString& text, int width) const
{
    // At least one line, so an empty text still takes the font's height.
    return std::max<int>(1, int(WrapLines(font, text, width).size())) * font.Height;
}

// Returns the y below the last line; empty text draws nothing and returns y.
int TPrintAsBook::TJob::DrawLines(const TPrintFont& font, int x, int width, const QString& text,
                                  int y)
{
    Painter.setFont(font.Font);
    for (const QString& line : WrapLines(font, text, width)) {
        Painter.drawText(QRect(x, y, width, font.Height), Qt::AlignLeft | Qt::AlignTop, line);
        y += font.Height;
    }
    return y;
}

void TPrintAsBook::TJob::DrawHeading(const TPrintFont& font, const QString& number,
                                     const QString& title)
{
    // The number sits left of the text column, unclipped; only a title moves Y, so after an empty
    // title the next output begins on the number's line.
    Painter.setFont(font.Font);
    Painter.drawText(QRect(Body.left(), Y, TextColumn.left() - Body.left(), font.Height),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, number);
    if (!title.isEmpty())
        Y = DrawLines(font, TextColumn.left(), TextColumn.width(), title, Y);
}

int TPrintAsBook::TJob::InfoHeight(const QString& text) const
{
    return text.isEmpty() ? 0 : TextHeight(InfoFont, text, TextColumn.width() - LabelColumn);
}

bool TPrintAsBook::TJob::DrawInfo(const QString& label, const QString& text)
{
    if (text.isEmpty())
        return false;
    // A block that does not fit goes to a new page, unless the page is still empty.
    if (Y + InfoHeight(text) > Body.bottom() && !AtTop())
        NewPage(Question);
    Painter.setFont(InfoFont.Font);
    int left = TextColumn.left();
    Painter.drawText(QRect(left, Y, LabelWidth, InfoFont.Height), Qt::AlignLeft, label);
    Painter.drawText(QRect(left + LabelWidth, Y, LabelColumn - LabelWidth, InfoFont.Height),
                     Qt::AlignLeft | Qt::TextDontClip, QStringLiteral(": "));
    Y = DrawLines(InfoFont, left + LabelColumn, TextColumn.width() - LabelColumn, text, Y);
    return true;
}

void TPrintAsBook::TJob::DrawDottedLine(int y, int x1, int x2)
{
    // Squares of 15 twips every 45 twips, centered on y, kept at least one pixel apart at any
    // resolution.
    int size = std::max(1, Tx(15));
    int step = std::max(size + 1, Tx(45));
    for (int x = x1; x + size <= x2; x += step)
        Painter.fillRect(QRect(x, y - size / 2, size, size), Qt::black);
}

QString TPrintAsBook::TJob::InfoText(TTavObj* q, int flag) const
{
    // An empty result means the info is absent, and DrawInfo prints nothing for it.
    switch (flag) {
    case biTitle:
        return FromStored(ObjGetString(q, Keys::titl));
    case biRefNo: {
        TTimeRef stamp = GetRefNo(q);
        // A reference of zero ticks and zero years counts as none.
        if (stamp.Ticks == 0 && stamp.Years == 0)
            return {};
        return QString::fromStdString(TimeRefMakeDisplay(stamp));
    }
    case biComment:
        return FromStored(ObjGetString(q, Keys::kmnt));
    case biDifficulty: {
        int64_t grade = ObjGetInteger(q, Keys::grad, 0);
        return grade > 0 ? QString::number(grade) : QString();
    }
    case biDomains: {
        // Each of the low 16 bits of berx is one domain. With full names it shows the root's name
        // for it, or its 1-based number in parentheses. Otherwise it shows the matching character
        // of the domain characters, skipped if there is none.
        uint32_t bits = uint32_t(ObjGetInteger(q, Keys::berx, 0));
        QStringList parts;
        TStoredText chars = GetDomainChars(q, 1, 0xFFFF);
        for (int i = 0; i < 16; ++i) {
            if (!(bits & (1u << i)))
                continue;
            if (Settings.InfoFlags & biFullDomainNames) {
                TTavKey key = MakeKey("bera") + TTavKey(i);
                QString name = FromStored(ObjGetString(Root, key));
                parts << (name.isEmpty() ? QStringLiteral("(%1)").arg(i + 1) : name);
            } else if (size_t(i) < chars.size()) {
                parts << FromStored(TStoredText::FromBytes(chars.Bytes().substr(size_t(i), 1)));
            }
        }
        return parts.join(Settings.InfoFlags & biFullDomainNames ? QStringLiteral(", ")
                                                                 : QStringLiteral(" "));
    }
    }
    return {};
}

QTextDocument* TPrintAsBook::TJob::LoadText(TTavObj* q, TTavKey key, const char* emptyText,
                                            bool boxes)
{
    // The box control is created for the first multiple-choice answer and then reused.
    if (boxes && !BoxText)
        BoxText = std::make_unique<TRichEditControl>();
    IRichEditWindow& window = boxes ? static_cast<IRichEditWindow&>(*BoxText) : *Hidden;
    QTextDocument* document = boxes ? BoxText->document() : Hidden->Document();
    try {
        LoadFullTextIntoMemo(window, q, key);
    } catch (const ETavError& e) {
        // one damaged text does not cost the book: the question keeps its
        // place with a note, and the end of the print lists it
        if (std::find(Owner.FUnreadableQuestions.begin(), Owner.FUnreadableQuestions.end(), q) ==
            Owner.FUnreadableQuestions.end()) {
            Owner.FUnreadableQuestions.push_back(q);
            Owner.FUnreadable.push_back(UnreadableQuestionLine(q, e.what()));
        }
        // The note replaces whatever the failed load left, and the error is not passed on.
        window.Clear();
        document->setPlainText(
            QStringLiteral("(Text nicht lesbar: %1)").arg(QString::fromUtf8(e.what())));
        return document;
    }
    // A text with no embedded objects and only blanks prints `emptyText` instead.
    if (window.GetObjectCount() == 0 && document->toPlainText().trimmed().isEmpty())
        document->setPlainText(QString::fromUtf8(emptyText));
    return document;
}

int TPrintAsBook::TJob::PrintBands(TRichTextBands& bands, int first, int last,
                                   const std::function<void(int)>& firstDrawn)
{
    // With no strips in the range, Y is returned unchanged.
    int bottom = Y;
    // Each pass fits as many strips as the rest of the page holds; a pass after the first starts a
    // new page, because the strips left did not fit.
    for (bool firstBand = true; first < last; firstBand = false) {
        if (!firstBand)
            NewPage(Question);
        int n = bands.Fitting(first, last, Body.bottom() - Y);
        // If nothing fits below existing content, it retries on a fresh page.
        if (n == 0 && !AtTop()) {
            NewPage(Question);
            n = bands.Fitting(first, last, Body.bottom() - Y);
        }
        double shrink = 1;
        if (n == 0) {
            // taller than a whole page: scaled down to the page
            n = 1;
            // A single strip taller than the body: a rest of 5000 pixels and a strip of 8000 draw
            // at 0.625.
            shrink = double(Body.bottom() - Y) / std::max(1, bands.Height(first, first + 1));
        }
        int top = Y;
        bottom = top + bands.Draw(Painter, first, first + n, TextColumn.left() + BoxLeftShift, top,
                                  shrink);
        // firstDrawn gets the top of the first strip as drawn, after any break, so the caller can
        // align a box with it.
        if (firstBand && firstDrawn)
            firstDrawn(top);
        first += n;
    }
    return bottom;
}

void TPrintAsBook::TJob::Separator()
{
    // Y moves by the gap and the dotted line sits in its middle: gap 300 from y 1000 gives y 1300
    // and the line at 1150. A gap reaching the body's bottom puts the line at the top of a new
    // page with half the gap below it.
    int between = Ty(Settings.BetweenQuestionAndAnswer);
    Y += between;
    if (Y < Body.bottom()) {
        DrawDottedLine(Y - between / 2, TextColumn.left(), TextColumn.right());
    } else {
        NewPage(Question);
        DrawDottedLine(Y, TextColumn.left(), TextColumn.right());
        Y += between / 2;
    }
}

void TPrintAsBook::TJob::PrintQuestion(TTavObj* q)
{
    Question = q;
    ++QuestionCounter;
    if (Owner.FProgress)
        Owner.FProgress->SetPosition(QuestionCounter);
    if (!PageBegun)
        NewPage(q);
    TTavObj* topic = q->Parent;
    TTavObj* area = topic ? topic->Parent : nullptr;
    const TPrintAsBookSettings& s = Settings;
    // The question text is laid out at the text column's width in twips and at the device
    // resolution.
    auto text = std::make_unique<TRichTextBands>(*LoadText(q, Keys::frag, "(keine Frage)", false),
                                                 Context.DeviceXToTwips(TextColumn.width()),
                                                 Context.Resolution().width(),
                                                 Context.Resolution().height());
    const int infoFlags[] = {biTitle, biRefNo, biComment, biDifficulty, biDomains};
    auto infoLabel = [&s](int flag) -> const TStoredText& {
        return flag == biTitle        ? s.TitleLabel
               : flag == biRefNo      ? s.RefNoLabel
               : flag == biComment    ? s.CommentLabel
               : flag == biDifficulty ? s.DifficultyLabel
                                      : s.DomainsLabel;
    };
    // The first enabled info that has any text; below it decides whether the question's start
    // fits.
    QString firstInfo;
    for (int flag : infoFlags)
        if ((s.InfoFlags & flag) && firstInfo.isEmpty())
            firstInfo = InfoText(q, flag);
    // keep the headings and the number with the start of the question
    if (!AtTop()) {
        // Keeps headings, number and the first info line (or, without info, the question's first
        // strip) on one page: needed is the spacing plus the heights of the headings that change.
        int needed = Ty(s.BeforeQuestion);
        if (area != CurrentArea)
            needed += TextHeight(AreaFont, NodeTitle(area), TextColumn.width()) + AreaSpacing;
        if (area != CurrentArea || topic != CurrentTopic)
            needed += TextHeight(TopicFont, NodeTitle(topic), TextColumn.width()) + TopicSpacing;
        int rest = Body.bottom() - Y - needed;
        if (NumberFont.Height >= rest)
            NewPage(q);
        else if (!firstInfo.isEmpty() ? InfoHeight(firstInfo) >= rest : text->Height(0, 1) > rest)
            NewPage(q);
    }
    // A new area clears the topic, so its topic heading always follows.
    if (area != CurrentArea) {
        CurrentArea = area;
        CurrentTopic = nullptr;
        if (!AtTop())
            Y += Ty(s.BeforeArea);
        DrawHeading(AreaFont, QString::number(area->IndexOfKind() + 1), NodeTitle(area));
        Y += Ty(s.AfterArea);
        if (Owner.FProgress)
            Owner.FProgress->SetAreaTitle(NodeTitle(area));
    }
    if (topic != CurrentTopic) {
        CurrentTopic = topic;
        if (!AtTop())
            Y += Ty(s.BeforeTopic);
        DrawHeading(
            TopicFont,
            QStringLiteral("%1.%2").arg(area->IndexOfKind() + 1).arg(topic->IndexOfKind() + 1),
            NodeTitle(topic));
        Y += Ty(s.AfterTopic);
        if (Owner.FProgress)
            Owner.FProgress->SetTopicTitle(NodeTitle(topic));
        // The contents entry records the book page on which the topic heading stands.
        Owner.FContents.push_back({topic, Owner.FBookPages});
    }
    if (!AtTop())
        Y += Ty(s.BeforeQuestion);
    // The number is a heading without a title, so Y stays on its line.
    DrawHeading(NumberFont,
                QStringLiteral("%1.%2.%3")
                    .arg(area->IndexOfKind() + 1)
                    .arg(topic->IndexOfKind() + 1)
                    .arg(q->IndexOfKind() + 1),
                QString());
    bool infoPrinted = false;
    for (int flag : infoFlags)
        if (s.InfoFlags & flag)
            infoPrinted |= DrawInfo(FromStored(infoLabel(flag)), InfoText(q, flag));
    // The separator follows the info block only when some info was printed.
    if (infoPrinted)
        Separator();
    int page = Owner.FBookPages;
    // Without info the text began on the number's line, so Y ends at least one number line lower:
    // Y 1000, number height 60 and a 40-pixel text on the same page give 1060. A text that crossed
    // to another page keeps its own bottom.
    int minimumY = infoPrinted ? 0 : Y + NumberFont.Height;
    int bottom = PrintBands(*text, 0, text->StripsOfBlocks(0, text->BlockCount()).second, {});
    Y = page == Owner.FBookPages ? std::max(bottom, minimumY) : bottom;
    // The bands are released before LoadText refills the hidden control with the answer.
    text.reset();

    // Multiple-choice answers replace the separator and the answer text with boxes.
    if (HasChild(q, Keys::mcls)) {
        PrintMultipleChoice(q);
        return;
    }
    Separator();
    // If the separator reached the body's bottom, the answer starts on a new page.
    if (Y >= Body.bottom())
        NewPage(q);
    TRichTextBands answer(*LoadText(q, Keys::antw, "(keine Antwort)", false),
                          Context.DeviceXToTwips(TextColumn.width()), Context.Resolution().width(),
                          Context.Resolution().height());
    Y = PrintBands(answer, 0, answer.StripsOfBlocks(0, answer.BlockCount()).second, {}) +
        Ty(s.AfterQuestion);
}

void TPrintAsBook::TJob::PrintMultipleChoice(TTavObj* q)
{
    const TPrintAsBookSettings& s = Settings;
    // Only the gap is added here, with no dotted separator.
    Y += Ty(s.BetweenQuestionAndAnswer);
    int boxWidth = Tx(s.BoxWidth), boxHeight = Ty(s.BoxHeight);
    // PrintBands shifts the answer text right of the boxes until the shift is reset at the end.
    BoxLeftShift = boxWidth + Tx(s.BoxDistance);
    QTextDocument* document = LoadText(q, Keys::antw, "(keine Antwort)", true);
    // The entries come from the paragraphs of the box control, their states from the question
    // node.
    Boxes.BuildFromText(*BoxText);
    Boxes.LoadFromNode(q);
    TRichTextBands bands(*document, Context.DeviceXToTwips(TextColumn.width() - BoxLeftShift),
                         Context.Resolution().width(), Context.Resolution().height());
    // At least one pass, so an answer without entries still prints its text, with no box.
    int count = std::max(1, Boxes.Count());
    QPen pen(Qt::black, std::max(1, Tx(s.BoxStroke)));
    pen.setJoinStyle(Qt::MiterJoin);
    for (int j = 0; j < count; ++j) {
        if (Y + boxHeight > Body.bottom())
            NewPage(q);
        // State 2, also used past the entries, draws no box; 1 draws a crossed box, any other
        // state an empty one.
        int state = j < Boxes.Count() ? Boxes.GetEntry(j).State : 2;
        // Entry j takes the strips of block j; the last entry takes every remaining block.
        auto [first, last] = bands.StripsOfBlocks(j, j + 1 < count ? j + 1 : bands.BlockCount());
        int boxBottom = 0;
        int bottom = PrintBands(bands, first, last, [&](int top) {
            if (state == 2)
                return;
            QRect box(TextColumn.left(), top, boxWidth, boxHeight);
            Painter.save();
            Painter.setPen(pen);
            Painter.setBrush(Qt::NoBrush);
            Painter.drawRect(box);
            if (state == 1) {
                Painter.drawLine(box.topLeft(), box.bottomRight());
                Painter.drawLine(box.topRight(), box.bottomLeft());
            }
            Painter.restore();
            boxBottom = top + boxHeight;
        });
        // The box can be taller than its text, so the next entry starts below both.
        Y = std::max(bottom, boxBottom);
        if (j + 1 < count)
            Y += Ty(s.BetweenAnswers);
    }
    BoxLeftShift = 0;
    Y += Ty(s.AfterQuestion);
}

void TPrintAsBook::TJob::DrawContentsLine(const TPrintFont& font, const QString& number, int page,
                                          const QString& title, int pageColumn)
{
    QFontMetrics fm(font.Font, &Printer);
    Painter.setFont(font.Font);
    Painter.drawText(QRect(Body.left(), Y, TextColumn.left() - Body.left(), font.Height),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, number);
    QString pageText = QString::number(page);
    int width = std::max(1, TextColumn.width() - pageColumn);
    // The page number is right-aligned on the title's first line and the title wraps in the width
    // left of the page column. The leader runs from half a space after that first line to half a
    // space before the number.
    QStringList lines = WrapLines(font, title, width);
    Painter.drawText(QRect(TextColumn.left(), Y, TextColumn.width(), font.Height),
                     Qt::AlignRight | Qt::AlignTop, pageText);
    // the leader from after the title's first line to half a space before the number
    int halfSpace = fm.horizontalAdvance(QLatin1Char(' ')) / 2;
    int x = TextColumn.left() + (lines.isEmpty() ? 0 : fm.horizontalAdvance(lines[0])) + halfSpace;
    int end = TextColumn.right() + 1 - fm.horizontalAdvance(pageText) - halfSpace;
    // Dots are set in runs of 32, 16, 8, 4, 2 and 1, each as often as fits: room for 45 dots takes
    // 32 + 8 + 4 + 1.
    for (int run = 32; run >= 1; run /= 2) {
        QString dots(run, QLatin1Char('.'));
        int w = fm.horizontalAdvance(dots);
        for (; w > 0 && x + w <= end; x += w)
            Painter.drawText(QPoint(x, Y + fm.ascent()), dots);
    }
    Y = DrawLines(font, TextColumn.left(), width, title, Y);
    // An empty title gives no lines, so one line is added for the number.
    if (lines.isEmpty())
        Y += font.Height;
}

void TPrintAsBook::TJob::PrintContents()
{
    const std::vector<TBookContentsEntry>& entries = Owner.FContents;
    // No contents for fewer than two entries or for a single question.
    if (entries.size() < 2 || QuestionCounter <= 1)
        return;
    const TPrintAsBookSettings& s = Settings;
    Question = nullptr;
    // Contents pages follow the book and have their own Roman numbering.
    NewPage(nullptr);
    if (Owner.FProgress)
        Owner.FProgress->SetPhase(QStringLiteral("Drucke Verzeichnis..."), false);
    TPrintFont areaFont(s.ContentsAreaFont, &Printer), topicFont(s.ContentsTopicFont, &Printer);
    QString last = QString::number(Owner.FBookPages);
    // The page column is as wide as the last book page number in the wider of both fonts.
    int pageColumn = std::max(QFontMetrics(areaFont.Font, &Printer).horizontalAdvance(last),
                              QFontMetrics(topicFont.Font, &Printer).horizontalAdvance(last));
    int width = std::max(1, TextColumn.width() - pageColumn);
    TTavObj* area = nullptr;
    for (const TBookContentsEntry& entry : entries) {
        CheckCancel();
        TTavObj* entryArea = entry.Topic->Parent;
        bool newArea = entryArea != area;
        // Keeps each topic line, with its area line when the area changes, from being split off at
        // the bottom of a page.
        if (!AtTop()) {
            int needed = TextHeight(topicFont, NodeTitle(entry.Topic), width);
            needed += newArea ? TextHeight(areaFont, NodeTitle(entryArea), width) +
                                    Ty(s.BeforeContentsArea) + Ty(s.AfterContentsArea)
                              : Ty(s.BetweenContentsTopics);
            if (Y + needed > Body.bottom())
                NewPage(nullptr);
        }
        int areaNumber = entryArea->IndexOfKind() + 1;
        if (newArea) {
            area = entryArea;
            if (!AtTop())
                Y += Ty(s.BeforeContentsArea);
            // An area line shows the page of its first topic.
            DrawContentsLine(areaFont, QString::number(areaNumber), entry.Page,
                             NodeTitle(entryArea), pageColumn);
            Y += Ty(s.AfterContentsArea);
        } else if (!AtTop()) {
            Y += Ty(s.BetweenContentsTopics);
        }
        DrawContentsLine(
            topicFont, QStringLiteral("%1.%2").arg(areaNumber).arg(entry.Topic->IndexOfKind() + 1),
            entry.Page, NodeTitle(entry.Topic), pageColumn);
    }
}

void TPrintAsBook::TJob::Run(const std::vector<TTavObj*>& questions)
{
    if (Owner.FProgress) {
        Owner.FProgress->SetPhase(QStringLiteral("Drucke Aufgaben..."), false);
        Owner.FProgress->SetTotal(int(questions.size()));
    }
    for (TTavObj* q : questions) {
        CheckCancel();
        PrintQuestion(q);
    }
    // The contents come after every question, since they need the final page numbers.
    PrintContents();
    CheckCancel();
    if (Owner.FProgress)
        Owner.FProgress->SetPhase(QStringLiteral("Ausdruck wird beendet..."), true);
}

TPrintAsBook::TPrintAsBook(QPrinter& printer, IBookProgress* progress)
    : FPrinter(printer), FProgress(progress)
{
}

TPrintAsBook::~TPrintAsBook() = default;

void TPrintAsBook::PrintCatalog(TTavObj* node)
{
    std::vector<TTavObj*> questions = BookQuestions(node);
    // Nothing is reset or started when the node holds no questions.
    if (questions.empty())
        throw ETavError("In dem markierten Bereich befinden sich keine Fragen!");
    FBookPages = FContentsPages = 0;
    FContents.clear();
    FUnreadable.clear();
    FUnreadableQuestions.clear();
    // A root node of a file is named by the file's display name.
    std::string title =
        node->Parent || !node->File ? DescribeObject(node, false) : node->File->DisplayName();
    FPrinter.setDocName(QString::fromStdString(title));
    bool pdf = FPrinter.outputFormat() == QPrinter::PdfFormat;
    // a PDF page has no unprintable border: the margins are the book's own
    struct TFullPage {
        QPrinter& Printer;
        bool Old;
        // Restores the printer's full-page setting on every way out of PrintCatalog, thrown
        // exceptions included.
        ~TFullPage() { Printer.setFullPage(Old); }
    } fullPage{FPrinter, FPrinter.fullPage()};
    if (pdf)
        FPrinter.setFullPage(true);
    auto job = std::make_unique<TJob>(*this, FPrinter);
    // SetUp reads the printer's metrics and can throw before the painter begins.
    job->SetUp(node);
    if (!job->Painter.begin(&FPrinter))
        throw ETavError("Der Druckauftrag konnte nicht gestartet werden.");
    // FJob points at the running job only while Run executes.
    FJob = job.get();
    try {
        job->Run(questions);
        job->Painter.end();
    } catch (...) {
        // Any failure, a cancel included, aborts the job, ends the painter and removes a PDF
        // written to a file, then is passed on.
        FPrinter.abort();
        job->Painter.end();
        FJob = nullptr;
        if (pdf && !FPrinter.outputFileName().isEmpty())
            QFile::remove(FPrinter.outputFileName());
        throw;
    }
    FJob = nullptr;
    // Unreadable texts are reported only after a complete print.
    if (!FUnreadable.empty())
        UserInteraction().Message(
            TMsgKind::Warning,
            "Das Buch wurde gedruckt; an Stelle unlesbarer Texte steht ein Hinweis.\n\n" +
                UnreadableQuestionsSummary(FUnreadable),
            TMsgButtons::Ok);
}

const std::vector<std::string>& TPrintAsBook::Unreadable() const
{
    return FUnreadable;
}

int TPrintAsBook::BookPages() const
{
    return FBookPages;
}

int TPrintAsBook::ContentsPages() const
{
    return FContentsPages;
}

const std::vector<TBookContentsEntry>& TPrintAsBook::ContentsEntries() const
{
    return FContents;
}
