/*
 * Composes an exam's question and solution sheets on a hidden rich-edit control and saves each as
 * a rich text of the target node. BuildExamText loads the header, resolves each selection entry to
 * a catalog question for AddQuestion, appends the footer and saves. AddQuestion inserts the number
 * and texts through a TComposer, which treats the caret as its insertion point. It then reworks
 * the indents, tabs, boxes and bullets of the new paragraphs. GenerateExamTexts runs both builds
 * in one transaction of the target's file.
 */
#include "printing/ExamSheets.h"

#include "richedit/RichEditWindow.h"
#include "richtext/RichTextStorage.h"
#include "richtext/TextBlocks.h"
#include "store/DataErrors.h"
#include "store/ExamSelection.h"
#include "store/RefNos.h"
#include "store/TavExam.h"
#include "store/TavFile.h"
#include "store/TavObj.h"
#include "store/TavValues.h"
#include "support/Errors.h"
#include "support/Stream.h"

#include <QFontDatabase>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int MaxTabStops = 32;
constexpr char16_t ParagraphBreak = u'\r';

// The editing steps of the composition on the hidden control.
class TComposer {
public:
    // Bullet and Box copy the root's stdf font and change only face and character set, so they
    // keep the text size; Paragraph writes every paragraph attribute at its default.
    TComposer(IRichEditWindow& window, TTavObj* exam) : W(window)
    {
        TTavObj* root = exam && exam->File ? exam->File->Root : nullptr;
        SetCharFormatFromLogFont(Standard, ObjGetFont(root, Keys::stdf));
        Paragraph.Mask = PFM_ALL;
        Paragraph.NumberingStart = 1;
        Bullet = Standard;
        Bullet.Mask |= CFM_FACE | CFM_CHARSET;
        Bullet.FaceName = QStringLiteral("Symbol");
        Bullet.CharSet = 2; // symbol character set
        Box = Standard;
        Box.Mask |= CFM_FACE | CFM_CHARSET;
        Box.FaceName = QString::fromUtf8(BoxFontFace);
        Box.CharSet = 1; // default character set
    }

    int Caret()
    {
        int s = 0, e = 0;
        W.GetSelection(s, e);
        return s;
    }
    void SelToEnd() { W.SetSelection(-1, -1); }
    // Inserts at the caret and puts the caret after the insertion.
    void Replace(const QString& text)
    {
        // The text goes in as raw UTF-16, two bytes per code unit, replacing the selection; the
        // caret then moves on by the code-unit count.
        int start = Caret();
        TMemoryStream stream;
        stream.WriteBuffer(text.utf16(), int64_t(text.size()) * 2);
        stream.Seek(0, TSeekOrigin::Beginning);
        W.StreamIn(stream, SF_TEXT | SF_UNICODE | SFF_SELECTION);
        int end = start + int(text.size());
        W.SetSelection(end, end);
    }
    // Adds a break unless the caret is at 0 or already follows one, so repeated calls never leave
    // an empty paragraph.
    void CrIf()
    {
        int caret = Caret();
        if (caret > 0 && W.GetTextRange(caret - 1, caret) != QString(QChar(ParagraphBreak)))
            Replace(QString(QChar(ParagraphBreak)));
    }
    void DefaultFormat()
    {
        W.SetParaFormat(Paragraph);
        W.SetSelectionCharFormat(Standard);
    }
    void AddOne(TTavObj* question, TTavKey key)
    {
        int noted = Caret();
        AddTextToMemo(W, question, key);
        // placing the pictures moves the caret; keep it after the text
        int tail = W.GetTextLength() - Caret();
        LoadGraphicsIntoMemo(W, question, PictureTagFromObjectKey(key), noted);
        // Puts the caret back at the same distance from the end: length 100 with caret 80 gives
        // tail 20, and 3 picture characters inserted before it give 103 - 20 = 83.
        int caret = W.GetTextLength() - tail;
        W.SetSelection(caret, caret);
        DefaultFormat();
        CrIf();
    }
    // Appends `text` as its own paragraph and right-aligns only that one; an empty text still
    // gives an empty paragraph.
    void AddRightPar(const QString& text)
    {
        SelToEnd();
        DefaultFormat();
        int start = Caret();
        Replace(text + QChar(ParagraphBreak));
        W.SetSelection(start, start);
        TParaFormat right;
        right.Mask = PFM_ALIGNMENT;
        right.Alignment = PFA_RIGHT;
        W.SetParaFormat(right);
    }
    // The first character of every paragraph from `start` to `end`; the
    // empty paragraph after the final break is dropped.
    std::vector<int> ParagraphStarts(int start, int end)
    {
        // From 10 over "ab\rc\r" the breaks add 13 and 15, and 15 is dropped, leaving {10, 13}.
        // The range is expected to end with a break, as AddOne's closing CrIf leaves it.
        std::vector<int> starts{start};
        QString text = W.GetTextRange(start, end);
        for (int i = 0; i < text.size(); ++i)
            if (text[i] == QChar(ParagraphBreak))
                starts.push_back(start + i + 1);
        if (starts.size() >= 2)
            starts.pop_back();
        return starts;
    }

