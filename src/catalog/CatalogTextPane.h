#pragma once
// The question's texts in the catalog window: the text editor frame inside
// the panel "Editor", the "&Text" menu, the formatting bar with the font
// name and size boxes, and the spell check of the selected questions.

#include <QObject>

class QComboBox;
class QFontComboBox;
class QMenu;
class QToolBar;
class QWidget;
class TCatalogEditor;
class TTextEditorFrame;

class TCatalogTextPane : public QObject {
    Q_OBJECT
public:
    // Puts the frame into `panel` and the menu and bar into the window.
    TCatalogTextPane(TCatalogEditor* editor, QWidget* panel);

    TTextEditorFrame* Frame() const { return FFrame; }
    QMenu* TextMenu() const { return FTextMenu; }
    QToolBar* FormattingBar() const { return FFormattingBar; }
    QFontComboBox* FontNameBox() const { return FFontName; }
    QComboBox* FontSizeBox() const { return FFontSize; }

    // Enabled states of the text commands and the formatting boxes.
    void UpdateActions(bool panelVisible);
    // "Rechtschreibprüfung..." over the questions in and below the selection.
    void SpellCheck();

private:
    void CreateMenus();

    TCatalogEditor* FEditor;
    TTextEditorFrame* FFrame;
    QMenu* FTextMenu = nullptr;
    QToolBar* FFormattingBar = nullptr;
    QFontComboBox* FFontName = nullptr;
    QComboBox* FFontSize = nullptr;
    class QAction* FSpellCheck = nullptr;
};
