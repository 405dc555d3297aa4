// The search bar of the catalog window: the search text with its history,
// the options popup, the full-text search run at the next idle moment, and
// the buttons that go from question to question.

#include "catalog/CatalogEditor.h"

#include "catalog/CatalogAction.h"
#include "catalog/ProgressDialog.h"
#include "catalog/ToolbarPopups.h"
#include "richtext/SearchText.h"
#include "shell/Commands.h"
#include "shell/FileHistory.h"
#include "shell/Images.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// Before it is edited or its list drops down, the combo takes the entries
// of the search history.
class TSearchCombo : public QComboBox {
public:
    // BeforeUse is called before focus-in and before the list drops down.
    std::function<void()> BeforeUse;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        if (BeforeUse)
            BeforeUse();
        QComboBox::focusInEvent(event);
    }
    void showPopup() override
    {
        if (BeforeUse)
            BeforeUse();
        QComboBox::showPopup();
    }
};

} // namespace

void TCatalogEditor::CreateSearchBar()
{
    FEditSearch = MakeAction(this, "actEditSearch", QStringLiteral("Volltext&suche"),
                             QKeySequence(Qt::CTRL | Qt::Key_F), Images::miSearch);
    connect(FEditSearch, &QAction::triggered, this, [this] { ShowSearchBar(); });
    EditMenu()->addSeparator();
    EditMenu()->addAction(FEditSearch);

    // The bar sits at the bottom and stays hidden until ShowSearchBar.
    FSearchBar = new QToolBar(QStringLiteral("Suchen"), this);
    FSearchBar->setObjectName(QStringLiteral("SearchBar"));
    FSearchBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    addToolBar(Qt::BottomToolBarArea, FSearchBar);
    FSearchBar->addWidget(new QLabel(QStringLiteral(" Suchbegriff:")));

    auto* combo = new TSearchCombo;
    FSearchCombo = combo;
    combo->setObjectName(QStringLiteral("SearchCombo"));
    combo->setToolTip(QStringLiteral("Suchen..."));
    combo->setEditable(true);
    // With NoInsert, entered texts are not added to the list by the combo. The entries come only
    // from the search history.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFixedWidth(160);
    combo->view()->setMinimumWidth(140);
    // The list is refilled before each use and once now, so it is filled from the start.
    combo->BeforeUse = [this] { FillSearchCombo(); };
    FillSearchCombo();
    FSearchBar->addWidget(combo);
    // Both Return and picking an entry only store the text; the search itself runs in
    // RunPendingSearch.
    connect(combo->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { SetPendingSearch(FSearchCombo->currentText()); });
    connect(combo, &QComboBox::textActivated, this,
            [this](const QString& text) { SetPendingSearch(text); });

    auto* optionsButton = new QToolButton;
    FSearchOptionsButton = optionsButton;
    optionsButton->setObjectName(QStringLiteral("SearchOptionsButton"));
    optionsButton->setText(QStringLiteral("Optionen..."));
    optionsButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FSearchBar->addWidget(optionsButton);
    connect(optionsButton, &QToolButton::clicked, this,
            [optionsButton] { SearchOptionsDialog().ShowBelow(optionsButton); });

    const TCatalogActions& a = FCatalogActions;
    FSearchBar->addSeparator();
    // The navigation buttons reuse the catalog actions, so FCatalogActions must already hold them
    // when this runs.
    FSearchBar->addActions({a.EditNextFound, a.EditPreviousFound, a.EditNextMarked,
                            a.EditPreviousMarked, a.EditNextEdited, a.EditPreviousEdited});
    FSearchBar->hide();
}

void TCatalogEditor::FillSearchCombo()
{
    QString text = FSearchCombo->currentText();
    // Signals are blocked so that clearing and refilling send no change signals to connected
    // slots. The typed text is then put back.
    FSearchCombo->blockSignals(true);
    FSearchCombo->clear();
    FSearchCombo->addItems(SearchOptionsDialog().History().Items());
    FSearchCombo->setEditText(text);
    FSearchCombo->blockSignals(false);
}

void TCatalogEditor::ShowSearchBar()
{
    FSearchBar->show();
    FSearchCombo->setFocus(Qt::ShortcutFocusReason);
    // Selecting all lets new typing replace the previous search text.
    FSearchCombo->lineEdit()->selectAll();
}

bool TCatalogEditor::IsInSearchBar(const QWidget* widget) const
{
    // The widget, or any of its ancestors, being the bar counts as inside it.
    for (; widget; widget = widget->parentWidget())
        if (widget == FSearchBar)
            return true;
    return false;
}

// Only the text is stored and an update scheduled; a later text overwrites one not yet searched.
void TCatalogEditor::SetPendingSearch(const QString& text)
{
    FPendingSearch = text;
    ScheduleUpdate();
}

void TCatalogEditor::RunPendingSearch()
{
    if (FPendingSearch.isEmpty())
        return;
    // std::exchange empties the pending text first, so each request runs at most once, even if a
    // later step returns or throws. Without a file, the text is dropped.
    QString text = std::exchange(FPendingSearch, QString());
    TTavFile* file = File();
    if (!file)
        return;
    TSearchOptionsDialog& options = SearchOptionsDialog();
    // The text goes into the history, which is saved before the search starts.
    options.History().Add(text);
    options.History().Save();
    CommitEdits();
    // The views keep their selection while the search bar has the focus;
    // with none, the question or container shown is searched.
    TTavObjs selection = GetSelection(efFallBackToCurrent, ssFocused);
    if (selection.empty())
        selection.push_back(FCurrentNode ? FCurrentNode : file->Root);
    // The pattern is built from the text's UTF-8 bytes.
    TStoredText pattern = TStoredText::FromUtf8(text.toStdString());
    TSearchProgressForm progress(this);
    TTavObj* first = nullptr;
    // The result is kept in FLastSearchResult. The first match found is set in first and shown.
    FLastSearchResult =
        SearchTavObjects(selection, &progress, pattern, first, options.Action(), options.Options(),
                         options.Fields(), RichTextSearchTools());
    if (first)
        ShowNode(first);
    // The status bar is marked for refresh to show the new result.
    MarkStatusDirty();
}
