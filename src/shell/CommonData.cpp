/*
 * Holds the one shared TCommonData, which owns the recent-files history and runs non-native open
 * and save dialogs. CreateCommonData sets the settings' names, makes the instance once and loads
 * the theme, then registers DestroyCommonData with atexit. CommonData() asserts that the instance
 * exists. Both dialogs take their start folder from the history or from a proposed name, offer the
 * filter split at ";;", hand the dialog to the optional hook before it runs, and record the chosen
 * file in the history. The open dialog also remembers, per filter text, which entry was chosen
 * last.
 */
#include "shell/CommonData.h"

#include "shell/Settings.h"
#include "shell/Themes.h"
#include "support/Errors.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>

namespace {

// Owned here and reset by DestroyCommonData, whether that is called directly or by the exit
// handler.
std::unique_ptr<TCommonData> instance;
// Shared by every instance and by both dialogs; an empty function means no hook.
std::function<void(QFileDialog&)> dialogHook;

// Empty entries are dropped, so "A (*.a);;;;B (*.b)" gives two entries and a trailing ";;" adds
// none.
QStringList SplitFilter(const QString& filter)
{
    return filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
}

} // namespace

// Example: for "Text (*.txt);;Bilder (*.png *.jpg)" and n = 2, the second entry is searched and
// "png" is returned. An n of 0 or 3 gives an empty string, as does an entry such as "Alle (*)"
// that has no "*." in it.
QString ExtractNthExtension(const QString& filter, int n)
{
    QStringList entries = SplitFilter(filter);
    if (n < 1 || n > entries.size())
        return {};
    // Only the first "*.ext" of the entry counts, and only letters, digits and underscores belong
    // to the extension, so "*.tar.gz" gives "tar".
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    auto match = pattern.match(entries[n - 1]);
    return match.hasMatch() ? match.captured(1) : QString();
}

TCommonData::TCommonData()
{
    FHistory = std::make_unique<TFileHistory>(AppSettings(), QStringLiteral("Files"),
                                              QStringLiteral("tav"));
    FHistory->SaveOnDestroy = true;
}

TCommonData::~TCommonData()
{
    // The history is reset before the settings are synced, so whatever it writes while being
    // destroyed is included in the same sync.
    FHistory.reset();
    AppSettings().Sync();
}

void TCommonData::SetDialogHook(std::function<void(QFileDialog&)> hook)
{
    dialogHook = std::move(hook);
}

QString TCommonData::ExecuteOpenDialog(const QString& filter, bool addToHistory,
                                       const QString& initialName, const QString& title)
{
    // A proposed name decides the start folder; without one, the folder last stored in the history
    // is used.
    QString folder =
        initialName.isEmpty() ? FHistory->LastFolder() : QFileInfo(initialName).absolutePath();
    QFileDialog dialog(QApplication::activeWindow(),
                       title.isEmpty() ? QStringLiteral("Datei öffnen") : title, folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QString effective = filter.isEmpty() ? QStringLiteral("Alle Dateien (*)") : filter;
    QStringList filters = SplitFilter(effective);
    dialog.setNameFilters(filters);
    // The remembered 1-based index is clamped to the current number of entries. Example: a stored
    // 3 with a two-entry filter selects entry 2, and a filter text seen for the first time starts
    // at 1.
    int index = std::clamp(FFilterIndex.value(effective, 1), 1, int(filters.size()));
    dialog.selectNameFilter(filters.value(index - 1));
    // The default suffix follows the preselected entry, so a name typed without an extension gets
    // that entry's first extension.
    dialog.setDefaultSuffix(ExtractNthExtension(effective, index));
    if (!initialName.isEmpty())
        dialog.selectFile(QFileInfo(initialName).fileName());
    // The hook runs after every setting has been made, so it sees the finished dialog and can
    // change any of it before exec.
    if (dialogHook)
        dialogHook(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString chosen = dialog.selectedFiles().first();
    // indexOf gives -1 for a filter that is not in the list; that becomes 0 and is not stored.
    int chosenIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (chosenIndex > 0)
        FFilterIndex.insert(effective, chosenIndex);
    if (addToHistory) {
        FHistory->Add(chosen);
        // The last folder only follows choices made from a dialog that started in the history's
        // folder; a dialog opened from a proposed name leaves it unchanged.
        if (initialName.isEmpty())
            FHistory->SetLastFolder(QFileInfo(chosen).absolutePath());
    }
    return chosen;
}

bool TCommonData::ExecuteSaveDialog(QString& name, const QString& filter, const QString& title)
{
    // Unlike the open dialog, this one always preselects the first filter entry and does not
    // record which entry was chosen.
    QString effective = filter.isEmpty() ? QStringLiteral("Alle Dateien (*)") : filter;
    QFileDialog dialog(QApplication::activeWindow(),
                       title.isEmpty() ? QStringLiteral("Datei speichern") : title,
                       FHistory->LastFolder());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters = SplitFilter(effective);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(0));
    dialog.setDefaultSuffix(ExtractNthExtension(effective, 1));
    if (!name.isEmpty()) {
        QFileInfo info(name);
        // A relative name keeps the history's folder and only proposes its file name.
        if (info.isAbsolute())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialogHook)
        dialogHook(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    name = dialog.selectedFiles().first();
    // Every saved file enters the history and moves the last folder, wherever the dialog started.
    FHistory->Add(name);
    FHistory->SetLastFolder(QFileInfo(name).absolutePath());
    return true;
}

TCommonData& CommonData()
{
    // Calling this before CreateCommonData, or after DestroyCommonData, fails the assertion.
    TAV_ASSERT(instance);
    return *instance;
}

bool HasCommonData()
{
    return bool(instance);
}

void CreateCommonData()
{
    AppSettings().SetCompanyName(QStringLiteral("Velmora"));
    AppSettings().SetApplicationName(QStringLiteral("Quorvat"));
    // A second call keeps the existing instance and does not load the theme again, though the
    // settings' names are set anew.
    if (!instance) {
        instance = std::make_unique<TCommonData>();
        LoadTheme();
    }
    // A program ended by exit() (Qt does so when the display goes away) must
    // store the recent files while the settings still exist: handlers
    // registered after the settings were made run before they are destroyed.
    static const bool registered = std::atexit(DestroyCommonData) == 0;
    (void)registered;
}

void DestroyCommonData()
{
    // Resetting an already empty pointer does nothing, so a direct call followed by the exit
    // handler destroys the instance only once.
    instance.reset();
}
