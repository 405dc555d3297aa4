/*
 * Fills the editor with a centred, wrapping label. On each refresh it writes into that label, as
 * HTML, the document's kind, its title and the number of list entries directly under its root.
 */
#include "shell/PlaceholderEditor.h"

#include "support/Messages.h"

#include <QLabel>

TPlaceholderEditor::TPlaceholderEditor(QWidget* parent) : TEmptyEditor(parent)
{
    FText = new QLabel;
    FText->setAlignment(Qt::AlignCenter);
    FText->setWordWrap(true);
    FText->setObjectName(QStringLiteral("Informer"));
    SetContent(FText);
}

void TPlaceholderEditor::RefreshView()
{
    TEmptyEditor::RefreshView();
    TTavFile* file = File();
    if (!file) {
        FText->setText(QStringLiteral("Keine Datei geladen."));
        return;
    }
    std::string description, extension;
    file->GetFileTypeInfo(description, extension);
    QString kind = QString::fromStdString(SingularPlural(description, 1));
    QString title = QString::fromStdString(ObjGetText(file->Root, Keys::titl));
    int count = 0;
    // Only direct children of the root that are lists are counted; deeper nodes are not visited.
    for (TTavObj* child = file->Root->FirstChild(); child; child = child->Next)
        if (child->IsList())
            ++count;
    // Kind and title are HTML-escaped because the label shows this markup as rich text, and a "<"
    // or "&" in a title would otherwise break it.
    FText->setText(
        QStringLiteral("<p><b>%1</b></p><p>%2</p><p>%3</p>")
            .arg(kind.toHtmlEscaped(),
                 (title.isEmpty() ? QStringLiteral("(ohne Bezeichnung)") : title).toHtmlEscaped(),
                 QString::fromStdString(NewFormat(count, "{0} Eintrag|{0} Einträge", {count}))));
}
