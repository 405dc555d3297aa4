// Files in use: a document open in one process for changing is refused to a
// second opener for changing, readers may still come, and a save while
// another process holds the file is refused, so that no change is lost.
// The second process is this test program itself, started as a helper that
// takes commands on stdin and answers on stdout.

#include "StoreTestUtil.h"
#include "store/FileSystem.h"
#include "store/TavObj.h"
#include "store/TavOpen.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const HelperVariable = "QUORVAT_IN_USE_HELPER";
const std::string InUse = "Die Datei wird von einem anderen Prozess verwendet.";

std::string OneLine(std::string text)
{
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, "|");
    return text;
}

void SetTitle(TTavFile& file, const std::string& title)
{
    auto transaction = file.BeginTransaction();
    ObjSetText(file.Root, Keys::titl, title);
    transaction->Commit("Titel");
}

// The helper process: "open rw|ro NAME", "title TEXT", "save", "close",
// "quit". Every command is answered with one line: "ok", or "refused" and
// the message shown (line breaks as "|").
[[noreturn]] void RunHelper()
{
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    std::unique_ptr<TTavFile> file;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string command = line.substr(0, line.find(' '));
        std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
        ui.Messages.clear();
        try {
            if (command == "open") {
                TTavOpenOptions options;
                options.AsReference = rest.rfind("ro ", 0) == 0;
                std::string name = rest.substr(3);
                file = OpenTavDocument(name, options);
            } else if (command == "title") {
                SetTitle(*file, rest);
            } else if (command == "save") {
                file->SaveToFile(file->FileName, false);
            } else if (command == "close") {
                file.reset();
            } else {
                break;
            }
            std::cout << "ok" << std::endl;
        } catch (const std::exception& e) {
            std::string text = ui.Messages.empty() ? e.what() : ui.Messages.back().Text;
            std::cout << "refused " << OneLine(text) << std::endl;
        }
    }
    file.reset();
    std::_Exit(0);
}

// Runs the helper before the tests when this program was started as one.
[[maybe_unused]] const bool helperStarted = [] {
    if (std::getenv(HelperVariable))
        RunHelper();
    return false;
}();

