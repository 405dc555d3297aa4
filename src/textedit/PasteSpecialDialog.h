#pragma once
// "Inhalte einfügen": the forms the clipboard offers, and pasting one chosen
// form into a pane.

#include <QDialog>
#include <QString>

#include <vector>

class QListWidget;
class QMimeData;
class TRichEditControl;

enum class TPasteForm { Rtf, Html, PlainText, Picture };

// The German caption of a form ("Formatierter Text (RTF)", "HTML",
// "Unformatierter Text", "Bild").
QString PasteFormCaption(TPasteForm form);
// The forms `data` offers, richest first.
std::vector<TPasteForm> PasteForms(const QMimeData* data);
// Replaces the pane's selection by `form` of `data`; false when `data` does
// not offer it.
bool PasteAs(TRichEditControl* pane, const QMimeData* data, TPasteForm form);

class TPasteSpecialDialog : public QDialog {
    Q_OBJECT

public:
    TPasteSpecialDialog(const std::vector<TPasteForm>& forms, QWidget* parent = nullptr);
    TPasteForm Chosen() const;
    QListWidget* List() const { return FList; }

private:
    std::vector<TPasteForm> FForms;
    QListWidget* FList;
};
