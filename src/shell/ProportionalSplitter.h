#pragma once
// A horizontal two-pane splitter that keeps the first pane's share of the
// width (0..32768) through resizing, so that the share, not a pixel width,
// is what a window stores in its settings.

#include <QSplitter>

class TProportionalSplitter : public QSplitter {
public:
    TProportionalSplitter(int defaultPosition, int paneMinimum, QWidget* parent = nullptr);

    int Position() const { return FPosition; }
    // Clamped to 0..32768; 0 stands for the default share.
    void SetPosition(int position);
    void SetDefaultPosition() { SetPosition(FDefault); }
    int PaneMinimum() const { return FMinimum; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Apply();
    void Store();

    int FDefault;
    int FMinimum;
    int FPosition;
    bool FApplying = false;
};
