#pragma once
// The page layout dialog "Seitenlayout" of an exam or template: margins,
// numbering indent, box placement, spacing and the difficulty and
// reference-number lines. On OK the layout is stored in the node's `slay`
// in one undo step.

#include "store/PageLayout.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class TTavObj;

class TDocumentSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDocumentSettingsDialog(TTavObj* node, QWidget* parent = nullptr);

    // The layout as the controls show it (fields 9 to 11 as loaded).
    TPageLayout Layout() const;
    void ShowLayout(const TPageLayout& layout);
    void accept() override;

    QDoubleSpinBox* LeftBorderEdit;
    QDoubleSpinBox* RightBorderEdit;
    QDoubleSpinBox* TopBorderEdit;
    QDoubleSpinBox* BottomBorderEdit;
    QCheckBox* NumberingsCheck;
    QDoubleSpinBox* NumberIndentEdit;
    QDoubleSpinBox* McBoxLeftEdit;
    QDoubleSpinBox* McBoxIndentEdit;
    QSpinBox* SpacingEdit;
    QCheckBox* DifficultyQuestionCheck;
    QCheckBox* DifficultyAnswerCheck;
    QLineEdit* DifficultyPrefixEdit;
    QLineEdit* DifficultySuffixEdit;
    QCheckBox* ReferenceQuestionCheck;
    QCheckBox* ReferenceAnswerCheck;
    QLineEdit* ReferencePrefixEdit;
    QLineEdit* ReferenceSuffixEdit;

private:
    TTavObj* FNode;
    TPageLayout FLoaded;
};

// Shows the dialog for the node; true when confirmed (and stored).
bool ShowDocumentSettingsDialog(TTavObj* node, QWidget* parent = nullptr);

// Centimetres shown for a length in twips (rounded to 1/100 cm), and back.
double TwipsToCm(int32_t twips);
int32_t CmToTwips(double cm);
