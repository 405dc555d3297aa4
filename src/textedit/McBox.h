#pragma once
// Multiple-choice boxes: every paragraph of an answer text has a state (0 a
// wrong choice, 1 a right choice, 2 no choice), stored as one byte per
// paragraph in the question's `mcls` child. TMcBoxEntries keeps the entries
// with their screen tops and text positions; TMcBox adds the bar beside the
// answer pane that shows and takes the ticks, the session modes and the
// scoring.

#include <QColor>
#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

class QWidget;
class TRichEditControl;
class TTavObj;

struct TMcBoxEntry {
    int32_t Top = 0;      // pixel row of the box's top edge in the pane
    int32_t Position = 0; // position of the paragraph's first character
    uint8_t State = 0;
};

class TMcBoxEntries {
public:
    virtual ~TMcBoxEntries() = default;

    int Count() const { return int(FEntries.size()); }
    const TMcBoxEntry& GetEntry(int index) const { return FEntries[size_t(index)]; }
    bool Modified() const { return FModified; }
    void SetModified(bool modified) { FModified = modified; }

    void ClearEntries();
    // One entry per paragraph of the pane, all state 0 except paragraphs
    // less than 14 pixels high (state 2). Sets modified.
    void BuildFromText(TRichEditControl& window);
    // The states of the node's `mcls` (the node may be the question or the
    // `mcls` child itself); none clears the entries.
    void LoadFromNode(TTavObj* node);
    // Writes the states to the question's `mcls`, or deletes it without entries.
    void SaveToNode(TTavObj* question);
    // Entry j takes byte j (0 beyond the length); no bytes clear the entries.
    virtual void SetStates(const uint8_t* bytes, int length);
    // One digit per entry, and back (other characters leave their entry).
    QString StatesAsText() const;
    void ApplyStatesText(const QString& text);
    // Brings the entries in step with the edited pane: every paragraph that
    // was there before keeps its state, new paragraphs take a copy of the
    // state of the paragraph they were split from.
    void Resync(TRichEditControl& window);

protected:
    // Something visible changed.
    virtual void Changed() {}
    std::vector<TMcBoxEntry> FEntries;

private:
    static std::vector<TMcBoxEntry> Scan(TRichEditControl& window);
    bool FModified = false;
};

class TMcBox : public QObject, public TMcBoxEntries {
    Q_OBJECT
public:
    // 0 editing, 1 a session asks (answers shown), 2 a session shows the solution.
    enum TMode { mEdit = 0, mAsk = 1, mSolution = 2 };
    static constexpr int BoxSize = 13;

    explicit TMcBox(QObject* parent = nullptr);
    ~TMcBox() override;

    void SetBar(QWidget* bar);
    QWidget* Bar() const { return FBar; }
    void SetColor(const QColor& color);
    void SetMode(int mode);
    int Mode() const { return FMode; }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
    bool ReadOnly() const { return FReadOnly; }

    void SetStates(const uint8_t* bytes, int length) override;
    const std::vector<uint8_t>& Answers() const { return FAnswers; }
    // Mode 1 only: ticks or clears the participant's answer.
    bool ToggleAnswer(int index);
    // Points of the participant's answers out of `maximum`, or -1 without entries.
    int Evaluate(int maximum) const;
    // What the box of entry `index` shows in the current mode (0..4), or -1.
    int ShownValue(int index) const;
    // A left click at `x`, `y` of the bar.
    void ClickAt(int x, int y);

signals:
    void StatesChanged();

protected:
    void Changed() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Paint();

    QWidget* FBar = nullptr;
    QColor FColor;
    std::vector<uint8_t> FAnswers;
    int FMode = mEdit;
    bool FReadOnly = false;
};

// The picture of a box showing `value` (0 empty, 1 ticked, 2 placeholder,
// 3 wrongly ticked, 4 wrongly left empty), 13 x 13 pixels.
QPixmap McBoxPicture(int value);
