// The catalog window's commands that build a catalog: adding areas, topics
// and questions, duplicating, the property dialogs, markers and revision
// marks, and the audio and video files of questions.

#include "catalog/CatalogEditor.h"

#include "catalog/CatalogAction.h"
#include "catalog/NodeViews.h"
#include "catalog/PropertyDialogs.h"
#include "shell/Commands.h"
#include "shell/CommonData.h"
#include "shell/Images.h"
#include "shell/RichEditControl.h"
#include "store/CatalogCommands.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "textedit/TextEditorFrame.h"

#include <QDesktopServices>
#include <QStackedWidget>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QUrl>

#include <cerrno>

namespace {

// Pairs an attachment key with the filter and the title of its file dialog; the strings are UTF-8
// and are converted with QString::fromUtf8 where they are used.
struct TAttachmentTexts {
    TTavKey Key;
    const char* Filter;
    const char* Title;
};

// Any key other than Keys::mavi yields the audio texts, so a call with some other key still gets a
// dialog for .wav files; the two records are built once, on the first call.
const TAttachmentTexts& AttachmentTexts(TTavKey key)
{
    static const TAttachmentTexts audio{Keys::mwav, "Klangdateien (*.wav);;Alle Dateien (*)",
                                        "Klangdatei auswählen"};
    static const TAttachmentTexts video{Keys::mavi, "Videodateien (*.avi);;Alle Dateien (*)",
                                        "Videodatei auswählen"};
    return key == Keys::mavi ? video : audio;
}

// A stored path as a local path: written on Windows it may use "\";
// relative paths start at the document's folder.
QString LocalPath(TTavFile* file, const std::string& stored)
{
    // Backslashes become slashes before the relative test, so a stored "media\clip.wav" is read as
    // "media/clip.wav" and counts as relative on every platform; without a file, a relative path
    // is returned as it stands.
    QString path = QString::fromStdString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(path) && file)
        path = QString::fromStdString(file->MakeAbsolutePath(path.toStdString()));
    return path;
}

} // namespace

// Builds the actions for adding, duplicating, properties, markers and attachments, and wires each
// one to its handler. It runs at the end of CreateCatalogActions, so FBookActions is filled before
// CreateCatalogMenus places these actions, and FStatusPanels must already exist for the event
// filter installed last.
void TCatalogEditor::CreateBookActions()
{
    TBookActions& b = FBookActions;
    b.BookAdd = MakeAction(this, "actBookAdd", QStringLiteral("&Hinzufügen: nicht möglich"),
                           QKeySequence(Qt::CTRL | Qt::Key_N), Images::miAdd);
    b.BookDuplicate = MakeAction(this, "actBookDuplicate", QStringLiteral("&Duplizieren"),
                                 QKeySequence(Qt::CTRL | Qt::Key_D), Images::miDuplicate);
    b.EditProperties = MakeAction(this, "actEditProperties", QStringLiteral("&Eigenschaften..."),
                                  QKeySequence(Qt::CTRL | Qt::Key_B), Images::miProperties);
    b.BookQuestionProperties = MakeAction(this, "actBookQuestionProperties",
                                          QStringLiteral("Eigenschaften der Aufgaben..."));
    b.SetMarker = MakeAction(this, "SetMarkerAction", QStringLiteral("Markierung setzen"), {},
                             Images::miSetMarker);
    b.ClearMarker = MakeAction(this, "ClearMarkerAction", QStringLiteral("Markierung entfernen"),
                               {}, Images::miClearMarker);
    b.ClearRevision =
        MakeAction(this, "ClearRevisionAction", QStringLiteral("Bearbeitungskennzeichen entfernen"),
                   {}, Images::miClearRevision);
    b.PlayAudio = MakeAction(this, "PlayAudioAction", QStringLiteral("Klang ab&spielen..."));
    b.SelectAudio =
        MakeAction(this, "SelectAudioAction", QStringLiteral("Klangdatei &auswählen..."));
    b.ClearAudio = MakeAction(this, "ClearAudioAction", QStringLiteral("Zuordnung &löschen"));
    b.PlayVideo = MakeAction(this, "PlayVideoAction", QStringLiteral("Video ab&spielen..."));
    b.SelectVideo =
        MakeAction(this, "SelectVideoAction", QStringLiteral("Videodatei &auswählen..."));
    b.ClearVideo = MakeAction(this, "ClearVideoAction", QStringLiteral("Zuordnung &löschen"));

    b.AudioMenu = new QMenu(QStringLiteral("&Klang"), this);
    b.AudioMenu->setObjectName(QStringLiteral("AudioMenu"));
    b.AudioMenu->setIcon(Images::MenuIcon(48));
    b.AudioMenu->addAction(b.PlayAudio);
    b.AudioMenu->addSeparator();
    b.AudioMenu->addActions({b.SelectAudio, b.ClearAudio});
    b.VideoMenu = new QMenu(QStringLiteral("&Video"), this);
    b.VideoMenu->setObjectName(QStringLiteral("VideoMenu"));
    b.VideoMenu->setIcon(Images::MenuIcon(47));
    b.VideoMenu->addAction(b.PlayVideo);
    b.VideoMenu->addSeparator();
    b.VideoMenu->addActions({b.SelectVideo, b.ClearVideo});
    // Opening either menu, from the catalog menu or from its toolbar button, first refreshes the
    // enabled state of all actions, so the entries match the current node at that moment.
    for (QMenu* menu : {b.AudioMenu, b.VideoMenu})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });

    // Every handler goes through RunCommand and then schedules an update, so the enabled states
    // follow whatever the command changed.
    auto command = [this](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this, [this, handler] {
            RunCommand(handler);
            ScheduleUpdate();
        });
    };
    command(b.BookAdd, [this] { AddNode(); });
    command(b.BookDuplicate, [this] { DuplicateSelection(); });
    command(b.EditProperties, [this] { EditProperties(); });
    command(b.BookQuestionProperties, [this] { EditQuestionPropertiesOfSelection(0); });
    command(b.SetMarker, [this] { ChangeMarkersOfSelection(mcSetMarker); });
    command(b.ClearMarker, [this] { ChangeMarkersOfSelection(mcClearMarker); });
    command(b.ClearRevision, [this] { ChangeMarkersOfSelection(mcClearRevision); });
    // The key is captured by value in each lambda, so the three audio actions keep Keys::mwav and
    // the three video actions keep Keys::mavi.
    for (TTavKey key : {Keys::mwav, Keys::mavi}) {
        bool audio = key == Keys::mwav;
        command(audio ? b.PlayAudio : b.PlayVideo, [this, key] { PlayAttachment(key); });
        command(audio ? b.SelectAudio : b.SelectVideo, [this, key] { SelectAttachment(key); });
        command(audio ? b.ClearAudio : b.ClearVideo,
                [this, key] { ClearAttachmentOfCurrent(key); });
    }

    // Clicking the domain panel opens the domain page of the question properties.
    FStatusPanels[2]->installEventFilter(this);
}

