#pragma once
// "Absatzformat": alignment, indents, spacing and line spacing on the first
// tab, tab stops on the second. Fields whose values differ among the
// selected paragraphs start empty and change nothing unless filled.

#include "richedit/IRichEditWindow.h"
#include "textedit/Measures.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFormatParagraphDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFormatParagraphDialog(QWidget* parent = nullptr);

    void LoadFrom(const TParaFormat& format);
    // A format that carries only the fields that hold values.
    TParaFormat Result() const;

    // Centimetres shown for twips, and twips for entered centimetres.
    static double TwipsToCm(int twips);
    static int CmToTwips(double cm);

    QComboBox* AlignmentCombo;
    QDoubleSpinBox* LeftIndentEdit;
    QDoubleSpinBox* RightIndentEdit;
    QComboBox* FirstIndentKindCombo;
    QDoubleSpinBox* FirstIndentAmountEdit;
    QDoubleSpinBox* SpaceBeforeEdit;
    QDoubleSpinBox* SpaceAfterEdit;
    QComboBox* LineSpacingKindCombo;
    QDoubleSpinBox* LineSpacingAmountEdit;
    QLineEdit* TabsEdit;
    QListWidget* TabsList;
    QButtonGroup* TabAlignRadioGroup;
    QButtonGroup* TabLeaderRadioGroup;
    QPushButton* SetTabButton;
    QPushButton* DeleteTabButton;
    QPushButton* DeleteAllTabsButton;
    QLabel* TabsToDeleteLabel;

    // The tab buttons.
    void SetTab();
    void DeleteTab();
    void DeleteAllTabs();
    const std::vector<int32_t>& Tabs() const { return FTabs; }

private:
    void KindChanged();
    void LineSpacingKindChanged();
    void UpdateTabButtons();
    void FillTabsList();
    void ShowDeleted();

    TMeasures FTabMeasure{0, 2, false};
    std::vector<int32_t> FTabs;
    std::vector<int32_t> FDeleted;
    bool FDeleteAll = false;
    bool FTabsTouched = false;
};
