/*
 * Implements the exchange windows: the export dialog, a progress wrapper, the report box and the
 * import file chooser. Every dialog passes through RunHook right before it runs, so a registered
 * hook can inspect or drive it. The "Exchange" settings section holds the keys Folder, Format and
 * ImportFolder. The export dialog reads Folder and Format when it is built and writes them only
 * after Execute sees acceptance. AskImportFile reads ImportFolder, falling back to Folder and then
 * to the home folder. ExportWithProgress takes format and path from an accepted dialog, keeps a
 * progress window open while the work runs, then shows the report.
 */
#include "catalog/ExchangeDialogs.h"

#include "catalog/ProgressDialog.h"
#include "shell/Commands.h"
#include "shell/EmptyEditor.h"
#include "shell/MessageDlgForm.h"
#include "shell/Settings.h"
#include "support/Messages.h"
#include "support/UserInteraction.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// While this is empty, RunHook does nothing.
std::function<void(QDialog&)> dialogHook;

// This order serves both as the combo order and as the import filter order; AskImportFile maps a
// filter index to a format by subtracting one from it.
constexpr TExchangeFormat AllFormats[] = {TExchangeFormat::MoodleXml, TExchangeFormat::Gift,
                                          TExchangeFormat::Aiken, TExchangeFormat::Qti};

// A report longer than this keeps its lines behind "Details".
constexpr int ShortReportLines = 12;

void RunHook(QDialog& dialog)
{
    if (dialogHook)
        dialogHook(dialog);
}

QString Caption(TExchangeFormat format)
{
    return QString::fromStdString(ExchangeFormatCaption(format));
}

QString Extension(TExchangeFormat format)
{
    return QString::fromStdString(ExchangeFormatExtension(format));
}

// True for the extensions the formats write or read: a file name with one
// of them follows the format chosen.
bool IsExchangeExtension(const QString& suffix)
{
    // The comparison is lowercase, so "XML" or "Gift" count as well.
    static const QStringList known = {QStringLiteral("xml"), QStringLiteral("txt"),
                                      QStringLiteral("gift"), QStringLiteral("zip")};
    return known.contains(suffix.toLower());
}

QString ReadSetting(const QString& name)
{
    return AppSettings().ReadString(ExchangeSettingsSection(), name);
}

void WriteSetting(const QString& name, const QString& value)
{
    AppSettings().WriteString(ExchangeSettingsSection(), name, value);
}

// The remembered folder when it still exists, else `fallback`.
QString RememberedFolder(const QString& name, const QString& fallback)
{
    QString folder = ReadSetting(name);
    // An empty or no-longer-existing folder falls back to `fallback`.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return fallback;
}

std::string Utf8(const QString& text)
{
    // toStdString produces UTF-8.
    return text.toStdString();
}

} // namespace

void SetExchangeDialogHook(std::function<void(QDialog&)> hook)
{
    dialogHook = std::move(hook);
}

QString ExchangeSettingsSection()
{
    return QStringLiteral("Exchange");
}

void InsertExchangeActions(TEmptyEditor* window, const QList<QAction*>& actions)
{
    QMenu* file = window->FileMenu();
    if (!file)
        return;
    // If no action is named actFileClose, `close` stays null and Qt appends the separators and
    // actions at the end of the menu.
    QAction* close = nullptr;
    for (QAction* action : file->actions())
        if (action->objectName() == QLatin1String("actFileClose"))
            close = action;
    // A separator on each side sets the exchange commands apart as a group.
    file->insertSeparator(close);
    file->insertActions(close, actions);
    file->insertSeparator(close);
}

// ---------------------------------------------------------------- export dialog

