// The reference-number commands of the catalog window: create, remove,
// search (also by a click on status panel 3).

#include "catalog/CatalogEditor.h"

#include "catalog/ToolbarPopups.h"
#include "shell/Commands.h"
#include "store/RefNos.h"
#include "support/UserInteraction.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace {

// Runs a command when the watched panel is clicked.
class TPanelClick : public QObject {
public:
    // The filter object is a child of the panel, so it is deleted with the panel; the caller does
    // not need to keep the pointer.
    TPanelClick(QWidget* panel, std::function<void()> onClick)
        : QObject(panel), FOnClick(std::move(onClick))
    {
        panel->installEventFilter(this);
    }

protected:
    // A left-button release runs the command and is consumed. Every other event, presses included,
    // goes on to the panel.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            FOnClick();
            return true;
        }
        return false;
    }

private:
    std::function<void()> FOnClick;
};

} // namespace

void TCatalogEditor::CreateRefNoCommands(QMenu* catalogMenu)
{
    TCatalogActions& a = FCatalogActions;
    // The action is added to the window, so its shortcut (Ctrl+G for the search) works while the
    // window is active. The status tip is the caption without its shortcut marker.
    auto make = [this](const char* name, const QString& caption, const QKeySequence& keys) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setStatusTip(StripShortcut(caption));
        addAction(action);
        return action;
    };
    a.BookCreateRefNos =
        make("actBookCreateRefNos", QStringLiteral("Referenznummern &erzeugen"), {});
    a.BookRemoveRefNos =
        make("actBookRemoveRefNos", QStringLiteral("Referenznummern ent&fernen"), {});
    a.BookSearchRefNo = make("actBookSearchRefNo", QStringLiteral("Referenznummer &suchen..."),
                             QKeySequence(Qt::CTRL | Qt::Key_G));
    auto command = [this](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this, [this, handler] {
            RunCommand(handler);
            ScheduleUpdate();
        });
    };
    // Both the create and remove commands commit pending edits before switching the file's
    // reference numbers.
    command(a.BookCreateRefNos, [this] {
        CommitEdits();
        SetHasRefNos(File(), true);
    });
    command(a.BookRemoveRefNos, [this] {
        CommitEdits();
        SetHasRefNos(File(), false);
    });
    command(a.BookSearchRefNo, [this] { SearchRefNo(); });
    // A click on status panel 3 runs the search through RunCommand, but unlike the menu action it
    // does not call ScheduleUpdate.
    new TPanelClick(FStatusPanels[3], [this] { RunCommand([this] { SearchRefNo(); }); });

    QMenu* menu = catalogMenu->addMenu(QStringLiteral("&Referenznummern"));
    menu->addActions({a.BookCreateRefNos, a.BookRemoveRefNos});
    menu->addSeparator();
    menu->addAction(a.BookSearchRefNo);
}

void TCatalogEditor::UpdateRefNoActions()
{
    const TCatalogActions& a = FCatalogActions;
    TTavFile* file = File();
    bool writable = file && !file->IsReadOnly();
    // Creating needs a writable file without reference numbers, and removing needs one with them.
    // Searching only needs reference numbers, so it also works on a read-only file.
    a.BookCreateRefNos->setEnabled(writable && !file->HasRefNos);
    a.BookRemoveRefNos->setEnabled(writable && file->HasRefNos);
    a.BookSearchRefNo->setEnabled(file && file->HasRefNos);
}

bool TCatalogEditor::ShowRefNo(const QString& text)
{
    TTavFile* file = File();
    // Each of the three checks shows its own message and returns false.
    if (!file || !file->HasRefNos) {
        UserInteraction().Message(
            TMsgKind::Info, "Dieser Fragenkatalog enthält keine Referenznummern.", TMsgButtons::Ok);
        return false;
    }
    TTimeRef stamp;
    // The text is trimmed before TimeRefFromDisplay parses it into a time stamp.
    if (!TimeRefFromDisplay(text.trimmed().toStdString(), stamp)) {
        UserInteraction().Message(TMsgKind::Error, "Die Referenznummer hat ein ungültiges Format",
                                  TMsgButtons::Ok);
        return false;
    }
    TTavObj* number = FindRefNo(file, stamp);
    if (!number) {
        UserInteraction().Message(TMsgKind::Info, "Die eingegebene Referenznummer existiert nicht",
                                  TMsgButtons::Ok);
        return false;
    }
    // The node found is the number's own object, so its parent, the numbered node, is selected.
    // The result of SelectNode is returned.
    return SelectNode(number->Parent);
}

void TCatalogEditor::SearchRefNo()
{
    TTavFile* file = File();
    if (!file || !file->HasRefNos) {
        // Without reference numbers, ShowRefNo is called only to show its "no reference numbers"
        // message.
        ShowRefNo({});
        return;
    }
    TGotoRefNoPopup& popup = GotoRefNoPopup();
    // The popup is shared and may accept after this window is gone. QPointer lets the callback
    // check self first. OnAccept is reassigned on every call, so the popup acts for the window
    // that opened it last.
    QPointer<TCatalogEditor> self(this);
    popup.OnAccept = [self](TDefaultToolbarPopup* shown) {
        QString text = static_cast<TGotoRefNoPopup*>(shown)->RefNoEdit()->text();
        if (self)
            RunCommand([&] { self->ShowRefNo(text); });
    };
    // The edit starts with the panel's current text, selected so that typing replaces it.
    popup.RefNoEdit()->setText(FStatusPanels[3]->text());
    popup.RefNoEdit()->selectAll();
    QWidget* panel = FStatusPanels[3];
    // The popup is placed at the panel's rectangle in screen coordinates.
    popup.ShowAt(QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()));
    popup.RefNoEdit()->setFocus();
}
