// Commands that show the rich texts of a document: as plain text, as the
// stored RTF, and laid out on A4 pages as PDF.

#include "Cli.h"

#include "richedit/RichEditObject.h"
#include "richedit/RichEditPrint.h"
#include "richedit/RichEditText.h"
#include "richedit/RichEditWindow.h"
#include "richedit/RichTextProperties.h"
#include "richtext/RichTextStorage.h"
#include "support/Errors.h"
#include "support/Messages.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {

// Resolves the path and accepts only a target whose key has the data type dtRichText and for which
// PictureTagFromObjectKey gives a non-zero result. Anything else throws EUsage carrying the path,
// which main reports with exit code 2. CmdRender repeats this test inline because it also accepts
// questions.
TCliTarget ResolveText(TTavFile& file, const std::string& path)
{
    TCliTarget target = ResolvePath(file, path);
    if (DATATYPE_OF_TYPE(target.Key) != dtRichText || !PictureTagFromObjectKey(target.Key))
        throw EUsage{"Der Pfad muss auf einen Rich-Text zeigen (frag, antw, frgx, antx, kopf, "
                     "fuss): " +
                     path};
    return target;
}

void WriteOut(const std::string& bytes)
{
    // The bytes go to stdout unconverted. A short write or a failed flush becomes ETavError, so
    // main exits with 1 instead of reporting success with truncated output.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0)
        throw ETavError("Die Ausgabe konnte nicht geschrieben werden.");
}

// A bold heading paragraph at the end of the control.
void AppendHeading(IRichEditWindow& window, const TStoredText& text)
{
    // A minimal RTF document with one Arial font at 12 pt (fs24 counts half-points) in bold. The
    // heading text is escaped through StringToRtf.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss Arial;}}"
                      "\\plain\\f0\\fs24\\b " +
                      StringToRtf(std::string_view(text.Bytes())) + "}";
    // Collapses the selection at the end of the text, so the SFF_SELECTION stream below appends
    // after what is already there.
    window.SetSelection(-1, -1);
    TConstMemoryStream heading(rtf.data(), false, int64_t(rtf.size()));
    StreamIntoRichEdit(window, SF_RTF | SFF_SELECTION, heading);
    // Set again after the heading, so the break goes after it and not wherever the stream left the
    // selection.
    window.SetSelection(-1, -1);
    // A single CR streamed as plain text ends the heading paragraph, so the text appended next
    // starts in a paragraph of its own.
    TConstMemoryStream paragraphBreak("\r", false, 1);
    StreamIntoRichEdit(window, SF_TEXT | SFF_SELECTION, paragraphBreak);
}

// Pictures drawn for the screen are redrawn at four times their size, so that
// the PDF shows them sharply at print resolution.
void SharpenPictures(QTextDocument& document)
{
    // Walks every fragment of every block. Only image fragments that carry RichText::PictureKind
    // are rendered again; other images are left as they are.
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat() || !f.hasProperty(RichText::PictureKind))
                continue;
            QTextImageFormat image = f.toImageFormat();
            // Four times the format's size, rounded and at least 1 pixel per side; for example 150
            // × 100 becomes 600 × 400. boundedTo then caps each side at 2400 on its own.
            QSize size(std::max(1, qRound(image.width() * 4)),
                       std::max(1, qRound(image.height() * 4)));
            // Registers the new picture under the image's own name. This replaces the resource
            // drawn for that fragment, while the format's width and height stay unchanged.
            document.addResource(
                QTextDocument::ImageResource, QUrl(image.name()),
                RenderObjectPicture(image, size.boundedTo(QSize(2400, 2400)), &document));
        }
    }
}

} // namespace

