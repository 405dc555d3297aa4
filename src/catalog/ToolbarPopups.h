#pragma once
// Small borderless windows anchored to a toolbar button or a status panel:
// the search options and the reference-number entry. Each class has at most
// one live instance, owned by the application and only hidden between uses.

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTimer;
class THistoryList;

class TDefaultToolbarPopup : public QWidget {
    Q_OBJECT
public:
    ~TDefaultToolbarPopup() override;

    // Places the popup below the anchor (kept on the screen) and shows it;
    // nothing when it is visible already.
    void ShowAt(const QRect& globalAnchor);
    // The anchor is the widget's rectangle, or the centre of the active
    // window without one.
    void ShowBelow(QWidget* anchor);
    // Called by Enter (the popup hides first); empty: Enter does nothing.
    std::function<void(TDefaultToolbarPopup*)> OnAccept;

protected:
    explicit TDefaultToolbarPopup(const QString& caption);
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* FHideTimer;
};

// The fields, options, action and history of the full-text search.
class TSearchOptionsDialog : public TDefaultToolbarPopup {
    Q_OBJECT
public:
    static constexpr int HistoryCount = 20;
    // Keeps the values and the history in the settings store.
    ~TSearchOptionsDialog() override;

    int Fields() const;
    int Options() const;
    int Action() const;
    THistoryList& History() const { return *FHistory; }
    // Writes the three values (also done when hidden and at destruction).
    void SaveSettings() const;

    QCheckBox* FieldCheck(int bit) const { return FFieldChecks[bit]; }
    QCheckBox* CaseSensitiveCheck() const { return FCaseSensitive; }
    QCheckBox* WholeWordsCheck() const { return FWholeWords; }
    QRadioButton* ActionRadio(int action) const { return FActionRadios[action]; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    friend TSearchOptionsDialog& SearchOptionsDialog();
    TSearchOptionsDialog();
    QCheckBox* FFieldChecks[4];
    QCheckBox* FCaseSensitive;
    QCheckBox* FWholeWords;
    QRadioButton* FActionRadios[5];
    std::unique_ptr<THistoryList> FHistory;
};

// The one options popup, created on first use (with the stored values) and
// destroyed when the application ends.
TSearchOptionsDialog& SearchOptionsDialog();
// Destroys it now (storing its values); the next use creates it again.
void DestroySearchOptionsDialog();

// The entry of a reference number to go to.
class TGotoRefNoPopup : public TDefaultToolbarPopup {
    Q_OBJECT
public:
    QLineEdit* RefNoEdit() const { return FRefNoEdit; }

private:
    friend TGotoRefNoPopup& GotoRefNoPopup();
    TGotoRefNoPopup();
    QLineEdit* FRefNoEdit;
};

TGotoRefNoPopup& GotoRefNoPopup();
