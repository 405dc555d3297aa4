/*
 * Builds a menu whose single entry is a panel holding a list of step names and a count label below
 * it. The list never takes focus, and the menu filters its viewport's mouse events. Moving the
 * pointer selects every item from the top down to the one under it, and leaving the list clears
 * the selection. Releasing closes the menu and emits Chosen with the number of steps chosen.
 * Presses are swallowed, so SelectUpTo alone sets the selection, FCount and the label.
 */
#include "shell/HistoryDropDown.h"

#include "support/Messages.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QWidgetAction>

THistoryDropDown::THistoryDropDown(const QString& labelFormat, QWidget* parent)
    : QMenu(parent), FFormat(labelFormat)
{
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    FList = new QListWidget(panel);
    FList->setMinimumWidth(160);
    FList->setSelectionMode(QAbstractItemView::MultiSelection);
    // Mouse tracking makes moves arrive at the filter without a button held; the filter sits on
    // the viewport because that widget receives the list's mouse events.
    FList->setMouseTracking(true);
    FList->setFocusPolicy(Qt::NoFocus);
    FList->viewport()->installEventFilter(this);
    FLabel = new QLabel(panel);
    FLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(FList);
    layout->addWidget(FLabel);
    auto* action = new QWidgetAction(this);
    action->setDefaultWidget(panel);
    addAction(action);
    // Starts with nothing selected, so the label shows the count 0.
    SelectUpTo(-1);
}

void THistoryDropDown::SetNames(const QStringList& names)
{
    FList->clear();
    FList->addItems(names);
    // The list is 1 to 12 rows high and scrolls beyond that: 20 names give 12 rows, no names still
    // give one row.
    int rows = std::clamp(int(names.size()), 1, 12);
    int rowHeight =
        FList->sizeHintForRow(0) > 0 ? FList->sizeHintForRow(0) : FList->fontMetrics().height() + 2;
    FList->setFixedHeight(rows * rowHeight + 2 * FList->frameWidth() + 2);
    SelectUpTo(-1);
}

void THistoryDropDown::SelectUpTo(int index)
{
    // E.g. index 4 selects 5 items, -1 selects none, and an index past the end selects all of
    // them.
    FCount = std::min(index + 1, int(FList->count()));
    for (int i = 0; i < FList->count(); ++i)
        FList->item(i)->setSelected(i < FCount);
    std::string label = NewFormat(FCount, FFormat.toStdString(), {FCount});
    FLabel->setText(QString::fromStdString(label));
}

bool THistoryDropDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FList->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QListWidgetItem* item = FList->itemAt(mouse->position().toPoint());
            // Over empty space below the last row itemAt returns null, so the selection is
            // cleared.
            SelectUpTo(item ? FList->row(item) : -1);
            return true;
        }
        // Swallowing presses keeps QListWidget from toggling items in its multi-selection mode.
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QListWidgetItem* item = FList->itemAt(mouse->position().toPoint());
            // A release on row 2 gives count 3, the first three steps; a release outside any item
            // closes the menu without emitting.
            int count = item ? FList->row(item) + 1 : 0;
            close();
            if (count > 0)
                emit Chosen(count);
            return true;
        }
        if (event->type() == QEvent::Leave) {
            SelectUpTo(-1);
            // Returning false lets the viewport handle the Leave event as well.
            return false;
        }
    }
    return QMenu::eventFilter(watched, event);
}