    IRichEditWindow& W;
    TCharFormat Standard;
    TCharFormat Bullet;
    TCharFormat Box;
    TParaFormat Paragraph;
};

QString Latin1Text(const TStoredText& text)
{
    return QString::fromUtf8(text.ToUtf8());
}

} // namespace

bool RegisterBoxFont()
{
    // Runs once per process, so a failed load is not retried; addApplicationFont returns -1 on
    // failure.
    static const bool registered = [] {
        Q_INIT_RESOURCE(fonts);
        return QFontDatabase::addApplicationFont(
                   QStringLiteral(":/fonts/QuorvatAnkreuzkaestchen.ttf")) >= 0;
    }();
    return registered;
}

void TTavDocument::AddQuestion(IRichEditWindow& window, int number, bool questionSheet,
                               TTavObj* question, TTavObj* exam)
{
    if (!question)
        return;
    TComposer c(window, exam);
    // A fresh default-formatted paragraph, then Layout.Spacing empty ones before every question
    // numbered above 1, so none before number -1 either.
    c.CrIf();
    c.DefaultFormat();
    if (number > 1)
        for (int i = 0; i < Layout.Spacing; ++i)
            c.Replace(QString(QChar(ParagraphBreak)));

    int questionStart = c.Caret();
    QString numberText;
    // No number when the number indent is 0; -1 gives the 1-based area, topic and question
    // positions, with 0 for a missing parent.
    if (Layout.NumberIndent != 0) {
        if (number == -1) {
            TTavObj* topic = question->Parent;
            TTavObj* area = topic ? topic->Parent : nullptr;
            numberText = QStringLiteral("%1.%2.%3\t")
                             .arg(area ? area->IndexOfKind() + 1 : 0)
                             .arg(topic ? topic->IndexOfKind() + 1 : 0)
                             .arg(question->IndexOfKind() + 1);
        } else {
            numberText = QStringLiteral("%1.\t").arg(number);
        }
    }
    if (!numberText.isEmpty())
        c.Replace(numberText);

    // A multiple-choice question (it has mcls) shows both texts on both sheets; otherwise each
    // sheet shows only its own text.
    TTavObj* mcls = Child(question, Keys::mcls);
    if (mcls || questionSheet)
        c.AddOne(question, Keys::frag);
    if (mcls || !questionSheet)
        c.AddOne(question, Keys::antw);

    std::vector<int> starts = c.ParagraphStarts(questionStart, c.Caret());
    // Kind 3, a plain paragraph, is the default. The mcls bytes set the kinds of the last
    // paragraphs, aligned at the end: 5 paragraphs and bytes {0, 1, 2} give {3, 3, 0, 1, 2}, and
    // surplus leading bytes are ignored.
    std::vector<uint8_t> kinds(starts.size(), 3);
    if (mcls) {
        const uint8_t* data = mcls->GetData();
        size_t d = size_t(std::max(0, mcls->GetSize()));
        size_t n = std::min(d, kinds.size());
        for (size_t i = 0; i < n; ++i)
            kinds[kinds.size() - n + i] = data[d - n + i];
    }
    // The first paragraph is the numbered line whatever the data says.
    kinds[0] = 4;

    const int32_t L = Layout.BoxLeft, B = Layout.BoxIndent, N = Layout.NumberIndent;
    // Walks backwards, so characters inserted into one paragraph never shift the stored starts of
    // those before it.
    for (size_t k = starts.size(); k-- > 0;) {
        int p = starts[k];
        uint8_t kind = kinds[k];
        int first = kind == 4 ? p + int(numberText.size()) : p;
        window.SetSelection(first, first + 1);
        TParaFormat format = window.GetParaFormat();
        format.Mask &= PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT |
                       PFM_TABSTOPS | PFM_NUMBERING;
        int32_t oldStart = format.StartIndent, oldOffset = format.Offset;
        int32_t start = 0, body = 0;
        int caret = first;
        switch (kind) {
        // Box paragraph: an empty box, ticked only on the solution sheet for kind 1, then a tab;
        // the box character gets the box font and the tab the standard one. The box hangs at
        // BoxLeft, the text BoxIndent further in.
        case 0:
        case 1: {
            window.SetSelection(p, p);
            bool ticked = !questionSheet && kind == 1;
            c.Replace(ticked ? QStringLiteral("X\t") : QStringLiteral("O\t"));
            window.SetSelection(p, p + 2);
            window.SetSelectionCharFormat(c.Standard);
            window.SetSelection(p, p + 1);
            window.SetSelectionCharFormat(c.Box);
            caret = p + 2;
            format.Mask |= PFM_ALIGNMENT;
            format.Alignment = PFA_LEFT;
            start = L;
            body = L + B;
            break;
        }
        case 2:
            start = body = L + B;
            break;
        case 4:
            format.Mask |= PFM_ALIGNMENT;
            format.Alignment = PFA_LEFT;
            start = 0;
            body = N;
            break;
        default:
            start = body = N;
            break;
        }
        // A bulleted hanging paragraph gets a bullet character in the Symbol font plus a tab,
        // after the box or number, in place of the control's numbering.
        if (start != body && (format.Mask & PFM_NUMBERING) && format.Numbering == PFN_BULLET) {
            window.SetSelection(caret, caret);
            c.Replace(QStringLiteral("\u00B7\t"));
            window.SetSelection(caret, caret + 1);
            window.SetSelectionCharFormat(c.Bullet);
            format.Numbering = PFN_NONE;
        }
        // The text's old start indent becomes the first tab stop, shifted by body below, so the
        // inserted tab reaches where the text began.
        if (start != body && oldOffset != 0) {
            if (format.Tabs.size() >= size_t(MaxTabStops))
                format.Tabs.pop_back();
            format.Tabs.insert(format.Tabs.begin(), oldStart);
            format.Mask |= PFM_TABSTOPS;
        }
        for (int32_t& tab : format.Tabs) {
            // The low 24 bits are the position, moved by body; the top byte is kept: 0x01000200
            // with body 300 becomes 0x0100032C.
            int32_t position = (tab & 0xFFFFFF) + body;
            tab = int32_t((uint32_t(tab) & 0xFF000000u) | (uint32_t(position) & 0xFFFFFFu));
        }
        // Uniform: moved in by body. Hanging: first line at start, wrapped lines at oldStart +
        // oldOffset + body; kind 4 with N 400 and old indents 0 gives StartIndent 0 and Offset
        // 400.
        if (start == body) {
            format.StartIndent = oldStart + body;
        } else {
            format.Offset = oldOffset + oldStart + body - start;
            format.StartIndent = start;
        }
        format.Mask |= PFM_STARTINDENT | PFM_OFFSET;
        window.SetSelection(p, p);
        window.SetParaFormat(format);
    }

    int sheetBit = questionSheet ? 2 : 1;
    // A missing grade counts as 1, and a grade of 0 or less prints nothing. With this sheet's bit
    // clear the line is still appended, empty, as is the reference line below.
    if (Layout.DifficultyFlags != 0) {
        int64_t difficulty = ObjGetInteger(question, Keys::grad, 1);
        if (difficulty > 0) {
            QString text;
            if (Layout.DifficultyFlags & sheetBit)
                text = Latin1Text(Layout.DifficultyPrefix) + QString::number(difficulty) +
                       Latin1Text(Layout.DifficultySuffix);
            c.AddRightPar(text);
        }
    }
    TTavObj* refn = Child(question, Keys::refn);
    if (Layout.ReferenceFlags != 0 && refn) {
        TTimeRef stamp = ReadStamp(refn);
        QString text;
        if (Layout.ReferenceFlags & sheetBit)
            text = Latin1Text(Layout.ReferencePrefix) +
                   QString::fromUtf8(TimeRefMakeDisplay(stamp)) +
                   Latin1Text(Layout.ReferenceSuffix);
        c.AddRightPar(text);
    }
    c.SelToEnd();
}

