#pragma once
// The help commands of a window: the help pages in the browser and the
// information about the program.

#include "shell/CommandGroup.h"

#include <QString>
#include <QUrl>

#include <functional>

class QDialog;
class QWidget;

// Opens a URL outside the program; the desktop's browser by default.
using THelpUrlOpener = std::function<bool(const QUrl&)>;
// Replaces the opener (tests); an empty function restores the desktop's.
void SetHelpUrlOpener(THelpUrlOpener opener);

// Writes the help pages of this program version into the user's data folder,
// once per version, and returns that folder. Throws ETavError when they
// cannot be written.
QString WriteHelpPages();
// Writes the help pages if needed and opens the start page.
void OpenHelp();
// The about window, not yet shown.
QDialog* MakeAboutForm(QWidget* parent);

class THelpCommands : public TCommandGroup {
    Q_OBJECT
public:
    // Makes the actions into the window's action table and the "&Hilfe" menu.
    THelpCommands(TEmptyEditor* window, TEditorActions& actions);

    QMenu* Menu() const { return FMenu; }

private:
    void ShowInfo();

    QMenu* FMenu;
};
