// RTF as word processors write it: tables, and the last paragraph of a text.

#include "RichEditTestSupport.h"

#include "richedit/RichTextProperties.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

// A last paragraph without \par keeps the format given to it.
TEST(RtfFidelity, LastParagraphWithoutParKeepsItsFormat)
{
    struct Case {
        const char* rtf;
        Qt::Alignment align;
    } cases[] = {
        {R"({\rtf1\ansi \pard\qc\li720 Mitte})", Qt::AlignHCenter},
        {R"({\rtf1\ansi \pard\qr Erste\par \pard\qc\li1440 Zweite})", Qt::AlignHCenter},
        {R"({\rtf1\ansi {\pard\qr Gruppe\par}\pard\qj\li360 Ende})", Qt::AlignJustify},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        QTextDocument document;
        ReadRtf(document, c.rtf);
        QTextBlockFormat last = document.lastBlock().blockFormat();
        EXPECT_EQ(last.alignment() & Qt::AlignHorizontal_Mask, c.align);
        EXPECT_GT(last.leftMargin(), 0);
    }
}

namespace {

std::vector<QTextTable*> Tables(QTextDocument& document)
{
    std::vector<QTextTable*> tables;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables.push_back(table);
    return tables;
}

Qt::Alignment CellAlignment(QTextTable* table, int row, int column)
{
    return table->cellAt(row, column).firstCursorPosition().blockFormat().alignment() &
           Qt::AlignHorizontal_Mask;
}

// The structure of the table fixture, as read and as read back.
void ExpectTableStructure(QTextDocument& document)
{
    std::vector<QTextTable*> tables = Tables(document);
    ASSERT_EQ(tables.size(), 2u);
    QTextTable* t = tables[0];
    ASSERT_EQ(t->rows(), 3);
    ASSERT_EQ(t->columns(), 3);
    QVector<QTextLength> widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    for (const QTextLength& w : widths)
        EXPECT_DOUBLE_EQ(w.rawValue(), 192); // 2880 twips at 96 per inch
    QTextTableCellFormat first = t->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_DOUBLE_EQ(first.leftBorder(), 2);
    EXPECT_EQ(first.leftBorderBrush().color(), QColor(Qt::red));
    QTextTableCellFormat second = t->cellAt(0, 1).format().toTableCellFormat();
    EXPECT_EQ(second.topBorderStyle(), QTextFrameFormat::BorderStyle_Double);
    EXPECT_EQ(second.topBorderBrush().color(), QColor(Qt::blue));
    EXPECT_EQ(second.background().color(), QColor(Qt::yellow));
    EXPECT_EQ(CellAlignment(t, 0, 0), Qt::AlignLeft);
    EXPECT_EQ(CellAlignment(t, 0, 1), Qt::AlignHCenter);
    EXPECT_EQ(CellAlignment(t, 0, 2), Qt::AlignRight);
    EXPECT_EQ(t->cellAt(1, 0).columnSpan(), 2);
    EXPECT_EQ(t->cellAt(1, 2).rowSpan(), 2);
    EXPECT_EQ(t->cellAt(1, 0).firstCursorPosition().block().text(), "Verbunden");
    EXPECT_EQ(t->cellAt(2, 1).firstCursorPosition().block().text(), "B");
    QTextTable* u = tables[1];
    ASSERT_EQ(u->columns(), 2);
    EXPECT_EQ(u->format().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(u->format().intProperty(RichText::TableRowLeft), 1440);
    EXPECT_EQ(u->cellAt(0, 1).format().verticalAlignment(), QTextCharFormat::AlignMiddle);
    EXPECT_EQ(CellAlignment(u, 0, 1), Qt::AlignJustify);
}

bool Near(QRgb pixel, QColor expected)
{
    return std::abs(qRed(pixel) - expected.red()) < 60 &&
           std::abs(qGreen(pixel) - expected.green()) < 60 &&
           std::abs(qBlue(pixel) - expected.blue()) < 60;
}

int DarkPixels(const QImage& image, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 100;
    return n;
}

} // namespace

TEST(RtfFidelity, TableStructureAndWriterRoundTrip)
{
    QTextDocument document;
    ReadRtf(document, ReadFixture("rtf/table-borders.rtf"));
    ExpectTableStructure(document);
    std::string written = WriteRtf(document);
    QTextDocument again;
    ReadRtf(again, written);
    ExpectTableStructure(again);
    EXPECT_EQ(WriteRtf(again), written);
    EXPECT_EQ(again.toRawText(), document.toRawText());
}

// The page as drawn: borders in their colours and widths, shading, cell
// widths, each cell's own alignment, and no line inside merged cells.
TEST(RtfFidelity, TablesDrawnAsWordProcessorsDo)
{
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    ReadRtf(document, ReadFixture("rtf/table-borders.rtf"));
    document.setTextWidth(700);
    QImage page(720, int(document.size().height()) + 20, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        document.drawContents(&painter);
    }
    QTextTable* t = Tables(document)[0];
    QTextBlock row2 = t->cellAt(1, 0).firstCursorPosition().block();
    int yRow2 = int(document.documentLayout()->blockBoundingRect(row2).center().y());
    QTextBlock row1 = t->cellAt(0, 0).firstCursorPosition().block();
    QRectF text1 = document.documentLayout()->blockBoundingRect(row1);
    int yRow1 = int(text1.center().y());
    // the table starts at the page margin, its first line two pixels above the text
    int x0 = int(document.documentMargin()), y0 = int(std::lround(text1.top())) - 2;
    // red top line of the first cell, two pixels wide
    EXPECT_TRUE(Near(page.pixel(x0 + 96, y0), Qt::red));
    EXPECT_TRUE(Near(page.pixel(x0 + 96, y0 + 1), Qt::red));
    // yellow shading and blue lines of the second cell, which starts 192 pixels on
    EXPECT_TRUE(Near(page.pixel(x0 + 192 + 20, yRow1), Qt::yellow));
    int blue = 0;
    for (int x = x0 + 188; x <= x0 + 198; ++x)
        blue += Near(page.pixel(x, yRow1), Qt::blue);
    EXPECT_GE(blue, 2);
    // "Links" at the left of its cell, "Rechts" at the right of its own
    EXPECT_GT(DarkPixels(page, QRect(x0 + 4, int(text1.top()), 40, int(text1.height()))), 10);
    EXPECT_EQ(
        DarkPixels(page, QRect(x0 + 384 + 10, int(text1.top()) + 2, 60, int(text1.height()) - 4)),
        0);
    EXPECT_GT(DarkPixels(page, QRect(x0 + 576 - 60, int(text1.top()), 56, int(text1.height()))),
              10);
    // row 2: no line between the merged first and second cell, one before the third
    EXPECT_EQ(DarkPixels(page, QRect(x0 + 188, yRow2 - 2, 9, 5)), 0);
    EXPECT_GT(DarkPixels(page, QRect(x0 + 380, yRow2 - 2, 9, 5)), 0);
}

// The control's text of a table: a tab between cells, a paragraph break
// after each row, as the rich-edit control counts them.
TEST(RtfFidelity, TableTextCountsLikeTheControl)
{
    QTextDocument document;
    ReadRtf(document, R"({\rtf1\ansi X\par\trowd\cellx1000\cellx2000\pard\intbl a\cell b\cell\row)"
                      R"(\trowd\cellx1000\cellx2000\pard\intbl c\cell d\cell\row\pard Y\par})");
    ASSERT_EQ(Tables(document).size(), 1u);
    ASSERT_EQ(Tables(document)[0]->rows(), 2);
    EXPECT_EQ(document.characterCount() - 1, QString("X\ra\tb\rc\td\rY").size());
    EXPECT_EQ(ReadRtfText(R"({\rtf1\ansi X\par\trowd\cellx1000\cellx2000\pard\intbl a\cell b)"
                          R"(\cell\row\pard Y\par})"),
              QString("X") + QChar::ParagraphSeparator + "a\tb" + QChar::ParagraphSeparator + "Y");
}

// No text is lost where a first row ends oddly: the last cell's text ended
// by a page break keeps its column (found by fuzzing).
TEST(RtfFidelity, OddRowsKeepTheirText)
{
    QTextDocument document;
    ReadRtf(document,
            R"({\rtf1\trowd\cellx1000\cellx2000\cellx3000\pard\intbl a\cell b\page\row})");
    EXPECT_EQ(DocumentText(document), "a\tb");
}