void TCatalogEditor::UpdateBookActions()
{
    const TBookActions& b = FBookActions;
    TTavFile* file = File();
    bool writable = file && !file->IsReadOnly();

    TTavObj* container = nullptr;
    int level = -1;
    // Only levels 0 to 2 can receive a child: the root gets an area, an area a topic and a topic a
    // question; level 3 or any other level disables the command.
    bool addable = AddTarget(container, level) && level >= 0 && level <= 2;
    static const char* const addCaptions[] = {
        "&Hinzufügen: neues Fachgebiet", "&Hinzufügen: neues Thema", "&Hinzufügen: neue Aufgabe",
        "&Hinzufügen: nicht möglich"};
    // The caption index is the level, or 3 when nothing can be added; for example, a topic as
    // container gives level 2 and the caption for a new question.
    EnableAction(b.BookAdd, addable, true, QString::fromUtf8(addCaptions[addable ? level : 3]));

    bool duplicable = false;
    if (HasSelection(efWritable, ssFocused)) {
        TTavObjs selection;
        // An error while reading the selection only leaves it empty, which disables Duplicate
        // instead of making the update fail; a first node without a parent, such as the catalog
        // root, cannot be duplicated either.
        try {
            selection = GetSelection(efWritable, ssFocused);
        } catch (const ETavError&) {
        }
        duplicable = !selection.empty() && selection.front()->Parent;
    }
    b.BookDuplicate->setEnabled(duplicable);
    // With efFallBackToCurrent, a focused list counts as a selection even when no row is selected,
    // so these five commands stay enabled there.
    bool selected = HasSelection(efFallBackToCurrent, ssFocused);
    for (QAction* action :
         {b.EditProperties, b.BookQuestionProperties, b.SetMarker, b.ClearMarker, b.ClearRevision})
        action->setEnabled(selected);

    // Playing needs only an attached file and works in a read-only document; choosing a file needs
    // a writable document and a question as the current node; clearing needs a writable document
    // and an existing attachment.
    bool question = writable && IsQuestion(FCurrentNode);
    b.PlayAudio->setEnabled(HasChild(FCurrentNode, Keys::mwav));
    b.PlayVideo->setEnabled(HasChild(FCurrentNode, Keys::mavi));
    b.SelectAudio->setEnabled(question);
    b.SelectVideo->setEnabled(question);
    b.ClearAudio->setEnabled(writable && HasChild(FCurrentNode, Keys::mwav));
    b.ClearVideo->setEnabled(writable && HasChild(FCurrentNode, Keys::mavi));
}

// The outputs are reset first, so a false result leaves container null and level -1. A question
// shown from the tree or a text pane is replaced by its parent topic, so adding there creates a
// sibling question. With the list focused the current node is kept, and a level outside 0 to 2 is
// still returned with true, leaving the callers to reject it.
bool TCatalogEditor::AddTarget(TTavObj*& container, int& level)
{
    container = nullptr;
    level = -1;
    TTavFile* file = File();
    if (!file || file->IsReadOnly() || !FCurrentNode)
        return false;
    container = FCurrentNode;
    if (FSelectionSource != ssList && IsQuestion(container))
        container = container->Parent;
    level = CatalogLevel(container);
    return true;
}