void TTavDocument::BuildExamText(TTavObj* exam, TTavObj* target, TTavKey key)
{
    RegisterBoxFont();
    auto window = RichEditWindow();
    window->BeginUpdate();
    // a text that cannot be read stops the sheets with the data error that
    // names it: a sheet without it would be stored as if it were complete
    ReadingNode(Child(exam, Keys::kopf), [&] { LoadFullTextIntoMemo(*window, exam, Keys::kopf); });
    TTavExam* collection = ExamOf(exam);
    bool questionSheet = key == Keys::frgx;
    // j counts every entry, resolved or not.
    int j = 0;
    for (TTavObj* entry = exam->FirstOfLetter('a'); entry; entry = entry->NextOfKind()) {
        TTavObj* question =
            collection ? collection->ResolveSelection(ReadExamSelection(entry)) : nullptr;
        ++j;
        window->SetSelection(-1, -1);
        ReadingNode(question, [&] { AddQuestion(*window, j, questionSheet, question, exam); });
    }
    ReadingNode(Child(exam, Keys::fuss), [&] { AppendFullTextToMemo(*window, exam, Keys::fuss); });
    window->SetSelection(0, 0);
    window->EndUpdate();
    window->Reformat(0);
    SaveFullTextFromMemo(*window, target ? target : exam, key, true);
}