// Needs exactly the two positional arguments FILE and PATH. The stored text is converted to plain
// text, CR LF pairs become LF, and one final LF is added unless the text already ends with one.
// For example "a\r\nb" is written as "a\nb\n". An empty text writes nothing at all.
int CmdText(const TCliArgs& args)
{
    if (args.Positional.size() != 2)
        throw EUsage{"text braucht DATEI PFAD"};
    auto file = OpenDocument(args.Positional[0], TOpenMode::ReadOnly);
    TCliTarget target = ResolveText(*file, args.Positional[1]);
    QString text = StoredTextToPlain(target.Owner, target.Key);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    WriteOut(text.toStdString());
    return 0;
}

// Writes the bytes returned by StoredRtf unchanged, with no line end added.
int CmdRtf(const TCliArgs& args)
{
    if (args.Positional.size() != 2)
        throw EUsage{"rtf braucht DATEI PFAD"};
    auto file = OpenDocument(args.Positional[0], TOpenMode::ReadOnly);
    TCliTarget target = ResolveText(*file, args.Positional[1]);
    WriteOut(StoredRtf(target.Owner, target.Key));
    return 0;
}

// Accepts either a question node or a rich text. The arguments and the target are checked before
// any window or application object is created.
int CmdRender(const TCliArgs& args)
{
    if (args.Positional.size() != 2)
        throw EUsage{"render braucht DATEI PFAD"};
    std::string pdf = args.Option("pdf");
    if (pdf.empty())
        throw EUsage{"render braucht --pdf AUS"};
    auto file = OpenDocument(args.Positional[0], TOpenMode::ReadOnly);
    TCliTarget target = ResolvePath(*file, args.Positional[1]);
    // A question is a list node whose key is a numbered 'F' type. Any other target must pass the
    // same rich-text test that ResolveText applies.
    bool question = target.Node->IsList() && TYPE_IS_NUMBERED(target.Key, 'F');
    if (!question) {
        if (DATATYPE_OF_TYPE(target.Key) != dtRichText || !PictureTagFromObjectKey(target.Key))
            throw EUsage{"render braucht eine Aufgabe (F...) oder einen Rich-Text: " +
                         args.Positional[1]};
    }

    // Declared before the window, so it is destroyed after it. The application must outlive the
    // window and the document taken from it.
    TOffscreenApplication app;
    auto window = RichEditWindow();
    // --text-only is only read for questions; with a rich-text target the last branch runs
    // whatever the flag says.
    if (question && args.Flag("text-only")) {
        AppendFullTextToMemo(*window, target.Node, Keys::frag);
    } else if (question) {
        // An empty title falls back to the heading "Frage".
        TStoredText title = ObjGetString(target.Node, Keys::titl);
        AppendHeading(*window, title.empty() ? TStoredText::FromUtf8("Frage") : title);
        AppendFullTextToMemo(*window, target.Node, Keys::frag);
        AppendHeading(*window, TStoredText::FromUtf8("Antwort"));
        AppendFullTextToMemo(*window, target.Node, Keys::antw);
    } else {
        AppendFullTextToMemo(*window, target.Owner, target.Key);
    }
    // The document is owned by the window and is used only while the window is alive.
    QTextDocument* document = window->Document();
    SharpenPictures(*document);

    QString out = QString::fromStdString(pdf);
    // Removing an earlier file first means the size check below cannot pass on a stale PDF.
    QFile::remove(out);
    {
        // QPdfWriter finishes the file when it is destroyed. The inner block closes before the
        // size check so the file is complete when it is measured.
        QPdfWriter writer(out);
        // Zero page margins leave the whole A4 sheet to PrintRichText.
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Quorvat"));
        writer.setTitle(QString::fromStdString(ObjGetText(target.Node, Keys::titl)));
        // laid out on the writer's pages with margins of 2 cm
        PrintRichText(*document, writer);
    }
    // A missing or empty file gives size zero and becomes ETavError, so the exit code is 1.
    if (QFileInfo(out).size() <= 0)
        throw ETavError(NewFormat("Die Datei {0} konnte nicht geschrieben werden.", {pdf}));
    return 0;
}
