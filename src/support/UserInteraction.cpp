/*
 * Routes every user question and message through one installable interaction, with a built-in
 * scripted instance as the fallback. UserInteraction returns the installed interaction, or the
 * built-in one while none is installed. TUserInteractionScope saves the installed pointer and
 * restores it when it ends, so scopes must end in reverse order. A TScriptedInteraction answers
 * from its queues and records what it shows, except the built-in instance, which only prints
 * messages and gives default answers.
 */
#include "support/UserInteraction.h"

#include <cstdio>

namespace {

TScriptedInteraction& DefaultInteraction()
{
    // A function-local static is built on first use, so the fallback exists even when it is asked
    // for during static initialisation.
    static TScriptedInteraction instance;
    return instance;
}

IUserInteraction* current = nullptr;

int DefaultAnswer(TMsgButtons buttons)
{
    switch (buttons) {
    case TMsgButtons::Ok:
        return idOk;
    case TMsgButtons::AbortRetry:
        return idAbort;
    default:
        return idCancel;
    }
}

} // namespace

IUserInteraction& UserInteraction()
{
    if (current)
        return *current;
    return DefaultInteraction();
}

void SetUserInteraction(IUserInteraction* ui)
{
    current = ui;
}

int TScriptedInteraction::Message(TMsgKind kind, const std::string& text, TMsgButtons buttons)
{
    // Only the built-in fallback takes this branch: it prints and answers by default without
    // touching its own queues or record.
    if (this == &DefaultInteraction()) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return DefaultAnswer(buttons);
    }
    Messages.push_back({kind, text});
    if (EchoToStderr)
        std::fprintf(stderr, "%s\n", text.c_str());
    // A plain Ok box never consumes a queued answer, so queued answers line up with real questions
    // only.
    if (buttons == TMsgButtons::Ok)
        return idOk;
    if (Answers.empty())
        return DefaultAnswer(buttons);
    int answer = Answers.front();
    Answers.pop_front();
    return answer;
}

std::optional<std::string> TScriptedInteraction::AskPassword(const std::string&, const std::string&)
{
    // Counted before the queue is checked, so tests also see the queries that were answered with a
    // cancel.
    ++PasswordQueries;
    if (Passwords.empty())
        return std::nullopt;
    auto answer = Passwords.front();
    Passwords.pop_front();
    return answer;
}

std::string TScriptedInteraction::AskOpenFileName(const std::string&, const std::string&,
                                                  const std::string&)
{
    if (FileNames.empty())
        return {};
    std::string name = FileNames.front();
    FileNames.pop_front();
    return name;
}

std::string TScriptedInteraction::AskSaveFileName(const std::string& title,
                                                  const std::string& filter, const std::string&,
                                                  const std::string& proposed)
{
    // Save dialogs draw from the same FileNames queue as open dialogs; the default extension is
    // not used.
    return AskOpenFileName(title, filter, proposed);
}

// Takes the previous interaction before installing, so nested scopes unwind to whatever was
// current when each began.
TUserInteractionScope::TUserInteractionScope(IUserInteraction* ui) : FPrevious(current)
{
    current = ui;
}

TUserInteractionScope::~TUserInteractionScope()
{
    current = FPrevious;
}
