// The catalog window's print commands: printing the catalog (or the part
// chosen in the tree) as a book, the book's page setup and the printer setup.

#include "catalog/CatalogEditor.h"

#include "catalog/CatalogAction.h"
#include "printing/PrintCatalogDialog.h"
#include "printing/PrintProgressForm.h"
#include "shell/Commands.h"
#include "shell/Images.h"
#include "store/TavFile.h"
#include "support/Errors.h"
#include "textedit/PrintContext.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>

void TCatalogEditor::CreatePrintCommands()
{
    TPrintActions& p = FPrintActions;
    // The menu icon is Images::miPrint.
    p.Print = MakeAction(this, "PrintAction", QStringLiteral("&Drucken..."), {}, Images::miPrint);
    p.SetupPage =
        MakeAction(this, "SetupPageAction", QStringLiteral("Seite einrichten..."), {}, 56);
    p.SetupPrinter =
        MakeAction(this, "SetupPrinterAction", QStringLiteral("Drucker &einrichten..."));
    auto command = [this](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this, [this, handler] {
            RunCommand(handler);
            ScheduleUpdate();
        });
    };
    command(p.Print, [this] { PrintBook(false); });
    command(p.SetupPage, [this] { PrintBook(true); });
    command(p.SetupPrinter, [this] { ExecutePrinterSetup(this); });
    // The actions are added in this order: page setup, printer setup, print.
    InsertPrintActions({p.SetupPage, p.SetupPrinter, p.Print});
}

void TCatalogEditor::UpdatePrintActions()
{
    TTavFile* file = File();
    // Printing and page setup need a writable file; printer setup is always enabled.
    bool writable = file && !file->IsReadOnly();
    FPrintActions.Print->setEnabled(writable);
    FPrintActions.SetupPage->setEnabled(writable);
    FPrintActions.SetupPrinter->setEnabled(true);
    // The exchange actions are refreshed together with the print actions.
    UpdateExchangeActions();
}

// With setupOnly, only the dialog is shown for the whole catalog, and nothing is printed.
void TCatalogEditor::PrintBook(bool setupOnly)
{
    TTavFile* file = File();
    if (!file)
        Abort();
    if (file->IsReadOnly())
        throw ETavError("Zum Drucken des Kataloges benötigen Sie Schreibzugriff!");
    // Printing uses the current node and falls back to the root when there is none.
    TTavObj* node = setupOnly || !CurrentNode() ? file->Root : CurrentNode();
    // The method returns when the dialog is cancelled, and always in setup-only mode.
    if (!ShowPrintAsBookDialog(node, this) || setupOnly)
        return;
    CommitEdits();
    // The printer change is checked before the application printer is fetched and used.
    CheckPrinterChange();
    QPrinter* printer = ApplicationPrinter();
    if (printer->outputFormat() == QPrinter::PdfFormat && printer->outputFileName().isEmpty()) {
        // without a printer the book goes into a PDF file the user names
        QString name = QFileDialog::getSaveFileName(
            this, QStringLiteral("Drucken in Datei"),
            QFileInfo(QString::fromStdString(file->FileName)).completeBaseName() +
                QStringLiteral(".pdf"),
            QStringLiteral("PDF-Dateien (*.pdf)"));
        if (name.isEmpty())
            Abort();
        printer->setOutputFileName(name);
        // On any exception the file name is cleared before it is rethrown, so the next print asks
        // for a name again, as it does after success.
        try {
            PrintBookWithProgress(node, *printer, this);
        } catch (...) {
            printer->setOutputFileName(QString());
            throw;
        }
        // the next print asks again
        printer->setOutputFileName(QString());
        return;
    }
    // Output that is not PDF, or PDF with a file name already set, goes straight to the printer.
    PrintBookWithProgress(node, *printer, this);
}
