#pragma once
// The six sounds of a learning session. Each plays the built-in sound (our
// own synthesized waves in the program's resources), a wave file the user
// chose, or nothing; one switch turns all of them off. The settings live in
// memory on the user-interface thread and are kept in the settings section
// "Sounds". Playing never blocks: QSoundEffect loads and plays on its own,
// and a machine without audio output stays silent without an error.

#include <QDialog>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

enum TSoundCategory {
    scNone = 0,
    scClick = 1,
    scQuestion = 2,
    scAnswer = 3,
    scCorrect = 4,
    scMedium = 5,
    scWrong = 6,
};
constexpr int SoundCount = 6;

// Per category a text: empty = the built-in sound, "-" = silent, anything
// else = the path of a wave file.
struct TSoundSetup {
    bool AllOff = false;
    std::array<QString, SoundCount> Texts;
};

// The settings of the process (read from the settings store on first use).
// Only the user-interface thread reads or changes them.
TSoundSetup& SoundSetup();
void LoadSoundSetup();
// Writes them back; an empty text deletes its value.
void SaveSoundSetup();

// The value name ("Click") and the caption in the setup dialog ("Klick") of
// sound 1..6.
QString SoundValueName(int n);
QString SoundCaption(int n);
// What sound n plays under the current settings: the built-in resource, the
// file, or an empty URL for silence (also when all sounds are off).
QUrl SoundSource(int n);

// n = 0 stops the playing sound; 1..6 starts sound n in place of the one
// playing. May be called from any thread: the request is carried out on the
// user-interface thread, which alone reads the settings.
void TavPlaySound(int n);
// Stops the playing sound and releases the player (at shutdown).
void CleanupSounds();
// False when the machine has no audio output (playing is then skipped).
bool SoundOutputAvailable();

// Called on the user-interface thread with every request and the source it
// resolved to (tests observe the sounds through it).
void SetSoundHook(std::function<void(int n, const QUrl& source)> hook);

// The modal dialog "Klänge"; true after OK.
bool ShowSoundSetup(QWidget* parent = nullptr);

class TSoundSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSoundSetupDialog(QWidget* parent = nullptr);

    QListWidget* CategoryList() const { return FCategoryList; }
    QRadioButton* OffRadio() const { return FOffRadio; }
    QRadioButton* StandardRadio() const { return FStandardRadio; }
    QRadioButton* FileRadio() const { return FFileRadio; }
    QLineEdit* SoundFileEdit() const { return FSoundFileEdit; }
    QPushButton* SoundFileButton() const { return FSoundFileButton; }
    QCheckBox* AllSoundsOffCheck() const { return FAllSoundsOffCheck; }

    void accept() override;
    void reject() override;

private:
    // The category's text into the controls (no user change).
    void ShowCategory();
    void UserChoice(int choice);
    void ChooseFile();
    int Category() const;

    std::array<QString, SoundCount> FBackup;
    QListWidget* FCategoryList;
    QButtonGroup* FChoice;
    QRadioButton* FOffRadio;
    QRadioButton* FStandardRadio;
    QRadioButton* FFileRadio;
    QLineEdit* FSoundFileEdit;
    QPushButton* FSoundFileButton;
    QCheckBox* FAllSoundsOffCheck;
    bool FShowing = false;
};

// Called with the dialog before it runs (tests answer through it).
void SetSoundSetupHook(std::function<void(TSoundSetupDialog&)> hook);
