#pragma once
// The windows of the exchange with learning platforms, shared by the catalog
// and the exam window: the export dialog (format, scope, target file), the
// file dialog of an import, the progress window with its cancel button and
// the report shown afterwards. The settings of section "Exchange" keep the
// last format and folders.

#include "exchange/Exchange.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TEmptyEditor;
class TProgressDialog;

// Called with every dialog of this module before it runs (the export
// dialog, the file dialogs, the report) and with the progress window once
// it shows; tests answer through it.
void SetExchangeDialogHook(std::function<void(QDialog&)> hook);

// Puts the exchange commands into the file menu between the save commands
// and "Schließen" (so ahead of the print commands), as a group of their own.
void InsertExchangeActions(TEmptyEditor* window, const QList<QAction*>& actions);

// The export dialog. Without a selection caption it offers no scope (an
// exam is exported as a whole).
class TExportDialog : public QDialog {
    Q_OBJECT
public:
    // `baseName` is the default file name without extension, `folder` the
    // folder proposed when none is remembered; `format` is preselected when
    // no format is remembered (or always, with `forceFormat`).
    TExportDialog(QWidget* parent, const QString& baseName, const QString& folder,
                  TExchangeFormat format, bool forceFormat, const QString& selectionCaption,
                  bool selectionPreferred);

    TExchangeFormat Format() const;
    // True when the selection (not the whole catalog) is exported.
    bool SelectionChosen() const;
    // The absolute path of the target file.
    QString FileName() const;

    QComboBox* FormatCombo() const { return FFormatCombo; }
    QRadioButton* WholeButton() const { return FWholeButton; }
    QRadioButton* SelectionButton() const { return FSelectionButton; }
    QLineEdit* FileEdit() const { return FFileEdit; }
    QPushButton* BrowseButton() const { return FBrowseButton; }
    QPushButton* ExportButton() const { return FExportButton; }
    QPushButton* CancelButton() const { return FCancelButton; }

    // Runs the dialog; on acceptance remembers format and folder.
    bool Execute();

protected:
    void accept() override;

private:
    void FormatChanged();
    void Browse();

    QString FFolder;
    QComboBox* FFormatCombo;
    QRadioButton* FWholeButton = nullptr;
    QRadioButton* FSelectionButton = nullptr;
    QLineEdit* FFileEdit;
    QPushButton* FBrowseButton;
    QPushButton* FExportButton;
    QPushButton* FCancelButton;
};

// The progress window of an import or export: shown at once, modal, with
// "Abbrechen"; events run at most every few milliseconds while the work asks.
class TExchangeProgress : public IExchangeProgress {
public:
    TExchangeProgress(QWidget* parent, const QString& caption);
    ~TExchangeProgress() override;

    void SetTotal(int total) override;
    void SetDone(int done) override;
    bool Cancelled() override;
    TProgressDialog& Dialog() const { return *FDialog; }

private:
    std::unique_ptr<TProgressDialog> FDialog;
};

// The report of an import or export in a message window; a long one shows
// its counts and keeps the lines behind "Details".
void ShowExchangeReport(QWidget* parent, const QString& caption, const std::string& text);

// Runs an export with the choices of an accepted dialog: `work` writes with
// the progress window, then the report is shown.
void ExportWithProgress(QWidget* parent, const TExportDialog& dialog,
                        const std::function<TExchangeReport(TExchangeFormat, const std::string&,
                                                            IExchangeProgress&)>& work);

// A file name made from a title: characters that file systems refuse
// become "_"; `fallback` when nothing is left.
QString ExchangeFileBaseName(const QString& title, const QString& fallback);

// The file to import from, chosen in a file dialog titled `title`
// (filters: all supported files and one per format); empty when cancelled.
// `format` receives the format of the filter chosen (nullopt: detect).
QString AskImportFile(QWidget* parent, const QString& title,
                      std::optional<TExchangeFormat>& format);

// The settings section of the exchange.
QString ExchangeSettingsSection();