void TCatalogEditor::AddNode()
{
    // Pending text edits are stored before the new node takes the selection away from the question
    // panel.
    CommitEdits();
    TTavObj* container = nullptr;
    int level = -1;
    if (!AddTarget(container, level))
        return;
    TTavObj* node = nullptr;
    switch (level) {
    case 0:
        node = AddNewArea(container);
        break;
    case 1:
        node = AddNewSubject(container);
        break;
    case 2:
        node = AddQuestion(container);
        break;
    default:
        // Any other level, such as a question as container, adds nothing.
        return;
    }
    if (!node)
        return;
    if (IsQuestion(node)) {
        // The question is shown with its text panes, the caret in the
        // question pane, so that the teacher can type at once.
        SelectNodes({node}, ssQuestion);
        if (FMainArea->currentWidget() == FEditor && !TextEditor()->QuestionText()->isReadOnly())
            TextEditor()->QuestionText()->setFocus(Qt::OtherFocusReason);
    } else {
        SelectNodes({node}, ssFocused);
    }
}

void TCatalogEditor::DuplicateSelection()
{
    // The selection is empty in a read-only document because efWritable is passed, so nothing is
    // committed or copied there.
    TTavObjs selection = GetSelection(efWritable, ssFocused);
    if (selection.empty())
        return;
    CommitEdits();
    TTavObjs copies = DuplicateNodes(selection);
    if (!copies.empty())
        SelectNodes(copies, ssFocused);
}

// The dialog is chosen by the level of the first selected node: level 0 opens the catalog dialog
// for the document, 1 the area dialog, 2 the topic dialog and 3 the question dialog on page 0; any
// other level opens nothing.
void TCatalogEditor::EditProperties()
{
    TTavObjs selection = GetSelection(efFallBackToCurrent, ssFocused);
    if (selection.empty())
        return;
    CommitEdits();
    switch (CatalogLevel(selection.front())) {
    case 0:
        EditCatalogProperties(File());
        break;
    case 1:
        EditAreaProperties(selection);
        break;
    case 2:
        EditSubjectProperties(selection);
        break;
    case 3:
        EditQuestionProperties(selection, 0);
        break;
    default:
        break;
    }
}

void TCatalogEditor::EditQuestionPropertiesOfSelection(int startPage)
{
    TTavObjs selection = GetSelection(efFallBackToCurrent, ssFocused);
    if (selection.empty())
        return;
    CommitEdits();
    // The selection is expanded into its questions; when that yields none, for example for an
    // empty area, no dialog opens.
    TTavObjs questions = ExpandSelection(selection, 'F');
    if (!questions.empty())
        EditQuestionProperties(questions, startPage);
}

void TCatalogEditor::ChangeMarkersOfSelection(int markerCommand)
{
    TTavObjs selection = GetSelection(efFallBackToCurrent, ssFocused);
    if (selection.empty())
        return;
    CommitEdits();
    // The int from the action handlers (mcSetMarker, mcClearMarker or mcClearRevision) is cast
    // back to the marker command and applied to the whole selection.
    ChangeMarkers(selection, TMarkerCommand(markerCommand));
}

// Without a stored path the command only beeps. A path whose file is missing raises the system
// message for ENOENT, and a file the desktop cannot open raises the one for ENOEXEC.
void TCatalogEditor::PlayAttachment(TTavKey key)
{
    std::string stored = AttachmentPath(FCurrentNode, key);
    if (stored.empty()) {
        Beep();
        return;
    }
    QString path = LocalPath(File(), stored);
    if (!QFileInfo::exists(path))
        throw ETavError(UseSysErrorMessage(ENOENT));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw ETavError(UseSysErrorMessage(ENOEXEC));
}

void TCatalogEditor::SelectAttachment(TTavKey key)
{
    TTavFile* file = File();
    if (!file || file->IsReadOnly() || !IsQuestion(FCurrentNode))
        return;
    CommitEdits();
    const TAttachmentTexts& texts = AttachmentTexts(key);
    std::string stored = AttachmentPath(FCurrentNode, key);
    // The dialog starts at the file attached now, resolved to a local path, or with no preset when
    // nothing is attached; an empty result, as from a cancelled dialog, leaves the attachment
    // unchanged.
    QString current = stored.empty() ? QString() : LocalPath(file, stored);
    QString chosen = CommonData().ExecuteOpenDialog(QString::fromUtf8(texts.Filter), true, current,
                                                    QString::fromUtf8(texts.Title));
    if (chosen.isEmpty())
        return;
    // The chosen path is stored with native separators, so on Windows it holds backslashes, which
    // LocalPath turns back into slashes when reading.
    SetAttachment(FCurrentNode, key, QDir::toNativeSeparators(chosen).toStdString());
}

void TCatalogEditor::ClearAttachmentOfCurrent(TTavKey key)
{
    TTavFile* file = File();
    if (!file || file->IsReadOnly() || !HasChild(FCurrentNode, key))
        return;
    CommitEdits();
    ClearAttachment(FCurrentNode, key);
}
