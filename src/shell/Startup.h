#pragma once
// Start-up and end of the program.

#include <QApplication>
#include <QStringList>

#include <functional>

class TEmptyEditor;

// The application object: exceptions that escape an event handler are
// reported instead of ending the program.
class TQuorvatApplication : public QApplication {
public:
    TQuorvatApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Qt's German texts for standard dialogs and buttons.
void InstallTranslations(QCoreApplication& app);
// The document classes, in the order catalog, exam collection, session.
void RegisterDocumentClasses();
// Creates the shared data, installs the dialogs of the user interaction,
// creates the empty main window and opens `files`; the main window is shown
// only when no document window opened. `beforeFiles` runs once the main
// window exists, before the files open.
TEmptyEditor* StartQuorvat(const QStringList& files, const std::function<void()>& beforeFiles = {});
// Closes every window and releases the documents and the shared data.
void EndQuorvat();
// The whole program: start-up, event loop, end. `registerEditors` completes
// the registry with the editor windows.
int RunQuorvat(int& argc, char** argv, const std::function<void()>& registerEditors);
