#pragma once
// One place per user command where errors end: the silent abort shows
// nothing, a store error shows its German message, anything else is
// reported as a problem of the program.

#include <QString>

class QAction;

#include <exception>
#include <functional>

// Runs `command`; false when it ended with an error or an abort.
bool RunCommand(const std::function<void()>& command);
// Shows the error that is being handled (call inside a catch block). Any
// error other than the silent abort and a user error (ETavError) is a
// problem of the program: its report goes to the error log, when one is
// installed, and to the problem window of the user interaction.
void ReportCurrentException();
void ReportException(const std::exception& error);

// The caption without "&" and without trailing dots and blanks
// ("Ö&ffnen..." gives "Öffnen"); the first character always stays.
QString StripShortcut(const QString& caption);
// Sets an action's enabled and visible state; a new caption replaces the old
// one, and a hint (status tip) that was made from the old caption follows it.
void EnableAction(QAction* action, bool enabled, bool visible = true, const QString& caption = {});
// Doubles every "&" so that a text shows as it is in a menu.
QString EscapeAmpersands(const QString& text);

// The program's title ("Quorvat 4.0").
QString ApplicationTitle();
