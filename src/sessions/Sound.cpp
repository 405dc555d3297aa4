/*
 * Keeps the sound settings of the process, resolves a sound category to a source URL (a built-in
 * resource, a user file or nothing) and plays it through one shared QSoundEffect created on first
 * use. Requests from any thread are forwarded to the GUI thread, where the hook sees each one
 * before the current sound stops and the new one starts. The setup dialog edits the live settings
 * as the user clicks. OK stores AllOff and writes everything to the settings store, and Cancel
 * puts back the texts copied when the dialog opened.
 */
#include "sessions/Sound.h"

#include "shell/CommonData.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QAudioDevice>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSoundEffect>
#include <QThread>
#include <QVBoxLayout>

static void InitSoundResources()
{
    // The waves live in the static sessions library; the linker keeps them
    // only when something refers to them.
    Q_INIT_RESOURCE(sounds);
}

namespace {

const QString Section = QStringLiteral("Sounds");

struct TSoundInfo {
    const char* ValueName;
    const char* Resource;
    const char* Caption;
};
// Indexed by category minus one, so row 0 is scClick; the array size ties the table to SoundCount.
const TSoundInfo SoundTable[SoundCount] = {
    {"Click", "click", "Klick"},
    {"Question", "question", "Frage"},
    {"Answer", "answer", "Antwort"},
    {"Correct", "correct", "Völlig richtig"},
    {"Medium", "medium", "Halbwegs richtig"},
    {"Wrong", "wrong", "Völlig falsch"},
};

TSoundSetup soundSetup;
bool setupLoaded = false;
std::function<void(int, const QUrl&)> soundHook;
std::function<void(TSoundSetupDialog&)> setupHook;
// The one player: a new sound replaces the one playing.
QPointer<QSoundEffect> player;

bool OnGuiThread()
{
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

void StopPlayer()
{
    if (player)
        player->stop();
}

void PlayOnGuiThread(int n)
{
    // scNone resolves to an empty URL, so such a request only stops the current sound after the
    // hook has seen it.
    QUrl source = n == scNone ? QUrl() : SoundSource(n);
    if (soundHook)
        soundHook(n, source);
    StopPlayer();
    // With an empty source or no audio output the player stays stopped and is not even created.
    if (source.isEmpty() || !SoundOutputAvailable())
        return;
    if (!player) {
        // The quit connection is made only once, together with the first player, so CleanupSounds
        // runs while the application object still exists.
        player = new QSoundEffect(qApp);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { CleanupSounds(); });
    }
    // Loading runs in the background; the effect plays once it is loaded,
    // and a file that cannot be read plays nothing.
    player->setSource(source);
    player->play();
}

} // namespace

TSoundSetup& SoundSetup()
{
    if (!setupLoaded)
        LoadSoundSetup();
    return soundSetup;
}

void LoadSoundSetup()
{
    TSettings& settings = AppSettings();
    soundSetup.AllOff = settings.ReadBool(Section, QStringLiteral("AllOff"), false);
    for (int i = 0; i < SoundCount; ++i)
        soundSetup.Texts[size_t(i)] =
            settings.ReadString(Section, QString::fromLatin1(SoundTable[i].ValueName));
    setupLoaded = true;
}

void SaveSoundSetup()
{
    TSettings& settings = AppSettings();
    // Goes through SoundSetup so the values are loaded first if nothing read them yet; otherwise
    // the empty texts would delete every stored value.
    const TSoundSetup& setup = SoundSetup();
    settings.WriteBool(Section, QStringLiteral("AllOff"), setup.AllOff);
    for (int i = 0; i < SoundCount; ++i) {
        QString name = QString::fromLatin1(SoundTable[i].ValueName);
        const QString& text = setup.Texts[size_t(i)];
        // An empty text means the built-in sound and is stored as no value at all.
        if (text.isEmpty())
            settings.DeleteValue(Section, name);
        else
            settings.WriteString(Section, name, text);
    }
}

QString SoundValueName(int n)
{
    return n >= 1 && n <= SoundCount ? QString::fromLatin1(SoundTable[n - 1].ValueName) : QString();
}

QString SoundCaption(int n)
{
    return n >= 1 && n <= SoundCount ? QString::fromUtf8(SoundTable[n - 1].Caption) : QString();
}