TExportDialog::TExportDialog(QWidget* parent, const QString& baseName, const QString& folder,
                             TExchangeFormat format, bool forceFormat,
                             const QString& selectionCaption, bool selectionPreferred)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(QStringLiteral("Exportieren"));
    // A remembered, still existing folder wins over the `folder` argument.
    FFolder = RememberedFolder(QStringLiteral("Folder"), folder);
    // A remembered format replaces `format` unless `forceFormat` is set; an unknown remembered
    // name yields no value and keeps `format`.
    if (!forceFormat)
        if (auto remembered = ExchangeFormatFromName(Utf8(ReadSetting(QStringLiteral("Format")))))
            format = *remembered;

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    FFormatCombo = new QComboBox;
    FFormatCombo->setObjectName(QStringLiteral("FormatCombo"));
    // Each item stores the format as int data, which Format() reads back.
    for (TExchangeFormat f : AllFormats)
        FFormatCombo->addItem(Caption(f), int(f));
    FFormatCombo->setCurrentIndex(FFormatCombo->findData(int(format)));
    auto* formatLabel = new QLabel(QStringLiteral("&Format:"));
    formatLabel->setBuddy(FFormatCombo);
    grid->addWidget(formatLabel, 0, 0);
    grid->addWidget(FFormatCombo, 0, 1, 1, 2);

    FFileEdit = new QLineEdit;
    FFileEdit->setObjectName(QStringLiteral("FileEdit"));
    FFileEdit->setMinimumWidth(320);
    // For example, folder "/data", base name "Kat" and extension "xml" give "/data/Kat.xml".
    FFileEdit->setText(QDir(FFolder).filePath(baseName + QLatin1Char('.') + Extension(format)));
    auto* fileLabel = new QLabel(QStringLiteral("&Datei:"));
    fileLabel->setBuddy(FFileEdit);
    FBrowseButton = new QPushButton(QStringLiteral("Durch&suchen..."));
    FBrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    // Without auto-default, Enter in the file field triggers Export rather than Browse.
    FBrowseButton->setAutoDefault(false);
    grid->addWidget(fileLabel, 1, 0);
    grid->addWidget(FFileEdit, 1, 1);
    grid->addWidget(FBrowseButton, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    // Without a caption, both radio buttons stay null and SelectionChosen returns false.
    if (!selectionCaption.isEmpty()) {
        auto* scope = new QGroupBox(QStringLiteral("Umfang"));
        scope->setObjectName(QStringLiteral("ScopeBox"));
        auto* scopeLayout = new QVBoxLayout(scope);
        FWholeButton = new QRadioButton(QStringLiteral("&Ganzer Fragenkatalog"));
        FWholeButton->setObjectName(QStringLiteral("WholeButton"));
        // Escaping keeps an "&" in the caption from being taken as a mnemonic marker.
        FSelectionButton = new QRadioButton(QStringLiteral("&Ausgewählte Elemente: ") +
                                            EscapeAmpersands(selectionCaption));
        FSelectionButton->setObjectName(QStringLiteral("SelectionButton"));
        // When the selection is not preferred, its button is disabled and "whole catalog" is
        // checked.
        FSelectionButton->setEnabled(selectionPreferred);
        (selectionPreferred ? FSelectionButton : FWholeButton)->setChecked(true);
        auto* group = new QButtonGroup(this);
        group->addButton(FWholeButton);
        group->addButton(FSelectionButton);
        scopeLayout->addWidget(FWholeButton);
        scopeLayout->addWidget(FSelectionButton);
        layout->addWidget(scope);
    }

    auto* buttons = new QDialogButtonBox;
    FExportButton =
        buttons->addButton(QStringLiteral("&Exportieren"), QDialogButtonBox::AcceptRole);
    FExportButton->setObjectName(QStringLiteral("ExportButton"));
    FExportButton->setDefault(true);
    FCancelButton = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Switching the format rewrites a known extension in the file field.
    connect(FFormatCombo, &QComboBox::currentIndexChanged, this, [this] { FormatChanged(); });
    connect(FBrowseButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { Browse(); }); });
    FFormatCombo->setFocus();
}

TExchangeFormat TExportDialog::Format() const
{
    return TExchangeFormat(FFormatCombo->currentData().toInt());
}

bool TExportDialog::SelectionChosen() const
{
    return FSelectionButton && FSelectionButton->isChecked();
}