void GenerateExamTexts(TTavObj* exam, TTavObj* target)
{
    if (!exam || GetObjType(exam) != 1)
        return;
    if (!target)
        target = exam;
    TTavDocument builder;
    auto transaction = target->File->BeginTransaction();
    // A separate target gets the exam's stdf and slay, or loses its own where the exam has none.
    if (target != exam) {
        for (TTavKey key : {Keys::stdf, Keys::slay}) {
            if (TTavObj* source = Child(exam, key))
                AddChild(target, key)->SetString(source->GetString());
            else if (TTavObj* old = Child(target, key))
                old->Delete();
        }
    }
    builder.LoadLayout(Child(exam, Keys::slay));
    builder.BuildExamText(exam, target, Keys::frgx);
    builder.BuildExamText(exam, target, Keys::antx);
    // Only a build into the exam itself is a named undo step; a target in another file has that
    // file's undo history cleared.
    transaction->Commit(target == exam ? "Texte der Arbeit erzeugen" : "");
    if (target->File != exam->File && target->File->Undo)
        target->File->Undo->ClearHistory();
}

TTavObj* EnsureExamTexts(TTavObj* node)
{
    // Either sheet missing rebuilds both.
    if (node && GetObjType(node) == 1 &&
        (!HasChild(node, Keys::frgx) || !HasChild(node, Keys::antx)))
        GenerateExamTexts(node, nullptr);
    return node;
}