QUrl SoundSource(int n)
{
    // The bit 0x80 is masked off, so n and n | 0x80 resolve to the same category; for example 0x84
    // plays the same as 4.
    int category = n & ~0x80;
    const TSoundSetup& setup = SoundSetup();
    if (setup.AllOff || category < 1 || category > SoundCount)
        return {};
    const QString& text = setup.Texts[size_t(category - 1)];
    // "-" silences this category even while AllOff is false.
    if (text == QStringLiteral("-"))
        return {};
    if (text.isEmpty()) {
        // Runs before each built-in URL is handed out, so the resource is registered by the time
        // the player loads it.
        InitSoundResources();
        return QUrl(QStringLiteral("qrc:/sounds/%1.wav")
                        .arg(QString::fromLatin1(SoundTable[category - 1].Resource)));
    }
    // Any other text is taken as a local path; whether the file exists only shows when the player
    // loads it.
    return QUrl::fromLocalFile(text);
}

bool SoundOutputAvailable()
{
    // Audio outputs are queried once, on the first call; a device added later does not change the
    // answer.
    static const bool available = !QMediaDevices::audioOutputs().isEmpty();
    return available;
}

void TavPlaySound(int n)
{
    // Without an application object there is no GUI thread and no player, so the request is
    // dropped.
    if (!QCoreApplication::instance())
        return;
    if (OnGuiThread()) {
        PlayOnGuiThread(n);
        return;
    }
    // The lambda is queued on the application object, which lives on the GUI thread, so
    // PlayOnGuiThread runs there from its event loop and the calling thread does not wait.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [n] { PlayOnGuiThread(n); }, Qt::QueuedConnection);
}

void CleanupSounds()
{
    if (player) {
        player->stop();
        // The QPointer turns null after the delete, so a second CleanupSounds does nothing and a
        // later request creates a new player.
        delete player.data();
    }
}

void SetSoundHook(std::function<void(int, const QUrl&)> hook)
{
    soundHook = std::move(hook);
}

void SetSoundSetupHook(std::function<void(TSoundSetupDialog&)> hook)
{
    setupHook = std::move(hook);
}

bool ShowSoundSetup(QWidget* parent)
{
    TSoundSetupDialog dialog(parent);
    if (auto hook = setupHook) // a copy: the hook may replace itself
        hook(dialog);
    return dialog.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------- dialog

TSoundSetupDialog::TSoundSetupDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SoundSetupDialog"));
    setWindowTitle(QStringLiteral("Klänge"));
    const TSoundSetup& setup = SoundSetup();
    // The texts are edited in place while the dialog runs; this copy is what reject restores.
    // AllOff needs no copy because only accept changes it.
    FBackup = setup.Texts;

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Kategorie:"));
    FCategoryList = new QListWidget;
    FCategoryList->setObjectName(QStringLiteral("CategoryList"));
    label->setBuddy(FCategoryList);
    for (int n = 1; n <= SoundCount; ++n)
        FCategoryList->addItem(SoundCaption(n));
    // Caps the list at the height of six rows plus 8 pixels, e.g. rows of 20 pixels give 128.
    FCategoryList->setMaximumHeight(FCategoryList->sizeHintForRow(0) * SoundCount + 8);
    layout->addWidget(label);
    layout->addWidget(FCategoryList);

    FOffRadio = new QRadioButton(QStringLiteral("&Ausgeschaltet"));
    FOffRadio->setObjectName(QStringLiteral("OffRadio"));
    FStandardRadio = new QRadioButton(QStringLiteral("&Standardklang"));
    FStandardRadio->setObjectName(QStringLiteral("StandardRadio"));
    FFileRadio = new QRadioButton(QStringLiteral("&Datei"));
    FFileRadio->setObjectName(QStringLiteral("FileRadio"));
    FChoice = new QButtonGroup(this);
    FChoice->addButton(FOffRadio, 0);
    FChoice->addButton(FStandardRadio, 1);
    FChoice->addButton(FFileRadio, 2);
    FSoundFileEdit = new QLineEdit;
    FSoundFileEdit->setObjectName(QStringLiteral("SoundFileEdit"));
    FSoundFileButton = new QPushButton(QStringLiteral("..."));
    FSoundFileButton->setObjectName(QStringLiteral("SoundFileButton"));
    FSoundFileButton->setFixedWidth(
        FSoundFileButton->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
    layout->addWidget(FOffRadio);
    layout->addWidget(FStandardRadio);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(FFileRadio);
    fileRow->addWidget(FSoundFileEdit, 1);
    fileRow->addWidget(FSoundFileButton);
    layout->addLayout(fileRow);

    FAllSoundsOffCheck = new QCheckBox(QStringLiteral("Alle Klänge ausschalten"));
    FAllSoundsOffCheck->setObjectName(QStringLiteral("AllSoundsOffCheck"));
    FAllSoundsOffCheck->setChecked(setup.AllOff);
    layout->addWidget(FAllSoundsOffCheck);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(FCategoryList, &QListWidget::currentRowChanged, this, [this] { ShowCategory(); });
    // idClicked fires only on user clicks, not on setChecked, so ShowCategory can set the radios
    // without writing to the settings.
    connect(FChoice, &QButtonGroup::idClicked, this, [this](int id) { UserChoice(id); });
    connect(FSoundFileButton, &QPushButton::clicked, this, [this] { ChooseFile(); });
    // textEdited is not emitted by setText, so only typing changes the stored path, and only while
    // the file choice is selected.
    connect(FSoundFileEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        int category = Category();
        if (category >= 0 && FFileRadio->isChecked())
            SoundSetup().Texts[size_t(category)] = text;
    });
    FCategoryList->setCurrentRow(0);
    // Called directly as well, so the controls are filled even if setting row 0 emits no change.
    ShowCategory();
}

