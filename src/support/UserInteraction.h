#pragma once
// The one interface through which the layers below the GUI ask and tell the
// user. The GUI installs an implementation with Qt dialogs; tests and the
// command-line tool install a TScriptedInteraction.

#include <deque>
#include <optional>
#include <string>
#include <vector>

enum class TMsgKind { Info, Warning, Error, Confirmation };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetry };

// Answers carry the classic dialog result numbers, which some callers return.
enum TMsgAnswer { idOk = 1, idCancel = 2, idAbort = 3, idRetry = 4, idYes = 6, idNo = 7 };

class IUserInteraction {
public:
    virtual ~IUserInteraction() = default;
    // Shows a message box and returns the button chosen.
    virtual int Message(TMsgKind kind, const std::string& text, TMsgButtons buttons) = 0;
    // Asks for a password for `fileName` ("(kein Dateiname)" when empty).
    // `cancelCaption` is the caption of the cancel button ("Abbrechen" or
    // "Nur lesen"). Returns nothing when the user cancels.
    virtual std::optional<std::string> AskPassword(const std::string& fileName,
                                                   const std::string& cancelCaption) = 0;
    // File dialogs. `filter` uses Qt's syntax ("Fragenkataloge (*.kat);;...").
    virtual std::string AskOpenFileName(const std::string& title, const std::string& filter,
                                        const std::string& proposed) = 0;
    virtual std::string AskSaveFileName(const std::string& title, const std::string& filter,
                                        const std::string& defaultExtension,
                                        const std::string& proposed) = 0;
    // Busy indication while a document opens or a long change runs.
    virtual void SetBusy(bool busy) {}
    // Shows the problem window of an unexpected error: `text` beside the
    // icon, the full report `details` behind "Details". Where there is no
    // such window, `text` is shown as an error message.
    virtual void ShowProblem(const std::string& text, const std::string& details)
    {
        Message(TMsgKind::Error, text, TMsgButtons::Ok);
    }
};

IUserInteraction& UserInteraction();
// Installs `ui` (not owned); null restores the default, which answers every
// question with its default button and records nothing.
void SetUserInteraction(IUserInteraction* ui);

// Answers from queues and records what was shown; for tests and the
// command-line tool. An empty queue gives the default answer (Ok, Cancel for
// passwords and file dialogs, idCancel for questions).
class TScriptedInteraction : public IUserInteraction {
public:
    struct Shown {
        TMsgKind Kind;
        std::string Text;
    };
    std::vector<Shown> Messages;
    std::deque<int> Answers;
    std::deque<std::optional<std::string>> Passwords;
    std::deque<std::string> FileNames;
    int PasswordQueries = 0;
    bool EchoToStderr = false;

    int Message(TMsgKind kind, const std::string& text, TMsgButtons buttons) override;
    std::optional<std::string> AskPassword(const std::string& fileName,
                                           const std::string& cancelCaption) override;
    std::string AskOpenFileName(const std::string& title, const std::string& filter,
                                const std::string& proposed) override;
    std::string AskSaveFileName(const std::string& title, const std::string& filter,
                                const std::string& defaultExtension,
                                const std::string& proposed) override;
};

// Installs an interaction for the lifetime of the guard.
class TUserInteractionScope {
public:
    explicit TUserInteractionScope(IUserInteraction* ui);
    ~TUserInteractionScope();
    TUserInteractionScope(const TUserInteractionScope&) = delete;
    TUserInteractionScope& operator=(const TUserInteractionScope&) = delete;

private:
    IUserInteraction* FPrevious;
};
