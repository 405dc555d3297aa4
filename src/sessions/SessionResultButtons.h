#pragma once
// The rating buttons of a learning session: one toggle button per rating
// value, captioned by grade or points, placed with the best rating on the
// left or on the right. The session window and the preview of the setup
// dialog build them alike.

#include "store/SessionSetup.h"

#include <QPushButton>

#include <vector>

class QWidget;

// Replaces the buttons of `panel` (fixed to `height` pixels) by the buttons
// of `rating`; `buttons` receives them sorted by rating value (position r
// holds the button of rating r; its "tag" property is r). The panel's width
// becomes the sum of the button widths.
void CreateSessionResultButtons(QWidget* panel, const TSessionRating& rating, int height,
                                std::vector<QPushButton*>& buttons);
// The rating value of a button made above, or -1.
int ResultButtonRating(const QPushButton* button);
