#pragma once
// The question's texts in the catalog window (and the header and footer
// texts of exams): the text editor frame inside the panel "Editor", the
// "&Text" menu, the formatting bar with the font name and size boxes, and,
// for catalogs, the multiple-choice command and the spell check of the
// selected questions.

#include <QObject>

#include <functional>

class QComboBox;
class QFontComboBox;
class QMenu;
class QToolBar;
class QWidget;
class TEmptyEditor;
class TTextEditorFrame;

class TCatalogTextPane : public QObject {
    Q_OBJECT
public:
    // Puts the frame into `panel` and the menu and bar into the window.
    // `paneFocused` hears which pane (3 question, 4 answer) got the focus.
    TCatalogTextPane(TEmptyEditor* editor, QWidget* panel, std::function<void(int)> paneFocused,
                     bool catalogCommands = true);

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

    TEmptyEditor* FEditor;
    bool FCatalogCommands;
    TTextEditorFrame* FFrame;
    QMenu* FTextMenu = nullptr;
    QToolBar* FFormattingBar = nullptr;
    QFontComboBox* FFontName = nullptr;
    QComboBox* FFontSize = nullptr;
    class QAction* FSpellCheck = nullptr;
};
