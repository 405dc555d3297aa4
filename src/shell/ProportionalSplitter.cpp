/*
 * Keeps the first pane's width as a share out of 32768 of the splitter's usable width. Apply turns
 * the share into pixel sizes on show, on resize and on SetPosition. Store turns a drag of the
 * handle back into a share. FApplying stops Store from running while Apply sets the sizes.
 */
#include "shell/ProportionalSplitter.h"

#include <algorithm>
#include <cstdint>

TProportionalSplitter::TProportionalSplitter(int defaultPosition, int paneMinimum, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), FDefault(defaultPosition), FMinimum(paneMinimum),
      FPosition(defaultPosition)
{
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this] { Store(); });
}

void TProportionalSplitter::SetPosition(int position)
{
    FPosition = std::clamp(position, 0, 32768);
    Apply();
}

void TProportionalSplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    Apply();
}

void TProportionalSplitter::showEvent(QShowEvent* event)
{
    QSplitter::showEvent(event);
    Apply();
}

void TProportionalSplitter::Apply()
{
    if (FApplying)
        return;
    if (FPosition == 0)
        FPosition = FDefault;
    int total = width() - handleWidth();
    // When the usable width cannot give both panes FMinimum, the sizes are left as they are and
    // the share is kept.
    if (total < 2 * FMinimum)
        return;
    // Example: share 16384 of 600 usable pixels gives 300, then it is clamped so both panes keep
    // FMinimum; int64_t keeps 32768 × total from overflowing.
    int first = int(int64_t(FPosition) * total / 32768);
    first = std::clamp(first, FMinimum, total - FMinimum);
    FApplying = true;
    setSizes({first, total - first});
    FApplying = false;
}

void TProportionalSplitter::Store()
{
    if (FApplying)
        return;
    int total = width() - handleWidth();
    QList<int> panes = sizes();
    if (total <= 0 || panes.isEmpty())
        return;
    FPosition = std::clamp(int(int64_t(32768) * panes.front() / total), 0, 32768);
}