QString TExportDialog::FileName() const
{
    // Resolution: the name is trimmed, a leading "~/" becomes the home folder, a relative name is
    // taken against FFolder and cleaned, and the format's extension is added if there is no
    // suffix; with FFolder "/data", "Kat" gives "/data/Kat." plus the extension.
    QString name = FFileEdit->text().trimmed();
    if (name.isEmpty())
        return {};
    if (name.startsWith(QStringLiteral("~/")))
        name = QDir::home().filePath(name.mid(2));
    QFileInfo info(QDir(FFolder), name);
    QString path = QDir::cleanPath(info.absoluteFilePath());
    // Only a missing suffix adds the extension; "Kat.v2" stays as it is because its suffix is
    // "v2".
    if (info.suffix().isEmpty())
        path += QLatin1Char('.') + Extension(Format());
    return path;
}

void TExportDialog::FormatChanged()
{
    // A name with the extension of a format follows the format chosen.
    QString name = FFileEdit->text();
    QFileInfo info(name);
    // A name ending in a custom suffix is left untouched.
    if (!IsExchangeExtension(info.suffix()))
        return;
    // Only the suffix is chopped and the dot stays, so "Kat.txt" switched to a format with
    // extension "xml" becomes "Kat.xml".
    name.chop(info.suffix().size());
    FFileEdit->setText(name + Extension(Format()));
}

