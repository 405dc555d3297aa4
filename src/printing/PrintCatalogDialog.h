#pragma once
// The dialog "Fragenkatalog drucken": the book layout of the catalog in five
// tabs (page, headings, questions, information lines, contents), lengths in
// centimetres, fonts through the font dialog, the printer and what will be
// printed. On OK the settings are stored in the catalog root in one undo step.

#include "store/BookLayout.h"

#include <QDialog>

#include <functional>
#include <map>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TTavObj;

class TPrintCatalogDialog : public QDialog {
    Q_OBJECT
public:
    TPrintCatalogDialog(TTavObj* node, QWidget* parent = nullptr);

    // The controls into and out of the settings.
    void ShowSettings(const TPrintAsBookSettings& settings);
    TPrintAsBookSettings Settings() const;
    // "Standard": the defaults for the catalog root.
    void ResetToDefaults();

    QTabWidget* Tabs() const { return FTabs; }
    QDoubleSpinBox* LengthEdit(const char* name) const;
    QLabel* PrinterLabel() const { return FPrinter; }
    QLabel* RangeLabel() const { return FRange; }

    void accept() override;

private:
    struct TFontRow {
        QLabel* Label;
        TEasyFont Font;
    };
    QDoubleSpinBox* AddLength(QWidget* page, class QFormLayout* form, const char* name,
                              const QString& caption, double maximum, double step = 0.1);
    void AddFont(class QFormLayout* form, const char* name, const QString& caption);
    void ChooseFont(const char* name);
    void UpdateInfoChecks();
    void SetupPrinter();

    TTavObj* FNode;
    TTavObj* FRoot;
    TPrintAsBookSettings FLoaded;
    QTabWidget* FTabs;
    QLabel* FPrinter;
    QLabel* FRange;
    std::map<std::string, QDoubleSpinBox*> FLengths;
    std::map<std::string, TFontRow> FFonts;
    std::map<int, std::pair<QCheckBox*, QLineEdit*>> FInfo; // by flag
    QCheckBox* FFullDomainNames;
    QLineEdit* FTocLeft;
    QLineEdit* FTocRight;
};

// Shows the dialog for the node; true when confirmed (the settings stored).
bool ShowPrintAsBookDialog(TTavObj* node, QWidget* parent);
// Tests: runs with the dialog before it shows.
void SetPrintCatalogDialogHook(std::function<void(TPrintCatalogDialog&)> hook);

// The printer setup: Qt's print dialog for the program's printer, without
// printing; false when cancelled.
bool ExecutePrinterSetup(QWidget* parent);
