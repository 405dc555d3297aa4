#pragma once
// The ruler above a text pane: the page width with its margins and a
// centimetre scale, the indents and tab stops of the current paragraph, and
// a button for the kind of new tab stops. Markers are dragged with the left
// button and snap to 2.5 mm (Ctrl: free); a click on the strip sets a new
// tab stop; a tab stop dragged off the ruler is removed; Escape cancels a
// drag. The ruler never changes the text: it hands the edited format to
// OnApply. Positions are twips; 1440 twips are one inch.

#include "richedit/IRichEditWindow.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <QTextEdit>

class TRuler : public QWidget {
    Q_OBJECT

public:
    static constexpr int None = 0x40000000; // no position
    static constexpr int MaxTabs = 32;
    static constexpr int RulerHeight = 24;

    enum TDimension { PageWidth = 0, LeftMargin = 1, RightMargin = 2, DefaultTab = 3 };
    enum TTarget { NoTarget, TabStop, FollowingLines, BothIndents, FirstLine, RightIndent, NewTab };

    explicit TRuler(QWidget* parent = nullptr);
    ~TRuler() override;

    void SetDimension(int index, int value);
    // A page from the print context: its width and margins stay until
    // ClearPage, whatever width the pane has.
    void SetPage(int pageWidth, int leftMargin, int rightMargin);
    void ClearPage() { FFixedPage = false; }
    int Dimension(int index) const { return FDimensions[index]; }
    void SetTabKind(int kind);
    int TabKind() const { return FTabKind; }
    void SetOrigin(int x);
    int Origin() const { return FOrigin; }
    void SetReadOnly(bool on) { FReadOnly = on; }
    void SetShowButton(bool on);
    // The pane the guide line is drawn over while a marker is dragged.
    void SetControl(QTextEdit* control) { FControl = control; }
    // Takes the format of the pane (`window` gives the client width when no
    // page is set) and the pane colour; true when anything must be redrawn.
    bool SetFormat(IRichEditWindow* window, const TParaFormat& format, const QColor& color);
    const TParaFormat& Format() const { return FFormat; }
    int Ppi() const { return FPpi; }

    int ToX(int twips) const;
    int FromX(int x) const;
    // The text width: the page width less both margins.
    int TextWidth() const;
    // A position snapped to 2.5 mm, counted in `direction` from `base`.
    static int Snap(int twips, int direction, int base);

    // Called at the start of every paint (the host passes its format), and
    // with an edited format whose mask names what changed.
    std::function<void()> OnBeforePaint;
    std::function<void(const TParaFormat&)> OnApply;

    // Whether a drag is running (for tests and the host).
    bool Dragging() const { return FDrag.Target != NoTarget; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;

private:
    struct TDrag {
        TTarget Target = NoTarget;
        int Grab = 0;
        int Min = 0, Max = 0, Direction = 1, Base = 0;
        uint32_t KindBits = 0;
        int Position = None;
        TParaFormat Working; // without the dragged tab stop
        TParaFormat Before;  // shown again when the drag ends
    };

    int FDimensions[4] = {11520, 1440, 1440, 720};
    int FPageWidthPx = 0, FLeftMarginPx = 0, FRightMarginPx = 0;
    TParaFormat FFormat;
    QColor FPaneColor = Qt::white;
    int FTabKind = 0;
    bool FShowButton = true;
    int FOrigin = 33;
    bool FReadOnly = false;
    bool FFixedPage = false;
    int FPpi = 96;
    QPointer<QTextEdit> FControl;
    QImage FScale, FMarkers, FButton;
    int FDirty = 7; // scale 1, button 2, markers 4
    TDrag FDrag;
    QPointer<QWidget> FGuide; // a child of the pane, which may go first

    void Recompute();
    void DrawScale();
    void DrawMarkers();
    void DrawButton();
    void PrintNumber(QPainter& painter, int x, int number);
    bool CheckThis(int position, int w, int y, int h, QPoint point, int& grab) const;
    void DragTo(QPoint point, Qt::KeyboardModifiers modifiers);
    void EndDrag(bool cancelled);
    void SetGuide(int x);
};

// A ruler that follows `pane`: before each paint it takes the pane's
// paragraph format and read-only state, and applies edited formats to the
// pane's selection.
TRuler* MakePaneRuler(class TRichEditControl* pane, QWidget* parent);
