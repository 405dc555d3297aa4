/*
 * Keeps one entry per paragraph of a rich-edit control (its text position, its top in pixels and
 * its box state) and draws and edits these boxes in a side bar. TMcBoxEntries finds paragraphs by
 * scanning the control's plain text. It loads and saves the states as one byte per entry in a
 * question's mcls child, and Resync carries the states across edits that add or remove paragraphs.
 * TMcBox adds an answer for each entry, paints the bar and handles its clicks through an event
 * filter, and scores answers against states in Evaluate. States and answers share their indices,
 * and Changed keeps both lists the same length.
 */
#include "textedit/McBox.h"

#include "shell/RichEditControl.h"
#include "store/TavObj.h"
#include "support/Stream.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>

// ---------------------------------------------------------------- entries

void TMcBoxEntries::ClearEntries()
{
    // Changed fires only when entries really went away, so clearing an empty list stays silent.
    bool had = !FEntries.empty();
    FEntries.clear();
    FModified = false;
    if (had)
        Changed();
}

std::vector<TMcBoxEntry> TMcBoxEntries::Scan(TRichEditControl& window)
{
    // The paragraphs as the plain text shows them: every byte but CR is one
    // character, and an entry starts after every LF.
    std::vector<TMcBoxEntry> entries;
    // The first paragraph starts at position 0 even when the text holds no line feed.
    entries.push_back({});
    TMemoryStream text;
    // The update bracket must close even if StreamOut throws, hence the catch and rethrow.
    window.BeginUpdate();
    try {
        window.StreamOut(text, SF_TEXT);
    } catch (...) {
        window.EndUpdate();
        throw;
    }
    window.EndUpdate();
    // Counts characters with CR dropped; in "a\r\nb\n" the line feeds sit at 1 and 3, so entries
    // start at 0, 2 and 4.
    int32_t counter = 0;
    for (uint8_t byte : text.Data()) {
        if (byte == '\r')
            continue;
        if (byte == '\n')
            entries.push_back({0, counter + 1, 0});
        ++counter;
    }
    for (size_t j = 0; j < entries.size(); ++j) {
        QTextCursor at(window.document());
        // A trailing line feed yields a position past the end, so it is clamped to the text
        // length.
        at.setPosition(std::min(entries[j].Position, window.GetTextLength()));
        int y = window.cursorRect(at).top();
        entries[j].Top = y + 1;
        // When a paragraph starts less than one box height below the previous entry's top, that
        // entry gets state 2 and shows no box, so boxes never overlap.
        if (j > 0 && y - entries[j - 1].Top < TMcBox::BoxSize)
            entries[j - 1].State = 2;
    }
    return entries;
}

void TMcBoxEntries::BuildFromText(TRichEditControl& window)
{
    FEntries.clear();
    FEntries = Scan(window);
    FModified = true;
    Changed();
}

void TMcBoxEntries::LoadFromNode(TTavObj* node)
{
    // A question node is replaced by its mcls child, and an mcls node is used directly; any other
    // node clears the entries.
    if (node && TYPE_IS_FRAGE(node->Key))
        node = Child(node, Keys::mcls);
    if (node && node->Key == Keys::mcls)
        SetStates(node->GetData(), node->GetSize());
    else
        SetStates(nullptr, 0);
}

void TMcBoxEntries::SetStates(const uint8_t* bytes, int length)
{
    // A missing or empty state block removes all entries, not just their states.
    if (!bytes || length <= 0) {
        ClearEntries();
        return;
    }
    for (size_t j = 0; j < FEntries.size(); ++j)
        FEntries[j].State = j < size_t(length) ? bytes[j] : 0;
    Changed();
    // Cleared after Changed, so loaded states do not count as an edit.
    FModified = false;
}

void TMcBoxEntries::SaveToNode(TTavObj* question)
{
    if (!FEntries.empty()) {
        std::vector<uint8_t> states;
        for (const TMcBoxEntry& e : FEntries)
            states.push_back(e.State);
        // One byte per entry, in entry order, the same layout SetStates reads back.
        AddChild(question, Keys::mcls)->SetData(states.data(), int32_t(states.size()));
    } else if (TTavObj* old = Child(question, Keys::mcls)) {
        old->Delete();
    }
    FModified = false;
}

QString TMcBoxEntries::StatesAsText() const
{
    QString text;
    for (const TMcBoxEntry& e : FEntries)
        text += QChar('0' + e.State);
    return text;
}

void TMcBoxEntries::ApplyStatesText(const QString& text)
{
    for (qsizetype j = 0; j < text.size() && j < qsizetype(FEntries.size()); ++j) {
        QChar c = text[j];
        // Only the digits 0 to 4 are taken; other characters and positions past the entries leave
        // the scanned state in place.
        if (c >= u'0' && c <= u'4')
            FEntries[size_t(j)].State = uint8_t(c.unicode() - '0');
    }
}