// The other process, holding documents while this one works.
class THelper {
public:
    THelper()
    {
        int in[2], out[2];
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        std::string marker = std::string(HelperVariable) + "=1";
        std::vector<char*> environment;
        for (char** e = environ; *e; ++e)
            environment.push_back(*e);
        environment.push_back(marker.data());
        environment.push_back(nullptr);
        char name[] = "helper";
        char* arguments[] = {name, nullptr};
        FPid = fork();
        if (FPid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execve("/proc/self/exe", arguments, environment.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        FTo = fdopen(in[1], "w");
        FFrom = fdopen(out[0], "r");
    }
    ~THelper()
    {
        std::fputs("quit\n", FTo);
        std::fclose(FTo);
        std::fclose(FFrom);
        int status = 0;
        waitpid(FPid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    THelper(const THelper&) = delete;
    THelper& operator=(const THelper&) = delete;

    // Sends a command and waits for its answer.
    std::string Ask(const std::string& command)
    {
        std::fputs((command + "\n").c_str(), FTo);
        std::fflush(FTo);
        std::string answer;
        for (int c; (c = std::fgetc(FFrom)) != EOF && c != '\n';)
            answer += char(c);
        return answer;
    }

private:
    pid_t FPid = -1;
    FILE* FTo = nullptr;
    FILE* FFrom = nullptr;
};

std::string SampleFileOnDisk(const TTempDir& dir, const std::string& title)
{
    std::string name = dir / "Katalog.kat";
    TScriptedInteraction quiet;
    TUserInteractionScope scope(&quiet);
    auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
    ObjSetText(file->Root, Keys::titl, title);
    ObjSetText(AddChild(file->Root, MakeKey("G001")), Keys::titl, "Gebiet");
    file->SaveToFile(name, false);
    return name;
}

std::string ReadTitle(const std::string& name, TTavKey key = Keys::titl)
{
    TScriptedInteraction quiet;
    TUserInteractionScope scope(&quiet);
    auto file = OpenTavDocument(name, TOpenMode::ReadOnly);
    return ObjGetText(file->Root, key);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// Which of two descriptors of one file may be open together. flock locks
// belong to the open file description, so two descriptors of one process
// meet each other as two processes would.
TEST(FilesInUse, LocksOfTheOpenModes)
{
    TTempDir dir;
    std::string name = dir / "k.kat";
    WriteFileBytes(name, Record("KATL", {}));
    using TOpen = int (*)(const std::string&);
    struct Case {
        const char* Text;
        TOpen First, Second;
        bool Together;
    } cases[] = {
        {"reader, reader", OpenHandleReadOnly, OpenHandleReadOnly, true},
        {"editor, reader", OpenHandleForEditing, OpenHandleReadOnly, true},
        {"reader, editor", OpenHandleReadOnly, OpenHandleForEditing, false},
        {"editor, editor", OpenHandleForEditing, OpenHandleForEditing, false},
        {"editor, access test", OpenHandleForEditing, OpenHandleReadWrite, false},
        {"reader, access test", OpenHandleReadOnly, OpenHandleReadWrite, false},
        {"access test, reader", OpenHandleReadWrite, OpenHandleReadOnly, false},
    };
    for (const Case& c : cases) {
        int first = c.First(name);
        ASSERT_GE(first, 0) << c.Text;
        errno = 0;
        int second = c.Second(name);
        EXPECT_EQ(second >= 0, c.Together) << c.Text;
        if (second >= 0)
            close(second);
        else
            EXPECT_EQ(UseSysErrorMessage(errno), InUse) << c.Text;
        close(first);
        // Closing the first descriptor gives the file free again.
        second = c.Second(name);
        EXPECT_GE(second, 0) << c.Text;
        close(second);
    }
}

TEST(FilesInUse, SecondProcessCannotChangeWhatOneHasOpen)
{
    TTempDir dir;
    std::string name = SampleFileOnDisk(dir, "Erster Stand");
    TBytes before = ReadFileBytes(name);
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
    {
        THelper other;
        // A second opener for changing gets the open dialog with the message
        // for a file in use (and gives up: Abort).
        std::string answer = other.Ask("open rw " + name);
        EXPECT_EQ(answer, "refused Beim Öffnen der Datei||" + name +
                              "||ist der folgende Fehler aufgetreten:||" + InUse);
        // A reader (a reference of another document) may open it.
        EXPECT_EQ(other.Ask("open ro " + name), "ok");

        // While the other process holds the file, this one cannot save it.
        SetTitle(*file, "Zweiter Stand");
        EXPECT_THROW(file->SaveToFile(name, false), EAbort);
        ASSERT_EQ(ui.Messages.size(), 1u);
        EXPECT_EQ(ui.Messages[0].Text, "Beim Prüfen des Zugriffs auf die Datei\r\n\r\n" + name +
                                           "\r\n\r\nist der folgende Fehler aufgetreten:\r\n\r\n" +
                                           InUse);
        EXPECT_EQ(ReadFileBytes(name), before);
        EXPECT_TRUE(file->Modified);
        EXPECT_EQ(ObjGetText(file->Root->FirstOfLetter('G'), Keys::titl), "Gebiet");
        EXPECT_EQ(other.Ask("close"), "ok");
        // Closed there: the save goes through, and the other process now
        // is refused for changing until this one closes.
        file->SaveToFile(name, false);
        EXPECT_FALSE(file->Modified);
        EXPECT_TRUE(Contains(other.Ask("open rw " + name), InUse));
        file.reset();
        EXPECT_EQ(other.Ask("open rw " + name), "ok");
    }
    EXPECT_EQ(ReadTitle(name), "Zweiter Stand");
}

// The user answers "Retry" after the other process saved and closed: the
// second opener then reads the first one's change, and saving its own keeps
// both.
TEST(FilesInUse, NoChangeIsLost)
{
    TTempDir dir;
    std::string name = SampleFileOnDisk(dir, "Anfang");
    THelper other;
    ASSERT_EQ(other.Ask("open rw " + name), "ok");
    ASSERT_EQ(other.Ask("title Von dort"), "ok");

    class TRetryAfterTheOtherSaved : public TScriptedInteraction {
    public:
        explicit TRetryAfterTheOtherSaved(THelper& other) : FOther(other) {}
        int Message(TMsgKind kind, const std::string& text, TMsgButtons buttons) override
        {
            TScriptedInteraction::Message(kind, text, buttons);
            if (buttons != TMsgButtons::AbortRetry || Messages.size() > 1)
                return idAbort;
            EXPECT_EQ(FOther.Ask("save"), "ok");
            EXPECT_EQ(FOther.Ask("close"), "ok");
            return idRetry;
        }

    private:
        THelper& FOther;
    } ui(other);
    TUserInteractionScope scope(&ui);
    auto file = OpenTavDocument(name, TOpenMode::ReadWrite);
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_TRUE(Contains(ui.Messages[0].Text, InUse));
    EXPECT_EQ(ObjGetText(file->Root, Keys::titl), "Von dort");
    ObjSetText(file->Root->FirstOfLetter('G'), Keys::titl, "Von hier");
    file->SaveToFile(name, false);
    file.reset();
    EXPECT_EQ(ReadTitle(name), "Von dort");
    TScriptedInteraction quiet;
    TUserInteractionScope quietScope(&quiet);
    auto saved = OpenTavDocument(name, TOpenMode::ReadOnly);
    EXPECT_EQ(ObjGetText(saved->Root->FirstOfLetter('G'), Keys::titl), "Von hier");
}

// The access test of a save refuses a target that another process has open,
// for every kind of save, and leaves the target and the document as they
// were.
TEST(FilesInUse, AccessTestRefusesAFileOpenElsewhere)
{
    TTempDir dir;
    std::string target = SampleFileOnDisk(dir, "Dort offen");
    TBytes before = ReadFileBytes(target);
    THelper other;
    ASSERT_EQ(other.Ask("open ro " + target), "ok");
    for (bool asCopy : {false, true}) {
        TScriptedInteraction ui;
        TUserInteractionScope scope(&ui);
        auto file = TTavFile::CreateNew(TTavCatalog::ClassInfo());
        ObjSetText(file->Root, Keys::titl, "Neu");
        EXPECT_THROW(file->SaveToFile(target, asCopy), EAbort);
        ASSERT_EQ(ui.Messages.size(), 1u);
        EXPECT_EQ(ui.Messages[0].Text, "Beim Prüfen des Zugriffs auf die Datei\r\n\r\n" + target +
                                           "\r\n\r\nist der folgende Fehler aufgetreten:\r\n\r\n" +
                                           InUse);
        EXPECT_EQ(ReadFileBytes(target), before);
        EXPECT_FALSE(FileExists(CreateWorkFilename(target, '#')));
        EXPECT_FALSE(FileExists(CreateWorkFilename(target, '~')));
        EXPECT_TRUE(file->FileName.empty());
        EXPECT_TRUE(file->Modified);
    }
}

// A document opened as a reference holds its file for reading only; before
// it is shown for changing, no other process may have the file open.
TEST(FilesInUse, ReferenceOpenedForChanging)
{
    TTempDir dir;
    std::string name = SampleFileOnDisk(dir, "Verweis");
    TScriptedInteraction ui;
    TUserInteractionScope scope(&ui);
    TTavOpenOptions options;
    options.AsReference = true;
    std::string opened = name;
    auto file = OpenTavDocument(opened, options);
    THelper other;
    ASSERT_EQ(other.Ask("open ro " + name), "ok");
    ui.Answers = {idRetry, idAbort};
    EXPECT_FALSE(CheckSoleUse(*file));
    ASSERT_EQ(ui.Messages.size(), 2u);
    EXPECT_EQ(ui.Messages[1].Text, "Beim Öffnen der Datei\r\n\r\n" + name +
                                       "\r\n\r\nist der folgende Fehler aufgetreten:\r\n\r\n" +
                                       InUse);
    // The document still holds the file: no one else may open it for changing.
    ASSERT_EQ(other.Ask("close"), "ok");
    EXPECT_TRUE(Contains(other.Ask("open rw " + name), InUse));
    ui.Messages.clear();
    EXPECT_TRUE(CheckSoleUse(*file));
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_TRUE(Contains(other.Ask("open rw " + name), InUse));
}
