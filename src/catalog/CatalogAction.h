#pragma once
// An action of the catalog window: caption, shortcut, image, and its
// stripped caption as hint; the owner keeps it.

#include <QAction>
#include <QKeySequence>

QAction* MakeAction(QWidget* owner, const char* name, const QString& caption,
                    const QKeySequence& shortcut = {}, int image = -1);