void TExportDialog::Browse()
{
    // The browser starts in the folder of the current target, or in FFolder when the field is
    // empty.
    QString current = FileName();
    QFileDialog dialog(this, QStringLiteral("Exportieren"),
                       current.isEmpty() ? FFolder : QFileInfo(current).absolutePath());
    dialog.setObjectName(QStringLiteral("ExportFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({Caption(Format()), QStringLiteral("Alle Dateien (*)")});
    // The default suffix is appended by the file dialog when the chosen name has none.
    dialog.setDefaultSuffix(Extension(Format()));
    if (!current.isEmpty())
        dialog.selectFile(QFileInfo(current).fileName());
    RunHook(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Native separators are only for display; FileName normalises the path again.
    FFileEdit->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

// The checks run in order: empty path, folder, then an existing file. Each failure puts the focus
// back into the file field and keeps the dialog open.
void TExportDialog::accept()
{
    QString path = FileName();
    if (path.isEmpty()) {
        UserInteraction().Message(TMsgKind::Warning, "Bitte geben Sie die Zieldatei an.",
                                  TMsgButtons::Ok);
        FFileEdit->setFocus();
        return;
    }
    QFileInfo info(path);
    if (info.isDir()) {
        UserInteraction().Message(
            TMsgKind::Warning,
            NewFormat("„{0}“ ist ein Ordner. Bitte geben Sie den Namen "
                      "der Zieldatei an.",
                      {TMsgArg::UserText(Utf8(QDir::toNativeSeparators(path)))}),
            TMsgButtons::Ok);
        FFileEdit->setFocus();
        return;
    }
    // Thanks to the short-circuit, the question is asked only for an existing file; any answer but
    // Yes keeps the dialog open.
    if (info.exists() && UserInteraction().Message(
                             TMsgKind::Confirmation,
                             NewFormat("Die Datei „{0}“ gibt es schon.\r\n\r\nSoll sie "
                                       "ersetzt werden?",
                                       {TMsgArg::UserText(Utf8(QDir::toNativeSeparators(path)))}),
                             TMsgButtons::YesNo) != idYes) {
        FFileEdit->setFocus();
        return;
    }
    QDialog::accept();
}

bool TExportDialog::Execute()
{
    RunHook(*this);
    if (exec() != QDialog::Accepted)
        return false;
    // Settings are written only after acceptance; the remembered folder is the target file's
    // folder, so the next export proposes it.
    WriteSetting(QStringLiteral("Folder"), QFileInfo(FileName()).absolutePath());
    WriteSetting(QStringLiteral("Format"), QString::fromStdString(ExchangeFormatName(Format())));
    return true;
}

// ---------------------------------------------------------------- progress

TExchangeProgress::TExchangeProgress(QWidget* parent, const QString& caption)
    : FDialog(std::make_unique<TProgressDialog>(parent))
{
    FDialog->setObjectName(QStringLiteral("ExchangeProgress"));
    // The window starts in the constructor and stops in the destructor, so its lifetime is the
    // object's scope.
    FDialog->Start(Utf8(caption));
    RunHook(*FDialog);
}

TExchangeProgress::~TExchangeProgress()
{
    FDialog->Stop();
}

void TExchangeProgress::SetTotal(int total)
{
    FDialog->SetTotal(total);
}

void TExchangeProgress::SetDone(int done)
{
    FDialog->SetDone(done);
}

bool TExchangeProgress::Cancelled()
{
    return FDialog->Cancelled();
}

// ---------------------------------------------------------------- report

void ShowExchangeReport(QWidget* parent, const QString& caption, const std::string& text)
{
    QString full = QString::fromStdString(text);
    // A report counts as long when it splits into more than ShortReportLines lines on '\n'.
    QStringList lines = full.split(QLatin1Char('\n'));
    QString shown = full;
    bool longReport = lines.size() > ShortReportLines;
    if (longReport) {
        // The count, then how many lines each section has.
        shown = lines.front();
        QString section;
        int count = 0;
        auto flush = [&] {
            // "- " lines before the first header belong to no section and are not counted; a
            // header with no items still shows a count of 0.
            if (!section.isEmpty())
                shown += QStringLiteral("\n") + section + QLatin1Char(' ') +
                         QString::fromStdString(NewFormat(count, "{0} Hinweis|+e", {count}));
        };
        for (const QString& line : lines.mid(1)) {
            if (line.endsWith(QLatin1Char(':')) && !line.startsWith(QStringLiteral("- "))) {
                flush();
                section = line;
                count = 0;
            } else if (line.startsWith(QStringLiteral("- "))) {
                ++count;
            }
        }
        // The last section has no following header, so it is flushed here.
        flush();
        shown += QStringLiteral("\n\nDie einzelnen Hinweise zeigt „Details“.");
    }
    TMessageDlgForm box(QMessageBox::Information, caption, shown, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ExchangeReport"));
    if (longReport)
        box.setDetailedText(full);
    RunHook(box);
    box.exec();
}

void ExportWithProgress(QWidget* parent, const TExportDialog& dialog,
                        const std::function<TExchangeReport(TExchangeFormat, const std::string&,
                                                            IExchangeProgress&)>& work)
{
    TExchangeReport report;
    {
        // The inner block destroys the progress object, stopping its window, before the report
        // appears.
        TExchangeProgress progress(parent, QStringLiteral("Exportieren"));
        report = work(dialog.Format(), Utf8(dialog.FileName()), progress);
    }
    ShowExchangeReport(parent, QStringLiteral("Exportieren"), report.Text(false));
}

QString ExchangeFileBaseName(const QString& title, const QString& fallback)
{
    QString name;
    for (QChar c : title.trimmed())
        name +=
            c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c) ? QLatin1Char('_') : c;
    // Leading dots are removed, so the name never starts with one; a title made only of dots
    // yields `fallback`.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? fallback : name;
}

// ---------------------------------------------------------------- import file

QString AskImportFile(QWidget* parent, const QString& title, std::optional<TExchangeFormat>& format)
{
    // Files to import are often ones just exported: without an import
    // folder, the export folder is proposed.
    QString folder = RememberedFolder(QStringLiteral("ImportFolder"),
                                      RememberedFolder(QStringLiteral("Folder"), QDir::homePath()));
    QFileDialog dialog(parent, title, folder);
    dialog.setObjectName(QStringLiteral("ImportFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The filter list is "all supported" first, then one per entry of AllFormats, then "all
    // files"; only the per-format filters select a format.
    QStringList filters = {QStringLiteral("Alle unterstützten Dateien (*.xml *.txt *.gift *.zip)")};
    for (TExchangeFormat f : AllFormats)
        filters << Caption(f);
    filters << QStringLiteral("Alle Dateien (*)");
    dialog.setNameFilters(filters);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Importieren"));
    RunHook(dialog);
    // Resetting first means cancellation, or a general filter, leaves `format` empty.
    format.reset();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString chosen = dialog.selectedFiles().first();
    // For example, choosing the filter at index 2 gives AllFormats[1], TExchangeFormat::Gift.
    int index = int(filters.indexOf(dialog.selectedNameFilter()));
    if (index >= 1 && index <= int(std::size(AllFormats)))
        format = AllFormats[index - 1];
    // The import folder is remembered only when a file was chosen.
    WriteSetting(QStringLiteral("ImportFolder"), QFileInfo(chosen).absolutePath());
    return chosen;
}
