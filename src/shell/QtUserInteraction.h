#pragma once
// The user interaction of the program: message boxes, the password query
// and the file dialogs, shown as Qt dialogs over the active window.

#include "support/UserInteraction.h"

#include <QString>

class TQtUserInteraction : public IUserInteraction {
public:
    int Message(TMsgKind kind, const std::string& text, TMsgButtons buttons) override;
    std::optional<std::string> AskPassword(const std::string& fileName,
                                           const std::string& cancelCaption) override;
    std::string AskOpenFileName(const std::string& title, const std::string& filter,
                                const std::string& proposed) override;
    std::string AskSaveFileName(const std::string& title, const std::string& filter,
                                const std::string& defaultExtension,
                                const std::string& proposed) override;
    // Shows the wait cursor; nested calls are counted.
    void SetBusy(bool busy) override;
    // The problem window (TExceptionForm), modal over the active window.
    void ShowProblem(const std::string& text, const std::string& details) override;

private:
    int FBusy = 0;
};

// Message texts use "\r\n" for line breaks; Qt wants "\n".
QString MessageText(const std::string& text);