void TMcBoxEntries::Resync(TRichEditControl& window)
{
    std::vector<TMcBoxEntry> fresh = Scan(window);
    int oldCount = Count();
    int newCount = int(fresh.size());
    QString states = StatesAsText();
    bool changed = false;
    if (newCount != oldCount) {
        FModified = true;
        changed = true;
        int start = 0, caret = 0;
        window.GetSelection(start, caret);
        // Paragraphs that start at or before the caret.
        int before = int(std::count_if(fresh.begin(), fresh.end(), [caret](const TMcBoxEntry& e) {
            return e.Position <= caret;
        }));
        if (newCount < oldCount) {
            // The paragraphs merged into the caret's paragraph lose their states.
            int j = std::min(before, newCount - 1);
            states.remove(j, oldCount - newCount);
        } else if (oldCount > 0) {
            // The added breaks lie before the caret, inside the paragraph they
            // split: that is the caret's paragraph less the added ones. The
            // paragraphs before it and the one split keep their indices.
            int added = newCount - oldCount;
            // With old states "10" and a new break that puts the caret in a third paragraph,
            // before is 3 and split is 1, so the states become "100" and the new paragraph copies
            // the split one's state.
            int split = std::clamp(before - 1 - added, 0, oldCount - 1);
            states.insert(split + 1, QString(added, states[split]));
        }
    } else {
        // With an unchanged count, only moved tops need a repaint.
        for (int j = 0; j < newCount; ++j)
            if (fresh[size_t(j)].Top != FEntries[size_t(j)].Top)
                changed = true;
    }
    FEntries = std::move(fresh);
    // The fresh entries start from scanned states; the old states, shifted as above, are laid back
    // over them by index.
    ApplyStatesText(states);
    if (changed)
        Changed();
}

// ---------------------------------------------------------------- box bar

TMcBox::TMcBox(QObject* parent) : QObject(parent) {}

TMcBox::~TMcBox()
{
    if (FBar)
        FBar->removeEventFilter(this);
}

void TMcBox::SetBar(QWidget* bar)
{
    if (FBar)
        FBar->removeEventFilter(this);
    FBar = bar;
    if (FBar)
        FBar->installEventFilter(this);
}

void TMcBox::SetColor(const QColor& color)
{
    FColor = color;
    if (FBar)
        FBar->update();
}

void TMcBox::SetMode(int mode)
{
    FMode = mode;
    if (FBar)
        FBar->update();
}

void TMcBox::SetStates(const uint8_t* bytes, int length)
{
    TMcBoxEntries::SetStates(bytes, length);
    // Boxless entries (state 2) get answer 2 so they are never drawn or toggled in ask mode; all
    // others start unanswered.
    FAnswers.assign(FEntries.size(), 0);
    for (size_t j = 0; j < FEntries.size(); ++j)
        FAnswers[j] = FEntries[j].State == 2 ? 2 : 0;
}

void TMcBox::Changed()
{
    // Answers follow the entries in number; new ones are unanswered.
    if (FAnswers.size() != FEntries.size())
        FAnswers.resize(FEntries.size(), 0);
    if (FBar)
        FBar->update();
    emit StatesChanged();
}

bool TMcBox::ToggleAnswer(int index)
{
    if (FMode != mAsk || index < 0 || index >= int(FAnswers.size()))
        return false;
    uint8_t& a = FAnswers[size_t(index)];
    uint8_t old = a;
    // Answers 0 and 3 turn into 1, and 1 and 4 turn into 0; answer 2 stays 2, so a boxless entry
    // reports no change.
    a = (a == 0 || a == 3) ? 1 : (a == 1 || a == 4) ? 0 : 2;
    if (a == old)
        return false;
    if (FBar)
        FBar->update();
    return true;
}

int TMcBox::Evaluate(int maximum) const
{
    if (FEntries.empty())
        return -1;
    int t1 = 0, hits1 = 0, misses = 0, wrongTicks = 0, missedRight = 0;
    for (size_t j = 0; j < FEntries.size(); ++j) {
        int state = FEntries[j].State;
        // Entries without a box do not count toward the score.
        if (state > 1)
            continue;
        int answer = j < FAnswers.size() ? FAnswers[j] : 0;
        if (state == 1) {
            ++t1;
            if (answer == 1)
                ++hits1;
            else if (answer == 0)
                ++missedRight;
        } else if (answer == 1) {
            ++wrongTicks;
        }
        if (answer != state)
            ++misses;
    }
    // Partial credit needs a maximum above 1 and at least two right boxes; otherwise any miss
    // scores 0.
    if (misses == 0)
        return maximum;
    if (maximum <= 1 || t1 <= 1)
        return 0;
    // Wrong ticks only cost points beyond the right boxes left empty.
    int credit = hits1 - std::max(0, wrongTicks - missedRight);
    if (credit < 0)
        return 0;
    int64_t scaled = int64_t(maximum) * credit;
    // Rounds maximum × credit ÷ t1 to the nearest integer with halves up: maximum 5, t1 2 and
    // credit 1 give (10 + 2) / 4 = 3.
    int points = int((2 * scaled + t1) / (2 * t1)); // halves away from zero (non-negative)
    // Capped so that a result with any miss stays below full marks.
    return std::min(points, maximum - 1);
}

