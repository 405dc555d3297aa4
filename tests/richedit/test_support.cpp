/*
 * Turns a QTextDocument into text that tests can compare, one line per block. DescribeDocument
 * walks the blocks in order and writes each block's paragraph format, the format of its paragraph
 * mark and then every fragment, each as its character format in braces followed by its text.
 * DescribeChar writes a character format as a comma-separated list, filling in the document's
 * default font where the format leaves family or size unset. Hash shortens picture and object data
 * so that large binary payloads still compare exactly. Registering the global environment here
 * makes gtest set it up before any test in this binary runs.
 */
#include "RichEditTestSupport.h"

#include "richedit/RichTextProperties.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include "../QtGuiEnvironment.h"

#include <gtest/gtest.h>

using namespace RichText;

namespace {

[[maybe_unused]] auto* const Environment =
    ::testing::AddGlobalTestEnvironment(new TQtGuiEnvironment("test_richedit"));

// Takes the first 10 hex digits of the SHA-1, so two payloads compare equal only if these digits
// match.
QString Hash(const QByteArray& data)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().left(10));
}

QString DescribeChar(const QTextCharFormat& f, const QFont& base)
{
    QStringList p;
    // Uses only the first family, so fallback families never show up in the description.
    QString family = f.fontFamilies().toStringList().value(0);
    p << (family.isEmpty() ? base.family() : family);
    // A format with no point size of its own reports the default font's size, so unset and
    // explicit sizes describe the same way.
    p << QString::number(f.fontPointSize() > 0 ? f.fontPointSize() : base.pointSizeF());
    // Bold is reported only when a weight is set and it is at least DemiBold, so an explicit
    // normal weight adds nothing.
    if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold)
        p << "b";
    if (f.fontItalic())
        p << "i";
    // The custom UnderlineKind property takes precedence; the plain "ul" appears only when it is
    // absent and Qt's own underline is on.
    if (f.hasProperty(UnderlineKind))
        p << QStringLiteral("ul%1").arg(f.intProperty(UnderlineKind));
    else if (f.underlineStyle() != QTextCharFormat::NoUnderline || f.fontUnderline())
        p << "ul";
    if (f.fontStrikeOut())
        p << "strike";
    if (f.foreground().style() != Qt::NoBrush)
        p << "fg" + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush)
        p << "bg" + f.background().color().name();
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        p << "super";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        p << "sub";
    // Offset appears only when it is nonzero.
    if (f.intProperty(Offset))
        p << QStringLiteral("offset%1").arg(f.intProperty(Offset));
    if (f.boolProperty(Hidden))
        p << "hidden";
    if (f.boolProperty(Protected))
        p << "protected";
    if (f.isAnchor())
        p << "href=" + f.anchorHref();
    // Picture fragments also list their kind, size rounded to whole units, extents and data hash;
    // object class, data and class id are added only when ObjectData is present.
    if (f.isImageFormat()) {
        QTextImageFormat im = f.toImageFormat();
        p << QStringLiteral("pict%1").arg(f.intProperty(PictureKind));
        p << QStringLiteral("%1x%2").arg(qRound(im.width())).arg(qRound(im.height()));
        p << QStringLiteral("ext%1x%2").arg(f.intProperty(ExtentX)).arg(f.intProperty(ExtentY));
        p << "data" + Hash(f.property(PictureData).toByteArray());
        if (f.hasProperty(ObjectData)) {
            p << "obj=" + QString::fromLatin1(f.property(ObjectClassName).toByteArray());
            p << "ole" + Hash(f.property(ObjectData).toByteArray());
            p << "clsid" + QString::fromLatin1(f.property(ObjectClassId).toByteArray().toHex());
        }
    }
    return p.join(',');
}

} // namespace

QString DescribeDocument(const QTextDocument& document)
{
    QString out;
    QFont base = document.defaultFont();
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        QStringList p;
        // Masking out the vertical flags keeps the number stable when only vertical alignment
        // differs.
        Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        p << QStringLiteral("align%1").arg(int(a));
        // Margins are multiplied by 15 and rounded: a left margin of 10 prints as li150, and 0.3
        // prints as li5 (4.5 rounds up).
        p << QStringLiteral("li%1 fi%2 ri%3 sb%4 sa%5")
                 .arg(qRound(f.leftMargin() * 15))
                 .arg(qRound(f.textIndent() * 15))
                 .arg(qRound(f.rightMargin() * 15))
                 .arg(qRound(f.topMargin() * 15))
                 .arg(qRound(f.bottomMargin() * 15));
        if (f.hasProperty(LineSpacing))
            p << QStringLiteral("sl%1/%2")
                     .arg(f.intProperty(LineSpacing))
                     .arg(f.intProperty(LineSpacingRule));
        if (f.hasProperty(TabStops))
            p << "tabs=" + f.stringProperty(TabStops);
        if (f.hasProperty(TableCells))
            p << "cells=" + f.stringProperty(TableCells);
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            p << "pagebreak";
        // Only blocks that belong to a list get this part; item%5 is the block's position within
        // that list.
        if (QTextList* list = b.textList()) {
            QTextListFormat lf = list->format();
            p << QStringLiteral("list%1 start%2 '%3' '%4' item%5")
                     .arg(int(lf.style()))
                     .arg(ListStartOf(lf))
                     .arg(lf.numberPrefix(), lf.numberSuffix())
                     .arg(list->itemNumber(b));
        }
        // The mark part describes the block's own character format, which can differ from that of
        // any fragment.
        out += "P[" + p.join(' ') + "] mark{" + DescribeChar(b.charFormat(), base) + "}";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment fr = it.fragment();
            out += "{" + DescribeChar(fr.charFormat(), base) + "}" + fr.text();
        }
        out += "\n";
    }
    return out;
}
