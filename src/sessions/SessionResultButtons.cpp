/*
 * Builds a row of checkable, unfocusable rating buttons inside a panel, each sized from its
 * caption text, and reads a button's rating value back from the property stored on it.
 */
#include "sessions/SessionResultButtons.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace {
const char* const RatingProperty = "tag";
}

void CreateSessionResultButtons(QWidget* panel, const TSessionRating& rating, int height,
                                std::vector<QPushButton*>& buttons)
{
    // Deletes the recorded buttons first and then every other push button still on the panel, so a
    // rebuild starts empty.
    for (QPushButton* button : buttons)
        delete button;
    buttons.clear();
    for (QObject* child : panel->children())
        if (auto* button = qobject_cast<QPushButton*>(child))
            delete button;

    int n = rating.ButtonCount();
    std::vector<QString> captions(static_cast<size_t>(n));
    std::vector<int> widths(static_cast<size_t>(n));
    QFontMetrics metrics(panel->font());
    for (int k = 0; k < n; ++k) {
        // Captions are kept in reverse: index k holds the caption of rating n - 1 - k.
        captions[size_t(k)] = QString::fromStdString(RatingCaption(rating, n - 1 - k));
        QString plain = captions[size_t(k)];
        plain.remove(QLatin1Char('&'));
        widths[size_t(k)] = metrics.horizontalAdvance(plain);
    }
    // The first and last buttons share one width, the middle ones another;
    // unless points carry text captions, all share the largest.
    int outer = std::max(widths.front(), widths.back());
    int middle = 0;
    for (int k = 1; k < n - 1; ++k)
        middle = std::max(middle, widths[size_t(k)]);
    if (rating.Grades() || !rating.TextCaptions)
        outer = middle = std::max(outer, middle);
    // Padding added to every button, e.g. a height of 24 gives 16 pixels.
    int extra = 2 * height / 3;

    buttons.assign(size_t(n), nullptr);
    int x = 0;
    for (int i = 0; i < n; ++i) {
        // With n = 5 and BestOnLeft, the leftmost button (i = 0) gets k = 0 and rating 4;
        // otherwise it gets rating 0.
        int k = rating.BestOnLeft ? i : n - 1 - i;
        int r = n - 1 - k;
        auto* button = new QPushButton(captions[size_t(k)], panel);
        button->setObjectName(QStringLiteral("RatingButton%1").arg(r));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setProperty(RatingProperty, r);
        int width = ((k == 0 || k == n - 1) ? outer : middle) + extra;
        button->setGeometry(x, 0, width, height);
        button->show();
        x += width;
        // Stored by rating, not by position, whichever side the best rating is on.
        buttons[size_t(r)] = button;
    }
    panel->setFixedSize(x, height);
}

int ResultButtonRating(const QPushButton* button)
{
    if (!button)
        return -1;
    QVariant tag = button->property(RatingProperty);
    return tag.isValid() ? tag.toInt() : -1;
}