int TMcBox::ShownValue(int index) const
{
    uint8_t state = FEntries[size_t(index)].State;
    uint8_t answer = size_t(index) < FAnswers.size() ? FAnswers[size_t(index)] : 2;
    switch (FMode) {
    case mAsk:
        // -1 draws nothing; in ask mode only the learner's answer is shown.
        return answer == 2 ? -1 : answer;
    case mSolution:
        if (state == 2)
            return -1;
        // A mismatch adds 3, which McBoxPicture draws as a wrong box, ticked for 4.
        return answer != state ? state + 3 : state;
    default:
        return state;
    }
}

void TMcBox::ClickAt(int x, int y)
{
    if (FReadOnly || FMode == mSolution || !FBar)
        return;
    // Only the box column at the right edge of the bar takes clicks.
    if (x < FBar->width() - BoxSize || x >= FBar->width())
        return;
    // Searches from the last entry down, so where two entry rows overlap the later paragraph wins.
    for (int j = Count() - 1; j >= 0; --j) {
        int top = FEntries[size_t(j)].Top;
        if (y < top || y >= top + BoxSize)
            continue;
        if (FMode == mEdit) {
            uint8_t& s = FEntries[size_t(j)].State;
            // In edit mode, states cycle 0, 1, 2 and back to 0.
            s = uint8_t((s + 1) % 3);
            SetModified(true);
            FBar->update();
            emit StatesChanged();
        } else {
            ToggleAnswer(j);
        }
        return;
    }
}

bool TMcBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FBar) {
        // The filter does all painting itself and consumes mouse presses of every button, so the
        // bar widget never handles them.
        if (event->type() == QEvent::Paint) {
            Paint();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                ClickAt(int(mouse->position().x()), int(mouse->position().y()));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TMcBox::Paint()
{
    QPainter painter(FBar);
    painter.fillRect(FBar->rect(), FColor.isValid() ? FColor : FBar->palette().base().color());
    if (FBar->width() < BoxSize)
        return;
    for (int j = 0; j < Count(); ++j) {
        int top = FEntries[size_t(j)].Top;
        // Rows whose top lies outside the visible part of the bar are skipped.
        if (top < -12 || top > FBar->height())
            continue;
        int value = ShownValue(j);
        if (value >= 0)
            painter.drawPixmap(FBar->width() - BoxSize, top, McBoxPicture(value));
    }
}

QPixmap McBoxPicture(int value)
{
    constexpr int s = TMcBox::BoxSize;
    QPixmap picture(s, s);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    const QPalette palette = QApplication::palette();
    bool wrong = value >= 3;
    bool ticked = value == 1 || value == 4;
    // Value 2 returns early with a dotted outline, before any check-box drawing.
    if (value == 2) {
        // A dotted placeholder: the paragraph has no box.
        QPen dots(palette.color(QPalette::Mid), 1, Qt::DotLine);
        p.setPen(dots);
        p.drawRect(0, 0, s - 1, s - 1);
        return picture;
    }
    if (!wrong) {
        // The style's own check box where it offers one of this size.
        QStyleOptionButton option;
        option.rect = QRect(0, 0, s, s);
        option.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
        option.palette = palette;
        QStyle* style = QApplication::style();
        // The style's check box is used only when it fits the box and the style is named and not
        // fusion; otherwise the box is drawn by hand.
        if (style->pixelMetric(QStyle::PM_IndicatorWidth) <= s &&
            style->pixelMetric(QStyle::PM_IndicatorHeight) <= s && !style->objectName().isEmpty() &&
            style->objectName() != QLatin1String("fusion")) {
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p);
            return picture;
        }
    }
    // Wrong values (3 and 4) get a red border on a pale red fill, to set them apart from correct
    // boxes.
    p.fillRect(1, 1, s - 2, s - 2, wrong ? QColor(255, 210, 210) : palette.color(QPalette::Base));
    p.setPen(wrong ? QColor(200, 0, 0) : palette.color(QPalette::Dark));
    p.drawRect(0, 0, s - 1, s - 1);
    // Ticked boxes are marked with a blue cross drawn corner to corner.
    if (ticked) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 200), 2));
        p.drawLine(QPointF(3, 3), QPointF(s - 3, s - 3));
        p.drawLine(QPointF(s - 3, 3), QPointF(3, s - 3));
    }
    return picture;
}
