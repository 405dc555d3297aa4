// Reads arbitrary bytes as RTF, checks the text read without a document
// against the document's, writes the document back in both object modes and
// reads that again (tables, shapes and EMF pictures included); runs the plain-text conversion and
// the load filter. Nothing may crash, hang or leak whatever the input.
#include "QtFuzzInit.h"
#include "richedit/RichEditText.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeQtForFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view rtf(reinterpret_cast<const char*>(data), size);
    TRtfReadOptions options;
    options.RenderPictures = false;
    QTextDocument document;
    ReadRtf(document, rtf, options);
    // The text read without a document is the document's text. Malformed
    // tables (rows with more cells than the first, text after a row) may
    // place cell and paragraph separators differently: there the characters
    // between the separators must agree.
    QString text = DocumentText(document);
    QString plain = ReadRtfText(rtf);
    if (plain != text) {
        bool tables = false;
        for (QTextFrame* frame : document.rootFrame()->childFrames())
            tables = tables || qobject_cast<QTextTable*>(frame);
        auto bare = [](QString s) {
            s.remove(QLatin1Char('\t'));
            s.remove(QChar::ParagraphSeparator);
            s.remove(QChar::LineSeparator);
            return s;
        };
        if (!tables || bare(plain) != bare(text))
            __builtin_trap();
    }
    for (TRtfObjectMode mode : {TRtfObjectMode::Blanks, TRtfObjectMode::Groups}) {
        TRtfWriteOptions write;
        write.Objects = mode;
        std::string again = WriteRtf(document, write);
        QTextDocument reread;
        ReadRtf(reread, again, options);
    }
    (void)RtfToText(rtf);
    (void)RtfLoadFilter(rtf);
    return 0;
}