int TSoundSetupDialog::Category() const
{
    int row = FCategoryList->currentRow();
    return row >= 0 && row < SoundCount ? row : -1;
}

void TSoundSetupDialog::ShowCategory()
{
    int category = Category();
    if (category < 0)
        return;
    const QString& text = SoundSetup().Texts[size_t(category)];
    // Only a text that is neither empty nor "-" counts as a file and enables the edit and the
    // browse button.
    bool file = !text.isEmpty() && text != QStringLiteral("-");
    if (text == QStringLiteral("-"))
        FOffRadio->setChecked(true);
    else if (text.isEmpty())
        FStandardRadio->setChecked(true);
    else
        FFileRadio->setChecked(true);
    FSoundFileEdit->setText(file ? text : QString());
    FSoundFileEdit->setEnabled(file);
    FSoundFileButton->setEnabled(file);
}

void TSoundSetupDialog::UserChoice(int choice)
{
    int category = Category();
    if (category < 0)
        return;
    QString& text = SoundSetup().Texts[size_t(category)];
    switch (choice) {
    case 0:
        text = QStringLiteral("-");
        break;
    case 1:
        text.clear();
        break;
    default:
        // Takes the edit's content as the path; right after another choice cleared the edit this
        // is empty, which SoundSource reads as the built-in sound until a path is typed or chosen.
        text = FSoundFileEdit->text();
        break;
    }
    bool file = choice == 2;
    // Leaving the file choice clears the edit, so the path shown before is not kept in the
    // control.
    if (!file)
        FSoundFileEdit->clear();
    FSoundFileEdit->setEnabled(file);
    FSoundFileButton->setEnabled(file);
}

void TSoundSetupDialog::ChooseFile()
{
    int category = Category();
    if (category < 0)
        return;
    QString filter = QStringLiteral("Klangdateien (*.wav);;Alle Dateien (*)");
    QString title = QStringLiteral("Klangdatei auswählen");
    QString chosen =
        HasCommonData()
            ? CommonData().ExecuteOpenDialog(filter, false, FSoundFileEdit->text(), title)
            : QFileDialog::getOpenFileName(this, title, FSoundFileEdit->text(), filter);
    if (chosen.isEmpty())
        return;
    FSoundFileEdit->setText(chosen);
    SoundSetup().Texts[size_t(category)] = chosen;
}

void TSoundSetupDialog::accept()
{
    // The only place AllOff changes; SaveSoundSetup then writes AllOff and all six texts.
    SoundSetup().AllOff = FAllSoundsOffCheck->isChecked();
    SaveSoundSetup();
    QDialog::accept();
}

void TSoundSetupDialog::reject()
{
    // Restores the texts from when the dialog opened; nothing is written to the settings store.
    SoundSetup().Texts = FBackup;
    QDialog::reject();
}
